/*
 * Presents DataGrid to assistive technology as a table. install() registers, once, a factory that
 * gives each DataGrid a GridAccessible. That table numbers its children row by row over a grid
 * with one extra title row and one extra title column (corner, column titles, row titles, cells).
 * It makes a light GridCellAccessible for each child on demand, keeps at most MaxCells of them
 * registered, and drops them all when the model renumbers rows or columns. Selection questions are
 * answered from the grid's selection ranges merged into row spans. announceSelection() turns a
 * selection change into at most one add event and one remove event.
 */
#include "GridAccessibility.h"
#include "DataGrid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <deque>
#include <vector>

namespace {

enum class CellKind { Corner, ColumnTitle, RowTitle, Cell };

// Rows as sorted, disjoint [first, last] spans.
using RowSpans = std::vector<std::pair<int, int>>;

// Sorts the spans, then folds together any that overlap or touch. [3,5],[0,2],[4,9] sorts to
// [0,2],[3,5],[4,9]. [3,5] touches [0,2] (3 <= 2+1), giving [0,5], and [4,9] overlaps that, giving
// [0,9]. An empty input gives an empty result.
RowSpans mergedSpans(RowSpans spans)
{
    std::sort(spans.begin(), spans.end());
    RowSpans merged;
    for (const auto &span : spans) {
        if (!merged.empty() && span.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
    return merged;
}

// The rows of the ranges that cover `column` (every column when column < 0: whole rows).
RowSpans selectedSpans(const QItemSelection &selection, int column, int columnCount)
{
    RowSpans spans;
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid())
            continue;
        // A whole row needs a range from the first column to the last: with 5 columns, left 0 and
        // right 4. A range over only part of a row counts for questions about one column, not for
        // questions about rows.
        const bool covers = column < 0 ? range.left() == 0 && range.right() == columnCount - 1
                                       : range.left() <= column && column <= range.right();
        if (covers)
            spans.emplace_back(range.top(), range.bottom());
    }
    return mergedSpans(std::move(spans));
}

qint64 spannedRows(const RowSpans &spans)
{
    // Counted in 64 bits, so a huge selection cannot overflow before callers clamp it. [0,9] and
    // [20,20] give 11.
    qint64 rows = 0;
    for (const auto &[first, last] : spans)
        rows += last - first + 1;
    return rows;
}

class GridAccessible;
GridAccessible *gridInterface(DataGrid *grid);

// One cell, column title, row title or the corner, identified by its kind and its row and column.
// Titles use -1 for the dimension they lack. It stores no text and reads it from the model each
// time. It becomes invalid when the grid or its model goes, or when its row or column falls
// outside the model.
class GridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    GridCellAccessible(DataGrid *grid, CellKind kind, int row, int column)
        : m_grid(grid), m_kind(kind), m_row(row), m_column(column)
    {
    }

    bool isValid() const override
    {
        if (!m_grid || !m_grid->model())
            return false;
        const QAbstractItemModel *model = m_grid->model();
        // A title checks only the dimension it has, so the -1 in the other dimension is never
        // tested.
        const bool rowOk = m_kind == CellKind::Corner || m_kind == CellKind::ColumnTitle || m_row < model->rowCount();
        const bool columnOk = m_kind == CellKind::Corner || m_kind == CellKind::RowTitle || m_column < model->columnCount();
        return rowOk && columnOk;
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_grid.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        const QAbstractItemModel *model = m_grid->model();
        switch (m_kind) {
        case CellKind::Corner:
            return {};
        case CellKind::ColumnTitle:
            return model->headerData(m_column, Qt::Horizontal).toString();
        case CellKind::RowTitle:
            return model->headerData(m_row, Qt::Vertical).toString();
        case CellKind::Cell:
            return model->index(m_row, m_column).data().toString();
        }
        return {};
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QHeaderView *titles = m_grid->horizontalHeader();
        const QHeaderView *rowTitles = m_grid->verticalHeader();
        switch (m_kind) {
        case CellKind::Corner:
            // The corner sits above the row titles: one title-bar height up, as wide as the row
            // titles.
            return QRect(rowTitles->mapToGlobal(QPoint(0, -titles->height())), QSize(rowTitles->width(), titles->height()));
        case CellKind::ColumnTitle:
            // The position is the section's place in the title bar's viewport, mapped to the
            // screen. A horizontally scrolled title therefore reports where it is drawn.
            return QRect(titles->mapToGlobal(QPoint(titles->sectionViewportPosition(m_column), 0)),
                         QSize(titles->sectionSize(m_column), titles->height()));
        case CellKind::RowTitle:
            return QRect(rowTitles->mapToGlobal(QPoint(0, rowTitles->sectionViewportPosition(m_row))),
                         QSize(rowTitles->width(), rowTitles->sectionSize(m_row)));
        case CellKind::Cell: {
            // visualRect is relative to the viewport, so it is moved by the viewport's screen
            // origin.
            const QRect cell = m_grid->visualRect(m_grid->model()->index(m_row, m_column));
            return cell.translated(m_grid->viewport()->mapToGlobal(QPoint(0, 0)));
        }
        }
        return {};
    }

    QAccessible::Role role() const override
    {
        switch (m_kind) {
        case CellKind::Corner:
            return QAccessible::Pane;
        case CellKind::ColumnTitle:
            return QAccessible::ColumnHeader;
        case CellKind::RowTitle:
            return QAccessible::RowHeader;
        case CellKind::Cell:
            return QAccessible::Cell;
        }
        return QAccessible::Cell;
    }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        const QRect shown = m_grid->viewport()->rect();
        // Titles and the corner are reported invisible only when the whole grid is hidden. A cell
        // is invisible when its rectangle misses the viewport, for example when it is scrolled out
        // of view.
        if (m_kind != CellKind::Cell) {
            st.invisible = m_grid->isHidden();
            return st;
        }
        const QModelIndex index = m_grid->model()->index(m_row, m_column);
        st.invisible = !shown.intersects(m_grid->visualRect(index));
        st.selectable = true;
        st.focusable = true;
        st.extSelectable = m_grid->selectionMode() == QAbstractItemView::ExtendedSelection;
        st.multiSelectable = m_grid->selectionMode() == QAbstractItemView::MultiSelection;
        st.selected = m_grid->selectionModel() && m_grid->selectionModel()->isSelected(index);
        st.focused = m_grid->currentIndex() == index;
        // Whether a cell is editable follows the grid's read-only flag.
        st.editable = !m_grid->isReadOnly();
        st.readOnly = m_grid->isReadOnly();
        return st;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // Only real cells offer the table-cell interface. Titles and the corner answer as plain
        // elements.
        if (t == QAccessible::TableCellInterface && m_kind == CellKind::Cell)
            return static_cast<QAccessibleTableCellInterface *>(this);
        return nullptr;
    }

    // --- as a cell of the table
    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override;
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    DataGrid *grid() const { return m_grid; }
    void detach() { m_grid = nullptr; }
    int row() const { return m_row; }
    int column() const { return m_column; }

private:
    QPointer<DataGrid> m_grid;
    CellKind m_kind;
    int m_row, m_column;
};

class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridAccessible(DataGrid *grid) : QAccessibleWidget(grid, QAccessible::Table)
    {
        // The model's own signals say when cells are renumbered, whether or not a bridge
        // is listening (the view sends its model-change events only to one that is).
        // Cells read their text when asked, so changed values leave them as they are, and
        // so do rows added or taken away below every kept cell (the list growing while it
        // loads).
        QAbstractItemModel *model = grid->model();
        if (!model)
            return;
        // m_lastKeptRow is the highest row of any kept cell. With cells up to row 40 kept, rows
        // added at 500 leave them valid. Rows removed from row 10 drop them all. The grid is the
        // context object, so these connections end with the grid.
        const auto forget = [this] { forgetCells(); };
        const auto rowsChanged = [this](const QModelIndex &, int first, int) {
            if (first <= m_lastKeptRow)
                forgetCells();
        };
        m_watching = {
            QObject::connect(model, &QAbstractItemModel::modelReset, grid, forget),
            QObject::connect(model, &QAbstractItemModel::layoutChanged, grid, forget),
            QObject::connect(model, &QAbstractItemModel::columnsInserted, grid, forget),
            QObject::connect(model, &QAbstractItemModel::columnsRemoved, grid, forget),
            QObject::connect(model, &QAbstractItemModel::columnsMoved, grid, forget),
            QObject::connect(model, &QAbstractItemModel::rowsMoved, grid, forget),
            QObject::connect(model, &QAbstractItemModel::rowsInserted, grid, rowsChanged),
            QObject::connect(model, &QAbstractItemModel::rowsRemoved, grid, rowsChanged),
        };
    }
    // The connections are disconnected by hand because their context is the grid, which can
    // outlive this interface. The kept cell interfaces are then deleted.
    ~GridAccessible() override
    {
        for (const QMetaObject::Connection &watch : std::as_const(m_watching))
            QObject::disconnect(watch);
        forgetCells();
    }

    DataGrid *grid() const { return static_cast<DataGrid *>(widget()); }
    int rowCount() const override { return grid()->model() ? grid()->model()->rowCount() : 0; }
    int columnCount() const override { return grid()->model() ? grid()->model()->columnCount() : 0; }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // --- children: the corner, the titles and the cells
    int childCount() const override
    {
        // One extra row and one extra column hold the titles: 3 rows by 4 columns give 4 × 5 = 20
        // children. The count is clamped to INT_MAX because the result is an int.
        const qint64 count = (qint64(rowCount()) + 1) * (qint64(columnCount()) + 1);
        return int(std::min<qint64>(count, INT_MAX));
    }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Reverses childIndex(). With 4 columns the width is 5. Index 0 is the corner, indexes 1–4
        // are column titles 0–3, and index 5 is the title of row 0. Index 7 gives row 7/5-1 = 0
        // and column 7%5-1 = 1.
        const int width = columnCount() + 1;
        const int row = index / width - 1;
        const int column = index % width - 1;
        if (row < 0 && column < 0)
            return cell(CellKind::Corner, -1, -1);
        if (row < 0)
            return cell(CellKind::ColumnTitle, -1, column);
        if (column < 0)
            return cell(CellKind::RowTitle, row, -1);
        return cell(CellKind::Cell, row, column);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *cell = dynamic_cast<const GridCellAccessible *>(child);
        // Interfaces from elsewhere, cells of another grid and stale cells get -1.
        if (!cell || cell->grid() != grid() || !cell->isValid())
            return -1;
        return GridAccessibility::childIndex(cell->row(), cell->column(), columnCount());
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Cells in the viewport are tried first, then the column titles. Any other point,
        // including row titles and the corner, gives no child.
        const QPoint inViewport = grid()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = grid()->indexAt(inViewport);
        if (index.isValid() && grid()->viewport()->rect().contains(inViewport))
            return cell(CellKind::Cell, index.row(), index.column());
        const QHeaderView *titles = grid()->horizontalHeader();
        const QPoint inTitles = titles->mapFromGlobal(QPoint(x, y));
        if (titles->rect().contains(inTitles)) {
            const int column = titles->logicalIndexAt(inTitles);
            if (column >= 0)
                return cell(CellKind::ColumnTitle, -1, column);
        }
        return nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = grid()->currentIndex();
        return current.isValid() ? cell(CellKind::Cell, current.row(), current.column()) : nullptr;
    }

    // --- the table
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }

    QAccessibleInterface *cellAt(int row, int column) const override
    {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return nullptr;
        return cell(CellKind::Cell, row, column);
    }

    int selectedCellCount() const override
    {
        qint64 cells = 0;
        // Rows are merged per column, so overlapping ranges count once. Rows 0–2 and rows 1–3 over
        // all 5 columns merge to rows 0–3, giving 4 × 5 = 20.
        for (int column = 0; column < columnCount(); ++column)
            cells += spannedRows(selectedSpans(selection(), column, columnCount()));
        return int(std::min<qint64>(cells, INT_MAX));
    }

    QList<QAccessibleInterface *> selectedCells() const override
    {
        // Cells row by row, as Qt lists them, up to MaxListed of them.
        QList<QAccessibleInterface *> cells;
        const QItemSelection chosen = selection();
        const int columns = columnCount();
        // Rows are gathered from every valid range whatever its columns. Each cell is then tested
        // with contains(), so only cells that are really selected are listed. The list stops at
        // MaxListed, while selectedCellCount() gives the full count.
        RowSpans spans;
        for (const QItemSelectionRange &range : chosen)
            if (range.isValid())
                spans.emplace_back(range.top(), range.bottom());
        for (const auto &[first, last] : mergedSpans(std::move(spans)))
            for (int row = first; row <= last; ++row)
                for (int column = 0; column < columns; ++column) {
                    if (cells.size() >= GridAccessibility::MaxListed)
                        return cells;
                    if (chosen.contains(grid()->model()->index(row, column)))
                        cells.append(cell(CellKind::Cell, row, column));
                }
        return cells;
    }

    QString columnDescription(int column) const override
    {
        return grid()->model() ? grid()->model()->headerData(column, Qt::Horizontal).toString() : QString();
    }
    QString rowDescription(int row) const override
    {
        return grid()->model() ? grid()->model()->headerData(row, Qt::Vertical).toString() : QString();
    }

    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    QList<int> selectedColumns() const override
    {
        QList<int> chosen;
        for (int column = 0; column < columnCount(); ++column)
            if (isColumnSelected(column))
                chosen.append(column);
        return chosen;
    }
    bool isColumnSelected(int column) const override
    {
        const RowSpans spans = selectedSpans(selection(), column, columnCount());
        // A column counts as selected only when a single merged span runs from row 0 to at least
        // the last row. An empty model never has a selected column.
        return rowCount() > 0 && spans.size() == 1 && spans.front().first == 0 && spans.front().second >= rowCount() - 1;
    }

    int selectedRowCount() const override
    {
        return int(std::min<qint64>(spannedRows(selectedSpans(selection(), -1, columnCount())), INT_MAX));
    }
    QList<int> selectedRows() const override
    {
        QList<int> chosen;
        for (const auto &[first, last] : selectedSpans(selection(), -1, columnCount()))
            for (int row = first; row <= last; ++row) {
                // The list of row numbers stops at MaxListed entries, even when more rows are
                // selected.
                if (chosen.size() >= GridAccessibility::MaxListed)
                    return chosen;
                chosen.append(row);
            }
        return chosen;
    }
    bool isRowSelected(int row) const override
    {
        // Asks the selection model directly whether every column of the row is selected.
        return grid()->selectionModel() && grid()->selectionModel()->isRowSelected(row, QModelIndex());
    }

    bool selectRow(int row) override { return selectWholeRow(row, true); }
    bool unselectRow(int row) override { return selectWholeRow(row, false); }
    // The grid selects whole rows only.
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }

    // Renumbering is followed through the model's signals (above).
    void modelChange(QAccessibleTableModelChangeEvent *) override {}

    int keptCells() const { return int(m_ids.size()); }

private:
    QItemSelection selection() const
    {
        return grid()->selectionModel() ? grid()->selectionModel()->selection() : QItemSelection();
    }

    bool selectWholeRow(int row, bool select)
    {
        QItemSelectionModel *chosen = grid()->selectionModel();
        // Refused when there is no selection model, when the row is out of range, or when the grid
        // allows no selection.
        if (!chosen || row < 0 || row >= rowCount() || grid()->selectionMode() == QAbstractItemView::NoSelection)
            return false;
        QItemSelectionModel::SelectionFlags flags = (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
            | QItemSelectionModel::Rows;
        // In single selection, selecting a row first clears the rest, so at most one row stays
        // selected.
        if (select && grid()->selectionMode() == QAbstractItemView::SingleSelection)
            flags |= QItemSelectionModel::Clear;
        // Giving column 0 together with the Rows flag widens the change to the whole row.
        chosen->select(grid()->model()->index(row, 0), flags);
        return true;
    }

    // The cell's interface, made on first request and kept until MaxCells newer ones were
    // made or the model renumbers its rows.
    QAccessibleInterface *cell(CellKind kind, int row, int column) const
    {
        // The key equals childIndex(row, column, columnCount()), so kept cells are found by child
        // number. A change in the column count drops every kept cell anyway.
        const qint64 key = (qint64(row) + 1) * (qint64(columnCount()) + 1) + column + 1;
        // A kept id whose interface Qt has already deleted falls through, and a new interface is
        // made.
        if (const auto found = m_ids.constFind(key); found != m_ids.constEnd())
            if (QAccessibleInterface *kept = QAccessible::accessibleInterface(*found))
                return kept;
        // The oldest keys are removed until there is room. A key in m_order whose entry is already
        // gone is simply dropped.
        while (qsizetype(m_ids.size()) >= GridAccessibility::MaxCells && !m_order.empty()) {
            const auto oldest = m_ids.find(m_order.front());
            m_order.pop_front();
            if (oldest != m_ids.end()) {
                QAccessible::deleteAccessibleInterface(*oldest);
                m_ids.erase(oldest);
            }
        }
        auto *made = new GridCellAccessible(grid(), kind, row, column);
        // Registering puts the interface in Qt's registry under an id. forgetCells() and eviction
        // delete it through that id.
        m_ids.insert(key, QAccessible::registerAccessibleInterface(made));
        m_order.push_back(key);
        // Only grows until forgetCells() resets it. Titles pass row -1, so they never raise it.
        m_lastKeptRow = std::max(m_lastKeptRow, row);
        return made;
    }

    void forgetCells()
    {
        for (const QAccessible::Id id : std::as_const(m_ids)) {
            // Detached first: the grid may be half torn down already.
            if (auto *cell = static_cast<GridCellAccessible *>(QAccessible::accessibleInterface(id)))
                cell->detach();
            QAccessible::deleteAccessibleInterface(id);
        }
        m_ids.clear();
        m_order.clear();
        m_lastKeptRow = -1;
    }

    mutable QHash<qint64, QAccessible::Id> m_ids; // by child number
    mutable std::deque<qint64> m_order;           // child numbers, oldest first
    mutable int m_lastKeptRow = -1;
    QList<QMetaObject::Connection> m_watching;
};

GridAccessible *gridInterface(DataGrid *grid)
{
    // The query goes through the installed factory. The dynamic_cast rejects any interface that is
    // not a GridAccessible.
    return grid ? dynamic_cast<GridAccessible *>(QAccessible::queryAccessibleInterface(grid)) : nullptr;
}

QList<QAccessibleInterface *> GridCellAccessible::columnHeaderCells() const
{
    GridAccessible *table = gridInterface(m_grid);
    // The column title is the child with row -1 in this cell's column.
    QAccessibleInterface *title = table ? table->child(GridAccessibility::childIndex(-1, m_column, table->columnCount())) : nullptr;
    return title ? QList<QAccessibleInterface *>{title} : QList<QAccessibleInterface *>{};
}

QList<QAccessibleInterface *> GridCellAccessible::rowHeaderCells() const
{
    GridAccessible *table = gridInterface(m_grid);
    QAccessibleInterface *title = table ? table->child(GridAccessibility::childIndex(m_row, -1, table->columnCount())) : nullptr;
    return title ? QList<QAccessibleInterface *>{title} : QList<QAccessibleInterface *>{};
}

QAccessibleInterface *gridFactory(const QString &className, QObject *object)
{
    // The name must match exactly, and qobject_cast checks that the object really is a DataGrid.
    if (className == QLatin1String("DataGrid"))
        if (auto *grid = qobject_cast<DataGrid *>(object))
            return new GridAccessible(grid);
    return nullptr;
}

void announce(DataGrid *grid, QAccessible::Event what, const QItemSelection &change)
{
    // Only the first valid range is announced, with its top-left cell as the child.
    for (const QItemSelectionRange &range : change) {
        if (!range.isValid())
            continue;
        QAccessibleEvent event(grid, what);
        event.setChild(GridAccessibility::childIndex(range.top(), range.left(), grid->model()->columnCount()));
        QAccessible::updateAccessibility(&event);
        return;
    }
}

} // namespace

namespace GridAccessibility {

void install()
{
    // A function-local static runs its initializer once, even when called from several threads, so
    // install() can be called any number of times.
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

int childIndex(int row, int column, int columnCount)
{
    // (-1,-1) gives 0, the corner. With 4 columns, (-1,2) gives 3, and (2,-1) gives (2+1)·5 + 0 =
    // 15.
    return (row + 1) * (columnCount + 1) + column + 1;
}

void announceSelection(DataGrid *grid, const QItemSelection &selected, const QItemSelection &deselected)
{
    // Nothing is sent while no assistive client is active, or while the grid has no model.
    if (!QAccessible::isActive() || !grid->model())
        return;
    announce(grid, QAccessible::SelectionAdd, selected);
    announce(grid, QAccessible::SelectionRemove, deselected);
}

int keptCells(DataGrid *grid)
{
    GridAccessible *table = gridInterface(grid);
    // Gives 0 when the grid has no GridAccessible interface.
    return table ? table->keptCells() : 0;
}

} // namespace GridAccessibility
