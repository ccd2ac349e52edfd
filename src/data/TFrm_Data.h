#pragma once

#include "areas/ActivityArea.h"
#include "areas/CompanyArea.h"
#include "areas/CustomerArea.h"
#include "areas/SalesArea.h"
#include "areas/SharedQuery.h"
#include "data/BackgroundKeying.h"
#include "store/Connection.h"
#include "store/Dataset.h"
#include "store/IniSettings.h"
#include "ui/DatabaseHost.h"

#include <QObject>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

// The data module: alive for the whole run, it owns the settings file, the one
// database connection and the areas whose lists the windows share (customers,
// activities, sales, the company), and moves them all onto a new connection together.
class TFrm_Data : public QObject, public DatabaseHost
{
    Q_OBJECT
public:
    // Opens the settings file and the database. On a failed connection it asks whether
    // the local database should be used next time; connectOK() then stays false.
    explicit TFrm_Data(QObject *parent = nullptr);
    ~TFrm_Data() override;

    static QString databasePathFor(const QString &dbConn, const QString &programDir);

    bool connectOK() const { return m_connectOK; }
    IniSettings &settings() const override { return *m_settings; }
    Connection *connection() const override { return m_connection.get(); }
    QString dbConn() const override { return m_dbConn; }
    QString databasePath() const override { return m_databasePath; }

    // Opens another database file for every shared query (throws DbError on failure,
    // keeping the previous connection).
    void switchDatabase(const QString &path, bool readOnly = false) override;
    // The same for a database the operator chose: a file that the keys known to the program
    // do not open has its key asked for (DatabaseKeyPrompt) until it opens, and is kept in
    // the keyring when the operator ticks so. False when the operator cancels the question;
    // other failures throw DbError as switchDatabase does.
    bool switchDatabaseAskingKey(const QString &path, QWidget *parent, bool readOnly = false) override;
    // The database can only be read: windows offer no saves (see TFrm_Main::applyRights).
    bool isReadOnly() const override { return m_connection && m_connection->isReadOnly(); }
    // Reads again what the module keeps open for every window (the company's details that
    // every printout's sender comes from), as every switch of the connection does. A
    // clearing or an import keeps the connection and its queries open.
    void reopenSharedQueries() override;
    // Closes every query and the connection (compaction needs the file to itself).
    void closeConnection() override;
    // Closes the customer list and the queries that follow it, so that nothing loaded in
    // one operator's scope is left for the next operator (relogin).
    void closeCustomerQueries() override;

    void makeOwedSearchKeys() override;
    // The worker that makeOwedSearchKeys() starts (tests wait for it).
    BackgroundKeying &backgroundKeying() const { return *m_keying; }
    CustomerArea &customers() const { return *m_customers; }
    ActivityArea &activities() const { return *m_activities; }
    SalesArea &sales() const { return *m_sales; }
    CompanyArea &company() const { return *m_company; }

    // Every shared list of every area.
    QList<Dataset *> queries() const;

private:
    void purgeRecycleBin(Connection &connection);
    static void catchUpSearchKeys(Connection &connection);

    std::unique_ptr<IniSettings> m_settings;
    std::unique_ptr<Connection> m_connection;
    BackgroundKeying *m_keying;
    CustomerArea *m_customers;
    ActivityArea *m_activities;
    SalesArea *m_sales;
    CompanyArea *m_company;
    QString m_dbConn;
    QString m_databasePath;
    bool m_connectOK = false;
};
