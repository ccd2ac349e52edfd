/*
 * Checks how Connection, Statement and DbError behave on a fresh program database that TestProgram
 * builds for each slot. The slots cover opening rules and the error kind each refusal raises, the
 * one-statement rule, busy locks, transactions, read-only access, row ids and table metadata. They
 * also cover typed column reads, statement reset and change counts. Every slot makes its own
 * TestProgram, so no state passes between slots. Each data-driven slot has a *_data table that
 * fills the rows it then reads with QFETCH.
 */
#include "TestProgram.h"
#include "store/Connection.h"
#include "store/DbError.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

class TestConnection : public QObject
{
    Q_OBJECT
private slots:
    void refusesToOpen_data();
    void refusesToOpen();
    void lockedFileIsBusy();
    void statementErrorKind();
    void oneStatementExactly_data();
    void oneStatementExactly();
    void statementsAndErrors();
    void transactions();
    void readOnlyConnection();
    void lastInsertIdAndColumns();
    void sharedWithASecondConnection();
    void columnsReadByStorageClass_data();
    void columnsReadByStorageClass();
    void resetRewindsAndClearsBindings();
    void changesCountsTheLastStatement();
};

// Each row names a way to spoil the open, which refusesToOpen turns into a path or key, and the
// DbError::Kind it must raise. The kind is stored as an int so QTest can carry it in a column.
void TestConnection::refusesToOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expected");
    using K = DbError::Kind;
    QTest::newRow("missing file") << "missing" << int(K::CannotOpen);
    QTest::newRow("a directory") << "directory" << int(K::CannotOpen);
    QTest::newRow("wrong key") << "password" << int(K::WrongKey);
    QTest::newRow("not a database") << "text" << int(K::NotOurDatabase);
    QTest::newRow("shorter than a database header") << "short" << int(K::NotOurDatabase);
    QTest::newRow("zero-byte file") << "empty" << int(K::NotOurDatabase);
    // These rows use files made by Connection::create, so the key is right. They are still refused
    // because the program's tables are absent or, in the "half" row, only Custom is there.
    QTest::newRow("keyed database without the program's tables") << "foreign" << int(K::NotOurDatabase);
    QTest::newRow("keyed database with only one of them") << "half" << int(K::NotOurDatabase);
}

void TestConnection::refusesToOpen()
{
    QFETCH(QString, kind);
    QFETCH(int, expected);
    TestProgram program;
    QString path = program.databasePath();
    QByteArray password = Connection::DatabasePassword;
    // writeFile and keyedDatabase both point path at the file they make, so the later checks look
    // at that file and not at the program's database.
    auto writeFile = [&](const QString &name, const QByteArray &bytes) {
        path = program.dir() + name;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    auto keyedDatabase = [&](const char *tables) {
        path = program.dir() + QStringLiteral("other.db");
        Connection::create(path)->execScript(QString::fromLatin1(tables));
    };
    // "missing" names a file under DataBase that is never created. "password" keeps the program's
    // own database and swaps only the key.
    if (kind == QLatin1String("missing")) {
        path = program.dir() + QStringLiteral("DataBase/Other.mdb");
    } else if (kind == QLatin1String("password")) {
        password = "wrong";
    } else if (kind == QLatin1String("text")) {
        writeFile(QStringLiteral("notes.txt"), QByteArray(4096, 'x'));
    } else if (kind == QLatin1String("short")) {
        writeFile(QStringLiteral("short.mdb"), QByteArray("SQLite"));
    } else if (kind == QLatin1String("empty")) {
        writeFile(QStringLiteral("empty.mdb"), QByteArray());
    } else if (kind == QLatin1String("foreign")) {
        keyedDatabase("create table notes (id integer primary key, body text);");
    } else if (kind == QLatin1String("half")) {
        keyedDatabase("create table Custom (CustID integer primary key);");
    } else {
        // The "directory" row: path names the DataBase entry itself, which open must refuse to
        // treat as a database file.
        path = program.dir() + QStringLiteral("DataBase");
    }
    // When path is a regular file, its bytes are kept here so the file can be shown unchanged
    // after the refusal.
    QByteArray before;
    if (QFileInfo(path).isFile()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        before = file.readAll();
    }
    try {
        // Reaching QFAIL means open returned instead of throwing.
        Connection::open(path, password);
        QFAIL("opened");
    } catch (const DbError &error) {
        QCOMPARE(int(error.kind()), expected);
        // A NotOurDatabase text must begin with its fixed prefix and the path and may carry more
        // after them. A WrongKey text must equal prefix plus path exactly. Any other kind only has
        // to mention the path.
        if (error.kind() == DbError::Kind::NotOurDatabase)
            QVERIFY2(error.text().startsWith(QStringLiteral("不是本系统的数据库文件: ") + path), qPrintable(error.text()));
        else if (error.kind() == DbError::Kind::WrongKey)
            QCOMPARE(error.text(), QStringLiteral("数据库密码不正确: ") + path);
        else
            QVERIFY2(error.text().contains(path), qPrintable(error.text()));
    }
    // Opening must never create the file it was asked for, nor write to one it refused
    // (an empty file must not quietly become a database).
    if (kind == QLatin1String("missing"))
        QVERIFY(!QFile::exists(path));
    if (QFileInfo(path).isFile()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == before);
    }
    // A "-journal" file left beside path would show that open began writing to it.
    QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
}

// Another program holding the file locked past the busy time-out is told apart from a
// broken or foreign file, both while opening and for a statement on an open connection.
void TestConnection::lockedFileIsBusy()
{
    TestProgram program;
    // The reader is opened before the lock is taken, with a busy time-out of 50. Its later failure
    // therefore comes from the statement, not from opening.
    auto reader = Connection::open(program.databasePath(), Connection::DatabasePassword, 50);
    auto holder = program.connect();
    // BEGIN EXCLUSIVE followed by a write keeps holder's exclusive lock until the rollback. Every
    // other access meanwhile waits out its time-out.
    holder->execScript(QStringLiteral("BEGIN EXCLUSIVE; insert into T_Daily (Subject) values ('held');"));
    try {
        // A new open with the same short time-out must end as Busy, not as CannotOpen or
        // NotOurDatabase.
        Connection::open(program.databasePath(), Connection::DatabasePassword, 50);
        QFAIL("opened a locked file");
    } catch (const DbError &error) {
        QCOMPARE(int(error.kind()), int(DbError::Kind::Busy));
        QVERIFY2(error.text().startsWith(QStringLiteral("数据库正被其他程序使用: ")), qPrintable(error.text()));
    }
    try {
        reader->exec(QStringLiteral("insert into T_Daily (Subject) values ('waiting')"));
        QFAIL("wrote to a locked file");
    } catch (const DbError &error) {
        QCOMPARE(int(error.kind()), int(DbError::Kind::Busy));
    }
    // The rollback releases the lock. The delete on a fresh connection then returning 0 proves
    // that neither 'held' nor 'waiting' was kept.
    holder->rollback();
    QCOMPARE(Connection::open(program.databasePath())->exec(QStringLiteral("delete from T_Daily")), 0);
}

void TestConnection::statementErrorKind()
{
    TestProgram program;
    auto connection = program.connect();
    try {
        connection->exec(QStringLiteral("select * from NoSuchTable"));
        QFAIL("no error raised");
    } catch (const DbError &error) {
        QCOMPARE(int(error.kind()), int(DbError::Kind::Statement));
    }
    // A DbError built from text alone takes Statement as its kind.
    QCOMPARE(int(DbError(QStringLiteral("x")).kind()), int(DbError::Kind::Statement));
}

void TestConnection::oneStatementExactly_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("error"); // a part of the error text; empty: runs
    // A row whose error column is empty must run and yield a row. Every other row must throw with
    // that fragment in its text. Trailing semicolons, blanks and comments are allowed, and any
    // other text after the first statement is quoted back as extra text.
    QTest::newRow("plain") << "select 1" << "";
    QTest::newRow("closing semicolon") << "select 1;" << "";
    QTest::newRow("semicolons and a comment after") << "select 1 ; ; -- done\n" << "";
    QTest::newRow("empty") << "" << "SQL 语句为空";
    QTest::newRow("blanks") << "  \n" << "SQL 语句为空";
    QTest::newRow("comment only") << "-- nothing" << "SQL 语句为空";
    QTest::newRow("a second statement") << "select 1; delete from T_Daily" << "多余的文本: delete from T_Daily";
    QTest::newRow("garbage after the semicolon") << "select 1; xyz" << "多余的文本: xyz";
    QTest::newRow("garbage after an empty statement") << "select 1;; xyz" << "多余的文本";
}

// A statement is one statement: the engine would run the first of several and drop
// the rest without a word, and run an empty text as nothing at all.
void TestConnection::oneStatementExactly()
{
    QFETCH(QString, sql);
    QFETCH(QString, error);
    TestProgram program;
    auto connection = program.connect();
    // One known row goes in first. Every case must leave the count at 1, so the "a second
    // statement" row proves its trailing delete never ran.
    connection->exec(QStringLiteral("insert into T_Daily (Subject) values ('kept')"));
    try {
        Statement statement(*connection, sql);
        QVERIFY(statement.step());
        // This line is reached only without an exception, and it fails when the row expected one.
        QVERIFY2(error.isEmpty(), "no error raised");
    } catch (const DbError &e) {
        QVERIFY2(!error.isEmpty() && e.text().contains(error), qPrintable(e.text()));
    }
    Statement count(*connection, QStringLiteral("select count(*) from T_Daily"));
    count.step();
    QCOMPARE(count.value(0).toInt(), 1);
}

void TestConnection::statementsAndErrors()
{
    TestProgram program;
    auto connection = program.connect();
    QCOMPARE(connection->exec(QStringLiteral("insert into T_Other (Name, Cataid) values ('瓶','Units')")), 1);
    // The update touches every 'Units' row. The result is above 1 only when seeded rows with that
    // Cataid exist besides the one just inserted, which shows exec returns the affected row count.
    QCOMPARE(connection->exec(QStringLiteral("update T_Other set Name=Name where Cataid='Units'")) > 1, true);
    try {
        connection->exec(QStringLiteral("select * from NoSuchTable"));
        QFAIL("no error raised");
    } catch (const DbError &error) {
        // The engine's own message is kept inside the DbError text.
        QVERIFY2(error.text().contains(QLatin1String("no such table: NoSuchTable")), qPrintable(error.text()));
    }
}

// A connection opened for reading reads and says so; a write is refused by the engine.
void TestConnection::readOnlyConnection()
{
    TestProgram program;
    // A connection from TestProgram::connect is writable.
    QVERIFY(!program.connect()->isReadOnly());
    auto connection = Connection::openReadOnly(program.databasePath());
    QVERIFY(connection->isReadOnly());
    // The fresh database holds exactly one admin row, counted both before and after the refused
    // delete.
    Statement count(*connection, QStringLiteral("select count(*) from admin"));
    QVERIFY(count.step());
    QCOMPARE(count.value(0).toInt(), 1);
    QVERIFY_THROWS_EXCEPTION(DbError, connection->exec(QStringLiteral("delete from admin")));
    QCOMPARE(program.connect()->changes(), 0);
    // Read through a writable connection, the admin row is still there after the refused delete.
    Statement still(*program.connect(), QStringLiteral("select count(*) from admin"));
    QVERIFY(still.step());
    QCOMPARE(still.value(0).toInt(), 1);
}

void TestConnection::transactions()
{
    TestProgram program;
    auto connection = program.connect();
    // count() runs on the same connection, so it sees whatever the open transaction has or has not
    // kept.
    auto count = [&] {
        Statement s(*connection, QStringLiteral("select count(*) from T_Daily"));
        s.step();
        return s.value(0).toInt();
    };
    // begin opens a transaction, and inTransaction reports it until rollback or commit ends it.
    connection->begin();
    QVERIFY(connection->inTransaction());
    connection->exec(QStringLiteral("insert into T_Daily (Subject) values ('a')"));
    connection->rollback();
    QVERIFY(!connection->inTransaction());
    // The rollback discarded 'a', so the table is empty again.
    QCOMPARE(count(), 0);
    connection->begin();
    connection->exec(QStringLiteral("insert into T_Daily (Subject) values ('b')"));
    connection->commit();
    // After commit, 'b' stays and the count is 1.
    QCOMPARE(count(), 1);
    connection->rollback(); // nothing open: harmless
}

void TestConnection::lastInsertIdAndColumns()
{
    TestProgram program;
    auto connection = program.connect();
    connection->exec(QStringLiteral("insert into T_Daily (Subject) values ('a')"));
    const qint64 first = connection->lastInsertId();
    connection->exec(QStringLiteral("insert into T_Daily (Subject) values ('b')"));
    // Consecutive inserts into T_Daily get consecutive row ids; for example, first 5 gives 6.
    QCOMPARE(connection->lastInsertId(), first + 1);

    // The table name is matched regardless of case ('ADMIN' against admin). Columns come back in
    // declared order, each with its primaryKey flag.
    const QList<ColumnInfo> columns = connection->tableColumns(QStringLiteral("ADMIN"));
    QCOMPARE(columns.at(0).name, QStringLiteral("UserID"));
    QVERIFY(columns.at(0).primaryKey);
    QCOMPARE(columns.at(1).name, QStringLiteral("UserName"));
    // isTable is true for a table and false for a view.
    QVERIFY(connection->isTable(QStringLiteral("Custom")));
    QVERIFY(!connection->isTable(QStringLiteral("S_BillDetail"))); // a view
}

void TestConnection::sharedWithASecondConnection()
{
    TestProgram program;
    auto first = program.connect();
    // There are two separate connections on one file. Outside a transaction, the first
    // connection's insert is committed at once, so the second reads it.
    auto second = program.connect();
    first->exec(QStringLiteral("insert into T_Daily (Subject) values ('from the first copy')"));
    Statement s(*second, QStringLiteral("select Subject from T_Daily"));
    QVERIFY(s.step());
    QCOMPARE(s.value(0).toString(), QStringLiteral("from the first copy"));
}

void TestConnection::columnsReadByStorageClass_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("type");
    // expected is what value() must give, and bytes is what textBytes must return for the same
    // column.
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QByteArray>("bytes");
    using T = Statement::ColumnType;
    QTest::newRow("null") << "NULL" << int(T::Null) << QVariant() << QByteArray();
    // 9007199254740993 is 2^53 + 1, one past the largest run of integers a double holds exactly
    // (2^53 = 9007199254740992). Any path through double would read back ...992 instead.
    QTest::newRow("integer") << "-9007199254740993" << int(T::Integer) << QVariant(qlonglong(-9007199254740993LL))
                             << QByteArray("-9007199254740993");
    QTest::newRow("float") << "2.5" << int(T::Float) << QVariant(2.5) << QByteArray("2.5");
    // The two characters take six UTF-8 bytes, the length textBytes must report.
    QTest::newRow("chinese text, length in bytes") << "'客户'" << int(T::Text) << QVariant(QStringLiteral("客户"))
                                                   << QByteArray("客户");
    // char(0) puts a zero byte in the middle. Both expected values are built with an explicit
    // length of 3 so they keep it.
    QTest::newRow("text with a zero byte") << "'a' || char(0) || 'b'" << int(T::Text)
                                           << QVariant(QString::fromUtf8("a\0b", 3)) << QByteArray("a\0b", 3);
    // A blob has no value() check here; the switch's default skips it, and only its raw bytes are
    // compared.
    QTest::newRow("blob") << "x'41ff42'" << int(T::Blob) << QVariant() << QByteArray("A\xff" "B");
}

// The typed readers that Dataset packs rows with agree with value() and never copy
// text through QString: bytes come back exactly, zero bytes and all.
void TestConnection::columnsReadByStorageClass()
{
    QFETCH(QString, expression);
    QFETCH(int, type);
    QFETCH(QVariant, expected);
    QFETCH(QByteArray, bytes);
    TestProgram program;
    auto connection = program.connect();
    // A select of a single expression gives one row with one column.
    Statement statement(*connection, QStringLiteral("select ") + expression);
    QVERIFY(statement.step());
    QCOMPARE(int(statement.columnType(0)), type);
    // Null and Blob reach the default branch and are checked only through textBytes below.
    switch (Statement::ColumnType(type)) {
    case Statement::ColumnType::Integer:
        QCOMPARE(statement.columnInt64(0), expected.toLongLong());
        QCOMPARE(statement.value(0), expected);
        break;
    case Statement::ColumnType::Float:
        QCOMPARE(statement.columnDouble(0), expected.toDouble());
        break;
    case Statement::ColumnType::Text:
        QCOMPARE(statement.value(0), expected);
        break;
    default:
        break;
    }
    // textBytes is checked for every storage class: empty for NULL, the literal's own text for
    // numbers, and the raw bytes for text and blob.
    const QByteArrayView view = statement.textBytes(0);
    QCOMPARE(QByteArray(view.data(), view.size()), bytes);
}

// A statement kept for another run (a detail query following its master) must not
// carry the previous run's values into the next.
void TestConnection::resetRewindsAndClearsBindings()
{
    TestProgram program;
    auto connection = program.connect();
    // Both columns read binding ?1. Once reset clears it, ?1 is null, so column 0 flips from 0 to
    // 1.
    Statement statement(*connection, QStringLiteral("select ?1 is null, ?1"));
    statement.bind(1, 7);
    QVERIFY(statement.step());
    QCOMPARE(statement.value(0).toInt(), 0);
    QCOMPARE(statement.value(1).toInt(), 7);
    // reset rewinds, so the one-row select runs again, and it also drops the bound 7.
    statement.reset();
    QVERIFY(statement.step());
    QCOMPARE(statement.value(0).toInt(), 1);
    // Each run gives one row, so the second step reports the end.
    QVERIFY(!statement.step());
    statement.reset();
    // After another reset, a new binding, here text, takes effect.
    statement.bind(1, QStringLiteral("再"));
    QVERIFY(statement.step());
    QCOMPARE(statement.value(1).toString(), QStringLiteral("再"));
}

void TestConnection::changesCountsTheLastStatement()
{
    TestProgram program;
    auto connection = program.connect();
    // changes reports the rows touched by the last statement: 3 for this multi-row insert.
    connection->exec(QStringLiteral("insert into T_Daily (Subject) values ('a'), ('b'), ('c')"));
    QCOMPARE(connection->changes(), 3);
    Statement update(*connection, QStringLiteral("update T_Daily set Subject='x' where Subject<>'a'"));
    // An update returns no rows, so step is false. 'b' and 'c' differ from 'a', which gives 2
    // changes.
    QVERIFY(!update.step());
    QCOMPARE(connection->changes(), 2);
    Statement none(*connection, QStringLiteral("delete from T_Daily where Subject='nobody'"));
    none.step();
    // A delete that matches nothing sets the count to 0 rather than leaving it at 2.
    QCOMPARE(connection->changes(), 0);
}

// This builds main without a GUI application object. The moc include supplies meta-object code for
// the Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
