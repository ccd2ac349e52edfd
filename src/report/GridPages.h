#pragma once

#include "report/PageSource.h"

#include <QFont>
#include <QList>
#include <QStringList>
#include <Qt>
#include <functional>

namespace Report {

// What a printed grid shows: column titles and widths as on screen, the shown text of
// every cell and the footer sums.
struct GridTable
{
    QString title;
    QStringList headers;
    QList<double> widths;              // on-screen widths; only their proportions count
    QList<Qt::Alignment> alignments;   // per column, left when missing
    int rowCount = 0;
    std::function<QString(int row, int column)> cell;
    QStringList footer;                // one text per column; empty: no sums row
};

struct GridPrintOptions
{
    bool fitToWidth = true;    // columns share out the page's spare width (else keep the width their content needs)
    bool stretchRows = false;  // a row grows to show its whole text, wrapped in its column
    bool landscape = false;
    bool autoLandscape = true; // turn the page when the columns are wider than a portrait page
    double fontSize = 9;       // points
    int keyColumns = 1;        // repeated on every page when the columns go on over several pages
};

// A grid laid out on A4 pages: the title and the column titles repeated on every page,
// the rows, the sums after the last row, and "第 N 页 / 共 M 页" with the date at the foot.
// Columns are as wide as their content needs (a title or a cell of the first rows, at most
// MaxColumn); a narrow page turns to landscape when they need it, and columns that do not
// fit even at their smallest (MinColumn, or less when their content needs less) go on over
// following pages, the key columns repeated on each: all rows with the first columns,
// then all rows with the next ones. A cell is cut only with "…" (or wrapped with
// stretchRows).
class GridPages : public PageSource
{
public:
    GridPages(GridTable table, GridPrintOptions options);

    int pageCount() const override { return int(m_pageStarts.size() * m_groups.size()); }
    QSizeF pageSize() const override;
    QString documentTitle() const override { return m_table.title; }
    void paintPage(QPainter &painter, int page) const override;
    QList<PageText> pageTexts(int page) const override;

    // The rows printed on a page: first and one past the last.
    std::pair<int, int> rowsOnPage(int page) const;
    // The columns printed on a page (indexes into the table) and their widths in mm.
    QList<int> columnsOnPage(int page) const;
    QList<double> columnWidths(int page = 0) const;
    int columnGroupCount() const { return int(m_groups.size()); }
    double rowHeight(int row) const;                         // mm
    // Where the printed things of a page lie (mm from the paper's corner), for checking.
    double headerTop() const;
    double titleRowHeight() const { return m_headHeight; } // mm; grows when a title wraps
    double firstRowTop() const { return headerTop() + m_headHeight; }
    static constexpr double margin = 12, titleHeight = 12, headerHeight = 7, baseRowHeight = 6, footHeight = 8;
    static constexpr double MinColumn = 25, MaxColumn = 70; // mm

private:
    struct ColumnGroup
    {
        QList<int> columns;
        QList<double> widths; // mm
    };
    QFont font() const;
    QList<double> naturalWidths() const;
    void layOutColumns(const QList<double> &natural);
    int rowPages() const { return int(m_pageStarts.size()); }
    const ColumnGroup &groupOf(int page) const;
    QString pageTitle(int page) const;
    double measureRow(int row) const;
    double measureText(const QString &text, double width, const QFont &font) const;

    GridTable m_table;
    GridPrintOptions m_options;
    QList<ColumnGroup> m_groups;
    QList<double> m_rowHeights;    // mm; empty when every row has the base height
    QList<int> m_pageStarts;       // first row of every page
    bool m_sumsOnOwnPage = false;
    double m_headHeight = headerHeight;
};

} // namespace Report
