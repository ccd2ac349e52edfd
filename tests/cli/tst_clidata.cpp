// kehu-cli's data tools run as a schedule would run them: as a separate process on a
// scratch database, checked by exit status, output and what the files hold afterwards.
#include "TestProgram.h"
#include "sheets/Spreadsheet.h"
#include "store/Connection.h"
#include "store/Gbk.h"
#include "store/Dataset.h"
#include "store/queries/Maintenance.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include "TestServer.h"

namespace {

struct Result
{
    int status = -1;
    QString out, err;
};

Result cli(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(KEHU_CLI), args);
    if (!process.waitForFinished(120000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

QStringList column(Connection &db, const QString &sql)
{
    Dataset rows(&db);
    rows.setSql(sql);
    rows.open();
    QStringList values;
    for (int r = 0; r < rows.recordCount(); ++r)
        values.append(Dataset::displayText(rows.value(r, 0)));
    return values;
}

QString fixture(const QString &name)
{
    return QStringLiteral(KEHU_FIXTURES "/") + name;
}

} // namespace

class TestCliData : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void backupThenRestore();
    void backupKeepsNewestOnlyOnceChecked_data();
    void backupKeepsNewestOnlyOnceChecked();
    void helpNamesBackupKeep();
    void restoreRefused_data();
    void restoreRefused();
    void importDefaultMapping_data();
    void importDefaultMapping();
    void importDefaultMappingByTitles_data();
    void importDefaultMappingByTitles();
    void importSavedMapping();
    void importRefusedMappingStoresNothing();
    void exportReadsBack();
    void exportRefusesAStatementWithoutRows();
    void compactRefusedWhileInUse();
    void wrongArguments_data();
    void wrongArguments();
    void serverInitCopyAndTools();
    void importIntoServer();
    void outputNeverOverwritesADatabase_data();
    void outputNeverOverwritesADatabase();
    void outputReplacedOnlyWhenAsked_data();
    void outputReplacedOnlyWhenAsked();
    void dangerousStatementsRefused_data();
    void dangerousStatementsRefused();
    void triggerBodyRunsWhole();
    void printArgumentsChecked_data();
    void printArgumentsChecked();
    void serverPasswordNeverShown_data();
    void serverPasswordNeverShown();
    void foreignSchemaRefused_data();
    void foreignSchemaRefused();
    void importChecksEveryCell_data();
    void importChecksEveryCell();
    void backupToAFullDiskSaysSo();

private:
    QStringList withDb(QStringList args) const { return args << QStringLiteral("--db") << m_program->databasePath(); }
    std::unique_ptr<TestProgram> m_program;
    std::unique_ptr<QTemporaryDir> m_scratch;
};

void TestCliData::init()
{
    m_program = std::make_unique<TestProgram>();
    m_scratch = std::make_unique<QTemporaryDir>();
    auto db = m_program->connect();
    db->exec(QStringLiteral("insert into custom (CustCode, Company) values (3, '华信科技'), (17, 'O''Neil 公司')"));
}

void TestCliData::cleanup()
{
    m_program.reset();
    m_scratch.reset();
}

// The backup is the day's dated copy; a restore from it brings the database back to that
// state and keeps the replaced one, with the later row, as a safety copy beside it.
void TestCliData::backupThenRestore()
{
    const QString folder = m_scratch->filePath(QStringLiteral("备份"));
    Result r = cli(withDb({QStringLiteral("backup"), folder}));
    QCOMPARE(r.status, 0);
    const QString backup = QDir(folder).filePath(Maintenance::backupName(QDate::currentDate()));
    QCOMPARE(r.out, QStringLiteral("备份成功,文件备份在:%1\n").arg(backup));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(backup).fileName()});
    QCOMPARE(Maintenance::checkDatabaseFile(backup), QString());

    m_program->connect()->exec(QStringLiteral("insert into custom (CustCode, Company) values (40, '后来')"));
    r = cli(withDb({QStringLiteral("restore"), backup}));
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.startsWith(QStringLiteral("数据恢复成功!\n替换前的数据库另存为 ")), qPrintable(r.out));
    auto db = m_program->connect();
    QCOMPARE(column(*db, QStringLiteral("select CustCode from custom order by CustCode")), (QStringList{"3", "17"}));
    const QStringList safety = QDir(QFileInfo(m_program->databasePath()).absolutePath())
                                   .entryList({QStringLiteral("Custom_恢复前*.mdb")}, QDir::Files);
    QCOMPARE(safety.size(), 1);
    auto kept = Connection::openReadOnly(QFileInfo(m_program->databasePath()).absolutePath() + QLatin1Char('/') + safety.first());
    QCOMPARE(column(*kept, QStringLiteral("select CustCode from custom order by CustCode")), (QStringList{"3", "17", "40"}));
}

// backup --keep N: three older backups and a file of the office's own in the folder. A
// backup that passes its check leaves the newest N backups (itself among them) and
// removes the older ones by name; one that fails (the database carries a trigger the
// program does not make, so the copy does too) is not written and removes nothing.
void TestCliData::backupKeepsNewestOnlyOnceChecked_data()
{
    QTest::addColumn<bool>("foreignTrigger");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("removed");
    const QString today = Maintenance::backupName(QDate::currentDate());
    QTest::newRow("checked: older ones removed")
        << false << QStringList{today, "Custom_bak2000-01-03.mdb", "notes.mdb"}
        << QStringList{"Custom_bak2000-01-02.mdb", "Custom_bak2000-01-01.mdb"};
    QTest::newRow("check fails: nothing removed")
        << true << QStringList{"Custom_bak2000-01-01.mdb", "Custom_bak2000-01-02.mdb", "Custom_bak2000-01-03.mdb", "notes.mdb"}
        << QStringList{};
}

void TestCliData::backupKeepsNewestOnlyOnceChecked()
{
    QFETCH(bool, foreignTrigger);
    QFETCH(QStringList, left);
    QFETCH(QStringList, removed);
    const QString folder = m_scratch->filePath(QStringLiteral("备份"));
    QVERIFY(QDir().mkpath(folder));
    for (const char *older : {"Custom_bak2000-01-01.mdb", "Custom_bak2000-01-02.mdb", "Custom_bak2000-01-03.mdb", "notes.mdb"})
        QVERIFY(QFile::copy(m_program->databasePath(), QDir(folder).filePath(QString::fromLatin1(older))));
    if (foreignTrigger)
        m_program->connect()->exec(
            QStringLiteral("create trigger NoteEveryCustomer after insert on custom begin select 1; end"));

    const Result r = cli(withDb({QStringLiteral("backup"), folder, QStringLiteral("--keep"), QStringLiteral("2")}));
    const QString backup = QDir(folder).filePath(Maintenance::backupName(QDate::currentDate()));
    if (foreignTrigger) {
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("备份失败!\n备份文件未通过检查: ")) && r.err.contains(QStringLiteral("触发器 noteeverycustomer")),
                 qPrintable(r.err));
        QCOMPARE(r.out, QString());
    } else {
        QCOMPARE(r.status, 0);
        QString expected = QStringLiteral("备份成功,文件备份在:%1\n").arg(backup);
        for (const QString &name : removed)
            expected += QStringLiteral("已删除较早的备份: %1\n").arg(name);
        QCOMPARE(r.out, expected);
        QCOMPARE(Maintenance::checkDatabaseFile(backup), QString());
    }
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    std::sort(left.begin(), left.end());
    QCOMPARE(files, left);
}

void TestCliData::helpNamesBackupKeep()
{
    const Result r = cli({QStringLiteral("--help")});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains(QStringLiteral("kehu-cli backup FOLDER [--keep N]")), qPrintable(r.out));
    QCOMPARE(r.err, QString());
}

void TestCliData::restoreRefused_data()
{
    QTest::addColumn<QString>("file"); // in the scratch folder; "@db" the database itself
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a text file") << "notes.mdb" << QByteArray("不是数据库\n") << "所选文件不是本系统可用的数据库: ";
    QTest::newRow("an empty file") << "empty.mdb" << QByteArray() << "所选文件不是本系统可用的数据库: ";
    QTest::newRow("a missing file") << "missing.mdb" << QByteArray("-") << "不存在";
    QTest::newRow("the database itself") << "@db" << QByteArray("-") << "所选文件就是当前的数据库文件。";
}

// A file that cannot serve is refused before anything is touched: the database keeps its
// rows and no safety copy is made.
void TestCliData::restoreRefused()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QString path = file == QLatin1String("@db") ? m_program->databasePath() : m_scratch->filePath(file);
    if (bytes != "-") {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    const Result r = cli(withDb({QStringLiteral("restore"), path}));
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("数据恢复失败!\n")) && r.err.contains(reason), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    auto db = m_program->connect();
    QCOMPARE(column(*db, QStringLiteral("select count(*) from custom")), QStringList{"2"});
    QCOMPARE(QDir(QFileInfo(m_program->databasePath()).absolutePath()).entryList({QStringLiteral("Custom_恢复前*")}), QStringList());
}

void TestCliData::importDefaultMapping_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << "customers.xlsx";
    QTest::newRow("ods") << "customers.ods";
    QTest::newRow("xls") << "customers.xls";
}

// Without --mapping the mapping the import window proposes: titles naming a mapping row
// fill it (公司名称, 电话, 手机, 年收入), the one naming none keeps its place (生日, the
// fourth: 客户级别); the three data rows become customers 18, 19, 20 after the highest
// code 17, each with one contact.
void TestCliData::importDefaultMapping()
{
    QFETCH(QString, file);
    const Result r = cli(withDb({QStringLiteral("import"), fixture(file)}));
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    // The fixture's sixth column (备注) names no mapping row and its place is taken by a
    // title, its seventh has no title and its eighth repeats "电话", whose mapping reads
    // the first such column: none of them is imported, and that is said first.
    QCOMPARE(r.out, QStringLiteral("文件中有 3 列没有对应的字段,这些列不导入。\n导入数据成功!共导入 3 条记录。\n"));
    auto db = m_program->connect();
    QCOMPARE(column(*db, QStringLiteral("select CustCode || ':' || Company || ':' || coalesce(Category, '-') || ':' "
                                        "|| CustLevel || ':' || tel || ':' || Mobile || ':' || income "
                                        "from custom where CustCode > 17 order by CustCode")),
             (QStringList{"18:华信科技:-:1980-03-05:010-88886666:13800138000:1234.5",
                          "19:东方贸易:-:2023-12-31::12345678901234567:-7",
                          "20:O'Neil & \"合伙\":-::=1+1:0.125:"}));
    QCOMPARE(column(*db, QStringLiteral("select CustCode from contact where CustCode > 17 order by CustCode")),
             (QStringList{"18", "19", "20"}));
}

void TestCliData::importDefaultMappingByTitles_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("dated"); // AddDate is the day of the run
    QTest::newRow("date filled in") << QStringList{} << true;
    QTest::newRow("--no-add-date") << QStringList{"--no-add-date"} << false;
}

// --mapping default maps a sheet titled 公司名称, 联系人, 电话, 地址 by its titles, as the
// import window does (地址 names no mapping row and keeps the fourth place, 客户级别).
// The tool runs as no operator: the new customers get today's date unless --no-add-date,
// and no operator.
void TestCliData::importDefaultMappingByTitles()
{
    QFETCH(QStringList, options);
    QFETCH(bool, dated);
    const QString path = m_scratch->filePath(QStringLiteral("客户.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("公司名称,联系人,电话,地址\r\n华信科技,王经理,010-88886666,北京市海淀区\r\n");
    file.close();
    const QString before = QDate::currentDate().toString(Qt::ISODate);
    const Result r = cli(withDb(QStringList{QStringLiteral("import"), path, QStringLiteral("--mapping"),
                                            QStringLiteral("default")} + options));
    const QString after = QDate::currentDate().toString(Qt::ISODate);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("导入数据成功!共导入 1 条记录。\n"));
    auto db = m_program->connect();
    QCOMPARE(column(*db, QStringLiteral("select FieldName || '=' || F_Field from T_Import where F_Field <> ' ' "
                                        "order by ImportID")),
             (QStringList{"公司名称=公司名称", "客户级别=地址", "联系人=联系人", "电话=电话"}));
    QCOMPARE(column(*db, QStringLiteral("select Company || '|' || MainContact || '|' || tel || '|' || CustLevel || '|' "
                                        "|| coalesce(Category, '-') || '|' || coalesce(address, '-') || '|' "
                                        "|| coalesce(F_User, '-') from custom where CustCode > 17")),
             QStringList{"华信科技|王经理|010-88886666|北京市海淀区|-|-|-"});
    const QString added = column(*db, QStringLiteral("select coalesce(AddDate, '-') from custom where CustCode > 17")).value(0);
    if (dated)
        QVERIFY2(added == before || added == after, qPrintable(added));
    else
        QCOMPARE(added, QStringLiteral("-"));
}

// --mapping saved keeps the mapping stored before: here only the company name, taken from
// the spreadsheet's third column.
void TestCliData::importSavedMapping()
{
    {
        auto db = m_program->connect();
        db->exec(QStringLiteral("update T_Import set F_Field=' '"));
        db->exec(QStringLiteral("update T_Import set F_Field='手机' where tablename='custom' and S_Field='Company'"));
    }
    const Result r = cli(withDb({QStringLiteral("import"), fixture(QStringLiteral("customers.xlsx")),
                                 QStringLiteral("--mapping"), QStringLiteral("saved")}));
    QCOMPARE(r.status, 0);
    auto db = m_program->connect();
    QCOMPARE(column(*db, QStringLiteral("select CustCode || ':' || Company || ':' || ifnull(Category, '') "
                                        "from custom where CustCode > 17 order by CustCode")),
             (QStringList{"18:13800138000:", "19:12345678901234567:", "20:0.125:"}));
    QCOMPARE(column(*db, QStringLiteral("select count(*) from T_Import where F_Field='手机'")), QStringList{"1"});
}

// A saved mapping naming a title the spreadsheet lacks is refused before the run, with the
// title named; nothing is stored.
void TestCliData::importRefusedMappingStoresNothing()
{
    m_program->connect()->exec(
        QStringLiteral("update T_Import set F_Field='不存在的列' where tablename='custom' and S_Field='Company'"));
    const Result r = cli(withDb({QStringLiteral("import"), fixture(QStringLiteral("customers.xlsx")),
                                 QStringLiteral("--mapping"), QStringLiteral("saved")}));
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QStringLiteral("不存在的列")), qPrintable(r.err));
    auto db = m_program->connect();
    QCOMPARE(column(*db, QStringLiteral("select count(*) from custom")), QStringList{"2"});
    QCOMPARE(column(*db, QStringLiteral("select count(*) from contact")), QStringList{"0"});
}

// Titles in row 1, data row n in sheet row n + 1; numbers stay numbers, dates dates and
// text (a code of digits, a phone number) text.
void TestCliData::exportReadsBack()
{
    m_program->connect()->exec(QStringLiteral("update custom set tel='13800138000', AddDate='2024-03-05' where CustCode=3"));
    const QString out = m_scratch->filePath(QStringLiteral("客户.xlsx"));
    const Result r = cli(withDb({QStringLiteral("export"),
                                 QStringLiteral("select CustCode, Company, tel, AddDate from custom order by CustCode"), out}));
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("已导出 2 行到 \"%1\"。\n").arg(out));
    const SheetData sheet = Spreadsheet::readXlsx(out);
    QCOMPARE(sheet.rowCount(), 3);
    QCOMPARE(sheet.text(1, 1), QStringLiteral("CustCode"));
    QCOMPARE(sheet.text(1, 4), QStringLiteral("AddDate"));
    QCOMPARE(sheet.text(2, 1), QStringLiteral("3"));
    QCOMPARE(sheet.kind(2, 1), SheetData::Number);
    QCOMPARE(sheet.text(2, 3), QStringLiteral("13800138000"));
    QCOMPARE(sheet.kind(2, 3), SheetData::Text);
    QCOMPARE(sheet.text(2, 4), QStringLiteral("2024-03-05"));
    QCOMPARE(sheet.kind(2, 4), SheetData::Date);
    QCOMPARE(sheet.text(3, 2), QStringLiteral("O'Neil 公司"));
    QCOMPARE(sheet.kind(3, 4), SheetData::Empty);
}

// The export opens the database for reading only: a statement that changes rows is
// refused, changes nothing and leaves no file.
void TestCliData::exportRefusesAStatementWithoutRows()
{
    const QString out = m_scratch->filePath(QStringLiteral("x.xlsx"));
    const Result r = cli(withDb({QStringLiteral("export"), QStringLiteral("delete from custom"), out}));
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("导出失败")), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(out));
    QCOMPARE(column(*m_program->connect(), QStringLiteral("select count(*) from custom")), QStringList{"2"});
}

void TestCliData::compactRefusedWhileInUse()
{
    {
        auto other = m_program->connect();
        other->begin();
        other->exec(QStringLiteral("delete from custom where CustCode=17"));
        const Result r = cli(withDb({QStringLiteral("compact")}));
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QStringLiteral("压缩数据库失败!\n数据库正被其他程序使用,请先关闭其他程序。\n"));
        other->rollback();
    }
    const Result r = cli(withDb({QStringLiteral("compact")}));
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("压缩数据库成功!\n"));
    QCOMPARE(column(*m_program->connect(), QStringLiteral("select count(*) from custom")), QStringList{"2"});
}

void TestCliData::wrongArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("backup without folder") << QStringList{"backup"};
    QTest::newRow("backup keep without number") << QStringList{"backup", "/tmp", "--keep"};
    QTest::newRow("backup keep zero") << QStringList{"backup", "/tmp", "--keep", "0"};
    QTest::newRow("backup keep negative") << QStringList{"backup", "/tmp", "--keep", "-3"};
    QTest::newRow("backup keep not a number") << QStringList{"backup", "/tmp", "--keep", "七"};
    QTest::newRow("backup keep without folder") << QStringList{"backup", "--keep", "2"};
    QTest::newRow("import with unknown mapping") << QStringList{"import", "a.csv", "--mapping", "best"};
    QTest::newRow("import mapping without value") << QStringList{"import", "a.csv", "--mapping"};
    QTest::newRow("export without file") << QStringList{"export", "select 1"};
    QTest::newRow("compact with an argument") << QStringList{"compact", "now"};
}

void TestCliData::wrongArguments()
{
    QFETCH(QStringList, args);
    const Result r = cli(withDb(args));
    QCOMPARE(r.status, 2);
    QVERIFY(r.err.startsWith(QStringLiteral("usage: ")));
}

// An office moving onto a server: server-init prepares it once, copy moves the file's
// rows there and back into a portable file, and the data tools work with a server URI.
void TestCliData::serverInitCopyAndTools()
{
    SKIP_WITHOUT_SERVER();
    TestServerDatabase server(false);
    const QString uri = server.uri();
    Result r = cli({QStringLiteral("server-init"), uri});
    QCOMPARE(r.status, 0);
    r = cli({QStringLiteral("server-init"), uri});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QStringLiteral("已有本系统的表")), qPrintable(r.err));

    r = cli({QStringLiteral("copy"), m_program->databasePath(), uri});
    QCOMPARE(r.status, 0);
    r = cli({QStringLiteral("sql"), QStringLiteral("select Company from custom where CustCode = 17"), QStringLiteral("--db"), uri});
    QCOMPARE(r.out, QStringLiteral("Company\nO'Neil 公司\n"));
    // A server holding customers is replaced only when asked to.
    r = cli({QStringLiteral("copy"), m_program->databasePath(), uri});
    QCOMPARE(r.status, 1);

    const QString portable = m_scratch->filePath(QStringLiteral("portable.mdb"));
    r = cli({QStringLiteral("copy"), uri, portable});
    QCOMPARE(r.status, 0);
    auto copied = Connection::open(portable);
    QCOMPARE(column(*copied, QStringLiteral("select CustCode from custom order by CustCode")), (QStringList{"3", "17"}));
    r = cli({QStringLiteral("copy"), uri, portable});
    QCOMPARE(r.status, 1); // an existing file is never overwritten

    r = cli({QStringLiteral("compact"), QStringLiteral("--db"), uri});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("压缩数据库成功!\n"));
    r = cli({QStringLiteral("backup"), m_scratch->filePath(QStringLiteral("b")), QStringLiteral("--db"), uri});
    QCOMPARE(r.status, 0);
    QCOMPARE(Maintenance::checkDatabaseFile(m_scratch->filePath(QStringLiteral("b/")) + Maintenance::backupName(QDate::currentDate())),
             QString());
    // The server's backup with --keep: checked, then the older file backups go.
    QVERIFY(QFile::copy(m_program->databasePath(), m_scratch->filePath(QStringLiteral("b/Custom_bak2000-01-01.mdb"))));
    r = cli({QStringLiteral("backup"), m_scratch->filePath(QStringLiteral("b")), QStringLiteral("--keep"), QStringLiteral("1"),
             QStringLiteral("--db"), uri});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.endsWith(QStringLiteral("已删除较早的备份: Custom_bak2000-01-01.mdb\n")), qPrintable(r.out));
    QCOMPARE(QDir(m_scratch->filePath(QStringLiteral("b"))).entryList(QDir::Files),
             QStringList{Maintenance::backupName(QDate::currentDate())});
}

// Neither an export nor a PDF is ever written over a database of the program, whatever
// name the path gives it (a link, "..", a copy elsewhere): the file stays a database.
void TestCliData::outputNeverOverwritesADatabase_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("target"); // "self", "link", "dotted", "copy"
    const QStringList commands[] = {{"export", "select * from custom", "%1"},
                                    {"print", "envelope", "--customers", "3", "--pdf", "%1"},
                                    {"print", "label", "--all", "--pdf", "%1", "--replace"}};
    for (const QStringList &command : commands)
        for (const char *target : {"self", "link", "dotted", "copy"})
            QTest::addRow("%s %s %s", qPrintable(command.at(0)), qPrintable(command.at(1)), target)
                << command << QString::fromLatin1(target);
}

void TestCliData::outputNeverOverwritesADatabase()
{
    QFETCH(QStringList, command);
    QFETCH(QString, target);
    const QString database = m_program->databasePath();
    QString path = database;
    if (target == u"link") {
        path = m_scratch->filePath(QStringLiteral("link.xlsx"));
        QVERIFY(QFile::link(database, path));
    } else if (target == u"dotted") {
        path = QFileInfo(database).absolutePath() + QStringLiteral("/../") + QFileInfo(database).dir().dirName()
               + QLatin1Char('/') + QFileInfo(database).fileName();
    } else if (target == u"copy") {
        path = m_scratch->filePath(QStringLiteral("另一个.mdb"));
        QVERIFY(QFile::copy(database, path));
    }
    QFile before(target == u"copy" ? path : database);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    for (QString &arg : command)
        arg.replace(QStringLiteral("%1"), path);
    const Result r = cli(withDb(command));
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QStringLiteral("数据库文件")), qPrintable(r.err));
    QFile after(target == u"copy" ? path : database);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QVERIFY(after.readAll() == bytes);
    QCOMPARE(column(*m_program->connect(), QStringLiteral("select count(*) from custom")), QStringList{"2"});
}

// An existing file is replaced only with --replace, and then through a temporary file: a
// failing run (a statement that fails half-way through the rows) leaves the old file whole.
void TestCliData::outputReplacedOnlyWhenAsked_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QStringList>("failing");
    QTest::newRow("export") << QStringList{"export", "select * from custom", "%1"}
                            << QStringList{"export", "select CustCode, case when CustCode = 17 then abs(cast('-9223372036854775808' as integer)) "
                                           "else 1 end from custom order by CustCode", "%1", "--replace"};
    QTest::newRow("print") << QStringList{"print", "custbasic", "--customers", "3", "--pdf", "%1"}
                           << QStringList{"print", "custbasic", "--customers", "999", "--pdf", "%1", "--replace"};
}

void TestCliData::outputReplacedOnlyWhenAsked()
{
    QFETCH(QStringList, command);
    QFETCH(QStringList, failing);
    const QString path = m_scratch->filePath(QStringLiteral("结果"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an office's earlier file");
    old.close();
    auto fill = [&path](QStringList args) {
        for (QString &arg : args)
            arg.replace(QStringLiteral("%1"), path);
        return args;
    };
    auto content = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    Result r = cli(withDb(fill(command)));
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QStringLiteral("已存在")) && r.err.contains(QStringLiteral("--replace")), qPrintable(r.err));
    QCOMPARE(content(), QByteArray("an office's earlier file"));

    r = cli(withDb(fill(failing)));
    QCOMPARE(r.status, 1);
    QCOMPARE(content(), QByteArray("an office's earlier file"));
    QCOMPARE(QDir(m_scratch->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"结果"});

    r = cli(withDb(fill(command) << QStringLiteral("--replace")));
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(content() != QByteArray("an office's earlier file"));
    QCOMPARE(QDir(m_scratch->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"结果"});
}

// A statement that would change the key, the cipher, the schema table or the journal, or
// copy the database elsewhere, is refused before anything runs: the run says nothing
// changed, and nothing did; the file opens with the program's key as before.
void TestCliData::dangerousStatementsRefused_data()
{
    QTest::addColumn<QString>("statements");
    QTest::newRow("rekey, then a failing select") << "PRAGMA rekey='abc'; select nosuch from custom";
    QTest::newRow("key") << "pragma key = 'abc'";
    QTest::newRow("quoted rekey") << "pragma \"rekey\"='abc'";
    QTest::newRow("schema-qualified rekey") << "pragma main.rekey='abc'";
    QTest::newRow("cipher setting") << "PRAGMA cipher_page_size = 8192";
    QTest::newRow("writable schema") << "pragma writable_schema=1; update sqlite_master set sql='x' where name='custom'";
    QTest::newRow("journal") << "pragma journal_mode=off";
    QTest::newRow("locking") << "pragma locking_mode=exclusive";
    QTest::newRow("page size set") << "pragma page_size=512";
    QTest::newRow("attach") << "attach database 'plain.db' as plain key ''";
    QTest::newRow("export a plain copy") << "select sqlcipher_export('plain')";
    QTest::newRow("after a harmless one") << "update custom set Company='x'; /* */ pragma rekey='abc'";
}

void TestCliData::dangerousStatementsRefused()
{
    QFETCH(QString, statements);
    const Result r = cli(withDb({QStringLiteral("sql"), statements}));
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QStringLiteral("不允许")), qPrintable(r.err));
    auto db = m_program->connect();
    QCOMPARE(column(*db, QStringLiteral("select Company from custom order by CustCode")),
             (QStringList{"华信科技", "O'Neil 公司"}));
    QCOMPARE(db->integrityProblems(), QStringList());
    QVERIFY(!QFileInfo::exists(QStringLiteral("plain.db")));
}

// A trigger's body keeps its semicolons; reading pragmas still run; and an error quotes at
// most the first 200 characters of a long statement.
void TestCliData::triggerBodyRunsWhole()
{
    Result r = cli(withDb({QStringLiteral("sql"),
        QStringLiteral("create temp trigger t after insert on custom begin "
                       "update custom set address = 'a;b' where CustID = new.CustID; "
                       "update custom set tel = case when new.CustCode > 5 then 'big' else 'small' end where CustID = new.CustID; "
                       "end; insert into custom (CustCode, Company) values (99, '新'); "
                       "select address, tel from custom where CustCode = 99")}));
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringLiteral("address\ttel\na;b\tbig\n"));
    r = cli(withDb({QStringLiteral("sql"), QStringLiteral("pragma table_info(custom)")}));
    QCOMPARE(r.status, 0);
    QVERIFY(r.out.contains(QStringLiteral("Company")));
    const QString longStatement = QStringLiteral("select nosuch from custom where Company = '%1'").arg(QString(500, u'x'));
    r = cli(withDb({QStringLiteral("sql"), longStatement}));
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.size() < 300, qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("共 %1 个字符").arg(longStatement.size())), qPrintable(r.err));
}

void TestCliData::printArgumentsChecked_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("codes with SQL") << QStringList{"print", "envelope", "--customers", "1) or (1=1", "--pdf", "x.pdf"}
                                    << "--customers 须是以逗号分隔的客户编号";
    QTest::newRow("codes with letters") << QStringList{"print", "label", "--customers", "3,abc", "--pdf", "x.pdf"}
                                        << "--customers 须是以逗号分隔的客户编号";
    QTest::newRow("first past the sheet") << QStringList{"print", "label", "--all", "--first", "999999", "--pdf", "x.pdf"}
                                          << "--first 应在 1 到 24 之间";
    QTest::newRow("first zero") << QStringList{"print", "label", "--all", "--first", "0", "--pdf", "x.pdf"}
                                << "--first 应在 1 到 24 之间";
    QTest::newRow("first on an envelope") << QStringList{"print", "envelope", "--all", "--first", "2", "--pdf", "x.pdf"}
                                          << "不是标签纸";
}

void TestCliData::printArgumentsChecked()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    for (QString &arg : args)
        if (arg == u"x.pdf")
            arg = m_scratch->filePath(arg);
    const Result r = cli(withDb(args));
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(m_scratch->filePath(QStringLiteral("x.pdf"))));
}

// A password written into a server URI never reaches the screen or a cron mail.
// An import into a server streams its rows: they arrive as written, with their search
// keys; a row the server refuses (here a rule an administrator added) is named by its
// spreadsheet row, though the server tells it only later, and nothing is stored.
void TestCliData::importIntoServer()
{
    SKIP_WITHOUT_SERVER();
    TestServerDatabase server;
    const QString csv = m_scratch->filePath(QStringLiteral("客户.csv"));
    auto writeCsv = [&](const QString &thirdTel) {
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("公司名称,电话,联系人\n"
                                  "\"北京\"\"华信\"\" 科技\",010-1,张三\n"
                                  "上海\\东方,021-2,李四\n"
                                  "广州宏达,%1,王五\n"
                                  "深圳金桥,0755-4,赵六\n").arg(thirdTel).toUtf8());
    };
    writeCsv(QStringLiteral("020-3"));
    Result r = cli({QStringLiteral("import"), csv, QStringLiteral("--db"), server.uri()});
    QCOMPARE(r.status, 0);
    auto db = Connection::open(server.uri());
    QCOMPARE(column(*db, QStringLiteral("select Company from custom order by CustCode")),
             (QStringList{"北京\"华信\" 科技", "上海\\东方", "广州宏达", "深圳金桥"}));
    QCOMPARE(column(*db, QStringLiteral("select MainContact from custom order by CustCode")), (QStringList{"张三", "李四", "王五", "赵六"}));
    QCOMPARE(column(*db, QStringLiteral("select count(*) from contact")), QStringList{"4"});
    QCOMPARE(column(*db, QStringLiteral("select count(*) from T_CustKey")), QStringList{"4"});
    QCOMPARE(column(*db, QStringLiteral("select count(*) from T_ContactKey")), QStringList{"4"});

    db->exec(QStringLiteral("alter table custom add constraint tel_not_blocked check (tel <> '999')"));
    writeCsv(QStringLiteral("999"));
    r = cli({QStringLiteral("import"), csv, QStringLiteral("--db"), server.uri()});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QStringLiteral("第 4 行")) && r.err.contains(QStringLiteral("tel_not_blocked")), qPrintable(r.err));
    QCOMPARE(column(*db, QStringLiteral("select count(*) from custom")), QStringList{"4"});
    QCOMPARE(column(*db, QStringLiteral("select count(*) from contact")), QStringList{"4"});
    QCOMPARE(column(*db, QStringLiteral("select count(*) from T_CustKey")), QStringList{"4"});
}

void TestCliData::serverPasswordNeverShown_data()
{
    QTest::addColumn<QStringList>("args");
    const QString uri = QStringLiteral("postgresql://kehu:S3cretPW@127.0.0.1:1/kehu");
    QTest::newRow("server-init") << QStringList{"server-init", uri};
    QTest::newRow("sql") << QStringList{"sql", "select 1", "--db", uri};
    QTest::newRow("copy") << QStringList{"copy", "Custom.mdb", uri};
    QTest::newRow("backup") << QStringList{"backup", "/tmp", "--db", uri};
    QTest::newRow("password parameter") << QStringList{"sql", "select 1", "--db",
                                                        "postgresql://kehu@127.0.0.1:1/kehu?password=S3cretPW"};
}

void TestCliData::serverPasswordNeverShown()
{
    QFETCH(QStringList, args);
    args.replaceInStrings(QStringLiteral("Custom.mdb"), m_program->databasePath());
    const Result r = cli(args);
    QCOMPARE(r.status, 1);
    QVERIFY2(!r.err.contains(QStringLiteral("S3cretPW")) && !r.out.contains(QStringLiteral("S3cretPW")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("***")), qPrintable(r.err));
}

// A backup that opens with the program's key but lacks a table or column, or carries a
// trigger or view the program does not create, is neither restored nor copied; what a
// later version may add (a column, a table) is accepted.
void TestCliData::foreignSchemaRefused_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason"); // empty: accepted
    QTest::newRow("missing table") << "drop table T_Bill" << "缺少表 T_Bill";
    QTest::newRow("missing column")
        << "create table c2 as select CustID, CustCode, Company, tel from custom; drop table custom; "
           "alter table c2 rename to custom"
        << "表 custom 缺少列";
    QTest::newRow("foreign trigger") << "create trigger wipe after insert on custom begin delete from admin; end"
                                     << "多出本系统不创建的触发器 wipe";
    QTest::newRow("view changed") << "drop view S_ViewCust; create view S_ViewCust as select * from admin"
                                   << "视图 s_viewcust 与本系统创建的不同";
    QTest::newRow("foreign view") << "create view v_all as select * from admin" << "多出本系统不创建的视图 v_all";
    QTest::newRow("a later version's column and table")
        << "alter table custom add column Wechat TEXT; create table T_Later (ID integer primary key)" << "";
}

void TestCliData::foreignSchemaRefused()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    const QString backup = m_scratch->filePath(QStringLiteral("backup.mdb"));
    QVERIFY(QFile::copy(m_program->databasePath(), backup));
    {
        auto db = Connection::open(backup);
        db->execScript(change);
    }
    const Result copied = cli({QStringLiteral("copy"), backup, m_scratch->filePath(QStringLiteral("copy.mdb"))});
    const Result restored = cli(withDb({QStringLiteral("restore"), backup}));
    if (reason.isEmpty()) {
        QVERIFY2(copied.status == 0, qPrintable(copied.err));
        QVERIFY2(restored.status == 0, qPrintable(restored.err));
        return;
    }
    for (const Result &r : {copied, restored}) {
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("数据库结构与本系统不符")) && r.err.contains(reason), qPrintable(r.err));
    }
    QVERIFY(!QFileInfo::exists(m_scratch->filePath(QStringLiteral("copy.mdb"))));
    auto db = m_program->connect();
    QCOMPARE(column(*db, QStringLiteral("select count(*) from admin")), QStringList{"1"});
    QCOMPARE(column(*db, QStringLiteral("select count(*) from sqlite_master where type='trigger'")), QStringList{"0"});
}

namespace {

// A CSV line of `width` fields, the given ones filled (1-based).
QByteArray csvLine(const QMap<int, QByteArray> &cells, int width = 31)
{
    QByteArrayList fields;
    for (int column = 1; column <= width; ++column)
        fields.append(cells.value(column));
    return fields.join(',') + "\n";
}

QByteArray csvTitles(int width = 31)
{
    QByteArrayList titles;
    for (int column = 1; column <= width; ++column)
        titles.append("c" + QByteArray::number(column));
    return titles.join(',') + "\n";
}

} // namespace

// Every mapped cell is checked before anything is stored (column 1 fills Company
// VARCHAR(100), 19 introduce LONGTEXT, 31 the contact's Birthday): a refusal names the
// row and the column and stores nothing; what a run leaves out is said.
void TestCliData::importChecksEveryCell_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said"); // in the output (status 0) or the error (1)
    QTest::addColumn<QString>("stored"); // "Company|Birthday" of the new customers, ';' between

    const QByteArray head = csvTitles();
    QTest::newRow("NUL in a name") << head + csvLine({{1, "华信"}}) + csvLine({{1, QByteArray("东方\0贸易", 13)}})
                                   << 1 << "Excel第 3 行“c1”列含有空字符(NUL)" << "";
    QTest::newRow("30 February") << head + csvLine({{1, "华信"}, {31, "2023-02-30"}}) << 1
                                 << "Excel第 2 行“c31”列的“2023-02-30”不是有效的日期" << "";
    QTest::newRow("no year, month 13") << head + csvLine({{1, "华信"}, {31, "-0001-13-45"}}) << 1
                                       << "“c31”列的“-0001-13-45”不是有效的日期" << "";
    QTest::newRow("a date written otherwise is stored as one")
        << head + csvLine({{1, "华信"}, {31, "2023/2/5"}}) << 0 << "共导入 1 条记录" << "华信|2023-02-05";
    QTest::newRow("a name past its column")
        << head + csvLine({{1, QString(101, u'名').toUtf8()}}) << 1
        << "Excel第 2 行“c1”列有 101 个字符,超过了该字段最多的 100 个字符" << "";
    QTest::newRow("a memo past 64 KB")
        << head + csvLine({{1, "华信"}, {19, QByteArray(65537, 'x')}}) << 1 << "超过了该字段最多的 65536 个字符" << "";
    QTest::newRow("text only in an unmapped column")
        << csvTitles(33) + csvLine({{1, "华信"}, {33, "备注"}}, 33) + csvLine({{33, "只有这一列"}}, 33) << 0
        << "文件中有 1 列没有对应的字段,这些列不导入。\n导入数据成功!共导入 1 条记录。\n有 1 行的对应列都是空的,已跳过。\n"
        << "华信|";
    QTest::newRow("UTF-8 and GBK rows mixed")
        << head + csvLine({{1, "华信科技"}}) + csvLine({{1, Gbk::encode(QStringLiteral("东方贸易"))}}) << 1
        << "文件中的文字编码不一致: 第 2 行是 UTF-8 编码,第 3 行不是。" << "";
    QTest::newRow("stray bytes") << head + csvLine({{1, "华信"}, {2, "\xFF\xFE"}}) << 1
                                 << "第 2 行第 2 列含有既不是 UTF-8 也不是 GBK 的文字" << "";
    QTest::newRow("a whole GBK file") << Gbk::encode(QString::fromUtf8(head + csvLine({{1, "东方贸易"}}))) << 0
                                      << "共导入 1 条记录" << "东方贸易|";
    QTest::newRow("a quote never closed")
        << head + csvLine({{1, "华信"}}) + "\"东方贸易,x\n" + csvLine({{1, "南方"}}) << 1
        << "第 3 行第 1 列的引号没有结束" << "";
}

void TestCliData::importChecksEveryCell()
{
    QFETCH(QByteArray, csv);
    QFETCH(int, status);
    QFETCH(QString, said);
    QFETCH(QString, stored);
    const QString path = m_scratch->filePath(QStringLiteral("客户.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(csv);
    file.close();
    const Result r = cli(withDb({QStringLiteral("import"), path}));
    QCOMPARE(r.status, status);
    QVERIFY2((status == 0 ? r.out : r.err).contains(said), qPrintable(r.out + r.err));
    auto db = m_program->connect();
    const QStringList rows = column(*db, QStringLiteral(
        "select c.Company || '|' || ifnull(k.Birthday, '') from custom c join contact k on k.CustCode = c.CustCode "
        "where c.CustCode > 17 order by c.CustCode"));
    QCOMPARE(rows.join(u';'), stored);
}

// A backup onto a disk with no room left says the disk is full and which folder, not
// "Unknown error", and leaves no half-written file. (A small memory file system stands in
// for the full disk; it needs the right to mount one.)
void TestCliData::backupToAFullDiskSaysSo()
{
    const QString folder = m_scratch->filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(folder));
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("size=512k"), QStringLiteral("tmpfs"), folder}) != 0)
        QSKIP("no right to mount a small file system here");
    const auto unmount = qScopeGuard([&folder] { QProcess::execute(QStringLiteral("umount"), {folder}); });
    m_program->connect()->exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
        "INSERT INTO custom (CustCode, Company, address) SELECT i, '填满磁盘的公司' || i, '很长的地址' || i FROM n"));
    const Result r = cli(withDb({QStringLiteral("backup"), folder}));
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QStringLiteral("磁盘空间不足: 文件夹“%1”所在的磁盘已满").arg(folder)), qPrintable(r.err));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TestCliData)
#include "tst_clidata.moc"
