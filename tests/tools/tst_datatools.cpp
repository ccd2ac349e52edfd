// The data tools driven as an operator would, on the delivered database: the grid export
// read back from the written workbook, the spreadsheet import through its mapping window,
// backup and restore, data clearing, compaction and the switch to another database file.
#include "ModalDialogs.h"
#include "TestServer.h"
#include "WindowFixture.h"
#include "main/GridExport.h"
#include "store/Connection.h"
#include "store/DbError.h"
#include "store/Dataset.h"
#include "store/FaultInjection.h"
#include "store/Gbk.h"
#include "store/SettingKeys.h"
#include "store/ServerDatabase.h"
#include "store/queries/Import.h"
#include "store/queries/Run.h"
#include "sheets/CustomerImport.h"
#include "tools/DataToolCommands.h"
#include "sheets/SheetRows.h"
#include "sheets/Spreadsheet.h"
#include "tools/TFrm_Backup.h"
#include "tools/TFrm_ClearData.h"
#include "tools/TFrm_Import.h"
#include "tools/TFrm_OpenDatabase.h"
#include "ui/Commands.h"
#include "ui/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <functional>
#include <thread>

using Check = std::function<void(QWidget *)>;

namespace {

// The success of an import of the customers fixture with the proposed mapping: its sixth
// column (备注, which names no mapping row and whose place, 电话, is taken by a title),
// its seventh (no title) and its eighth (a second "电话", whose title reads the first one)
// are taken by no mapping.
QString importedThreeColumnsLeftOut()
{
    // The count of three is the fixture's sixth, seventh and eighth columns; importEachFormat and
    // importMappingEditedInGrid expect exactly this text, and importAllOrNothingAtEveryStatement
    // takes it as the sign that the armed failure fell past the import's last statement.
    return QStringLiteral("导入数据成功!\n文件中有 3 列没有对应的字段,没有导入。");
}

// A mapping row as T_Import holds it, not yet mapped.
Import::Mapping mappingRow(const char *table, const char *column, const char *caption)
{
    // The number is given 0 and the last text left empty, which is how a row looks before any
    // title is mapped to it; the three names are read as UTF-8 so the Chinese captions written in
    // the source keep their characters.
    return {0, QString::fromUtf8(table), QString::fromUtf8(column), QString::fromUtf8(caption), QString()};
}

// Writes a UTF-8 .csv of these lines into the folder; returns its path.
QString writeCsv(const QTemporaryDir &folder, const QStringList &lines)
{
    // The name is fixed, so a second call into the same folder overwrites the first file; each
    // caller passes its own QTemporaryDir.
    const QString path = folder.filePath(QStringLiteral("客户.csv"));
    QFile csv(path);
    // When the file cannot be created the empty path is returned, and the caller hands that empty
    // name on to the import command.
    if (!csv.open(QIODevice::WriteOnly))
        return QString();
    // Lines are joined with CRLF and the last one is ended too, so {"a,b", "1,2"} becomes
    // "a,b\r\n1,2\r\n" in UTF-8.
    csv.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    return path;
}

} // namespace

// Each test function gets a fresh WindowFixture from init and loses it in cleanup, so no case sees
// another's rows, settings or messages.
class TestDataTools : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this before every test function and before every data row of a data-driven one,
    // so each row starts on an untouched database.
    void init();
    // Runs after every function and every row, also after a failed check has returned early from
    // the test body.
    void cleanup();

    void exportLayoutAndTypes();
    void exportEmptyGridWritesTitlesOnly();
    void exportCommands_data();
    void exportCommands();
    void exportFailureTold();

    void importProposedTitles_data();
    void importProposedTitles();
    void importEachFormat_data();
    void importEachFormat();
    void importByTitlesFillsOperatorAndDate_data();
    void importByTitlesFillsOperatorAndDate();
    void importMappingEditedInGrid_data();
    void importMappingEditedInGrid();
    void importTitleRowOnly();
    void importRefusals_data();
    void importRefusals();
    void importSkipsNameTarget();
    void importAllOrNothingAtEveryStatement();
    void importCancelStoresNothing();
    void importLongSheetAllOrNothing_data();
    void importLongSheetAllOrNothing();

    void clearTicked_data();
    void clearTicked();
    void clearFailingThirdStatementChangesNothing();
    void clearAllOrNothingAtEveryStatement();
    void clearWithNothingOffered();

    void backupTwiceSameDay();
    void backupWhileAnotherConnectionWrites_data();
    void backupWhileAnotherConnectionWrites();
    void backupRemembersFolder();
    void restoreRefusals_data();
    void restoreRefusals();
    void restoreReplacesAndKeepsSafetyCopy();

    void compactSucceedsAndReconnects();
    void serverBackupRestoreAndCompact();
    void compactRefusedWhileFileInUse();
    void openDatabase_data();
    void openDatabase();

    void screenshots();

private:
    // Adds customers 3 and 17, a contact of customer 3 and one schedule line; several expectations
    // count on these numbers, such as importEachFormat numbering new customers from 18.
    void seed();
    // Dumps the rows of nine tables as text, so comparing two dumps shows whether a refused or
    // cancelled operation left anything changed.
    QString snapshot();
    // KEHU_FIXTURES is a string literal that the compiler joins with "/" into one literal path
    // prefix.
    QString fixture(const QString &name) const { return QStringLiteral(KEHU_FIXTURES "/") + name; }
    // Returns the first column of every row of the query as text, in the order the query gives.
    QStringList column(const QString &sql);
    // Picks the file in the platform's file dialog, runs the import command and calls act on the
    // modal window it opens; returns the name whenModal reports for that window.
    QString importThroughCommand(const QString &file, const Check &act);

    // Owned here; cleanup resets it so the next case builds a new one.
    std::unique_ptr<WindowFixture> f;
};

void TestDataTools::init()
{
    // A new fixture per case, so the database is back to the delivered state.
    f = std::make_unique<WindowFixture>();
    // Every case starts as Admin; importByTitlesFillsOperatorAndDate logs in again as another
    // operator.
    f->login(QStringLiteral("Admin"), true, 0);
}

void TestDataTools::cleanup()
{
    // Disarmed before the fixture goes: a failed check inside a fault-injection loop returns
    // before that loop disarms, and an armed failure would otherwise break the next case's
    // statements.
    FaultInjection::disarm();
    // Destroys the windows and connection of this case before the next init.
    f.reset();
}

void TestDataTools::seed()
{
    // Customer 17 carries a doubled quote inside the literal, giving the company O'Neil 公司, and a
    // date in the last century; exportLayoutAndTypes reads both back from the workbook.
    f->db()->exec(QStringLiteral("insert into custom (CustCode, Company, tel, AddDate, F_User) values "
                                 "(3, '华信科技', '13800138000', '2024-03-05', 'Admin'), "
                                 "(17, 'O''Neil 公司', '010-1', '1999-12-31', 'Admin')"));
    // One contact for customer 3, so the contact export and the clearing counts have a row.
    f->db()->exec(QStringLiteral("insert into contact (CustCode, Company, ContactName) values (3, '华信科技', '王经理')"));
    // CustCode is given as text here, as T_Schedule holds it.
    f->db()->exec(QStringLiteral("insert into T_Schedule (CustCode, Company, Subject, F_User) values ('3', '华信科技', '回访', 'Admin')"));
}

QString TestDataTools::snapshot()
{
    // Every table adds its name line and then one line per row with each column followed by '|'.
    QString all;
    for (const char *table : {"custom", "contact", "T_Schedule", "T_Daily", "T_Bill", "T_BillDetail", "T_Goods",
                              "Cust_Category", "Goods_Category"}) {
        // "order by 1" sorts by the first column, so two dumps of the same data come out in the
        // same order; only the fixed table names above are put into the statement.
        Statement rows(*f->db(), QStringLiteral("select * from %1 order by 1").arg(QLatin1String(table)));
        all += QLatin1String(table) + QLatin1Char('\n');
        // An empty table contributes just its name line.
        while (rows.step()) {
            for (int i = 0; i < rows.columnCount(); ++i)
                all += rows.value(i).toString() + QLatin1Char('|');
            all += QLatin1Char('\n');
        }
    }
    return all;
}

QStringList TestDataTools::column(const QString &sql)
{
    // The values come out as text, so counts are compared as strings such as "5".
    QStringList values;
    Statement rows(*f->db(), sql);
    while (rows.step())
        values.append(rows.value(0).toString());
    return values;
}

// ---------------------------------------------------------------- export

// The grid's shown columns in the order and widths the operator arranged, titles in row 1,
// row n in sheet row n + 1, numbers as numbers, dates as dates, codes and phone numbers
// as the text they are.
void TestDataTools::exportLayoutAndTypes()
{
    // Seeding gives two customers, 3 and 17, which become sheet rows 2 and 3.
    seed();
    Dataset rows(f->db());
    rows.setSql(QStringLiteral("select CustCode, Company, tel, AddDate, CustID from custom order by CustCode"));
    rows.open();
    rows.setDisplayLabel(QStringLiteral("Company"), QStringLiteral("公司名称"));
    DataGrid grid;
    grid.setDataset(&rows);
    grid.resize(600, 300);
    // Moving logical section 3 (AddDate) to visual position 0 makes the export order AddDate,
    // CustCode, Company, tel.
    grid.horizontalHeader()->moveSection(3, 0); // AddDate first
    // The hidden CustID column is left out, so five selected columns give four sheet columns.
    grid.horizontalHeader()->hideSection(4);    // CustID not shown
    grid.horizontalHeader()->resizeSection(1, 150);

    // No parent window; the returned path is empty on failure, as exportFailureTold shows.
    const QString path = GridExport::exportGrid(nullptr, &grid, QStringLiteral("客户资料"));
    QVERIFY(!path.isEmpty());
    // Files go to the program's Export folder under the given title followed by "_".
    QVERIFY(path.startsWith(f->program.dir() + QStringLiteral("Export/客户资料_")));
    // The written workbook is handed to the platform exactly once, and that call names the file.
    QCOMPARE(f->platform.calls().size(), 1);
    QVERIFY(f->platform.calls().first().contains(QStringLiteral("客户资料_")));
    // A successful export shows no message box.
    QVERIFY(f->messages.shown.isEmpty());

    const SheetData sheet = Spreadsheet::readXlsx(path);
    // Three rows: the title row and the two seeded customers.
    QCOMPARE(sheet.rowCount(), 3);
    QCOMPARE(sheet.columnCount(), 4);
    const QStringList titles = {sheet.text(1, 1), sheet.text(1, 2), sheet.text(1, 3), sheet.text(1, 4)};
    // The display label replaces Company's field name; columns without one are titled with their
    // field names.
    QCOMPARE(titles, (QStringList{QStringLiteral("AddDate"), QStringLiteral("CustCode"), QStringLiteral("公司名称"),
                                  QStringLiteral("tel")}));
    // Sheet row 2 is customer 3, the first by CustCode; its date is stored as a date cell, not
    // text.
    QCOMPARE(sheet.text(2, 1), QStringLiteral("2024-03-05"));
    QCOMPARE(sheet.kind(2, 1), SheetData::Date);
    QCOMPARE(sheet.text(2, 2), QStringLiteral("3"));
    // CustCode is a number and is written as a number cell.
    QCOMPARE(sheet.kind(2, 2), SheetData::Number);
    QCOMPARE(sheet.text(3, 3), QStringLiteral("O'Neil 公司"));
    // The phone number is written as a text cell, so its digits are kept as they are and not
    // turned into a number.
    QCOMPARE(sheet.text(2, 4), QStringLiteral("13800138000"));
    QCOMPARE(sheet.kind(2, 4), SheetData::Text);
    // Sheet row 3 is customer 17; a date before 2000 is written correctly too.
    QCOMPARE(sheet.text(3, 1), QStringLiteral("1999-12-31"));
}

void TestDataTools::exportEmptyGridWritesTitlesOnly()
{
    // No seed, so the delivered custom table has no rows here and only the title row is written.
    Dataset rows(f->db());
    rows.setSql(QStringLiteral("select CustCode, Company from custom"));
    rows.open();
    DataGrid grid;
    grid.setDataset(&rows);
    const QString path = GridExport::exportGrid(nullptr, &grid, QStringLiteral("空"));
    const SheetData sheet = Spreadsheet::readXlsx(path);
    // One row: the titles alone.
    QCOMPARE(sheet.rowCount(), 1);
    QCOMPARE(sheet.text(1, 1), QStringLiteral("CustCode"));
    QCOMPARE(sheet.text(1, 2), QStringLiteral("Company"));
}

void TestDataTools::exportCommands_data()
{
    // The Excel menu command run for each row of data.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("fileName");
    // An empty firstTitle leaves the first title unchecked.
    QTest::addColumn<QString>("firstTitle");
    // -1 leaves the row count unchecked; otherwise it is the title row plus the data rows.
    QTest::addColumn<int>("rows");
    // Three rows: titles and the two seeded customers.
    QTest::newRow("customers") << Cmd::ExportCustCSV << "客户资料_" << "客户编号" << 3;
    QTest::newRow("contacts") << Cmd::ExportContactCSV << "联系人_" << "" << -1;
    // Two rows: titles and the one seeded schedule line.
    QTest::newRow("schedules") << Cmd::ExportCSVSchedule << "联系活动_" << "" << 2;
}

// Each Excel entry exports its grid, opening its window first when it is closed.
void TestDataTools::exportCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, fileName);
    QFETCH(QString, firstTitle);
    QFETCH(int, rows);
    seed();
    // The command opens its window first when closed, which the next check sees as a child window.
    QVERIFY(f->main->runCommand(command));
    QVERIFY(!f->main->childWindows().isEmpty());
    QCOMPARE(f->platform.recorded.size(), 1);
    // The platform was given the workbook as a URL; toLocalFile turns it back into a path.
    const QString path = QUrl(f->platform.recorded.first().arguments.first()).toLocalFile();
    QVERIFY2(QFileInfo(path).fileName().startsWith(fileName), qPrintable(path));
    const SheetData sheet = Spreadsheet::readXlsx(path);
    // More than one column shows a real grid was exported, not an empty one.
    QVERIFY(sheet.columnCount() > 1);
    if (!firstTitle.isEmpty())
        QCOMPARE(sheet.text(1, 1), firstTitle);
    if (rows >= 0)
        QCOMPARE(sheet.rowCount(), rows);
}

void TestDataTools::exportFailureTold()
{
    // QFile only names the path here; the file is made after the folder is gone.
    QFile blocker(f->program.dir() + QStringLiteral("Export"));
    // The Export folder is removed first, since a file cannot be created where a folder stands.
    QDir(f->program.dir() + QStringLiteral("Export")).removeRecursively();
    // With a plain file named Export, the export cannot create its folder.
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    Dataset rows(f->db());
    rows.setSql(QStringLiteral("select CustCode from custom"));
    rows.open();
    DataGrid grid;
    grid.setDataset(&rows);
    // The failed export returns an empty path.
    QVERIFY(GridExport::exportGrid(nullptr, &grid, QStringLiteral("客户资料")).isEmpty());
    // One message, starting 无法创建目录, and nothing handed to the platform.
    QCOMPARE(f->messages.shown.size(), 1);
    QVERIFY(f->messages.last().text.startsWith(QStringLiteral("无法创建目录")));
    QVERIFY(f->platform.recorded.isEmpty());
}

// ---------------------------------------------------------------- import

QString TestDataTools::importThroughCommand(const QString &file, const Check &act)
{
    // The answer is queued before the command runs, because the command asks for the file at once.
    f->platform.answer(file);
    // The handler runs while whenModal watches for the modal window and calls act on it.
    return whenModal([this] { f->main->runHandler(QString::fromLatin1(Cmd::ImportCustomers)); }, act);
}

void TestDataTools::importEachFormat_data()
{
    // Each spreadsheet format of the same customers fixture must give the same import.
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << "customers.xlsx";
    QTest::newRow("ods") << "customers.ods";
    QTest::newRow("xls") << "customers.xls";
    QTest::newRow("csv") << "customers.csv";
}

void TestDataTools::importProposedTitles_data()
{
    // The first-row titles of the sheet, in column order.
    QTest::addColumn<QStringList>("titles");
    // Six entries, matching the six mapping rows built in importProposedTitles.
    QTest::addColumn<QStringList>("proposed"); // one per mapping row of the fixture
    // 公司名称 fills row 0, 联系人 row 3, 电话 row 4; 地址 names nothing and its place, row 3, is taken, so
    // it is dropped.
    QTest::newRow("titles exact")
        << QStringList{"公司名称", "联系人", "电话", "地址"} << QStringList{"公司名称", "", "", "联系人", "电话", ""};
    // Blanks and tabs around a title are ignored for matching, but the proposal keeps the title as
    // written.
    QTest::newRow("blanks around titles")
        << QStringList{" 公司名称 ", "\t联系人"} << QStringList{" 公司名称 ", "", "", "\t联系人", "", ""};
    // Column names match in any letter case: COMPANY fills row 0, maincontact row 3, Tel row 4.
    QTest::newRow("another letter case")
        << QStringList{"COMPANY", "maincontact", "Tel"} << QStringList{"COMPANY", "", "", "maincontact", "Tel", ""};
    // The full-width ＴＥＬ matches tel, and the trailing ideographic space is ignored.
    QTest::newRow("full-width letters and blank")
        << QStringList{"ＴＥＬ", "公司名称\u3000"} << QStringList{"公司名称\u3000", "", "", "", "ＴＥＬ", ""};
    // 电话 is the caption of row 4 and takes it; tel then goes to row 5, whose column is also named
    // tel.
    QTest::newRow("caption before column name")
        << QStringList{"tel", "电话"} << QStringList{"", "", "", "", "电话", "tel"};
    // 甲 at index 0 keeps row 0 and 丙 at index 2 keeps row 2; 联系人 goes to row 3 by its title.
    QTest::newRow("titles naming nothing keep their places")
        << QStringList{"甲", "联系人", "丙"} << QStringList{"甲", "", "丙", "联系人", "", ""};
    // 备注 at index 3 would take row 3, but 联系人 holds it by title, so 备注 is dropped.
    QTest::newRow("a title naming nothing where a matched row is")
        << QStringList{"公司名称", "联系人", "电话", "备注", "地址"}
        << QStringList{"公司名称", "", "", "联系人", "电话", ""};
    // a to d take rows 0 to 3, 电话 takes row 4 by title, f keeps row 5 and g has no row.
    QTest::newRow("more columns than rows")
        << QStringList{"a", "b", "c", "d", "e", "f", "g", "电话"} << QStringList{"a", "b", "c", "d", "电话", "f"};
    // The first 电话 takes row 4; the second is a duplicate and is not placed; x keeps row 2.
    QTest::newRow("two columns with the same title")
        << QStringList{"电话", "电话", "x"} << QStringList{"", "", "x", "", "电话", ""};
    // Titles equal apart from letter case count as the same title; only the first is placed.
    QTest::newRow("the same title in another case")
        << QStringList{"Tel", "TEL"} << QStringList{"", "", "", "", "Tel", ""};
    // The first 备注 keeps row 0; its repeat is not placed, leaving row 1 blank; 丙 keeps row 2.
    QTest::newRow("a repeated title naming nothing")
        << QStringList{"备注", "备注", "丙"} << QStringList{"备注", "", "丙", "", "", ""};
    // A blank title proposes nothing, so row 0 stays blank while 乙 keeps row 1.
    QTest::newRow("a blank title") << QStringList{"", "乙"} << QStringList{"", "乙", "", "", "", ""};
    // Without titles every row stays blank.
    QTest::newRow("no titles") << QStringList{} << QStringList{"", "", "", "", "", ""};
}

// A column goes to the mapping row its title names; only what no title names keeps the
// place of the old proposal (the i-th column for the i-th row).
void TestDataTools::importProposedTitles()
{
    QFETCH(QStringList, titles);
    QFETCH(QStringList, proposed);
    const QList<Import::Mapping> rows = {
        mappingRow("custom", "Company", "公司名称"),   mappingRow("custom", "Category", "客户类别"),
        mappingRow("custom", "CustType", "客户类型"),  mappingRow("custom", "MainContact", "联系人"),
        mappingRow("custom", "tel", "电话"),           mappingRow("contact", "tel", "联系人办公电话"),
    };
    // The rows match by caption or column name, as the data rows trace.
    QCOMPARE(CustomerImport::proposedTitles(rows, titles), proposed);
}

// The proposed mapping: the columns whose titles name a mapping row fill it, the one that
// names none (生日) keeps the i-th place; three data rows around a blank one become
// customers 18, 19, 20 after a highest code of 17, each with one contact; duplicate
// titles read the first such column.
void TestDataTools::importEachFormat()
{
    QFETCH(QString, file);
    seed();
    QString path = fixture(file);
    QTemporaryDir scratch;
    if (file.endsWith(QLatin1String(".csv"))) {
        // The expected texts as a GBK file with semicolons, as a Chinese office program saves them.
        QFile tsv(fixture(QStringLiteral("customers.expected.tsv")));
        QVERIFY(tsv.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(tsv.readAll());
        // Semicolons become the separator the CSV reader must find.
        text.replace(QLatin1Char('\t'), QLatin1Char(';'));
        // The cell with a comma-free ampersand and quotes is quoted, with its inner quotes doubled
        // as CSV requires.
        text.replace(QStringLiteral("O'Neil & \"合伙\""), QStringLiteral("\"O'Neil & \"\"合伙\"\"\""));
        path = scratch.filePath(file);
        QFile csv(path);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // Written in GBK, so the reader must also recognise this encoding.
        csv.write(Gbk::encode(text));
    }
    QString label;
    QString unmapped;
    // The texts are read inside the modal callback, while the window is still open and before
    // Start.
    QString opened = importThroughCommand(path, [&label, &unmapped](QWidget *window) {
        label = child<QLabel>(window, "rowCountLabel")->text();
        unmapped = child<QLabel>(window, "Lbl_Unmapped")->text(); // before anything is stored
        child<QPushButton>(window, "Btn_Start")->click();
    });
    QCOMPARE(opened, QStringLiteral("TFrm_Import"));
    // Three records: the blank row between data rows is not counted.
    QCOMPARE(label, QStringLiteral("Excel中共有 3 条记录"));
    QCOMPARE(unmapped, QStringLiteral("文件中有 3 列没有对应的字段,这些列不导入。"));
    // Exactly one message: the success with three columns left out.
    QCOMPARE(f->messages.texts(), QStringList{importedThreeColumnsLeftOut()});

    // T_Temp holds one row per sheet column, its title and its 1-based position; column 7 has no
    // title and column 8 repeats 电话.
    QCOMPARE(column(QStringLiteral("select S_Field || '@' || CellID from T_Temp order by CellID")),
             (QStringList{"公司名称@1", "电话@2", "手机@3", "生日@4", "年收入@5", "备注@6", "@7", "电话@8"}));
    // 生日 names no mapping row and keeps the fourth place, 客户级别.
    QCOMPARE(column(QStringLiteral("select FieldName || '=' || F_Field from T_Import where F_Field <> ' ' order by ImportID")),
             (QStringList{"公司名称=公司名称", "客户级别=生日", "电话=电话", "手机=手机", "年收入=年收入"}));
    // Every row not mapped holds a single space, not an empty text; the five mapped rows are the
    // rest.
    QCOMPARE(column(QStringLiteral("select count(*) from T_Import where F_Field = ' '")),
             QStringList{QString::number(f->count(QStringLiteral("select count(*) from T_Import")) - 5)});

    // '-' marks a column the run left alone.
    QCOMPARE(column(QStringLiteral("select CustCode || ':' || Company || ':' || coalesce(Category, '-') || ':' "
                                   "|| coalesce(CustType, '-') || ':' || CustLevel || ':' || coalesce(MainContact, '-') "
                                   "|| ':' || tel || ':' || Mobile || ':' || income || ':' || coalesce(fax, '-') "
                                   "from custom where CustCode > 17 order by CustCode")),
             (QStringList{"18:华信科技:-:-:1980-03-05:-:010-88886666:13800138000:1234.5:-",
                          "19:东方贸易:-:-:2023-12-31:-::12345678901234567:-7:-",
                          "20:O'Neil & \"合伙\":-:-::-:=1+1:0.125::-"}));
    // Each new customer gets one contact with its own code.
    QCOMPARE(column(QStringLiteral("select CustCode from contact where CustCode > 17 order by CustCode")),
             (QStringList{"18", "19", "20"}));
}

void TestDataTools::importByTitlesFillsOperatorAndDate_data()
{
    // The two ticks of the import window, set before Start.
    QTest::addColumn<bool>("fillUser");
    QTest::addColumn<bool>("fillDate");
    QTest::addColumn<bool>("sheetGivesBoth"); // 业务员 and 添加日期 columns, with mapping rows of those captions
    QTest::addColumn<QString>("user");        // F_User of the new customers and their contacts
    QTest::addColumn<QString>("added");       // AddDate; "today" for the day of the run
    QTest::addColumn<QStringList>("listed");  // what the open browser lists afterwards
    const QStringList own = {"自己的"};
    const QStringList ownAndImported = {"自己的", "华信科技", "东方贸易"};
    // Both ticked: the rows belong to 张三 and are dated today, so his browser lists them too.
    QTest::newRow("both ticked") << true << true << false << "张三" << "today" << ownAndImported;
    // Cleared ticks leave F_User and AddDate empty, so his browser still lists only his own.
    QTest::newRow("both cleared") << false << false << false << "" << "" << own;
    QTest::newRow("date only") << false << true << false << "" << "today" << own;
    // Values the sheet gives are used even with both ticks set, so 李四 and 2020-01-02 win.
    QTest::newRow("the sheet's columns win") << true << true << true << "李四" << "2020-01-02" << own;
}

// A sheet titled 公司名称, 联系人, 电话, 地址 fills the columns its titles name (地址 names
// no mapping row and keeps its place, the fourth: 客户级别). An operator who sees only his
// own customers imports it: with the ticks the new customers and their contacts are his,
// added today, and his open browser lists them at once; the window closes.
void TestDataTools::importByTitlesFillsOperatorAndDate()
{
    QFETCH(bool, fillUser);
    QFETCH(bool, fillDate);
    QFETCH(bool, sheetGivesBoth);
    QFETCH(QString, user);
    QFETCH(QString, added);
    QFETCH(QStringList, listed);
    // Customer 3 is 张三's, customer 4 someone else's.
    f->db()->exec(QStringLiteral("insert into custom (CustCode, Company, F_User) values "
                                 "(3, '自己的', '张三'), (4, '别人的', '李四')"));
    QStringList lines = {"公司名称,联系人,电话,地址", "华信科技,王经理,010-88886666,北京市海淀区",
                         "东方贸易,李主任,021-1234,上海市"};
    if (sheetGivesBoth) {
        // Two extra mapping rows whose captions match the extra titles, so those columns are
        // mapped by title.
        f->db()->exec(QStringLiteral("insert into T_Import (tablename, S_Field, FieldName, F_Field) values "
                                     "('custom', 'F_User', '业务员', ' '), ('custom', 'AddDate', '添加日期', ' ')"));
        lines = {lines.at(0) + ",业务员,添加日期", lines.at(1) + ",李四,2020-01-02", lines.at(2) + ",李四,2020-01-02"};
    }
    // With these arguments 张三 sees only his own customers, as the record count of 1 after opening
    // the browser shows.
    f->login(QStringLiteral("张三"), false, 1);
    QVERIFY(f->main->runHandler(QString::fromLatin1(Cmd::Cust_CustContact)));
    QCOMPARE(f->data->customers().list()->recordCount(), 1);

    QTemporaryDir scratch;
    // The day is taken before and after the run, so a run crossing midnight can match either.
    const QString dayBefore = QDate::currentDate().toString(Qt::ISODate);
    bool closed = false;
    importThroughCommand(writeCsv(scratch, lines), [&](QWidget *window) {
        auto *fillUserBox = child<QCheckBox>(window, "CB_FillUser");
        auto *fillDateBox = child<QCheckBox>(window, "CB_FillDate");
        QCOMPARE(fillUserBox->text(), QStringLiteral("业务员未指定时填入当前操作员(&U)"));
        QCOMPARE(fillDateBox->text(), QStringLiteral("添加日期未指定时填入今天(&D)"));
        QVERIFY(fillUserBox->isChecked() && fillDateBox->isChecked());
        fillUserBox->setChecked(fillUser);
        fillDateBox->setChecked(fillDate);
        child<QPushButton>(window, "Btn_Start")->click();
        // Read right after the click, still inside the callback, to see that the window closed
        // itself.
        closed = !window->isVisible();
    });
    QCOMPARE(f->messages.texts(), QStringList{QStringLiteral("导入数据成功!")});
    QVERIFY(closed);

    // 地址 is the fourth column and fills 客户级别 (CustLevel), while address stays null.
    QCOMPARE(column(QStringLiteral("select Company || '|' || MainContact || '|' || tel || '|' || CustLevel || '|' "
                                   "|| coalesce(Category, '-') || '|' || coalesce(CustType, '-') || '|' "
                                   "|| coalesce(address, '-') from custom where CustCode > 4 order by CustCode")),
             (QStringList{"华信科技|王经理|010-88886666|北京市海淀区|-|-|-", "东方贸易|李主任|021-1234|上海市|-|-|-"}));
    QCOMPARE(column(QStringLiteral("select F_User from custom where CustCode > 4 order by CustCode")), QStringList(2, user));
    // A run across midnight may give either day.
    const QString dayAfter = QDate::currentDate().toString(Qt::ISODate);
    const QStringList addedOn = column(QStringLiteral("select AddDate from custom where CustCode > 4 order by CustCode"));
    // If the first new row carries the later day, that day is expected; otherwise the earlier.
    const QString today = addedOn.value(0) == dayAfter ? dayAfter : dayBefore;
    QCOMPARE(addedOn, QStringList(2, added == QLatin1String("today") ? today : added));
    QCOMPARE(column(QStringLiteral("select F_User from contact where CustCode > 4 order by CustCode")), QStringList(2, user));

    Dataset *browserList = f->data->customers().list();
    // The browser's own dataset, so the listing after the import is checked without reopening it.
    const int company = browserList->checkedFieldIndex(QStringLiteral("Company"));
    QStringList companies;
    for (int row = 0; row < browserList->recordCount(); ++row)
        companies.append(browserList->value(row, company).toString());
    QCOMPARE(companies, listed);
}

void TestDataTools::importMappingEditedInGrid_data()
{
    QTest::addColumn<QString>("choice");
    // What T_Import holds for the fax row after the run.
    QTest::addColumn<QString>("stored"); // F_Field of the fax row afterwards
    QTest::addColumn<QString>("fax");    // the fax of the first imported customer
    QTest::newRow("another title picked") << "年收入" << "年收入" << "1234.5";
    // A cleared pick is stored as a single space, and the fax stays empty.
    QTest::newRow("title cleared") << "" << " " << "";
    // The duplicate 电话 title reads the first 电话 column.
    QTest::newRow("duplicate title picked") << "电话" << "电话" << "010-88886666";
}

// The title picked, cleared or typed in the grid's pick list is stored as the grid leaves
// the row, and the run follows it.
void TestDataTools::importMappingEditedInGrid()
{
    QFETCH(QString, choice);
    QFETCH(QString, stored);
    QFETCH(QString, fax);
    importThroughCommand(fixture(QStringLiteral("customers.xlsx")), [&choice](QWidget *window) {
        auto *grid = child<DataGrid>(window, "mappingGrid");
        // The title column is column 1; column 0 shows the captions under 字段名称.
        const int titleColumn = grid->columnOfField(QStringLiteral("F_Field"));
        QCOMPARE(titleColumn, 1);
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("字段名称"));
        int faxRow = -1;
        // Finds the row captioned 传真; if several matched, the last one is kept.
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (grid->model()->index(row, 0).data().toString() == QStringLiteral("传真"))
                faxRow = row;
        QVERIFY(faxRow >= 0);
        const QModelIndex caption = grid->model()->index(faxRow, 0);
        grid->setCurrentIndex(caption);
        grid->edit(caption);
        // Editing a caption opens no picker: captions stay as they are.
        QVERIFY(!grid->findChild<QComboBox *>(QStringLiteral("TitlePicker"))); // captions are not for editing
        const QModelIndex title = grid->model()->index(faxRow, titleColumn);
        grid->setCurrentIndex(title);
        grid->edit(title);
        auto *picker = grid->findChild<QComboBox *>(QStringLiteral("TitlePicker"));
        QVERIFY(picker);
        // The picker offers a blank plus the six distinct titles of the fixture's seven titled
        // columns, 电话 counted once.
        QCOMPARE(picker->count(), 7); // blank + six distinct titles
        picker->setCurrentText(choice);
        // Clicking Start makes the grid leave the edited row, which stores the pick before the run
        // reads it.
        child<QPushButton>(window, "Btn_Start")->click();
    });
    QCOMPARE(f->messages.texts(), QStringList{importedThreeColumnsLeftOut()});
    QCOMPARE(f->scalar(QStringLiteral("select F_Field from T_Import where S_Field='fax'")).toString(), stored);
    // No seed here, so the first imported customer gets code 1.
    QCOMPARE(f->scalar(QStringLiteral("select fax from custom where CustCode=1")).toString(), fax);
}

void TestDataTools::importTitleRowOnly()
{
    seed();
    const QString before = snapshot();
    QTemporaryDir scratch;
    QFile csv(scratch.filePath(QStringLiteral("titles.csv")));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    // Only the title row; the bytes are the UTF-8 of the source literal.
    csv.write("公司名称,电话\r\n");
    csv.close();
    QString label;
    importThroughCommand(csv.fileName(), [&label](QWidget *window) {
        label = child<QLabel>(window, "rowCountLabel")->text();
        child<QPushButton>(window, "Btn_Start")->click();
    });
    // A title row alone counts zero records.
    QCOMPARE(label, QStringLiteral("Excel中共有 0 条记录"));
    QCOMPARE(f->messages.texts(), QStringList{QStringLiteral("导入数据成功!")});
    // The success message is shown, and no table changed.
    QCOMPARE(snapshot(), before);
}

void TestDataTools::importRefusals_data()
{
    QTest::addColumn<QString>("mappingChange");
    QTest::addColumn<QString>("message");
    // A title the sheet does not have is refused and named by the row's caption.
    QTest::newRow("title the sheet lacks")
        << "update T_Import set F_Field='传真号码' where S_Field='fax'"
        << "字段“传真”对应的Excel列“传真号码”在Excel文件中不存在,请重新选择。";
    // A target column missing from the table is refused, naming the table.
    QTest::newRow("target column the table lacks")
        << "insert into T_Import (tablename, S_Field, FieldName, F_Field) values ('contact', 'Nickname', '昵称', '电话')"
        << "字段“昵称”的目标列“Nickname”在表 contact 中不存在。";
    // A target that is not a column name is refused with the same not-in-table message, and the
    // snapshot check shows nothing was stored.
    QTest::newRow("target that is no name")
        << "insert into T_Import (tablename, S_Field, FieldName, F_Field) values ('custom', 'tel; drop table admin', '坏', '电话')"
        << "字段“坏”的目标列“tel; drop table admin”在表 custom 中不存在。";
}

// A mapping that cannot run is refused before anything is stored, naming the mapping row.
void TestDataTools::importRefusals()
{
    QFETCH(QString, mappingChange);
    QFETCH(QString, message);
    seed();
    const QString before = snapshot();
    importThroughCommand(fixture(QStringLiteral("customers.xlsx")), [this, &mappingChange](QWidget *window) {
        // The mapping is changed after the window opened, so the check happens when Start is
        // clicked.
        f->db()->exec(mappingChange);
        child<QPushButton>(window, "Btn_Start")->click();
    });
    QCOMPARE(f->messages.texts(), QStringList{message});
    // Refusals come as a warning.
    QCOMPARE(f->messages.last().title, QStringLiteral("警告"));
    QCOMPARE(snapshot(), before);
}

void TestDataTools::importSkipsNameTarget()
{
    // Every mapping row is cleared, so only the three rows inserted next take part.
    f->db()->exec(QStringLiteral("update T_Import set F_Field=' '"));
    // One title, 公司名称, feeds three targets: custom.Name, custom.Company and contact.ContactName.
    f->db()->exec(QStringLiteral("insert into T_Import (tablename, S_Field, FieldName, F_Field) values "
                                 "('custom', 'Name', '名称', '公司名称'), ('custom', 'Company', '公司', '公司名称'), "
                                 "('contact', 'ContactName', '姓名', '公司名称')"));
    const SheetData sheet = Spreadsheet::read(fixture(QStringLiteral("customers.xlsx")));
    QStringList titles;
    for (int c = 1; c <= sheet.columnCount(); ++c)
        titles.append(sheet.text(1, c));
    Dataset temp(f->db());
    f->db()->exec(QStringLiteral("delete from T_Temp"));
    // T_Temp is filled by hand with each title and its 1-based position, the way the window stores
    // them.
    for (int c = 0; c < titles.size(); ++c)
        f->db()->exec(QStringLiteral("insert into T_Temp (S_Field, CellID) values ('%1', %2)").arg(titles.at(c)).arg(c + 1));
    // The run is called directly, without the window.
    QVERIFY(CustomerImport::run(*f->db(), sheet));
    QCOMPARE(column(QStringLiteral("select Company from custom order by CustCode")),
             (QStringList{"华信科技", "东方贸易", "O'Neil & \"合伙\""}));
    QCOMPARE(column(QStringLiteral("select ContactName from contact order by CustCode")),
             (QStringList{"华信科技", "东方贸易", "O'Neil & \"合伙\""}));
    // No seed, so the codes start at 1.
    QCOMPARE(column(QStringLiteral("select CustCode from custom order by CustCode")), (QStringList{"1", "2", "3"}));
}

// Failed at each of its statements in turn, the run stores nothing and says which row.
void TestDataTools::importAllOrNothingAtEveryStatement()
{
    seed();
    const QString before = snapshot();
    const SheetData sheet = Spreadsheet::read(fixture(QStringLiteral("customers.xlsx")));
    // The titles are stored first, so the snapshot named mapped is the state each failed run must
    // return to.
    CustomerImport::storeTitles(*f->db(), sheet);
    const QString mapped = snapshot();
    int positions = 0;
    // n counts which statement of the run is made to fail, from the first upward, until the run no
    // longer meets an armed failure.
    for (int n = 1;; ++n) {
        f->messages.shown.clear();
        {
            // The window is built, run and destroyed inside the block for each n, before the
            // failure is disarmed.
            TFrm_Import window(f->main.get(), sheet, f->main.get());
            window.show();
            FaultInjection::failAtStatement(n);
            child<QPushButton>(&window, "Btn_Start")->click();
        }
        FaultInjection::disarm();
        // Past the import's last statement it succeeds (the keys it owes, made afterwards
        // on a connection of their own, are not part of it).
        if (f->messages.texts() == QStringList{importedThreeColumnsLeftOut()})
            break;
        ++positions;
        // After a failure at statement n, no table differs from the state after the titles were
        // stored.
        QCOMPARE(snapshot(), mapped);
        QCOMPARE(f->messages.shown.size(), 1);
        QCOMPARE(f->messages.last().title, QStringLiteral("警告"));
        QVERIFY2(f->messages.last().text.contains(QStringLiteral("没有导入任何数据")), qPrintable(f->messages.last().text));
    }
    // At least six failing positions: three rows, each storing a customer and a contact.
    QVERIFY(positions >= 6); // three rows of a customer and a contact each
    // Five customers at the end: two seeded and three from the successful last run.
    QCOMPARE(column(QStringLiteral("select count(*) from custom")), QStringList{"5"});
    Q_UNUSED(before);
}

void TestDataTools::importCancelStoresNothing()
{
    seed();
    const SheetData sheet = Spreadsheet::read(fixture(QStringLiteral("customers.ods")));
    CustomerImport::storeTitles(*f->db(), sheet);
    const QString before = snapshot();
    int calls = 0;
    // The progress callback returns false at its first call (calls becomes 1, and 1 < 1 is false),
    // so the run cancels at once and returns false.
    QVERIFY(!CustomerImport::run(*f->db(), sheet, [&calls](int, int) { return ++calls < 1; }));
    QCOMPARE(snapshot(), before);
    // The cancel leaves no transaction open.
    QVERIFY(!f->db()->inTransaction());
}

namespace {

// A sheet of a few thousand customers, each with its contact, as a UTF-8 .csv; `bad`
// replaces the cells of one row, far down.
QString writeLongCsv(const QTemporaryDir &folder, int rows, int badRow, const QString &badName, const QString &badBirthday)
{
    // Row 1 holds the titles, so data rows are sheet rows 2 to rows + 1.
    QStringList lines{QStringLiteral("公司名称,电话,联系人姓名,联系人生日")};
    for (int r = 2; r <= rows + 1; ++r) {
        // badRow is a sheet row number, counting the title row; 0 never matches since r starts at
        // 2.
        const bool bad = r == badRow;
        lines.append(QStringLiteral("长表客户%1,0571-%2,%3,%4")
                         .arg(r)
                         .arg(80000000 + r)
                         .arg(bad && !badName.isNull() ? badName : QStringLiteral("联系人%1").arg(r))
                         .arg(bad && !badBirthday.isNull() ? badBirthday : QStringLiteral("1980-01-02")));
    }
    return writeCsv(folder, lines);
}

} // namespace

void TestDataTools::importLongSheetAllOrNothing_data()
{
    QTest::addColumn<int>("badRow");
    QTest::addColumn<QString>("badName");
    QTest::addColumn<QString>("badBirthday");
    QTest::addColumn<QString>("message"); // empty: cancelled halfway on the progress bar
    // No bad cell; the callback cancels halfway instead.
    QTest::newRow("cancelled halfway") << 0 << QString() << QString() << QString();
    // Sheet row 2990 gets a date that does not exist.
    QTest::newRow("a date that is none near the end")
        << 2990 << QString() << QStringLiteral("2023-02-30")
        << QStringLiteral("Excel第 2990 行“联系人生日”列的“2023-02-30”不是有效的日期,没有导入任何数据。");
    // With 3000 data rows the last is sheet row 3001, and its name gets a NUL character.
    QTest::newRow("a NUL in the last row")
        << 3001 << QStringLiteral("王\u0000五") << QString()
        << QStringLiteral("Excel第 3001 行“联系人姓名”列含有空字符(NUL),没有导入任何数据。");
}

// A long sheet is stored as it is read, in the one transaction: a cell refused far down,
// or a cancel halfway, takes back every row stored before it, with their search keys and
// history lines.
void TestDataTools::importLongSheetAllOrNothing()
{
    QFETCH(int, badRow);
    QFETCH(QString, badName);
    QFETCH(QString, badBirthday);
    QFETCH(QString, message);
    seed();
    QTemporaryDir scratch;
    const QString path = writeLongCsv(scratch, 3000, badRow, badName, badBirthday);
    // Beside the nine tables, the history and the two search key tables are counted, since the run
    // writes to them as it stores rows.
    const auto everything = [this] {
        return snapshot() + column(QStringLiteral("select count(*) from T_History")).join(u',')
               + column(QStringLiteral("select count(*) from T_CustKey")).join(u',')
               + column(QStringLiteral("select count(*) from T_ContactKey")).join(u',');
    };
    if (message.isEmpty()) {
        const SheetSource sheet = SheetSource::file(path);
        CustomerImport::storeTitles(*f->db(), sheet);
        const QString before = everything();
        int lastDone = 0, total = 0;
        // The run goes on while done < all / 2 = 1500: reports at 200, 400 up to 1400 go on, and
        // 1600 is the first to cancel.
        QVERIFY(!CustomerImport::run(*f->db(), sheet, [&](int done, int all) {
            lastDone = done;
            total = all;
            return done < all / 2;
        }));
        QCOMPARE(total, 3000);
        // 1600 was the last report, which shows the progress is told every 200 rows.
        QCOMPARE(lastDone, 1600); // told every 200 rows
        // Everything stored up to row 1600 was taken back.
        QCOMPARE(everything(), before);
        QVERIFY(!f->db()->inTransaction());
        return;
    }
    QString before;
    importThroughCommand(path, [&](QWidget *window) {
        // Taken inside the callback, since opening the window has already stored the titles.
        before = everything(); // the titles are stored by now
        QCOMPARE(child<QLabel>(window, "rowCountLabel")->text(), QStringLiteral("Excel中共有 3000 条记录"));
        child<QPushButton>(window, "Btn_Start")->click();
    });
    // The message names the sheet row and the column of the refused cell.
    QCOMPARE(f->messages.texts(), QStringList{message});
    QCOMPARE(f->messages.last().title, QStringLiteral("警告"));
    QCOMPARE(everything(), before);
    QVERIFY(!f->db()->inTransaction());
}

// ---------------------------------------------------------------- clearing

void TestDataTools::clearTicked_data()
{
    // Positions in the window's list that are unticked before OK.
    QTest::addColumn<QList<int>>("unticked"); // list positions
    QTest::addColumn<Msg::Answer>("answer");
    QTest::addColumn<QStringList>("counts");  // custom, contact, T_Schedule afterwards
    QTest::newRow("all ticked") << QList<int>{} << Msg::Answer::Yes << QStringList{"0", "0", "0"};
    // Position 1 is the contacts entry; with it unticked the one seeded contact stays.
    QTest::newRow("contacts unticked") << QList<int>{1} << Msg::Answer::Yes << QStringList{"0", "1", "0"};
    // Nothing ticked: the seeded 2, 1 and 1 rows all stay.
    QTest::newRow("every entry unticked") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8} << Msg::Answer::Yes
                                          << QStringList{"2", "1", "1"};
    // Answering no clears nothing.
    QTest::newRow("question answered no") << QList<int>{} << Msg::Answer::No << QStringList{"2", "1", "1"};
}

void TestDataTools::clearTicked()
{
    QFETCH(QList<int>, unticked);
    QFETCH(Msg::Answer, answer);
    QFETCH(QStringList, counts);
    seed();
    TFrm_ClearData window(f->main.get(), f->main.get());
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("数据初始化"));
    // Clearing is a real deletion, unlike the deletions that go to the recycle bin.
    QCOMPARE(child<QLabel>(&window, "notRecycledLabel")->text(), QStringLiteral("清除的数据不放入回收站, 清除后不能恢复。"));
    auto *list = child<QListWidget>(&window, "CLB_Data");
    // Nine entries, all ticked when the window opens.
    QCOMPARE(list->count(), 9);
    QCOMPARE(list->item(0)->text(), QStringLiteral("清空客户资料"));
    for (int row = 0; row < list->count(); ++row)
        QCOMPARE(list->item(row)->checkState(), Qt::Checked);
    for (int row : unticked)
        list->item(row)->setCheckState(Qt::Unchecked);
    f->messages.answer(answer);
    child<QPushButton>(&window, "Btn_OK")->click();

    QCOMPARE(f->messages.shown.first().text, QStringLiteral("提醒,执行本操作您将丢失所有的数据,您确定要数据初始化吗?"));
    QCOMPARE(f->messages.shown.first().kind, Msg::Kind::Confirm);
    QCOMPARE(f->messages.shown.first().title, QStringLiteral("确认"));
    // No is the default button, so pressing Enter never clears.
    QCOMPARE(f->messages.shown.first().buttons, Msg::Buttons::YesNoDefaultNo); // Enter never clears
    if (answer == Msg::Answer::Yes) {
        QCOMPARE(f->messages.shown.size(), 2);
        QCOMPARE(f->messages.last().text, QStringLiteral("数据初始化成功!"));
        QCOMPARE(f->messages.last().kind, Msg::Kind::Confirm);
        QCOMPARE(f->messages.last().title, QStringLiteral("提示"));
        QCOMPARE(f->messages.last().icon, Msg::Icon::Information); // a success is no question
    } else {
        // Answered no, only the question was shown.
        QCOMPARE(f->messages.shown.size(), 1);
    }
    const QStringList now = {f->scalar(QStringLiteral("select count(*) from custom")).toString(),
                             f->scalar(QStringLiteral("select count(*) from contact")).toString(),
                             f->scalar(QStringLiteral("select count(*) from T_Schedule")).toString()};
    QCOMPARE(now, counts);
    // The window stays open after clearing.
    QVERIFY(window.isVisible());
}

void TestDataTools::clearFailingThirdStatementChangesNothing()
{
    seed();
    // The 清空联系活动 entry is given a statement that fails.
    f->db()->exec(QStringLiteral("update Dict_ClearData set SQL='delete from NoSuchTable' where Action='清空联系活动'"));
    const QString before = snapshot();
    TFrm_ClearData window(f->main.get(), f->main.get());
    window.show();
    f->messages.answer(Msg::Answer::Yes);
    child<QPushButton>(&window, "Btn_OK")->click();
    QCOMPARE(f->messages.last().text, QStringLiteral("数据初始化失败!"));
    QCOMPARE(f->messages.last().title, QStringLiteral("警告"));
    QCOMPARE(f->messages.last().icon, Msg::Icon::Warning);
    // The entries run before the failing one were taken back too.
    QCOMPARE(snapshot(), before);
    QVERIFY(window.isVisible());
    QVERIFY(!f->db()->inTransaction());
}

void TestDataTools::clearAllOrNothingAtEveryStatement()
{
    seed();
    const QString before = snapshot();
    int positions = 0;
    // n counts which statement of the clearing is made to fail.
    for (int n = 1;; ++n) {
        f->messages.shown.clear();
        TFrm_ClearData window(f->main.get(), f->main.get());
        window.show();
        f->messages.answer(Msg::Answer::Yes);
        FaultInjection::failAtStatement(n);
        child<QPushButton>(&window, "Btn_OK")->click();
        // Read before disarming, since disarming may reset the count.
        const int seen = FaultInjection::statementsSeen();
        FaultInjection::disarm();
        // Fewer statements than n means the run finished before the armed failure, so it succeeded
        // and the loop ends.
        if (seen < n) {
            QCOMPARE(f->messages.last().text, QStringLiteral("数据初始化成功!"));
            break;
        }
        ++positions;
        QCOMPARE(f->messages.last().text, QStringLiteral("数据初始化失败!"));
        QCOMPARE(snapshot(), before);
    }
    // Nine or more positions, at least one per ticked entry.
    QVERIFY(positions >= 9);
    // The last, successful run cleared every customer.
    QCOMPARE(f->scalar(QStringLiteral("select count(*) from custom")).toInt(), 0);
}

void TestDataTools::clearWithNothingOffered()
{
    seed();
    f->db()->exec(QStringLiteral("update Dict_ClearData set F_Flag=0"));
    const QString before = snapshot();
    TFrm_ClearData window(f->main.get(), f->main.get());
    window.show();
    QCOMPARE(child<QListWidget>(&window, "CLB_Data")->count(), 0);
    f->messages.answer(Msg::Answer::Yes);
    child<QPushButton>(&window, "Btn_OK")->click();
    QCOMPARE(f->messages.texts(), (QStringList{QStringLiteral("提醒,执行本操作您将丢失所有的数据,您确定要数据初始化吗?"),
                                               QStringLiteral("数据初始化成功!")}));
    QCOMPARE(snapshot(), before);
}

// ---------------------------------------------------------------- backup and restore

void TestDataTools::backupTwiceSameDay()
{
    seed();
    QTemporaryDir folder;
    TFrm_Backup window(f->main.get(), f->main.get());
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("数据库备份"));
    window.setFolder(folder.path());
    child<QPushButton>(&window, "Btn_Back")->click();
    // The backup's name depends only on the day, so two backups on one day share it.
    const QString target = QDir(folder.path()).filePath(TFrm_Backup::backupName(QDate::currentDate()));
    QCOMPARE(f->messages.last().text, QStringLiteral("备份成功,文件备份在:") + QDir::toNativeSeparators(target));
    QCOMPARE(f->messages.last().title, QStringLiteral("成功"));

    f->db()->exec(QStringLiteral("insert into custom (CustCode, Company) values (99, '后来的客户')"));
    child<QPushButton>(&window, "Btn_Back")->click();
    // Hidden files are listed too, so a temporary file left beside the backup would show; only the
    // one backup is there.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(target).fileName()});
    auto copy = Connection::open(target);
    QVERIFY(copy->integrityProblems().isEmpty());
    Statement count(*copy, QStringLiteral("select count(*) from custom"));
    QVERIFY(count.step());
    // Three customers, so the second backup replaced the first and includes customer 99.
    QCOMPARE(count.value(0).toInt(), 3);
    QCOMPARE(child<QListWidget>(&window, "backupFileList")->count(), 1);
    // exec returns the changed row count; the main connection still works after both backups.
    QVERIFY(f->db()->exec(QStringLiteral("update custom set tel='1' where CustCode=99")) == 1); // still connected
}

// A backup taken while another connection keeps writing opens with the password and
// passes the integrity check, and the writer is never refused: in the program's journal
// mode it waits while the file is copied, in WAL mode the page copy starts over.
void TestDataTools::backupWhileAnotherConnectionWrites_data()
{
    QTest::addColumn<QString>("journalMode");
    // Each journal mode of the file is copied while a writer keeps writing.
    QTest::newRow("rollback journal") << "delete";
    QTest::newRow("write-ahead log") << "wal";
}

void TestDataTools::backupWhileAnotherConnectionWrites()
{
    QFETCH(QString, journalMode);
    const QString database = f->program.databasePath();
    {
        auto filler = Connection::open(database);
        {
            Statement mode(*filler, QStringLiteral("PRAGMA journal_mode=%1").arg(journalMode));
            QVERIFY(mode.step());
            QCOMPARE(mode.value(0).toString(), journalMode);
        }
        filler->begin();
        const QString text(2000, QChar(u'客'));
        // 6000 rows of 2000 characters make the file large enough for the copy to take several
        // steps.
        for (int i = 0; i < 6000; ++i)
            filler->exec(QStringLiteral("insert into custom (CustCode, introduce) values (%1, '%2')").arg(i + 1000).arg(text));
        filler->commit();
    }
    // Shared with the writer thread, hence atomics.
    std::atomic<bool> stop{false};
    std::atomic<int> written{0}, refused{0};
    std::thread writer([&] {
        auto connection = Connection::open(database);
        while (!stop) {
            try {
                // Always code 1; the rows are counted by their Company text later.
                connection->exec(QStringLiteral("insert into custom (CustCode, Company) values (1, '写入中')"));
                ++written;
            } catch (const DbError &) {
                ++refused;
            }
            QThread::msleep(1); // a busy office program, not a loop that never lets go of the file
        }
    });
    // Stops and joins the writer if a check returns early; after the join below, joinable is false
    // and it does nothing.
    const auto joinWriter = qScopeGuard([&] {
        stop = true;
        if (writer.joinable())
            writer.join();
    });
    // The copy starts only after the writer has written five rows.
    while (written < 5)
        QThread::msleep(5);
    auto source = Connection::open(database);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("copy.mdb"));
    int steps = 0;
    // Each progress step sleeps 2 ms, giving the writer room between steps.
    const bool copied = source->backupTo(target, [&](int, int) {
        ++steps;
        QThread::msleep(2);
        return true;
    });
    const int afterCopy = written;
    // Five more rows written after the copy show the writer went on.
    while (written < afterCopy + 5)
        QThread::msleep(5);
    stop = true;
    writer.join();
    QVERIFY(copied);
    // More than two steps, so the copy really was interleaved with writing.
    QVERIFY(steps > 2);
    QCOMPARE(refused.load(), 0);
    auto copy = Connection::open(target);
    QVERIFY(copy->integrityProblems().isEmpty());
    Statement count(*copy, QStringLiteral("select count(*) from custom where Company='写入中'"));
    QVERIFY(count.step());
    // The copy holds at least the five rows written before it started, and fewer than all rows
    // written, since later ones came after it.
    QVERIFY(count.value(0).toInt() >= 5);
    QVERIFY(count.value(0).toInt() < written);
}

void TestDataTools::backupRemembersFolder()
{
    QTemporaryDir folder;
    {
        TFrm_Backup window(f->main.get(), f->main.get());
        window.show();
        // The list of places the drive box offers; entry 1 is chosen below.
        const QStringList places = TFrm_Backup::places();
        child<QComboBox>(&window, "driveCombo")->setCurrentIndex(1);
        // setCurrentIndex does not emit activated in Qt, so it is emitted by hand as a user's pick
        // would.
        emit child<QComboBox>(&window, "driveCombo")->activated(1);
        QCOMPARE(window.folder(), QDir::cleanPath(places.at(1)));
        // Custom.mdb is listed once in that folder.
        QVERIFY(child<QListWidget>(&window, "backupFileList")->findItems(QStringLiteral("Custom.mdb"), Qt::MatchExactly).size() == 1);
        window.close();
    }
    // Closing the window kept the chosen place's index.
    QCOMPARE(Setting::BackupDrive.read(f->data->settings()), 1);
    {
        TFrm_Backup window(f->main.get(), f->main.get());
        window.show();
        f->platform.answer(folder.path());
        child<QPushButton>(&window, "Btn_Browse")->click();
        QCOMPARE(window.folder(), QDir::cleanPath(folder.path()));
        // A browsed folder matches no place, so the drive box shows none.
        QCOMPARE(child<QComboBox>(&window, "driveCombo")->currentIndex(), -1);
        window.close();
    }
    // -1 saved as the drive together with the browsed folder.
    QCOMPARE(Setting::BackupDrive.read(f->data->settings()), -1);
    QCOMPARE(Setting::BackupDirectory.read(f->data->settings()), QDir::cleanPath(folder.path()));
    TFrm_Backup window(f->main.get(), f->main.get());
    // A new window reads the saved folder already in its constructor, without being shown.
    QCOMPARE(window.folder(), QDir::cleanPath(folder.path()));
}

void TestDataTools::restoreRefusals_data()
{
    // Created in the temporary folder and selected; an empty name selects nothing.
    QTest::addColumn<QString>("file");       // put in the folder and selected; empty: nothing selected
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Msg::Answer>("answer");
    // Only the start of the last message is compared.
    QTest::addColumn<QString>("message");    // the start of the last message
    QTest::newRow("nothing selected") << "" << QByteArray() << Msg::Answer::Yes << "请选择一个恢复的数据库";
    QTest::newRow("text file") << "notes.mdb" << QByteArray("客户名单") << Msg::Answer::Yes << "数据恢复失败!\n所选文件不是本系统可用的数据库";
    QTest::newRow("empty file") << "empty.mdb" << QByteArray() << Msg::Answer::Yes << "数据恢复失败!\n所选文件不是本系统可用的数据库";
    // "<database>" means a real copy of the database is put there; answering no keeps everything
    // as it was.
    QTest::newRow("answered no") << "copy.mdb" << QByteArray("<database>") << Msg::Answer::No << "恢复将用";
}

// A restore that is not wanted or not possible leaves the database and the connection alone.
void TestDataTools::restoreRefusals()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(Msg::Answer, answer);
    QFETCH(QString, message);
    seed();
    const QString before = snapshot();
    QTemporaryDir folder;
    if (!file.isEmpty()) {
        // The sentinel is checked before any bytes are written.
        if (bytes == "<database>") {
            QVERIFY(QFile::copy(f->program.databasePath(), folder.filePath(file)));
        } else {
            QFile out(folder.filePath(file));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
    }
    TFrm_Backup window(f->main.get(), f->main.get());
    window.show();
    window.setFolder(folder.path());
    auto *list = child<QListWidget>(&window, "backupFileList");
    if (!file.isEmpty())
        list->setCurrentItem(list->findItems(file, Qt::MatchExactly).value(0));
    f->messages.answer(answer);
    // The pointer is kept to check the same connection object is still in use afterwards.
    Connection *connection = f->db();
    child<QPushButton>(&window, "Btn_Store")->click();
    QVERIFY2(f->messages.last().text.startsWith(message), qPrintable(f->messages.last().text));
    QCOMPARE(f->db(), connection); // never closed
    QCOMPARE(snapshot(), before);
    // The database folder holds only Custom.mdb, so no safety copy was made.
    QCOMPARE(QDir(f->program.dir() + QStringLiteral("DataBase")).entryList(QDir::Files), QStringList{"Custom.mdb"});
}

void TestDataTools::restoreReplacesAndKeepsSafetyCopy()
{
    seed();
    QTemporaryDir folder;
    TFrm_Backup window(f->main.get(), f->main.get());
    window.show();
    window.setFolder(folder.path());
    // The backup includes the seeded customers.
    child<QPushButton>(&window, "Btn_Back")->click();
    const QString withCustomers = snapshot();
    f->db()->exec(QStringLiteral("delete from custom"));
    // A child window is opened to see that restoring closes it.
    f->main->runHandler(QString::fromLatin1(Cmd::Main_Schedule));
    QCOMPARE(f->main->childWindows().size(), 1);

    auto *list = child<QListWidget>(&window, "backupFileList");
    list->setCurrentRow(0);
    f->messages.shown.clear();
    f->messages.answer(Msg::Answer::Yes);
    child<QPushButton>(&window, "Btn_Store")->click();
    // The first message is the question before restoring.
    QCOMPARE(f->messages.shown.first().title, QStringLiteral("询问"));
    QCOMPARE(f->messages.last().text, QStringLiteral("数据恢复成功!"));
    QCOMPARE(f->messages.last().title, QStringLiteral("警告"));
    // Equal to the state at backup time: the connection now reads the restored file.
    QCOMPARE(snapshot(), withCustomers); // reconnected to the restored file
    QVERIFY(f->main->childWindows().isEmpty());
    // The replaced database is kept beside it under a name starting Custom_恢复前.
    const QStringList safety = QDir(f->program.dir() + QStringLiteral("DataBase"))
                                   .entryList({QStringLiteral("Custom_恢复前*.mdb")}, QDir::Files);
    QCOMPARE(safety.size(), 1);
    auto old = Connection::open(f->program.dir() + QStringLiteral("DataBase/") + safety.first());
    Statement count(*old, QStringLiteral("select count(*) from custom"));
    QVERIFY(count.step());
    // The safety copy holds the state just before the restore, with no customers.
    QCOMPARE(count.value(0).toInt(), 0);
}

// ---------------------------------------------------------------- compaction and switch

// On a server the same window and commands copy the server's data into a backup file,
// copy a file back after the same checks (the server's data kept in a safety file first),
// and tidy the server's database, with the same messages.
void TestDataTools::serverBackupRestoreAndCompact()
{
    // Skipped when no server is available.
    SKIP_WITHOUT_SERVER();
    TestServerDatabase server;
    // From here seed, snapshot and the tools work on the server's database.
    f->data->switchDatabase(server.uri());
    seed();
    const QString withCustomers = snapshot();
    QTemporaryDir folder;
    {
        TFrm_Backup window(f->main.get(), f->main.get());
        window.show();
        window.setFolder(folder.path());
        child<QPushButton>(&window, "Btn_Back")->click();
        QVERIFY2(f->messages.last().text.startsWith(QStringLiteral("备份成功")), qPrintable(f->messages.last().text));
        const QString backup = QDir(folder.path()).filePath(TFrm_Backup::backupName(QDate::currentDate()));
        // The backup is a local file that opens as a database with the two seeded customers.
        QCOMPARE(Run::scalar(*Connection::open(backup), QStringLiteral("select count(*) from custom")).toInt(), 2);

        f->db()->exec(QStringLiteral("delete from custom"));
        child<QListWidget>(&window, "backupFileList")->setCurrentRow(0);
        f->messages.shown.clear();
        f->messages.answer(Msg::Answer::Yes);
        child<QPushButton>(&window, "Btn_Store")->click();
        QCOMPARE(f->messages.last().text, QStringLiteral("数据恢复成功!"));
    }
    // The program is still on the server after restoring.
    QCOMPARE(f->data->databasePath(), server.uri());
    QCOMPARE(snapshot(), withCustomers);
    const QStringList safety = QDir(f->program.dir() + QStringLiteral("DataBase"))
                                   .entryList({QStringLiteral("Custom_恢复前*.mdb")}, QDir::Files);
    // The server's data before the restore was saved to one local safety file, which holds no
    // customers.
    QCOMPARE(safety.size(), 1);
    QCOMPARE(Run::scalar(*Connection::open(f->program.dir() + QStringLiteral("DataBase/") + safety.first()),
                         QStringLiteral("select count(*) from custom")).toInt(), 0);

    f->messages.shown.clear();
    // Compacting on the server gives the same message as on a file.
    QVERIFY(f->main->runHandler(QString::fromLatin1(Cmd::M_CompactDB)));
    QCOMPARE(f->messages.texts(), QStringList{QStringLiteral("压缩数据库成功!")});
    QCOMPARE(f->data->databasePath(), server.uri());
    QCOMPARE(snapshot(), withCustomers);
    // Back to the file, so cleanup and later cases use it.
    f->data->switchDatabase(f->program.databasePath());
}

void TestDataTools::compactSucceedsAndReconnects()
{
    seed();
    // Deleted rows leave space for the compaction to reclaim.
    f->db()->exec(QStringLiteral("delete from T_Schedule"));
    const QString before = snapshot();
    // An open child window, which compaction must close.
    f->main->runHandler(QString::fromLatin1(Cmd::Main_Schedule));
    QVERIFY(f->main->runHandler(QString::fromLatin1(Cmd::M_CompactDB)));
    QCOMPARE(f->messages.texts(), QStringList{QStringLiteral("压缩数据库成功!")});
    QCOMPARE(f->messages.last().kind, Msg::Kind::Plain);
    // Compaction closed the child windows and reconnected to the same file with the same data.
    QVERIFY(f->main->childWindows().isEmpty());
    QCOMPARE(snapshot(), before);
    QCOMPARE(f->data->databasePath(), f->program.databasePath());
}

void TestDataTools::compactRefusedWhileFileInUse()
{
    seed();
    auto other = Connection::open(f->program.databasePath());
    // Another connection holding a transaction makes compaction fail.
    other->begin(); // another program in the middle of its writing
    QVERIFY(f->main->runHandler(QString::fromLatin1(Cmd::M_CompactDB)));
    QCOMPARE(f->messages.texts(), QStringList{QStringLiteral("压缩数据库失败!")});
    other->rollback();
    // After the failure the program still has a connection that reads the seeded data.
    QVERIFY(f->db());
    QCOMPARE(f->scalar(QStringLiteral("select count(*) from custom")).toInt(), 2);
}

void TestDataTools::openDatabase_data()
{
    // What is picked in the open-database window for each row.
    QTest::addColumn<QString>("pick");     // "": cancelled, "copy": a copy of the database, "text": a text file,
                                           // "server": a server database, "no server database": a name not there
    QTest::addColumn<bool>("switched");
    QTest::newRow("cancelled") << "" << false;
    QTest::newRow("not a database") << "text" << false;
    QTest::newRow("another database") << "copy" << true;
    QTest::newRow("a server database") << "server" << true;
    QTest::newRow("no such server database") << "no server database" << false;
}

void TestDataTools::openDatabase()
{
    QFETCH(QString, pick);
    QFETCH(bool, switched);
    // The server cases need a running server and are skipped without one.
    const bool onServer = pick == QLatin1String("server") || pick == QLatin1String("no server database");
    if (onServer)
        SKIP_WITHOUT_SERVER();
    // Only the server cases create a server database.
    std::unique_ptr<TestServerDatabase> server;
    if (onServer)
        server = std::make_unique<TestServerDatabase>();
    QTemporaryDir folder;
    // A copy of the database and a text file, both with the .mdb ending.
    const QString copy = folder.filePath(QStringLiteral("网络.mdb"));
    QVERIFY(QFile::copy(f->program.databasePath(), copy));
    const QString text = folder.filePath(QStringLiteral("文本.mdb"));
    QFile out(text);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("no database");
    out.close();
    // A child window is opened so that its closing can be checked.
    f->main->runHandler(QString::fromLatin1(Cmd::Main_Schedule));
    // The file the Browse button's dialog returns; empty for the cases that do not browse.
    f->platform.answer(pick == QLatin1String("copy") ? copy : pick == QLatin1String("text") ? text : QString());
    // The expected new path; the server case sets it from the callback.
    QString target = pick == QLatin1String("copy") ? copy : QString();
    const QString caption = captionWhenModal([&] { QVERIFY(f->main->runHandler(QString::fromLatin1(Cmd::OpenDatabase))); },
                                             [&](QWidget *window) {
        // Cancelled: the window is left with its exit button.
        if (pick.isEmpty()) {
            child<QPushButton>(window, "Btn_Exit")->click();
            return;
        }
        if (!onServer) {
            child<QPushButton>(window, "Btn_Browse")->click();
            child<QPushButton>(window, "Btn_OK")->click();
            return;
        }
        // The server's host, port, database and user are typed into the window's fields.
        const auto address = ServerDatabase::Address::fromUri(server->uri());
        child<QRadioButton>(window, "RB_Server")->setChecked(true);
        child<QLineEdit>(window, "Edit_Host")->setText(address.host);
        child<QSpinBox>(window, "Edit_Port")->setValue(address.port);
        child<QLineEdit>(window, "Edit_Database")->setText(pick == QLatin1String("server") ? address.database
                                                                                           : QStringLiteral("no_such_db"));
        child<QLineEdit>(window, "Edit_User")->setText(address.user);
        // The test button reports success or failure before OK is pressed.
        child<QPushButton>(window, "Btn_Test")->click();
        if (pick == QLatin1String("server")) {
            QCOMPARE(f->messages.last().text, QStringLiteral("连接成功!"));
            target = server->uri();
        } else {
            QVERIFY(f->messages.last().text.startsWith(QStringLiteral("连接失败!\n")));
        }
        child<QPushButton>(window, "Btn_OK")->click();
    });
    QCOMPARE(caption, QStringLiteral("连接网络数据库"));
    // The child windows close only when another database was opened.
    QCOMPARE(f->main->childWindows().isEmpty(), switched);
    // Switched, the program uses the picked database; otherwise it stays on its own file.
    QCOMPARE(f->data->databasePath(), switched ? target : f->program.databasePath());
    // The setting is written only when another database was opened.
    QCOMPARE(Setting::DBConn.read(f->data->settings()), switched ? target : QString());
    QVERIFY(f->db());
    if (switched) // the program's statements run on the database chosen
        QCOMPARE(f->scalar(QStringLiteral("select count(*) from admin where UserName = 'admin'")).toInt(), 1);
    // Counted: a text file gives one error; a server gives its test message, plus one error when
    // the database is missing; a cancelled or local pick shows none.
    QCOMPARE(f->messages.shown.size(), pick == QLatin1String("text") ? 1 : onServer ? (switched ? 1 : 2) : 0);
    if (pick == QLatin1String("text") || (onServer && !switched))
        QCOMPARE(f->messages.last().kind, Msg::Kind::ErrorReport);
    // Back to the file so later cases start from it.
    if (switched) // back to the file for the cases after this one
        f->data->switchDatabase(f->program.databasePath());
}

// ---------------------------------------------------------------- looks

void TestDataTools::screenshots()
{
    // The pictures are made only when KEHU_SCREENSHOTS names a folder.
    const QString dir = qEnvironmentVariable("KEHU_SCREENSHOTS");
    if (dir.isEmpty())
        QSKIP("KEHU_SCREENSHOTS names the folder for the pictures");
    seed();
    const SheetData sheet = Spreadsheet::read(fixture(QStringLiteral("customers.xlsx")));
    CustomerImport::storeTitles(*f->db(), sheet);
    TFrm_Import import(f->main.get(), sheet, f->main.get());
    import.show();
    // Waits 50 ms so the window is laid out before it is grabbed.
    QTest::qWait(50);
    import.grab().save(dir + QStringLiteral("/import.png"));
    TFrm_Backup backup(f->main.get(), f->main.get());
    // The database folder, so the backup list shows a file.
    backup.setFolder(f->program.dir() + QStringLiteral("DataBase"));
    backup.show();
    QTest::qWait(50);
    backup.grab().save(dir + QStringLiteral("/backup.png"));
    TFrm_ClearData clear(f->main.get(), f->main.get());
    clear.show();
    QTest::qWait(50);
    clear.grab().save(dir + QStringLiteral("/cleardata.png"));
    // The window is opened with a server address already filled in.
    TFrm_OpenDatabase server(QStringLiteral("postgresql://office@192.168.1.20:5432/kehu"), f->main.get());
    server.show();
    QTest::qWait(50);
    server.grab().save(dir + QStringLiteral("/opendatabase.png"));
}

// Creates the application and runs every test function of the class.
QTEST_MAIN(TestDataTools)
#include "tst_datatools.moc"
