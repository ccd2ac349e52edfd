/*
 * Lays out a table of rows and columns on A4 pages measured in millimetres, and paints those
 * pages. Column widths come from measuring titles and sample cells at printer resolution. Columns
 * too many for one page's width are split into groups, each repeating the key columns, and rows
 * are paged down to the foot. The constructor does all the layout once, in order: natural widths,
 * orientation, column groups, title row height, row heights, page starts; the other methods only
 * read the result. Pages run group by group: page / rowPages() picks the column group and page %
 * rowPages() the slice of rows, so every group gets the same row pages.
 */
#include "GridPages.h"
#include "PrintFont.h"

#include <QDate>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <numeric>

namespace Report {

namespace {
// Text is measured on a device of printer resolution, whatever the screen.
QImage &measuringDevice()
{
    // Built once on first use and then shared; four pixels are enough, since only the image's
    // resolution matters to the font metrics.
    static QImage device = [] {
        QImage image(4, 4, QImage::Format_RGB32);
        // 1200 / 0.0254 dots per metre is 1200 dots per inch, so a measured advance divided by
        // dotsPerMm comes out in millimetres whatever the screen.
        image.setDotsPerMeterX(int(1200 / 0.0254));
        image.setDotsPerMeterY(int(1200 / 0.0254));
        return image;
    }();
    return device;
}
constexpr double cellPadding = 1; // mm on each side of a cell's text
} // namespace

GridPages::GridPages(GridTable table, GridPrintOptions options) : m_table(std::move(table)), m_options(options)
{
    const QList<double> natural = naturalWidths();
    const double need = std::accumulate(natural.begin(), natural.end(), 0.0);
    // Only a portrait page turns, and only when the natural widths together pass a portrait page's
    // printable width. This must come before layOutColumns, which reads the orientation through
    // pageSize().
    if (m_options.autoLandscape && !m_options.landscape && need > 210 - 2 * margin)
        m_options.landscape = true;
    layOutColumns(natural);

    // Column titles wrap inside narrow columns; the title row grows to hold them.
    QFont headFont = font();
    headFont.setBold(true);
    // m_headHeight becomes the tallest wrapped title over all groups, so every page's title row
    // has one height.
    for (const ColumnGroup &group : m_groups)
        for (int i = 0; i < group.columns.size(); ++i)
            m_headHeight = std::max(m_headHeight, measureText(m_table.headers[group.columns[i]], group.widths[i], headFont));
    // Rows are measured only when they may stretch; otherwise the list stays empty and rowHeight()
    // gives baseRowHeight for every row.
    if (m_options.stretchRows) {
        m_rowHeights.reserve(m_table.rowCount);
        for (int row = 0; row < m_table.rowCount; ++row)
            m_rowHeights.append(measureRow(row));
    }
    // The lowest a row may end, leaving room for the foot with the date and page number.
    const double bottom = pageSize().height() - margin - footHeight;
    double y = firstRowTop();
    m_pageStarts.append(0);
    for (int row = 0; row < m_table.rowCount; ++row) {
        const double h = rowHeight(row);
        // A row that would pass the bottom starts a new page, except when it is already the first
        // row on its page. A row taller than the whole body is therefore still placed, and paging
        // always moves on.
        if (y + h > bottom && y > firstRowTop()) {
            m_pageStarts.append(row);
            y = firstRowTop();
        }
        y += h;
    }
    // The sums row, baseRowHeight + 1 tall, must fit under the last row. If it does not, one more
    // row page is added starting at rowCount, so rowsOnPage() gives it no rows and only the sums
    // are drawn there. With no rows at all, the sums stay on the first page.
    if (!m_table.footer.isEmpty() && y + baseRowHeight + 1 > bottom && m_table.rowCount > 0) {
        m_pageStarts.append(m_table.rowCount);
        m_sumsOnOwnPage = true;
    }
}

QList<double> GridPages::naturalWidths() const
{
    // What a column's title and the cells of the first rows need on one line; a list's
    // first rows tell its columns well enough, and measuring every row of a long list
    // would cost more than the printing.
    constexpr int SampleRows = 500;
    const QFont cellFont = font();
    QFont headFont = cellFont;
    headFont.setBold(true);
    const QFontMetricsF cells(cellFont, &measuringDevice());
    const QFontMetricsF heads(headFont, &measuringDevice());
    const double scale = dotsPerMm(&measuringDevice());
    QList<double> widths;
    for (int c = 0; c < m_table.headers.size(); ++c) {
        double widest = heads.horizontalAdvance(m_table.headers[c]) / scale;
        if (m_table.cell)
            for (int row = 0; row < std::min(m_table.rowCount, SampleRows); ++row)
                widest = std::max(widest, cells.horizontalAdvance(m_table.cell(row, c)) / scale);
        // Each width is the widest text plus padding on both sides and half a millimetre, kept
        // between 8 mm and MaxColumn; a widest text of 30 mm gives 30 + 2 + 0.5 = 32.5 mm.
        widths.append(std::clamp(widest + 2 * cellPadding + 0.5, 8.0, MaxColumn));
    }
    return widths;
}

void GridPages::layOutColumns(const QList<double> &natural)
{
    const double printable = pageSize().width() - 2 * margin;
    const int count = int(natural.size());
    // Key columns are the first ones, repeated at the left of every group. Clamping to count - 1
    // leaves at least one other column, and a negative option counts as none.
    const int keys = std::clamp(m_options.keyColumns, 0, std::max(0, count - 1));
    // The least a column is given: its need, up to MinColumn (a longer text wraps or ends in "…").
    QList<double> least;
    for (double width : natural)
        least.append(std::min(width, MinColumn));
    double keyWidth = 0;
    for (int c = 0; c < keys; ++c)
        keyWidth += least[c];

    ColumnGroup group;
    double used = 0;
    // Every group opens with the key columns at their least widths.
    const auto startGroup = [&] {
        group = {};
        used = 0;
        for (int c = 0; c < keys; ++c) {
            group.columns.append(c);
            used += least[c];
        }
    };
    startGroup();
    for (int c = keys; c < count; ++c) {
        // A group closes when the next column would pass the printable width, but only once it
        // holds a column past the keys. Each group thus gets at least one non-key column, even if
        // that column alone overflows.
        if (used + least[c] > printable && group.columns.size() > keys) {
            m_groups.append(group);
            startGroup();
        }
        group.columns.append(c);
        used += least[c];
    }
    if (count > 0)
        m_groups.append(group);
    // With no columns at all one empty group remains, so groupOf() always has a group to return.
    if (m_groups.isEmpty())
        m_groups.append(ColumnGroup{});

    // Each page's columns share out its spare width: first up to what their content needs,
    // then (fitting the page's width) in proportion to that need.
    for (ColumnGroup &g : m_groups) {
        double sumLeast = 0, sumNatural = 0;
        for (int c : g.columns) {
            sumLeast += least[c];
            sumNatural += natural[c];
        }
        // room is never less than the sum of least widths, so an overflowing group keeps its
        // columns at their least rather than squeezing them.
        const double room = std::max(printable, sumLeast);
        for (int c : g.columns) {
            double width = least[c];
            // The spare room is shared in proportion to what each column lacks. With printable
            // 190, least sum 150 and natural sum 230, the factor is 40 / 80 = 0.5, so each column
            // gets half of what it lacks. With a natural sum of 170, the factor is 1 and every
            // column gets its full natural width.
            if (sumNatural > sumLeast)
                width += (natural[c] - least[c]) * std::min(1.0, (room - sumLeast) / (sumNatural - sumLeast));
            g.widths.append(width);
        }
        const double sum = std::accumulate(g.widths.begin(), g.widths.end(), 0.0);
        // A group narrower than the page is stretched proportionally until its columns fill the
        // printable width exactly.
        if (m_options.fitToWidth && sum > 0 && sum < printable)
            for (double &width : g.widths)
                width *= printable / sum;
        // A single column wider than the paper is cut to it.
        if (sum > room + 1e-6)
            for (double &width : g.widths)
                width *= room / sum;
    }
}

// With several groups the title names the column part, 1-based, and the number of parts. With
// three row pages and two groups, page 4 is part 4 / 3 + 1 = 2 of 2.
QString GridPages::pageTitle(int page) const
{
    // Columns that go on over several pages say which part of them a page shows.
    return m_groups.size() > 1 ? QStringLiteral("%1（第 %2 / %3 部分栏目）")
                                     .arg(m_table.title).arg(page / rowPages() + 1).arg(m_groups.size())
                               : m_table.title;
}

// Follows the same layout as paintPage(), but as rectangles in millimetres with their texts and a
// bold flag; a page out of range gives an empty list. Cell rectangles here span the full cell,
// padding included.
QList<PageText> GridPages::pageTexts(int page) const
{
    QList<PageText> texts;
    if (page < 0 || page >= pageCount())
        return texts;
    const double width = pageSize().width() - 2 * margin;
    texts.append({QRectF(margin, margin, width, titleHeight - 2), pageTitle(page), true});
    const ColumnGroup &group = groupOf(page);
    const auto addRow = [&](double y, double h, const std::function<QString(int)> &text, bool bold) {
        double x = margin;
        for (int i = 0; i < group.columns.size(); ++i) {
            texts.append({QRectF(x, y, group.widths[i], h), text(group.columns[i]), bold});
            x += group.widths[i];
        }
    };
    addRow(headerTop(), m_headHeight, [this](int c) { return m_table.headers.value(c); }, true);
    const auto [first, end] = rowsOnPage(page);
    double y = firstRowTop();
    for (int row = first; row < end; ++row) {
        const double h = rowHeight(row);
        addRow(y, h, [this, row](int c) { return m_table.cell ? m_table.cell(row, c) : QString(); }, false);
        y += h;
    }
    // The sums row goes only on the last row page of each group, under that page's last row.
    if (!m_table.footer.isEmpty() && page % rowPages() == rowPages() - 1)
        addRow(y, baseRowHeight + 1, [this](int c) { return m_table.footer.value(c); }, true);
    return texts;
}

const GridPages::ColumnGroup &GridPages::groupOf(int page) const
{
    // A page past the last group is clamped onto the last group; with no row pages, group 0 is
    // used.
    const int index = rowPages() > 0 ? std::clamp(page / rowPages(), 0, int(m_groups.size()) - 1) : 0;
    return m_groups[index];
}

QList<int> GridPages::columnsOnPage(int page) const
{
    return groupOf(page).columns;
}

QList<double> GridPages::columnWidths(int page) const
{
    return groupOf(page).widths;
}

QSizeF GridPages::pageSize() const
{
    return m_options.landscape ? QSizeF(297, 210) : QSizeF(210, 297);
}

QFont GridPages::font() const
{
    return printFont(QStringLiteral("Noto Sans CJK SC"), m_options.fontSize);
}

double GridPages::measureText(const QString &text, double width, const QFont &f) const
{
    if (text.isEmpty())
        return 0;
    const QFontMetricsF metrics(f, &measuringDevice());
    const double scale = dotsPerMm(&measuringDevice());
    // Wraps at the cell's width less padding, never under 1 mm, in a box of effectively unlimited
    // height. The result is the wrapped height in millimetres plus 1 mm; an empty text gives 0, so
    // the row keeps its base height.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, std::max(1.0, width - 2 * cellPadding) * scale, 1e6),
                                               Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    return bounds.height() / scale + 1;
}

double GridPages::measureRow(int row) const
{
    // One height for the row on every page of columns, so the rows' pages match.
    double tallest = baseRowHeight;
    // The row is measured at every group's column widths, so its tallest cell on any page sets the
    // height.
    for (const ColumnGroup &group : m_groups)
        for (int i = 0; i < group.columns.size(); ++i)
            tallest = std::max(tallest, measureText(m_table.cell ? m_table.cell(row, group.columns[i]) : QString(),
                                                    group.widths[i], font()));
    return tallest;
}

double GridPages::rowHeight(int row) const
{
    // Even with measured heights, a row index outside the list gets baseRowHeight.
    return m_rowHeights.isEmpty() ? baseRowHeight : m_rowHeights.value(row, baseRowHeight);
}

double GridPages::headerTop() const
{
    return margin + titleHeight;
}

std::pair<int, int> GridPages::rowsOnPage(int page) const
{
    if (page < 0 || page >= pageCount())
        return {0, 0};
    // The same row slices repeat for each group. The last row page runs to rowCount, so it is
    // empty when the sums have a page of their own.
    const int rowPage = page % rowPages();
    const int first = m_pageStarts[rowPage];
    const int end = rowPage + 1 < rowPages() ? m_pageStarts[rowPage + 1] : m_table.rowCount;
    return {first, end};
}

void GridPages::paintPage(QPainter &painter, int page) const
{
    // All layout is in millimetres; s turns it into device dots, so one routine paints both screen
    // images and printers.
    const double s = dotsPerMm(painter.device());
    auto px = [s](double x, double y, double w, double h) { return QRectF(x * s, y * s, w * s, h * s); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::black);
    // Lines are 0.2 mm wide at any resolution.
    pen.setWidthF(0.2 * s);
    painter.setPen(pen);

    QFont titleFont = font();
    titleFont.setPointSizeF(16);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    const double width = pageSize().width() - 2 * margin;
    painter.drawText(px(margin, margin, width, titleHeight - 2), Qt::AlignCenter, pageTitle(page));

    auto alignment = [this](int c) {
        return (c < m_table.alignments.size() ? m_table.alignments[c] : Qt::AlignLeft) | Qt::AlignVCenter;
    };
    // Wrapped texts break anywhere when they must; a text that still does not fit a fixed
    // row ends in "…" rather than being cut off unseen.
    const bool stretch = m_options.stretchRows;
    const ColumnGroup &group = groupOf(page);
    auto drawRow = [&](double y, double h, const std::function<QString(int)> &text, bool centred, bool wrap) {
        double x = margin;
        for (int i = 0; i < group.columns.size(); ++i) {
            const int c = group.columns[i];
            const double w = group.widths[i];
            const QRectF cell = px(x, y, w, h);
            painter.drawRect(cell);
            // The border takes the full cell, while the text sits inside the padding.
            const QRectF inner = px(x + cellPadding, y, w - 2 * cellPadding, h);
            const int flags = (centred ? int(Qt::AlignCenter) : int(alignment(c)))
                              | (wrap ? Qt::TextWordWrap | Qt::TextWrapAnywhere : 0);
            QString shown = text(c);
            // Unwrapped text is cut at the inner width and ends in an ellipsis, measured with the
            // painter's current font on its own device.
            if (!wrap)
                shown = painter.fontMetrics().elidedText(shown, Qt::ElideRight, int(inner.width()));
            painter.drawText(inner, flags, shown);
            x += w;
        }
    };

    QFont headFont = font();
    headFont.setBold(true);
    painter.setFont(headFont);
    // The grey behind the title row spans only this group's columns.
    painter.fillRect(px(margin, headerTop(), std::accumulate(group.widths.begin(), group.widths.end(), 0.0), m_headHeight),
                     QColor(235, 235, 235));
    // Titles are centred and always wrap, matching how m_headHeight was measured.
    drawRow(headerTop(), m_headHeight, [this](int c) { return m_table.headers.value(c); }, true, true);

    painter.setFont(font());
    const auto [first, end] = rowsOnPage(page);
    double y = firstRowTop();
    for (int row = first; row < end; ++row) {
        const double h = rowHeight(row);
        // Cells wrap only when stretchRows gave their rows measured heights; otherwise they end in
        // an ellipsis.
        drawRow(y, h, [this, row](int c) { return m_table.cell ? m_table.cell(row, c) : QString(); }, false, stretch);
        y += h;
    }
    if (!m_table.footer.isEmpty() && page % rowPages() == rowPages() - 1) {
        painter.setFont(headFont);
        // Sums are bold, aligned like their columns, and never wrap.
        drawRow(y, baseRowHeight + 1, [this](int c) { return m_table.footer.value(c); }, false, false);
    }

    painter.setFont(font());
    // The foot's text starts 2 mm below the lowest point a row may reach.
    const double footTop = pageSize().height() - margin - footHeight + 2;
    painter.drawText(px(margin, footTop, width, footHeight - 2), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("打印日期：%1").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    painter.drawText(px(margin, footTop, width, footHeight - 2), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(pageCount()));
    // Undoes the pen, font and antialiasing changes made since the save at the start.
    painter.restore();
}

} // namespace Report
