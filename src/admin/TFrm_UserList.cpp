/*
 * Lists operators and roles in two tree views, read through Qry_User and Qry_Part on a connection
 * the dialog opens itself on the session's database file. The operators are read on the first
 * show, and again after Refresh, after a failed deletion or after the editor reports a change. The
 * roles are read each time their page becomes current. Add, Edit and double clicks open a modal
 * TFrm_UserRight for the row whose id is kept under IdRole. Delete asks for confirmation, refuses
 * the administrator and the operator at work, then removes the row on the session's shared
 * connection.
 */
#include "TFrm_UserList.h"
#include "ui_TFrm_UserList.h"
#include "SessionOperator.h"
#include "TFrm_UserRight.h"
#include "store/Dataset.h"
#include "store/Connection.h"
#include "ui/Session.h"
#include "store/Connection.h"
#include "store/Dataset.h"
#include "store/DbError.h"
#include "store/queries/Operators.h"
#include "ui/Guarded.h"
#include "ui/Messages.h"
#include "ui/Session.h"

#include <QHeaderView>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>

namespace {
// Each row keeps its record id in column 0 under this role, so editing and deleting find the
// record without reading the displayed text.
constexpr int IdRole = Qt::UserRole;
// The administrator account of a new database: never deleted.
constexpr qint64 AdministratorId = 1;
const QString Warning = QStringLiteral("警告");
} // namespace

TFrm_UserList::TFrm_UserList(Session *session, QWidget *parent)
    : QDialog(parent ? parent : session->dialogParent()), ui(std::make_unique<Ui::TFrm_UserList>()),
      m_session(session)
{
    ui->setupUi(this);
    for (QTreeWidget *list : {ui->userList, ui->roleList}) {
        list->header()->resizeSection(0, 70);
        list->header()->resizeSection(1, 140);
    }

    // The lists are read over a connection of the window's own on the same file.
    m_connection = Connection::open(m_session->database().databasePath());
    Qry_User = new Dataset(m_connection.get(), this);
    Qry_User->setObjectName(QStringLiteral("Qry_User"));
    Qry_Part = new Dataset(m_connection.get(), this);
    Qry_Part->setObjectName(QStringLiteral("Qry_Part"));

    // Parented to the operator list, so the menu goes with it; it serves only that list.
    listMenu = new QMenu(ui->userList);
    listMenu->setObjectName(QStringLiteral("listMenu"));
    listMenu->addAction(ui->N_Refresh);
    connect(ui->userList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { listMenu->popup(ui->userList->viewport()->mapToGlobal(at)); });
    connect(ui->N_Refresh, &QAction::triggered, this, [this] { guarded(this, [this] { reloadUsers(); }); });

    connect(ui->pages, &QTabWidget::currentChanged, this, [this] { guarded(this, [this] { pageChanged(); }); });
    connect(ui->Btn_Add, &QPushButton::clicked, this, [this] { guarded(this, [this] { addOperator(); }); });
    connect(ui->Btn_Edit, &QPushButton::clicked, this, [this] { guarded(this, [this] { editSelected(); }); });
    connect(ui->Btn_Del, &QPushButton::clicked, this, [this] { guarded(this, [this] { deleteSelected(); }); });
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on either list edits; editSelected() picks the list by the current page, not
    // by the list that was clicked.
    for (QTreeWidget *list : {ui->userList, ui->roleList})
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { guarded(this, [this] { editSelected(); }); });
}

TFrm_UserList::~TFrm_UserList() = default;

void TFrm_UserList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show the program makes loads the list; later shows, and those the window
    // system sends, keep what is shown. m_shown is set before the load, so a failed load is not
    // tried again on the next show.
    if (m_shown || event->spontaneous())
        return;
    m_shown = true;
    guarded(this, [this] { reloadUsers(); });
}

bool TFrm_UserList::onUserPage() const
{
    return ui->pages->currentWidget() == ui->TS_User;
}

void TFrm_UserList::reloadUsers()
{
    ui->userList->clear();
    Operators::openAll(*Qry_User);
    const int id = Qry_User->checkedFieldIndex(QStringLiteral("UserID"));
    const int name = Qry_User->checkedFieldIndex(QStringLiteral("UserName"));
    const int remark = Qry_User->checkedFieldIndex(QStringLiteral("Remark"));
    const int enabled = Qry_User->checkedFieldIndex(QStringLiteral("IsUser"));
    const QIcon enabledIcon = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon disabledIcon = style()->standardIcon(QStyle::SP_DialogCancelButton);
    for (int row = 0; row < Qry_User->recordCount(); ++row) {
        auto *item = new QTreeWidgetItem(ui->userList, {Dataset::displayText(Qry_User->value(row, id)),
                                                          Dataset::displayText(Qry_User->value(row, name)),
                                                          Dataset::displayText(Qry_User->value(row, remark))});
        // IsUser chooses the icon: a true value shows the apply icon, anything else the cancel
        // icon.
        item->setIcon(0, Qry_User->value(row, enabled).toBool() ? enabledIcon : disabledIcon);
        item->setData(0, IdRole, Qry_User->value(row, id).toLongLong());
    }
}

void TFrm_UserList::reloadRoles()
{
    ui->roleList->clear();
    Operators::openRoles(*Qry_Part);
    const int id = Qry_Part->checkedFieldIndex(QStringLiteral("PartID"));
    const int name = Qry_Part->checkedFieldIndex(QStringLiteral("PartName"));
    const int remark = Qry_Part->checkedFieldIndex(QStringLiteral("Remark"));
    for (int row = 0; row < Qry_Part->recordCount(); ++row) {
        auto *item = new QTreeWidgetItem(ui->roleList, {Dataset::displayText(Qry_Part->value(row, id)),
                                                          Dataset::displayText(Qry_Part->value(row, name)),
                                                          Dataset::displayText(Qry_Part->value(row, remark))});
        item->setData(0, IdRole, Qry_Part->value(row, id).toLongLong());
    }
}

void TFrm_UserList::pageChanged()
{
    const bool rolePage = ui->pages->currentWidget() == ui->TS_Part;
    if (rolePage)
        reloadRoles();
    // Roles are only edited here: the role page hides Add and Delete.
    ui->Btn_Add->setVisible(!rolePage);
    ui->Btn_Del->setVisible(!rolePage);
}

void TFrm_UserList::openEditor(const QString &kind, bool creating, qint64 userId, qint64 partId)
{
    // The editor lives on the stack for one modal exec(); the connection to operatorsChanged ends
    // with it.
    TFrm_UserRight editor(m_session, this);
    editor.editorKind = kind;
    // The kind, mode and ids are set before exec() because the editor loads its pages from them
    // when it is shown; a new operator passes 0 for both ids.
    editor.setMode(creating ? EditorMode::Add : EditorMode::Edit);
    editor.editUserId = userId;
    editor.editRoleId = partId;
    connect(&editor, &TFrm_UserRight::operatorsChanged, this, [this] { guarded(this, [this] { reloadUsers(); }); });
    editor.exec();
}

void TFrm_UserList::addOperator()
{
    // Add is hidden on the role page, but this method is public, so it checks the page itself.
    if (!onUserPage())
        return;
    openEditor(TFrm_UserRight::UserKind, true, 0, 0);
}

void TFrm_UserList::editSelected()
{
    if (onUserPage()) {
        if (QTreeWidgetItem *item = ui->userList->currentItem())
            openEditor(TFrm_UserRight::UserKind, false, item->data(0, IdRole).toLongLong(), 0);
    } else if (QTreeWidgetItem *item = ui->roleList->currentItem()) {
        openEditor(TFrm_UserRight::PartKind, false, 0, item->data(0, IdRole).toLongLong());
    }
}

void TFrm_UserList::deleteSelected()
{
    QTreeWidgetItem *item = ui->userList->currentItem();
    // Nothing happens without a current operator row, or when the role page is current.
    if (!onUserPage() || !item)
        return;
    if (Messages::box(this, QStringLiteral("您确认要删除该用户吗？"), Warning, Msg::Icon::Information,
                      Msg::Buttons::YesNoDefaultNo)
        != Msg::Answer::Yes)
        return;
    const qint64 id = item->data(0, IdRole).toLongLong();
    // This check comes after the confirmation, so the administrator's row is refused only after
    // the operator answers Yes.
    if (id == AdministratorId) {
        Messages::box(this, QStringLiteral("这是系统管理员帐号，不能删除"), Warning, Msg::Icon::Information);
        return;
    }
    // The operator at work keeps his account while he works with it.
    if (isSessionOperator(*m_session, item->text(1))) {
        Messages::box(this, QStringLiteral("不能删除当前登录的操作员!"), Warning, Msg::Icon::Information);
        return;
    }
    // The row leaves the list before the database is written; when the deletion fails with a
    // DbError, reloadUsers() reads the list again and the row comes back.
    delete item;

    try {
        // The delete runs on the session's shared connection, not on m_connection, which only
        // reads the lists.
        Operators::remove(*m_session->connection(), id);
    } catch (const DbError &) {
        Messages::plain(this, QStringLiteral("删除用户失败!"));
        reloadUsers();
        return;
    }
    // Reported once the deletion is committed, never before.
    Messages::plain(this, QStringLiteral("删除用户成功!"));
}
