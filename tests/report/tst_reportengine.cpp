// The report engine without windows: the template format, the layout into pages, the
// values of references and the PDF pages.
#include "ReportFixtures.h"
#include "report/GridPages.h"
#include "report/ReportRenderer.h"
#include "report/TextFit.h"
#include "report/PrintFont.h"
#include "TestProgram.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QFontMetricsF>
#include <QProcess>
#include <QStandardPaths>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Report;

namespace {

// Builds count customer rows numbered from 1, so a test can tell from a placed text which row it
// came from. The city is always empty. The postcode is "10" followed by the row number padded to
// four digits: row 2 gives "100002", as the envelope test expects.
QList<QVariantMap> customers(int count)
{
    QList<QVariantMap> rows;
    for (int i = 1; i <= count; ++i)
        rows.append(QVariantMap{{QStringLiteral("Company"), QStringLiteral("客户%1有限公司").arg(i)},
                                {QStringLiteral("postcode"), QStringLiteral("10%1").arg(i, 4, 10, QLatin1Char('0'))},
                                {QStringLiteral("province"), QStringLiteral("北京市")},
                                {QStringLiteral("city"), QString()},
                                {QStringLiteral("address"), QStringLiteral("海淀区中关村大街%1号").arg(i)},
                                {QStringLiteral("contactname"), QStringLiteral("联系人%1").arg(i)}});
    return rows;
}

// Returns the nth match (counting from 0) among the objects with the given name, or nullptr if
// there are fewer matches. Because of the &&, nth is decremented only on a name match: with nth =
// 1, the first match tests 1 == 0 and leaves 0, and the second match returns. The pointer points
// into the caller's list, so it is only usable while that list lives.
const PlacedObject *find(const QList<PlacedObject> &objects, const QString &name, int nth = 0)
{
    for (const PlacedObject &o : objects)
        if (o.object->name == name && nth-- == 0)
            return &o;
    // Callers that dereference the result directly rely on the named object being placed on that
    // page.
    return nullptr;
}

// The page sizes of a PDF in points, from its MediaBox entries.
QList<QSizeF> pdfPageSizes(const QString &path)
{
    // The open result is not checked: an unreadable file gives empty text, no matches and an empty
    // list, which the caller's page-count comparison then rejects.
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    // Latin-1 turns each byte into one character, so the binary streams of the PDF cannot stop the
    // ASCII pattern from being found.
    const QString text = QString::fromLatin1(file.readAll());
    QList<QSizeF> sizes;
    // Only boxes whose origin is 0 0 match. The two captures are the width and height in points,
    // and the pattern is static so it is compiled once.
    static const QRegularExpression box(QStringLiteral("/MediaBox \\[\\s*0 0 ([0-9.]+) ([0-9.]+)\\s*\\]"));
    // Collects every match in the order the entries appear in the file.
    for (auto it = box.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        sizes.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return sizes;
}

} // namespace

// Each private slot is run by QTest as one test, and a slot ending in _data supplies the rows for
// the slot of the same name without that suffix.
class TestReportEngine : public QObject
{
    Q_OBJECT
private slots:
    void deliveredTemplatesReadAndWriteBack_data();
    void deliveredTemplatesReadAndWriteBack();
    void damagedTemplateIsRefusedWithReason_data();
    void damagedTemplateIsRefusedWithReason();
    void missingTemplateSaysSoWhenUsed();
    void saveReplacesTemplateWhole();
    void formatsValues_data();
    void formatsValues();
    void labelSheetPlacesEveryLabel_data();
    void labelSheetPlacesEveryLabel();
    void envelopePerCustomerAtTrueSize();
    void billRepeatsColumnTitlesAndSumsAllLines();
    void customerSheetOnePagePerCustomer();
    void gridPagesRepeatTitleRowAndBreakWhereFull_data();
    void gridPagesRepeatTitleRowAndBreakWhereFull();
    void gridStretchedRowsGrowWithTheirText();
    void gridTurnsAndWrapsTitlesForManyColumns();
    void gridColumnsFromContentGoOnOverPages();
    void pdfTextReadsBackAsPrinted_data();
    void pdfTextReadsBackAsPrinted();
    void longTextIsCutWithAMark();
};

// Each row names a shipped template file and one object that must exist in it, so the round trip
// is checked on a real object.
void TestReportEngine::deliveredTemplatesReadAndWriteBack_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("object");
    QTest::newRow("envelope") << "fr_Envelop.frf" << "Memo_Contact";
    QTest::newRow("labels") << "fr_Label.frf" << "Memo_Contact";
    QTest::newRow("customer sheet") << "fr_CustBasic.frf" << "Memo_contact_name";
    QTest::newRow("bill") << "fr_Bills.frf" << "Memo_BigMoney";
}

// Reads a shipped template, writes it, reads the result back, and requires identical written
// bytes. This holds only if write output is deterministic and read keeps everything write emits.
void TestReportEngine::deliveredTemplatesReadAndWriteBack()
{
    QFETCH(QString, file);
    QFETCH(QString, object);
    const ReportDocument document = deliveredTemplate(file);
    QVERIFY(document.object(object));
    QString error;
    // The result of read is tested like a pointer or optional; on failure, error receives the
    // reason.
    const auto again = read(write(document), &error);
    QVERIFY2(again, qPrintable(error));
    // Comparing the written forms checks the whole document without needing equality on
    // ReportDocument itself.
    QCOMPARE(write(*again), write(document));
    QCOMPARE(again->object(object)->rect, document.object(object)->rect);
    QCOMPARE(again->object(object)->text, document.object(object)->text);
}

// Each row is a damaged template and a fragment its error message must contain. The margins case
// has left 60 plus right 50 on a width of 100. The "same name twice" row uses r and R, so names
// must clash regardless of case.
void TestReportEngine::damagedTemplateIsRefusedWithReason_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not xml") << QByteArray("FRF\x01\x02binary") << "不是报表模板文件";
    QTest::newRow("cut off") << QByteArray("<report><band kind=\"masterdata\"><text name=\"a\">[x]") << "模板文件已损坏";
    QTest::newRow("unknown band") << QByteArray("<report><band kind=\"sidebar\"/></report>") << "未知的报表区";
    QTest::newRow("bad number") << QByteArray("<report><page width=\"abc\"/></report>") << "属性 width";
    QTest::newRow("margins wider than paper")
        << QByteArray("<report><page width=\"100\" height=\"100\" left=\"60\" right=\"50\"/></report>") << "页边距大于纸张";
    QTest::newRow("negative size")
        << QByteArray("<report><band kind=\"title\"><rect name=\"r\" w=\"-5\"/></band></report>") << "大小为负";
    QTest::newRow("same name twice")
        << QByteArray("<report><band kind=\"title\"><rect name=\"r\"/><text name=\"R\"/></band></report>") << "重复";
    QTest::newRow("nameless object")
        << QByteArray("<report><band kind=\"title\"><line x=\"1\"/></band></report>") << "没有名称";
    QTest::newRow("band twice")
        << QByteArray("<report><band kind=\"title\"/><band kind=\"title\"/></report>") << "重复";
}

// Checks the same bytes twice: once through read directly, and once through a ReportTemplate. The
// template's error must open with a message naming its relative path before any other detail.
void TestReportEngine::damagedTemplateIsRefusedWithReason()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!read(text, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));

    // setLayout hands the template its bytes directly, so no file on disk is involved.
    ReportTemplate report(QStringLiteral("fr_Bills"), QStringLiteral("Reports/fr_Bills.frf"), QStringLiteral("contactname"));
    report.setLayout(text);
    QVERIFY(!report.document(&error));
    QVERIFY2(error.startsWith(QStringLiteral("报表模板“Reports/fr_Bills.frf”已损坏")), qPrintable(error));
}

// The template is missing from an empty folder; loading fails, and asking for the document
// afterwards still yields the explanatory message.
void TestReportEngine::missingTemplateSaysSoWhenUsed()
{
    QTemporaryDir dir;
    ReportTemplate report(QStringLiteral("fr_Envelop"), QStringLiteral("Reports/fr_Envelop.frf"), QStringLiteral("contactname"));
    // The program folder is passed with a trailing slash because the template's relative path is
    // appended to it.
    QVERIFY(!report.load(dir.path() + QLatin1Char('/')));
    QString error;
    QVERIFY(!report.document(&error));
    QCOMPARE(error, QStringLiteral("报表模板“Reports/fr_Envelop.frf”不存在或是空的，请先设计报表格式。"));
}

// Saving into a fresh folder must create Reports, write the template, and leave no other file
// behind; it is then read back through a second template object.
void TestReportEngine::saveReplacesTemplateWhole()
{
    QTemporaryDir dir;
    const QString programDir = dir.path() + QLatin1Char('/');
    ReportTemplate report(QStringLiteral("fr_Bills"), QStringLiteral("Reports/fr_Bills.frf"), QStringLiteral("contactname"));
    ReportDocument document = deliveredTemplate(QStringLiteral("fr_Bills.frf"));
    document.object(QStringLiteral("Memo_Title"))->text = QStringLiteral("出 库 单");
    QString error;
    QVERIFY2(report.save(programDir, document, &error), qPrintable(error));
    // Nothing but the template is left in the folder: the temporary file was renamed over it.
    QCOMPARE(QDir(programDir + QStringLiteral("Reports")).entryList(QDir::Files), QStringList{QStringLiteral("fr_Bills.frf")});
    ReportTemplate loaded(QStringLiteral("fr_Bills"), QStringLiteral("Reports/fr_Bills.frf"), QStringLiteral("contactname"));
    QVERIFY(loaded.load(programDir));
    QCOMPARE(loaded.document(&error)->object(QStringLiteral("Memo_Title"))->text, QStringLiteral("出 库 单"));

    // A folder that cannot be written keeps the old template and says why.
    QFile::setPermissions(programDir + QStringLiteral("Reports"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Some accounts ignore file permissions. If the folder is still writable after the change, the
    // failure path cannot be exercised and the test stops here.
    if (QFileInfo(programDir + QStringLiteral("Reports")).isWritable())
        QSKIP("running with rights that write anywhere");
    // Changes the title so that a save that wrongly succeeded would show up on reload.
    document.object(QStringLiteral("Memo_Title"))->text = QStringLiteral("退 货 单");
    QVERIFY(!report.save(programDir, document, &error));
    QVERIFY(error.contains(QStringLiteral("保存失败")));
    // Reloading still gives the earlier title, so a failed save left the existing file untouched.
    QVERIFY(loaded.load(programDir));
    QCOMPARE(loaded.document(&error)->object(QStringLiteral("Memo_Title"))->text, QStringLiteral("出 库 单"));
}

// Rows cover numeric patterns with fixed places, rounding, grouping and whole numbers. Text that
// reads as a number is formatted like one, and date text is formatted with a date pattern. Other
// text is kept as it is, a null value gives an empty string, and an empty format returns the value
// unchanged.
void TestReportEngine::formatsValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    // The "rounded" row: 6.755 to one place lies above 6.75, so it shows 6.8.
    QTest::newRow("two places") << QVariant(33.75) << "0.00" << "33.75";
    QTest::newRow("rounded") << QVariant(6.755) << "0.0" << "6.8";
    QTest::newRow("grouped") << QVariant(1234567.5) << "#,##0.00" << "1,234,567.50";
    QTest::newRow("whole") << QVariant(12.0) << "0" << "12";
    QTest::newRow("number as text") << QVariant(QStringLiteral("8")) << "0.00" << "8.00";
    QTest::newRow("date text") << QVariant(QStringLiteral("2026-03-09")) << "yyyy年M月d日" << "2026年3月9日";
    QTest::newRow("text left as it is") << QVariant(QStringLiteral("北京")) << "0.00" << "北京";
    QTest::newRow("empty") << QVariant() << "0.00" << "";
    QTest::newRow("no format") << QVariant(QStringLiteral("abc")) << "" << "abc";
}

// formatValue is static, so formatting is checked without any renderer or document.
void TestReportEngine::formatsValues()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QCOMPARE(ReportRenderer::formatValue(value, format), shown);
}

// first is the 1-based position on the first sheet where printing starts, labels is how many are
// printed, row picks the printed label to find, and x/y are that label's top-left in mm.
void TestReportEngine::labelSheetPlacesEveryLabel_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("labels");
    QTest::addColumn<int>("row");      // 0-based printed row
    QTest::addColumn<int>("page");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("pages");
    // 3 x 8 labels of 70 x 36 mm, top margin 4.5 mm.
    QTest::newRow("first label") << 1 << 25 << 0 << 0 << 0.0 << 4.5 << 2;
    QTest::newRow("second column") << 1 << 25 << 1 << 0 << 70.0 << 4.5 << 2;
    // Label index 23 sits in column 23 % 3 = 2 and row 23 / 3 = 7, giving x = 140 and y = 4.5 +
    // 252 = 256.5. The 24 places fill one sheet, so index 24 starts page 2.
    QTest::newRow("24th on the last place") << 1 << 25 << 23 << 0 << 140.0 << 4.5 + 7 * 36 << 2;
    QTest::newRow("25th on page 2") << 1 << 25 << 24 << 1 << 0.0 << 4.5 << 2;
    // Starting at position 5 skips four places, so the first label takes place index 4: column 1
    // and row 1, giving (70, 40.5). Twenty labels fill places 5 to 24, exactly one sheet.
    QTest::newRow("partly used sheet") << 5 << 20 << 0 << 0 << 70.0 << 4.5 + 36 << 1;
    // A 21st label no longer fits the first sheet and opens page 2 at its first place.
    QTest::newRow("partly used sheet overflows") << 5 << 21 << 20 << 1 << 0.0 << 4.5 << 2;
}

// Finds the company text of customer row + 1, because customers are numbered from 1. It then
// subtracts the object's designed offset inside the label to recover the label's own origin on the
// page.
void TestReportEngine::labelSheetPlacesEveryLabel()
{
    QFETCH(int, first);
    QFETCH(int, labels);
    QFETCH(int, row);
    QFETCH(int, page);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, pages);
    RowValues values(customers(labels));
    ReportRenderer renderer(deliveredTemplate(QStringLiteral("fr_Label.frf")), &values);
    renderer.setFirstLabel(first);
    QCOMPARE(renderer.pageCount(), pages);
    const QList<PlacedObject> objects = renderer.objects(page);
    const PlacedObject *company = nullptr;
    for (const PlacedObject &o : objects)
        if (o.object->name == u"Memo_Company" && o.text == QStringLiteral("客户%1有限公司").arg(row + 1))
            company = &o;
    QVERIFY(company);
    // For example, an object designed at (5, 3) in the label and placed at (75, 7.5) gives a label
    // origin of (70, 4.5).
    const QRectF label = company->rect.translated(-company->object->rect.topLeft());
    QCOMPARE(label.topLeft(), QPointF(x, y));
    // Page sizes are in millimetres; the label sheet is A4 portrait.
    QCOMPARE(renderer.pageSize(), QSizeF(210, 297));
}

// One envelope page is printed per customer row, and page index 1 carries customer 2. The sender
// lines come from named values rather than from the rows.
void TestReportEngine::envelopePerCustomerAtTrueSize()
{
    TestProgram program;
    RowValues values(customers(3));
    values.named.insert(QStringLiteral("info.company"), QStringLiteral("星光贸易有限公司"));
    values.named.insert(QStringLiteral("info.postcode"), QStringLiteral("200001"));
    ReportRenderer renderer(deliveredTemplate(QStringLiteral("fr_Envelop.frf")), &values);
    QCOMPARE(renderer.pageCount(), 3);
    const QList<PlacedObject> second = renderer.objects(1);
    // The template adds two spaces and a suffix after the contact name.
    QCOMPARE(find(second, QStringLiteral("Memo_Contact"))->text, QStringLiteral("联系人2  收"));
    QCOMPARE(find(second, QStringLiteral("Memo_PostCode"))->text, QStringLiteral("100002"));
    QCOMPARE(find(second, QStringLiteral("Memo_PostCode"))->rect, QRectF(12, 10, 54, 10));
    // The address joins province, city and street; the empty city adds nothing between them.
    QCOMPARE(find(second, QStringLiteral("Memo_Address"))->text, QStringLiteral("北京市海淀区中关村大街2号"));
    QCOMPARE(find(second, QStringLiteral("Memo_SenderPost"))->text, QStringLiteral("邮政编码：200001"));

    const QString pdf = program.dir() + QStringLiteral("envelope.pdf");
    QString error;
    QVERIFY2(exportPdf(renderer, pdf, &error), qPrintable(error));
    const QList<QSizeF> sizes = pdfPageSizes(pdf);
    QCOMPARE(sizes.size(), 3);
    // The MediaBox is in points; mm = pt × 25.4 / 72. For example, 623.6 pt rounds to 220 mm, so
    // small rounding in the PDF writer is absorbed.
    for (const QSizeF &size : sizes) { // 220 x 110 mm in points
        QCOMPARE(qRound(size.width() * 25.4 / 72), 220);
        QCOMPARE(qRound(size.height() * 25.4 / 72), 110);
    }
}

void TestReportEngine::billRepeatsColumnTitlesAndSumsAllLines()
{
    QList<QVariantMap> lines;
    for (int i = 1; i <= 40; ++i)
        lines.append(QVariantMap{{QStringLiteral("BillCode"), QStringLiteral("FH202603090001")},
                                 {QStringLiteral("GoodsName"), QStringLiteral("货品%1").arg(i)},
                                 {QStringLiteral("Number"), 3}, {QStringLiteral("SalePrice"), 12.5},
                                 {QStringLiteral("Discount"), 0.9}, {QStringLiteral("money"), 33.75}});
    RowValues values(lines);
    values.named.insert(QStringLiteral("custom.company"), QStringLiteral("O'Neil 贸易"));
    values.named.insert(QStringLiteral("bill.billcode"), QStringLiteral("FH202603090001"));
    ReportRenderer renderer(deliveredTemplate(QStringLiteral("fr_Bills.frf")), &values);
    renderer.setObjectText(QStringLiteral("Memo_BigMoney"), QStringLiteral("壹仟叁佰伍拾元整"));
    // The page count must already include the summary that ends the bill.
    QCOMPARE(renderer.pageCount(), 2);
    for (int page = 0; page < 2; ++page) {
        const auto objects = renderer.objects(page);
        QVERIFY(find(objects, QStringLiteral("Memo_H3")));          // column titles on every page
        // The total page count appears on each page, so it is known before the first page is
        // placed.
        QCOMPARE(find(objects, QStringLiteral("Memo_Page"))->text,
                 QStringLiteral("第 %1 页 / 共 2 页").arg(page + 1));
        // The page-number box must end 284 mm from the top of the page on both pages.
        QCOMPARE(find(objects, QStringLiteral("Memo_Page"))->rect.bottom(), 297.0 - 12 - 1);
    }
    const auto first = renderer.objects(0);
    QCOMPARE(find(first, QStringLiteral("Memo_BillCode"))->text, QStringLiteral("单据编号：FH202603090001"));
    QCOMPARE(find(first, QStringLiteral("Memo_CustLabel"))->text, QStringLiteral("客户名称：O'Neil 贸易"));
    QCOMPARE(find(first, QStringLiteral("Memo_D1"))->text, QStringLiteral("1"));
    QCOMPARE(find(first, QStringLiteral("Memo_D7"))->text, QStringLiteral("12.50"));
    // The column titles follow the title band; the first line follows the titles.
    QCOMPARE(find(first, QStringLiteral("Memo_H1"))->rect.top(), 15.0 + 47);
    QCOMPARE(find(first, QStringLiteral("Memo_D1"))->rect.top(), 15.0 + 47 + 8);
    const auto last = renderer.objects(1);
    // The sum and the amount in words are printed only after the last line, so they appear on the
    // last page and not on the first.
    QCOMPARE(find(last, QStringLiteral("Memo_Sum"))->text, QStringLiteral("1350.00"));
    QCOMPARE(find(last, QStringLiteral("Memo_BigMoney"))->text, QStringLiteral("壹仟叁佰伍拾元整"));
    QVERIFY(!find(first, QStringLiteral("Memo_Sum")));
    // Lines continue on page 2 right below the repeated titles, numbered on.
    const PlacedObject *continued = find(last, QStringLiteral("Memo_D1"));
    // On page 2 the repeated titles start at 15 mm, so the first continued line sits at 23 mm.
    QCOMPARE(continued->rect.top(), 15.0 + 8);
    // Counts the lines on page 1 by adding each name comparison as 0 or 1; the first line on page
    // 2 must carry the next number.
    int onFirst = 0;
    for (const PlacedObject &o : first)
        onFirst += o.object->name == u"Memo_D1";
    QCOMPARE(continued->text, QString::number(onFirst + 1));
}

// Only the first row gets a contact and an entry date, and both must be shown exactly as given.
// Each customer gets a page of their own.
void TestReportEngine::customerSheetOnePagePerCustomer()
{
    QList<QVariantMap> rows = customers(2);
    rows[0].insert(QStringLiteral("contact_name"), QStringLiteral("王经理"));
    rows[0].insert(QStringLiteral("AddDate"), QStringLiteral("2026-01-05"));
    RowValues values(rows);
    ReportRenderer renderer(deliveredTemplate(QStringLiteral("fr_CustBasic.frf")), &values);
    QCOMPARE(renderer.pageCount(), 2);
    const auto first = renderer.objects(0);
    QCOMPARE(find(first, QStringLiteral("Memo_Company"))->text, QStringLiteral("客户1有限公司"));
    QCOMPARE(find(first, QStringLiteral("Memo_contact_name"))->text, QStringLiteral("王经理"));
    QCOMPARE(find(first, QStringLiteral("Memo_AddDate"))->text, QStringLiteral("2026-01-05"));
    QCOMPARE(find(first, QStringLiteral("Memo_Page"))->text, QStringLiteral("第 1 页 / 共 2 页"));
    QCOMPARE(find(renderer.objects(1), QStringLiteral("Memo_Company"))->text, QStringLiteral("客户2有限公司"));
    // Everything stays on the paper.
    for (const PlacedObject &o : first)
        QVERIFY2(QRectF(0, 0, 210, 297).contains(o.rect.topLeft())
                     && QRectF(0, 0, 210.001, 297.001).contains(o.rect.bottomRight()),
                 qPrintable(o.object->name));
}

// The expected counts are derived from GridPages' own constants, so changing a margin or height
// keeps the rows meaningful. perPage is the height left between the top of the first row and the
// page foot, divided by the fixed row height and truncated.
void TestReportEngine::gridPagesRepeatTitleRowAndBreakWhereFull_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("sums");
    QTest::addColumn<int>("pages");
    const int perPage = int((297 - GridPages::margin - GridPages::footHeight - (GridPages::margin + GridPages::titleHeight
                                                                              + GridPages::headerHeight))
                            / GridPages::baseRowHeight);
    // An empty grid still prints one page, with title and column titles.
    QTest::newRow("empty grid") << 0 << false << 1;
    QTest::newRow("one page") << perPage << false << 1;
    QTest::newRow("one row over") << perPage + 1 << false << 2;
    QTest::newRow("three pages") << 3 * perPage << false << 3;
    // A full page of rows plus a sum row needs a second page, while two rows fewer leave room for
    // the sum below them.
    QTest::newRow("sums need a page of their own") << perPage << true << 2;
    QTest::newRow("sums below the rows") << perPage - 2 << true << 1;
}

// The three columns total 300 units, which is narrow enough that the grid stays portrait.
void TestReportEngine::gridPagesRepeatTitleRowAndBreakWhereFull()
{
    QFETCH(int, rows);
    QFETCH(bool, sums);
    QFETCH(int, pages);
    GridTable table;
    table.title = QStringLiteral("货品列表");
    table.headers = {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("单价")};
    table.widths = {50, 150, 100};
    table.rowCount = rows;
    table.cell = [](int row, int column) { return QStringLiteral("%1-%2").arg(row).arg(column); };
    if (sums)
        table.footer = {QString(), QString(), QStringLiteral("100.00")};
    GridPages grid(table, {});
    QCOMPARE(grid.pageCount(), pages);
    // Every row on exactly one page, in order.
    int next = 0;
    // Each page's half-open range [first, end) must start where the previous one ended, and the
    // last must end at the row count. So no row is lost or repeated, including the empty case.
    for (int page = 0; page < grid.pageCount(); ++page) {
        const auto [first, end] = grid.rowsOnPage(page);
        QCOMPARE(first, next);
        next = end;
    }
    QCOMPARE(next, rows);
    // Columns fill the printable width.
    const QList<double> widths = grid.columnWidths();
    QCOMPARE(widths.size(), 3);
    // The 50:150:100 widths are scaled to fill the paper width minus both margins, compared with a
    // tolerance for floating-point sums.
    QVERIFY(qAbs(widths[0] + widths[1] + widths[2] - (210 - 2 * GridPages::margin)) < 1e-9);
    // The title row and every page's foot are drawn on every page (painted into a picture).
    QImage image(210 * 4, 297 * 4, QImage::Format_RGB32);
    image.setDotsPerMeterX(int(101.6 / 0.0254));
    image.setDotsPerMeterY(int(101.6 / 0.0254));
    for (int page = 0; page < grid.pageCount(); ++page) {
        image.fill(Qt::white);
        // The painter is ended before pixels are read so that all drawing has been applied to the
        // image.
        QPainter painter(&image);
        grid.paintPage(painter, page);
        painter.end();
        // The title row's shading lies right below the page title on every page.
        const QPoint shaded(int((GridPages::margin + 2) * 4), int((grid.headerTop() + 1) * 4));
        QCOMPARE(image.pixelColor(shaded), QColor(235, 235, 235));
    }
}

// Row 1, column 1 holds 140 characters in a 100-unit column. With fixed rows it keeps the base
// height, while with stretchRows only that row grows, to more than two base heights.
void TestReportEngine::gridStretchedRowsGrowWithTheirText()
{
    GridTable table;
    table.title = QStringLiteral("客户列表");
    table.headers = {QStringLiteral("名称"), QStringLiteral("简介")};
    table.widths = {100, 100};
    table.rowCount = 2;
    table.cell = [](int row, int column) {
        return row == 1 && column == 1 ? QStringLiteral("很长的说明文字").repeated(20) : QStringLiteral("短");
    };
    GridPages fixed(table, {});
    QCOMPARE(fixed.rowHeight(1), GridPages::baseRowHeight);
    GridPrintOptions stretch;
    stretch.stretchRows = true;
    GridPages grown(table, stretch);
    QCOMPARE(grown.rowHeight(0), GridPages::baseRowHeight);
    QVERIFY2(grown.rowHeight(1) > 2 * GridPages::baseRowHeight, qPrintable(QString::number(grown.rowHeight(1))));

    // A number has no place to break, yet it is shown whole: it breaks anywhere.
    table.cell = [](int row, int column) { return row == 0 && column == 0 ? QStringLiteral("1234567890").repeated(20) : QString(); };
    table.widths = {20, 280};
    GridPages number(table, stretch);
    QVERIFY(number.rowHeight(0) > GridPages::baseRowHeight);
}

// Eight 80-unit columns with long titles make the grid turn to landscape by default. Their titles
// wrap inside the columns, which makes the title row taller, and the first row starts right below
// it.
void TestReportEngine::gridTurnsAndWrapsTitlesForManyColumns()
{
    GridTable table;
    table.title = QStringLiteral("客户列表");
    for (int c = 0; c < 8; ++c) {
        table.headers.append(QStringLiteral("非常非常长的栏目标题名称%1").arg(c));
        table.widths.append(80);
    }
    table.rowCount = 1;
    table.cell = [](int, int) { return QStringLiteral("x"); };
    GridPages wide(table, {});
    QCOMPARE(wide.pageSize(), QSizeF(297, 210)); // eight such titles are wider than a portrait page
    QVERIFY(wide.titleRowHeight() > GridPages::headerHeight); // the titles wrap in their columns
    QCOMPARE(wide.firstRowTop(), wide.headerTop() + wide.titleRowHeight());
    GridPrintOptions portrait;
    portrait.autoLandscape = false;
    // With autoLandscape off, the page stays portrait however many columns there are.
    QCOMPARE(GridPages(table, portrait).pageSize(), QSizeF(210, 297));
    table.headers = table.headers.mid(0, 2);
    table.widths = table.widths.mid(0, 2);
    // Two such columns fit a portrait page, so the default options keep it upright.
    QCOMPARE(GridPages(table, {}).pageSize(), QSizeF(210, 297));
}

// A customer list of 19 columns: no phone number, postcode or date is cut; the columns that
// do not fit a landscape page go on over the next pages with the customer's name repeated.
void TestReportEngine::gridColumnsFromContentGoOnOverPages()
{
    GridTable table;
    table.title = QStringLiteral("客户列表");
    table.headers = {QStringLiteral("公司名称"), QStringLiteral("客户编号"), QStringLiteral("客户类别"), QStringLiteral("客户类型"),
                     QStringLiteral("客户级别"), QStringLiteral("联系人"), QStringLiteral("电话"), QStringLiteral("传真"),
                     QStringLiteral("手机"), QStringLiteral("邮政编码"), QStringLiteral("省份"), QStringLiteral("城市"),
                     QStringLiteral("地址"), QStringLiteral("电子邮件"), QStringLiteral("网址"), QStringLiteral("开户银行"),
                     QStringLiteral("银行账号"), QStringLiteral("录入日期"), QStringLiteral("录入人")};
    const QStringList row = {QStringLiteral("北京长城国际贸易有限公司"), QStringLiteral("100001"), QStringLiteral("华北地区"),
                             QStringLiteral("重要客户"), QStringLiteral("A级"), QStringLiteral("王经理"),
                             QStringLiteral("010-62345678"), QStringLiteral("010-62345679"), QStringLiteral("13912345678"),
                             QStringLiteral("100080"), QStringLiteral("北京市"), QStringLiteral("北京"),
                             QStringLiteral("海淀区中关村大街1号"), QStringLiteral("wang@changcheng.com.cn"),
                             QStringLiteral("www.changcheng.com.cn"), QStringLiteral("中国工商银行海淀支行"),
                             QStringLiteral("6222020200012345678"), QStringLiteral("2026-12-11"), QStringLiteral("Admin")};
    // All widths are equal, so any difference in the printed widths comes from the content and the
    // titles.
    for (int c = 0; c < int(table.headers.size()); ++c)
        table.widths.append(60);
    table.rowCount = 70;
    table.cell = [row](int, int column) { return row.value(column); };
    GridPages grid(table, {});
    QCOMPARE(grid.pageSize(), QSizeF(297, 210));
    QVERIFY2(grid.columnGroupCount() >= 2, qPrintable(QString::number(grid.columnGroupCount())));
    // Each column group takes the same number of pages, because every group prints all 70 rows.
    QCOMPARE(grid.pageCount() % grid.columnGroupCount(), 0);
    // The image is used only as a 1200 dpi device for font metrics, so text widths can be
    // converted to millimetres with dotsPerMm.
    QImage measure(4, 4, QImage::Format_RGB32);
    measure.setDotsPerMeterX(int(1200 / 0.0254));
    measure.setDotsPerMeterY(int(1200 / 0.0254));
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSizeF(9);
    const QFontMetricsF metrics(printFont(font.family(), 9), &measure);
    QSet<int> printed;
    // Steps by pages per group, visiting one page per group, and expects each visited page to hold
    // the first rows, which the check on rowsOnPage below confirms.
    for (int page = 0; page < grid.pageCount(); page += grid.pageCount() / grid.columnGroupCount()) {
        const QList<int> columns = grid.columnsOnPage(page);
        const QList<double> widths = grid.columnWidths(page);
        QCOMPARE(columns.first(), 0); // the name on every page
        double sum = 0;
        for (int i = 0; i < columns.size(); ++i) {
            printed.insert(columns[i]);
            sum += widths[i];
            // Numbers and dates are short: their columns hold them whole.
            if (QSet<int>{1, 6, 7, 8, 9, 17}.contains(columns[i]))
                QVERIFY2(metrics.horizontalAdvance(row[columns[i]]) / dotsPerMm(&measure) + 2 <= widths[i] + 1e-6,
                         qPrintable(QStringLiteral("%1 in %2 mm").arg(row[columns[i]]).arg(widths[i])));
        }
        // Each group's columns together fit the landscape width between the margins.
        QVERIFY(sum <= 297 - 2 * GridPages::margin + 1e-6);
        // Every page of the part shows every row once, in order.
        QCOMPARE(grid.rowsOnPage(page).first, 0);
    }
    // Across the groups every one of the 19 columns is printed at least once.
    QCOMPARE(printed.size(), int(table.headers.size()));
}

// Each of the five report kinds is paired with each of the eight texts, giving 40 rows. The texts
// mix codes, letters followed by digits, an apostrophe, full-width punctuation and a 48-character
// name.
void TestReportEngine::pdfTextReadsBackAsPrinted_data()
{
    QTest::addColumn<QString>("report"); // a delivered template, or "grid" for a printed list
    QTest::addColumn<QString>("text");
    const QStringList texts = {QStringLiteral("FH202612100001"), QStringLiteral("G1"), QStringLiteral("O'Neil"),
                               QStringLiteral("乙一人角户民"), QStringLiteral("全角：（一）、“二”；三！"),
                               QStringLiteral("大日月金入见长风"), QStringLiteral("华信科技1号楼B座"),
                               // 48 characters: wrapped or in a smaller font, never cut
                               QStringLiteral("北京长城国际贸易与电子信息技术咨询服务有限责任公司华南地区第一分公司深圳南山科技园办事处")};
    for (const char *report : {"fr_Envelop.frf", "fr_Label.frf", "fr_CustBasic.frf", "fr_Bills.frf", "grid"})
        for (const QString &text : texts)
            QTest::addRow("%s %s", report, qPrintable(text)) << QString::fromLatin1(report) << text;
}

// What a PDF says it shows is what it prints: its text, read back with pdftotext, holds
// the printed company name exactly (no radical look-alikes, no digit lost after a letter).
void TestReportEngine::pdfTextReadsBackAsPrinted()
{
    QFETCH(QString, report);
    QFETCH(QString, text);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("out.pdf"));
    QString error;
    if (report == QLatin1String("grid")) {
        GridTable table;
        table.title = QStringLiteral("客户列表");
        table.headers = {QStringLiteral("编号"), QStringLiteral("公司名称")};
        table.widths = {50, 200};
        table.rowCount = 1;
        // The grid has one row whose second column holds the text under test.
        table.cell = [&text](int, int column) { return column == 0 ? QStringLiteral("1") : text; };
        GridPages grid(table, {});
        QVERIFY2(exportPdf(grid, pdf, &error), qPrintable(error));
    } else {
        // The same text is given as the row's company and as the customer and bill-code named
        // values, so the text appears whichever of them a template prints.
        RowValues values({QVariantMap{{QStringLiteral("Company"), text}, {QStringLiteral("contactname"), QStringLiteral("王经理")},
                                      {QStringLiteral("GoodsName"), QStringLiteral("打印纸")}}});
        values.named.insert(QStringLiteral("custom.company"), text);
        values.named.insert(QStringLiteral("bill.billcode"), text);
        ReportRenderer renderer(deliveredTemplate(report), &values);
        QVERIFY2(exportPdf(renderer, pdf, &error), qPrintable(error));
    }
    QProcess reader;
    // The "-" argument makes pdftotext write to standard output, in UTF-8 because of -enc.
    reader.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // waitForFinished gives up after its default timeout and returns false, which fails the test.
    QVERIFY(reader.waitForFinished());
    // A text wrapped into two lines reads back as two lines.
    QString readBack = QString::fromUtf8(reader.readAllStandardOutput());
    // Removing all whitespace makes line breaks and spacing inserted by wrapping irrelevant;
    // spaces are removed from the expected text to match.
    readBack.remove(QRegularExpression(QStringLiteral("\\s")));
    QVERIFY2(readBack.contains(QString(text).remove(u' ')),
             qPrintable(QStringLiteral("printed %1, read back:\n%2").arg(text, readBack)));
}

// A text that does not fit even in the smallest size is cut with a mark, never unseen; a
// template may ask for the cut at once.
void TestReportEngine::longTextIsCutWithAMark()
{
    // The page image is the envelope at 8 px/mm, and the box is the company object's size in those
    // pixels, so fitting is measured as on that device.
    ReportDocument document = deliveredTemplate(QStringLiteral("fr_Envelop.frf"));
    const QString endless = QStringLiteral("很长的公司名称").repeated(100);
    RowValues values({QVariantMap{{QStringLiteral("Company"), endless}}});
    QImage page(220 * 8, 110 * 8, QImage::Format_RGB32);
    page.setDotsPerMeterX(int(8 / 0.001));
    page.setDotsPerMeterY(int(8 / 0.001));
    const ReportObject *company = document.object(QStringLiteral("Memo_Company"));
    QVERIFY(company);
    const double scale = dotsPerMm(&page);
    const QRectF box(0, 0, company->rect.width() * scale, company->rect.height() * scale);
    // 700 characters cannot fit even at the smallest size. The result is marked as cut, ends with
    // an ellipsis, and uses the object's minimum font size.
    const TextFit cut = fitText(endless, box, *company, &page);
    QVERIFY(cut.cut);
    QVERIFY(cut.text.endsWith(QChar(0x2026)));
    QCOMPARE(cut.font.pointSizeF(), company->minFontSize);
    // A name that fits two lines keeps the designed size when wrapping is enough.
    const TextFit shortName = fitText(QStringLiteral("华信科技"), box, *company, &page);
    QVERIFY(!shortName.cut);
    QCOMPARE(shortName.font.pointSizeF(), company->fontSize);
    // A copy set to Overflow::Cut cuts 42 characters at the designed size without trying smaller
    // sizes first.
    ReportObject immediate = *company;
    immediate.overflow = ReportObject::Overflow::Cut;
    const TextFit atOnce = fitText(QStringLiteral("很长的公司名称").repeated(6), box, immediate, &page);
    QVERIFY(atOnce.cut);
    QCOMPARE(atOnce.font.pointSizeF(), company->fontSize);
    // The rule goes into the template and comes back.
    immediate.minFontSize = 8;
    QString error;
    ReportDocument small;
    small.bands.push_back(Band{});
    small.bands.back().objects.push_back(immediate);
    const auto reread = read(write(small), &error);
    QVERIFY2(reread, qPrintable(error));
    QCOMPARE(int(reread->object(company->name)->overflow), int(ReportObject::Overflow::Cut));
    QCOMPARE(reread->object(company->name)->minFontSize, 8.0);
}

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
