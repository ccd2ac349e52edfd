/*
 * Qt Test suite for the data module TFrm_Data and the helpers around it: turning a configured
 * connection string into a database path, what happens when connecting fails or the file is
 * locked, which shared queries and data sources exist, where report templates are found, and the
 * rules for bill line amounts, report contact variables and lookup combos. Most tests build a
 * TestProgram that supplies the program folder and its database. They may write Config.ini before
 * constructing TFrm_Data, then check the messages shown, the settings file and the database
 * contents. init installs the scripted message sink and cleanup removes it, so queued answers and
 * recorded messages never carry over between tests.
 */
#include "TestQueries.h"
#include "TestProgram.h"
#include "app/Startup.h"
#include "data/TFrm_Data.h"
#include "report/ReportContact.h"
#include "ui/LookupCombo.h"
#include "store/Connection.h"
#include "store/IniSettings.h"
#include "store/ProgramDir.h"
#include "store/SettingKeys.h"
#include "store/queries/Bills.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <utility>

class TestDataModule : public QObject
{
    Q_OBJECT
private slots:
    // m_messages is reset in place after it is installed, so the installed pointer stays valid
    // while each test starts with no queued answers and nothing recorded.
    void init() { Messages::install(&m_messages); m_messages = ScriptedMessages(); }
    // busyDatabaseOffersRetry installs a local sink that goes out of scope when it ends; clearing
    // the pointer here keeps the next test from reaching it.
    void cleanup() { Messages::install(nullptr); }

    void databasePathRules_data();
    void databasePathRules();
    void opensLocalFileWithoutConfig();
    void failedConnectionAsks_data();
    void failedConnectionAsks();
    void busyDatabaseOffersRetry_data();
    void busyDatabaseOffersRetry();
    void startupEndsOnFailedConnection();
    void sharedQueriesAndLinks();
    void reportTemplatesLoadedOrSkipped();
    void installedProgramKeepsDataInHome();
    void lineAmountOnlyWhileBillEditorExists();
    void lineAmountRounding_data();
    void lineAmountRounding();
    void contactVariableRule_data();
    void contactVariableRule();
    void fillCombos();

private:
    // Scripted sink: answers a test queues are returned to the boxes shown, and every box is
    // recorded in shown.
    ScriptedMessages m_messages;
};

// Only an empty string falls back to the local file, the program folder plus DataBase/Custom.mdb:
// "/opt/kehu/" gives "/opt/kehu/DataBase/Custom.mdb". Blanks are not trimmed, so "  " comes back
// unchanged as the path.
void TestDataModule::databasePathRules_data()
{
    QTest::addColumn<QString>("dbConn");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty means the local file") << "" << "/opt/kehu/DataBase/Custom.mdb";
    QTest::newRow("blanks are a path") << "  " << "  ";
    QTest::newRow("network file") << "/mnt/share/Custom.mdb" << "/mnt/share/Custom.mdb";
}

void TestDataModule::databasePathRules()
{
    QFETCH(QString, dbConn);
    QFETCH(QString, expected);
    // The program folder is passed in with its trailing slash, and the expected local path simply
    // appends to it.
    QCOMPARE(TFrm_Data::databasePathFor(dbConn, QStringLiteral("/opt/kehu/")), expected);
}

void TestDataModule::opensLocalFileWithoutConfig()
{
    TestProgram program;
    TFrm_Data data;
    // No Config.ini exists, so the module connects to the program's own database without asking
    // anything.
    QVERIFY(data.connectOK());
    QVERIFY(m_messages.shown.isEmpty());
    QCOMPARE(data.databasePath(), program.databasePath());
    QVERIFY(data.company().info()->isOpen());
    QCOMPARE(data.company().info()->recordCount(), 1);
    QVERIFY(!QFile::exists(program.dir() + QStringLiteral("Config.ini"))); // nothing written
}

// Values of file: empty places nothing, "empty" a zero-byte file, "foreign" a database holding
// only an unrelated table, "text" a file with INI text. Unlike the path rules, blanks-only is
// treated as a failed connection here.
void TestDataModule::failedConnectionAsks_data()
{
    QTest::addColumn<QString>("dbConn");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("file"); // made in the program folder under the name dbConn ends with
    QTest::newRow("missing file, Yes") << "/nowhere/Custom.mdb" << true << "";
    QTest::newRow("missing file, No") << "/nowhere/Custom.mdb" << false << "";
    QTest::newRow("blanks only, Yes") << "   " << true << "";
    QTest::newRow("zero-byte file, Yes") << "empty.mdb" << true << "empty";
    QTest::newRow("zero-byte file, No") << "empty.mdb" << false << "empty";
    QTest::newRow("keyed database without the tables, No") << "other.mdb" << false << "foreign";
    QTest::newRow("text file, Yes") << "notes.mdb" << true << "text";
}

// A file that is not the program's database is a failed connection like a missing one:
// the question, never an abort and never a write to that file.
void TestDataModule::failedConnectionAsks()
{
    QFETCH(QString, dbConn);
    QFETCH(bool, yes);
    QFETCH(QString, file);
    TestProgram program;
    QByteArray fileBytes;
    if (!file.isEmpty()) {
        // The relative name becomes a file in the program folder, and the configured DBConn is
        // that full path.
        dbConn = program.dir() + dbConn;
        if (file == QLatin1String("foreign"))
            Connection::create(dbConn)->execScript(QStringLiteral("create table notes (body text);"));
        // ReadWrite creates a missing file without truncating, so the foreign database keeps its
        // bytes and the other kinds start empty.
        QFile made(dbConn);
        QVERIFY(made.open(QIODevice::ReadWrite));
        if (file == QLatin1String("text"))
            made.write("[Config]\r\nDBConn=\r\n");
        // Seeking back to the start lets fileBytes capture the whole content, which is compared
        // later to prove the module never wrote to the file.
        made.seek(0);
        fileBytes = made.readAll();
    }
    program.writeConfig(QStringLiteral("[Config]\r\nDBConn=") + dbConn + QStringLiteral("\r\n"));
    // One answer is queued, matching the single question expected.
    m_messages.answer(yes ? Msg::Answer::Yes : Msg::Answer::No);
    {
        // The inner scope destroys the module before Config.ini and the file are read back.
        TFrm_Data data;
        QVERIFY(!data.connectOK());
        QCOMPARE(m_messages.shown.size(), 1);
        const Msg::Record &question = m_messages.last();
        QCOMPARE(question.text, QStringLiteral("连接数据库失败,您要连接本机数据库吗! "));
        QCOMPARE(question.title, QStringLiteral("客户管理系统"));
        QCOMPARE(question.icon, Msg::Icon::Information);
        QCOMPARE(question.buttons, Msg::Buttons::YesNo);
    }
    IniSettings settings(program.dir() + QStringLiteral("Config.ini"));
    // Yes clears DBConn so the next start uses the local file; No leaves the configured value as
    // it was.
    QCOMPARE(settings.readString(QStringLiteral("config"), QStringLiteral("dbconn")), yes ? QString() : dbConn);
    if (!file.isEmpty()) {
        QFile left(dbConn);
        QVERIFY(left.open(QIODevice::ReadOnly));
        QVERIFY(left.readAll() == fileBytes);
    }
    if (yes) {
        // The next start opens the local file.
        TFrm_Data next;
        QVERIFY(next.connectOK());
        QCOMPARE(next.databasePath(), program.databasePath());
    }
}

namespace {
// Answers from the queue, and lets a test act when a question is asked (the other
// program lets go of the database while the operator reads the message).
struct ActingMessages : ScriptedMessages
{
    // Optional action run when the first question is asked, before its answer is taken from the
    // queue.
    std::function<void()> onQuestion;
    Msg::Answer box(QWidget *parent, const QString &text, const QString &title, Msg::Icon icon,
                    Msg::Buttons buttons) override
    {
        // std::exchange clears the action before calling it, so it runs once and later questions
        // in a retry loop only take the next queued answer.
        if (onQuestion)
            std::exchange(onQuestion, nullptr)();
        return ScriptedMessages::box(parent, text, title, icon, buttons);
    }
};
}

// Give up: one No, one question, no connection. Retry while busy: Yes then No, two questions.
// Release: the lock is dropped while the first question is open, so its Yes connects after one
// question.
void TestDataModule::busyDatabaseOffersRetry_data()
{
    QTest::addColumn<QList<int>>("answers"); // Msg::Answer values, in order
    QTest::addColumn<bool>("releaseAtFirstQuestion");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("connected");
    const int yes = int(Msg::Answer::Yes), no = int(Msg::Answer::No);
    QTest::newRow("give up") << QList<int>{no} << false << 1 << false;
    QTest::newRow("retry while still busy, then give up") << QList<int>{yes, no} << false << 2 << false;
    QTest::newRow("retry after the other program let go") << QList<int>{yes} << true << 1 << true;
}

// A database locked by another program is the right database, only busy: the operator
// may try again, and the setting naming it is never cleared.
void TestDataModule::busyDatabaseOffersRetry()
{
    QFETCH(QList<int>, answers);
    QFETCH(bool, releaseAtFirstQuestion);
    QFETCH(int, questions);
    QFETCH(bool, connected);
    TestProgram program;
    // DBConn names the program's own database, so any failure can only come from the lock.
    const QString config = QStringLiteral("[Config]\r\nDBConn=%1\r\n").arg(program.databasePath());
    program.writeConfig(config);
    ActingMessages messages;
    Messages::install(&messages);
    for (int answer : answers)
        messages.answer(Msg::Answer(answer));
    auto holder = program.connect();
    // An exclusive transaction on a second connection keeps the database busy for the data module.
    holder->execScript(QStringLiteral("BEGIN EXCLUSIVE;"));
    if (releaseAtFirstQuestion)
        messages.onQuestion = [&] { holder->rollback(); };
    {
        TFrm_Data data;
        QCOMPARE(data.connectOK(), connected);
        QCOMPARE(messages.shown.size(), questions);
        for (const Msg::Record &question : messages.shown) {
            QVERIFY2(question.text.startsWith(QStringLiteral("数据库正被其他程序使用")), qPrintable(question.text));
            // The question names the database by its path with native separators.
            QVERIFY(question.text.contains(QDir::toNativeSeparators(program.databasePath())));
            QCOMPARE(question.title, QStringLiteral("客户管理系统"));
            QCOMPARE(question.buttons, Msg::Buttons::YesNo);
        }
        if (connected)
            QCOMPARE(data.company().info()->recordCount(), 1);
    }
    // The holder is released before Config.ini is read; matching the exact text written shows the
    // file was never rewritten or cleared.
    holder.reset();
    QFile written(program.dir() + QStringLiteral("Config.ini"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(written.readAll()), config);
}

void TestDataModule::startupEndsOnFailedConnection()
{
    TestProgram program;
    program.writeConfig(QStringLiteral("[Config]\r\nDBConn=/nowhere/Custom.mdb\r\n"));
    m_messages.answer(Msg::Answer::No);
    // With the connection failing and No answered, Startup::run returns 0.
    QCOMPARE(Startup::run(*qApp), 0);
    QCOMPARE(m_messages.shown.size(), 1); // the question, and no login after it
    // Passes when there are no top-level widgets or none of them is visible.
    QVERIFY(QApplication::topLevelWidgets().isEmpty() || std::none_of(QApplication::topLevelWidgets().cbegin(),
            QApplication::topLevelWidgets().cend(), [](QWidget *w) { return w->isVisible(); }));
}

void TestDataModule::sharedQueriesAndLinks()
{
    TestProgram program;
    TFrm_Data data;
    for (const char *name : {"Qry_Cust", "Qry_Contact", "Qry_Schedule", "Qry_Daily", "Qry_Bill", "Qry_Detail",
                             "Qry_BillDetail", "Qry_Goods", "Qry_Custom", "Qry_Other", "Qry_HY", "Qry_zw",
                             "Qry_Depart", "Qry_FieldShow", "Qry_Import", "Qry_SoftInfo", "Qry_Report", "Qry_Count"})
        QVERIFY2(data.findChild<Dataset *>(QString::fromLatin1(name)), name);
    // No scratch queries shared between windows: each works with its own.
    for (const char *name : {"Qry_Temp", "Qry_Str", "Qry_Del", "Qry_Sql"})
        QVERIFY2(!data.findChild<Dataset *>(QString::fromLatin1(name)), name);
    // One data source per shared query that windows bind to; the scratch queries have none.
    for (const char *name : {"DS_Cust", "DS_Contact", "DS_Schedule", "DS_Daily", "DS_Bill", "DS_Detail",
                             "DS_BillDetail", "DS_Goods", "DS_Other"})
        QVERIFY2(data.findChild<DataSource *>(QString::fromLatin1(name)), name);
    QCOMPARE(data.customers().list()->sql(), QStringLiteral("select * from custom"));
    QCOMPARE(data.customers().contacts()->sql(), QStringLiteral("select * from contact"));
    QCOMPARE(data.sales().editedBillLines()->sql(), QStringLiteral("select * from T_BillDetail"));
    QVERIFY(data.sales().editedBillLines()->cachedUpdates());

    // Two customers, and only the second has a schedule row.
    data.connection()->exec(QStringLiteral("insert into custom (CustCode, Company) values (1,'甲'), (2,'乙')"));
    data.connection()->exec(QStringLiteral("insert into T_Schedule (CustCode, Company) values ('2','乙')"));
    runQuery(data.customers().list(), QStringLiteral("select * from custom"));
    // Schedules take :CustCode from the current customer. At customer 1 nothing matches; after
    // next() the row for '2' gives one.
    runQuery(data.activities().schedules(), QStringLiteral("Select * From T_Schedule where CustCode=:CustCode"));
    QCOMPARE(data.activities().schedules()->recordCount(), 0);
    data.customers().list()->next();
    QCOMPARE(data.activities().schedules()->recordCount(), 1);
    // With no shared scratch query, a local Dataset on the same connection runs the delete; runSql
    // reports the affected rows, here 1.
    Dataset scratch(data.connection());
    QCOMPARE(runSql(&scratch, QStringLiteral("delete from T_Schedule where CustCode='2'")), 1);
}

void TestDataModule::reportTemplatesLoadedOrSkipped()
{
    TestProgram program;
    // Only fr_Envelop gets a template file; the other three reports have none.
    QDir(program.dir()).mkpath(QStringLiteral("Reports"));
    QFile file(program.dir() + QStringLiteral("Reports/fr_Envelop.frf"));
    file.open(QIODevice::WriteOnly);
    file.write("layout");
    file.close();
    TFrm_Data data;
    QVERIFY(m_messages.shown.isEmpty()); // the three missing files are skipped silently
    // All four reports are registered whether or not their files exist.
    QCOMPARE(data.company().reports().size(), size_t(4));
    QCOMPARE(data.company().report(QStringLiteral("fr_Envelop"))->layout(), QByteArray("layout"));
    QVERIFY(!data.company().report(QStringLiteral("fr_Bills"))->hasLayout());
    // fr_EnveLabel reads its layout from a file whose name differs from the report's own.
    QCOMPARE(data.company().report(QStringLiteral("fr_EnveLabel"))->relativeFile(), QStringLiteral("Reports/fr_Label.frf"));
    // fr_CustBasic uses contact_name, the same name the basic-data row in contactVariableRule
    // requests.
    QCOMPARE(data.company().report(QStringLiteral("fr_CustBasic"))->contactVariable(), QStringLiteral("contact_name"));
}

void TestDataModule::installedProgramKeepsDataInHome()
{
    // An installed tree: the executables' folder usr/lib/kehu holds nothing else, the
    // delivered files lie in usr/share/kehu.
    QTemporaryDir root;
    const QString program = root.path() + QStringLiteral("/usr/lib/kehu");
    const QString shared = root.path() + QStringLiteral("/usr/share/kehu/");
    QDir().mkpath(program);
    QDir().mkpath(shared + QStringLiteral("DataBase"));
    QDir().mkpath(shared + QStringLiteral("Reports"));
    // The delivered database lies under its delivered name; the first start must turn it into
    // Custom.mdb in the person's data folder.
    QVERIFY(QFile::copy(templateDatabase(), shared + QStringLiteral("DataBase/Custom_delivered.mdb")));
    // Returns true only when the file opens and every byte is written.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    QVERIFY(write(shared + QStringLiteral("Reports/fr_Envelop.frf"), "delivered envelope"));
    QVERIFY(write(shared + QStringLiteral("Reports/fr_Label.frf"), "delivered label"));
    const QString home = root.path() + QStringLiteral("/home");
    // The person's own label template sits under the data home and should win over the delivered
    // one.
    QVERIFY(write(home + QStringLiteral("/data/kehu/Reports/fr_Label.frf"), "my label"));
    // The program folder and both XDG homes point into the temporary tree, so nothing reaches the
    // real home.
    ProgramDir::setPath(program);
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")));
    // The guard restores them on every exit, including the early return of a failed QVERIFY.
    const auto restore = qScopeGuard([] {
        ProgramDir::setPath(QString());
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    });

    {
        TFrm_Data data;
        QVERIFY(data.connectOK());
        QVERIFY(m_messages.shown.isEmpty());
        // The first start copied the delivered database into the person's data folder.
        QCOMPARE(data.databasePath(), home + QStringLiteral("/data/kehu/DataBase/Custom.mdb"));
        QVERIFY(!data.isReadOnly());
        data.connection()->exec(QStringLiteral("insert into custom (CustCode, Company) values ('990001', '个人的客户')"));
        // Settings go to the person's Config.ini; nothing is written beside the program.
        Setting::DBConn.write(data.settings(), QString());
        QCOMPARE(data.settings().path(), home + QStringLiteral("/config/kehu/Config.ini"));
        QVERIFY(QFile::exists(home + QStringLiteral("/config/kehu/Config.ini")));
        // The executables' folder must still be empty.
        QCOMPARE(QDir(program).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        // Templates: the person's own copy before the delivered one.
        QCOMPARE(data.company().report(QStringLiteral("fr_EnveLabel"))->layout(), QByteArray("my label"));
        QCOMPARE(data.company().report(QStringLiteral("fr_Envelop"))->layout(), QByteArray("delivered envelope"));
    }
    // The next start opens the same database, the customer still in it.
    TFrm_Data again;
    QVERIFY(again.connectOK());
    // exec returns the affected rows; 1 proves the customer inserted during the first start was
    // kept.
    QCOMPARE(again.connection()->exec(QStringLiteral("update custom set Company=Company where CustCode='990001'")), 1);
}

void TestDataModule::lineAmountOnlyWhileBillEditorExists()
{
    TestProgram program;
    TFrm_Data data;
    // 3 × 2.5 × 0.9 = 6.75 is the money expected once an editor is set.
    data.connection()->exec(QStringLiteral("insert into T_BillDetail (BillCode, Number, SalePrice, Discount) values ('B1',3,2.5,0.9)"));
    runQuery(data.sales().editedBillLines(), QStringLiteral("select * from T_BillDetail where BillCode='B1'"));
    QVERIFY(data.sales().editedBillLines()->isNull(QStringLiteral("money")));
    auto *editor = new QObject;
    // money is computed only while an editor object is set, and deleting that object turns it off
    // again.
    data.sales().setBillEditor(editor);
    QCOMPARE(data.sales().editedBillLines()->number(QStringLiteral("money")), 6.75);
    delete editor; // the editor closed
    QVERIFY(data.sales().editedBillLines()->isNull(QStringLiteral("money")));
}

// Each amount is number × price × discount rounded to four places with ties to even: 312.5 goes
// down to 312 and 937.5 up to 938. A discount of 0 yields 0, not the undiscounted amount.
void TestDataModule::lineAmountRounding_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("amount");
    QTest::newRow("plain") << 3.0 << 2.5 << 0.9 << 6.75;
    QTest::newRow("four places") << 1.0 << 1.23456 << 1.0 << 1.2346;
    QTest::newRow("tie to even, down") << 1.0 << 0.03125 << 1.0 << 0.0312; // exactly 312.5 ten-thousandths
    QTest::newRow("tie to even, up") << 3.0 << 0.03125 << 1.0 << 0.0938; // exactly 937.5 ten-thousandths
    QTest::newRow("no discount factor") << 2.0 << 10.0 << 0.0 << 0.0;
}

void TestDataModule::lineAmountRounding()
{
    QFETCH(double, number);
    QFETCH(double, price);
    QFETCH(double, discount);
    QFETCH(double, amount);
    QCOMPARE(Bills::lineAmount(number, price, discount).toDouble(), amount);
}

// A value is supplied only when fill is on and requested matches variable regardless of case.
// useMain 1 takes MainContact instead of the contact's name, and an empty value gives the default
// text. Unmatched names return no value.
void TestDataModule::contactVariableRule_data()
{
    QTest::addColumn<bool>("fill");
    QTest::addColumn<int>("useMain");
    QTest::addColumn<QString>("contactName");
    QTest::addColumn<QString>("mainContact");
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("expected"); // "-" means left to the engine
    QTest::newRow("off") << false << 0 << "王" << "李" << "contactname" << "contactname" << "-";
    QTest::newRow("contact column") << true << 0 << "王" << "李" << "ContactName" << "contactname" << "王";
    QTest::newRow("main contact column") << true << 1 << "王" << "李" << "contactname" << "contactname" << "李";
    QTest::newRow("empty gives default") << true << 0 << "" << "李" << "contactname" << "contactname" << "先生/女士";
    QTest::newRow("basic data report name") << true << 0 << "" << "" << "CONTACT_NAME" << "contact_name" << "先生/女士";
    QTest::newRow("other variable") << true << 0 << "王" << "" << "company" << "contactname" << "-";
    QTest::newRow("other variable, empty") << true << 0 << "" << "" << "company" << "contactname" << "-";
}

void TestDataModule::contactVariableRule()
{
    QFETCH(bool, fill);
    QFETCH(int, useMain);
    QFETCH(QString, contactName);
    QFETCH(QString, mainContact);
    QFETCH(QString, requested);
    QFETCH(QString, variable);
    QFETCH(QString, expected);
    TestProgram program;
    auto c = program.connect();
    // The customer row is always inserted, but a contact row only when a name is given.
    c->exec(QStringLiteral("insert into custom (CustCode, Company, MainContact) values (1,'甲','%1')").arg(mainContact));
    if (!contactName.isEmpty())
        c->exec(QStringLiteral("insert into contact (CustCode, ContactName) values (1,'%1')").arg(contactName));
    Dataset rows(c.get());
    rows.setSql(QStringLiteral("select * from S_ViewCust where CustCode in(1)"));
    rows.open();
    // Fields: fill, useMain, and the text used when the chosen name is empty.
    const ReportContactOptions options{fill, useMain, QStringLiteral("先生/女士")};
    const std::optional<QString> value = ReportContact::valueAt(options, rows, rows.currentRow(), requested, variable);
    QCOMPARE(value.has_value() ? *value : QStringLiteral("-"), expected);
}

void TestDataModule::fillCombos()
{
    TestProgram program;
    TFrm_Data data;
    data.connection()->exec(QStringLiteral("delete from Dict_CustType"));
    // Names stored with a trailing or a leading blank, to show trimming and the sort key.
    data.connection()->exec(QStringLiteral("insert into Dict_CustType (name) values ('乙 '), (' 甲'), ('丙')"));
    QComboBox combo;
    // The stale item must be gone after filling.
    combo.addItem(QStringLiteral("old"));
    Dataset lookup(data.connection());
    LookupCombo::fillById(&lookup, &combo, QStringLiteral("Dict_CustType"));
    // fillById keeps insertion order and shows names trimmed: '乙 ' appears as '乙'.
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemText(0), QStringLiteral("乙"));
    QCOMPARE(combo.itemText(1), QStringLiteral("甲"));
    LookupCombo::fillByName(&lookup, &combo, QStringLiteral("Dict_CustType"));
    // Refilling replaces the items rather than appending, so the count stays 3.
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemText(0), QStringLiteral("甲")); // ' 甲' sorts first by its stored text
}

QTEST_MAIN(TestDataModule)
#include "tst_datamodule.moc"
