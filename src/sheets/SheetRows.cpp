/*
 * Streams sheet rows. SheetReader::next normalises each row that a format reader's read() returns
 * and enforces the SheetData limits, and Spreadsheet::collect gathers the rows into a SheetData.
 * SheetSource opens either a MemoryReader over a shared in-memory sheet or a file reader, which
 * openReader chooses by suffix or by leading bytes. For delimited text, LineBlocks feeds
 * CsvReader. Its constructor reads the whole file once to settle the encoding and again for the
 * delimiter, then rewinds, and read() scans the decoded blocks record by record, carrying quote
 * and cell state across block boundaries.
 */
#include "SheetRows.h"
#include "SheetReading.h"
#include "ZipArchive.h"
#include "store/Gbk.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

using SheetReading::fail;

// ---------------------------------------------------------------- SheetReader

bool SheetReader::next(SheetRow &row)
{
    // Rows that are empty after trimming are skipped here, so callers never receive a blank row.
    while (read(row)) {
        // As SheetData keeps a row: without trailing empty cells, a kind for each cell and
        // no kind for an empty one; the same limits, checked as the rows come.
        while (!row.cells.isEmpty() && row.cells.constLast().isEmpty())
            row.cells.removeLast();
        // Pads the kinds with Empty, or cuts them, so there is exactly one kind per kept cell.
        if (row.kinds.size() != row.cells.size())
            row.kinds.resize(row.cells.size(), char(SheetData::Empty));
        if (row.cells.isEmpty())
            continue;
        for (int i = 0; i < row.cells.size(); ++i)
            if (row.cells.at(i).isEmpty() && row.kinds.at(i) != char(SheetData::Empty))
                row.kinds[i] = char(SheetData::Empty);
        // The check uses the row number, not a count, so a row far down exceeds the limit even
        // when the rows before it were blank.
        if (row.number > SheetData::MaxRows)
            throw SpreadsheetError(QStringLiteral("工作表太大或已损坏: 超过 %1 行。").arg(SheetData::MaxRows));
        if (row.cells.size() > SheetData::MaxColumns)
            throw SpreadsheetError(QStringLiteral("工作表太大或已损坏: 超过 %1 列。").arg(SheetData::MaxColumns));
        // m_cells adds up over every row this reader returns. A reader that passes MaxCells throws
        // partway through, after earlier rows have already been handed out.
        m_cells += row.cells.size();
        if (m_cells > SheetData::MaxCells)
            throw SpreadsheetError(QStringLiteral("工作表太大或已损坏: 超过 %1 个单元格。").arg(SheetData::MaxCells));
        return true;
    }
    return false;
}

// Reader row numbers can skip blank rows. Example: rows 1 and 4 arrive; after row 1, rowCount goes
// 1→2→3 with empty rows, then row 4 is appended at index 4.
SheetData Spreadsheet::collect(SheetReader &reader)
{
    SheetData sheet;
    SheetRow row;
    while (reader.next(row)) {
        while (sheet.rowCount() < row.number - 1)
            sheet.appendRow({}, {});
        sheet.appendRow(std::move(row.cells), std::move(row.kinds));
        // Resets the moved-from row so the next read starts from a default row.
        row = {};
    }
    // Drops the trailing empty rows, including any padding that was not followed by a real row.
    sheet.finish();
    return sheet;
}

namespace {

// The rows of a sheet in memory.
class MemoryReader : public SheetReader
{
public:
    explicit MemoryReader(std::shared_ptr<const SheetData> sheet) : m_sheet(std::move(sheet)) {}

protected:
    bool read(SheetRow &row) override
    {
        // m_row is the 1-based number of the last row examined; blank rows are skipped here
        // already.
        while (m_row < m_sheet->rowCount()) {
            ++m_row;
            if (m_sheet->isBlankRow(m_row))
                continue;
            row.number = m_row;
            row.cells.clear();
            row.kinds.clear();
            // Returns every column up to the sheet's width; next() trims the trailing empty ones.
            for (int column = 1; column <= m_sheet->columnCount(); ++column) {
                row.cells.append(m_sheet->text(m_row, column));
                row.kinds.append(char(m_sheet->kind(m_row, column)));
            }
            return true;
        }
        return false;
    }

private:
    std::shared_ptr<const SheetData> m_sheet;
    int m_row = 0;
};

} // namespace

// ---------------------------------------------------------------- SheetSource

SheetSource::SheetSource(const SheetData &sheet) : m_sheet(std::make_shared<const SheetData>(sheet)) {}

// A file source holds only the path, and its m_sheet stays null.
SheetSource SheetSource::file(const QString &path)
{
    SheetSource source;
    source.m_path = path;
    return source;
}

// Three cases: a sheet in memory; a default source with no path, which reads as an empty sheet
// with no rows; or a file, reopened on every call.
std::unique_ptr<SheetReader> SheetSource::open() const
{
    if (m_sheet)
        return std::make_unique<MemoryReader>(m_sheet);
    if (m_path.isEmpty())
        return std::make_unique<MemoryReader>(std::make_shared<const SheetData>());
    return Spreadsheet::openReader(m_path);
}

QStringList SheetSource::firstRow() const
{
    const std::unique_ptr<SheetReader> reader = open();
    SheetRow row;
    // If the first nonblank row is not row 1, the sheet has no titles and the result is empty.
    if (reader->next(row) && row.number == 1)
        return row.cells;
    return {};
}

// ---------------------------------------------------------------- .csv

namespace {

// A delimited file's bytes in blocks of whole lines (each ending with '\n', the last one
// perhaps not), read a megabyte at a time.
class LineBlocks
{
public:
    explicit LineBlocks(QIODevice &device) : m_device(device) {}

    // Each pass over the file starts here: seek to byte 0, drop the buffered bytes and clear the
    // end flag.
    void rewind()
    {
        m_device.seek(0);
        m_buffer.clear();
        m_end = false;
    }
    // The next block; false at the end of the file.
    bool next(QByteArray &block)
    {
        for (;;) {
            const qsizetype cut = m_buffer.lastIndexOf('\n');
            // A block is handed out only once a full chunk is buffered or the device is exhausted,
            // and it is cut after the last '\n'. Example: 1 MiB plus half a line yields the whole
            // lines, and the half line waits for more bytes.
            if (cut >= 0 && (m_end || m_buffer.size() >= Chunk)) {
                block = m_buffer.left(cut + 1);
                m_buffer.remove(0, cut + 1);
                return true;
            }
            // At the end, a tail without a final newline becomes the last block.
            if (m_end) {
                if (m_buffer.isEmpty())
                    return false;
                block = std::move(m_buffer);
                m_buffer.clear();
                return true;
            }
            if (!SheetReading::appendChunk(m_device, m_buffer, Chunk))
                m_end = true;
        }
    }

private:
    // One MiB per read.
    static constexpr qsizetype Chunk = 1 << 20;
    QIODevice &m_device;
    QByteArray m_buffer;
    bool m_end = false;
};

bool hasHighBytes(QByteArrayView bytes)
{
    // True when any byte is outside ASCII.
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// "第 n 行第 m 列": the line, and the field counted by the delimiter bytes before the offset
// (',', ';' and tab are single bytes in UTF-8 and GBK alike).
QString placeIn(qint64 line, QByteArrayView lineBytes, qsizetype offset)
{
    const QByteArrayView before = lineBytes.first(offset);
    // The delimiter is unknown here, so the most frequent of the three gives the count. Example:
    // "a,b;c" with the offset at the end counts 1 comma and 1 semicolon, which gives field 2.
    const int field = 1 + int(std::max({before.count(','), before.count(';'), before.count('\t')}));
    return QStringLiteral("第 %1 行第 %2 列").arg(line).arg(field);
}

// A delimited file read record by record. Before the first record the whole file is
// scanned once for its encoding, as Spreadsheet::read describes, so that a
// file of both encodings is refused before any row is given.
class CsvReader : public SheetReader
{
public:
    // All setup runs inside guard so that errors carry the file name.
    CsvReader(std::unique_ptr<QIODevice> device, QString path) : m_device(std::move(device)), m_path(std::move(path))
    {
        guard([this] {
            m_blocks = std::make_unique<LineBlocks>(*m_device);
            chooseEncoding();
            chooseDelimiter();
            // Rewinds after the delimiter pass so the first read() starts at byte 0;
            // chooseDelimiter has reset m_firstBlock so the byte-order mark is stripped again.
            m_blocks->rewind();
        });
    }

protected:
    bool read(SheetRow &row) override
    {
        bool got = false;
        guard([&] { got = readRecord(row); });
        return got;
    }

private:
    // With no path (bytes in memory) the error is rethrown as it is; otherwise fail rethrows it
    // with the file name.
    template<typename F>
    void guard(F &&f)
    {
        try {
            f();
        } catch (const SpreadsheetError &error) {
            if (m_path.isEmpty())
                throw;
            fail(m_path, error.text());
        }
    }

    // Reads every block and records the first non-ASCII line that is valid UTF-8 and the first
    // line that is not valid UTF-8. All valid means UTF-8. Both kinds means the file is refused,
    // naming both lines. Only non-UTF-8 lines means GBK, but only if every such line decodes
    // strictly.
    void chooseEncoding()
    {
        QByteArray block;
        qint64 line = 1; // of the block's first line
        qint64 utf8Line = -1, otherLine = -1;
        QString gbkBad; // where the first line that is not GBK fails
        bool first = true;
        while (m_blocks->next(block)) {
            QByteArrayView view(block);
            // The UTF-8 byte-order mark is looked for only at the start of the first block. Once
            // it is seen, any non-UTF-8 line is refused at once.
            if (first && view.startsWith("\xEF\xBB\xBF")) {
                m_bom = true;
                view = view.sliced(3);
            }
            first = false;
            if (view.isValidUtf8()) {
                if (utf8Line < 0 && hasHighBytes(view)) {
                    const auto high = std::find_if(view.begin(), view.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
                    utf8Line = line + QByteArrayView(view.begin(), high).count('\n');
                }
            } else {
                // Line by line: which lines are UTF-8, which are not, and the first that is
                // not GBK either.
                qsizetype at = 0;
                // The slow path runs line by line and only for blocks that are not wholly valid
                // UTF-8.
                qint64 n = line;
                while (at < view.size()) {
                    const qsizetype newline = view.indexOf('\n', at);
                    const qsizetype end = newline < 0 ? view.size() : newline + 1;
                    const QByteArrayView text = view.sliced(at, end - at);
                    if (hasHighBytes(text)) {
                        if (text.isValidUtf8()) {
                            if (utf8Line < 0)
                                utf8Line = n;
                        } else {
                            if (otherLine < 0)
                                otherLine = n;
                            if (m_bom)
                                throw SpreadsheetError(badText(placeIn(n, text, 0)));
                            QString decoded;
                            qsizetype bad = 0;
                            // Only the first GBK failure is kept. decodeStrict reports its offset
                            // in bad, which placeIn turns into a column.
                            if (gbkBad.isEmpty() && !Gbk::decodeStrict(text.toByteArray(), &decoded, &bad))
                                gbkBad = placeIn(n, text, bad);
                        }
                    }
                    at = end;
                    ++n;
                }
            }
            // Blocks end with a newline (except the last), so the next block starts on the line
            // after them.
            line += view.count('\n');
        }
        // This covers pure ASCII too, so m_gbk stays false.
        if (otherLine < 0)
            return; // UTF-8 throughout
        if (utf8Line >= 0)
            throw SpreadsheetError(QStringLiteral("文件中的文字编码不一致: 第 %1 行是 UTF-8 编码,第 %2 行不是。"
                                                  "请把文件另存为 UTF-8 编码后再导入。")
                                       .arg(utf8Line)
                                       .arg(otherLine));
        if (!gbkBad.isEmpty())
            throw SpreadsheetError(badText(gbkBad));
        m_gbk = true;
    }

    static QString badText(const QString &place)
    {
        return QStringLiteral("文件的编码无法识别: %1含有既不是 UTF-8 也不是 GBK 的文字。请把文件另存为 UTF-8 编码后再导入。").arg(place);
    }

    // The text of a block of whole lines in the file's encoding.
    QString decode(QByteArray block)
    {
        QByteArrayView view(block);
        // The mark is stripped only from the first block after m_firstBlock is reset.
        if (m_firstBlock && m_bom)
            view = view.sliced(3);
        m_firstBlock = false;
        // UTF-8 unless the encoding pass chose GBK.
        if (!m_gbk)
            return QString::fromUtf8(view);
        QString text;
        qsizetype bad = 0;
        Gbk::decodeStrict(view.toByteArray(), &text, &bad);
        return text;
    }

    // The delimiter, from the first record: its lines up to one ending outside quotes.
    void chooseDelimiter()
    {
        // Decodes blocks until the text holds an even number of quotes or passes 16 << 20
        // (16777216) characters. The size limit stops an unclosed quote from pulling in the whole
        // file. csvDelimiter then judges only the first line outside quotes.
        m_blocks->rewind();
        m_firstBlock = true;
        QString start;
        QByteArray block;
        while (m_blocks->next(block)) {
            start += decode(std::move(block));
            if (start.count(QLatin1Char('"')) % 2 == 0 || start.size() > (16 << 20))
                break;
        }
        m_delimiter = Spreadsheet::csvDelimiter(start);
        // Reset again so readRecord's first decode also strips the mark.
        m_firstBlock = true;
    }

    // Reads on until one record ends; false at the end of the file.
    bool readRecord(SheetRow &row)
    {
        // Scans the text it holds, and when that runs out mid-record decodes the next block and
        // goes on. m_cell, m_cells and m_quoted carry over between blocks.
        for (;;) {
            if (scanRecord())
                break;
            QByteArray block;
            if (!m_blocks->next(block)) {
                // A quote never closed would take the rest of the file into one field.
                if (m_quoted)
                    throw SpreadsheetError(QStringLiteral("第 %1 行第 %2 列的引号没有结束,文件可能已损坏。").arg(m_quoteLine).arg(m_quoteField));
                // m_done stops a final unterminated record from being returned twice. A file that
                // ends with a newline leaves no pending cell, so it ends here. "a,b" with no final
                // newline still yields ["a", "b"] through endCell.
                if (m_done || (m_cell.isEmpty() && m_cells.isEmpty() && !m_wasQuoted))
                    return false;
                endCell();
                m_done = true;
                break;
            }
            m_text = decode(std::move(block));
            m_at = 0;
        }
        // Records are numbered, not physical lines, so a quoted field spanning lines still
        // advances the number by one.
        row.number = ++m_record;
        row.cells = std::move(m_cells);
        // Every cell is Text; next() turns the kinds of empty cells into Empty.
        row.kinds = QByteArray(row.cells.size(), char(SheetData::Text));
        m_cells = {};
        return true;
    }

    void endCell()
    {
        m_cells.append(m_cell);
        m_cell.clear();
        m_wasQuoted = false;
    }

    // Scans the text held from where the last record ended; true when a record ended.
    bool scanRecord()
    {
        const qsizetype n = m_text.size();
        const QChar *text = m_text.constData();
        while (m_at < n) {
            if (m_quoted) {
                // Inside quotes it jumps to the next quote. With none left, the rest of the block
                // joins the cell and the field stays open for the next block.
                const qsizetype quote = m_text.indexOf(QLatin1Char('"'), m_at);
                if (quote < 0) {
                    m_cell.append(text + m_at, n - m_at);
                    m_at = n;
                    break;
                }
                m_cell.append(text + m_at, quote - m_at);
                // A doubled quote becomes one literal quote. Blocks end at a newline, so a quote
                // can be the last character held only at the very end of the file.
                if (quote + 1 < n && text[quote + 1] == QLatin1Char('"')) {
                    m_cell += QLatin1Char('"');
                    m_at = quote + 2;
                } else {
                    m_quoted = false;
                    m_at = quote + 1;
                }
                continue;
            }
            const QChar c = text[m_at];
            // A quote opens a quoted field only at a cell's start and only once per cell; anywhere
            // else it is kept as text. Example: a"b gives the cell a"b, and "x"y gives xy.
            if (c == QLatin1Char('"') && m_cell.isEmpty() && !m_wasQuoted) {
                m_quoted = m_wasQuoted = true;
                m_quoteLine = m_line;
                // Remembered for the unclosed-quote error.
                m_quoteField = int(m_cells.size()) + 1;
                ++m_at;
            } else if (c == m_delimiter) {
                endCell();
                ++m_at;
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                // CRLF counts as one break, and a lone CR also ends the record. A CRLF pair is
                // never split, because blocks end at '\n'.
                if (c == QLatin1Char('\r') && m_at + 1 < n && text[m_at + 1] == QLatin1Char('\n'))
                    ++m_at;
                ++m_at;
                endCell();
                ++m_line;
                return true;
            } else {
                // Copies a run of plain characters at once, up to the next delimiter, line break
                // or quote.
                qsizetype end = m_at + 1;
                while (end < n && text[end] != m_delimiter && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n')
                       && text[end] != QLatin1Char('"'))
                    ++end;
                m_cell.append(text + m_at, end - m_at);
                m_at = end;
            }
        }
        return false;
    }

    std::unique_ptr<QIODevice> m_device;
    QString m_path;
    std::unique_ptr<LineBlocks> m_blocks;
    // m_firstBlock marks that the next decode is the first after a rewind.
    bool m_bom = false, m_gbk = false, m_firstBlock = true;
    QChar m_delimiter = QLatin1Char(',');
    QString m_text; // the decoded block being scanned
    qsizetype m_at = 0;
    QStringList m_cells;
    QString m_cell;
    // m_wasQuoted means the current cell has already had its quoted part.
    bool m_quoted = false, m_wasQuoted = false, m_done = false;
    int m_line = 1, m_quoteLine = 0, m_quoteField = 0, m_record = 0;
};

} // namespace

// The file is opened here and the CsvReader owns it from then on.
std::unique_ptr<SheetReader> Spreadsheet::openCsvReader(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        fail(path, file->errorString());
    return std::make_unique<CsvReader>(std::move(file), path);
}

// With an empty path, errors are rethrown without a file name.
SheetData Spreadsheet::parseCsv(const QByteArray &bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    CsvReader reader(std::move(buffer), QString());
    return collect(reader);
}

SheetData Spreadsheet::readCsv(const QString &path)
{
    return collect(*openCsvReader(path));
}

// ---------------------------------------------------------------- any

std::unique_ptr<SheetReader> Spreadsheet::openReader(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        fail(path, QStringLiteral("文件不存在。"));
    // The suffix is compared in lowercase, so "DATA.CSV" counts as csv.
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm"))
        return openXlsxReader(path);
    if (suffix == QLatin1String("ods"))
        return openOdsReader(path);
    if (suffix == QLatin1String("xls"))
        return openXlsReader(path);
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt"))
        return openCsvReader(path);
    // Any other name: by the first bytes.
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        fail(path, file->errorString());
    // peek does not consume the bytes, so the fallback CSV reader still sees the whole file.
    const QByteArray head = file->peek(8);
    // For the zip signature, an entry named content.xml decides ODS; anything else is read as
    // xlsx.
    if (head.startsWith("PK\x03\x04"))
        return SheetReading::ZipArchive(path).contains(QStringLiteral("content.xml")) ? openOdsReader(path)
                                                                                      : openXlsxReader(path);
    if (head.startsWith("\xD0\xCF\x11\xE0"))
        return openXlsReader(path);
    // The path is left empty, so this reader's errors do not name the file.
    return std::make_unique<CsvReader>(std::move(file), QString());
}

SheetData Spreadsheet::read(const QString &path)
{
    return collect(*openReader(path));
}
