/*
 * DataGrid is a QTableView over a DatasetModel that keeps the view's current row and the Dataset's
 * current row in step both ways, with m_following keeping each move from echoing back. It draws
 * three parts of its own. A header shows numbered sort marks kept in m_sortMarks; clicking a title
 * cycles its field through ascending, descending and unmarked, and the grid only announces the
 * marks, since the query does the sorting. A delegate paints an ellipsis button in marked columns
 * and reports clicks on it. A footer under the viewport shows the sums of marked columns; those
 * sums are computed when the footer first asks for them and thrown away on every model change. Sum
 * and button columns are remembered by lower-cased field name, so they depend on the field a
 * column shows and not on its position.
 */
#include "DataGrid.h"
#include "DatasetModel.h"
#include "GridAccessibility.h"
#include "Guarded.h"
#include "store/Dataset.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

// --- title row with sort marks

class SortMarkHeader : public QHeaderView
{
public:
    SortMarkHeader(DataGrid *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid) {}

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        bool descending = false;
        // sortMarkPlace returns 0 for an unmarked field, so only marked columns get an indicator,
        // and descending is set only when a mark is found.
        if (m_grid->sortMarkPlace(m_grid->columnField(logicalIndex), &descending) > 0)
            // Qt's header draws SortDown for an ascending order.
            option->sortIndicator = descending ? QStyleOptionHeader::SortUp : QStyleOptionHeader::SortDown;
    }

    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        // With several marks, a small number tells each mark's place in the order.
        if (m_grid->sortMarks().size() < 2)
            return;
        // The place is 1-based: the first mark in the order is 1.
        const int place = m_grid->sortMarkPlace(m_grid->columnField(logicalIndex));
        if (place <= 0)
            return;
        painter->save();
        painter->setClipRect(rect); // the style may leave its own clip behind
        QFont font = painter->font();
        // Three quarters of the header font, but never below 6 points: a 9-point font gives 6.75
        // points and an 8-point font gives 6.
        font.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.75));
        painter->setFont(font);
        painter->setPen(palette().color(QPalette::ButtonText));
        // The number sits in the section's top-left corner, inset 3 pixels from the sides and 1
        // pixel from the top and bottom.
        painter->drawText(rect.adjusted(3, 1, -3, -1), Qt::AlignLeft | Qt::AlignTop, QString::number(place));
        painter->restore();
    }

private:
    DataGrid *m_grid;
};

// --- footer row under the rows, aligned with the title row

class GridFooter : public QWidget
{
public:
    explicit GridFooter(DataGrid *grid) : QWidget(grid), m_grid(grid)
    {
        setAutoFillBackground(false);
        // Hidden until updateGeometries finds a sum column to show.
        hide();
    }

    // Left edge of the viewport inside the footer (the corner under the row indicators).
    int viewportLeft() const { return m_grid->viewport()->geometry().left() - geometry().left(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QPalette &pal = palette();
        p.fillRect(rect(), pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(rect().topLeft(), rect().topRight());
        const QHeaderView *header = m_grid->horizontalHeader();
        const int left = viewportLeft();
        // The clip leaves out the corner under the row indicators, so columns scrolled to the left
        // do not draw into it.
        p.setClipRect(QRect(left, 0, width() - left, height()));
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical))
                continue;
            // sectionViewportPosition turns negative for columns scrolled off to the left, so x
            // follows the horizontal scroll.
            const int x = left + header->sectionViewportPosition(logical);
            const int w = header->sectionSize(logical);
            // Columns wholly left of the viewport are skipped, and the loop stops at the first
            // column past the right edge, because visual order runs from left to right.
            if (x + w < left)
                continue;
            if (x > width())
                break;
            const QRect cell(x, 1, w, height() - 1);
            p.setPen(pal.color(QPalette::Mid));
            p.drawLine(cell.topRight(), cell.bottomRight());
            const QRect textRect = cell.adjusted(4, 0, -4, 0);
            p.setPen(pal.color(QPalette::ButtonText));
            // The caption column shows FooterCaption aligned left and elided at the right, in
            // place of a sum.
            if (logical == m_grid->footerCaptionColumn()) {
                p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                           fontMetrics().elidedText(DataGrid::FooterCaption, Qt::ElideRight, textRect.width()));
                continue;
            }
            const QString text = m_grid->footerText(logical);
            if (text.isEmpty())
                continue;
            // Sums are aligned right, and eliding at the left keeps the last digits visible when
            // the column is narrow.
            p.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter,
                       fontMetrics().elidedText(text, Qt::ElideLeft, textRect.width()));
        }
    }

private:
    DataGrid *m_grid;
};

// --- cells: the ellipsis button of marked columns is painted, not a widget

namespace {

QRect buttonRectIn(const QRect &cell)
{
    // A strip at the cell's right edge, as wide as the cell is high but at most 20 pixels: a
    // 24-pixel-high cell spanning x 100..199 gives a button spanning x 180..199.
    const int w = std::min(cell.height(), 20);
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

} // namespace

class GridDelegate : public QStyledItemDelegate
{
public:
    explicit GridDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!m_grid->hasButton(index.column())) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QRect button = buttonRectIn(option.rect);
        QStyleOptionViewItem cell = option;
        // The cell's own content ends just left of the button, so text never runs under it.
        cell.rect.setRight(button.left() - 1);
        QStyledItemDelegate::paint(painter, cell, index);
        // The strip right of the text belongs to the cell (selection colour included).
        QStyleOptionViewItem background = option;
        background.rect = button;
        background.text.clear();
        background.icon = QIcon();
        // With HasDisplay cleared, the background primitive paints only the panel and no text.
        background.features &= ~QStyleOptionViewItem::HasDisplay;
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

        QStyleOptionButton opt;
        opt.rect = button.adjusted(1, 1, -1, -1);
        opt.state = QStyle::State_Enabled | QStyle::State_Raised;
        opt.text = QStringLiteral("…");
        opt.palette = option.palette;
        opt.fontMetrics = option.fontMetrics;
        // The button is always drawn raised and enabled, whatever the state of the cell.
        style->drawControl(QStyle::CE_PushButton, &opt, painter, widget);
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        if (m_grid->hasButton(index.column())) {
            QRect r = editor->geometry();
            // The open editor stops short of the button, so the button stays visible and clickable
            // while editing; std::max keeps the width from going negative in very narrow cells.
            r.setRight(std::max(r.left(), buttonRectIn(option.rect).left() - 1));
            editor->setGeometry(r);
        }
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        const auto type = event->type();
        // A release or a double-click with the left button on the button is consumed here;
        // consuming the double-click keeps it from opening the cell editor through the
        // DoubleClicked trigger.
        if (m_grid->hasButton(index.column())
            && (type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick)) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && buttonRectIn(option.rect).contains(mouse->position().toPoint())) {
                // The press went through normally and made the row current.
                if (type == QEvent::MouseButtonRelease)
                    m_grid->emitEllipsis(index);
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    DataGrid *m_grid;
};

// --- the grid

DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent), m_model(new DatasetModel(nullptr, this)), m_footer(new GridFooter(this))
{
    GridAccessibility::install();
    setHorizontalHeader(new SortMarkHeader(this));
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The grid starts read-only; setReadOnly(false) turns editing on.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSortingEnabled(false); // marks are ours; the query sorts, not the view
    // Tab and Shift+Tab go on to the next input of the window, as everywhere else; the
    // arrow keys move between cells (and an open cell editor still passes Tab on to the
    // next cell).
    setTabKeyNavigation(false);

    QHeaderView *titles = horizontalHeader();
    // Titles can be dragged into another order, and a click on a title goes to sectionClicked to
    // cycle the sort mark.
    titles->setSectionsMovable(true);
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setStretchLastSection(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setDefaultSectionSize(100);
    titles->setMinimumSectionSize(8);
    connect(titles, &QHeaderView::sectionClicked, this, &DataGrid::sectionClicked);

    // Row indicators: a fixed narrow strip; rows never measure their contents.
    QHeaderView *rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is font height plus 6 pixels and may shrink to font height plus 2.
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->setMinimumSectionSize(fontMetrics().height() + 2);
    // The indicator strip is as wide as one "▶" glyph plus 10 pixels.
    rows->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("▶")) + 10);
    rows->setSectionsClickable(true);

    // The footer mirrors the header's sections, so any resize, move or horizontal scroll repaints
    // it.
    auto updateFooter = [this] { m_footer->update(); };
    connect(titles, &QHeaderView::sectionResized, this, updateFooter);
    connect(titles, &QHeaderView::sectionMoved, this, updateFooter);
    connect(titles, &QHeaderView::geometriesChanged, this, updateFooter);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, updateFooter);

    // Any change of rows, values or columns makes the cached sums stale.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::invalidateSums);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &DataGrid::invalidateSums);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DataGrid::invalidateSums);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DataGrid::invalidateSums);
    connect(m_model, &QAbstractItemModel::columnsInserted, this, &DataGrid::invalidateSums);
}

DataGrid::~DataGrid()
{
    // The base classes still move the header and scroll bar while they are torn down; the
    // footer's slots must not run on a grid that is already gone.
    disconnect(horizontalHeader(), nullptr, this, nullptr);
    disconnect(horizontalScrollBar(), nullptr, this, nullptr);
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
}

void DataGrid::setDataset(Dataset *dataset)
{
    // The previous dataset is disconnected, so its row moves no longer move this grid.
    if (Dataset *old = m_model->dataset())
        disconnect(old, nullptr, this, nullptr);
    m_model->setDataset(dataset);
    if (dataset) {
        // The model connected first, so it has taken a change in before the grid moves.
        connect(dataset, &Dataset::currentRowChanged, this, &DataGrid::followDataset);
        // The view takes the new dataset's current row straight away, instead of waiting for the
        // next move.
        followDataset(dataset->currentRow());
    }
}

Dataset *DataGrid::dataset() const
{
    return m_model->dataset();
}

void DataGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_model->setEditable(!readOnly);
    // Editable grids open a cell on a double-click, on the platform edit key, or on any typed key.
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed);
}

// --- current row, both ways

void DataGrid::followDataset(int row)
{
    const QModelIndex current = currentIndex();
    // Nothing to select: a negative row (no current row) clears the selection, while a row past
    // the model's end, or a model without columns, leaves the view as it is.
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0) {
        if (current.isValid() && row < 0) {
            m_following = true;
            selectionModel()->clear();
            m_following = false;
        }
        return;
    }
    // Already on that row: no reselection and no scrolling.
    if (current.isValid() && current.row() == row)
        return;
    // Stays in the column the operator is in; otherwise it takes the first column in display
    // order, and logicalIndex's -1 for a header without sections falls back to 0.
    int column = current.isValid() ? current.column() : horizontalHeader()->logicalIndex(0);
    if (column < 0)
        column = 0;
    const QModelIndex target = m_model->index(row, column);
    // m_following makes currentChanged ignore this move, so it is not pushed back into the
    // dataset.
    m_following = true;
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_following = false;
    scrollTo(target);
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    Dataset *rows = dataset();
    // While rows are being inserted or removed the view renumbers on its own; the
    // dataset announces its own current row right after.
    if (m_following || !rows || !current.isValid() || m_model->isChangingRows())
        return;
    // The dataset is moved only when it is open and the row really differs.
    if (current.row() == rows->currentRow() || !rows->isOpen())
        return;
    guarded(this, [&] { rows->setCurrentRow(current.row()); });
    // For example, the operator clicks row 5 while row 2 fails to post: the dataset stays on row
    // 2, and the view is put back there.
    if (rows->currentRow() != current.row())
        followDataset(rows->currentRow()); // the move was refused (a row failed to post)
}

void DataGrid::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // QTableView lists every index of the change to announce its first cell: a million
    // rows times the columns for Ctrl+A on a long list. The first range's corner is the
    // same cell.
    GridAccessibility::announceSelection(this, selected, deselected);
    QAbstractItemView::selectionChanged(selected, deselected);
}

QList<int> DataGrid::selectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    // Every row of every range is collected, and overlapping ranges repeat rows: ranges 2..4 and
    // 3..5 give 2, 3, 4, 5 after sorting and removing duplicates.
    for (const QItemSelectionRange &range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// --- columns

void DataGrid::clearColumns()
{
    // Sum, button and sort-mark settings belong to the old columns and go with them.
    m_sumFields.clear();
    m_buttonFields.clear();
    const bool hadMarks = !m_sortMarks.isEmpty();
    m_sortMarks.clear();
    m_model->clearColumns();
    columnsReplaced();
    // sortMarksChanged is emitted only when marks were actually removed.
    if (hadMarks)
        emit sortMarksChanged();
}

bool DataGrid::addColumn(const QString &field, int width)
{
    // The column limit applies only once configured columns exist, so the first addColumn always
    // succeeds and resets the header through columnsReplaced.
    const bool first = !m_model->hasConfiguredColumns();
    if (!first && m_model->columnCount() >= MaxColumns)
        return false;
    m_model->appendColumnField(field);
    if (first)
        columnsReplaced();
    const int column = m_model->columnCount() - 1;
    // A negative width gives the header's default section size.
    horizontalHeader()->resizeSection(column, width >= 0 ? width : horizontalHeader()->defaultSectionSize());
    return true;
}

void DataGrid::columnsReplaced()
{
    // A new set of columns starts in its own order, whatever the operator dragged before.
    QHeaderView *titles = horizontalHeader();
    // Puts the section with logical index v back at visual position v for each v in turn, so the
    // display order matches the model's column order again.
    if (titles->sectionsMoved())
        for (int visual = 0; visual < titles->count(); ++visual)
            titles->moveSection(titles->visualIndex(visual), visual);
    for (int column = 0; column < titles->count(); ++column)
        titles->resizeSection(column, titles->defaultSectionSize());
    // The current index may point at a column of the old set, so the dataset's current row is
    // selected again.
    if (Dataset *rows = dataset())
        followDataset(rows->currentRow());
    // updateGeometries also decides again whether the footer shows.
    updateGeometries();
}

bool DataGrid::hasConfiguredColumns() const
{
    return m_model->hasConfiguredColumns();
}

int DataGrid::gridColumnCount() const
{
    return m_model->columnCount();
}

QStringList DataGrid::columnFields() const
{
    return m_model->columnFields();
}

QString DataGrid::columnField(int column) const
{
    return m_model->fieldName(column);
}

int DataGrid::columnOfField(const QString &field) const
{
    return m_model->columnOfField(field);
}

QList<DataGrid::ColumnState> DataGrid::columnOrder() const
{
    // Columns in display order, as the operator arranged them, each with its width.
    QList<ColumnState> order;
    const QHeaderView *titles = horizontalHeader();
    for (int visual = 0; visual < titles->count(); ++visual) {
        const int logical = titles->logicalIndex(visual);
        order.append({m_model->fieldName(logical), titles->sectionSize(logical)});
    }
    return order;
}

void DataGrid::refreshTitles()
{
    m_model->refreshHeaders();
    horizontalHeader()->viewport()->update();
}

void DataGrid::setSumColumn(int column, bool sum)
{
    // Keyed by lower-cased field name; a column without a field name is ignored.
    const QString key = m_model->fieldName(column).toLower();
    if (key.isEmpty())
        return;
    if (sum)
        m_sumFields.insert(key);
    else
        m_sumFields.remove(key);
    // Sums are dropped, and geometry is recomputed because the footer may appear or disappear.
    invalidateSums();
    updateGeometries();
}

bool DataGrid::isSumColumn(int column) const
{
    return !m_sumFields.isEmpty() && m_sumFields.contains(m_model->fieldName(column).toLower());
}

void DataGrid::setButtonColumn(int column, bool button)
{
    const QString key = m_model->fieldName(column).toLower();
    if (key.isEmpty())
        return;
    if (button)
        m_buttonFields.insert(key);
    else
        m_buttonFields.remove(key);
    // The delegate paints the button, so a repaint is all that is needed.
    viewport()->update();
}

bool DataGrid::hasButton(int column) const
{
    return !m_buttonFields.isEmpty() && m_buttonFields.contains(m_model->fieldName(column).toLower());
}

QRect DataGrid::ellipsisButtonRect(int row, int column) const
{
    return buttonRectIn(visualRect(m_model->index(row, column)));
}

void DataGrid::emitEllipsis(const QModelIndex &index)
{
    emit ellipsisClicked(index.row(), m_model->fieldName(index.column()));
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // Ctrl+Enter or Ctrl+Return on a cell with a button acts like a click on it; extra modifiers
    // such as Shift do not prevent this.
    const bool openKey = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
                         && event->modifiers() & Qt::ControlModifier;
    if (openKey && current.isValid() && hasButton(current.column())) {
        emitEllipsis(current);
        return;
    }
    // Esc outside a cell editor cancels a pending edit or insert of the dataset and consumes the
    // key, so the same press does not also close the window.
    if (event->key() == Qt::Key_Escape && state() != QAbstractItemView::EditingState) {
        Dataset *rows = dataset();
        if (rows && (rows->state() == Dataset::State::Edit || rows->state() == Dataset::State::Insert)) {
            guarded(this, [rows] { rows->cancel(); });
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

// --- footer

bool DataGrid::hasFooter() const
{
    if (m_sumFields.isEmpty())
        return false;
    // Only sum fields that some current column shows count; sum fields without a column produce no
    // footer.
    for (int column = 0; column < m_model->columnCount(); ++column)
        if (isSumColumn(column))
            return true;
    return false;
}

void DataGrid::invalidateSums()
{
    // Sums are recomputed only when footerText next asks for them.
    m_sumsValid = false;
    m_sums.clear();
    m_footer->update();
}

void DataGrid::computeSums() const
{
    m_sums.clear();
    // Marked valid even when there is no open dataset, so an empty footer is not recomputed on
    // every paint.
    m_sumsValid = true;
    const Dataset *source = dataset();
    if (!source || !source->isOpen())
        return;
    const int rows = m_model->rowCount();
    for (int column = 0; column < m_model->columnCount(); ++column) {
        if (!isSumColumn(column))
            continue;
        const int field = m_model->fieldIndex(column);
        // A column that maps to no dataset field has nothing to add.
        if (field < 0)
            continue;
        // Numbers add up; a text cell counts when it reads as a number.
        double sum = 0;
        bool whole = true;
        int counted = 0;
        for (int row = 0; row < rows; ++row) {
            const QVariant v = source->value(row, field);
            if (v.isNull())
                continue;
            bool ok = false;
            // Strings are trimmed and parsed: " 12.5 " counts as 12.5, "abc" is skipped.
            const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
            if (!ok)
                continue;
            sum += d;
            ++counted;
            // whole stays true only while every counted value is a whole number.
            whole = whole && d == std::floor(d);
        }
        const FieldKind kind = source->fieldDef(field).kind;
        // A text or memo column with no number shows nothing, while a numeric column with no
        // values shows "0".
        if (counted == 0 && (kind == FieldKind::Text || kind == FieldKind::Memo))
            continue; // a text column without a single number shows no sum
        // Currency sums are rounded to 4 decimals to drop floating-point noise: 0.1 + 0.2 shows
        // 0.3.
        if (kind == FieldKind::Currency)
            sum = std::nearbyint(sum * 10000.0) / 10000.0;
        // Whole sums below 1e15 are held exactly by a double and are shown as plain integers (1, 2
        // and 3 give "6"); every other sum is formatted for the field's kind.
        m_sums.insert(column, whole && std::fabs(sum) < 1e15 ? QString::number(qint64(sum))
                                                             : DatasetModel::displayText(kind, sum));
    }
}

QString DataGrid::footerText(int column) const
{
    if (!isSumColumn(column))
        return {};
    // The first footer paint after a change fills in the sums of every column at once.
    if (!m_sumsValid)
        computeSums();
    return m_sums.value(column);
}

int DataGrid::footerCaptionColumn() const
{
    const QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        // The leftmost column says what the row is, unless it holds a sum itself.
        return isSumColumn(logical) ? -1 : logical;
    }
    return -1;
}

int DataGrid::footerHeight() const
{
    // The footer is as tall as the header, but at least the font height plus 8 pixels.
    return std::max(horizontalHeader()->sizeHint().height(), fontMetrics().height() + 8);
}

void DataGrid::updateGeometries()
{
    QTableView::updateGeometries();
    const bool footer = hasFooter();
    if (!footer) {
        m_footer->hide();
        return;
    }
    // The footer takes a strip under the viewport, above the horizontal scroll bar.
    const int height = footerHeight();
    const QMargins margins = viewportMargins();
    // The bottom margin is set only when it differs from the footer height.
    if (margins.bottom() != height)
        setViewportMargins(margins.left(), margins.top(), margins.right(), height);
    const QRect vg = viewport()->geometry();
    const int rowIndicators = verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
    // The footer also spans the row-indicator strip: with indicators 30 pixels wide and the
    // viewport starting at x 32, the footer starts at x 2 and viewportLeft is 30.
    m_footer->setGeometry(vg.left() - rowIndicators, vg.bottom() + 1, vg.width() + rowIndicators, height);
    m_footer->show();
    m_footer->update();
}

// --- sort marks

void DataGrid::sectionClicked(int logicalIndex)
{
    // A column without a field name cannot be sorted on, so its clicks are ignored.
    const QString field = m_model->fieldName(logicalIndex);
    if (field.isEmpty())
        return;
    toggleSortMark(field);
    // titleClicked comes after the marks have changed, so listeners see the new marks.
    emit titleClicked(field);
}

int DataGrid::sortMarkPlace(const QString &field, bool *descending) const
{
    for (int i = 0; i < m_sortMarks.size(); ++i) {
        // Fields match without regard to case, as they do for sum and button columns.
        if (m_sortMarks.at(i).field.compare(field, Qt::CaseInsensitive) == 0) {
            if (descending)
                *descending = m_sortMarks.at(i).descending;
            return i + 1;
        }
    }
    return 0;
}

void DataGrid::toggleSortMark(const QString &field)
{
    const int place = sortMarkPlace(field);
    // A field cycles through unmarked, ascending (appended last), descending and unmarked again.
    // With marks A and B, clicking A twice leaves A descending; a third click removes it, and B
    // moves up to place 1.
    if (place == 0)
        m_sortMarks.append({field, false});
    else if (!m_sortMarks.at(place - 1).descending)
        m_sortMarks[place - 1].descending = true;
    else
        m_sortMarks.removeAt(place - 1);
    horizontalHeader()->viewport()->update();
    emit sortMarksChanged();
}

void DataGrid::setSortMarks(const QList<SortMark> &marks)
{
    // An unchanged list causes neither a repaint nor a signal.
    if (m_sortMarks == marks)
        return;
    m_sortMarks = marks;
    horizontalHeader()->viewport()->update();
    emit sortMarksChanged();
}

void DataGrid::clearSortMarks()
{
    setSortMarks({});
}
