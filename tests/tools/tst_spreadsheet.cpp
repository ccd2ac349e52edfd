// Reading spreadsheet files as the import sees them: the text each cell shows, from files
// written by a real office program (fixtures/customers.* converted by LibreOffice from
// customers.fods) and from workbooks written here cell type by cell type.
#include "sheets/SheetRows.h"
#include "sheets/Spreadsheet.h"
#include "store/Gbk.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <xlsxwriter.h>
#include <zip.h>
#include <sys/resource.h>

class TestSpreadsheet : public QObject
{
    Q_OBJECT
private slots:
    void officeFiles_data();
    void officeFiles();
    void csvFiles_data();
    void csvFiles();
    void numberFormats_data();
    void numberFormats();
    void handWrittenXlsx_data();
    void handWrittenXlsx();
    void brokenFiles_data();
    void brokenFiles();
    void repeatBombsRefused_data();
    void repeatBombsRefused();
    void streamedCsv_data();
    void streamedCsv();
    void streamedCsvEncodingRefused_data();
    void streamedCsvEncodingRefused();
    void streamedXlsx_data();
    void streamedXlsx();
};

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(KEHU_FIXTURES "/") + name;
}

// The expected shown texts: one line per row, cells separated by tabs.
QList<QStringList> expected()
{
    QFile file(fixture(QStringLiteral("customers.expected.tsv")));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no expected texts");
    QList<QStringList> rows;
    for (const QByteArray &line : file.readAll().split('\n'))
        rows.append(QString::fromUtf8(line).split(QLatin1Char('\t')));
    while (!rows.isEmpty() && rows.last() == QStringList{QString()})
        rows.removeLast();
    return rows;
}

void compareWithExpected(const SheetData &sheet)
{
    const QList<QStringList> rows = expected();
    QCOMPARE(sheet.rowCount(), rows.size());
    QCOMPARE(sheet.columnCount(), 8);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 8; ++c)
            QVERIFY2(sheet.text(r + 1, c + 1) == rows.at(r).value(c),
                     qPrintable(QStringLiteral("row %1 column %2: \"%3\" instead of \"%4\"")
                                    .arg(r + 1).arg(c + 1).arg(sheet.text(r + 1, c + 1), rows.at(r).value(c))));
    QVERIFY(sheet.isBlankRow(4));
    QVERIFY(!sheet.isBlankRow(5));
}

// The expected rows as a delimited file.
QByteArray delimited(QChar delimiter)
{
    QString text;
    for (const QStringList &row : expected()) {
        QStringList cells;
        for (const QString &cell : row) {
            const bool quote = cell.contains(delimiter) || cell.contains(QLatin1Char('"'));
            cells.append(quote ? QLatin1Char('"') + QString(cell).replace(QLatin1String("\""), QLatin1String("\"\""))
                                     + QLatin1Char('"')
                               : cell);
        }
        text += cells.join(delimiter) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

} // namespace

void TestSpreadsheet::officeFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << "customers.xlsx";
    QTest::newRow("ods") << "customers.ods";
    QTest::newRow("xls") << "customers.xls";
}

// Text, a phone number stored as a number, long digits kept as text, dates, negative and
// fractional numbers, a merged title, a duplicate title, a blank row, empty cells and a
// text that looks like a formula.
void TestSpreadsheet::officeFiles()
{
    QFETCH(QString, file);
    compareWithExpected(Spreadsheet::read(fixture(file)));
    const SheetData sheet = Spreadsheet::read(fixture(file));
    QCOMPARE(sheet.kind(2, 3), SheetData::Number);
    QCOMPARE(sheet.kind(2, 4), SheetData::Date);
    QCOMPARE(sheet.kind(3, 3), SheetData::Text);
    QCOMPARE(sheet.kind(3, 2), SheetData::Empty);
}

void TestSpreadsheet::csvFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");

    const QByteArray comma = delimited(QLatin1Char(','));
    QTest::newRow("utf-8 with comma") << comma << 5 << 2 << 3 << "13800138000";
    QTest::newRow("utf-8 with byte order mark") << QByteArray("\xEF\xBB\xBF") + comma << 5 << 1 << 1 << "公司名称";
    QTest::newRow("gbk with semicolon") << Gbk::encode(QString::fromUtf8(delimited(QLatin1Char(';')))) << 5 << 3 << 1
                                        << "东方贸易";
    QTest::newRow("tab") << delimited(QLatin1Char('\t')) << 5 << 5 << 1 << "O'Neil & \"合伙\"";
    QTest::newRow("quoted delimiter") << QByteArray("a,b\n\"x,y\",z\n") << 2 << 2 << 1 << "x,y";
    QTest::newRow("doubled quote") << QByteArray("a\n\"say \"\"hi\"\"\"\n") << 2 << 2 << 1 << "say \"hi\"";
    QTest::newRow("line break in quotes") << QByteArray("a,b\n\"one\ntwo\",z\n") << 2 << 2 << 1 << "one\ntwo";
    QTest::newRow("no final line break") << QByteArray("a,b\n1,2") << 2 << 2 << 2 << "2";
    QTest::newRow("blank lines at the end") << QByteArray("a,b\n1,2\n\n\n") << 2 << 2 << 1 << "1";
    QTest::newRow("long digits stay text") << QByteArray("a\n12345678901234567890\n") << 2 << 2 << 1
                                           << "12345678901234567890";
    QTest::newRow("empty file") << QByteArray() << 0 << 1 << 1 << "";
}

void TestSpreadsheet::csvFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("客户.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const SheetData sheet = Spreadsheet::read(path);
    QCOMPARE(sheet.rowCount(), rows);
    QCOMPARE(sheet.text(row, column), text);
    if (rows == 5)
        compareWithExpected(sheet);
}

void TestSpreadsheet::numberFormats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format"); // empty: General
    QTest::addColumn<QString>("shown");

    QTest::newRow("general whole") << 13800138000.0 << "" << "13800138000";
    QTest::newRow("general fraction") << 12.5 << "" << "12.5";
    QTest::newRow("general negative") << -0.25 << "" << "-0.25";
    QTest::newRow("two decimals") << 1234.5 << "0.00" << "1234.50";
    QTest::newRow("thousands") << 1234567.0 << "#,##0" << "1,234,567";
    QTest::newRow("thousands and decimals") << -1234.5 << "#,##0.00" << "-1,234.50";
    QTest::newRow("percent") << 0.125 << "0%" << "13%";
    QTest::newRow("percent decimals") << 0.125 << "0.00%" << "12.50%";
    QTest::newRow("iso date") << 45356.0 << "yyyy-mm-dd" << "2024-03-05";
    QTest::newRow("chinese date") << 45356.0 << "yyyy\"年\"m\"月\"d\"日\"" << "2024-03-05";
    QTest::newRow("day before march 1900") << 59.0 << "yyyy-mm-dd" << "1900-02-28";
    QTest::newRow("date and time") << 45356.5 << "yyyy-mm-dd hh:mm" << "2024-03-05 12:00:00";
    QTest::newRow("time") << 0.75 << "hh:mm:ss" << "18:00:00";
    QTest::newRow("text format") << 42.0 << "@" << "42";
    QTest::newRow("coloured negative") << -3.0 << "[Red]0.0;[Blue]-0.0" << "-3.0";
}

// Numbers written by the workbook writer with a format, read back as the text they show.
void TestSpreadsheet::numberFormats()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("formats.xlsx")));
    lxw_workbook *book = workbook_new(path.constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *cellFormat = nullptr;
    if (!format.isEmpty()) {
        cellFormat = workbook_add_format(book);
        format_set_num_format(cellFormat, format.toUtf8().constData());
    }
    worksheet_write_string(sheet, 0, 0, "标题", nullptr);
    worksheet_write_number(sheet, 1, 0, value, cellFormat);
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);

    const SheetData read = Spreadsheet::read(dir.filePath(QStringLiteral("formats.xlsx")));
    QCOMPARE(read.rowCount(), 2);
    QCOMPARE(read.text(2, 1), shown);
}

void TestSpreadsheet::handWrittenXlsx_data()
{
    QTest::addColumn<QString>("prefix"); // namespace prefix of the sheet's elements
    QTest::newRow("plain") << "";
    QTest::newRow("prefixed") << "x:";
}

// Sheets as other programs write them: inline texts with character references, cells and
// rows without references, a formula with its cached text, a comment, an empty shared
// text cell; plain and with a namespace prefix the two readers of the sheet agree.
void TestSpreadsheet::handWrittenXlsx()
{
    QFETCH(QString, prefix);
    const QByteArray x = prefix.toLatin1();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hand.xlsx"));
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(zip);
    QList<QByteArray> keep;
    const auto add = [&](const char *name, const QByteArray &text) {
        keep.append(text);
        zip_source_t *source = zip_source_buffer(zip, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        QVERIFY(zip_file_add(zip, name, source, ZIP_FL_OVERWRITE) >= 0);
    };
    add("xl/workbook.xml",
        "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    add("xl/_rels/workbook.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Type=\"http://x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://x/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
    add("xl/sharedStrings.xml", "<" + x + "sst xmlns" + (x.isEmpty() ? "" : ":x") + "=\"s\"><" + x + "si><" + x + "t>共享</" + x
                                    + "t><" + x + "rPh><" + x + "t>gongxiang</" + x + "t></" + x + "rPh></" + x + "si></" + x + "sst>");
    add("xl/worksheets/sheet1.xml",
        "<?xml version=\"1.0\"?><" + x + "worksheet xmlns" + (x.isEmpty() ? "" : ":x") + "=\"s\"><" + x + "sheetData>"
        "<!-- written by hand -->"
        "<" + x + "row><" + x + "c t=\"inlineStr\"><" + x + "is><" + x + "t>&#x4E2D;&#25991;&lt;b&gt; &amp; 'q'</" + x + "t></" + x + "is></" + x + "c>"
        "<" + x + "c t=\"s\"><" + x + "v>0</" + x + "v></" + x + "c><" + x + "c t=\"s\"/></" + x + "row>"
        "<" + x + "row r=\"3\"><" + x + "c r=\"B3\" t=\"str\"><" + x + "f>A1&amp;\"x\"</" + x + "f><" + x + "v>结果</" + x + "v></" + x + "c>"
        "<" + x + "c r=\"D3\"><" + x + "v>13800138000</" + x + "v></" + x + "c><" + x + "c r=\"E3\" t=\"b\"><" + x + "v>1</" + x + "v></" + x + "c></" + x + "row>"
        "</" + x + "sheetData></" + x + "worksheet>");
    QCOMPARE(zip_close(zip), 0);

    const SheetData sheet = Spreadsheet::read(path);
    QCOMPARE(sheet.rowCount(), 3);
    QCOMPARE(sheet.columnCount(), 5);
    QCOMPARE(sheet.text(1, 1), QStringLiteral("中文<b> & 'q'"));
    QCOMPARE(sheet.text(1, 2), QStringLiteral("共享"));
    QCOMPARE(sheet.text(1, 3), QString());
    QVERIFY(sheet.isBlankRow(2));
    QCOMPARE(sheet.text(3, 2), QStringLiteral("结果"));
    QCOMPARE(sheet.text(3, 4), QStringLiteral("13800138000"));
    QCOMPARE(sheet.text(3, 5), QStringLiteral("TRUE"));
}

void TestSpreadsheet::brokenFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text named xlsx") << "a.xlsx" << QByteArray("公司名称,电话\n");
    QTest::newRow("empty xlsx") << "a.xlsx" << QByteArray();
    QTest::newRow("cut zip") << "a.xlsx" << QByteArray("PK\x03\x04\x14\x00\x00\x00", 8);
    QTest::newRow("text named ods") << "a.ods" << QByteArray("x");
    QTest::newRow("text named xls") << "a.xls" << QByteArray("公司名称\t电话\n");
    QTest::newRow("cut xls") << "a.xls" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}

// A file that is no spreadsheet is refused with a message naming it, never read as one.
void TestSpreadsheet::brokenFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QString message;
    try {
        Spreadsheet::read(file.fileName());
    } catch (const SpreadsheetError &error) {
        message = error.text();
    }
    QVERIFY2(message.contains(name), qPrintable(message));
}

namespace {

// An .ods file holding only content.xml with the given rows of the first table.
void writeOds(const QString &path, const QByteArray &rows)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(zip);
    const QByteArray content =
        "<?xml version=\"1.0\"?><office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\">"
        "<office:body><office:spreadsheet><table:table table:name=\"S\">" + rows +
        "</table:table></office:spreadsheet></office:body></office:document-content>";
    zip_source_t *source = zip_source_buffer(zip, content.constData(), zip_uint64_t(content.size()), 0);
    QVERIFY(zip_file_add(zip, "content.xml", source, ZIP_FL_OVERWRITE) >= 0);
    QCOMPARE(zip_close(zip), 0);
}

QByteArray odsRow(const QByteArray &text, int rowRepeat, int cellRepeat)
{
    QByteArray cell = "<table:table-cell table:number-columns-repeated=\"" + QByteArray::number(cellRepeat) + "\"";
    cell += text.isEmpty() ? QByteArray("/>") : "><text:p>" + text + "</text:p></table:table-cell>";
    return "<table:table-row table:number-rows-repeated=\"" + QByteArray::number(rowRepeat) + "\">" + cell
           + "</table:table-row>";
}

long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

void TestSpreadsheet::repeatBombsRefused_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<int>("rowCount"); // -1: refused as too large
    const QByteArray title = odsRow("公司名称", 1, 1);
    QTest::newRow("a billion rows of 16,384 cells") << title + odsRow("x", 1000000000, 16384) << -1;
    QTest::newRow("100,000 rows of 1,000 cells") << title + odsRow("x", 100000, 1000) << -1;
    QTest::newRow("text after a billion blank rows") << title + odsRow("", 1000000000, 1) + odsRow("x", 1, 1) << -1;
    QTest::newRow("trailing formatted rows") << title + odsRow("", 1000000000, 16384) << 1;
    QTest::newRow("many repeated rows within the limits") << title + odsRow("华信", 1000, 3) << 1001;
}

// A small file claiming huge repeats is refused as too large before memory grows; blank
// repeats at the end cost nothing.
void TestSpreadsheet::repeatBombsRefused()
{
    QFETCH(QByteArray, rows);
    QFETCH(int, rowCount);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bomb.ods"));
    writeOds(path, rows);
    const long before = peakKilobytes();
    QString message;
    int read = -1;
    try {
        read = Spreadsheet::read(path).rowCount();
    } catch (const SpreadsheetError &error) {
        message = error.text();
    }
    QCOMPARE(read, rowCount);
    if (rowCount < 0)
        QVERIFY2(message.contains(QStringLiteral("太大或已损坏")), qPrintable(message));
    QVERIFY2(peakKilobytes() - before < 1024 * 1024, qPrintable(QString::number(peakKilobytes() - before)));
}

namespace {

// The rows of a generated sheet, for the streaming readers to be compared with: many
// more than fit in one piece the readers unpack or decode at a time (a megabyte), with
// the awkward texts spread over the whole, so that some fall on the seams.
QList<QStringList> streamedRows(int count)
{
    QList<QStringList> rows{{QStringLiteral("公司名称"), QStringLiteral("电话"), QStringLiteral("备注")}};
    for (int r = 2; r <= count; ++r) {
        QString note = QStringLiteral("第%1行的备注,内容稍长一些以便占满更多的字节").arg(r);
        if (r % 7 == 0)
            note = QStringLiteral("两行\n备注 %1").arg(r);           // a line break inside quotes
        if (r % 11 == 0)
            note = QStringLiteral("说\"好\"的, %1").arg(r);           // quotes and the delimiter inside quotes
        if (r % 13 == 0)
            note = QStringLiteral("回车换行\r\n在引号里 %1").arg(r);
        rows.append({QStringLiteral("华信科技%1有限公司").arg(r), r % 5 == 0 ? QString() : QString::number(13800000000LL + r), note});
    }
    return rows;
}

QByteArray csvOf(const QList<QStringList> &rows)
{
    QString text;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (const QString &cell : row)
            cells.append(cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('\n'))
                             ? QLatin1Char('"') + QString(cell).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"')
                             : cell);
        text += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

// Reads every row through the streaming reader; the rows must come back as written.
void compareStreamed(SheetReader &reader, const QList<QStringList> &rows)
{
    SheetRow row;
    int given = 0;
    while (reader.next(row)) {
        ++given;
        QCOMPARE(row.number, given);
        QStringList want = rows.value(row.number - 1);
        while (!want.isEmpty() && want.constLast().isEmpty())
            want.removeLast();
        if (row.cells != want)
            QFAIL(qPrintable(QStringLiteral("row %1: %2 instead of %3").arg(row.number).arg(row.cells.join(u'|'), want.join(u'|'))));
    }
    QCOMPARE(given, int(rows.size()));
    // One row at a time, whatever the length of the file.
    QCOMPARE(reader.mostRowsHeld(), 1);
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return file.fileName();
}

} // namespace

void TestSpreadsheet::streamedCsv_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::newRow("utf-8") << "utf-8";
    QTest::newRow("utf-8 with byte order mark") << "bom";
    QTest::newRow("gbk") << "gbk";
}

// A delimited file of some megabytes read record by record comes back as written, its
// quoted line breaks, quotes and delimiters whole wherever the blocks it is read in end.
void TestSpreadsheet::streamedCsv()
{
    QFETCH(QString, encoding);
    const QList<QStringList> rows = streamedRows(40000);
    QByteArray bytes = csvOf(rows);
    if (encoding == QLatin1String("bom"))
        bytes.prepend("\xEF\xBB\xBF");
    else if (encoding == QLatin1String("gbk"))
        bytes = Gbk::encode(QString::fromUtf8(bytes));
    QVERIFY(bytes.size() > 2 * 1024 * 1024); // several blocks
    QTemporaryDir dir;
    const std::unique_ptr<SheetReader> reader = Spreadsheet::openReader(writeFile(dir, QStringLiteral("客户.csv"), bytes));
    compareStreamed(*reader, rows);
}

void TestSpreadsheet::streamedCsvEncodingRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QByteArray utf8;
    for (int line = 1; line <= 30000; ++line)
        utf8 += QStringLiteral("华信科技%1,%2,备注\n").arg(line).arg(line).toUtf8();
    const QByteArray gbk = Gbk::encode(QString::fromUtf8(utf8));
    const QByteArray gbkLine = Gbk::encode(QStringLiteral("东方贸易,1,备注\n"));
    const auto lineStart = [](const QByteArray &bytes, int line) {
        qsizetype at = 0;
        for (int n = 1; n < line; ++n)
            at = bytes.indexOf('\n', at) + 1;
        return at;
    };
    QTest::newRow("a GBK line far into a UTF-8 file")
        << QByteArray(utf8).insert(lineStart(utf8, 29000), gbkLine)
        << "无法读取文件 \"客户.csv\": 文件中的文字编码不一致: 第 1 行是 UTF-8 编码,第 29000 行不是。请把文件另存为 UTF-8 编码后再导入。";
    QTest::newRow("stray bytes far into a GBK file")
        << QByteArray(gbk).insert(lineStart(gbk, 25000) + 4, "ab,\xFF")
        << "无法读取文件 \"客户.csv\": 文件的编码无法识别: 第 25000 行第 2 列含有既不是 UTF-8 也不是 GBK 的文字。请把文件另存为 UTF-8 编码后再导入。";
    QTest::newRow("a GBK line far into a file with a byte order mark")
        << "\xEF\xBB\xBF" + QByteArray(utf8).insert(lineStart(utf8, 20000), gbkLine)
        << "无法读取文件 \"客户.csv\": 文件的编码无法识别: 第 20000 行第 1 列含有既不是 UTF-8 也不是 GBK 的文字。请把文件另存为 UTF-8 编码后再导入。";
}

// The encoding is decided over the whole file before the first row is given: a file of
// two encodings is refused at its opening, naming the lines, however far apart they lie.
void TestSpreadsheet::streamedCsvEncodingRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("客户.csv"), bytes);
    QString refused;
    try {
        Spreadsheet::openReader(path);
    } catch (const SpreadsheetError &error) {
        refused = error.text();
    }
    QCOMPARE(refused, message);
}

namespace {

// An .xlsx written the way spreadsheet programs do, by hand: shared texts and inline
// texts, numbers, empty cells written and left out, rows left out. `late` puts text in a
// CDATA section into a row far down, where only a later piece of the sheet shows it.
QString writeStreamedXlsx(const QTemporaryDir &dir, const QList<QStringList> &rows, bool late, qsizetype *sheetBytes)
{
    const QString path = dir.filePath(QStringLiteral("客户.xlsx"));
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    static QList<QByteArray> keep;
    keep.clear();
    const auto add = [&](const char *name, const QByteArray &text) {
        keep.append(text);
        zip_source_t *source = zip_source_buffer(zip, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        zip_file_add(zip, name, source, ZIP_FL_OVERWRITE);
    };
    add("xl/workbook.xml",
        "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    add("xl/_rels/workbook.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Type=\"http://x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://x/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
    QByteArray shared = "<?xml version=\"1.0\"?><sst xmlns=\"s\">";
    QByteArray sheet = "<?xml version=\"1.0\"?><worksheet xmlns=\"s\"><sheetData>";
    int strings = 0;
    QHash<QString, int> indexOf;
    const auto escaped = [](const QString &text) { return text.toHtmlEscaped().toUtf8(); };
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &cells = rows.at(r);
        if (cells.isEmpty())
            continue; // a row left out
        sheet += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int c = 0; c < cells.size(); ++c) {
            const QByteArray ref = QByteArray(1, char('A' + c)) + QByteArray::number(r + 1);
            const QString &text = cells.at(c);
            if (text.isEmpty()) {
                if (r % 2)
                    sheet += "<c r=\"" + ref + "\" s=\"0\"/>"; // an empty cell written, formatted
                continue;
            }
            bool number = false;
            text.toLongLong(&number);
            if (number)
                sheet += "<c r=\"" + ref + "\"><v>" + text.toUtf8() + "</v></c>";
            else if (late && r == rows.size() - 300 && c == 0)
                sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t><![CDATA[" + text.toUtf8() + "]]></t></is></c>";
            else if (c == 2)
                sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + escaped(text) + "</t></is></c>";
            else {
                if (!indexOf.contains(text)) { // each text once, as spreadsheet programs write them
                    indexOf.insert(text, strings++);
                    shared += "<si><t>" + escaped(text) + "</t></si>";
                }
                sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(indexOf.value(text)) + "</v></c>";
            }
        }
        sheet += "</row>";
    }
    add("xl/sharedStrings.xml", shared + "</sst>");
    add("xl/worksheets/sheet1.xml", sheet + "</sheetData></worksheet>");
    *sheetBytes = keep.last().size();
    zip_close(zip);
    return path;
}

} // namespace

void TestSpreadsheet::streamedXlsx_data()
{
    QTest::addColumn<bool>("late");
    QTest::addColumn<bool>("spilled"); // the shared texts past the first 64 KB in a file
    QTest::newRow("plain") << false << false;
    QTest::newRow("CDATA far down") << true << false;
    QTest::newRow("shared texts in a temporary file") << false << true;
    QTest::newRow("shared texts in a file, CDATA far down") << true << true;
}

// A sheet of some megabytes unpacked piece by piece comes back as written: shared and
// inline texts, empty cells and left-out rows; a CDATA section met only far down sends
// the reading to the general XML reader without giving a row twice.
void TestSpreadsheet::streamedXlsx()
{
    QFETCH(bool, late);
    QFETCH(bool, spilled);
    // Small pages and few of them, so that texts lie across pages and pages are dropped.
    if (spilled)
        Spreadsheet::setSharedTextsHeld(64 * 1024, 1000, 3);
    const auto restore = qScopeGuard([] { Spreadsheet::setSharedTextsHeld(16 << 20); });
    QList<QStringList> rows = streamedRows(30000);
    for (int r = 1; r < rows.size(); ++r) {
        if (r % 97 == 0)
            rows[r] = {}; // left out of the file: a blank row
        for (QString &cell : rows[r])
            cell.replace(QLatin1String("\r\n"), QLatin1String("\n")); // XML reads a CR LF as LF
        if (r % 50 == 3 && !rows[r].isEmpty())
            rows[r][0] = rows[1][0]; // a text used again far down
    }
    QTemporaryDir dir;
    qsizetype sheetBytes = 0;
    const QString path = writeStreamedXlsx(dir, rows, late, &sheetBytes);
    QVERIFY(sheetBytes > 3 * 1024 * 1024); // unpacked in several pieces
    const std::unique_ptr<SheetReader> reader = Spreadsheet::openReader(path);
    SheetRow row;
    int given = 0, previous = 0;
    while (reader->next(row)) {
        ++given;
        QVERIFY2(row.number > previous, qPrintable(QString::number(row.number)));
        previous = row.number;
        QStringList want = rows.value(row.number - 1);
        while (!want.isEmpty() && want.constLast().isEmpty())
            want.removeLast();
        if (row.cells != want)
            QFAIL(qPrintable(QStringLiteral("row %1: %2 instead of %3").arg(row.number).arg(row.cells.join(u'|'), want.join(u'|'))));
    }
    QCOMPARE(given, int(std::count_if(rows.cbegin(), rows.cend(), [](const QStringList &r) { return !r.isEmpty(); })));
    QCOMPARE(reader->mostRowsHeld(), 1);
}

QTEST_GUILESS_MAIN(TestSpreadsheet)
#include "tst_spreadsheet.moc"
