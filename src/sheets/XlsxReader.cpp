#include "Spreadsheet.h"
#include "FastXml.h"
#include "NumberFormat.h"
#include "SheetReading.h"
#include "SheetRows.h"
#include "ZipArchive.h"

#include <QHash>
#include <QTemporaryFile>
#include <cstring>
#include <QXmlStreamReader>

namespace {

using namespace SheetReading;

// A path inside the archive: a relationship target relative to its part's folder.
QString resolve(const QString &folder, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QStringList parts = folder.isEmpty() ? QStringList() : folder.split(QLatin1Char('/'));
    for (const QString &piece : target.split(QLatin1Char('/'))) {
        if (piece == QLatin1String(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else if (piece != QLatin1String(".") && !piece.isEmpty())
            parts.append(piece);
    }
    return parts.join(QLatin1Char('/'));
}

struct Relationship
{
    QString type, target;
};

QHash<QString, Relationship> relationships(const ZipArchive &zip, const QString &relsPath, const QString &folder)
{
    QHash<QString, Relationship> result;
    QXmlStreamReader xml(zip.read(relsPath, true));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            const auto a = xml.attributes();
            result.insert(a.value(QLatin1String("Id")).toString(),
                          {a.value(QLatin1String("Type")).toString(),
                           resolve(folder, a.value(QLatin1String("Target")).toString())});
        }
    }
    return result;
}

QString findByType(const QHash<QString, Relationship> &rels, QLatin1String typeEnd)
{
    for (const Relationship &r : rels)
        if (r.type.endsWith(typeEnd))
            return r.target;
    return {};
}

// Column number of a cell reference ("AB12" -> 28); 0 when it has no letters.
bool is(QStringView text, const char *literal)
{
    return text == QLatin1String(literal);
}

bool is(QByteArrayView text, const char *literal)
{
    return text == QByteArrayView(literal);
}

template<typename View>
int columnOf(View reference)
{
    int column = 0;
    for (auto c : reference) {
        const char16_t u = QChar(c).unicode();
        if (u >= 'A' && u <= 'Z')
            column = column * 26 + (u - 'A' + 1);
        else if (u >= 'a' && u <= 'z')
            column = column * 26 + (u - 'a' + 1);
        else
            break;
        if (column > 16384)
            return 0;
    }
    return column;
}

// The text of an <si> or <is> element: its <t> elements, phonetic runs left out.
QString stringItem(QXmlStreamReader &xml)
{
    QString text;
    const QString end = xml.name().toString();
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

// The parts of a workbook that reading its shown sheet needs.
struct XlsxWorkbook
{
    QHash<QString, Relationship> rels; // the workbook's relationships
    bool base1904 = false;             // its date system
    QString sheetPath;                 // the sheet shown when it opens
};

// The workbook: its date system, its sheets in order and the one shown when it opens.
XlsxWorkbook readWorkbook(const ZipArchive &zip, const QString &path)
{
    XlsxWorkbook workbook;
    const QHash<QString, Relationship> packageRels = relationships(zip, QStringLiteral("_rels/.rels"), QString());
    QString workbookPath = findByType(packageRels, QLatin1String("/officeDocument"));
    if (workbookPath.isEmpty())
        workbookPath = QStringLiteral("xl/workbook.xml");
    const QString folder = workbookPath.section(QLatin1Char('/'), 0, -2);
    workbook.rels = relationships(
        zip, folder + QStringLiteral("/_rels/") + workbookPath.section(QLatin1Char('/'), -1) + QStringLiteral(".rels"), folder);

    int activeTab = 0;
    QStringList sheets;
    QXmlStreamReader xml(zip.read(workbookPath));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("workbookPr")) {
            const auto v = a.value(QLatin1String("date1904"));
            workbook.base1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (xml.name() == QLatin1String("workbookView")) {
            activeTab = a.value(QLatin1String("activeTab")).toInt();
        } else if (xml.name() == QLatin1String("sheet")) {
            for (const QXmlStreamAttribute &attribute : a)
                if (attribute.name() == QLatin1String("id"))
                    sheets.append(workbook.rels.value(attribute.value().toString()).target);
        }
    }
    checkXml(xml, path, workbookPath);
    if (sheets.isEmpty())
        fail(path, QStringLiteral("工作簿中没有工作表。"));
    workbook.sheetPath = sheets.value(activeTab >= 0 && activeTab < sheets.size() ? activeTab : 0);
    if (workbook.sheetPath.isEmpty() || !zip.contains(workbook.sheetPath))
        fail(path, QStringLiteral("找不到工作表。"));
    return workbook;
}

// A part of the archive in pieces of about a megabyte, each ending just after a closing
// tag (</row>, </si>), so that no element the readers take whole is cut.
class PartPieces
{
public:
    PartPieces(QIODevice &device, QByteArray closeTag) : m_device(device), m_tag(std::move(closeTag)) {}

    bool next(QByteArray &piece)
    {
        for (;;) {
            qsizetype cut = m_end ? m_buffer.size() : m_buffer.lastIndexOf(m_tag);
            if (!m_end && cut >= 0)
                cut += m_tag.size();
            if (cut > 0 && (m_end || m_buffer.size() >= Chunk)) {
                piece = m_buffer.left(cut);
                m_buffer.remove(0, cut);
                return true;
            }
            if (m_end)
                return false;
            if (!SheetReading::appendChunk(m_device, m_buffer, Chunk))
                m_end = true;
        }
    }

private:
    static constexpr qsizetype Chunk = 1 << 20;
    QIODevice &m_device;
    QByteArray m_tag;
    QByteArray m_buffer;
    bool m_end = false;
};

// Whether a part may be scanned byte by byte: its start shows the root element without a
// prefix and no document type; each piece is checked for CDATA as it comes.
bool plainStart(QIODevice &device, const char *rootElement)
{
    const QByteArray start = device.peek(1 << 20);
    return start.contains(rootElement) && !start.contains("<!DOCTYPE");
}

void checkEntry(const ZipEntryDevice &device, const QString &path, const QString &part)
{
    if (device.failed())
        fail(path, QStringLiteral("%1 无法解压。").arg(part));
}

qsizetype sharedTextsHeld = qsizetype(16) << 20;
qint64 sharedTextPage = 64 * 1024; // the cache's pages, in bytes
int sharedTextPages = 32;          // how many it keeps

// The shared texts that cells of type "s" refer to by number. The first megabytes of them
// are held as they are; past that they go to a temporary file (UTF-8, and the end offset
// of each in a second one), read back through a small cache of pages: a spreadsheet
// program writes its texts in the order the cells first use them, so the sheet reads them
// back mostly in order and the pages of texts used again and again stay in the cache.
class SharedTexts
{
public:
    int size() const { return m_count; }

    void append(const QString &text)
    {
        ++m_count;
        if (!m_texts) {
            m_held.append(text);
            m_heldBytes += text.size() * 2 + 32;
            if (m_heldBytes > sharedTextsHeld)
                spill();
            return;
        }
        write(text);
    }
    // After the last append.
    void finish()
    {
        if (m_texts && (!m_texts->flush() || !m_ends->flush()))
            m_failed = true;
    }
    bool failed() const { return m_failed; }

    QString at(int index)
    {
        if (!m_texts)
            return m_held.at(index);
        quint64 ends[2] = {0, 0};
        if (index == 0)
            read(m_endPages, *m_ends, 0, sizeof(quint64), reinterpret_cast<char *>(&ends[1]));
        else
            read(m_endPages, *m_ends, qint64(index - 1) * qint64(sizeof(quint64)), 2 * sizeof(quint64),
                 reinterpret_cast<char *>(ends));
        if (ends[1] < ends[0] || ends[1] - ends[0] > quint64(1) << 30)
            return {};
        const qint64 start = qint64(ends[0]), length = qint64(ends[1] - ends[0]);
        if (start / m_pageSize == (start + length - 1) / m_pageSize) { // within one page: no copy
            const Page &page = pageOf(m_textPages, *m_texts, start / m_pageSize);
            const qint64 within = start % m_pageSize;
            if (within + length <= page.bytes.size())
                return QString::fromUtf8(page.bytes.constData() + within, length);
        }
        QByteArray bytes(qsizetype(length), Qt::Uninitialized);
        read(m_textPages, *m_texts, qint64(ends[0]), bytes.size(), bytes.data());
        return QString::fromUtf8(bytes);
    }

private:
    struct Page
    {
        qint64 number = -1;
        QByteArray bytes;
        quint64 used = 0;
    };

    void spill()
    {
        m_texts = std::make_unique<QTemporaryFile>();
        m_ends = std::make_unique<QTemporaryFile>();
        if (!m_texts->open() || !m_ends->open())
            m_failed = true;
        for (const QString &text : std::as_const(m_held))
            write(text);
        m_held = {};
    }

    void write(const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        m_end += quint64(utf8.size());
        if (m_texts->write(utf8) != utf8.size()
            || m_ends->write(reinterpret_cast<const char *>(&m_end), sizeof m_end) != qint64(sizeof m_end))
            m_failed = true;
    }

    // Copies length bytes from offset of the file into out, page by page.
    void read(QList<Page> &pages, QFile &file, qint64 offset, qint64 length, char *out)
    {
        while (length > 0) {
            const Page &page = pageOf(pages, file, offset / m_pageSize);
            const qint64 within = offset % m_pageSize;
            const qint64 n = std::min(length, qint64(page.bytes.size()) - within);
            if (n <= 0) {
                std::memset(out, 0, size_t(length));
                return;
            }
            std::memcpy(out, page.bytes.constData() + within, size_t(n));
            out += n;
            offset += n;
            length -= n;
        }
    }

    const Page &pageOf(QList<Page> &pages, QFile &file, qint64 number)
    {
        ++m_clock;
        // Read mostly in order: the page of the last text is asked for again and again.
        Page &latest = (&pages == &m_textPages ? m_latestText : m_latestEnd) < pages.size()
                           ? pages[&pages == &m_textPages ? m_latestText : m_latestEnd] : m_none;
        if (latest.number == number) {
            latest.used = m_clock;
            return latest;
        }
        Page *oldest = nullptr;
        int &latestIndex = &pages == &m_textPages ? m_latestText : m_latestEnd;
        for (int i = 0; i < pages.size(); ++i) {
            Page &page = pages[i];
            if (page.number == number) {
                page.used = m_clock;
                latestIndex = i;
                return page;
            }
            if (!oldest || page.used < oldest->used) {
                oldest = &page;
                latestIndex = i;
            }
        }
        if (pages.size() < m_cachedPages) {
            pages.append(Page{});
            oldest = &pages.last();
            latestIndex = int(pages.size()) - 1;
        }
        oldest->number = number;
        oldest->used = m_clock;
        file.seek(number * m_pageSize);
        oldest->bytes = file.read(m_pageSize);
        return *oldest;
    }

    int m_count = 0;
    QStringList m_held;
    qsizetype m_heldBytes = 0;
    std::unique_ptr<QTemporaryFile> m_texts, m_ends;
    quint64 m_end = 0;
    QList<Page> m_textPages, m_endPages;
    int m_latestText = 0, m_latestEnd = 0; // the pages last read, in each list
    Page m_none;                           // stands for no page yet
    quint64 m_clock = 0;
    const qint64 m_pageSize = sharedTextPage;
    const int m_cachedPages = sharedTextPages;
    bool m_failed = false;
};

// The shared texts of the workbook.
std::unique_ptr<SharedTexts> readSharedStrings(const ZipArchive &zip, const QString &path, const QString &sharedPath)
{
    auto strings = std::make_unique<SharedTexts>();
    if (sharedPath.isEmpty())
        return strings;
    std::unique_ptr<ZipEntryDevice> entry = zip.open(sharedPath, true);
    if (!entry)
        return strings;
    const auto finished = [&] {
        strings->finish();
        if (strings->failed())
            fail(path, QStringLiteral("无法写入临时文件。"));
        return std::move(strings);
    };
    if (plainStart(*entry, "<sst")) {
        PartPieces pieces(*entry, "</si>");
        QByteArray piece;
        bool plain = true;
        while (plain && pieces.next(piece)) {
            if (piece.contains("<![CDATA[")) {
                plain = false;
                break;
            }
            FastXml xml(piece);
            while (xml.next())
                if (xml.tag() == "si" && !xml.closing())
                    strings->append(xml.selfClosing() ? QString() : xml.stringItem("si"));
            if (!xml.ok())
                fail(path, QStringLiteral("%1 已损坏。").arg(sharedPath));
        }
        checkEntry(*entry, path, sharedPath);
        if (plain)
            return finished();
        strings = std::make_unique<SharedTexts>();
        entry = zip.open(sharedPath);
    }
    QXmlStreamReader xml(entry.get());
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            strings->append(stringItem(xml));
    }
    checkEntry(*entry, path, sharedPath);
    checkXml(xml, path, sharedPath);
    return finished();
}

// Styles: the number format of each cell style, by the style's number.
QList<NumberFormat> readStyles(const ZipArchive &zip, const QString &path, const QString &stylesPath)
{
    QList<NumberFormat> styles;
    if (stylesPath.isEmpty())
        return styles;
    QHash<int, NumberFormat> custom;
    QXmlStreamReader xml(zip.read(stylesPath, true));
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs"))
            inCellXfs = false;
        if (!xml.isStartElement())
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("numFmt")) {
            custom.insert(a.value(QLatin1String("numFmtId")).toInt(),
                          classify(a.value(QLatin1String("formatCode")).toString()));
        } else if (xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = true;
        } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
            const int id = a.value(QLatin1String("numFmtId")).toInt();
            styles.append(custom.contains(id) ? custom.value(id) : builtinFormat(id));
        }
    }
    checkXml(xml, path, stylesPath);
    return styles;
}

// The rows and cells of one sheet as its XML gives them, a row at a time: the text a cell
// shows from its type, its value, the shared texts and its style's number format. Rows
// and columns are checked against the sheet limits as they come.
class XlsxSheetBuilder
{
public:
    XlsxSheetBuilder(const QString &path, std::unique_ptr<SharedTexts> strings, QList<NumberFormat> styles, bool base1904)
        : m_path(path), m_strings(std::move(strings)), m_styles(std::move(styles)), m_base1904(base1904)
    {
    }

    void rowStarts(int r)
    {
        m_row = r > m_row ? r : m_row + 1;
        if (m_row > 1048576)
            fail(m_path, QStringLiteral("行数超出范围。"));
        m_cells.clear();
        m_kinds.clear();
        m_column = 0;
    }
    template<typename View>
    void cellStarts(View reference, View t, View s)
    {
        const int c = columnOf(reference);
        m_column = c > 0 ? c : m_column + 1;
        if (m_column < 1 || m_column > 16384)
            fail(m_path, QStringLiteral("列超出范围。"));
        m_type = is(t, "s")                      ? Type::Shared
                 : is(t, "inlineStr")             ? Type::Inline
                 : is(t, "str") || is(t, "e")     ? Type::Shown
                 : is(t, "b")                     ? Type::Boolean
                                                  : Type::Number; // none, "n" or another
        m_style = s.toInt();
        m_value.clear();
        m_inlineText.clear();
        m_hasInline = false;
    }
    void setValue(QString value) { m_value = std::move(value); }
    void setInlineText(QString text)
    {
        m_inlineText = std::move(text);
        m_hasInline = true;
    }
    void cellEnds()
    {
        char kind = SheetData::Text;
        const QString text = cellText(&kind);
        if (text.isEmpty())
            return;
        while (m_cells.size() < m_column) {
            m_cells.append(QString());
            m_kinds.append(char(SheetData::Empty));
        }
        m_cells[m_column - 1] = text;
        m_kinds[m_column - 1] = kind;
    }
    // The row read, into `row`.
    void rowEnds(SheetRow &row)
    {
        row.number = m_row;
        row.cells = std::move(m_cells);
        row.kinds = std::move(m_kinds);
        m_cells = {};
        m_kinds = {};
    }
    // Back before the first row, for reading the sheet again from its start.
    void restart() { m_row = 0; }

private:
    // The text the cell being read shows, and its kind.
    QString cellText(char *kind) const
    {
        if (m_type == Type::Shared && !m_value.isEmpty()) {
            bool ok = false;
            const int index = m_value.toInt(&ok);
            if (!ok || index < 0 || index >= m_strings->size())
                fail(m_path, QStringLiteral("单元格引用了不存在的文字。"));
            return m_strings->at(index);
        }
        if (m_type == Type::Shared)
            return {}; // a shared text without its number: an empty cell
        if (m_type == Type::Inline)
            return m_hasInline ? m_inlineText : m_value;
        if (m_type == Type::Shown)
            return m_value;
        if (m_type == Type::Boolean) {
            *kind = SheetData::Boolean;
            return m_value.isEmpty() ? QString()
                   : m_value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        }
        if (m_value.isEmpty())
            return {};
        bool ok = false;
        const double number = m_value.toDouble(&ok);
        if (!ok)
            return m_value;
        const NumberFormat format = m_style >= 0 && m_style < m_styles.size() ? m_styles.at(m_style) : NumberFormat{};
        *kind = format.kind == NumberFormat::Date || format.kind == NumberFormat::DateTime
                        || format.kind == NumberFormat::Time
                    ? SheetData::Date
                    : SheetData::Number;
        return shownNumber(number, format, m_base1904);
    }

    QString m_path;
    std::unique_ptr<SharedTexts> m_strings;
    QList<NumberFormat> m_styles;
    bool m_base1904;
    QStringList m_cells;
    QByteArray m_kinds;
    int m_row = 0;       // the row being read
    int m_column = 0;    // the cell being read
    // Its t attribute: a number (none, "n", or any other), a shared text, an inline text,
    // a text shown as it is (a formula's text "str", an error "e"), a boolean.
    enum class Type { Number, Shared, Inline, Shown, Boolean };
    Type m_type = Type::Number;
    int m_style = 0;     // its s attribute
    QString m_value;     // its <v> text
    QString m_inlineText;
    bool m_hasInline = false;
};

// The shown sheet, a row at a time as its entry is unpacked. A sheet written the plain way
// is scanned byte by byte in pieces that end after a row; any other (a prefix, a document
// type, CDATA) goes through the general XML reader. A piece with CDATA, seen only when it
// comes, starts the sheet again through the general reader, past the rows already given.
class XlsxReader : public SheetReader
{
public:
    explicit XlsxReader(const QString &path) : m_path(path), m_zip(path)
    {
        const XlsxWorkbook workbook = readWorkbook(m_zip, path);
        m_sheetPath = workbook.sheetPath;
        std::unique_ptr<SharedTexts> strings = readSharedStrings(m_zip, path, findByType(workbook.rels, QLatin1String("/sharedStrings")));
        QList<NumberFormat> styles = readStyles(m_zip, path, findByType(workbook.rels, QLatin1String("/styles")));
        m_builder = std::make_unique<XlsxSheetBuilder>(path, std::move(strings), std::move(styles), workbook.base1904);
        m_entry = m_zip.open(m_sheetPath);
        if (plainStart(*m_entry, "<sheetData"))
            m_pieces = std::make_unique<PartPieces>(*m_entry, "</row>");
        else
            readGenerally();
    }

protected:
    bool read(SheetRow &row) override
    {
        if (m_pieces) {
            if (readPlain(row))
                return true;
            if (m_pieces)
                return false;
        }
        return readGeneral(row);
    }

private:
    void readGenerally()
    {
        m_pieces.reset();
        m_fast.reset();
        m_piece.clear();
        m_entry = m_zip.open(m_sheetPath);
        m_builder->restart();
        m_xml = std::make_unique<QXmlStreamReader>(m_entry.get());
    }

    bool readPlain(SheetRow &row)
    {
        for (;;) {
            if (m_fast && plainRow(row)) {
                m_given = row.number;
                return true;
            }
            if (m_fast && !m_fast->ok())
                fail(m_path, QStringLiteral("%1 已损坏。").arg(m_sheetPath));
            m_fast.reset();
            if (!m_pieces->next(m_piece)) {
                checkEntry(*m_entry, m_path, m_sheetPath);
                return false;
            }
            if (m_piece.contains("<![CDATA[")) {
                readGenerally();
                return false;
            }
            m_fast = std::make_unique<FastXml>(m_piece);
        }
    }

    // Scans the piece on to the end of the next row; false at the piece's end.
    bool plainRow(SheetRow &row)
    {
        FastXml &xml = *m_fast;
        while (xml.next()) {
            const QByteArrayView tag = xml.tag();
            if (tag == "row") {
                if (xml.closing()) {
                    m_builder->rowEnds(row);
                    return true;
                }
                m_builder->rowStarts(xml.rawAttribute("r").toInt());
                if (xml.selfClosing()) {
                    m_builder->rowEnds(row);
                    return true;
                }
            } else if (tag == "c" && !xml.closing()) {
                m_builder->cellStarts(xml.rawAttribute("r"), xml.rawAttribute("t"), xml.rawAttribute("s"));
                if (xml.selfClosing()) {
                    m_builder->cellEnds();
                    continue;
                }
                // The cell's content up to </c>: its value or its inline text.
                while (xml.next()) {
                    const QByteArrayView inner = xml.tag();
                    if (inner == "c" && xml.closing())
                        break;
                    if (inner == "v" && !xml.closing() && !xml.selfClosing())
                        m_builder->setValue(xml.textUntilClose("v"));
                    else if (inner == "is" && !xml.closing() && !xml.selfClosing())
                        m_builder->setInlineText(xml.stringItem("is"));
                }
                m_builder->cellEnds();
            }
        }
        return false;
    }

    bool readGeneral(SheetRow &row)
    {
        QXmlStreamReader &xml = *m_xml;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                const QStringView name = xml.name();
                if (name == QLatin1String("row")) {
                    m_builder->rowStarts(xml.attributes().value(QLatin1String("r")).toInt());
                } else if (name == QLatin1String("c")) {
                    const auto a = xml.attributes();
                    m_builder->cellStarts(a.value(QLatin1String("r")), a.value(QLatin1String("t")), a.value(QLatin1String("s")));
                } else if (name == QLatin1String("v")) {
                    m_builder->setValue(xml.readElementText());
                } else if (name == QLatin1String("is")) {
                    m_builder->setInlineText(stringItem(xml));
                }
            } else if (xml.isEndElement()) {
                if (xml.name() == QLatin1String("c")) {
                    m_builder->cellEnds();
                } else if (xml.name() == QLatin1String("row")) {
                    m_builder->rowEnds(row);
                    if (row.number > m_given) // rows given before a switch are not given again
                        return true;
                }
            }
        }
        checkEntry(*m_entry, m_path, m_sheetPath);
        checkXml(xml, m_path, m_sheetPath);
        return false;
    }

    QString m_path;
    ZipArchive m_zip;
    QString m_sheetPath;
    std::unique_ptr<XlsxSheetBuilder> m_builder;
    std::unique_ptr<ZipEntryDevice> m_entry;
    std::unique_ptr<PartPieces> m_pieces; // the plain way
    QByteArray m_piece;
    std::unique_ptr<FastXml> m_fast;
    std::unique_ptr<QXmlStreamReader> m_xml; // the general way
    int m_given = 0;                          // the number of the last row given
};

} // namespace

void Spreadsheet::setSharedTextsHeld(qsizetype bytes, int pageBytes, int pages)
{
    sharedTextsHeld = bytes;
    sharedTextPage = std::max(pageBytes, 16);
    sharedTextPages = std::max(pages, 1);
}

std::unique_ptr<SheetReader> Spreadsheet::openXlsxReader(const QString &path)
{
    return std::make_unique<XlsxReader>(path);
}

SheetData Spreadsheet::readXlsx(const QString &path)
{
    return collect(*openXlsxReader(path));
}
