/*
 * Lays out a ReportDocument against a row source and paints the pages. The constructor and
 * setFirstLabel run layOut, which fills m_pages with placements: a band, its origin on the page in
 * mm, and the data row it shows (-1 for none). Placements come either from a label sheet or from
 * bands flowing down the pages. objects() expands one page's placements into positioned objects,
 * resolving bracketed references through resolve, reference and formatValue, and paintPage draws
 * them with paintObject, scaling millimetres to device dots. exportPdf and exportPng drive any
 * PageSource through paintPage to write files.
 */
#include "ReportRenderer.h"
#include "PrintFont.h"
#include "TextFit.h"

#include "report/ReportValues.h"
#include "store/Dataset.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPaintDevice>
#include <QPdfWriter>
#include <QRegularExpression>
#include <cmath>

namespace Report {

// Device dots per millimetre: a device at 300 dpi gives about 11.81.
double dotsPerMm(const QPaintDevice *device)
{
    return device->logicalDpiX() / 25.4;
}

// m_values may be null, in which case the report lays out with no data rows; layout runs here, so
// pageCount is valid right after construction.
ReportRenderer::ReportRenderer(ReportDocument document, const ReportValues *values, QString programDir)
    : m_document(std::move(document)), m_values(values), m_programDir(std::move(programDir))
{
    layOut();
}

// Keys are lowercased because resolve looks up lowercased names, so overrides match without case;
// an override replaces the object's whole text, references included.
void ReportRenderer::setObjectText(const QString &objectName, const QString &text)
{
    m_objectTexts.insert(objectName.toLower(), text);
}

// Clamped to at least 1, and the pages are laid out again because the starting slot decides which
// label each row lands on.
void ReportRenderer::setFirstLabel(int label)
{
    m_document.labels.firstLabel = std::max(1, label);
    layOut();
}

int ReportRenderer::pageCount() const
{
    return int(m_pages.size());
}

QSizeF ReportRenderer::pageSize() const
{
    return {m_document.page.width, m_document.page.height};
}

// Falls back to the template name when no title is set.
QString ReportRenderer::documentTitle() const
{
    return m_document.title.isEmpty() ? m_document.name : m_document.title;
}

// Label sheets need a master data band and an active layout; otherwise bands flow down the pages.
// At least one page always exists, so an empty report shows a blank page and page 0 is always
// valid.
void ReportRenderer::layOut()
{
    m_pages.clear();
    const int rows = m_values ? m_values->rowCount() : 0;
    const Band *data = m_document.band(BandKind::MasterData);
    if (data && m_document.labels.active())
        layOutLabels(*data, rows);
    else
        layOutBands(rows);
    if (m_pages.empty())
        m_pages.emplace_back();
}

// Only the master data band is printed on label sheets, one placement per row; the other bands are
// not placed.
void ReportRenderer::layOutLabels(const Band &data, int rows)
{
    const LabelLayout &labels = m_document.labels;
    const PageSetup &page = m_document.page;
    const int perSheet = labels.perSheet();
    // Counts the slots skipped on the first sheet: 3 columns by 7 rows (21 per sheet) with
    // firstLabel 5 gives 4, and firstLabel 23 gives 1. perSheet is non-zero because layOut comes
    // here only when the layout is active.
    const int skipped = (std::max(1, labels.firstLabel) - 1) % perSheet;
    for (int row = 0; row < rows; ++row) {
        // Continuing the example, row 0 takes slot 4: sheet 0, place 4, column 1, label row 1, so
        // x = left + 1 × (width + gapX) and y = top + 1 × (height + gapY).
        const int slot = skipped + row;
        const int sheet = slot / perSheet;
        const int place = slot % perSheet;
        if (size_t(sheet) >= m_pages.size())
            m_pages.resize(size_t(sheet) + 1);
        const double x = page.left + (place % labels.columns) * (labels.width + labels.gapX);
        const double y = page.top + (place / labels.columns) * (labels.height + labels.gapY);
        m_pages[size_t(sheet)].push_back({&data, QPointF(x, y), row});
    }
}

void ReportRenderer::layOutBands(int rows)
{
    const PageSetup &page = m_document.page;
    const Band *title = m_document.band(BandKind::Title);
    const Band *header = m_document.band(BandKind::PageHeader);
    const Band *data = m_document.band(BandKind::MasterData);
    const Band *summary = m_document.band(BandKind::Summary);
    const Band *footer = m_document.band(BandKind::PageFooter);
    // The lowest y a band may reach above the footer. For example, height 297, bottom margin 10
    // and footer 8 give 279. With top 10 and a 15 mm header, 10 mm data bands start at 25 on a
    // page without title, so 25 rows fit, the last ending at 275.
    const double bottom = page.height - page.bottom - (footer ? footer->height : 0);
    double y = 0;

    // Closes the current page with the footer at its fixed bottom position, then opens a new page
    // with the header; the title is not repeated.
    auto startPage = [&] {
        if (!m_pages.empty() && footer)
            m_pages.back().push_back({footer, QPointF(page.left, page.height - page.bottom - footer->height), -1});
        m_pages.emplace_back();
        y = page.top;
        if (header) {
            m_pages.back().push_back({header, QPointF(page.left, y), -1});
            y += header->height;
        }
    };
    // True while the page holds only the title and header, so a band that can never fit is still
    // placed once instead of looping.
    auto pageIsEmpty = [&] {
        for (const Placement &p : m_pages.back())
            if (p.band != header && p.band != title)
                return false;
        return true;
    };
    // The 1e-6 slack keeps rounding in summed heights from pushing an exactly fitting band onto
    // the next page.
    auto place = [&](const Band *band, int row) {
        // A band taller than a whole page is still printed, alone on its page.
        if (y + band->height > bottom + 1e-6 && !pageIsEmpty())
            startPage();
        m_pages.back().push_back({band, QPointF(page.left, y), row});
        y += band->height;
    };

    // The report title opens the first page, above the page header.
    m_pages.emplace_back();
    y = page.top;
    if (title) {
        m_pages.back().push_back({title, QPointF(page.left, y), -1});
        y += title->height;
    }
    if (header) {
        m_pages.back().push_back({header, QPointF(page.left, y), -1});
        y += header->height;
    }
    if (data) {
        for (int row = 0; row < rows; ++row) {
            place(data, row);
            // No break follows the last row, so the summary and footer share the last row's page
            // unless the summary doesn't fit.
            if (data->newPageAfterRow && row + 1 < rows)
                startPage();
        }
    }
    // The summary flows like a data band and can open a new page when the last one is full.
    if (summary)
        place(summary, -1);
    // The final page gets its footer here, since startPage only closes pages that are followed by
    // another.
    if (footer)
        m_pages.back().push_back({footer, QPointF(page.left, page.height - page.bottom - footer->height), -1});
}

// Null or invalid values give an empty string; an empty format uses Dataset's default text.
QString ReportRenderer::formatValue(const QVariant &value, const QString &format)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (format.isEmpty())
        return Dataset::displayText(value);
    // Any y, M or d marks a date format; numeric formats such as "#,##0.00" contain none of them.
    const bool dateFormat = format.contains(u'y') || format.contains(u'M') || format.contains(u'd');
    if (dateFormat) {
        QDate date = value.toDate();
        // Falls back to reading the first 10 characters as an ISO date, so a date-time string
        // keeps only its date part.
        if (!date.isValid())
            date = QDate::fromString(value.toString().left(10), Qt::ISODate);
        if (date.isValid())
            return date.toString(format);
        return Dataset::displayText(value);
    }
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    if (!ok)
        return Dataset::displayText(value);
    // The decimals are the characters after the first '.', and a ',' anywhere turns on grouping in
    // the C locale. For 1234.56, "#,##0.00" gives "1,234.56", "0.0" gives "1234.6" and "0" gives
    // "1235".
    const int point = format.indexOf(u'.');
    const int decimals = point < 0 ? 0 : int(format.size() - point - 1);
    QLocale locale = QLocale::c();
    locale.setNumberOptions(format.contains(u',') ? QLocale::NumberOptions() : QLocale::OmitGroupSeparator);
    return locale.toString(number, 'f', decimals);
}

// Built-in names match without case. PAGE# is 1-based, TOTALPAGES counts the laid-out pages, LINE#
// is the 1-based row only where lineNumbers is set, and DATE and TIME use the object's format or a
// default. Other names are read as a field of the given row, and unknown ones give an empty
// string.
QString ReportRenderer::reference(const QString &name, const QString &format, int row, int page,
                                  bool lineNumbers) const
{
    const QString key = name.trimmed();
    const QString upper = key.toUpper();
    if (upper == u"PAGE#")
        return QString::number(page + 1);
    if (upper == u"TOTALPAGES")
        return QString::number(pageCount());
    if (upper == u"LINE#")
        return lineNumbers && row >= 0 ? QString::number(row + 1) : QString();
    if (upper == u"DATE")
        return QDate::currentDate().toString(format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : format);
    if (upper == u"TIME")
        return QTime::currentTime().toString(format.isEmpty() ? QStringLiteral("HH:mm") : format);
    // SUM(field) adds the field over every row, not just this page, and is formatted with the
    // object's format; rows without a value are skipped. COUNT(...) returns the row count whatever
    // its argument.
    static const QRegularExpression aggregate(QStringLiteral("^(SUM|COUNT)\\((.*)\\)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const auto match = aggregate.match(key);
    if (match.hasMatch() && m_values) {
        const int rows = m_values->rowCount();
        if (match.captured(1).compare(u"count", Qt::CaseInsensitive) == 0)
            return QString::number(rows);
        double sum = 0;
        for (int r = 0; r < rows; ++r)
            if (auto v = m_values->value(match.captured(2).trimmed(), r))
                sum += v->toDouble();
        return formatValue(sum, format);
    }
    if (m_values)
        if (auto v = m_values->value(key, row))
            return formatValue(*v, format);
    return {};
}

// An override from setObjectText wins. Otherwise each [name] is replaced through reference(), and
// from an unclosed '[' on the text is kept as is. For example, "Page [PAGE#] of [TOTALPAGES]" on
// page index 1 of 3 gives "Page 2 of 3".
QString ReportRenderer::resolve(const ReportObject &object, int row, int page, bool lineNumbers) const
{
    const auto given = m_objectTexts.constFind(object.name.toLower());
    if (given != m_objectTexts.cend())
        return *given;
    QString result;
    const QString &text = object.text;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype open = text.indexOf(u'[', from);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u']', open + 1);
        if (open < 0 || close < 0) {
            result += text.mid(from);
            break;
        }
        result += text.mid(from, open - from);
        result += reference(text.mid(open + 1, close - open - 1), object.format, row, page, lineNumbers);
        from = close + 1;
    }
    return result;
}

// An out-of-range page gives an empty list. Rects stay in mm, offset by the band's origin, and
// only text objects get resolved text.
QList<PlacedObject> ReportRenderer::objects(int page) const
{
    QList<PlacedObject> placed;
    if (page < 0 || page >= pageCount())
        return placed;
    // Bands outside the data band show the fields of a row too: the first row of their
    // page (title, page header, page footer) or the last row (summary), as a bill's heading
    // shows its number.
    const int rows = m_values ? m_values->rowCount() : 0;
    int firstOnPage = -1;
    for (const Placement &p : m_pages[size_t(page)])
        if (p.row >= 0) {
            firstOnPage = p.row;
            break;
        }
    // A page without data rows, such as one holding only the summary, falls back to the last row;
    // with no rows at all this is -1.
    if (firstOnPage < 0)
        firstOnPage = rows - 1;
    for (const Placement &p : m_pages[size_t(page)]) {
        const bool data = p.band->kind == BandKind::MasterData;
        const int row = data ? p.row : (p.band->kind == BandKind::Summary ? rows - 1 : firstOnPage);
        for (const ReportObject &object : p.band->objects) {
            PlacedObject item;
            item.object = &object;
            item.rect = object.rect.translated(p.origin);
            if (object.kind == ObjectKind::Text)
                item.text = resolve(object, row, page, data);
            placed.append(item);
        }
    }
    return placed;
}

// Converts mm to device units through the painter device's DPI, so the same code serves screen,
// PDF and image. Lines and rectangles return before the frame step; pictures and texts get their
// frame drawn on top.
void paintObject(QPainter &painter, const PlacedObject &placed, const QString &programDir)
{
    const ReportObject &o = *placed.object;
    const double scale = dotsPerMm(painter.device());
    const QRectF r(placed.rect.x() * scale, placed.rect.y() * scale, placed.rect.width() * scale,
                   placed.rect.height() * scale);
    QPen pen(Qt::black);
    // Widths under 0.05 mm are raised to 0.05, so a zero line width still prints.
    pen.setWidthF(std::max(0.05, o.lineWidth) * scale);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (o.kind) {
    case ObjectKind::Line:
        painter.drawLine(r.topLeft(), r.bottomRight());
        return;
    case ObjectKind::Rect:
        painter.drawRect(r);
        return;
    case ObjectKind::Picture: {
        QImage image;
        // Embedded data takes precedence over the file. The file path is the program directory
        // joined to the stored name by plain concatenation, and an image that fails to load draws
        // nothing.
        if (!o.pictureData.isEmpty())
            image.loadFromData(o.pictureData);
        else if (!o.picture.isEmpty())
            image.load(programDir + o.picture);
        if (!image.isNull()) {
            // Scaled to fit the box while keeping its aspect ratio, then centred: a 200×100 image
            // in a 40×40 box becomes 40×20 with 10 units above and below.
            QSizeF size = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(r.center() - QPointF(size.width() / 2, size.height() / 2), size), image);
        }
        break;
    }
    case ObjectKind::Text: {
        painter.setFont(printFont(o.fontFamily, o.fontSize, o.bold, o.italic));
        if (o.cells > 0) {
            // The boxes share the width equally, e.g. 6 cells over 30 mm are 5 mm each. Characters
            // past the last cell are dropped, and the return skips the frame step.
            const double cell = r.width() / o.cells;
            for (int i = 0; i < o.cells; ++i) {
                const QRectF box(r.x() + i * cell, r.y(), cell, r.height());
                painter.drawRect(box);
                if (i < placed.text.size())
                    painter.drawText(box, Qt::AlignCenter, placed.text.mid(i, 1));
            }
            return;
        }
        // Text in a frame keeps a little room from its lines.
        const double inset = o.frame ? 1.0 * scale : 0;
        // The inset is 1 mm at left and right; the top is inset only for wrapped text, and the
        // bottom never.
        const QRectF room = r.adjusted(inset, o.frame && o.wordWrap ? inset : 0, -inset, 0);
        // fitText chooses the font, flags and possibly shortened text, and its font replaces the
        // one set above.
        const TextFit fit = fitText(placed.text, room, o, painter.device());
        painter.setFont(fit.font);
        painter.drawText(room, fit.flags, fit.text);
        break;
    }
    }
    if (o.frame) {
        if (o.frame & FrameLeft) painter.drawLine(r.topLeft(), r.bottomLeft());
        if (o.frame & FrameTop) painter.drawLine(r.topLeft(), r.topRight());
        if (o.frame & FrameRight) painter.drawLine(r.topRight(), r.bottomRight());
        if (o.frame & FrameBottom) painter.drawLine(r.bottomLeft(), r.bottomRight());
    }
}

// Only text objects with non-empty resolved text are listed, each with its mm rectangle and bold
// flag.
QList<PageText> ReportRenderer::pageTexts(int page) const
{
    QList<PageText> texts;
    for (const PlacedObject &placed : objects(page))
        if (placed.object->kind == ObjectKind::Text && !placed.text.isEmpty())
            texts.append({placed.rect, placed.text, placed.object->bold});
    return texts;
}

// save and restore leave the caller's painter state as it was despite the render hints, pens and
// fonts set while painting.
void ReportRenderer::paintPage(QPainter &painter, int page) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const PlacedObject &placed : objects(page))
        paintObject(painter, placed, m_programDir);
    painter.restore();
}

// Zero page margins make PDF page coordinates start at the paper edge, since the layout already
// adds the template's margins.
bool exportPdf(const PageSource &source, const QString &path, QString *error, const Progress &progress,
               int resolution)
{
    QPdfWriter writer(path);
    writer.setResolution(resolution);
    writer.setCreator(QStringLiteral("客户管理系统"));
    writer.setTitle(source.documentTitle());
    writer.setPageSize(QPageSize(source.pageSize(), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("无法写入文件“%1”").arg(path);
        return false;
    }
    for (int page = 0; page < source.pageCount(); ++page) {
        // The callback runs before each page; returning false closes the painter and deletes the
        // partial file.
        if (progress && !progress(page)) {
            painter.end();
            QFile::remove(path);
            if (error)
                *error = QStringLiteral("导出已取消");
            return false;
        }
        // The painter begins on the first page, so a new page is added only before each later
        // page.
        if (page > 0)
            writer.newPage();
        source.paintPage(painter, page);
    }
    // end() can still fail while finishing the file, so its result is checked on its own.
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("无法写入文件“%1”").arg(path);
        return false;
    }
    return true;
}

// The pixel size is the page size in mm times dpi/25.4: A4 at 150 dpi gives 1240 × 1754 pixels.
bool exportPng(const PageSource &source, int page, const QString &path, QString *error, int dpi)
{
    const double scale = dpi / 25.4;
    QImage image(QSize(int(std::lround(source.pageSize().width() * scale)),
                       int(std::lround(source.pageSize().height() * scale))),
                 QImage::Format_RGB32);
    // Setting dots per metre from dpi (150 dpi gives 5906) sets the image's logical DPI, which
    // dotsPerMm reads, so millimetres map to the same pixels used for the image size.
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    // RGB32 images start uninitialised, so the page is filled white first.
    image.fill(Qt::white);
    {
        // The painter's scope closes before saving, so painting is finished when the file is
        // written.
        QPainter painter(&image);
        source.paintPage(painter, page);
    }
    if (!image.save(path, "PNG")) {
        if (error)
            *error = QStringLiteral("无法写入文件“%1”").arg(path);
        return false;
    }
    return true;
}

} // namespace Report
