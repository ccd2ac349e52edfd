#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class Connection;
class Statement;
class PgCopyIn;
class PgCopyOut;

// Rows appended to one table as fast as the engine takes them, inside the caller's
// transaction: on a server through its COPY protocol (many rows to a message, no round
// trip per row), on the file through one prepared insert. Values are written as an
// insert binding them would write them; a blob (QByteArray) stays a blob on the file.
// A row the engine refuses throws DbError naming the table, the row (describeRow, given
// the row's number counted from 0: e.g. "CustID 为 17") and, where the engine tells it,
// the column. On a server a refusal may come only at a later add() or at finish().
class BulkWriter
{
public:
    BulkWriter(Connection &connection, const QString &table, const QStringList &columns,
               std::function<QString(qint64 row)> describeRow = {});
    // Rows not yet finished are abandoned; the caller rolls its transaction back.
    ~BulkWriter();
    BulkWriter(const BulkWriter &) = delete;
    BulkWriter &operator=(const BulkWriter &) = delete;

    // One row: as many values as columns, in their order.
    void add(const QVariant *values);
    // Writes what still waits; returns the number of rows added. More rows may follow.
    // Call it before the transaction commits: on a server, rows added since the last
    // finish() may still wait in memory.
    qint64 finish();

private:
    QString m_table;
    std::function<QString(qint64)> m_describeRow;
    qint64 m_rows = 0;
    std::unique_ptr<Statement> m_insert;
    std::unique_ptr<PgCopyIn> m_copy;
    int m_columns = 0;
};

// Every row of some columns of one table, in no particular order: on a server through
// COPY … TO STDOUT, on the file through a select. Values as Statement::value() gives them.
class BulkReader
{
public:
    BulkReader(Connection &connection, const QString &table, const QStringList &columns);
    ~BulkReader();
    BulkReader(const BulkReader &) = delete;
    BulkReader &operator=(const BulkReader &) = delete;

    bool next();
    QVariant value(int column) const;

private:
    std::unique_ptr<Statement> m_select;
    std::unique_ptr<PgCopyOut> m_copy;
};
