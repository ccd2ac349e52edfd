/*
 * Runs a category window over one category table. On first show the tree is filled from the
 * session's categories, and the code and name inputs then follow whichever node is clicked or
 * reached by keyboard. Add (child or sibling) and Edit put the window into editing, where
 * setEditing swaps which actions are enabled. Save then goes to saveNew or saveName by the add
 * flag, and Cancel restores the inputs from the selected node. Writes go through three datasets on
 * a connection of the window's own, and each change is copied into the tree by hand rather than by
 * refilling it. In a picker mode Select stores the chosen code and name and accepts the dialog.
 */
#include "TFrm_Tree.h"
#include "CategoryTree.h"
#include "areas/CustomerArea.h"
#include "store/Dataset.h"
#include "store/Connection.h"
#include "store/IniSettings.h"
#include "ui/Session.h"
#include "store/CategoryCode.h"
#include "store/SettingKeys.h"
#include "store/queries/Categories.h"
#include "ui/Guarded.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeySequence>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Empty text counts as a number here; otherwise digits only.
bool isNumber(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

TFrm_Tree::TFrm_Tree(Session *session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("Frm_Tree"));
    resize(560, 480);

    // The window's own queries work over a connection of their own on the same file.
    m_connection = Connection::open(session->database().databasePath());
    m_sameCode = new Dataset(m_connection.get(), this);
    m_sameCode->setObjectName(QStringLiteral("sameCode"));
    m_codeLookup = new Dataset(m_connection.get(), this);
    m_codeLookup->setObjectName(QStringLiteral("codeLookup"));
    m_categoryRows = new Dataset(m_connection.get(), this);
    m_categoryRows->setObjectName(QStringLiteral("categoryRows"));

    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Builds a named action with a standard style icon; the loop below copies its objectName onto
    // its tool button.
    auto action = [this](const char *name, const QString &caption, QStyle::StandardPixmap icon) {
        auto *a = new QAction(style()->standardIcon(icon), caption, this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    // TB_Add and N2 both add a child node; N1 adds a sibling of the selected node (see the
    // connections below).
    TB_Add = action("TB_Add", QStringLiteral("新增&A"), QStyle::SP_FileDialogNewFolder);
    N1 = action("N1", QStringLiteral("新增同级节点"), QStyle::SP_FileIcon);
    N1->setShortcut(Qt::Key_F3);
    N2 = action("N2", QStringLiteral("新增下级节点"), QStyle::SP_FileIcon);
    N2->setShortcut(Qt::Key_F4);
    TB_Edit = action("TB_Edit", QStringLiteral("编辑&E"), QStyle::SP_FileDialogDetailedView);
    TB_Del = action("TB_Del", QStringLiteral("删除&D"), QStyle::SP_TrashIcon);
    TB_Save = action("TB_Save", QStringLiteral("保存&S"), QStyle::SP_DialogSaveButton);
    TB_Cancel = action("TB_Cancel", QStringLiteral("取消&C"), QStyle::SP_DialogCancelButton);
    TB_Select = action("TB_Select", QStringLiteral("选择&X"), QStyle::SP_DialogApplyButton);
    TB_Refresh = action("TB_Refresh", QStringLiteral("刷新&R"), QStyle::SP_BrowserReload);
    TB_Close = action("TB_Close", QStringLiteral("退出&Q"), QStyle::SP_DialogCloseButton);
    auto *addMenu = new QMenu(this);
    addMenu->setObjectName(QStringLiteral("addMenu"));
    addMenu->addAction(N1);
    addMenu->addAction(N2);
    TB_Add->setMenu(addMenu);
    addAction(N1); // F3 and F4 work without opening the menu
    addAction(N2);
    for (QAction *a : {TB_Add, TB_Edit, TB_Del, TB_Save, TB_Cancel, TB_Select, TB_Refresh, TB_Close}) {
        toolBar->addAction(a);
        // The tool bar makes its buttons mouse-only; here they are the window's buttons,
        // reached by Tab like any other.
        if (QWidget *button = toolBar->widgetForAction(a)) {
            button->setObjectName(a->objectName());
            button->setFocusPolicy(Qt::TabFocus);
        }
        // A tool bar shows no accelerator of its own: Alt and the caption's letter run the
        // entry, also while the name is being typed (instead of typing the letter).
        const int amp = int(a->text().indexOf(QLatin1Char('&')));
        // Example: for "新增&A" the ampersand is at index 2, so the letter is 'A', the shortcut
        // Alt+A and the tool tip "新增A (Alt+A)"; toUpper is needed because Qt's key code for a
        // letter key is the upper-case value.
        if (amp >= 0 && amp + 1 < a->text().size()) {
            const QChar letter = a->text().at(amp + 1).toUpper();
            a->setShortcut(QKeySequence(Qt::ALT | Qt::Key(letter.unicode())));
            a->setShortcutContext(Qt::WindowShortcut);
            a->setToolTip(QStringLiteral("%1 (Alt+%2)").arg(QString(a->text()).remove(QLatin1Char('&')), letter));
        }
    }
    // MenuButtonPopup splits the Add button: its face runs TB_Add (add a child), its arrow opens
    // the menu with N1 and N2.
    if (auto *addButton = qobject_cast<QToolButton *>(toolBar->widgetForAction(TB_Add)))
        addButton->setPopupMode(QToolButton::MenuButtonPopup);

    categoryTree = new QTreeWidget(this);
    categoryTree->setObjectName(QStringLiteral("categoryTree"));
    categoryTree->setHeaderHidden(true);
    // Nodes are renamed only through the inputs below, never in place in the tree.
    categoryTree->setEditTriggers(QAbstractItemView::NoEditTriggers);

    codeLabel = new QLabel(QStringLiteral("编码(&B):"), this);
    codeLabel->setObjectName(QStringLiteral("codeLabel"));
    Edit_Code = new QLineEdit(this);
    Edit_Code->setObjectName(QStringLiteral("Edit_Code"));
    Edit_Code->setMaxLength(11);
    codeLabel->setBuddy(Edit_Code);
    nameLabel = new QLabel(QStringLiteral("名称(&M):"), this);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    Edit_Name = new QLineEdit(this);
    Edit_Name->setObjectName(QStringLiteral("Edit_Name"));
    nameLabel->setBuddy(Edit_Name);
    // The inputs stay locked until Add or Edit unlocks them.
    Edit_Code->clear();
    Edit_Name->clear();
    Edit_Code->setEnabled(false);
    Edit_Name->setEnabled(false);

    auto *form = new QGridLayout;
    form->addWidget(codeLabel, 0, 0);
    form->addWidget(Edit_Code, 0, 1);
    form->addWidget(nameLabel, 1, 0);
    form->addWidget(Edit_Name, 1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(toolBar);
    layout->addWidget(categoryTree, 1);
    layout->addLayout(form);

    connect(TB_Add, &QAction::triggered, this, [this] { startAdding(true); });
    connect(N2, &QAction::triggered, this, [this] { startAdding(true); });
    connect(N1, &QAction::triggered, this, [this] { startAdding(false); });
    connect(TB_Edit, &QAction::triggered, this, &TFrm_Tree::startRenaming);
    // Delete, Save and Refresh work on the database, so they run inside guarded with the window as
    // parent.
    connect(TB_Del, &QAction::triggered, this, [this] { guarded(this, [this] { deleteNode(); }); });
    connect(TB_Save, &QAction::triggered, this, [this] { guarded(this, [this] { save(); }); });
    connect(TB_Cancel, &QAction::triggered, this, &TFrm_Tree::cancel);
    connect(TB_Select, &QAction::triggered, this, &TFrm_Tree::select);
    connect(TB_Refresh, &QAction::triggered, this, [this] { guarded(this, [this] { refresh(); }); });
    connect(TB_Close, &QAction::triggered, this, &QDialog::reject);
    connect(categoryTree, &QTreeWidget::itemClicked, this, &TFrm_Tree::nodeClicked);
    connect(categoryTree, &QTreeWidget::itemDoubleClicked, this, &TFrm_Tree::select);
    // Enter: on the tree a picker takes the node, in the inputs the name is saved.
    connect(categoryTree, &QTreeWidget::itemActivated, this, [this] {
        // A double click activates too and has picked already.
        if (!selected && selectMode != ManageOnly && TB_Select->isVisible() && TB_Select->isEnabled())
            select();
    });
    // Enter in either input saves only while editing; outside editing Save is disabled and Enter
    // does nothing.
    for (QLineEdit *input : {Edit_Code, Edit_Name})
        connect(input, &QLineEdit::returnPressed, this, [this] {
            if (TB_Save->isEnabled())
                TB_Save->trigger();
        });
    // Moving with the keyboard picks the node as a click does, while nothing is being edited.
    connect(categoryTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // TB_Add is enabled exactly while not editing, so moving through the tree during an add or
        // rename leaves the typed code and name alone.
        if (item && TB_Add->isEnabled())
            nodeClicked(item);
    });
    // Starts outside editing: Add, Edit and Delete on, Save and Cancel off.
    setEditing(false);
}

TFrm_Tree::~TFrm_Tree()
{
    // The datasets are child objects, deleted by the QDialog base only after the member
    // m_connection has deleted the connection; detaching them here keeps them from holding a
    // pointer to a deleted connection.
    for (Dataset *q : {m_sameCode, m_codeLookup, m_categoryRows})
        q->setConnection(nullptr);
}

void TFrm_Tree::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A later show must not refill the tree or reset the selection.
    if (m_shown)
        return;
    m_shown = true;
    // rootCaption is set by the opener before the first show and names both the window and the
    // tree.
    setWindowTitle(rootCaption);
    categoryTree->setAccessibleName(rootCaption);
    // If filling fails, guarded reports it and showCurrentCategory still runs; it returns early
    // when the tree has no items.
    guarded(this, [this] {
        fillCategoryTree(categoryTree, m_session->customers().categories(), categoryTable, rootCaption);
        // m_categoryRows holds the rows of the whole table; saveNew appends through it and
        // saveName edits through it.
        Categories::openAll(*m_categoryRows, categoryTable);
    });
    showCurrentCategory();
}

// A picker opens on the category the opener holds: its node selected and in view, the
// branches above it open, the focus on the tree.
void TFrm_Tree::showCurrentCategory()
{
    // An empty or unknown code falls back to the first top-level node.
    QTreeWidgetItem *item = currentCode.trimmed().isEmpty() ? nullptr : nodeForCode(currentCode.trimmed());
    if (!item)
        item = categoryTree->topLevelItem(0);
    if (!item)
        return;
    // Every ancestor is expanded first, so the node is really visible when the tree scrolls to it.
    for (QTreeWidgetItem *up = item->parent(); up; up = up->parent())
        up->setExpanded(true);
    item->setExpanded(true);
    categoryTree->setCurrentItem(item);
    categoryTree->scrollToItem(item);
    categoryTree->setFocus();
}

void TFrm_Tree::setEditing(bool editing)
{
    for (QAction *a : {TB_Add, N2, TB_Edit, TB_Del})
        a->setEnabled(!editing);
    // A sibling can only be added next to a node of level 1 or deeper; for a level-0 node or no
    // node N1 stays off.
    N1->setEnabled(!editing && categoryNodeLevel(categoryTree->currentItem()) > 0);
    TB_Save->setEnabled(editing);
    TB_Cancel->setEnabled(editing);
}

void TFrm_Tree::nodeClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString text = item->text(0);
    const int level = categoryNodeLevel(item);
    // A category node reads "code-name" with two code digits per level: a level-2 node
    // "0103-Retail" gives code "0103" (first 4 characters) and name "Retail" (from index 5).
    if (level >= 1) {
        Edit_Code->setText(text.left(2 * level));
        Edit_Name->setText(text.mid(2 * level + 1));
        N1->setEnabled(TB_Add->isEnabled());
    } else {
        const int dash = text.indexOf(QLatin1Char('-'));
        Edit_Code->setText(dash < 0 ? QString() : text.left(dash)); // the caption has no "-": empty
        Edit_Name->setText(text);
        N1->setEnabled(false);
    }
}

void TFrm_Tree::startAdding(bool child)
{
    // saveNew reads this flag again to decide where the new node goes in the tree.
    m_addChild = child;
    Edit_Code->setEnabled(true);
    Edit_Name->setEnabled(true);
    Edit_Name->setFocus();
    // m_addMode sends the next Save to saveNew instead of saveName.
    m_addMode = true;
    guarded(this, [this] {
        // The proposal starts from the code of the node shown in the inputs; when the table is
        // empty the name input is not cleared.
        const CategoryCode::Proposal proposal = CategoryCode::propose(*m_codeLookup, categoryTable, Edit_Code->text(), m_addChild);
        if (proposal.code)
            Edit_Code->setText(*proposal.code);
        if (!proposal.emptyTable)
            Edit_Name->clear();
    });
    Edit_Name->setFocus();
    setEditing(true);
}

void TFrm_Tree::startRenaming()
{
    m_addMode = false;
    Edit_Name->setEnabled(true);
    // Renaming keeps the code fixed, because saveName finds the row by it.
    Edit_Code->setEnabled(false);
    Edit_Name->setFocus();
    setEditing(true);
}

void TFrm_Tree::save()
{
    if (m_addMode)
        saveNew();
    else
        saveName();
}

void TFrm_Tree::saveNew()
{
    const QString typed = Edit_Code->text();
    // The checks run in this order: digits only, even length, duplicate code, existing parent;
    // each failure leaves the window in editing.
    if (!isNumber(typed)) {
        Messages::dialog(this, QStringLiteral("编码必须是数字!"), Msg::Icon::Information);
        Edit_Code->setFocus();
        return;
    }
    // Codes grow by two digits per level, so an odd length fits no level.
    if (typed.size() % 2 != 0) {
        Messages::dialog(this, QStringLiteral("编码规则出错!"), Msg::Icon::Information);
        Edit_Code->setFocus();
        return;
    }
    const QString code = typed.trimmed();
    Categories::openByCode(*m_sameCode, categoryTable, code);
    // The parent code is the code without its last two digits: for "010203" the lookup is "0102".
    Categories::openByCode(*m_codeLookup, categoryTable, code.left(code.size() - 2));
    if (!m_sameCode->isEmpty()) {
        Messages::dialog(this, QStringLiteral("编码重复!,不能保存!"), Msg::Icon::Information);
        return;
    }
    // A two-digit code is a first-level category and needs no parent row.
    if (code.size() != 2 && m_codeLookup->isEmpty()) {
        Messages::dialog(this, QStringLiteral("编码错误,父节点不存在!"), Msg::Icon::Information);
        Edit_Code->setFocus();
        return;
    }
    const QString name = Edit_Name->text().trimmed();
    // The row is written before the tree changes; if post throws, guarded reports it and no node
    // is added.
    m_categoryRows->append();
    m_categoryRows->setValue(QStringLiteral("code"), code);
    m_categoryRows->setValue(QStringLiteral("name"), name);
    m_categoryRows->post();

    // The tree position comes from the selection, not from the code: a child goes under the
    // selected node, a sibling under its parent; with no selection, or a sibling of a top-level
    // node, the first top-level node is used.
    QTreeWidgetItem *selected = categoryTree->currentItem();
    if (!selected)
        selected = categoryTree->topLevelItem(0);
    QTreeWidgetItem *parent = m_addChild || !selected ? selected : selected->parent();
    if (!parent)
        parent = categoryTree->topLevelItem(0);
    if (parent) {
        auto *item = new QTreeWidgetItem(parent, QStringList(code + QLatin1Char('-') + name));
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        parent->setExpanded(true);
        setEditing(false);
        // The new node becomes the selected one, so Edit and Delete act on what is shown.
        categoryTree->setCurrentItem(item);
        nodeClicked(item);
        return;
    }
    // Reached only when the tree has no items: the row is saved but no node is shown.
    setEditing(false);
}

void TFrm_Tree::saveName()
{
    const QString code = Edit_Code->text().trimmed();
    // Nothing with a code is shown in the inputs, so there is no row to rename.
    if (code.isEmpty()) {
        Messages::confirm(this, QStringLiteral("请点击取消按钮再重新选择一个节点进行编辑!"));
        return;
    }
    Categories::openByCode(*m_codeLookup, categoryTable, code);
    // The row must still exist in the table at the moment of saving.
    if (m_codeLookup->isEmpty()) {
        Messages::confirm(this, QStringLiteral("您选择的节点不存在,请点击取消按钮再重新选择一个节点进行编辑!"));
        return;
    }
    if (categoryTree->topLevelItemCount() == 0)
        return;
    Edit_Code->setEnabled(false);
    Edit_Name->setEnabled(false);
    const QString name = Edit_Name->text().trimmed();
    if (!m_categoryRows->locate(QStringLiteral("code"), code)) {
        Categories::openAll(*m_categoryRows, categoryTable); // added by another copy meanwhile
        m_categoryRows->locate(QStringLiteral("code"), code);
    }
    m_categoryRows->setValue(QStringLiteral("name"), name);
    m_categoryRows->post();
    // The node text is rebuilt from the code and the new name; the tree is not refilled.
    if (QTreeWidgetItem *item = nodeForCode(code))
        item->setText(0, code + QLatin1Char('-') + name);
    setEditing(false);
}

void TFrm_Tree::deleteNode()
{
    // The node deleted from the tree is the one whose code is deleted from the table.
    QTreeWidgetItem *item = nodeForCode(Edit_Code->text().trimmed());
    if (!item || !item->parent())
        return; // the root is no category
    // Only leaf categories can be deleted, so no row is left without its parent.
    if (item->childCount() > 0) {
        Messages::plain(this, QStringLiteral("不能删除有子目录的目录，请先删除子目录！"));
        return;
    }
    // The dialog's default button is Cancel, so Enter alone does not delete.
    if (Messages::confirm(this, QStringLiteral("你真的要删除所选择的目录吗？"), Msg::Buttons::OkCancelDefaultCancel) != Msg::Answer::Ok)
        return;
    const QString code = Edit_Code->text().trimmed();
    // The row is deleted directly over the window's connection, not through m_categoryRows, which
    // is then refreshed so that it no longer holds the deleted row.
    Categories::deleteByCode(*m_connection, categoryTable, code);
    delete item;
    m_categoryRows->refresh();
}

void TFrm_Tree::cancel()
{
    m_addChild = false;
    setEditing(false);
    // A proposed or typed code is dropped: the inputs show the selected node again.
    if (QTreeWidgetItem *item = categoryTree->currentItem())
        nodeClicked(item);
}

QTreeWidgetItem *TFrm_Tree::nodeForCode(const QString &code) const
{
    // An empty code never matches a node.
    if (code.isEmpty())
        return nullptr;
    // The "code-" prefix finds candidates at any depth; the depth check then keeps only a node
    // whose level times two equals the code length, so "01" matches a level-1 node "01-..." and
    // not a node at another level whose text starts the same way.
    const auto items = categoryTree->findItems(code + QLatin1Char('-'), Qt::MatchStartsWith | Qt::MatchRecursive);
    for (QTreeWidgetItem *item : items)
        if (item->text(0).left(2 * categoryNodeLevel(item)) == code && categoryNodeLevel(item) * 2 == code.size())
            return item;
    return nullptr;
}

void TFrm_Tree::select()
{
    // A managing window has nothing to hand back, so Select, double clicks and Enter do nothing.
    if (selectMode == ManageOnly)
        return;
    // selected is set before accept(), and it also stops the itemActivated handler from picking a
    // second time after a double click.
    selected = true;
    selectedCode = Edit_Code->text().trimmed();
    selectedName = Edit_Name->text();
    // Only the customer editor mode stores the pick in the settings as the last used category.
    if (selectMode == CustomerEditor) {
        guarded(this, [this] {
            Setting::LastCategoryName.write(m_session->settings(), Edit_Name->text());
            Setting::LastCategoryCode.write(m_session->settings(), Edit_Code->text());
        });
    }
    accept();
}

void TFrm_Tree::refresh()
{
    // Refills from the database and shows the first top-level node in the inputs; any earlier
    // selection is lost.
    fillCategoryTree(categoryTree, m_session->customers().categories(), categoryTable, rootCaption);
    categoryTree->setCurrentItem(categoryTree->topLevelItem(0));
    nodeClicked(categoryTree->topLevelItem(0));
}
