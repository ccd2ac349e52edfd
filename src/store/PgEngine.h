#pragma once

// Internal to the store layer: the PostgreSQL side of Connection and Statement, over
// libpq. Only PgEngine.cpp calls libpq; Connection.cpp forwards to these classes when the
// connection was opened on a server URI.

#include "Connection.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;
struct pg_cancel;

class PgStatement;
class PgCopyIn;
class PgCopyOut;

class PgConnection
{
public:
    // Connects to the server the URI names; readOnly makes every transaction read-only.
    // Throws DbError of kind CannotOpen with libpq's reason when no session comes up.
    static std::shared_ptr<PgConnection> connect(const QString &uri, bool readOnly);
    ~PgConnection();

    // Refuses (NotOurDatabase) a server database without the program's tables.
    void checkProgramTables(const QString &uri);
    void execScript(const QString &sql);
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;
    void interrupt();
    qint64 lastInsertId();
    int changes() const { return m_changes; }
    void setLastInsertId(qint64 id) { m_lastInsertId = id; }
    // The table's autonumber column, empty when it has none.
    QString identityColumn(const QString &table);
    QList<ColumnInfo> tableColumns(const QString &table);
    bool isTable(const QString &name);
    // Other sessions on the same database running a statement or inside a transaction
    // (what a file lock tells on the file).
    int otherSessions();
    void compact();
    void continueAutonumbers();
    // An insert gave the table's key itself: the autonumber must go on after it before
    // anyone takes the next one (the file's engine does so at once).
    void noteKeyGiven(const QString &table) { m_keysGiven.insert(table); }
    bool keyGiven(const QString &table) const { return m_keysGiven.contains(table); }
    void advanceAutonumbers();

    // For statements.
    pg_conn *handle() const { return m_conn; }
    QByteArray nextStatementName();
    void releaseStatement(const QByteArray &name);
    // Reads the rest of a statement still streaming rows, so the session is free for
    // another command (the engine runs one command at a time per session).
    void settleActive();
    PgStatement *active = nullptr;
    // A COPY of rows into a table under way on the session, or rows of one being read:
    // another command first ends the first (rows sent so far are stored) and reads the
    // second's rest into memory.
    PgCopyIn *copyingIn = nullptr;
    PgCopyOut *copyingOut = nullptr;
    void setChanges(int changes) { m_changes = changes; }
    [[noreturn]] void fail(pg_result *result, const QString &context = {});
    // The schema's spelling and declared type of a table's column, from the table's
    // internal number and the column's position, as the server reports result columns.
    struct ColumnOrigin {
        QString name;
        QString declaredType;
    };
    const ColumnOrigin *origin(unsigned tableOid, int column);
    QString schemaSpelling(const QString &name) const;

private:
    explicit PgConnection(pg_conn *conn);
    void run(const char *sql);
    void loadOrigins();

    pg_conn *m_conn = nullptr;
    pg_cancel *m_cancel = nullptr;
    int m_changes = 0;
    qint64 m_lastInsertId = 0;
    int m_statementCounter = 0;
    bool m_originsLoaded = false;
    QHash<quint64, ColumnOrigin> m_origins; // (table oid << 16 | column) -> origin
    QList<QByteArray> m_unreleased;
    QHash<QString, QString> m_spelling;      // lower-case name -> the schema's spelling
    QHash<QString, QString> m_identity;      // lower-case table -> its autonumber column
    QSet<QString> m_keysGiven;               // tables whose autonumber must catch up
};

// One prepared statement on the server. Values travel as text and the server infers
// their types from where they stand, as the file's engine compares by affinity; a value
// whose type nothing decides (a parameter alone in a select list) is sent with the type
// of its value instead.
class PgStatement
{
public:
    // The statement keeps its session alive: like the file's engine, a session closed
    // while statements remain ends only when the last of them goes.
    PgStatement(std::shared_ptr<PgConnection> connection, const QString &engineSql);
    ~PgStatement();

    int parameterCount() const { return int(m_parameterNames.size()); }
    QString parameterName(int index) const { return m_parameterNames.value(index - 1); }
    void bind(int index, const QVariant &value);
    bool step();
    void reset();
    // Reads every row still to come into memory (see PgConnection::settleActive).
    void bufferRest();

    int columnCount() const;
    QString columnName(int column) const;
    QString declaredType(int column) const;
    QVariant value(int column) const;
    Statement::ColumnType columnType(int column) const;
    qint64 columnInt64(int column) const;
    double columnDouble(int column) const;
    QByteArrayView textBytes(int column) const;

private:
    void prepare(bool typedByValues);
    void describe() const;
    void finishStream();
    void clearRow();

    std::shared_ptr<PgConnection> m_session;
    PgConnection &m_connection;
    QByteArray m_sql;
    QByteArray m_name;
    QStringList m_parameterNames;
    std::vector<QVariant> m_values;
    bool m_prepared = false;
    bool m_needsTypes = false; // prepared only once the values (and so their types) are known
    mutable pg_result *m_description = nullptr;
    pg_result *m_row = nullptr;
    std::deque<pg_result *> m_buffered;
    pg_result *m_bufferedError = nullptr;
    bool m_streaming = false;
    bool m_done = false;
    bool m_returnsKey = false; // an insert that hands back its new key
    QString m_target;          // the table an insert writes to
    bool m_givesKey = false;   // an insert that names the table's key column itself
};

// Rows appended to one table through the server's COPY protocol: encoded in its text form
// (the same text a bound parameter travels as, so the server reads every value as an
// insert would) and sent many to a message instead of one statement per row. The rows go
// in one or more COPY commands of the caller's transaction: a COPY starts when enough
// rows wait and the session is free, and ends when another command needs the session.
// A row the server refuses fails the COPY with the row (told by describeRow, from its
// number counted from 0) and, where the server names it, the column.
class PgCopyIn
{
public:
    PgCopyIn(std::shared_ptr<PgConnection> connection, const QString &table, const QStringList &columns,
             std::function<QString(qint64 row)> describeRow);
    ~PgCopyIn();
    PgCopyIn(const PgCopyIn &) = delete;
    PgCopyIn &operator=(const PgCopyIn &) = delete;

    void add(const QVariant *values);
    // Sends what waits and ends the COPY; the number of rows added.
    qint64 finish();
    // Ends the COPY under way (for another command on the session); rows still waiting
    // are sent by a later COPY.
    void pause();
    // Ends a COPY without storing it (the transaction is then failed: the caller rolls
    // back). Never throws.
    void abandon() noexcept;

private:
    void send();
    void start();
    [[noreturn]] void failWith(pg_result *result);

    std::shared_ptr<PgConnection> m_session;
    PgConnection &m_connection;
    QByteArray m_copySql;
    QString m_table;
    QStringList m_columns;
    std::function<QString(qint64)> m_describeRow;
    QByteArray m_buffer;
    qint64 m_rows = 0;           // rows added
    qint64 m_bufferFirst = 0;    // number of the first row waiting in m_buffer
    qint64 m_commandFirst = 0;   // number of the first row of the running COPY
    bool m_copying = false;
};

// The rows of one table's columns read through COPY … TO STDOUT in text form: a row per
// message, without the per-row result of a statement. Values come as a statement's
// value() gives them (numbers as numbers, dates as yyyy-MM-dd text).
class PgCopyOut
{
public:
    PgCopyOut(std::shared_ptr<PgConnection> connection, const QString &table, const QStringList &columns);
    ~PgCopyOut();
    PgCopyOut(const PgCopyOut &) = delete;
    PgCopyOut &operator=(const PgCopyOut &) = delete;

    bool next();
    const QVariant &value(int column) const { return m_values[size_t(column)]; }
    // Reads the rows still to come into memory, freeing the session.
    void bufferRest();

private:
    void parse(const char *line, int length);
    void end();

    std::shared_ptr<PgConnection> m_session;
    PgConnection &m_connection;
    std::vector<unsigned> m_types;
    std::vector<QVariant> m_values;
    std::deque<QByteArray> m_buffered;
    bool m_reading = false;
};

namespace PgText {
// The statement with :Name and ?N parameters turned into the server's $n, their names
// in order of first appearance; literals, quoted names, comments and :: casts are left
// alone.
QByteArray numberParameters(const QString &sql, QStringList *names);
// The table an INSERT statement writes to, lower-cased; empty for any other statement.
QString insertTarget(const QByteArray &sql);
// The column names an INSERT statement lists, lower-cased.
QStringList insertColumns(const QByteArray &sql);
// A value in COPY's text form, appended to out: \N for NULL, backslash, tab, newline and
// carriage return escaped, everything else as the text a bound parameter travels as.
void appendCopyValue(QByteArray &out, const QVariant &value);
// One field of a COPY text row back to its bytes (the escapes undone); not for \N.
QByteArray copyFieldBytes(QByteArrayView field);
// The line (from 1) and column a COPY error's context names ("COPY custom, line 3,
// column postcode: …"); false when it names no line. column stays empty when it names none.
bool copyErrorPlace(const QString &context, qint64 *line, QString *column);
} // namespace PgText
