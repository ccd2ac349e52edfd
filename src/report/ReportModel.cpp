/*
 * Reads and writes report templates as XML, converting between the element tree and the
 * ReportDocument structs. read() walks the root report element once with a stream reader. It fills
 * the page, label and band settings and hands each object element to readObject, while an
 * Attributes helper parses and range-checks values and keeps only the first error message. Any
 * error makes read() return nullopt. write() emits the same element and attribute names and leaves
 * out values whose absence reads back as the same value, and the tables and helpers at the top
 * translate enums and flag sets to and from their text forms.
 */
#include "ReportModel.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Report {

namespace {

// One row of the band table: the enum value, the name used in the template's kind attribute, and
// the caption shown in error messages.
struct KindName
{
    BandKind kind;
    const char *name;
    const char *caption;
};

// Each kind appears once, so the linear lookups below find at most one entry whatever the order of
// the rows.
const KindName bandKinds[] = {
    {BandKind::Title, "title", "报表标题"},
    {BandKind::PageHeader, "pageheader", "页眉"},
    {BandKind::MasterData, "masterdata", "主数据"},
    {BandKind::Summary, "summary", "汇总"},
    {BandKind::PageFooter, "pagefooter", "页脚"},
};

// Tags must match those accepted by objectKind so written files read back; the return after the
// switch covers values outside the enum.
const char *objectTag(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Text: return "text";
    case ObjectKind::Line: return "line";
    case ObjectKind::Rect: return "rect";
    case ObjectKind::Picture: return "picture";
    }
    return "text";
}

// Case-sensitive match; an unknown tag yields nullopt, which read() turns into an error.
std::optional<ObjectKind> objectKind(QStringView tag)
{
    if (tag == u"text") return ObjectKind::Text;
    if (tag == u"line") return ObjectKind::Line;
    if (tag == u"rect") return ObjectKind::Rect;
    if (tag == u"picture") return ObjectKind::Picture;
    return std::nullopt;
}

// Up to 10 significant digits with no trailing zeros: 0.2 is written as "0.2" and 210 as "210".
QString number(double value)
{
    return QString::number(value, 'g', 10);
}

// A full frame collapses to "all"; otherwise there is one letter per side in fixed order, e.g.
// left plus right (5) gives "lr", and no sides gives an empty string.
QString frameText(int frame)
{
    if (frame == FrameAll)
        return QStringLiteral("all");
    QString text;
    if (frame & FrameLeft) text += u'l';
    if (frame & FrameTop) text += u't';
    if (frame & FrameRight) text += u'r';
    if (frame & FrameBottom) text += u'b';
    return text;
}

// Letters may come in any order and unknown letters are ignored, so "bl" gives
// FrameLeft|FrameBottom (9), and an empty or missing attribute gives 0.
int frameFromText(const QString &text)
{
    if (text == u"all")
        return FrameAll;
    int frame = 0;
    if (text.contains(u'l')) frame |= FrameLeft;
    if (text.contains(u't')) frame |= FrameTop;
    if (text.contains(u'r')) frame |= FrameRight;
    if (text.contains(u'b')) frame |= FrameBottom;
    return frame;
}

// HCenter is tested first, so Qt::AlignCenter, which includes it, is written as "center"; a value
// with no horizontal flag falls through to "left".
QString alignText(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignHCenter) return QStringLiteral("center");
    if (alignment & Qt::AlignRight) return QStringLiteral("right");
    if (alignment & Qt::AlignJustify) return QStringLiteral("justify");
    return QStringLiteral("left");
}

// Only the vertical part is written here; AlignVCenter and no vertical flag both give "center".
QString valignText(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignTop) return QStringLiteral("top");
    if (alignment & Qt::AlignBottom) return QStringLiteral("bottom");
    return QStringLiteral("center");
}

// Unknown or empty strings fall back to left and vertical centre, the same as ReportObject's
// default alignment.
Qt::Alignment alignmentFrom(const QString &align, const QString &valign)
{
    Qt::Alignment result = Qt::AlignLeft;
    if (align == u"center") result = Qt::AlignHCenter;
    else if (align == u"right") result = Qt::AlignRight;
    else if (align == u"justify") result = Qt::AlignJustify;
    if (valign == u"top") result |= Qt::AlignTop;
    else if (valign == u"bottom") result |= Qt::AlignBottom;
    else result |= Qt::AlignVCenter;
    return result;
}

// Reads the attributes of one element as numbers, remembering the first bad one.
class Attributes
{
public:
    // The attributes are held by reference, so the object passed in must outlive this helper; both
    // callers keep a local copy for the element's duration. error must be non-null, which read()
    // ensures.
    Attributes(const QXmlStreamAttributes &attributes, QString *error) : m_attributes(attributes), m_error(error) {}

    // A missing attribute returns fallback without any check. A present one must parse and lie
    // within [minimum, maximum]; otherwise the problem is recorded and fallback returned. The
    // negated comparison also rejects NaN, for which both comparisons are false.
    double number(const char *name, double fallback, double minimum = -1e6, double maximum = 1e6)
    {
        const QString key = QString::fromLatin1(name);
        if (!m_attributes.hasAttribute(key))
            return fallback;
        bool ok = false;
        const double value = m_attributes.value(key).toDouble(&ok);
        if (!ok || !(value >= minimum && value <= maximum)) {
            fail(QStringLiteral("属性 %1 的值“%2”无效,应在 %3 到 %4 之间")
                     .arg(key, m_attributes.value(key).toString(), QString::number(minimum), QString::number(maximum)));
            return fallback;
        }
        return value;
    }
    // The range is checked on the double, which is then truncated, so "3.7" for an integer
    // attribute reads as 3.
    int integer(const char *name, int fallback, int minimum, int maximum)
    {
        return int(number(name, fallback, minimum, maximum));
    }
    QString text(const char *name, const QString &fallback = {}) const
    {
        const QString key = QString::fromLatin1(name);
        return m_attributes.hasAttribute(key) ? m_attributes.value(key).toString() : fallback;
    }
    // A missing or empty value gives fallback; "1" or "true" give true, and any other text gives
    // false without an error.
    bool flag(const char *name, bool fallback = false) const
    {
        const QString value = text(name);
        return value.isEmpty() ? fallback : (value == u"1" || value == u"true");
    }
    // Only the first message is kept, so later failures don't hide the cause shown to the user.
    void fail(const QString &message)
    {
        if (m_error->isEmpty())
            *m_error = message;
    }

private:
    const QXmlStreamAttributes &m_attributes;
    QString *m_error;
};

constexpr double maxLength = 5000; // mm: nothing printed is larger

// Each missing attribute defaults to ReportObject's field value or to the fallback given here. The
// reader is left after the element's end tag.
ReportObject readObject(QXmlStreamReader &xml, ObjectKind kind, QString *error)
{
    ReportObject object;
    object.kind = kind;
    // Copied before readElementText moves the reader on, since Attributes keeps a reference to it.
    const QXmlStreamAttributes attributes = xml.attributes();
    Attributes a(attributes, error);
    object.name = a.text("name");
    // A missing size defaults to 10 by 5 mm. Negative sizes pass the range check here and are
    // rejected below, except for lines.
    object.rect = QRectF(a.number("x", 0, -maxLength, maxLength), a.number("y", 0, -maxLength, maxLength),
                         a.number("w", 10, -maxLength, maxLength), a.number("h", 5, -maxLength, maxLength));
    object.format = a.text("format");
    object.fontFamily = a.text("font", object.fontFamily);
    object.fontSize = a.number("size", object.fontSize, 1, 400);
    object.bold = a.flag("bold");
    object.italic = a.flag("italic");
    object.alignment = alignmentFrom(a.text("align"), a.text("valign"));
    object.frame = frameFromText(a.text("frame"));
    object.lineWidth = a.number("linewidth", object.lineWidth, 0, 20);
    object.wordWrap = a.flag("wrap");
    object.cells = a.integer("cells", 0, 0, 100);
    // A missing overflow means fit; only "fit" and "cut" are accepted.
    const QString overflow = a.text("overflow", QStringLiteral("fit"));
    if (overflow == u"cut")
        object.overflow = ReportObject::Overflow::Cut;
    else if (overflow != u"fit")
        a.fail(QStringLiteral("对象“%1”的 overflow 应为 fit 或 cut,而不是“%2”").arg(object.name, overflow));
    object.minFontSize = a.number("minsize", object.minFontSize, 1, 400);
    object.picture = a.text("file");
    // A line runs from the top-left to the bottom-right corner, so a negative width or height only
    // changes its direction.
    if (kind != ObjectKind::Line && (object.rect.width() < 0 || object.rect.height() < 0))
        a.fail(QStringLiteral("对象“%1”的大小为负").arg(object.name));
    // Child elements inside an object are skipped. The text content becomes the picture bytes
    // (base64) or the text with its references, and is dropped for lines and rectangles.
    const QString body = xml.readElementText(QXmlStreamReader::SkipChildElements);
    if (kind == ObjectKind::Picture)
        object.pictureData = QByteArray::fromBase64(body.trimmed().toLatin1());
    else if (kind == ObjectKind::Text)
        object.text = body;
    // A name is required because ReportDocument::object and the renderer's text overrides find
    // objects by name.
    if (object.name.isEmpty())
        a.fail(QStringLiteral("有对象没有名称"));
    return object;
}

} // namespace

// Linear lookup in the band table; a kind not in the table gives an empty string.
QString bandKindName(BandKind kind)
{
    for (const KindName &entry : bandKinds)
        if (entry.kind == kind)
            return QString::fromLatin1(entry.name);
    return {};
}

// Captions are stored as UTF-8 literals, hence fromUtf8, unlike the Latin-1 names.
QString bandCaption(BandKind kind)
{
    for (const KindName &entry : bandKinds)
        if (entry.kind == kind)
            return QString::fromUtf8(entry.caption);
    return {};
}

// Exact, case-sensitive match against the table names, e.g. "masterdata" but not "MasterData".
std::optional<BandKind> bandKindFromName(const QString &name)
{
    for (const KindName &entry : bandKinds)
        if (name == QLatin1String(entry.name))
            return entry.kind;
    return std::nullopt;
}

// Returns the first band of that kind; read() rejects a second band of the same kind, so documents
// it produces hold at most one.
Band *ReportDocument::band(BandKind kind)
{
    for (Band &b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// Shares the non-const lookup; nothing is modified through the cast.
const Band *ReportDocument::band(BandKind kind) const
{
    return const_cast<ReportDocument *>(this)->band(kind);
}

// Case-insensitive, like the duplicate-name check in read(): "Total" finds an object named
// "TOTAL".
ReportObject *ReportDocument::object(const QString &objectName)
{
    for (Band &b : bands)
        for (ReportObject &o : b.objects)
            if (o.name.compare(objectName, Qt::CaseInsensitive) == 0)
                return &o;
    return nullptr;
}

const ReportObject *ReportDocument::object(const QString &objectName) const
{
    return const_cast<ReportDocument *>(this)->object(objectName);
}

// Tries prefix1, prefix2 and so on until one is unused. For example, with Text1 and text2 present,
// freeName("Text") returns "Text3". The loop ends because the document holds finitely many
// objects.
QString ReportDocument::freeName(const QString &prefix) const
{
    for (int n = 1;; ++n) {
        const QString candidate = prefix + QString::number(n);
        if (!object(candidate))
            return candidate;
    }
}

// Any error stops both element loops at their next test, so the message describes the first
// problem found.
std::optional<ReportDocument> read(const QByteArray &text, QString *error)
{
    // Lets callers pass null while the code below always writes through error.
    QString dummy;
    if (!error)
        error = &dummy;
    error->clear();
    QXmlStreamReader xml(text);
    ReportDocument document;
    // The root must be a report element; attributes other than name and title, such as version,
    // are ignored.
    if (!xml.readNextStartElement() || xml.name() != u"report") {
        *error = QStringLiteral("不是报表模板文件");
        return std::nullopt;
    }
    {
        const QXmlStreamAttributes attributes = xml.attributes();
        document.name = attributes.value(QStringLiteral("name")).toString();
        document.title = attributes.value(QStringLiteral("title")).toString();
    }
    // readNextStartElement returns false at the root's end tag or on malformed XML; malformed XML
    // is reported after the loop.
    while (xml.readNextStartElement() && error->isEmpty()) {
        const QXmlStreamAttributes attributes = xml.attributes();
        Attributes a(attributes, error);
        if (xml.name() == u"page") {
            PageSetup &page = document.page;
            page.paper = a.text("paper", page.paper);
            // The bounds keep the paper between 10 mm and maxLength; missing attributes keep
            // PageSetup's A4 defaults.
            page.width = a.number("width", page.width, 10, maxLength);
            page.height = a.number("height", page.height, 10, maxLength);
            page.left = a.number("left", page.left, 0, maxLength);
            page.top = a.number("top", page.top, 0, maxLength);
            page.right = a.number("right", page.right, 0, maxLength);
            page.bottom = a.number("bottom", page.bottom, 0, maxLength);
            // The printable area must be positive: width 210 with left 100 and right 110 fails,
            // since 210 >= 210.
            if (page.left + page.right >= page.width || page.top + page.bottom >= page.height)
                a.fail(QStringLiteral("页边距大于纸张"));
            // Skips the element's content so the next read moves to its sibling instead of into
            // its children.
            xml.skipCurrentElement();
        } else if (xml.name() == u"labels") {
            LabelLayout &labels = document.labels;
            // A label sheet has at least one label of some size: a sheet of none would lay
            // every row on one spot, or divide by its zero columns.
            labels.columns = a.integer("columns", 0, 1, 100);
            labels.rows = a.integer("rows", 0, 1, 200);
            labels.width = a.number("width", 0, 1, maxLength);
            labels.height = a.number("height", 0, 1, maxLength);
            // A missing size attribute returns fallback 0 without an error, so this check catches
            // it; if a range error was already recorded, that message is kept.
            if (error->isEmpty() && !labels.active())
                a.fail(QStringLiteral("标签纸须写明 columns、rows、width 和 height"));
            labels.gapX = a.number("gapx", 0, 0, maxLength);
            labels.gapY = a.number("gapy", 0, 0, maxLength);
            // The first label is 1-based and may exceed one sheet; the renderer reduces it modulo
            // the labels per sheet.
            labels.firstLabel = a.integer("first", 1, 1, 20000);
            xml.skipCurrentElement();
        } else if (xml.name() == u"band") {
            // A missing kind gives an empty name, which matches no table entry and is reported as
            // unknown.
            const auto kind = bandKindFromName(a.text("kind"));
            if (!kind) {
                a.fail(QStringLiteral("未知的报表区“%1”").arg(a.text("kind")));
                // break leaves the whole element loop; the error is already set, so read() returns
                // nullopt.
                break;
            }
            // Each band is checked against all bands read before it, which covers every pair.
            if (document.band(*kind)) {
                a.fail(QStringLiteral("报表区“%1”重复").arg(bandCaption(*kind)));
                break;
            }
            Band band;
            band.kind = *kind;
            band.height = a.number("height", band.height, 0, maxLength);
            band.newPageAfterRow = a.flag("newpage");
            // Reads the band's children until its end tag. readObject consumes each object's end
            // tag, so each pass moves to the next sibling.
            while (xml.readNextStartElement() && error->isEmpty()) {
                const auto kindOfObject = objectKind(xml.name());
                if (!kindOfObject) {
                    *error = QStringLiteral("未知的对象“%1”").arg(xml.name().toString());
                    break;
                }
                band.objects.append(readObject(xml, *kindOfObject, error));
            }
            // The band is appended even when one of its objects failed; the error still makes
            // read() return nullopt.
            document.bands.append(band);
        } else {
            xml.skipCurrentElement();
        }
    }
    // A parse error is reported only when nothing more specific was found first.
    if (error->isEmpty() && xml.hasError())
        *error = QStringLiteral("模板文件已损坏（第 %1 行：%2）").arg(xml.lineNumber()).arg(xml.errorString());
    if (error->isEmpty()) {
        // Names are compared without case, as in ReportDocument::object, so "Total" and "TOTAL" in
        // different bands clash.
        QStringList names;
        for (const Band &band : document.bands)
            for (const ReportObject &object : band.objects) {
                if (names.contains(object.name, Qt::CaseInsensitive)) {
                    *error = QStringLiteral("对象名称“%1”重复").arg(object.name);
                    break;
                }
                names.append(object.name);
            }
    }
    if (!error->isEmpty())
        return std::nullopt;
    // Bands in printing order, whatever the order in the file.
    std::stable_sort(document.bands.begin(), document.bands.end(),
                     [](const Band &x, const Band &y) { return int(x.kind) < int(y.kind); });
    return document;
}

// Attributes go out in a fixed order. Flags are left out when false, format when empty, cells when
// 0, overflow when fit, and minsize when 6, ReportObject's default, so each reads back with the
// same value.
QByteArray write(const ReportDocument &document)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("report"));
    // read() does not check this attribute.
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("name"), document.name);
    if (!document.title.isEmpty())
        xml.writeAttribute(QStringLiteral("title"), document.title);

    const PageSetup &page = document.page;
    xml.writeStartElement(QStringLiteral("page"));
    xml.writeAttribute(QStringLiteral("paper"), page.paper);
    xml.writeAttribute(QStringLiteral("width"), number(page.width));
    xml.writeAttribute(QStringLiteral("height"), number(page.height));
    xml.writeAttribute(QStringLiteral("left"), number(page.left));
    xml.writeAttribute(QStringLiteral("top"), number(page.top));
    xml.writeAttribute(QStringLiteral("right"), number(page.right));
    xml.writeAttribute(QStringLiteral("bottom"), number(page.bottom));
    xml.writeEndElement();

    // An inactive layout is left out; read() then keeps LabelLayout's zero defaults, so the
    // document reads back without a label sheet.
    if (document.labels.active()) {
        const LabelLayout &labels = document.labels;
        xml.writeStartElement(QStringLiteral("labels"));
        xml.writeAttribute(QStringLiteral("columns"), QString::number(labels.columns));
        xml.writeAttribute(QStringLiteral("rows"), QString::number(labels.rows));
        xml.writeAttribute(QStringLiteral("width"), number(labels.width));
        xml.writeAttribute(QStringLiteral("height"), number(labels.height));
        xml.writeAttribute(QStringLiteral("gapx"), number(labels.gapX));
        xml.writeAttribute(QStringLiteral("gapy"), number(labels.gapY));
        xml.writeAttribute(QStringLiteral("first"), QString::number(labels.firstLabel));
        xml.writeEndElement();
    }

    // Bands are written in list order; read() sorts them by kind again.
    for (const Band &band : document.bands) {
        xml.writeStartElement(QStringLiteral("band"));
        xml.writeAttribute(QStringLiteral("kind"), bandKindName(band.kind));
        xml.writeAttribute(QStringLiteral("height"), number(band.height));
        if (band.newPageAfterRow)
            xml.writeAttribute(QStringLiteral("newpage"), QStringLiteral("1"));
        for (const ReportObject &o : band.objects) {
            xml.writeStartElement(QString::fromLatin1(objectTag(o.kind)));
            xml.writeAttribute(QStringLiteral("name"), o.name);
            xml.writeAttribute(QStringLiteral("x"), number(o.rect.x()));
            xml.writeAttribute(QStringLiteral("y"), number(o.rect.y()));
            xml.writeAttribute(QStringLiteral("w"), number(o.rect.width()));
            xml.writeAttribute(QStringLiteral("h"), number(o.rect.height()));
            // Font, alignment and fitting settings are written only for text; other kinds read
            // back with ReportObject's defaults for them.
            if (o.kind == ObjectKind::Text) {
                xml.writeAttribute(QStringLiteral("font"), o.fontFamily);
                xml.writeAttribute(QStringLiteral("size"), number(o.fontSize));
                if (o.bold) xml.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
                if (o.italic) xml.writeAttribute(QStringLiteral("italic"), QStringLiteral("1"));
                xml.writeAttribute(QStringLiteral("align"), alignText(o.alignment));
                xml.writeAttribute(QStringLiteral("valign"), valignText(o.alignment));
                if (!o.format.isEmpty()) xml.writeAttribute(QStringLiteral("format"), o.format);
                if (o.wordWrap) xml.writeAttribute(QStringLiteral("wrap"), QStringLiteral("1"));
                if (o.cells > 0) xml.writeAttribute(QStringLiteral("cells"), QString::number(o.cells));
                if (o.overflow == ReportObject::Overflow::Cut) xml.writeAttribute(QStringLiteral("overflow"), QStringLiteral("cut"));
                if (o.minFontSize != 6) xml.writeAttribute(QStringLiteral("minsize"), number(o.minFontSize));
            }
            if (o.frame)
                xml.writeAttribute(QStringLiteral("frame"), frameText(o.frame));
            // Line width is written only where something draws a line: frames, lines, rectangles
            // and cell boxes.
            if (o.frame || o.kind == ObjectKind::Line || o.kind == ObjectKind::Rect || o.cells > 0)
                xml.writeAttribute(QStringLiteral("linewidth"), number(o.lineWidth));
            if (o.kind == ObjectKind::Picture && !o.picture.isEmpty())
                xml.writeAttribute(QStringLiteral("file"), o.picture);
            // Text goes out as element content, escaped by the writer, and embedded picture bytes
            // as base64, matching readObject's decoding.
            if (o.kind == ObjectKind::Text)
                xml.writeCharacters(o.text);
            else if (o.kind == ObjectKind::Picture && !o.pictureData.isEmpty())
                xml.writeCharacters(QString::fromLatin1(o.pictureData.toBase64()));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

} // namespace Report
