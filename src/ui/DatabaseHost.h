#pragma once

#include <QString>

class Connection;
class IniSettings;
class QWidget;

// The one database the program works on, and the settings file beside it: what the
// windows that replace, re-key, compact or switch the database ask of it. Every area's
// lists are moved onto a new connection together.
class DatabaseHost
{
public:
    virtual ~DatabaseHost() = default;

    virtual Connection *connection() const = 0;
    virtual IniSettings &settings() const = 0;
    // The DBConn setting as read at start, and the file or server location in use.
    virtual QString dbConn() const = 0;
    virtual QString databasePath() const = 0;
    // The database can only be read: windows offer no saves.
    virtual bool isReadOnly() const = 0;
    // What the operator is told about such a database.
    static QString readOnlyNotice()
    {
        return QStringLiteral("数据库文件只能读取，不能写入：可以查看和打印数据，但不能新增、修改或删除。\n"
                              "请检查数据库文件及其所在文件夹的写入权限。");
    }

    // Opens another database for every shared list (throws DbError on failure, keeping the
    // previous connection), then reads again what every window shares.
    virtual void switchDatabase(const QString &path, bool readOnly = false) = 0;
    // The same for a database the operator chose: a key the program does not know is asked
    // for until the file opens. False when the operator cancels.
    virtual bool switchDatabaseAskingKey(const QString &path, QWidget *parent, bool readOnly = false) = 0;
    // Reads again what every printout's sender comes from (the company's details).
    virtual void reopenSharedQueries() = 0;
    // Closes every list and the connection (compaction needs the file to itself).
    virtual void closeConnection() = 0;
    // Closes the customer list and the lists that follow it (a new operator logs in).
    virtual void closeCustomerQueries() = 0;
    // Makes the search keys an import left owing, in the background: the import's window
    // is done when its rows are stored.
    virtual void makeOwedSearchKeys() = 0;
};
