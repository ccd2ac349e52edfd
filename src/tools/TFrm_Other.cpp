/*
 * Edits the six lookup lists, each on its own tab with its own grid. All grids are bound to one
 * shared dataset, m_values, taken from the company area. Showing a page reopens m_values on that
 * page's list and applies the "Other" layout to its grid. A tab switch, an add, a delete and a
 * close each store a pending edit first. The add and delete buttons and the tab switch run their
 * work through guarded.
 */
#include "TFrm_Other.h"
#include "ui_TFrm_Other.h"
#include "areas/CompanyArea.h"
#include "store/Dataset.h"
#include "store/Connection.h"
#include "ui/Session.h"
#include "main/GridColumns.h"
#include "ui/DataGrid.h"
#include "ui/Guarded.h"
#include "ui/Messages.h"
#include "ui/Session.h"

#include <QAbstractItemDelegate>

namespace {

const QString OtherLayout = QStringLiteral("Other");

// The tab index is used directly as the Lookups::List value, so the tab order has to follow the
// enum order.
Lookups::List listOf(int page)
{
    return static_cast<Lookups::List>(page);
}

} // namespace

TFrm_Other::TFrm_Other(Session *session, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrm_Other>()), m_session(session), m_values(m_session->company().lookupValues())
{
    ui->setupUi(this);
    // The grids are listed in tab order, because m_grids[page] must be the grid on that page.
    m_grids = {ui->countryGrid, ui->positionGrid, ui->departmentGrid, ui->sourceGrid, ui->typeGrid, ui->unitGrid};
    for (DataGrid *grid : m_grids) {
        grid->setReadOnly(false);
        grid->setDataset(m_values);
    }

    // The countries come first.
    ui->pages->setCurrentIndex(0);
    // Loaded by hand because setting the index to 0 on a tab already at 0 emits no currentChanged,
    // and the connection below is not made yet.
    showPage(0);

    connect(ui->pages, &QTabWidget::currentChanged, this, [this](int page) {
        // The pending value is written while m_values is still on the old list, before showPage
        // reopens it on the new one.
        commitPending();
        guarded(this, [this, page] { showPage(page); });
    });
    connect(ui->addButton, &QToolButton::clicked, this, [this] { guarded(this, [this] { addRow(); }); });
    connect(ui->deleteButton, &QToolButton::clicked, this, [this] { guarded(this, [this] { deleteRow(); }); });
    connect(ui->exitButton, &QToolButton::clicked, this, &QDialog::reject);
}

TFrm_Other::~TFrm_Other() = default;

int TFrm_Other::currentPage() const
{
    return ui->pages->currentIndex();
}

DataGrid *TFrm_Other::currentGrid() const
{
    const int page = currentPage();
    // Returns nullptr when no tab is current (index -1).
    return page >= 0 && page < PageCount ? m_grids[size_t(page)] : nullptr;
}

void TFrm_Other::showPage(int page)
{
    if (page < 0 || page >= PageCount)
        return;
    Lookups::openList(*m_values, listOf(page));
    GridColumns::applyColumns(m_session, m_grids[size_t(page)], m_values, OtherLayout);
}

bool TFrm_Other::commitPending()
{
    // A cell still being typed in: its text goes into the row first (a tool button
    // takes no focus, so the cell editor would otherwise keep it to itself).
    for (DataGrid *grid : m_grids) {
        // Every grid is checked because they all share m_values, so an editor left open on any
        // page holds a change to it.
        if (QWidget *editor = grid->indexWidget(grid->currentIndex())) {
            QMetaObject::invokeMethod(grid, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, editor));
            QMetaObject::invokeMethod(grid, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget *, editor),
                                      Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
        }
    }
    if (m_values->state() != Dataset::State::Edit && m_values->state() != Dataset::State::Insert)
        return true;
    if (guarded(this, [this] { m_values->post(); }))
        return true;
    guarded(this, [this] { m_values->cancel(); });
    return false;
}

void TFrm_Other::addRow()
{
    // When the pending change cannot be stored, no new row is added.
    if (!commitPending())
        return;
    m_values->append();
    try {
        m_values->setValue(QStringLiteral("Name"), QStringLiteral(""));
        // Only lists that return a category get Cataid set; an empty result leaves it untouched.
        const QString category = Lookups::newValueCategory(listOf(currentPage()));
        if (!category.isEmpty())
            m_values->setValue(QStringLiteral("Cataid"), category);
        m_values->post();
    } catch (...) {
        m_values->cancel(); // no half-made row stays in the list
        throw;
    }
    // The new empty row is where the operator types the value.
    if (DataGrid *grid = currentGrid()) {
        const int column = grid->columnOfField(QStringLiteral("Name"));
        // After the post, the current row of m_values is the new row. Column 0 is used when the
        // layout has no Name column.
        const QModelIndex cell = grid->model()->index(m_values->currentRow(), column < 0 ? 0 : column);
        grid->setCurrentIndex(cell);
        grid->scrollTo(cell);
        grid->setFocus();
    }
}

void TFrm_Other::deleteRow()
{
    commitPending();
    // An empty list has nothing to delete: no question is asked.
    if (!m_values->isOpen() || m_values->currentRow() < 0)
        return;
    // No is the default answer, so Enter does not delete.
    if (Messages::box(this, QStringLiteral("您确定要删除这条记录吗？"), QStringLiteral("删除记录"), Msg::Icon::Information,
                      Msg::Buttons::YesNoDefaultNo)
        != Msg::Answer::Yes)
        return;
    m_values->remove();
}

void TFrm_Other::done(int result)
{
    if (!commitPending())
        return; // the error was reported; the stored value is shown again
    QDialog::done(result);
}
