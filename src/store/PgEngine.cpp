/*
 * Implements the program's connection, statement and bulk-copy operations over libpq for the
 * server engine. Only one object at a time can use the session's wire: a PgStatement streaming
 * rows (active), a PgCopyIn or a PgCopyOut. So every other command first calls settleActive, which
 * makes that object end its COPY or read its remaining results into memory, and lets it go on from
 * there. PgStatement turns named parameters into numbered ones, prepares on the server and streams
 * rows one at a time; an insert into a table with an identity column gets RETURNING, which gives
 * lastInsertId, and keys given explicitly mark the table so its sequence is moved past them before
 * a commit or the next generated key. PgCopyIn sends rows in COPY text batches, PgCopyOut parses
 * COPY text back into typed values, and catalogue lookups give result columns their schema
 * spelling and declared types.
 */
#include "PgEngine.h"
#include "ConnectFailure.h"
#include "Connection.h"
#include "DbError.h"
#include "FaultPoint.h"
#include "Schema.h"
#include "SchemaTranslation.h"
#include "SqlDialect.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <charconv>
#include <cerrno>
#include <cstdlib>
#include <libpq-fe.h>
#include <poll.h>

namespace {

// Type numbers the server gives its built-in types (fixed in its catalogue).
constexpr Oid BoolOid = 16;
constexpr Oid ByteaOid = 17;
constexpr Oid Int8Oid = 20;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid TextOid = 25;
constexpr Oid OidOid = 26;
constexpr Oid Float4Oid = 700;
constexpr Oid Float8Oid = 701;
constexpr Oid DateOid = 1082;
constexpr Oid TimestampOid = 1114;
constexpr Oid NumericOid = 1700;

// How long a connection may take before the operator is told the server does not answer.
constexpr int ConnectTimeoutMs = 15000;

// Opens a connection without blocking past the time-out. Errors are asked for in verbose
// form so that a refusal carries the server's error code whatever language it speaks.
// Returns the connection in whatever state it ended (null only without memory).
PGconn *startConnection(const QByteArray &uri, bool *timedOut)
{
    *timedOut = false;
    PGconn *conn = PQconnectStart(uri.constData());
    // A connection that fails at once (an unusable URI, for one) is returned without polling, and
    // the caller reads its error.
    if (!conn || PQstatus(conn) == CONNECTION_BAD)
        return conn;
    PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
    const QDeadlineTimer deadline(ConnectTimeoutMs);
    // libpq's connect protocol starts as though polling had last asked to write.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        // Waits for whatever the last PQconnectPoll asked for: readable when it said reading,
        // writable otherwise.
        pollfd socket{PQsocket(conn), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        // The remaining time shrinks on each round, so the whole handshake shares one deadline;
        // zero ready sockets means it ran out.
        const int ready = ::poll(&socket, 1, int(deadline.remainingTime()));
        if (ready == 0) {
            *timedOut = true;
            break;
        }
        // An interrupted wait goes on to PQconnectPoll instead of ending the attempt.
        if (ready < 0 && errno != EINTR)
            break;
        state = PQconnectPoll(conn);
    }
    // The caller tells success, refusal and time-out apart by PQstatus and timedOut, and must
    // PQfinish the connection.
    return conn;
}

QString serverMessage(const PGresult *result, const PGconn *conn)
{
    const char *text = result ? PQresultErrorMessage(result) : nullptr;
    // Failures with no result, or a result without text, take the connection's last message
    // instead.
    if (!text || !*text)
        text = PQerrorMessage(conn);
    return QString::fromUtf8(text).trimmed();
}

// A lock wait past the time-out, a deadlock or a serialization failure: the caller may
// offer to try again, as with a file another program keeps locked.
bool isBusy(const char *state)
{
    if (!state)
        return false;
    const QByteArray s(state);
    return s == "55P03" || s == "40001" || s == "40P01";
}

// Gives the parameter text and the server type it stands for. Booleans go as int4 "1"/"0", the
// same 1 and 0 they read back as; doubles keep 17 significant digits, which round-trips every
// double; dates use the ISO form the session's DateStyle reads.
QByteArray textOf(const QVariant &value, Oid *type)
{
    *type = 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        *type = Int4Oid;
        return value.toBool() ? "1" : "0";
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        *type = Int8Oid;
        return QByteArray::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        *type = Float8Oid;
        return QByteArray::number(value.toDouble(), 'g', 17);
    case QMetaType::QDate:
        *type = DateOid;
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    case QMetaType::QDateTime:
        *type = TimestampOid;
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    default:
        *type = TextOid;
        return value.toString().toUtf8();
    }
}

// Whether a text can stand for a value of the server type the statement gives a parameter.
bool fitsType(const QString &text, Oid type)
{
    // Only types that can refuse a text are checked; any other type is left for the server to
    // judge.
    bool ok = true;
    switch (type) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
        text.trimmed().toLongLong(&ok);
        return ok;
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        text.trimmed().toDouble(&ok);
        return ok;
    case DateOid:
    case TimestampOid:
        // A text that SqlDialect::normalizeDate gives nothing for counts as no date.
        return !SqlDialect::normalizeDate(text.trimmed()).isEmpty();
    default:
        return true;
    }
}

// Case-insensitive match of a lowercase keyword after leading blanks; it must end the text or be
// followed by a non-alphanumeric character, so "selection" is not "select".
bool startsWithWord(QByteArrayView sql, const char *word)
{
    qsizetype i = 0;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql.at(i))))
        ++i;
    const QByteArrayView w(word);
    if (sql.size() - i < w.size())
        return false;
    for (qsizetype k = 0; k < w.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(sql.at(i + k))) != w.at(k))
            return false;
    return i + w.size() == sql.size() || !std::isalnum(static_cast<unsigned char>(sql.at(i + w.size())));
}

} // namespace

namespace PgText {

// Turns :name and ?N into $N, copying literals, quoted names, comments and :: casts unchanged.
// Each distinct name gets one number, in order of first use: ":a = :b or :a" becomes "$1 = $2 or
// $1", with names a and b. `names` is appended to, and its length is the number of value slots the
// statement gets.
QByteArray numberParameters(const QString &text, QStringList *names)
{
    const QByteArray sql = text.toUtf8();
    QByteArray out;
    out.reserve(sql.size() + 16);
    const int n = int(sql.size());
    auto isNameStart = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
    auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    int i = 0;
    while (i < n) {
        const char c = sql.at(i);
        // Copied to the next quote of the same kind that is not doubled; without one, the rest of
        // the text is copied.
        if (c == '\'' || c == '"') {
            // A literal or a quoted name, with its doubled quotes.
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out.append(sql.mid(i, j + 1 - i));
            i = j + 1;
        } else if (c == '-' && i + 1 < n && sql.at(i + 1) == '-') {
            // The comment is copied up to the newline, which the next pass copies as an ordinary
            // character.
            const int j = sql.indexOf('\n', i);
            const int end = j < 0 ? n : j;
            out.append(sql.mid(i, end - i));
            i = end;
        } else if (c == '/' && i + 1 < n && sql.at(i + 1) == '*') {
            // An unclosed block comment runs to the end of the text.
            const int j = sql.indexOf("*/", i + 2);
            const int end = j < 0 ? n : j + 2;
            out.append(sql.mid(i, end - i));
            i = end;
        } else if (c == ':' && i + 1 < n && sql.at(i + 1) == ':') {
            out.append("::");
            i += 2;
        } else if (c == ':' && i + 1 < n && isNameStart(sql.at(i + 1))) {
            int j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            const QString name = QString::fromUtf8(sql.mid(i + 1, j - i - 1));
            int index = int(names->indexOf(name));
            if (index < 0) {
                names->append(name);
                index = int(names->size()) - 1;
            }
            // "like:Code" must not become the name "like$1": '$' may go on a name there.
            if (!out.isEmpty() && (isNameChar(out.back()) || out.back() == '$'))
                out.append(' ');
            out.append('$').append(QByteArray::number(index + 1));
            i = j;
        } else if (c == '?' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sql.at(i + 1)))) {
            // A numbered parameter pads `names` with the numbers as text, so "?3" alone gives
            // names "1", "2", "3" and three value slots.
            int j = i + 1;
            while (j < n && std::isdigit(static_cast<unsigned char>(sql.at(j))))
                ++j;
            const int number = sql.mid(i + 1, j - i - 1).toInt();
            while (names->size() < number)
                names->append(QString::number(names->size() + 1));
            if (!out.isEmpty() && (isNameChar(out.back()) || out.back() == '$'))
                out.append(' ');
            out.append('$').append(QByteArray::number(number));
            i = j;
        } else {
            out.append(c);
            ++i;
        }
    }
    return out;
}

// The table an insert writes, unquoted and lowercased, or empty for any other statement: `insert
// into "Custom" (...)` gives "custom".
QString insertTarget(const QByteArray &sql)
{
    static const QRegularExpression insert(QStringLiteral("^\\s*insert\\s+into\\s+(\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_]*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = insert.match(QString::fromUtf8(sql));
    if (!match.hasMatch())
        return {};
    QString name = match.captured(1);
    if (name.startsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    return name.toLower();
}

// The column list of an insert, each name trimmed, unquoted and lowercased, so that it can be
// compared with the table's identity column.
QStringList insertColumns(const QByteArray &sql)
{
    static const QRegularExpression columns(QStringLiteral("^\\s*insert\\s+into\\s+(?:\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_]*)\\s*\\(([^)]*)\\)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = columns.match(QString::fromUtf8(sql));
    QStringList names;
    if (!match.hasMatch())
        return names;
    for (QString name : match.captured(1).split(QLatin1Char(','))) {
        name = name.trimmed();
        if (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        names.append(name.toLower());
    }
    return names;
}

} // namespace PgText

// ---------------------------------------------------------------------------------------

PgConnection::PgConnection(pg_conn *conn) : m_conn(conn), m_cancel(PQgetCancel(conn)) {}

PgConnection::~PgConnection()
{
    // The cancel object was taken from this connection and goes before it.
    if (m_cancel)
        PQfreeCancel(m_cancel);
    PQfinish(m_conn);
}

std::shared_ptr<PgConnection> PgConnection::connect(const QString &uri, bool readOnly)
{
    bool timedOut = false;
    PGconn *conn = startConnection(uri.toUtf8(), &timedOut);
    if (!conn)
        throw DbError(ConnectFailure::report(Connection::shownLocation(uri), ConnectFailure::Reason::Other,
                                             QStringLiteral("out of memory")),
                      DbError::Kind::CannotOpen);
    if (timedOut || PQstatus(conn) != CONNECTION_OK) {
        // Read before PQfinish, which frees the connection the message lives in.
        const QString verbose = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        const QString serverText = ConnectFailure::plainServerText(verbose);
        const ConnectFailure::Reason reason =
            timedOut ? ConnectFailure::Reason::Timeout
                     : ConnectFailure::classify(ConnectFailure::sqlStateIn(verbose), verbose, PQconnectionNeedsPassword(conn));
        PQfinish(conn);
        throw DbError(ConnectFailure::report(Connection::shownLocation(uri), reason, serverText), DbError::Kind::CannotOpen);
    }
    // Statement errors keep the usual form: their code is read from the result itself.
    PQsetErrorVerbosity(conn, PQERRORS_DEFAULT);
    std::shared_ptr<PgConnection> connection(new PgConnection(conn));
    // Waiting for a row another workstation holds ends after the same time-out as a
    // locked file; dates travel as yyyy-MM-dd; notices (an existing extension…) stay quiet.
    QByteArray settings = "SET client_encoding = 'UTF8'; SET DateStyle = 'ISO, YMD'; SET client_min_messages = warning; "
                          "SET lock_timeout = " + QByteArray::number(Connection::BusyTimeoutMs) + ";";
    if (readOnly)
        settings += " SET default_transaction_read_only = on;";
    // If these settings fail, run throws and the shared pointer closes the new session.
    connection->run(settings.constData());
    return connection;
}

// With several commands in one text, PQexec stops at the first failure and returns it, so one
// status check covers them all.
void PgConnection::run(const char *sql)
{
    PGresult *result = PQexec(m_conn, sql);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result);
    PQclear(result);
}

// Always throws; it takes over `result` and clears it. The context (usually the statement's SQL)
// goes on a line of its own after the server's message.
void PgConnection::fail(pg_result *result, const QString &context)
{
    QString message = serverMessage(result, m_conn);
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const DbError::Kind kind = isBusy(state) ? DbError::Kind::Busy : DbError::Kind::Statement;
    if (result)
        PQclear(result);
    if (!context.isEmpty())
        message += QStringLiteral("\n") + context;
    throw DbError(message, kind);
}

void PgConnection::checkProgramTables(const QString &uri)
{
    // A database of this program has both custom and admin in the current schema; a count other
    // than 2 rejects it.
    PGresult *result = PQexec(m_conn, "select count(*) from pg_catalog.pg_tables "
                                      "where schemaname = current_schema() and tablename in ('custom','admin')");
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        fail(result);
    const int tables = std::atoi(PQgetvalue(result, 0, 0));
    PQclear(result);
    if (tables != 2)
        throw DbError(QStringLiteral("不是本系统的数据库: %1").arg(Connection::shownLocation(uri)),
                      DbError::Kind::NotOurDatabase);
}

void PgConnection::execScript(const QString &sql)
{
    settleActive();
    const QByteArray text = sql.toUtf8();
    PGresult *result = PQexec(m_conn, text.constData());
    const ExecStatusType status = PQresultStatus(result);
    // An empty script is accepted as well.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
        fail(result);
    PQclear(result);
}

// Writers take turns, as on the file: a transaction holds the database's write turn from
// its start, so reading the highest code and inserting the next one cannot interleave
// with another workstation doing the same. Readers never wait for it.
void PgConnection::begin()
{
    settleActive();
    // The lock is held until COMMIT or ROLLBACK; the constant is the same on every workstation, so
    // all writers of the program queue on it.
    run("BEGIN; SELECT pg_advisory_xact_lock(7413901)");
}

void PgConnection::commit()
{
    settleActive();
    // Sequences catch up inside the transaction, so they commit together with the rows that gave
    // the keys.
    advanceAutonumbers();
    run("COMMIT");
}

void PgConnection::rollback()
{
    // A COPY still running is ended with an error rather than paused, since pausing would send its
    // rest into a transaction that is being undone.
    if (copyingIn)
        copyingIn->abandon();
    settleActive();
    // Keys given in this transaction are undone with it, so no sequence needs to move.
    m_keysGiven.clear();
    // Also ends a failed transaction, which accepts nothing but its end.
    if (inTransaction())
        run("ROLLBACK");
}

bool PgConnection::inTransaction() const
{
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    // ACTIVE counts too: a command is in flight.
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

void PgConnection::interrupt()
{
    char reason[256];
    // Sent over a connection of its own; the error text libpq writes into `reason` is not used.
    if (m_cancel)
        PQcancel(m_cancel, reason, sizeof reason);
}

qint64 PgConnection::lastInsertId()
{
    // Set by inserts, which return their new key (see PgStatement).
    return m_lastInsertId;
}

QList<ColumnInfo> PgConnection::tableColumns(const QString &table)
{
    settleActive();
    // Catalogue names are compared exactly, and unquoted names are kept lowercase on the server,
    // so the name is lowered first.
    const QByteArray name = table.toLower().toUtf8();
    const char *values[] = {name.constData()};
    PGresult *result = PQexecParams(m_conn,
        "select a.attname, format_type(a.atttypid, a.atttypmod), "
        "  exists (select 1 from pg_catalog.pg_index i where i.indrelid = c.oid and i.indisprimary and a.attnum = any(i.indkey)), "
        "  c.oid, a.attnum "
        "from pg_catalog.pg_class c join pg_catalog.pg_attribute a on a.attrelid = c.oid "
        "where c.relnamespace = current_schema()::regnamespace and c.relname = $1 and a.attnum > 0 and not a.attisdropped "
        "order by a.attnum",
        1, nullptr, values, nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        fail(result);
    QList<ColumnInfo> columns;
    for (int row = 0; row < PQntuples(result); ++row) {
        ColumnInfo info;
        // Columns known to the schema get its spelling and declared type; others keep the
        // catalogue's name and format_type text.
        const ColumnOrigin *known = origin(unsigned(std::strtoul(PQgetvalue(result, row, 3), nullptr, 10)),
                                           std::atoi(PQgetvalue(result, row, 4)));
        info.name = known ? known->name : QString::fromUtf8(PQgetvalue(result, row, 0));
        info.declaredType = known && !known->declaredType.isEmpty() ? known->declaredType
                                                                     : QString::fromUtf8(PQgetvalue(result, row, 1));
        // The server sends booleans as 't' or 'f'.
        info.primaryKey = PQgetvalue(result, row, 2)[0] == 't';
        columns.append(info);
    }
    PQclear(result);
    return columns;
}

bool PgConnection::isTable(const QString &name)
{
    settleActive();
    const QByteArray text = name.toUtf8();
    const char *values[] = {text.constData()};
    PGresult *result = PQexecParams(m_conn,
        "select 1 from pg_catalog.pg_tables where schemaname = current_schema() and lower(tablename) = lower($1)",
        1, nullptr, values, nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        fail(result);
    const bool found = PQntuples(result) > 0;
    PQclear(result);
    return found;
}

int PgConnection::otherSessions()
{
    settleActive();
    // A session waiting for its next command holds nothing, like an idle connection to the
    // file: only sessions running a statement or inside a transaction count.
    PGresult *result = PQexec(m_conn, "select count(*) from pg_catalog.pg_stat_activity "
                                      "where datname = current_database() and pid <> pg_backend_pid() "
                                      "and state is distinct from 'idle'");
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        fail(result);
    const int sessions = std::atoi(PQgetvalue(result, 0, 0));
    PQclear(result);
    return sessions;
}

void PgConnection::compact()
{
    settleActive();
    run("VACUUM ANALYZE");
}

void PgConnection::continueAutonumbers()
{
    settleActive();
    run(SchemaTranslation::identityResetSql(Schema::identityColumns()).toUtf8().constData());
}

// For each table given explicit keys, moves its sequence to the greatest of the table's highest
// key, the sequence's last value and 1, all in one command. With keys up to 120 written by hand
// and the sequence at 100, it moves to 120 and the next generated key is 121.
void PgConnection::advanceAutonumbers()
{
    if (m_keysGiven.isEmpty())
        return;
    settleActive();
    QByteArray sql;
    for (const QString &table : std::as_const(m_keysGiven)) {
        const QByteArray t = table.toUtf8();
        const QByteArray k = m_identity.value(table).toUtf8();
        // Never backwards: keys of deleted rows are not given again, as on the file.
        sql += "SELECT setval(pg_get_serial_sequence('" + t + "', '" + k + "'), greatest((SELECT max(" + k + ") FROM " + t
               + "), coalesce(pg_sequence_last_value(pg_get_serial_sequence('" + t + "', '" + k + "')::regclass), 0), 1));";
    }
    // Cleared before running, so a failing command does not leave the tables to be done again.
    m_keysGiven.clear();
    run(sql.constData());
}

QByteArray PgConnection::nextStatementName()
{
    // Names are unique per connection through the counter.
    return "kehu_s" + QByteArray::number(++m_statementCounter);
}

void PgConnection::releaseStatement(const QByteArray &name)
{
    // Statements are dropped a few at a time in one command, not with a round trip each
    // as they go. Never inside a failed transaction (which runs nothing until it ends),
    // while a COPY holds the session or while rows stream.
    m_unreleased.append(name);
    // Released sixteen at a time, and only when the session is free to run a command.
    if (m_unreleased.size() < 16 || PQtransactionStatus(m_conn) == PQTRANS_INERROR || copyingIn || copyingOut || active)
        return;
    QByteArray drop;
    for (const QByteArray &statement : std::exchange(m_unreleased, {}))
        drop += "DEALLOCATE " + statement + ";";
    // The result of the DEALLOCATE is discarded without checking.
    PQclear(PQexec(m_conn, drop.constData()));
}

// The order is fixed: a paused PgCopyIn starts a new COPY on its next send, a PgCopyOut and a
// statement then serve their rest from memory. After this the session is free for the caller's
// command.
void PgConnection::settleActive()
{
    if (copyingIn)
        copyingIn->pause();
    if (copyingOut)
        copyingOut->bufferRest();
    if (active)
        active->bufferRest();
}

void PgConnection::loadOrigins()
{
    // Marked loaded before the queries run: a lookup after a failed load finds no origins rather
    // than querying again.
    m_originsLoaded = true;
    PGresult *result = PQexec(m_conn,
        "select c.oid, a.attnum, c.relname, a.attname from pg_catalog.pg_class c "
        "join pg_catalog.pg_attribute a on a.attrelid = c.oid "
        "where c.relnamespace = current_schema()::regnamespace and c.relkind in ('r','v') and a.attnum > 0");
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        fail(result);
    QHash<QString, QString> declared;
    QHash<QString, QString> spelling;
    for (const auto &column : Schema::declaredColumns()) {
        declared.insert(column.table.toLower() + QLatin1Char('.') + column.column.toLower(), column.declaredType);
        spelling.insert(column.column.toLower(), column.column);
    }
    for (int row = 0; row < PQntuples(result); ++row) {
        // The table's oid goes in the high bits and the column number in the low 16, which is room
        // for any column number a table can have.
        const quint64 key = (quint64(std::strtoul(PQgetvalue(result, row, 0), nullptr, 10)) << 16)
                            | quint64(std::atoi(PQgetvalue(result, row, 1)));
        const QString table = QString::fromUtf8(PQgetvalue(result, row, 2));
        const QString column = QString::fromUtf8(PQgetvalue(result, row, 3));
        // Spelling is keyed by column name alone, across tables; the declared type by table and
        // column.
        m_origins.insert(key, {spelling.value(column, column), declared.value(table + QLatin1Char('.') + column)});
    }
    m_spelling = spelling;
    PQclear(result);

    result = PQexec(m_conn,
        "select c.relname, a.attname from pg_catalog.pg_class c join pg_catalog.pg_attribute a on a.attrelid = c.oid "
        "where c.relnamespace = current_schema()::regnamespace and a.attidentity in ('a', 'd')");
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        fail(result);
    for (int row = 0; row < PQntuples(result); ++row)
        m_identity.insert(QString::fromUtf8(PQgetvalue(result, row, 0)), QString::fromUtf8(PQgetvalue(result, row, 1)));
    PQclear(result);
}

QString PgConnection::identityColumn(const QString &table)
{
    if (!m_originsLoaded) {
        settleActive();
        loadOrigins();
    }
    return m_identity.value(table);
}

const PgConnection::ColumnOrigin *PgConnection::origin(unsigned tableOid, int column)
{
    if (!m_originsLoaded) {
        settleActive();
        loadOrigins();
    }
    // A result column that is no plain table column reports oid 0 or column 0, so it has no
    // origin.
    if (tableOid == 0 || column <= 0)
        return nullptr;
    const auto it = m_origins.constFind((quint64(tableOid) << 16) | quint64(column));
    return it == m_origins.constEnd() ? nullptr : &it.value();
}

QString PgConnection::schemaSpelling(const QString &name) const
{
    // Server names come back lowercase; the schema's spelling is used where one is known, the name
    // unchanged otherwise.
    return m_spelling.value(name, name);
}

// ---------------------------------------------------------------------------------------

PgStatement::PgStatement(std::shared_ptr<PgConnection> session, const QString &engineSql)
    : m_session(std::move(session)), m_connection(*m_session)
{
    PgConnection &connection = m_connection;
    // The order of m_parameterNames fixes the value slots that bind() fills, one-based.
    m_sql = PgText::numberParameters(engineSql, &m_parameterNames);
    // Inserts hand back their new key, which the file's engine keeps for the connection.
    const QString target = PgText::insertTarget(m_sql);
    const QString key = target.isEmpty() ? QString() : connection.identityColumn(target);
    m_target = target;
    // True only when the insert lists the key column itself, so the key is chosen by the caller
    // and not the sequence.
    m_givesKey = !key.isEmpty() && PgText::insertColumns(m_sql).contains(key);
    // The clause is added for every insert into a table with an identity column; when the key was
    // given, RETURNING sends back that key.
    if (!key.isEmpty() && !m_sql.contains("RETURNING") && !m_sql.contains("returning")) {
        // Trailing blanks and semicolons go, so the clause joins the same statement: "...values
        // ($1);" becomes "...values ($1) RETURNING" followed by the key column.
        while (!m_sql.isEmpty() && (std::isspace(static_cast<unsigned char>(m_sql.back())) || m_sql.back() == ';'))
            m_sql.chop(1);
        m_sql += " RETURNING " + key.toUtf8();
        m_returnsKey = true;
    }
    m_values.resize(size_t(m_parameterNames.size()));
    m_name = connection.nextStatementName();
    // Prepared with no parameter types, so the server infers them from the SQL.
    prepare(false);
}

PgStatement::~PgStatement()
{
    // A statement destroyed mid-stream still has to read its rows off the session; the rows read
    // are freed just below.
    if (m_connection.active == this) {
        try {
            bufferRest();
        } catch (...) {
        }
    }
    clearRow();
    for (PGresult *row : m_buffered)
        PQclear(row);
    if (m_bufferedError)
        PQclear(m_bufferedError);
    if (m_description)
        PQclear(m_description);
    if (m_prepared)
        m_connection.releaseStatement(m_name);
}

void PgStatement::prepare(bool typedByValues)
{
    m_connection.settleActive();
    // Type 0 leaves the type of a parameter to the server.
    std::vector<Oid> types(m_values.size(), 0);
    if (typedByValues) {
        for (size_t i = 0; i < m_values.size(); ++i)
            if (!m_values[i].isNull())
                textOf(m_values[i], &types[i]);
        for (Oid &type : types)
            if (type == 0)
                type = TextOid;
    }
    // A prepared name cannot be reused before it is deallocated, and that is queued, so the new
    // preparation takes a new name.
    if (m_prepared) {
        m_connection.releaseStatement(m_name);
        m_name = m_connection.nextStatementName();
        m_prepared = false;
    }
    PGresult *result = PQprepare(m_connection.handle(), m_name.constData(), m_sql.constData(), int(types.size()),
                                 types.data());
    if (PQresultStatus(result) != PGRES_COMMAND_OK) {
        const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        // A parameter whose type nothing around it decides: prepare again once the values
        // are bound, with their own types.
        if (!typedByValues && state && QByteArray(state) == "42P18"
            && PQtransactionStatus(m_connection.handle()) != PQTRANS_INERROR) {
            PQclear(result);
            m_needsTypes = true;
            return;
        }
        m_connection.fail(result, QString::fromUtf8(m_sql));
    }
    PQclear(result);
    m_prepared = true;
    m_needsTypes = false;
    // A description belongs to the earlier prepared name and is read again when next needed.
    if (m_description) {
        PQclear(m_description);
        m_description = nullptr;
    }
}

void PgStatement::describe() const
{
    if (m_description)
        return;
    // Preparing changes only members that describe() and step() share.
    if (!m_prepared)
        const_cast<PgStatement *>(this)->prepare(true);
    m_connection.settleActive();
    PGresult *result = PQdescribePrepared(m_connection.handle(), m_name.constData());
    if (PQresultStatus(result) != PGRES_COMMAND_OK)
        m_connection.fail(result);
    m_description = result;
}

void PgStatement::bind(int index, const QVariant &value)
{
    // Indexes are one-based, up to the number of parameters numberParameters found.
    if (index < 1 || index > int(m_values.size()))
        throw DbError(QStringLiteral("参数序号 %1 超出范围").arg(index));
    m_values[size_t(index - 1)] = value;
}

void PgStatement::clearRow()
{
    if (m_row) {
        PQclear(m_row);
        m_row = nullptr;
    }
}

bool PgStatement::step()
{
    clearRow();
    // After the stream ended or failed, step only returns false until reset().
    if (m_done)
        return false;
    if (!m_streaming) {
        // A preparation put off for lack of types is done here, with the types of the values now
        // bound.
        if (m_needsTypes || !m_prepared)
            prepare(true);
        m_connection.settleActive();
        // A generated key after keys given by hand in the same transaction: the sequence moves
        // past them first, or the server could hand out a key that is already taken.
        if (m_returnsKey && !m_givesKey && m_connection.keyGiven(m_target))
            m_connection.advanceAutonumbers();
        std::vector<QByteArray> texts(m_values.size());
        std::vector<const char *> pointers(m_values.size(), nullptr);
        std::vector<int> lengths(m_values.size(), 0);
        const bool reading = startsWithWord(m_sql, "select");
        // Only a select with parameters needs their server types, for fitsType below.
        if (reading && !m_values.empty())
            describe();
        for (size_t i = 0; i < m_values.size(); ++i) {
            // A null value leaves its pointer null, which libpq sends as SQL NULL.
            if (m_values[i].isNull())
                continue;
            // A text that is no number (or no date) compared with a number (or a date)
            // matches nothing on the file; the server would refuse the whole statement.
            if (reading && m_values[i].typeId() == QMetaType::QString
                && !fitsType(m_values[i].toString(), PQparamtype(m_description, int(i))))
                continue;
            Oid type = 0;
            texts[i] = textOf(m_values[i], &type);
            pointers[i] = texts[i].constData();
            lengths[i] = int(texts[i].size());
        }
        if (!PQsendQueryPrepared(m_connection.handle(), m_name.constData(), int(m_values.size()), pointers.data(),
                                 lengths.data(), nullptr, 0))
            m_connection.fail(nullptr, QString::fromUtf8(m_sql));
        // Rows come one by one as the server sends them, so a long list starts at once and
        // is never held whole in this process.
        PQsetSingleRowMode(m_connection.handle());
        m_streaming = true;
        // From here, any other command on the session must first settle this statement.
        m_connection.active = this;
    }
    // Results come first from memory (rows bufferRest read, then its one kept error), and only
    // then from the session while this statement still holds it.
    for (;;) {
        PGresult *result = nullptr;
        if (!m_buffered.empty()) {
            result = m_buffered.front();
            m_buffered.pop_front();
        } else if (m_bufferedError) {
            result = std::exchange(m_bufferedError, nullptr);
        } else if (m_connection.active == this) {
            result = PQgetResult(m_connection.handle());
        }
        // No result left means the command is done.
        if (!result) {
            finishStream();
            if (m_givesKey) {
                m_connection.noteKeyGiven(m_target);
                // Outside a transaction no commit follows, so the sequence moves at once; inside
                // one, commit or the next generated insert moves it.
                if (!m_connection.inTransaction())
                    m_connection.advanceAutonumbers();
            }
            return false;
        }
        switch (PQresultStatus(result)) {
        case PGRES_SINGLE_TUPLE:
            // The row RETURNING sends is taken as the new key and never shown as a row, so an
            // insert's step returns false.
            if (m_returnsKey) {
                m_connection.setLastInsertId(std::strtoll(PQgetvalue(result, 0, 0), nullptr, 10));
                PQclear(result);
                continue;
            }
            m_row = result;
            return true;
        case PGRES_TUPLES_OK:
        case PGRES_COMMAND_OK:
            // Only inserts, updates and deletes set the count of changed rows; a select leaves it
            // as it was.
            if (startsWithWord(PQcmdStatus(result), "insert") || startsWithWord(PQcmdStatus(result), "update")
                || startsWithWord(PQcmdStatus(result), "delete"))
                m_connection.setChanges(std::atoi(PQcmdTuples(result)));
            PQclear(result);
            continue;
        case PGRES_EMPTY_QUERY:
            PQclear(result);
            finishStream();
            throw DbError(QStringLiteral("SQL 语句为空: 没有要执行的语句"));
        default:
            // Read the session free before reporting.
            finishStream();
            // Set before fail, which throws, so a later step returns false instead of sending
            // again.
            m_done = true;
            m_connection.fail(result, QString::fromUtf8(m_sql));
        }
    }
}

void PgStatement::finishStream()
{
    if (m_connection.active == this) {
        // Results not yet read are discarded so that the session can take another command.
        while (PGresult *rest = PQgetResult(m_connection.handle()))
            PQclear(rest);
        m_connection.active = nullptr;
    }
    m_streaming = false;
    m_done = true;
}

void PgStatement::bufferRest()
{
    // Called through settleActive when another command needs the session. Every remaining result
    // is read into memory, keeping only the first error, and step then serves them from there.
    if (m_connection.active != this)
        return;
    m_connection.active = nullptr;
    while (PGresult *result = PQgetResult(m_connection.handle())) {
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_SINGLE_TUPLE) {
            m_buffered.push_back(result);
        } else if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            m_buffered.push_back(result); // carries the count of changed rows
        } else if (!m_bufferedError) {
            m_bufferedError = result;
        } else {
            PQclear(result);
        }
    }
}

void PgStatement::reset()
{
    // Drops unread rows and results and every bound value; the prepared statement is kept for the
    // next run.
    clearRow();
    if (m_connection.active == this)
        finishStream();
    for (PGresult *row : m_buffered)
        PQclear(row);
    m_buffered.clear();
    if (m_bufferedError)
        PQclear(std::exchange(m_bufferedError, nullptr));
    m_streaming = false;
    m_done = false;
    // Values not bound again before the next step are sent as NULL.
    for (QVariant &value : m_values)
        value = QVariant();
}

int PgStatement::columnCount() const
{
    // An insert with RETURNING shows no columns, since step takes the key itself.
    if (m_returnsKey)
        return 0;
    if (m_row)
        return PQnfields(m_row);
    describe();
    return PQnfields(m_description);
}

QString PgStatement::columnName(int column) const
{
    // The current row if there is one, else the prepared statement's description.
    const PGresult *source = m_row ? m_row : (describe(), m_description);
    const QString name = QString::fromUtf8(PQfname(source, column));
    // The schema's name is used only when it is the same name; an alias such as "code as c" keeps
    // "c", in its schema spelling if it has one.
    if (const auto *known = m_connection.origin(PQftable(source, column), PQftablecol(source, column)))
        if (known->name.compare(name, Qt::CaseInsensitive) == 0)
            return known->name;
    return m_connection.schemaSpelling(name);
}

QString PgStatement::declaredType(int column) const
{
    const PGresult *source = m_row ? m_row : (describe(), m_description);
    // The schema's declared type first; any other column gets one only when the server types it as
    // a date.
    if (const auto *known = m_connection.origin(PQftable(source, column), PQftablecol(source, column)))
        if (!known->declaredType.isEmpty())
            return known->declaredType;
    // Computed columns have no declared type, as on the file, except dates, which are
    // dates on the server whatever computed them.
    switch (PQftype(source, column)) {
    case DateOid:
        return QStringLiteral("DATETEXT");
    default:
        return {};
    }
}

Statement::ColumnType PgStatement::columnType(int column) const
{
    // Before the first row, or after the last, every column reads as null.
    if (!m_row || PQgetisnull(m_row, 0, column))
        return Statement::ColumnType::Null;
    switch (PQftype(m_row, column)) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
    // Booleans count as integers, 1 or 0, as columnInt64 gives them.
    case BoolOid:
        return Statement::ColumnType::Integer;
    case Float4Oid:
    case Float8Oid:
    // Numeric values are read as double.
    case NumericOid:
        return Statement::ColumnType::Float;
    case ByteaOid:
        return Statement::ColumnType::Blob;
    default:
        return Statement::ColumnType::Text;
    }
}

qint64 PgStatement::columnInt64(int column) const
{
    if (!m_row || PQgetisnull(m_row, 0, column))
        return 0;
    const char *text = PQgetvalue(m_row, 0, column);
    if (PQftype(m_row, column) == BoolOid)
        return text[0] == 't' ? 1 : 0;
    return std::strtoll(text, nullptr, 10);
}

double PgStatement::columnDouble(int column) const
{
    if (!m_row || PQgetisnull(m_row, 0, column))
        return 0;
    if (PQftype(m_row, column) == BoolOid)
        return double(columnInt64(column));
    return std::strtod(PQgetvalue(m_row, 0, column), nullptr);
}

QByteArrayView PgStatement::textBytes(int column) const
{
    if (!m_row || PQgetisnull(m_row, 0, column))
        return {};
    if (PQftype(m_row, column) == BoolOid)
        return PQgetvalue(m_row, 0, column)[0] == 't' ? QByteArrayView("1") : QByteArrayView("0");
    // The view points into the current row's result, valid until the next step or reset clears it.
    return QByteArrayView(PQgetvalue(m_row, 0, column), PQgetlength(m_row, 0, column));
}

QVariant PgStatement::value(int column) const
{
    switch (columnType(column)) {
    case Statement::ColumnType::Null:
        return {};
    case Statement::ColumnType::Integer:
        return qlonglong(columnInt64(column));
    case Statement::ColumnType::Float:
        return columnDouble(column);
    case Statement::ColumnType::Blob: {
        size_t length = 0;
        // bytea comes as escaped text; PQunescapeBytea turns it into bytes that must be freed with
        // PQfreemem.
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(PQgetvalue(m_row, 0, column)),
                                               &length);
        const QByteArray data(reinterpret_cast<const char *>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return data;
    }
    case Statement::ColumnType::Text:
        break;
    }
    const QByteArrayView text = textBytes(column);
    return QString::fromUtf8(text.data(), text.size());
}

// ---------------------------------------------------------------------------------------

namespace PgText {

// Writes one value in COPY's text form: \N for null, and backslash, tab, newline and carriage
// return escaped, so a value a<TAB>b is written as a, backslash, t, b. Other types take their
// parameter text from textOf.
void appendCopyValue(QByteArray &out, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        out.append("\\N", 2);
        return;
    }
    QByteArray text;
    switch (value.typeId()) {
    case QMetaType::QString:
        text = value.toString().toUtf8();
        break;
    case QMetaType::QByteArray:
        text = value.toByteArray();
        break;
    default: {
        Oid type = 0;
        text = textOf(value, &type);
    }
    }
    const char *p = text.constData();
    const char *end = p + text.size();
    // Runs of plain bytes are appended at once; only the four special bytes are handled one by
    // one.
    while (p < end) {
        const char *plain = p;
        while (p < end && *p != '\\' && *p != '\t' && *p != '\n' && *p != '\r')
            ++p;
        out.append(plain, p - plain);
        if (p == end)
            break;
        switch (*p) {
        case '\\': out.append("\\\\", 2); break;
        case '\t': out.append("\\t", 2); break;
        case '\n': out.append("\\n", 2); break;
        default: out.append("\\r", 2); break;
        }
        ++p;
    }
}

// Undoes COPY text escapes: \b \f \n \r \t \v, \x with one or two hex digits, up to three octal
// digits (\101 is 'A'), and any other escaped character as itself, so a doubled backslash gives
// one. A backslash that ends the field is kept.
QByteArray copyFieldBytes(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\' || i + 1 == field.size()) {
            out.append(c);
            continue;
        }
        const char e = field[++i];
        switch (e) {
        case 'b': out.append('\b'); break;
        case 'f': out.append('\f'); break;
        case 'n': out.append('\n'); break;
        case 'r': out.append('\r'); break;
        case 't': out.append('\t'); break;
        case 'v': out.append('\v'); break;
        case 'x': {
            int value = 0, digits = 0;
            while (digits < 2 && i + 1 < field.size() && std::isxdigit(static_cast<unsigned char>(field[i + 1]))) {
                const char h = field[++i];
                value = value * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
                ++digits;
            }
            // "\x" with no hex digit after it gives a plain 'x'.
            if (digits == 0)
                out.append('x');
            else
                out.append(char(value));
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                int value = e - '0', digits = 1;
                while (digits < 3 && i + 1 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '7') {
                    value = value * 8 + (field[++i] - '0');
                    ++digits;
                }
                out.append(char(value));
            } else {
                out.append(e);
            }
        }
    }
    return out;
}

bool copyErrorPlace(const QString &context, qint64 *line, QString *column)
{
    // "COPY custom, line 3, column postcode: "…"" — the words are the server's language's,
    // the commas and the order are not.
    static const QRegularExpression place(QStringLiteral("COPY [^,\\n]+, [^,\\d\\n]*(\\d+)(?:, \\S+\\s+([^:\\s]+))?"));
    const QRegularExpressionMatch match = place.match(context);
    // Without a place, the caller reports the failure for the table as a whole; a context with a
    // line but no column leaves `column` empty.
    if (!match.hasMatch())
        return false;
    *line = match.captured(1).toLongLong();
    *column = match.captured(2);
    return true;
}

} // namespace PgText

namespace {

// Rows wait in memory until this much text is ready, then go to the server at once.
constexpr qsizetype CopySendBytes = 512 * 1024;
// While a statement streams its rows on the session, rows wait up to this much before
// its rest is read into memory to free the session.
constexpr qsizetype CopyWaitBytes = 64 * 1024 * 1024;

QByteArray copyColumnList(const QStringList &columns)
{
    QStringList quoted;
    for (const QString &column : columns)
        quoted.append(SqlDialect::quoteName(column, SqlEngine::Postgres));
    return quoted.join(QLatin1Char(',')).toUtf8();
}

} // namespace

PgCopyIn::PgCopyIn(std::shared_ptr<PgConnection> connection, const QString &table, const QStringList &columns,
                   std::function<QString(qint64 row)> describeRow)
    : m_session(std::move(connection)), m_connection(*m_session),
      m_copySql("COPY " + SqlDialect::quoteName(table, SqlEngine::Postgres).toUtf8() + " (" + copyColumnList(columns)
                + ") FROM STDIN"),
      m_table(table), m_columns(columns), m_describeRow(std::move(describeRow))
{
    // Room for one batch plus the row that takes it past the limit.
    m_buffer.reserve(CopySendBytes + 64 * 1024);
}

PgCopyIn::~PgCopyIn()
{
    abandon();
}

// `values` must point to one value per column given to the constructor, in that order.
void PgCopyIn::add(const QVariant *values)
{
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        if (c)
            m_buffer.append('\t');
        PgText::appendCopyValue(m_buffer, values[c]);
    }
    m_buffer.append('\n');
    ++m_rows;
    // Rows wait while the session streams a statement's rows or another COPY runs (the rows
    // of a table whose keys these are), so that neither is cut short for a few rows.
    const bool free = !m_connection.active && !m_connection.copyingOut
                      && (!m_connection.copyingIn || m_connection.copyingIn == this);
    // Sent at the batch size while the session is free; if another user keeps it, the rows wait
    // until the larger limit, and then send settles that user.
    if (m_buffer.size() >= CopySendBytes && (free || m_buffer.size() >= CopyWaitBytes))
        send();
}

void PgCopyIn::start()
{
    // This also pauses another PgCopyIn, whose next send then starts a COPY of its own.
    m_connection.settleActive();
    FaultInjection::statementStarting();
    PGresult *result = PQexec(m_connection.handle(), m_copySql.constData());
    if (PQresultStatus(result) != PGRES_COPY_IN)
        m_connection.fail(result, QString::fromUtf8(m_copySql));
    PQclear(result);
    m_copying = true;
    m_connection.copyingIn = this;
    // The first row this COPY command holds; the server numbers lines from 1 in each command, and
    // failWith maps them back through it.
    m_commandFirst = m_bufferFirst;
}

void PgCopyIn::send()
{
    if (m_buffer.isEmpty())
        return;
    if (!m_copying)
        start();
    // PQputCopyData returns 1 once the data is queued; anything else is read as a failure.
    if (PQputCopyData(m_connection.handle(), m_buffer.constData(), int(m_buffer.size())) != 1)
        failWith(PQgetResult(m_connection.handle()));
    m_buffer.clear();
    // The rows in the next batch begin after every row added so far.
    m_bufferFirst = m_rows;
}

// Ends the current COPY command so that the session is free; the object keeps its rows count and
// can go on, since the next send starts another COPY.
void PgCopyIn::pause()
{
    if (!m_copying)
        return;
    m_copying = false;
    m_connection.copyingIn = nullptr;
    if (PQputCopyEnd(m_connection.handle(), nullptr) != 1) {
        m_copying = true;
        failWith(PQgetResult(m_connection.handle()));
    }
    // The completed COPY's own result tells whether the server took every row of the command.
    PGresult *result = PQgetResult(m_connection.handle());
    if (PQresultStatus(result) != PGRES_COMMAND_OK) {
        m_copying = true;
        failWith(result);
    }
    PQclear(result);
    while (PGresult *rest = PQgetResult(m_connection.handle()))
        PQclear(rest);
}

// Sends what is left and ends the command; returns the rows added over every COPY command of this
// object.
qint64 PgCopyIn::finish()
{
    send();
    pause();
    return m_rows;
}

void PgCopyIn::abandon() noexcept
{
    m_buffer.clear();
    if (!m_copying)
        return;
    m_copying = false;
    m_connection.copyingIn = nullptr;
    // Ending with an error message makes the server fail the command and keep none of its rows.
    PQputCopyEnd(m_connection.handle(), "已取消");
    while (PGresult *rest = PQgetResult(m_connection.handle()))
        PQclear(rest);
}

void PgCopyIn::failWith(PGresult *result)
{
    // Read the session free, then say which row (and column) the server refused.
    m_copying = false;
    // The session is read free first, so that the error can be thrown with the session ready for a
    // rollback.
    m_connection.copyingIn = nullptr;
    while (PGresult *rest = PQgetResult(m_connection.handle()))
        PQclear(rest);
    const QString message = serverMessage(result, m_connection.handle());
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const DbError::Kind kind = isBusy(state) ? DbError::Kind::Busy : DbError::Kind::Statement;
    const char *context = result ? PQresultErrorField(result, PG_DIAG_CONTEXT) : nullptr;
    const QString &table = m_table;
    qint64 line = 0;
    QString column;
    QString text;
    if (context && PgText::copyErrorPlace(QString::fromUtf8(context), &line, &column)) {
        const qint64 row = m_commandFirst + line - 1;
        const QString which = m_describeRow ? m_describeRow(row) : QStringLiteral("第 %1 行").arg(row + 1);
        for (const QString &name : std::as_const(m_columns))
            if (name.compare(column, Qt::CaseInsensitive) == 0)
                column = name;
        text = column.isEmpty() ? QStringLiteral("表 %1 中 %2 的行无法写入服务器: %3").arg(table, which, message)
                                : QStringLiteral("表 %1 中 %2 的行, 列 %3 无法写入服务器: %4").arg(table, which, column, message);
    } else {
        text = QStringLiteral("表 %1 的行无法写入服务器: %2").arg(table, message);
    }
    if (result)
        PQclear(result);
    throw DbError(text, kind);
}

// ---------------------------------------------------------------------------------------

PgCopyOut::PgCopyOut(std::shared_ptr<PgConnection> connection, const QString &table, const QStringList &columns)
    : m_session(std::move(connection)), m_connection(*m_session)
{
    m_connection.settleActive();
    const QByteArray select = "SELECT " + copyColumnList(columns) + " FROM "
                              + SqlDialect::quoteName(table, SqlEngine::Postgres).toUtf8();
    // The columns' types, for values as a statement gives them.
    PGresult *result = PQexec(m_connection.handle(), (select + " LIMIT 0").constData());
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        m_connection.fail(result, QString::fromUtf8(select));
    for (int c = 0; c < PQnfields(result); ++c)
        m_types.push_back(PQftype(result, c));
    PQclear(result);
    m_values.resize(m_types.size());
    FaultInjection::statementStarting();
    const QByteArray copy = "COPY (" + select + ") TO STDOUT";
    result = PQexec(m_connection.handle(), copy.constData());
    if (PQresultStatus(result) != PGRES_COPY_OUT)
        m_connection.fail(result, QString::fromUtf8(copy));
    PQclear(result);
    m_reading = true;
    // From here the COPY holds the session until end(), or until settleActive buffers its rest.
    m_connection.copyingOut = this;
}

PgCopyOut::~PgCopyOut()
{
    // The rest is read so that the session can take other commands after this object is gone.
    if (m_reading) {
        try {
            bufferRest();
        } catch (...) {
        }
    }
}

void PgCopyOut::end()
{
    m_reading = false;
    m_connection.copyingOut = nullptr;
    PGresult *result = PQgetResult(m_connection.handle());
    // On failure the remaining results are read first, so that the session is free before fail
    // throws.
    if (PQresultStatus(result) != PGRES_COMMAND_OK) {
        while (PGresult *rest = PQgetResult(m_connection.handle()))
            PQclear(rest);
        m_connection.fail(result);
    }
    PQclear(result);
    while (PGresult *rest = PQgetResult(m_connection.handle()))
        PQclear(rest);
}

// Reads every remaining line into memory, then ends the COPY; next() serves those lines before
// anything else.
void PgCopyOut::bufferRest()
{
    if (!m_reading)
        return;
    for (;;) {
        char *line = nullptr;
        // Blocking read: -1 means the data has ended and -2 a failure, both of which end() then
        // reports through the result.
        const int length = PQgetCopyData(m_connection.handle(), &line, 0);
        if (length < 0)
            break;
        m_buffered.emplace_back(line, length);
        PQfreemem(line);
    }
    end();
}

bool PgCopyOut::next()
{
    if (!m_buffered.empty()) {
        const QByteArray line = std::move(m_buffered.front());
        m_buffered.pop_front();
        parse(line.constData(), int(line.size()));
        return true;
    }
    if (!m_reading)
        return false;
    char *line = nullptr;
    const int length = PQgetCopyData(m_connection.handle(), &line, 0);
    if (length < 0) {
        end();
        return false;
    }
    // The line libpq handed out is freed even when parsing throws.
    try {
        parse(line, length);
    } catch (...) {
        PQfreemem(line);
        throw;
    }
    PQfreemem(line);
    return true;
}

void PgCopyOut::parse(const char *line, int length)
{
    // Splits one line on tabs into m_values, typed by the column types read in the constructor.
    if (length > 0 && line[length - 1] == '\n')
        --length;
    const char *p = line;
    const char *end = line + length;
    for (size_t c = 0; c < m_types.size(); ++c) {
        const char *start = p;
        while (p < end && *p != '\t')
            ++p;
        const QByteArrayView field(start, p - start);
        if (p < end)
            ++p;
        QVariant &value = m_values[c];
        // Compared before unescaping, so an escaped backslash followed by N stays text.
        if (field == "\\N") {
            value = QVariant();
            continue;
        }
        const bool escaped = field.contains('\\');
        switch (m_types[c]) {
        case Int2Oid:
        case Int4Oid:
        case Int8Oid:
        case OidOid: {
            qint64 number = 0;
            // A field that is not a number leaves 0.
            std::from_chars(field.data(), field.data() + field.size(), number);
            value = qlonglong(number);
            break;
        }
        case BoolOid:
            // Booleans become 1 or 0, as statements give them.
            value = qlonglong(!field.isEmpty() && field[0] == 't' ? 1 : 0);
            break;
        case Float4Oid:
        case Float8Oid:
        case NumericOid:
            value = std::strtod(QByteArray(field.data(), field.size()).constData(), nullptr);
            break;
        case ByteaOid: {
            const QByteArray text = PgText::copyFieldBytes(field);
            // After unescaping, bytea in hex form is "\x" followed by hex digits, which are turned
            // into bytes.
            value = text.startsWith("\\x") ? QByteArray::fromHex(text.mid(2)) : text;
            break;
        }
        default:
            // Only a field with a backslash needs unescaping; any other field is decoded directly.
            if (escaped) {
                const QByteArray bytes = PgText::copyFieldBytes(field);
                value = QString::fromUtf8(bytes);
            } else {
                value = QString::fromUtf8(field.data(), field.size());
            }
        }
    }
}
