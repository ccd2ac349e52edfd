#include "Spreadsheet.h"
#include "SheetReading.h"
#include "ZipArchive.h"
#include "store/Gbk.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <cmath>
#include <cstring>
#include <freexl.h>
#include <memory>
#include <zip.h>

// ---------------------------------------------------------------- SheetData

QString SheetData::text(int row, int column) const
{
    if (row < 1 || row > m_rows.size())
        return {};
    const QStringList &cells = m_rows.at(row - 1);
    return column >= 1 && column <= cells.size() ? cells.at(column - 1) : QString();
}

SheetData::Kind SheetData::kind(int row, int column) const
{
    if (row < 1 || row > m_kinds.size())
        return Empty;
    const QByteArray &kinds = m_kinds.at(row - 1);
    return column >= 1 && column <= kinds.size() ? Kind(kinds.at(column - 1)) : Empty;
}

bool SheetData::isBlankRow(int row) const
{
    if (row < 1 || row > m_rows.size())
        return true;
    for (const QString &cell : m_rows.at(row - 1))
        if (!cell.isEmpty())
            return false;
    return true;
}

void SheetData::appendRow(QStringList cells, QByteArray kinds)
{
    // A row repeated many times (an .ods row with number-rows-repeated) arrives as one
    // shared list: it is only written to where it must change, so the repeats share it.
    while (!cells.isEmpty() && cells.constLast().isEmpty())
        cells.removeLast();
    if (kinds.size() != cells.size())
        kinds.resize(cells.size(), char(Empty));
    for (int i = 0; i < cells.size(); ++i)
        if (cells.at(i).isEmpty() && kinds.at(i) != char(Empty))
            kinds[i] = char(Empty);
    // The limits of a spreadsheet program's own sheets, and a bound on the cells held,
    // checked before the row is kept: a small file that claims a billion repeated rows or
    // cells is refused instead of filling the memory.
    if (m_rows.size() >= MaxRows)
        throw SpreadsheetError(QStringLiteral("工作表太大或已损坏: 超过 %1 行。").arg(MaxRows));
    if (cells.size() > MaxColumns)
        throw SpreadsheetError(QStringLiteral("工作表太大或已损坏: 超过 %1 列。").arg(MaxColumns));
    m_cells += cells.size();
    if (m_cells > MaxCells)
        throw SpreadsheetError(QStringLiteral("工作表太大或已损坏: 超过 %1 个单元格。").arg(MaxCells));
    m_columns = std::max(m_columns, int(cells.size()));
    m_rows.append(std::move(cells));
    m_kinds.append(std::move(kinds));
}

void SheetData::finish()
{
    while (!m_rows.isEmpty() && m_rows.last().isEmpty()) {
        m_rows.removeLast();
        m_kinds.removeLast();
    }
}

using SheetReading::checkXml;
using SheetReading::fail;
using SheetReading::ZipArchive;

// ---------------------------------------------------------------- .ods

namespace {

// The text of a <text:p> element: its text, spans, spaces (<text:s text:c="n"/>), tabs
// and line breaks.
void paragraphText(QXmlStreamReader &xml, QString &text)
{
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isStartElement()) {
            ++depth;
            if (xml.name() == QLatin1String("s")) {
                const int n = xml.attributes().value(QLatin1String("text:c")).toInt();
                text += QString(std::max(1, n), QLatin1Char(' '));
            } else if (xml.name() == QLatin1String("tab")) {
                text += QLatin1Char('\t');
            } else if (xml.name() == QLatin1String("line-break")) {
                text += QLatin1Char('\n');
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
}

// Repeats are limited so that a sheet of a million empty formatted rows costs nothing.
constexpr int MaxRepeat = 1048576;

// The paragraphs of the cell the reader is at, one line each, up to the cell's end.
QString cellParagraphs(QXmlStreamReader &xml)
{
    QString text;
    bool paragraphs = false;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("annotation")) {
                xml.skipCurrentElement(); // a comment is not what the cell shows
            } else if (xml.name() == QLatin1String("p")) {
                if (paragraphs)
                    text += QLatin1Char('\n');
                paragraphs = true;
                paragraphText(xml, text);
            } else {
                ++depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return text;
}

// What a cell shows, from its paragraphs and its value type, and its kind.
QString shownCellText(const QXmlStreamAttributes &a, QString text, char *kind)
{
    const QStringView type = a.value(QLatin1String("office:value-type"));
    *kind = text.isEmpty() ? char(SheetData::Empty) : char(SheetData::Text);
    if (type == QLatin1String("float") || type == QLatin1String("currency") || type == QLatin1String("percentage")) {
        *kind = SheetData::Number;
        // A long whole number shown in scientific notation is read as its digits.
        bool ok = false;
        const double number = a.value(QLatin1String("office:value")).toDouble(&ok);
        if (ok && (text.contains(QLatin1Char('E')) || text.isEmpty()) && type == QLatin1String("float"))
            text = Spreadsheet::generalNumber(number);
    } else if (type == QLatin1String("date")) {
        *kind = SheetData::Date;
        const QString value = a.value(QLatin1String("office:date-value")).toString();
        const QDateTime when = QDateTime::fromString(value.left(19), Qt::ISODate);
        if (value.size() <= 10)
            text = value;
        else if (when.isValid())
            text = when.time() == QTime(0, 0) ? when.date().toString(QStringLiteral("yyyy-MM-dd"))
                                              : when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    } else if (type == QLatin1String("boolean")) {
        *kind = SheetData::Boolean;
        const auto v = a.value(QLatin1String("office:boolean-value"));
        text = v == QLatin1String("true") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    return text;
}

} // namespace

SheetData Spreadsheet::readOds(const QString &path)
{
    const ZipArchive zip(path);
    QXmlStreamReader xml(zip.read(QStringLiteral("content.xml")));
    SheetData sheet;
    int tables = 0;
    int pendingBlankRows = 0;
    QStringList cells;
    QByteArray kinds;
    int pendingBlankCells = 0;
    int rowRepeat = 1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("table")) {
                if (++tables > 1)
                    break; // the first sheet only
            } else if (tables != 1) {
                continue;
            } else if (name == QLatin1String("table-row")) {
                rowRepeat = std::clamp(xml.attributes().value(QLatin1String("table:number-rows-repeated")).toInt(), 1, MaxRepeat);
                cells.clear();
                kinds.clear();
                pendingBlankCells = 0;
            } else if (name == QLatin1String("table-cell") || name == QLatin1String("covered-table-cell")) {
                const auto a = xml.attributes();
                const int repeat = std::clamp(a.value(QLatin1String("table:number-columns-repeated")).toInt(), 1, 16384);
                char kind = char(SheetData::Empty);
                const QString text = shownCellText(a, cellParagraphs(xml), &kind);
                if (text.isEmpty()) {
                    pendingBlankCells = std::min(pendingBlankCells + repeat, 16384);
                } else {
                    for (int i = 0; i < pendingBlankCells; ++i) {
                        cells.append(QString());
                        kinds.append(char(SheetData::Empty));
                    }
                    pendingBlankCells = 0;
                    for (int i = 0; i < repeat && cells.size() < 16384; ++i) {
                        cells.append(text);
                        kinds.append(kind);
                    }
                }
            }
        } else if (xml.isEndElement() && tables == 1 && xml.name() == QLatin1String("table-row")) {
            if (cells.isEmpty()) {
                pendingBlankRows = std::min(pendingBlankRows + rowRepeat, MaxRepeat);
            } else {
                for (int i = 0; i < pendingBlankRows; ++i)
                    sheet.appendRow({}, {});
                pendingBlankRows = 0;
                // Past the limits, appendRow refuses the sheet rather than cut it short.
                for (int i = 0; i < rowRepeat; ++i)
                    sheet.appendRow(cells, kinds);
            }
        }
    }
    checkXml(xml, path, QStringLiteral("content.xml"));
    if (tables == 0)
        fail(path, QStringLiteral("文件中没有工作表。"));
    sheet.finish();
    return sheet;
}

// ---------------------------------------------------------------- .xls

SheetData Spreadsheet::readXls(const QString &path)
{
    const void *handle = nullptr;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        fail(path, QStringLiteral("文件不是有效的Excel 97-2003工作簿。"));
    }
    const std::unique_ptr<const void, int (*)(const void *)> closer(handle, freexl_close);
    unsigned int sheetCount = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK || sheetCount == 0)
        fail(path, QStringLiteral("工作簿中没有工作表。"));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        fail(path, QStringLiteral("无法读取工作表。"));
    SheetData sheet;
    for (unsigned int r = 0; r < rows; ++r) {
        QStringList cells;
        QByteArray kinds;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK)
                fail(path, QStringLiteral("第 %1 行第 %2 列无法读取。").arg(r + 1).arg(c + 1));
            QString text;
            char kind = SheetData::Empty;
            switch (cell.type) {
            case FREEXL_CELL_INT:
                text = QString::number(cell.value.int_value);
                kind = SheetData::Number;
                break;
            case FREEXL_CELL_DOUBLE:
                text = generalNumber(cell.value.double_value);
                kind = SheetData::Number;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                text = QString::fromUtf8(cell.value.text_value);
                kind = SheetData::Text;
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                text = QString::fromUtf8(cell.value.text_value);
                if (text.endsWith(QLatin1String(" 00:00:00")))
                    text.chop(9);
                kind = SheetData::Date;
                break;
            }
            default:
                break;
            }
            cells.append(text);
            kinds.append(kind);
        }
        sheet.appendRow(std::move(cells), std::move(kinds));
    }
    sheet.finish();
    return sheet;
}

// ---------------------------------------------------------------- .csv

QString Spreadsheet::decodeText(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(view.sliced(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (!utf8.hasError())
        return text;
    return Gbk::decode(bytes);
}

QChar Spreadsheet::csvDelimiter(QStringView text)
{
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            break;
        else if (c == QLatin1Char(','))
            ++commas;
        else if (c == QLatin1Char(';'))
            ++semicolons;
        else if (c == QLatin1Char('\t'))
            ++tabs;
    }
    if (tabs > commas && tabs >= semicolons)
        return QLatin1Char('\t');
    if (semicolons > commas)
        return QLatin1Char(';');
    return QLatin1Char(',');
}

namespace {

// The 1-based line and field of a byte offset, counting the delimiter bytes before it on
// its line (',', ';' and tab are single bytes in UTF-8 and GBK alike).
QString placeOf(const QByteArray &bytes, qsizetype offset)
{
    const qsizetype lineStart = bytes.lastIndexOf('\n', offset - 1) + 1;
    const int line = int(bytes.left(offset).count('\n')) + 1;
    const QByteArray before = bytes.mid(lineStart, offset - lineStart);
    const int field = 1 + int(std::max({before.count(','), before.count(';'), before.count('\t')}));
    return QStringLiteral("第 %1 行第 %2 列").arg(line).arg(field);
}

} // namespace

QString Spreadsheet::decodeCsvText(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    const bool bom = view.startsWith("\xEF\xBB\xBF");
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bom ? view.sliced(3) : view);
    if (!utf8.hasError())
        return text;
    // Not UTF-8 throughout: the whole file must then read as GBK; a file of both is
    // refused rather than stored half garbled. (UTF-8 Chinese also decodes as GBK, into
    // other characters, so a line that is valid UTF-8 with text beyond ASCII, in a file
    // that is not, is taken for a mixed file: Chinese in GBK is almost never valid UTF-8.)
    qsizetype bad = 0;
    if (!bom) {
        qsizetype utf8Line = -1, otherLine = -1; // byte offsets of the first such lines
        for (qsizetype at = 0; at < bytes.size() && (utf8Line < 0 || otherLine < 0);) {
            const qsizetype next = bytes.indexOf('\n', at) < 0 ? bytes.size() : bytes.indexOf('\n', at) + 1;
            const QByteArrayView line = view.sliced(at, next - at);
            if (std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
                QStringDecoder probe(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                const QString decoded = probe.decode(line); // decoding happens on conversion to QString
                qsizetype &first = probe.hasError() ? otherLine : utf8Line;
                if (first < 0)
                    first = at;
            }
            at = next;
        }
        if (utf8Line >= 0 && otherLine >= 0)
            throw SpreadsheetError(QStringLiteral("文件中的文字编码不一致: 第 %1 行是 UTF-8 编码,第 %2 行不是。"
                                                  "请把文件另存为 UTF-8 编码后再导入。")
                                       .arg(bytes.left(utf8Line).count('\n') + 1)
                                       .arg(bytes.left(otherLine).count('\n') + 1));
        if (Gbk::decodeStrict(bytes, &text, &bad))
            return text;
    }
    if (bom) {
        QStringDecoder probe(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        bad = 3;
        while (bad < bytes.size()) {
            const qsizetype end = std::min(bytes.size(), bytes.indexOf('\n', bad) < 0 ? bytes.size() : bytes.indexOf('\n', bad) + 1);
            const QString decoded = probe.decode(view.sliced(bad, end - bad));
            if (probe.hasError())
                break;
            bad = end;
        }
    }
    throw SpreadsheetError(QStringLiteral("文件的编码无法识别: %1含有既不是 UTF-8 也不是 GBK 的文字。请把文件另存为 UTF-8 编码后再导入。")
                               .arg(placeOf(bytes, bad)));
}

SheetData Spreadsheet::parseCsv(const QByteArray &bytes)
{
    const QString text = decodeCsvText(bytes);
    const QChar delimiter = csvDelimiter(text);
    SheetData sheet;
    QStringList cells;
    QString cell;
    bool quoted = false;    // inside a quoted field
    bool wasQuoted = false; // the field began with a quote
    int line = 1, quoteLine = 0, quoteField = 0;
    const qsizetype n = text.size();
    auto endCell = [&] {
        cells.append(cell);
        cell.clear();
        wasQuoted = false;
    };
    auto endRow = [&] {
        endCell();
        QByteArray kinds(cells.size(), char(SheetData::Text));
        sheet.appendRow(std::move(cells), std::move(kinds));
        cells = {};
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"') && cell.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
            quoteLine = line;
            quoteField = int(cells.size()) + 1;
        } else if (c == delimiter) {
            endCell();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRow();
            ++line;
        } else {
            cell += c;
        }
    }
    // A quote never closed would take the rest of the file into one field.
    if (quoted)
        throw SpreadsheetError(QStringLiteral("第 %1 行第 %2 列的引号没有结束,文件可能已损坏。").arg(quoteLine).arg(quoteField));
    if (!cell.isEmpty() || !cells.isEmpty() || wasQuoted)
        endRow();
    sheet.finish();
    return sheet;
}

SheetData Spreadsheet::readCsv(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path, file.errorString());
    try {
        return parseCsv(file.readAll());
    } catch (const SpreadsheetError &error) {
        fail(path, error.text());
    }
}

// ---------------------------------------------------------------- any

QString Spreadsheet::generalNumber(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString Spreadsheet::fileFilter()
{
    return QStringLiteral("Excel文件 (*.xlsx *.xls *.ods *.csv);;所有文件 (*)");
}

SheetData Spreadsheet::read(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        fail(path, QStringLiteral("文件不存在。"));
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm"))
        return readXlsx(path);
    if (suffix == QLatin1String("ods"))
        return readOds(path);
    if (suffix == QLatin1String("xls"))
        return readXls(path);
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt"))
        return readCsv(path);
    // Any other name: by the first bytes.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path, file.errorString());
    const QByteArray head = file.peek(8);
    if (head.startsWith("PK\x03\x04"))
        return ZipArchive(path).contains(QStringLiteral("content.xml")) ? readOds(path) : readXlsx(path);
    if (head.startsWith("\xD0\xCF\x11\xE0"))
        return readXls(path);
    return parseCsv(file.readAll());
}
