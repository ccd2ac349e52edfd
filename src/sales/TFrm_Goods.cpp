/*
 * Shows the session's shared goods dataset in a read-only grid beside a category tree built from
 * Goods_Category. Clicking or activating a node reopens that dataset for one category or for all
 * goods, and listReloaded then refreshes the count and column layout. search does the same through
 * TFrm_S_Goods. The add, edit and delete buttons, the grid menu and double clicks run the
 * session's commands, so no editing happens here. s_open points at the dialog while it lives,
 * which lets rememberedCategory hand the last chosen category to the goods editor. The column
 * layout is saved once, on closing.
 */
#include "TFrm_Goods.h"
#include "ui_TFrm_Goods.h"
#include "TFrm_S_Goods.h"
#include "areas/SalesArea.h"
#include "store/Dataset.h"
#include "store/Connection.h"
#include "ui/Session.h"
#include "main/CategoryTree.h"
#include "main/GridColumns.h"
#include "main/GridExport.h"
#include "printing/GridPrint.h"
#include "store/queries/Goods.h"
#include "ui/Commands.h"
#include "ui/DataGrid.h"
#include "ui/Guarded.h"
#include "ui/Session.h"
#include "ui/WaitCursor.h"
#include "store/Dataset.h"

#include <QAction>
#include <QMenu>
#include <QStyle>

namespace {
const QString Layout = QStringLiteral("Goods");

// The category code of a node: its text before the first "-".
QString nodeCode(const QTreeWidgetItem *node)
{
    const QString text = node->text(0);
    return text.left(text.indexOf(QLatin1Char('-')));
}
} // namespace

// A QPointer turns null when its dialog is destroyed, so rememberedCategory returns empty once the
// list is closed. A list opened later takes its place.
QPointer<TFrm_Goods> TFrm_Goods::s_open;

TFrm_Goods::TFrm_Goods(Session *session, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrm_Goods>()), m_session(session)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    ui->splitter->setSizes({220, 740});
    ui->goodsGrid->setReadOnly(true);
    ui->goodsGrid->setDataset(m_session->sales().goods());
    ui->Btn_Add->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    ui->Btn_Search->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));

    // The record buttons run the session's commands and follow their enabled state.
    const auto bindCommand = [this](QPushButton *button, const char *name) {
        QAction *command = m_session->command(QString::fromLatin1(name));
        // A command the session lacks leaves its button as the form made it, with no connection.
        if (!command)
            return;
        button->setEnabled(command->isEnabled());
        // QAction::changed also fires on enabling and disabling, so the button tracks the
        // command's state from then on.
        connect(command, &QAction::changed, button, [button, command] { button->setEnabled(command->isEnabled()); });
        connect(button, &QPushButton::clicked, this, [this, name] { m_session->runCommand(QString::fromLatin1(name)); });
    };
    bindCommand(ui->Btn_Add, Cmd::AddGoods);
    bindCommand(ui->Btn_Edit, Cmd::EditGoods);
    bindCommand(ui->Btn_Del, Cmd::DelGoods);
    connect(ui->Btn_Search, &QPushButton::clicked, this, &TFrm_Goods::search);
    connect(ui->Btn_Print, &QPushButton::clicked, this, &TFrm_Goods::print);
    connect(ui->Btn_Excel, &QPushButton::clicked, this, &TFrm_Goods::exportToSpreadsheet);

    m_treeMenu = new QMenu(this);
    m_treeMenu->setObjectName(QStringLiteral("treeMenu"));
    QAction *refresh = m_treeMenu->addAction(QStringLiteral("刷新"), this, &TFrm_Goods::refreshTree);
    refresh->setObjectName(QStringLiteral("N_Refresh"));
    // The category command joins the tree menu only when the session provides it.
    if (QAction *categories = m_session->command(QString::fromLatin1(Cmd::Goods_Category)))
        m_treeMenu->addAction(categories);
    connect(ui->categoryTree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        m_treeMenu->popup(ui->categoryTree->viewport()->mapToGlobal(pos));
    });
    connect(ui->categoryTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { showNode(node); });
    // The keyboard reaches the categories too: Enter on a node lists it.
    connect(ui->categoryTree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *node) { showNode(node); });

    m_gridMenu = new QMenu(this);
    m_gridMenu->setObjectName(QStringLiteral("gridMenu"));
    for (const char *name : {Cmd::AddGoods, Cmd::EditGoods, Cmd::DelGoods})
        if (QAction *command = m_session->command(QString::fromLatin1(name)))
            m_gridMenu->addAction(command);
    connect(ui->goodsGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        m_gridMenu->popup(ui->goodsGrid->viewport()->mapToGlobal(pos));
    });
    // A double click edits through the same command as Btn_Edit.
    connect(ui->goodsGrid, &QAbstractItemView::doubleClicked, this,
            [this] { m_session->runCommand(QString::fromLatin1(Cmd::EditGoods)); });
    connect(ui->goodsGrid, &DataGrid::titleClicked, this, [this] {
        guarded(this, [this] { GridColumns::applySort(ui->goodsGrid, m_session->sales().goods()); });
    });

    // Goods added or deleted while the list is open are counted at once.
    const auto count = [this] {
        ui->statusBar->showMessage(QStringLiteral("当前共有 %1 条商品记录").arg(m_session->sales().goods()->recordCount()));
    };
    connect(m_session->sales().goods(), &Dataset::rowInserted, this, count);
    connect(m_session->sales().goods(), &Dataset::rowRemoved, this, count);

    // From here on rememberedCategory reads this dialog's m_category.
    s_open = this;
    guarded(this, [this] {
        WaitCursor wait;
        // The list always opens on every goods, whatever the shared dataset held before.
        Goods::openAll(*m_session->sales().goods());
        listReloaded();
        // refreshTree selects the root, which matches the list of every goods just loaded.
        refreshTree();
    });
}

TFrm_Goods::~TFrm_Goods() = default;

QString TFrm_Goods::rememberedCategory()
{
    return s_open ? s_open->m_category : QString();
}

void TFrm_Goods::listReloaded()
{
    ui->statusBar->showMessage(QStringLiteral("当前共有 %1 条商品记录").arg(m_session->sales().goods()->recordCount()));
    GridColumns::applyColumns(m_session, ui->goodsGrid, m_session->sales().goods(), Layout);
}

void TFrm_Goods::refreshTree()
{
    guarded(this, [this] {
        Dataset categories(m_session->connection());
        fillCategoryTree(ui->categoryTree, &categories, QStringLiteral("Goods_Category"), QStringLiteral("商品分类"));
        ui->categoryTree->setCurrentItem(ui->categoryTree->topLevelItem(0));
    });
}

void TFrm_Goods::showNode(QTreeWidgetItem *node)
{
    if (!node)
        return;
    guarded(this, [&] {
        WaitCursor wait;
        // The root has no parent. Choosing it lists every goods but keeps m_category, so the
        // editor's preset stays the last sub-category chosen.
        if (node->parent()) {
            m_category = nodeCode(node);
            Goods::openCategory(*m_session->sales().goods(), m_category);
        } else {
            Goods::openAll(*m_session->sales().goods());
        }
        listReloaded();
    });
}

void TFrm_Goods::search()
{
    TFrm_S_Goods dialog(m_session, this);
    // The search dialog reopens the shared dataset itself; here only the count and layout follow,
    // and only on acceptance.
    if (dialog.exec() == QDialog::Accepted)
        listReloaded();
}

void TFrm_Goods::print()
{
    guarded(this, [this] { GridPrint::preview(this, ui->goodsGrid, QStringLiteral("货品列表")); });
}

void TFrm_Goods::exportToSpreadsheet()
{
    GridExport::exportGrid(this, ui->goodsGrid, QStringLiteral("货品列表"));
}

void TFrm_Goods::done(int result)
{
    // m_saved makes the layout save happen once, even if done runs again.
    if (!m_saved) {
        m_saved = true;
        guarded(this, [this] { GridColumns::saveColumns(m_session, ui->goodsGrid, Layout, 0); });
    }
    QDialog::done(result);
}
