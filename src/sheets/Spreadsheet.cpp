/*
 * Holds SheetData, the in-memory sheet that appendRow fills under row, column and cell limits. It
 * also has the .ods and .xls row readers, and helpers for decoding text, choosing a CSV delimiter
 * and writing general numbers. OdsReader streams content.xml out of the zip through
 * QXmlStreamReader and expands repeated rows only when asked. XlsReader walks FreeXL's active
 * sheet cell by cell. Both feed SheetReader::next, and readOds and readXls gather their rows with
 * collect.
 */
#include "Spreadsheet.h"
#include "SheetReading.h"
#include "SheetRows.h"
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
    // Rows and columns are 1-based; any position outside the stored cells reads as empty text.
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
    // A row past the end counts as blank.
    if (row < 1 || row > m_rows.size())
        return true;
    for (const QString &cell : m_rows.at(row - 1))
        if (!cell.isEmpty())
            return false;
    return true;
}

// Applies the same trimming and kind rules as SheetReader::next, so a row reads the same whichever
// path stored it.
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
    // m_cells is the running total over all stored rows.
    m_cells += cells.size();
    if (m_cells > MaxCells)
        throw SpreadsheetError(QStringLiteral("工作表太大或已损坏: 超过 %1 个单元格。").arg(MaxCells));
    // The sheet's width is its widest stored row.
    m_columns = std::max(m_columns, int(cells.size()));
    m_rows.append(std::move(cells));
    m_kinds.append(std::move(kinds));
}

// Drops the trailing rows that were stored empty, keeping m_kinds in step with m_rows.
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
    // depth starts at 1 for the <text:p> already read, so the loop stops right after that
    // element's end.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isStartElement()) {
            ++depth;
            if (xml.name() == QLatin1String("s")) {
                // A missing or zero text:c still gives one space; text:c="3" gives three.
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
    // Paragraphs are joined by '\n'. paragraphText consumes each <p> through its end, so depth
    // counts only the other elements.
    QString text;
    bool paragraphs = false;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // skipCurrentElement reads through the annotation's end, so depth is unchanged.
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
    // The kind follows the value type; the text stays as the paragraphs gave it unless a branch
    // below replaces it.
    const QStringView type = a.value(QLatin1String("office:value-type"));
    *kind = text.isEmpty() ? char(SheetData::Empty) : char(SheetData::Text);
    if (type == QLatin1String("float") || type == QLatin1String("currency") || type == QLatin1String("percentage")) {
        *kind = SheetData::Number;
        // A long whole number shown in scientific notation is read as its digits.
        bool ok = false;
        const double number = a.value(QLatin1String("office:value")).toDouble(&ok);
        // Only for float. Example: shown "1.23457E+11" with office:value "123456789012" becomes
        // "123456789012". Empty paragraphs also get the number's text.
        if (ok && (text.contains(QLatin1Char('E')) || text.isEmpty()) && type == QLatin1String("float"))
            text = Spreadsheet::generalNumber(number);
    } else if (type == QLatin1String("date")) {
        *kind = SheetData::Date;
        const QString value = a.value(QLatin1String("office:date-value")).toString();
        // The first 19 characters stop before fractional seconds or a zone.
        const QDateTime when = QDateTime::fromString(value.left(19), Qt::ISODate);
        // A value of ten characters or fewer (a date without a time) is shown as stored. A time of
        // midnight shows the date only.
        if (value.size() <= 10)
            text = value;
        else if (when.isValid())
            text = when.time() == QTime(0, 0) ? when.date().toString(QStringLiteral("yyyy-MM-dd"))
                                              : when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    } else if (type == QLatin1String("boolean")) {
        *kind = SheetData::Boolean;
        const auto v = a.value(QLatin1String("office:boolean-value"));
        // Any value other than "true" shows FALSE.
        text = v == QLatin1String("true") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    return text;
}

} // namespace

namespace {

// The first table of content.xml, row by row as the XML is unpacked; a row repeated
// (number-rows-repeated) is given that many times from the one list of cells.
class OdsReader : public SheetReader
{
public:
    // The members are initialised in declaration order: the zip opens before its entry, and the
    // entry before the XML reader reads it. Reordering those members would break this.
    explicit OdsReader(const QString &path)
        : m_path(path), m_zip(path), m_entry(m_zip.open(QStringLiteral("content.xml"))), m_xml(m_entry.get())
    {
    }

protected:
    bool read(SheetRow &row) override
    {
        if (m_finished)
            return false;
        // Repeats of the last row are served first, from the same cell lists.
        if (m_repeatLeft > 0) {
            --m_repeatLeft;
            row = {++m_number, m_cells, m_kinds};
            return true;
        }
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement()) {
                const QStringView name = m_xml.name();
                // The start of a second table ends the scan, so only the first sheet is read.
                if (name == QLatin1String("table")) {
                    if (++m_tables > 1)
                        break; // the first sheet only
                } else if (m_tables != 1) {
                    continue;
                } else if (name == QLatin1String("table-row")) {
                    // A missing attribute reads as 0 and is clamped to 1; a huge repeat is cut to
                    // MaxRepeat.
                    m_rowRepeat = std::clamp(m_xml.attributes().value(QLatin1String("table:number-rows-repeated")).toInt(), 1, MaxRepeat);
                    m_cells.clear();
                    m_kinds.clear();
                    m_pendingBlankCells = 0;
                } else if (name == QLatin1String("table-cell") || name == QLatin1String("covered-table-cell")) {
                    cell();
                }
            } else if (m_xml.isEndElement() && m_tables == 1 && m_xml.name() == QLatin1String("table-row")) {
                // Blank rows only advance the pending count. They move m_number only when a row
                // with text follows, so trailing blank rows give nothing. Example: a blank row
                // repeated 5 times, then a row with text, gives row 6.
                if (m_cells.isEmpty()) {
                    m_pendingBlankRows = std::min(m_pendingBlankRows + m_rowRepeat, MaxRepeat);
                } else {
                    m_number += m_pendingBlankRows;
                    m_pendingBlankRows = 0;
                    // Past the limits, the reader refuses the sheet rather than cut it short.
                    m_repeatLeft = m_rowRepeat - 1;
                    row = {++m_number, m_cells, m_kinds};
                    return true;
                }
            }
        }
        // When the scan ends, unzip failure, XML damage and a missing table are reported.
        // m_finished makes later calls return false at once.
        m_finished = true;
        if (m_entry->failed())
            fail(m_path, QStringLiteral("content.xml 无法解压。"));
        checkXml(m_xml, m_path, QStringLiteral("content.xml"));
        if (m_tables == 0)
            fail(m_path, QStringLiteral("文件中没有工作表。"));
        return false;
    }

private:
    void cell()
    {
        const auto a = m_xml.attributes();
        // A missing repeat counts once; a huge one is clamped to 16384.
        const int repeat = std::clamp(a.value(QLatin1String("table:number-columns-repeated")).toInt(), 1, 16384);
        char kind = char(SheetData::Empty);
        const QString text = shownCellText(a, cellParagraphs(m_xml), &kind);
        // Empty cells are held back, so trailing empty cells are never stored. Example: an empty
        // cell repeated 3 times, then "x", stores three empty cells and then "x".
        if (text.isEmpty()) {
            m_pendingBlankCells = std::min(m_pendingBlankCells + repeat, 16384);
            return;
        }
        for (int i = 0; i < m_pendingBlankCells; ++i) {
            m_cells.append(QString());
            m_kinds.append(char(SheetData::Empty));
        }
        m_pendingBlankCells = 0;
        // Stops at 16384 cells, however large the repeat.
        for (int i = 0; i < repeat && m_cells.size() < 16384; ++i) {
            m_cells.append(text);
            m_kinds.append(kind);
        }
    }

    QString m_path;
    ZipArchive m_zip;
    std::unique_ptr<SheetReading::ZipEntryDevice> m_entry;
    QXmlStreamReader m_xml;
    int m_tables = 0;
    bool m_finished = false;
    int m_number = 0; // of the last row given
    int m_pendingBlankRows = 0;
    int m_rowRepeat = 1;
    int m_repeatLeft = 0;
    QStringList m_cells;
    QByteArray m_kinds;
    int m_pendingBlankCells = 0;
};

} // namespace

std::unique_ptr<SheetReader> Spreadsheet::openOdsReader(const QString &path)
{
    return std::make_unique<OdsReader>(path);
}

SheetData Spreadsheet::readOds(const QString &path)
{
    return collect(*openOdsReader(path));
}

// ---------------------------------------------------------------- .xls

namespace {

// The active sheet of an Excel 97-2003 workbook, a row at a time through FreeXL.
class XlsReader : public SheetReader
{
public:
    explicit XlsReader(const QString &path) : m_path(path), m_handle(nullptr, freexl_close)
    {
        const void *handle = nullptr;
        if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) {
            // m_handle does not own the handle yet, so a handle from a failed open is closed here.
            if (handle)
                freexl_close(handle);
            fail(path, QStringLiteral("文件不是有效的Excel 97-2003工作簿。"));
        }
        // From here a throwing fail() still closes the handle, because the already-built m_handle
        // member is destroyed.
        m_handle.reset(handle);
        unsigned int sheetCount = 0;
        if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK || sheetCount == 0)
            fail(path, QStringLiteral("工作簿中没有工作表。"));
        // Sheet index 0 is selected.
        if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK
            || freexl_worksheet_dimensions(handle, &m_rows, &m_columns) != FREEXL_OK)
            fail(path, QStringLiteral("无法读取工作表。"));
    }

protected:
    bool read(SheetRow &row) override
    {
        // Returns every row up to the sheet's dimensions, blank ones included; next() skips them.
        if (m_row >= m_rows)
            return false;
        const unsigned int r = m_row++;
        // FreeXL rows are 0-based; row numbers are 1-based.
        row.number = int(r + 1);
        row.cells.clear();
        row.kinds.clear();
        for (unsigned short c = 0; c < m_columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(m_handle.get(), r, c, &cell) != FREEXL_OK)
                fail(m_path, QStringLiteral("第 %1 行第 %2 列无法读取。").arg(r + 1).arg(c + 1));
            QString text;
            // Cell types not handled below give empty text and the Empty kind.
            char kind = SheetData::Empty;
            switch (cell.type) {
            case FREEXL_CELL_INT:
                text = QString::number(cell.value.int_value);
                kind = SheetData::Number;
                break;
            case FREEXL_CELL_DOUBLE:
                text = Spreadsheet::generalNumber(cell.value.double_value);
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
                // A text ending in " 00:00:00" loses those 9 characters, so dates at midnight show
                // as dates only.
                if (text.endsWith(QLatin1String(" 00:00:00")))
                    text.chop(9);
                kind = SheetData::Date;
                break;
            }
            default:
                break;
            }
            row.cells.append(text);
            row.kinds.append(kind);
        }
        return true;
    }

private:
    QString m_path;
    std::unique_ptr<const void, int (*)(const void *)> m_handle;
    unsigned int m_rows = 0;
    unsigned short m_columns = 0;
    unsigned int m_row = 0;
};

} // namespace

std::unique_ptr<SheetReader> Spreadsheet::openXlsReader(const QString &path)
{
    return std::make_unique<XlsReader>(path);
}

SheetData Spreadsheet::readXls(const QString &path)
{
    return collect(*openXlsReader(path));
}

// ---------------------------------------------------------------- .csv

QString Spreadsheet::decodeText(const QByteArray &bytes)
{
    // A byte-order mark means UTF-8. Otherwise the bytes go through a strict UTF-8 decode, and if
    // that finds any error the whole input is decoded as GBK instead.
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
    // Counts the delimiters on the first line outside quotes. Tab wins only with more than the
    // commas and at least as many as the semicolons; semicolon wins only with more than the
    // commas; otherwise comma. Example: "a;b\tc" has 1 tab, 1 semicolon and no comma, which gives
    // tab.
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (QChar c : text) {
        // A quote toggles the quoted state, so a line break inside quotes does not end the scan.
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

// ---------------------------------------------------------------- any

QString Spreadsheet::generalNumber(double value)
{
    // Infinities and NaN take Qt's own text.
    if (!std::isfinite(value))
        return QString::number(value);
    // Whole numbers under 1e15 in magnitude are written as integers, so 3.0 gives "3". Others,
    // 1e20 among them, take the shortest 'g' form.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString Spreadsheet::fileFilter()
{
    // A file dialog filter: spreadsheet files first, then all files.
    return QStringLiteral("Excel文件 (*.xlsx *.xls *.ods *.csv);;所有文件 (*)");
}
