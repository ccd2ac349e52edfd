/*
 * Tests the program's store against a PostgreSQL test server, and for some cases against the file
 * engine as well. Each slot builds its own database, either a TestProgram file or a
 * TestServerDatabase, so no case sees another's rows. Most server cases begin with
 * SKIP_WITHOUT_SERVER, so they are skipped rather than failed when no server can be reached. The
 * cases cover how parameters are numbered, which opens are refused, how values come back, how
 * transactions and datasets behave, how ServerDatabase::copy moves rows both ways through COPY's
 * text form and keeps them exact, and how four concurrent writers behave.
 */
#include "TestProgram.h"
#include "TestServer.h"
#include "store/Connection.h"
#include "store/Dataset.h"
#include "store/PgEngine.h"
#include "store/Bulk.h"
#include "store/DbError.h"
#include "store/ServerDatabase.h"
#include "store/Transaction.h"
#include "store/queries/Run.h"

#include <QDate>
#include <QElapsedTimer>
#include <QtTest>
#include <atomic>
#include <thread>

// The store on a PostgreSQL server: the same Connection, Statement and Dataset the
// windows use, and what a server adds (several writers, copies between file and server).
// Cases that compare the two engines run on both.
class TestServerEngine : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs each slot ending in _data first, and the slot of the same name then runs once
    // for every row it adds.
    void parametersNumbered_data();
    void parametersNumbered();
    void refusesToOpen_data();
    void refusesToOpen();
    void statementsAndValues();
    void anotherStatementWhileRowsStream();
    void failedTransactionRollsBack();
    void datasetEditsAndStreams();
    void staleRowRefused_data();
    void staleRowRefused();
    void serverInitRefusesAPreparedDatabase();
    void copyFileToServerAndBack();
    void copyRefusesBadDateNamingTheRow();
    void copyFieldText_data();
    void copyFieldText();
    void copyKeepsEveryValue_data();
    void copyKeepsEveryValue();
    void copyRefusesWhatTheServerCannotHold_data();
    void copyRefusesWhatTheServerCannotHold();
    void copyServerToFileStreamsRows();
    void fourWritersLoseNothing();
};

namespace {

// A database of the program on either engine for one test case.
struct EngineDatabase {
    // Exactly one of the two pointers is set: a server database when the row says "server", and a
    // program file for any other text.
    explicit EngineDatabase(const QString &engine)
    {
        if (engine == QLatin1String("server"))
            server = std::make_unique<TestServerDatabase>();
        else
            file = std::make_unique<TestProgram>();
    }
    // Connection::open picks the engine from this string, so a case written against connect() runs
    // unchanged on either engine.
    QString location() const { return server ? server->uri() : file->databasePath(); }
    std::unique_ptr<Connection> connect() const { return Connection::open(location()); }
    std::unique_ptr<TestProgram> file;
    std::unique_ptr<TestServerDatabase> server;
};

// Gives a data slot the single "engine" column with one row per engine, which EngineDatabase and
// SKIP_SERVER_ROW then read.
void addEngines()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("file") << QStringLiteral("file");
    QTest::newRow("server") << QStringLiteral("server");
}

// Skips only the server row, so the file row of the same case still runs without a server. The
// do/while(false) wrapper makes the macro a single statement, which keeps it correct after an
// unbraced if.
#define SKIP_SERVER_ROW(engine)                                                                  \
    do {                                                                                        \
        if ((engine) == QLatin1String("server"))                                                \
            SKIP_WITHOUT_SERVER();                                                              \
    } while (false)

// Every table's rows as text, in key order: what a copy must keep.
QStringList tableText(Connection &connection, const QStringList &tables)
{
    // One line per row, in the form "table:cell|cell|…", with the tables in the order given.
    QStringList lines;
    for (const QString &table : tables) {
        Dataset rows(&connection);
        rows.setSql(QStringLiteral("select * from %1").arg(table));
        rows.open();
        // Waits until every row has arrived, so that recordCount covers the whole table rather
        // than what has loaded so far.
        rows.waitForLoaded();
        QList<QStringList> sorted;
        for (int r = 0; r < rows.recordCount(); ++r) {
            QStringList cells;
            for (int f = 0; f < rows.fieldCount(); ++f)
                cells.append(rows.displayText(rows.value(r, f)));
            sorted.append(cells);
        }
        // The two engines can return rows in different orders, so the rows are sorted on their
        // first column read as an integer. A table whose first column is its numeric key comes out
        // in key order.
        std::sort(sorted.begin(), sorted.end(), [](const QStringList &a, const QStringList &b) {
            return a.first().toLongLong() < b.first().toLongLong();
        });
        for (const QStringList &cells : sorted)
            lines.append(table + QLatin1Char(':') + cells.join(QLatin1Char('|')));
    }
    // An empty table adds no lines at all, so a table that is empty on both sides still compares
    // equal.
    return lines;
}

} // namespace

void TestServerEngine::parametersNumbered_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("names");
    // :A becomes $1 and :B becomes $2, and the second :A reuses $1. Each name is reported once, in
    // the order it first appears.
    QTest::newRow("names in order, a repeated one once")
        << "select * from t where a=:A and b=:B or a=:A" << "select * from t where a=$1 and b=$2 or a=$1" << QStringList{"A", "B"};
    // The marker directly follows "like", and the rewrite puts a space before $1 so the number
    // does not run into the word.
    QTest::newRow("a name right after a word") << "select * from t where c like:Code"
                                               << "select * from t where c like $1" << QStringList{"Code"};
    QTest::newRow("casts, literals, quoted names and comments left alone")
        << "select x::date, ':No', \":No\" from t -- :No\nwhere y=:Yes /* :No */"
        << "select x::date, ':No', \":No\" from t -- :No\nwhere y=$1 /* :No */" << QStringList{"Yes"};
    // Numbered ?N markers keep their numbers as $N. The names reported are the numbers, in number
    // order rather than in the order they appear.
    QTest::newRow("numbered markers keep their numbers") << "update t set a=?2 where k=?1"
                                                         << "update t set a=$2 where k=$1" << QStringList{"1", "2"};
    // The doubled quote '' stays inside the literal, so the :No after it is still literal text and
    // only :A is numbered.
    QTest::newRow("a doubled quote inside a literal") << "select 'it''s :No' where a=:A"
                                                      << "select 'it''s :No' where a=$1" << QStringList{"A"};
}

void TestServerEngine::parametersNumbered()
{
    QFETCH(QString, sql);
    QFETCH(QString, server);
    QFETCH(QStringList, names);
    QStringList found;
    // numberParameters returns UTF-8 bytes, which is why they are decoded before the comparison,
    // and it fills found with the parameter names as it goes.
    QCOMPARE(QString::fromUtf8(PgText::numberParameters(sql, &found)), server);
    QCOMPARE(found, names);
}

void TestServerEngine::refusesToOpen_data()
{
    QTest::addColumn<QString>("which");
    // The expected kind is stored as an int so that the data column has a plain type that QTest
    // can compare.
    QTest::addColumn<int>("expected");
    QTest::newRow("no server listening there") << "port" << int(DbError::Kind::CannotOpen);
    QTest::newRow("no such database") << "database" << int(DbError::Kind::CannotOpen);
    QTest::newRow("a database without the program's tables") << "empty" << int(DbError::Kind::NotOurDatabase);
}

void TestServerEngine::refusesToOpen()
{
    SKIP_WITHOUT_SERVER();
    QFETCH(QString, which);
    QFETCH(int, expected);
    std::unique_ptr<TestServerDatabase> empty;
    QString uri;
    // Port 1 with connect_timeout=2 makes the refused connection fail within a couple of seconds
    // instead of waiting.
    if (which == QLatin1String("port"))
        uri = QStringLiteral("postgresql://kehu@127.0.0.1:1/kehu?connect_timeout=2");
    else if (which == QLatin1String("database"))
        uri = testServerUri(QStringLiteral("no_such_database"));
    else {
        // Built with false, the server database has no program tables, and the open must report
        // NotOurDatabase rather than CannotOpen.
        empty = std::make_unique<TestServerDatabase>(false);
        uri = empty->uri();
    }
    try {
        Connection::open(uri);
        // Reached only if the open returned instead of throwing.
        QFAIL("opened");
    } catch (const DbError &error) {
        QCOMPARE(int(error.kind()), expected);
    }
}

void TestServerEngine::statementsAndValues()
{
    SKIP_WITHOUT_SERVER();
    TestServerDatabase database;
    auto connection = Connection::open(database.uri());
    QCOMPARE(connection->engine(), SqlEngine::Postgres);

    Statement insert(*connection, QStringLiteral(
        "insert into custom (CustCode, Company, AddDate) values (:Code, :Company, :Added)"));
    // Parameters are counted and numbered from 1 in the order their names appear, so :Company is
    // parameter 2.
    QCOMPARE(insert.parameterCount(), 3);
    QCOMPARE(insert.parameterName(2), QStringLiteral("Company"));
    insert.bind(1, 41);
    insert.bind(2, QStringLiteral("O'Brien 贸易"));
    insert.bind(3, QDate(2026, 12, 10));
    // An insert yields no row, so step returns false once it has run.
    QVERIFY(!insert.step());
    QCOMPARE(connection->changes(), 1);
    const qint64 first = connection->lastInsertId();
    QVERIFY(first > 0);
    insert.reset();
    insert.bind(1, 42);
    insert.bind(2, QStringLiteral("second"));
    // An empty QVariant binds NULL to AddDate.
    insert.bind(3, QVariant());
    insert.step();
    // The second insert's generated key follows the first by one, and lastInsertId reports it
    // right after the step.
    QCOMPARE(connection->lastInsertId(), first + 1);

    // Text compares without regard to case; the schema's spelling and declared types
    // come back, whatever case the server keeps names in.
    Statement select(*connection, QStringLiteral(
        "select CustID, CustCode, Company, AddDate, 1.5 as half from custom where Company = :Name"));
    // The bound value is in lower case, yet it finds the row stored as "O'Brien …", so the
    // comparison ignores case.
    select.bind(1, QStringLiteral("o'brien 贸易"));
    QVERIFY(select.step());
    // Column numbers start at 0, unlike parameter numbers, so column 1 is CustCode.
    QCOMPARE(select.columnName(1), QStringLiteral("CustCode"));
    QCOMPARE(select.columnName(3), QStringLiteral("AddDate"));
    QCOMPARE(select.declaredType(3), QStringLiteral("DATETEXT"));
    QCOMPARE(select.columnType(1), Statement::ColumnType::Integer);
    QCOMPARE(select.value(1), QVariant(qlonglong(41)));
    QCOMPARE(select.value(2).toString(), QStringLiteral("O'Brien 贸易"));
    // The date is read as its stored text, in the year-month-day form.
    QCOMPARE(select.textBytes(3), QByteArrayView("2026-12-10"));
    QCOMPARE(select.columnType(4), Statement::ColumnType::Float);
    QCOMPARE(select.columnDouble(4), 1.5);
    // After the single matching row, step returns false.
    QVERIFY(!select.step());

    // A parameter nothing around it types takes the type of its value.
    Statement alone(*connection, QStringLiteral("select :Value"));
    alone.bind(1, 7);
    QVERIFY(alone.step());
    // The integer comes back as qlonglong, as integers do from the columns above.
    QCOMPARE(alone.value(0), QVariant(qlonglong(7)));

    // Only one statement, as on the file.
    QVERIFY_THROWS_EXCEPTION(DbError, Statement(*connection, QStringLiteral("select 1; select 2")));
}

void TestServerEngine::anotherStatementWhileRowsStream()
{
    SKIP_WITHOUT_SERVER();
    TestServerDatabase database;
    auto connection = Connection::open(database.uri());
    // generate_series adds customers with codes 1 to 5, whose companies are C1 to C5.
    connection->exec(QStringLiteral(
        "insert into custom (CustCode, Company) select g, 'C' || g from generate_series(1, 5) g"));
    // The server runs one command at a time per session; a write in the middle of reading
    // rows must neither fail nor lose the rows still to come.
    Statement rows(*connection, QStringLiteral("select CustCode from custom order by CustCode"));
    QStringList seen;
    while (rows.step()) {
        seen.append(rows.value(0).toString());
        if (seen.size() == 2)
            QCOMPARE(connection->exec(QStringLiteral("update custom set Company = 'X' where CustCode = 5")), 1);
    }
    // All five rows still arrive, in order, after the update made in the middle of reading them.
    QCOMPARE(seen, QStringList({"1", "2", "3", "4", "5"}));
    QCOMPARE(Run::scalar(*connection, QStringLiteral("select Company from custom where CustCode = 5")).toString(),
             QStringLiteral("X"));
}

void TestServerEngine::failedTransactionRollsBack()
{
    SKIP_WITHOUT_SERVER();
    TestServerDatabase database;
    auto connection = Connection::open(database.uri());
    // tryInTransaction returns false when its body throws. The first insert succeeds and the
    // second fails on a table that does not exist.
    const bool saved = tryInTransaction(*connection, [&] {
        connection->exec(QStringLiteral("insert into custom (CustCode, Company) values (90, 'kept?')"));
        connection->exec(QStringLiteral("insert into no_such_table values (1)"));
    });
    QVERIFY(!saved);
    // The transaction is no longer open after the failure, so later statements run on their own.
    QVERIFY(!connection->inTransaction());
    // The session works on after the failed transaction, statements prepared in it too.
    QCOMPARE(Run::scalar(*connection, QStringLiteral("select count(*) from custom where CustCode = 90")).toInt(), 0);
    connection->exec(QStringLiteral("insert into custom (CustCode, Company) values (91, 'ok')"));
    QCOMPARE(Run::scalar(*connection, QStringLiteral("select count(*) from custom where CustCode = 91")).toInt(), 1);
}

void TestServerEngine::datasetEditsAndStreams()
{
    SKIP_WITHOUT_SERVER();
    TestServerDatabase database;
    auto connection = Connection::open(database.uri());
    // 30000 customers, with AddDate spread over 300 days from 2026-01-01 by g % 300.
    connection->exec(QStringLiteral("insert into custom (CustCode, Company, AddDate) "
                                    "select g, 'C' || g, date '2026-01-01' + (g % 300) from generate_series(1, 30000) g"));
    Dataset customers(connection.get());
    customers.setSql(QStringLiteral("select * from custom"));
    customers.open();
    customers.waitForLoaded();
    QCOMPARE(customers.recordCount(), 30000);
    // A server date column comes back as a QDate, not as text.
    QCOMPARE(customers.value(QStringLiteral("AddDate")).typeId(), int(QMetaType::QDate));

    // locate makes customer 17 the current record, and edit and post then change that row on the
    // server.
    QVERIFY(customers.locate(QStringLiteral("CustCode"), 17));
    customers.edit();
    customers.setValue(QStringLiteral("Company"), QStringLiteral("改过的"));
    customers.post();
    customers.append();
    customers.setValue(QStringLiteral("CustCode"), 30001);
    customers.setValue(QStringLiteral("Company"), QStringLiteral("新的"));
    customers.post();
    // After post the appended row holds the CustID the server assigned. That key must lie above
    // the keys of the 30000 generated rows.
    const qint64 key = customers.value(QStringLiteral("CustID")).toLongLong();
    QVERIFY(key > 30000);
    QCOMPARE(Run::scalar(*connection, QStringLiteral("select Company from custom where CustCode = 17")).toString(),
             QStringLiteral("改过的"));
    QCOMPARE(Run::scalar(*connection, QStringLiteral("select CustCode from custom where CustID = :Key"),
                         {{"Key", key}}).toInt(), 30001);
    // remove deletes the current record, which is the appended row, so the count falls back to
    // 30000.
    customers.remove();
    QCOMPARE(Run::scalar(*connection, QStringLiteral("select count(*) from custom")).toInt(), 30000);
}

void TestServerEngine::staleRowRefused_data()
{
    addEngines();
}

void TestServerEngine::staleRowRefused()
{
    QFETCH(QString, engine);
    SKIP_SERVER_ROW(engine);
    EngineDatabase database(engine);
    // Two connections to one database stand for two workstations working on the same customer.
    auto first = database.connect();
    auto second = database.connect();
    Run::exec(*first, QStringLiteral("insert into custom (CustCode, Company, tel) values (7, '七', '1')"));
    // Both datasets read customer 7 before either one saves, so each holds the same values as
    // read.
    auto open = [](Connection &connection) {
        auto rows = std::make_unique<Dataset>(&connection);
        rows->setSql(QStringLiteral("select * from custom where CustCode = 7"));
        rows->open();
        return rows;
    };
    auto mine = open(*first);
    auto theirs = open(*second);

    // They save first.
    theirs->edit();
    theirs->setValue(QStringLiteral("Company"), QStringLiteral("他们的"));
    theirs->post();

    // My save of the same field is refused, and my row shows theirs again.
    mine->edit();
    mine->setValue(QStringLiteral("Company"), QStringLiteral("我的"));
    try {
        // Their Company value now differs from what mine read, so saving my Company must throw a
        // StaleRow error whose text is the dataset's standard message.
        mine->post();
        QFAIL("a stale save went through");
    } catch (const DbError &error) {
        QCOMPARE(error.kind(), DbError::Kind::StaleRow);
        QCOMPARE(error.text(), Dataset::staleRowMessage());
    }
    // After the refusal the dataset is back in Browse, showing the row as it now stands, so a new
    // edit starts from their values.
    QCOMPARE(mine->state(), Dataset::State::Browse);
    QCOMPARE(mine->value(QStringLiteral("Company")).toString(), QStringLiteral("他们的"));
    QCOMPARE(Run::scalar(*first, QStringLiteral("select Company from custom where CustCode = 7")).toString(),
             QStringLiteral("他们的"));

    // A field they did not change saves, and keeps their change.
    mine->edit();
    mine->setValue(QStringLiteral("tel"), QStringLiteral("2"));
    mine->post();
    QCOMPARE(Run::scalar(*first, QStringLiteral("select Company || '/' || tel from custom where CustCode = 7")).toString(),
             QStringLiteral("他们的/2"));
}

void TestServerEngine::serverInitRefusesAPreparedDatabase()
{
    SKIP_WITHOUT_SERVER();
    TestServerDatabase database; // prepared once already
    // initialise throws on a database that already has the program's tables, and the check after
    // it shows those tables and their admin rows are still there.
    QVERIFY_THROWS_EXCEPTION(DbError, ServerDatabase::initialise(database.uri()));
    auto connection = Connection::open(database.uri());
    QCOMPARE(Run::scalar(*connection, QStringLiteral("select count(*) from admin")).toInt() > 0, true);
}

void TestServerEngine::copyFileToServerAndBack()
{
    SKIP_WITHOUT_SERVER();
    TestProgram program;
    {
        auto file = program.connect();
        Run::exec(*file, QStringLiteral("insert into custom (CustCode, Company, AddDate, province) values (17, '十七', '2026-03-04', null)"));
        // The date is stored in a slash form on the file, and the copy must turn it into a real
        // date.
        Run::exec(*file, QStringLiteral("insert into custom (CustCode, Company, AddDate) values (18, 'Eighteen', '2026/3/5')"));
        Run::exec(*file, QStringLiteral("insert into contact (CustCode, Company, ContactName) values (17, '十七', '张三')"));
    }
    // Built with false, the target has no program tables yet, and the copy creates them.
    TestServerDatabase server(false);
    const auto there = ServerDatabase::copy(program.databasePath(), server.uri(), false);
    // The copy reports how many tables and rows it moved, and more than 10 tables must come
    // across.
    QVERIFY(there.tables > 10);

    // A second copy onto a server holding customers is refused unless asked to replace.
    QVERIFY_THROWS_EXCEPTION(DbError, ServerDatabase::copy(program.databasePath(), server.uri(), false));

    const QString back = program.dir() + QStringLiteral("back.mdb");
    // Copying from the server URI to a file path runs the other way, into a new file in the
    // program's directory. It must move as many rows as went to the server.
    const auto here = ServerDatabase::copy(server.uri(), back, false);
    QCOMPARE(here.rows, there.rows);

    auto original = program.connect();
    auto server_ = Connection::open(server.uri());
    auto copied = Connection::open(back);
    const QStringList tables = {"custom", "contact", "admin", "T_Goods"};
    // Rows, keys and values come through both ways; a date stored in another form on the
    // file arrives as the date it is, written as the program writes dates.
    const QStringList expected = tableText(*original, tables).replaceInStrings(QStringLiteral("2026/3/5"),
                                                                                 QStringLiteral("2026-03-05"));
    QCOMPARE(tableText(*server_, tables), expected);
    QCOMPARE(tableText(*copied, tables), expected);
    QCOMPARE(Run::scalar(*copied, QStringLiteral("select AddDate from custom where CustCode = 18")).toString(),
             QStringLiteral("2026-03-05"));

    // The server's autonumbers go on after the copied keys.
    const qint64 highest = Run::scalar(*server_, QStringLiteral("select max(CustID) from custom")).toLongLong();
    Run::exec(*server_, QStringLiteral("insert into custom (CustCode, Company) values (19, 'next')"));
    QCOMPARE(Run::scalar(*server_, QStringLiteral("select CustID from custom where CustCode = 19")).toLongLong(),
             highest + 1);
}

void TestServerEngine::copyRefusesBadDateNamingTheRow()
{
    SKIP_WITHOUT_SERVER();
    TestProgram program;
    // 'soon' is stored as AddDate, which the file accepts but the server's date column cannot
    // hold.
    Run::exec(*program.connect(), QStringLiteral("insert into custom (CustCode, Company, AddDate) values (5, 'bad', 'soon')"));
    TestServerDatabase server;
    try {
        // true allows the copy onto this server, which already has the program's tables.
        ServerDatabase::copy(program.databasePath(), server.uri(), true);
        QFAIL("copied a date that is no date");
    } catch (const DbError &error) {
        // The message must name the table, the column and the bad value, so the row can be found
        // and corrected.
        QVERIFY2(error.text().contains(QLatin1String("custom")) && error.text().contains(QLatin1String("AddDate"))
                     && error.text().contains(QLatin1String("soon")),
                 qPrintable(error.text()));
    }
    // Nothing of the copy stayed: the server holds its initial rows only.
    QCOMPARE(Run::scalar(*Connection::open(server.uri()), QStringLiteral("select count(*) from custom")).toInt(), 0);
}

// A value in COPY's text form and back: what the server reads is what was meant, and what
// it writes back is read as it was written.
void TestServerEngine::copyFieldText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("encoded");
    // COPY's text form writes NULL as \N.
    QTest::newRow("NULL") << QVariant() << QByteArray("\\N");
    // An empty string becomes an empty field, which the server reads as an empty text and not as
    // NULL.
    QTest::newRow("empty text is no NULL") << QVariant(QString()) << QByteArray("");
    // Text that happens to be \N has its backslash doubled, so the server does not read it as
    // NULL.
    QTest::newRow("the text \\N itself") << QVariant(QStringLiteral("\\N")) << QByteArray("\\\\N");
    // A tab, newline or carriage return inside a value would otherwise end a field or a row, so
    // each becomes a backslash escape.
    QTest::newRow("tab, newline, carriage return")
        << QVariant(QStringLiteral("a\tb\nc\r\nd")) << QByteArray("a\\tb\\nc\\r\\nd");
    // Each backslash is doubled, including the one at the end of the value.
    QTest::newRow("backslashes, one at the end") << QVariant(QStringLiteral("C:\\dir\\")) << QByteArray("C:\\\\dir\\\\");
    QTest::newRow("quotes need nothing") << QVariant(QStringLiteral("O'Neil \"Ltd\"")) << QByteArray("O'Neil \"Ltd\"");
    QTest::newRow("Chinese as UTF-8") << QVariant(QStringLiteral("北京华信")) << QStringLiteral("北京华信").toUtf8();
    // A byte array is written byte for byte, apart from escapes: the three UTF-8 bytes stay and
    // the tab becomes \t, giving 5 bytes from 4.
    QTest::newRow("bytes as they are") << QVariant(QByteArray("\xe4\xb8\xad\t", 4)) << QByteArray("\xe4\xb8\xad\\t", 5);
    // The lowest 32-bit integer is written with its sign and every digit.
    QTest::newRow("an integer") << QVariant(qlonglong(-2147483648LL)) << QByteArray("-2147483648");
    // 0.1 + 0.2 as a double is 0.30000000000000004, and all 17 digits are written so that the
    // server reads back the same double.
    QTest::newRow("a double keeps every digit") << QVariant(0.1 + 0.2) << QByteArray("0.30000000000000004");
    QTest::newRow("yes as 1") << QVariant(true) << QByteArray("1");
}

void TestServerEngine::copyFieldText()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, encoded);
    QByteArray out;
    PgText::appendCopyValue(out, value);
    QCOMPARE(out, encoded);
    // The round trip is checked only for text and bytes. NULL and the bool, integer and double
    // rows are skipped, partly because a bool decodes as "1" and would not match QVariant's
    // "true".
    if (!value.isNull() && value.typeId() != QMetaType::Bool && value.typeId() != QMetaType::LongLong
        && value.typeId() != QMetaType::Double) {
        // The expected bytes are the raw bytes for a byte array and UTF-8 for text, which is what
        // copyFieldBytes should recover from the escaped field.
        const QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
        QCOMPARE(PgText::copyFieldBytes(out), bytes);
    }
}

namespace {

// Texts that a copy must carry exactly, each in the memo of a customer of its own.
const QList<QPair<const char *, QVariant>> &awkwardTexts()
{
    // The "long" entry is 70000 copies of one Chinese character, which is 210000 bytes in UTF-8.
    // The 𠀋 and 😀 characters lie beyond the basic plane, so each takes 4 UTF-8 bytes.
    static const QList<QPair<const char *, QVariant>> texts = {
        {"NULL", QVariant()},
        {"empty", QVariant(QStringLiteral(""))},
        {"the text \\N", QVariant(QStringLiteral("\\N"))},
        {"quotes", QVariant(QStringLiteral("O'Neil \"有限\" ''"))},
        {"tabs and newlines", QVariant(QStringLiteral("第一行\n\t第二行\r\n第三行\n"))},
        {"backslashes", QVariant(QStringLiteral("\\\\server\\share\\ \\t \\"))},
        {"Chinese and beyond the basic plane", QVariant(QStringLiteral("北京华信科技有限公司 𠀋 😀"))},
        {"long", QVariant(QString(70000, QChar(0x4e2d)))},
        {"a blob of UTF-8", QVariant(QStringLiteral("二进制\t内容").toUtf8())},
    };
    return texts;
}

QVariant storedIntroduce(Connection &connection, int custId)
{
    // The key is written into the SQL text, because custId is only ever an int here.
    Statement row(connection, QStringLiteral("select introduce from custom where CustID = %1").arg(custId));
    // A missing row gives a marker text, which then fails the comparison in exactly() instead of
    // reading as NULL.
    if (!row.step())
        return QStringLiteral("(no row)");
    // A blob column is read as raw bytes so that bytes which are not UTF-8 come back unchanged.
    if (row.columnType(0) == Statement::ColumnType::Blob)
        return QByteArray(row.textBytes(0).data(), row.textBytes(0).size());
    return row.value(0);
}

// The bytes of a value as text or blob, and whether it was NULL: what "exactly" compares.
QString exactly(const QVariant &value)
{
    // NULL has its own marker, so it never compares equal to an empty value, whose hex form is the
    // empty string.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    // Text is compared as its UTF-8 bytes. A blob and a text with the same bytes therefore compare
    // equal, which is why copyKeepsEveryValue checks separately that a blob stays a blob.
    const QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

// Every awkward text arrives as it was, NULL stays NULL and empty stays empty, through a
// server and back, or from file to file (where a blob that is no text stays a blob).
void TestServerEngine::copyKeepsEveryValue_data()
{
    QTest::addColumn<bool>("throughServer");
    QTest::newRow("file to server to file") << true;
    QTest::newRow("file to file") << false;
}

void TestServerEngine::copyKeepsEveryValue()
{
    QFETCH(bool, throughServer);
    if (throughServer)
        SKIP_WITHOUT_SERVER();
    TestProgram program;
    QList<QPair<const char *, QVariant>> texts = awkwardTexts();
    if (!throughServer)
        texts.append({"bytes that are no text", QVariant(QByteArray("\x00\xff\xfe\x80 end", 8))});
    {
        auto file = program.connect();
        // ?1 appears twice, so one bound number becomes both the CustID and the CustCode. The
        // label goes into Company, which lets the rows be told apart.
        Statement insert(*file, QStringLiteral("insert into custom (CustID, CustCode, Company, introduce) values (?1, ?1, ?2, ?3)"));
        for (int i = 0; i < texts.size(); ++i) {
            insert.bind(1, 1000 + i);
            insert.bind(2, QString::fromUtf8(texts[i].first));
            // Byte arrays are bound as blobs and everything else as its own type, so each engine
            // stores what the entry holds.
            if (texts[i].second.typeId() == QMetaType::QByteArray)
                insert.bindBlob(3, texts[i].second.toByteArray());
            else
                insert.bind(3, texts[i].second);
            insert.step();
            // reset lets the same prepared insert take the next row's values.
            insert.reset();
        }
        // 0.1+0.2 and -1e300 test a double that needs every digit and a double far from 1.
        Run::exec(*file, QStringLiteral("insert into T_Goods (GoodsID, GoodsCode, GoodsName, InPrice, SalePrice) values (7, 'G7', '甲', 0.1+0.2, -1e300)"));
    }
    std::unique_ptr<TestServerDatabase> server;
    // The middle stop is either a second file in the program's directory or, in the server row, a
    // server database.
    QString through = program.dir() + QStringLiteral("through.mdb");
    if (throughServer) {
        server = std::make_unique<TestServerDatabase>();
        through = server->uri();
    }
    // true lets the copy write onto the server, which already holds the program's tables. The copy
    // back into a new file passes false.
    ServerDatabase::copy(program.databasePath(), through, true);
    const QString back = program.dir() + QStringLiteral("back.mdb");
    ServerDatabase::copy(through, back, false);

    auto original = program.connect();
    auto middle = Connection::open(through);
    auto copied = Connection::open(back);
    for (int i = 0; i < texts.size(); ++i) {
        const QString expected = exactly(texts[i].second);
        // Each value must match exactly at the middle stop and again after the trip back, and a
        // failure names the entry's label.
        QVERIFY2(exactly(storedIntroduce(*middle, 1000 + i)) == expected, texts[i].first);
        QVERIFY2(exactly(storedIntroduce(*copied, 1000 + i)) == expected, texts[i].first);
    }
    // A blob stays a blob where the target can hold one.
    if (!throughServer)
        QCOMPARE(storedIntroduce(*copied, 1000 + int(texts.size()) - 1).typeId(), int(QMetaType::QByteArray));
    // Doubles keep every digit both ways.
    Statement goods(*copied, QStringLiteral("select InPrice, SalePrice from T_Goods where GoodsID = 7"));
    QVERIFY(goods.step());
    QCOMPARE(goods.value(0).toDouble(), 0.1 + 0.2);
    QCOMPARE(goods.value(1).toDouble(), -1e300);
    // The copy's search keys were made with it: the pinyin of a copied name finds it.
    QCOMPARE(Run::scalar(*middle, QStringLiteral("select count(*) from T_CustKey")).toInt(),
             Run::scalar(*middle, QStringLiteral("select count(*) from custom")).toInt());
    QCOMPARE(Run::scalar(*middle, QStringLiteral("select count(*) from T_CustKey where SrcCompany = 'quotes'")).toInt(), 1);
}

// A value the server's column cannot hold fails the whole copy, naming the table, the row's
// key and the column; what was copied before it (other tables, earlier rows) is gone
// again. Some are caught before sending, others only by the server (a column an
// administrator narrowed or made NOT NULL), whose refusal is traced back to the row.
void TestServerEngine::copyRefusesWhatTheServerCannotHold_data()
{
    QTest::addColumn<QString>("serverChange"); // run on the server before the copy
    QTest::addColumn<QString>("fileChange");   // the bad value, put into the file
    QTest::addColumn<QStringList>("named");    // what the message must name
    // Each row puts a bad value into key 103, 203 or 303, or 104 for fax. The tables' earlier rows
    // are copied before the bad one, so the test shows those earlier rows are undone too.
    QTest::newRow("integer past the server's range")
        << "" << "update custom set CustCode = 3000000000 where CustID = 103"
        << QStringList{"custom", "CustID 为 103", "CustCode", "3000000000", "超出服务器列的范围"};
    QTest::newRow("text in an integer column")
        << "" << "update custom set CustCode = 'A12' where CustID = 103" << QStringList{"custom", "CustID 为 103", "CustCode", "不是整数: A12"};
    QTest::newRow("yes/no past a small integer")
        << "" << "update contact set MainContact = 70000 where ContactID = 203"
        << QStringList{"contact", "ContactID 为 203", "MainContact", "70000"};
    QTest::newRow("amount past numeric(19,4)")
        << "" << "insert into T_BillDetail (BillDetailID, BillCode, SaleMoney) values (9, 'B9', 1e16)"
        << QStringList{"T_BillDetail", "BillDetailID 为 9", "SaleMoney", "超出服务器列的范围"};
    QTest::newRow("a date that is no date")
        << "" << "update contact set Birthday = '下周' where ContactID = 203"
        << QStringList{"contact", "ContactID 为 203", "Birthday", "不是有效的日期"};
    QTest::newRow("bytes that are no UTF-8")
        << "" << "update custom set Company = x'41ff42' where CustID = 103" << QStringList{"custom", "CustID 为 103", "Company", "UTF-8"};
    QTest::newRow("a NUL in a text")
        << "" << "update custom set memo2 = 'a' || char(0) || 'b' where CustID = 103" << QStringList{"custom", "CustID 为 103", "memo2", "NUL"};
    QTest::newRow("too long for a column narrowed on the server")
        << "alter table T_Goods alter column GoodsUnit type varchar(3)"
        << "update T_Goods set GoodsUnit = '箱子盒子' where GoodsID = 303"
        << QStringList{"T_Goods", "GoodsID 为 303", "GoodsUnit", "character varying(3)"};
    QTest::newRow("NULL where the server wants a value")
        << "alter table custom alter column fax set not null"
        << "update custom set fax = null where CustID = 104" << QStringList{"custom", "CustID 为 104", "fax"};
}

void TestServerEngine::copyRefusesWhatTheServerCannotHold()
{
    QFETCH(QString, serverChange);
    QFETCH(QString, fileChange);
    QFETCH(QStringList, named);
    SKIP_WITHOUT_SERVER();
    TestProgram program;
    {
        auto file = program.connect();
        for (int i = 1; i <= 5; ++i) {
            // %1 is the key, 101 to 105, and %2 is the running number 1 to 5, which also makes
            // each code, name, postcode and fax distinct.
            file->exec(QStringLiteral("insert into custom (CustID, CustCode, Company, postcode, fax) values (%1, %2, '客户%2', '10000%2', '010-%2')")
                           .arg(100 + i).arg(i));
            // Birthdays run from 1990-01-01 to 1990-01-05, all valid, so the only bad value is the
            // one the row puts in.
            file->exec(QStringLiteral("insert into contact (ContactID, CustCode, ContactName, Birthday) values (%1, %2, '联系人%2', '1990-01-0%2')")
                           .arg(200 + i).arg(i));
            file->exec(QStringLiteral("insert into T_Goods (GoodsID, GoodsCode, GoodsName, GoodsUnit) values (%1, 'G%2', '商品%2', '个')")
                           .arg(300 + i).arg(i));
        }
        file->exec(fileChange);
    }
    TestServerDatabase server;
    // The server change runs before the copy, so the server's narrowed column or NOT NULL rule is
    // in place when the rows arrive.
    if (!serverChange.isEmpty())
        Connection::open(server.uri())->exec(serverChange);
    try {
        ServerDatabase::copy(program.databasePath(), server.uri(), true);
        QFAIL("the copy took a value the server cannot hold");
    } catch (const DbError &error) {
        for (const QString &part : named)
            QVERIFY2(error.text().contains(part), qPrintable(part + QStringLiteral(" not in: ") + error.text()));
    }
    auto target = Connection::open(server.uri());
    // Every table, the generated search keys included, must be empty again. The copy either lands
    // whole or leaves nothing.
    for (const char *table : {"custom", "contact", "T_Goods", "T_BillDetail", "T_CustKey"})
        QVERIFY2(Run::scalar(*target, QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt() == 0, table);
    // The session is usable again after the refusal: a later copy of sound rows goes through.
    Connection::open(program.databasePath())->exec(QStringLiteral("delete from custom where CustID >= 103"));
    Connection::open(program.databasePath())->exec(QStringLiteral("delete from contact where ContactID >= 203"));
    Connection::open(program.databasePath())->exec(QStringLiteral("delete from T_BillDetail"));
    Connection::open(program.databasePath())->exec(QStringLiteral("delete from T_Goods where GoodsID >= 303"));
    ServerDatabase::copy(program.databasePath(), server.uri(), true);
    // The connection opened before the second copy sees its result: 2 customers.
    QCOMPARE(Run::scalar(*target, QStringLiteral("select count(*) from custom")).toInt(), 2);
}

// Rows read through COPY come as a statement gives them, and another statement on the
// same session in between finds the session free (the rest is read into memory first).
void TestServerEngine::copyServerToFileStreamsRows()
{
    SKIP_WITHOUT_SERVER();
    TestServerDatabase server;
    auto connection = Connection::open(server.uri());
    // The date is given in the #…# literal form, and the server engine accepts that form as a
    // date.
    Run::exec(*connection, QStringLiteral("insert into custom (CustID, CustCode, Company, AddDate) values (1, 11, 'A\tB', #2026-03-04#)"));
    Run::exec(*connection, QStringLiteral("insert into custom (CustID, CustCode, Company, AddDate) values (2, 12, '乙', null)"));
    Run::exec(*connection, QStringLiteral("insert into contact (CustCode, ContactName, MainContact) values (11, '张三', 1)"));
    // BulkReader reads the three named columns of custom through COPY from the server.
    BulkReader rows(*connection, QStringLiteral("custom"), {QStringLiteral("CustID"), QStringLiteral("Company"), QStringLiteral("AddDate")});
    QVERIFY(rows.next());
    // A second statement runs while the reader still has rows to give, and it must succeed on the
    // same session.
    QCOMPARE(Run::scalar(*connection, QStringLiteral("select MainContact from contact")).toInt(), 1);
    // The map is keyed by CustID, so the check does not depend on the order the rows arrive in.
    QMap<qlonglong, QStringList> seen;
    do {
        QCOMPARE(rows.value(0).typeId(), int(QMetaType::LongLong));
        // CustID arrives as LongLong, the tab inside Company survives, and a NULL date is recorded
        // as the text NULL.
        seen.insert(rows.value(0).toLongLong(), {rows.value(1).toString(), rows.value(2).isNull() ? QStringLiteral("NULL") : rows.value(2).toString()});
    } while (rows.next());
    QCOMPARE(seen.value(1), (QStringList{"A\tB", "2026-03-04"}));
    QCOMPARE(seen.value(2), (QStringList{"乙", "NULL"}));
}

// Four workstations saving at once for a bounded time: each takes the next customer code
// and raises a shared counter inside a transaction. No code is taken twice, no raise is
// lost, and no save fails with an error that waiting would have avoided.
void TestServerEngine::fourWritersLoseNothing()
{
    SKIP_WITHOUT_SERVER();
    TestServerDatabase database;
    Run::exec(*Connection::open(database.uri()),
              QStringLiteral("insert into custom (CustCode, Company, income) values (0, 'counter', '0')"));
    std::atomic<int> saves{0};
    std::atomic<int> failures{0};
    // errors is shared by the four threads, so every append happens under errorsLock.
    QStringList errors;
    std::mutex errorsLock;
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        // w is captured by value so that each thread keeps its own number while the loop goes on.
        writers.emplace_back([&, w] {
            try {
                // Each writer opens its own connection, so four server sessions save side by side.
                auto connection = Connection::open(database.uri());
                QElapsedTimer clock;
                clock.start();
                // Writers keep saving for 1.5 seconds each, so the number of saves depends on the
                // machine.
                while (clock.elapsed() < 1500) {
                    connection->begin();
                    // The next code is read as max + 1 inside the transaction. Two sessions that
                    // read the same max and both commit would leave a code taken twice, which the
                    // distinct count below catches.
                    const qint64 code = Run::scalar(*connection, QStringLiteral("select max(CustCode) from custom")).toLongLong() + 1;
                    Run::exec(*connection, QStringLiteral("insert into custom (CustCode, Company) values (:Code, :Name)"),
                              {{"Code", code}, {"Name", QStringLiteral("writer %1").arg(w)}});
                    // The counter is read and then written back plus one, a read-modify-write that
                    // loses a raise if two sessions overlap it and both commit.
                    const int counter = Run::scalar(*connection, QStringLiteral("select income from custom where CustCode = 0")).toInt();
                    Run::exec(*connection, QStringLiteral("update custom set income = :Value where CustCode = 0"),
                              {{"Value", QString::number(counter + 1)}});
                    connection->commit();
                    ++saves;
                }
            } catch (const DbError &error) {
                ++failures;
                std::lock_guard<std::mutex> lock(errorsLock);
                errors.append(error.text());
            }
        });
    }
    for (auto &writer : writers)
        writer.join();
    // Any failure lists every message collected, one per line.
    QVERIFY2(failures == 0, qPrintable(errors.join(QLatin1Char('\n'))));
    // More than 4 saves means the writers saved more than once each on average, so they really
    // overlapped.
    QVERIFY(saves > 4);
    auto connection = Connection::open(database.uri());
    // Every counted save left one customer, each with its own code, and raised the counter once,
    // so all three numbers must equal saves.
    QCOMPARE(Run::scalar(*connection, QStringLiteral("select count(*) from custom where CustCode > 0")).toInt(), saves.load());
    QCOMPARE(Run::scalar(*connection, QStringLiteral("select count(distinct CustCode) from custom where CustCode > 0")).toInt(),
             saves.load());
    QCOMPARE(Run::scalar(*connection, QStringLiteral("select income from custom where CustCode = 0")).toInt(), saves.load());
}

// Runs the tests without a GUI application. The .moc file is included here because the Q_OBJECT
// class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestServerEngine)
#include "tst_serverengine.moc"
