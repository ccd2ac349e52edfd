/*
 * Shows the customer browser: a category tree, a customer grid, and tabbed detail grids for
 * contacts, schedules, bills, bill lines and history. Every grid is bound to a dataset owned by
 * the session. The constructor builds the widgets, menus and key handling, then opens the first
 * list, which is capped. Each way of loading customers (category click, quick search, first list)
 * goes through loadCustomers and then reapplies the saved columns. The count text follows the list
 * as it arrives in batches. It is shown in status panel 1 only while the browser's MDI frame is
 * active. The schedules dataset is shared, so m_scheduleSql keeps the browser's query, and
 * followCurrentCustomer reopens it whenever the frame is activated after other code has changed
 * that dataset.
 */
#include "TFrm_Custom.h"
#include "CustomerHistoryPage.h"
#include "areas/CustomerArea.h"
#include "areas/ActivityArea.h"
#include "areas/SalesArea.h"
#include "store/Dataset.h"
#include "store/Connection.h"
#include "ui/Session.h"
#include "main/CategoryTree.h"
#include "main/GridColumns.h"
#include "printing/GridPrint.h"
#include "store/CategoryCode.h"
#include "store/DbError.h"
#include "store/queries/ColumnChoice.h"
#include "store/queries/Contacts.h"
#include "store/queries/Customers.h"
#include "ui/Commands.h"
#include "ui/DataGrid.h"
#include "ui/Guarded.h"
#include "ui/Session.h"
#include "ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Positions of the two heading entries in Combo_Type: 0 heads the customer fields (1–7) and 8
// heads the contact fields (9–11).
const int ContactHeading = 8;
const int CustomerHeading = 0;
// When the first list reaches this many rows, openFirstList asks for the full count.
const int FirstListCap = 100; // "top 100" of the first list

const QString CustomLayout = QStringLiteral("Custom");
const QString ContactLayout = QStringLiteral("Contact");

// Turns the Cmd constants into the QString names that the session's command and handler lookups
// take.
QString name(const char *command)
{
    return QString::fromLatin1(command);
}

} // namespace

// Created without a parent; when it is later placed in an MDI frame, event() hooks that frame's
// activation.
TFrm_Custom::TFrm_Custom(Session *session)
    : QWidget(nullptr), m_session(session)
{
    setObjectName(QStringLiteral("Frm_Custom"));
    setWindowTitle(QStringLiteral("客户信息"));
    // Long customer lists arrive in batches after they are opened.
    connect(m_session->customers().list(), &Dataset::rowsAppended, this, &TFrm_Custom::showCount);
    connect(m_session->customers().list(), &Dataset::loadFinished, this, &TFrm_Custom::showCount);
    // The count is brought up to date with the rows that did arrive before the error is reported.
    connect(m_session->customers().list(), &Dataset::loadFailed, this, [this](const QString &message) {
        showCount();
        Messages::errorReport(this, message);
    });
    setWindowIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    buildPages();
    buildMenus();
    bindGridKeys();
    resize(1000, 640);
    // Opened last, because the loaders need the grids, labels and status handling built above.
    guarded(this, [this] { openFirstList(); });
}

TFrm_Custom::~TFrm_Custom()
{
    // Panel 1 holds this browser's count text.
    m_session->setStatusPanel(1, QString());
}

void TFrm_Custom::buildPages()
{
    categoryTree = new QTreeWidget(this);
    categoryTree->setObjectName(QStringLiteral("categoryTree"));
    categoryTree->setHeaderHidden(true);
    categoryTree->setContextMenuPolicy(Qt::CustomContextMenu);
    categoryTree->setAccessibleName(QStringLiteral("客户分类"));

    fieldLabel = new QLabel(QStringLiteral("查询字段(&F):"), this);
    Combo_Type = new QComboBox(this);
    Combo_Type->setObjectName(QStringLiteral("Combo_Type"));
    Combo_Type->addItems({QStringLiteral("**客户选项**"), QStringLiteral("客户编号"), QStringLiteral("公司名称"),
                          QStringLiteral("通讯地址"), QStringLiteral("电话"), QStringLiteral("传真"),
                          QStringLiteral("电子信箱"), QStringLiteral("网址"), QStringLiteral("*联系人选项*"),
                          QStringLiteral("姓名"), QStringLiteral("办公电话"), QStringLiteral("电子邮件")});
    // Index 2 is the company name, the default search field; openFirstList sets it again.
    Combo_Type->setCurrentIndex(2);
    fieldLabel->setBuddy(Combo_Type);
    keywordLabel = new QLabel(QStringLiteral("关键字(&K):"), this);
    Edit_Key = new QLineEdit(this);
    Edit_Key->setObjectName(QStringLiteral("Edit_Key"));
    Edit_Key->setClearButtonEnabled(true);
    keywordLabel->setBuddy(Edit_Key);
    Btn_S_Cust = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("查询(&S)"), this);
    Btn_S_Cust->setObjectName(QStringLiteral("Btn_S_Cust"));

    auto grid = [this](const char *name, bool multiSelect) {
        auto *g = new DataGrid(this);
        g->setObjectName(QString::fromLatin1(name));
        g->setReadOnly(true);
        // Only the customer grid allows several rows, because batch edit and reloadCustomers work
        // on its selection.
        g->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        return g;
    };
    Grid_Cust = grid("Grid_Cust", true);
    Grid_Cust->setDataset(m_session->customers().list());
    Grid_Contact = grid("Grid_Contact", false);
    Grid_Contact->setDataset(m_session->customers().contacts());
    Grid_Sch = grid("Grid_Sch", false);
    Grid_Sch->setDataset(m_session->activities().schedules());
    Grid_Sale = grid("Grid_Sale", false);
    Grid_Sale->setDataset(m_session->sales().bills());
    Grid_Detail = grid("Grid_Detail", false);
    Grid_Detail->setDataset(m_session->sales().customerBillLines());

    customerPages = new QTabWidget(this);
    customerPages->setObjectName(QStringLiteral("customerPages"));
    customerPages->addTab(Grid_Cust, QStringLiteral("客户资料"));
    detailPages = new QTabWidget(this);
    detailPages->setObjectName(QStringLiteral("detailPages"));
    // The tool buttons use the session's command actions as their default actions, so their
    // captions, icons and enabled state come from those actions.
    detailPages->addTab(gridPage(Grid_Contact, {name(Cmd::AddContact), name(Cmd::EditContact), name(Cmd::DelContact)}),
                         QStringLiteral("联系人资料"));
    detailPages->addTab(gridPage(Grid_Sch, {name(Cmd::AddSchedule), name(Cmd::EditSchedule), name(Cmd::DelSchedule)}),
                         QStringLiteral("联系记录"));
    detailPages->addTab(gridPage(Grid_Sale, {name(Cmd::AddBill), name(Cmd::EditBill), name(Cmd::DelBill)}),
                         QStringLiteral("销售记录"));
    detailPages->addTab(gridPage(Grid_Detail, {}), QStringLiteral("销售明细"));
    detailPages->addTab(new CustomerHistoryPage(m_session, this), QStringLiteral("修改记录"));

    auto *searchBar = new QHBoxLayout;
    searchBar->addWidget(fieldLabel);
    searchBar->addWidget(Combo_Type);
    searchBar->addSpacing(8);
    searchBar->addWidget(keywordLabel);
    searchBar->addWidget(Edit_Key, 1);
    searchBar->addWidget(Btn_S_Cust);

    auto *right = new QSplitter(Qt::Vertical, this);
    right->addWidget(customerPages);
    right->addWidget(detailPages);
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 2);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(categoryTree);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    // Starting widths are 200 for the tree and 800 for the grids; the stretch factor gives any
    // extra width to the grids.
    split->setSizes({200, 800});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(searchBar);
    layout->addWidget(split, 1);

    connect(Combo_Type, &QComboBox::activated, this, &TFrm_Custom::typeChosen);
    connect(Btn_S_Cust, &QPushButton::clicked, this, &TFrm_Custom::quickSearch);
    connect(Edit_Key, &QLineEdit::returnPressed, this, &TFrm_Custom::quickSearch);
    connect(categoryTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { categoryClicked(item); });
    // itemActivated also covers keyboard activation, so Enter on a tree node loads the same list
    // as a click.
    connect(categoryTree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { categoryClicked(item); });
    connect(detailPages, &QTabWidget::currentChanged, this, &TFrm_Custom::pageTurned);
    // Only the customer grid sorts by its titles, in memory.
    connect(Grid_Cust, &DataGrid::sortMarksChanged, this, [this] {
        guarded(this, [this] { GridColumns::applySort(Grid_Cust, m_session->customers().list()); });
    });
    // Clearing the marks emits sortMarksChanged again; the isEmpty check ends that second call, so
    // these grids never show a sort.
    for (DataGrid *g : {Grid_Contact, Grid_Sch, Grid_Sale, Grid_Detail})
        connect(g, &DataGrid::sortMarksChanged, g, [g] {
            if (!g->sortMarks().isEmpty())
                g->clearSortMarks();
        });
}

QWidget *TFrm_Custom::gridPage(DataGrid *grid, const QStringList &commands)
{
    // With an empty command list, as for the bill lines page, the page is just the grid with no
    // button strip.
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    if (!commands.isEmpty()) {
        auto *strip = new QHBoxLayout;
        for (const QString &command : commands) {
            auto *button = new QToolButton(page);
            button->setDefaultAction(m_session->command(command));
            button->setObjectName(QStringLiteral("Btn_") + command);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            strip->addWidget(button);
        }
        strip->addStretch();
        layout->addLayout(strip);
    }
    layout->addWidget(grid, 1);
    return page;
}

void TFrm_Custom::buildMenus()
{
    // Menu entries made here run their slot through guarded; command() adds the session's shared
    // action and skips a name the session does not know.
    auto action = [this](QMenu *menu, const char *entry, const QString &caption, auto &&slot) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(entry));
        connect(a, &QAction::triggered, this, [this, slot] { guarded(this, slot); });
        return a;
    };
    auto command = [this](QMenu *menu, const char *commandName) {
        if (QAction *a = m_session->command(name(commandName)))
            menu->addAction(a);
    };
    auto saveColumns = [this](DataGrid *grid, const char *layout) {
        // Returns a closure, so each menu entry saves its own grid under its own layout name.
        return [this, grid, layout] { GridColumns::saveColumns(m_session, grid, QString::fromLatin1(layout), 1); };
    };

    PopupMenu_Cust = new QMenu(this);
    PopupMenu_Cust->setObjectName(QStringLiteral("PopupMenu_Cust"));
    command(PopupMenu_Cust, Cmd::AddCust);
    command(PopupMenu_Cust, Cmd::EditCust);
    command(PopupMenu_Cust, Cmd::DelCust);
    PopupMenu_Cust->addSeparator();
    command(PopupMenu_Cust, Cmd::SearchCust);
    // F5 belongs to the main window's reminders everywhere else; on the customer grid the
    // key press itself refreshes (see eventFilter), so the menu only names the key.
    action(PopupMenu_Cust, "N_RefreshCust", QStringLiteral("刷新\tF5"), [this] { refreshCustomers(); });
    PopupMenu_Cust->addSeparator();
    // Batch edit and column setup are run by name through the session's handlers, not built here.
    action(PopupMenu_Cust, "N_BatchEdit", QStringLiteral("批量修改"), [this] { m_session->runHandler(name(Cmd::BatchEdit)); });
    action(PopupMenu_Cust, "N_ShowField", QStringLiteral("设置列显示"), [this] { m_session->runHandler(name(Cmd::ShowField_Cust)); });
    action(PopupMenu_Cust, "N_SaveCust", QStringLiteral("保存列属性"), saveColumns(Grid_Cust, "Custom"));
    action(PopupMenu_Cust, "N_PrintCust", QStringLiteral("打印列表"), [this] {
        m_session->customers().list()->waitForLoaded(); // every row of a list still arriving
        GridPrint::preview(this, Grid_Cust, QStringLiteral("客户列表"));
    });
    QMenu *exportMenu = PopupMenu_Cust->addMenu(QStringLiteral("导出数据"));
    exportMenu->setObjectName(QStringLiteral("N_Export"));
    command(exportMenu, Cmd::ExportEmail);
    command(exportMenu, Cmd::ExportCustCSV);

    PopupMenu_Tree = new QMenu(this);
    PopupMenu_Tree->setObjectName(QStringLiteral("PopupMenu_Tree"));
    action(PopupMenu_Tree, "N_RefreshTree", QStringLiteral("刷新"), [this] { refreshTree(); });
    command(PopupMenu_Tree, Cmd::Cust_Category);

    PopupMenu_Contact = new QMenu(this);
    PopupMenu_Contact->setObjectName(QStringLiteral("PopupMenu_Contact"));
    command(PopupMenu_Contact, Cmd::AddContact);
    command(PopupMenu_Contact, Cmd::EditContact);
    command(PopupMenu_Contact, Cmd::DelContact);
    PopupMenu_Contact->addSeparator();
    action(PopupMenu_Contact, "N_RefreshContact", QStringLiteral("刷新"), [this] {
        m_session->customers().contacts()->refresh();
        applyContactColumns();
    });
    command(PopupMenu_Contact, Cmd::ExportContactCSV);
    action(PopupMenu_Contact, "N_PrintContact", QStringLiteral("打印列表"),
           [this] { GridPrint::preview(this, Grid_Contact, QStringLiteral("联系人列表")); });

    PopupMenu_Sch = new QMenu(this);
    PopupMenu_Sch->setObjectName(QStringLiteral("PopupMenu_Sch"));
    command(PopupMenu_Sch, Cmd::AddSchedule);
    command(PopupMenu_Sch, Cmd::EditSchedule);
    command(PopupMenu_Sch, Cmd::DelSchedule);
    PopupMenu_Sch->addSeparator();
    action(PopupMenu_Sch, "N_RefreshSch", QStringLiteral("刷新"), [this] {
        followCurrentCustomer();
        m_session->activities().schedules()->refresh();
        GridColumns::applyColumns(m_session, Grid_Sch, m_session->activities().schedules(), QStringLiteral("Schedule"));
    });
    action(PopupMenu_Sch, "N_SaveSch", QStringLiteral("保存列属性"), saveColumns(Grid_Sch, "Schedule"));

    PopupMenu_Sale = new QMenu(this);
    PopupMenu_Sale->setObjectName(QStringLiteral("PopupMenu_Sale"));
    command(PopupMenu_Sale, Cmd::AddBill);
    command(PopupMenu_Sale, Cmd::EditBill);
    command(PopupMenu_Sale, Cmd::DelBill);
    PopupMenu_Sale->addSeparator();
    action(PopupMenu_Sale, "N_SaveSale", QStringLiteral("保存列属性"), saveColumns(Grid_Sale, "Bill"));

    PopupMenu_Detail = new QMenu(this);
    PopupMenu_Detail->setObjectName(QStringLiteral("PopupMenu_Detail"));
    action(PopupMenu_Detail, "N_SaveDetail", QStringLiteral("保存列属性"), saveColumns(Grid_Detail, "S_SaleDetail"));

    const QList<QPair<QWidget *, QMenu *>> menus = {{Grid_Cust, PopupMenu_Cust}, {categoryTree, PopupMenu_Tree},
        {Grid_Contact, PopupMenu_Contact}, {Grid_Sch, PopupMenu_Sch}, {Grid_Sale, PopupMenu_Sale}, {Grid_Detail, PopupMenu_Detail}};
    for (const auto &[widget, menu] : menus) {
        // Copied into plain variables so that the lambda captures the widget and the menu by
        // value.
        QWidget *w = widget;
        QMenu *m = menu;
        connect(w, &QWidget::customContextMenuRequested, m, [w, m](const QPoint &pos) {
            auto *view = qobject_cast<QAbstractScrollArea *>(w);
            // A scroll area reports the position in viewport coordinates, so that case maps from
            // the viewport; other widgets map from themselves.
            m->popup((view ? view->viewport() : w)->mapToGlobal(pos));
        });
    }
}

// Double clicks and the Delete key run the main window's commands, only when enabled.
void TFrm_Custom::bindGridKeys()
{
    connect(Grid_Cust, &QAbstractItemView::doubleClicked, this, [this] { m_session->runCommand(name(Cmd::EditCust)); });
    connect(Grid_Sch, &QAbstractItemView::doubleClicked, this, [this] { m_session->runCommand(name(Cmd::EditSchedule)); });
    // The sales grid is filtered only for Delete; F5 handling applies only to Grid_Cust.
    Grid_Cust->installEventFilter(this);
    Grid_Sch->installEventFilter(this);
    Grid_Sale->installEventFilter(this);
}

bool TFrm_Custom::eventFilter(QObject *watched, QEvent *event)
{
    const auto isF5 = [event] {
        const auto *key = static_cast<QKeyEvent *>(event);
        return key->key() == Qt::Key_F5 && key->modifiers() == Qt::NoModifier;
    };
    // Both steps are needed: accepting the override stops the window-wide F5 shortcut, and only
    // then does the KeyPress below reach the grid.
    if (watched == Grid_Cust && event->type() == QEvent::ShortcutOverride && isF5()) {
        event->accept(); // the grid takes F5 before the window-wide shortcut does
        return true;
    }
    if (watched == Grid_Cust && event->type() == QEvent::KeyPress && isF5()) {
        guarded(this, [this] { refreshCustomers(); });
        return true;
    }
    // Only a plain Delete is handled; with any modifier the key passes on to the grid.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        const char *command = watched == Grid_Cust ? Cmd::DelCust
                            : watched == Grid_Sch  ? Cmd::DelSchedule
                            : watched == Grid_Sale ? Cmd::DelBill : nullptr;
        // Delete on any other watched widget falls through to normal handling.
        if (command) {
            m_session->runCommand(name(command));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFrm_Custom::openFirstList()
{
    Edit_Key->clear();
    const OperatorScope scope = m_session->scope();
    // The wait cursor stays on for the whole method, including the count query and the detail
    // lists.
    WaitCursor wait;
    loadCustomers([&scope](Dataset &customers) { Customers::openFirstHundred(customers, scope); });
    // The first list is capped: the status line says how many there are and how many show.
    const int shown = m_session->customers().list()->recordCount();
    // Example: the capped list shows 100 rows and countInScope returns 250, so the status reads
    // 250 with the first 100. If the total is also 100, the plain count set by loadCustomers
    // stays.
    if (shown >= FirstListCap) {
        const int total = Customers::countInScope(m_session->connection(), scope);
        if (total > shown)
            setCountText(QStringLiteral("当前共有 %1 条客户记录，显示前 %2 条").arg(total).arg(shown));
    }
    // Contacts and schedules are opened linked to the customer list, so they follow its current
    // row.
    Contacts::openOfCustomer(*m_session->customers().contacts(), scope);
    m_session->activities().schedules()->link();
    Customers::openSchedules(*m_session->activities().schedules(), scope);
    // This query text is what followCurrentCustomer later compares against to see whether other
    // code reopened the shared schedules.
    m_scheduleSql = m_session->activities().schedules()->sql();
    applyCustomerColumns();
    applyContactColumns();
    GridColumns::applyColumns(m_session, Grid_Sch, m_session->activities().schedules(), QStringLiteral("Schedule"));
    refreshTree();
    // Searches start on customer fields, matching index 2 chosen below.
    m_target = Target::Custom;
    Combo_Type->setCurrentIndex(2);
}

void TFrm_Custom::followCurrentCustomer()
{
    Dataset *schedules = m_session->activities().schedules();
    if (m_scheduleSql.isEmpty() || !schedules->connection())
        return; // the first list never opened: nothing of the browser's to restore
    // Nothing to do while the schedules still run the browser's query, linked and open. A
    // different query text, a dropped link or a closed dataset means other code reused it, so it
    // is reopened with the current scope and its columns reapplied.
    if (schedules->sql() == m_scheduleSql && schedules->isLinked() && schedules->isOpen())
        return;
    schedules->close();
    schedules->link();
    Customers::openSchedules(*schedules, m_session->scope());
    m_scheduleSql = schedules->sql();
    GridColumns::applyColumns(m_session, Grid_Sch, schedules, QStringLiteral("Schedule"));
}

void TFrm_Custom::frameActivated()
{
    // UniqueConnection keeps repeated activations from stacking connections to subWindowActivated.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()); frame && frame->mdiArea())
        connect(frame->mdiArea(), &QMdiArea::subWindowActivated, this, &TFrm_Custom::childWindowActivated,
                Qt::UniqueConnection);
    guarded(this, [this] { followCurrentCustomer(); });
}

void TFrm_Custom::setCountText(const QString &text)
{
    // The text is always kept, so childWindowActivated can show it again later.
    m_countText = text;
    const auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
    const QMdiArea *area = frame ? frame->mdiArea() : nullptr;
    // The panel is written when there is no frame, no active child window, or this browser's frame
    // is the active one.
    if (!area || !area->activeSubWindow() || area->activeSubWindow() == frame)
        m_session->setStatusPanel(1, text);
}

void TFrm_Custom::childWindowActivated(QMdiSubWindow *window)
{
    if (!window) // the whole frame went to the background: nothing changes inside it
        return;
    // When another child window comes forward, the panel is cleared only if it still shows this
    // browser's text, so another window's text is left alone.
    if (window == parentWidget())
        m_session->setStatusPanel(1, m_countText);
    else if (m_session->statusPanel(1) == m_countText)
        m_session->setStatusPanel(1, QString());
}

bool TFrm_Custom::event(QEvent *event)
{
    // Inside the frame the browser sits in a child-window frame: each time that frame
    // comes to the front, the detail pages follow the current customer again.
    if (event->type() == QEvent::ParentChange) {
        // ParentChange arrives on every reparenting; UniqueConnection keeps a frame from being
        // connected twice.
        if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
            connect(frame, &QMdiSubWindow::aboutToActivate, this, &TFrm_Custom::frameActivated, Qt::UniqueConnection);
    }
    return QWidget::event(event);
}

void TFrm_Custom::bringToFront()
{
    auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
    // Without an MDI frame there is nothing to raise.
    if (!frame)
        return;
    if (frame->isMinimized())
        frame->showNormal();
    if (QMdiArea *area = frame->mdiArea())
        area->setActiveSubWindow(frame);
    frame->raise();
}

void TFrm_Custom::showCount()
{
    // While a long list is still arriving the count goes up with it.
    if (m_session->customers().list()->isLoading()) {
        setCountText(QStringLiteral("正在读取… %1 条").arg(m_session->customers().list()->recordCount()));
        return;
    }
    setCountText(QStringLiteral("当前共有 ") + QString::number(m_session->customers().list()->recordCount())
                 + QStringLiteral(" 条客户记录"));
}

void TFrm_Custom::loadCustomers(const std::function<void(Dataset &)> &load)
{
    // Every loader goes through here, so the count is refreshed after each load, as well as by the
    // load signals.
    load(*m_session->customers().list());
    showCount();
}

void TFrm_Custom::applyCustomerColumns()
{
    GridColumns::applyColumns(m_session, Grid_Cust, m_session->customers().list(), CustomLayout);
}

void TFrm_Custom::applyContactColumns()
{
    GridColumns::applyColumns(m_session, Grid_Contact, m_session->customers().contacts(), ContactLayout);
}

void TFrm_Custom::refreshTree()
{
    fillCategoryTree(categoryTree, m_session->customers().categories(), QStringLiteral("Cust_Category"), QStringLiteral("客户分类"));
    categoryTree->setCurrentItem(categoryTree->topLevelItem(0));
}

void TFrm_Custom::refreshCustomers()
{
    WaitCursor wait;
    m_session->customers().list()->refresh();
    applyCustomerColumns();
}

void TFrm_Custom::reloadCustomers()
{
    Dataset *customers = m_session->customers().list();
    if (!customers->isOpen())
        return;
    // Rows are matched by CustID values, not by position, because the refresh may bring the rows
    // back in another order.
    const int key = customers->checkedFieldIndex(QStringLiteral("CustID"));
    QVariantList selected;
    for (int row : Grid_Cust->selectedRows())
        selected.append(customers->value(row, key));
    // With no current row, current stays invalid and locate is skipped.
    const QVariant current = customers->currentRow() >= 0 ? customers->value(customers->currentRow(), key) : QVariant();
    WaitCursor wait;
    customers->refresh();
    applyCustomerColumns();
    QItemSelection selection;
    // Each row is checked against the saved IDs. For example, IDs 7 and 9 selected at rows 3 and 5
    // are selected again wherever the refresh puts them.
    for (int row = 0; row < customers->recordCount(); ++row) {
        if (selected.contains(customers->value(row, key))) {
            const QModelIndex index = Grid_Cust->model()->index(row, 0);
            selection.select(index, index);
        }
    }
    if (current.isValid())
        customers->locate(QStringLiteral("CustID"), current);
    if (Grid_Cust->selectionModel())
        Grid_Cust->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TFrm_Custom::categoryClicked(QTreeWidgetItem *item)
{
    // Clicks are ignored while the tree is empty.
    if (!item || categoryTree->topLevelItemCount() == 0)
        return;
    guarded(this, [this, item] {
        WaitCursor wait;
        const OperatorScope scope = m_session->scope();
        // The root node, which has no parent, lists every customer in scope; a child node lists
        // its category, using the code that CategoryCode::nodeCode takes from the node's text.
        if (!item->parent()) {
            loadCustomers([&scope](Dataset &customers) { Customers::openList(customers, scope); });
        } else {
            const QString code = CategoryCode::nodeCode(item->text(0));
            loadCustomers([&](Dataset &customers) { Customers::openCategory(customers, scope, code); });
        }
        applyCustomerColumns();
    });
}

void TFrm_Custom::typeChosen(int index)
{
    // Choosing a heading moves to the next entry: 0 becomes 1 and 8 becomes 9. So indexes 9–11 are
    // the contact fields, and index > 7 picks the contact target.
    if (index == CustomerHeading || index == ContactHeading)
        Combo_Type->setCurrentIndex(++index);
    m_target = index > 7 ? Target::Contact : Target::Custom;
}

void TFrm_Custom::quickSearch()
{
    // Disabled while this search runs; it is enabled again after guarded returns.
    Btn_S_Cust->setEnabled(false);
    guarded(this, [this] {
        WaitCursor wait;
        const QString key = Edit_Key->text(); // as typed: an empty key matches every value
        const QString layout = m_target == Target::Contact ? ContactLayout : CustomLayout;
        const QString caption = Combo_Type->currentText();
        // The caption chosen in the combo is turned into a column name using the layout's column
        // choices; with no such column the search stops with a DbError naming both.
        const QString column = ColumnChoice::columnNamed(m_session->connection(), layout, caption);
        if (column.isEmpty())
            throw DbError(QStringLiteral("列表\"%1\"中没有名为\"%2\"的列,无法查询。").arg(layout, caption));
        const OperatorScope scope = m_session->scope();
        if (m_target == Target::Custom) {
            loadCustomers([&](Dataset &customers) { Customers::openMatching(customers, scope, column, key); });
        } else {
            // The customers of the matching contacts; no contact found gives the empty list.
            const QVariantList codes = Contacts::customerCodesMatching(m_session->connection(), column, key);
            loadCustomers([&](Dataset &customers) { Customers::openByCodes(customers, scope, codes); });
        }
        applyCustomerColumns();
    });
    Btn_S_Cust->setEnabled(true);
}

void TFrm_Custom::pageTurned(int index)
{
    guarded(this, [this, index] {
        // Bills (page 2) and bill lines (page 3) are opened only when their page is shown; the
        // other pages load nothing here.
        if (index == 2) {
            Customers::openBills(*m_session->sales().bills());
            GridColumns::applyColumns(m_session, Grid_Sale, m_session->sales().bills(), QStringLiteral("Bill"));
        } else if (index == 3) {
            Customers::openBillLines(*m_session->sales().customerBillLines());
            GridColumns::applyColumns(m_session, Grid_Detail, m_session->sales().customerBillLines(), QStringLiteral("S_SaleDetail"));
        }
    });
}

// The rows selected in the customer grid, as read by batch edit.
QList<int> TFrm_Custom::selectedRows() const
{
    return Grid_Cust->selectedRows();
}
