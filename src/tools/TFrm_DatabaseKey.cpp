/*
 * A dialog and a command that re-key the local database file. command() lets only the operator
 * named Admin through, and only for a local database that is not read-only, before showing the
 * dialog. The OK button runs changeKey and closes the dialog only when that succeeds. changeKey
 * checks that the two entries match, asks for confirmation, closes the child windows and the
 * connection, re-keys the file and reconnects. Only after a successful re-key does it store or
 * remove the key in the system key ring.
 */
#include "TFrm_DatabaseKey.h"
#include "DataToolCommands.h"
#include "store/Connection.h"
#include "ui/Session.h"
#include "store/Connection.h"
#include "store/DbError.h"
#include "store/KeyRing.h"
#include "store/queries/Maintenance.h"
#include "ui/Messages.h"
#include "ui/Session.h"
#include "ui/WaitCursor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The one operator who may change the database's key: whoever knows it reads every customer.
const QString Administrator = QStringLiteral("Admin");
}

// The widgets are built in code, and each has an object name so it can be found by that name.
TFrm_DatabaseKey::TFrm_DatabaseKey(Session *session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("TFrm_DatabaseKey"));
    setWindowTitle(QStringLiteral("数据库加密密码"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(
        QStringLiteral("数据库文件:\n%1\n\n"
                       "数据库文件用这个密码加密。没有密码,复制了文件的人也读不出其中的客户资料。\n"
                       "请记住新密码:忘记了它,数据库就再也打不开了。留空则恢复所有安装共用的默认密码。\n"
                       "更改以前做的备份仍用备份时的密码,恢复时会询问。")
            .arg(QDir::toNativeSeparators(session->database().databasePath())),
        this);
    text->setObjectName(QStringLiteral("Lbl_KeyHint"));
    text->setWordWrap(true);
    layout->addWidget(text);

    auto *form = new QFormLayout;
    m_newKey = new QLineEdit(this);
    m_newKey->setObjectName(QStringLiteral("Edt_NewKey"));
    m_newKey->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("新密码(&N):"), m_newKey);
    m_repeatKey = new QLineEdit(this);
    m_repeatKey->setObjectName(QStringLiteral("Edt_RepeatKey"));
    m_repeatKey->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("确认新密码(&R):"), m_repeatKey);
    layout->addLayout(form);

    m_keep = new QCheckBox(QStringLiteral("在系统钥匙环中保存新密码,启动时不再询问(&K)"), this);
    m_keep->setObjectName(QStringLiteral("Chk_KeepKey"));
    layout->addWidget(m_keep);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Btn_OK"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    connect(ok, &QPushButton::clicked, this, [this] {
        if (changeKey())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(520);
    m_newKey->setFocus();
}

void TFrm_DatabaseKey::command(Session *session)
{
    QWidget *parent = session->dialogParent();
    DatabaseHost *database = &session->database();
    // The comparison is exact and case-sensitive, so an operator named "admin" is refused.
    if (session->operatorName() != Administrator) {
        Messages::box(parent, QStringLiteral("只有系统管理员(Admin)可以更改数据库加密密码。"), QStringLiteral("提醒"),
                      Msg::Icon::Information);
        return;
    }
    if (Connection::isServerLocation(database->databasePath())) {
        Messages::box(parent, QStringLiteral("服务器上的数据库不用加密密码,由服务器的用户和密码保护。"), QStringLiteral("提醒"),
                      Msg::Icon::Information);
        return;
    }
    if (database->isReadOnly()) {
        Messages::box(parent, DatabaseHost::readOnlyNotice(), QStringLiteral("提醒"), Msg::Icon::Information);
        return;
    }
    TFrm_DatabaseKey window(session, parent);
    window.exec();
}

bool TFrm_DatabaseKey::changeKey()
{
    // Both fields are compared as UTF-8 bytes. An empty key stands for the shared default key.
    const QByteArray key = m_newKey->text().toUtf8();
    if (key != m_repeatKey->text().toUtf8()) {
        Messages::box(this, QStringLiteral("两次输入的新密码不一致,请重新输入。"), QStringLiteral("提醒"), Msg::Icon::Information);
        // Only the repeat field is cleared, so the user retypes just the confirmation.
        m_repeatKey->clear();
        m_repeatKey->setFocus();
        return false;
    }
    const QString question = key.isEmpty()
        ? QStringLiteral("新密码为空,数据库将恢复所有安装共用的默认密码。\n\n您确定要更改吗?")
        : QStringLiteral("更改数据库加密密码时将关闭所有打开的窗口。\n\n您确定要更改吗?");
    if (Messages::box(this, question, QStringLiteral("询问"), Msg::Icon::Question, Msg::Buttons::YesNoDefaultNo)
        != Msg::Answer::Yes)
        return false;

    // Nothing stays open on the file while it is replaced by its re-keyed copy.
    closeChildWindows(m_session);
    DatabaseHost *host = &m_session->database();
    // Captured before closing, so the same file is reopened. No read-only flag is passed, since
    // command() refuses read-only databases.
    const QString database = host->databasePath();
    host->closeConnection();
    QString problem;
    {
        WaitCursor wait;
        try {
            Maintenance::changeKey(database, key);
        } catch (const DbError &error) {
            problem = error.text();
        }
    }
    // Reconnection runs even after a failed re-key, so the program is never left without a
    // connection attempt.
    try {
        host->switchDatabase(database);
    } catch (const DbError &error) {
        Messages::errorReport(this, error.text());
    }
    // Returning here leaves the key ring untouched when the re-key failed.
    if (!problem.isEmpty()) {
        Messages::box(this, QStringLiteral("更改数据库加密密码失败!\n") + problem, QStringLiteral("警告"),
                      Msg::Icon::Information);
        return false;
    }
    KeyRing &keyRing = KeyRing::instance();
    QString kept;
    // An empty key removes any stored entry. A new key is stored only when Chk_KeepKey is ticked,
    // and the message then says whether a key ring was available.
    if (key.isEmpty())
        keyRing.remove(database);
    else if (m_keep->isChecked())
        kept = keyRing.store(database, key) ? QStringLiteral("\n新密码已保存在系统钥匙环中。")
                                            : QStringLiteral("\n没有可用的系统钥匙环,启动时将询问密码。");
    else
        keyRing.remove(database); // an old key kept there would only be tried in vain
    Messages::box(this,
                  (key.isEmpty() ? QStringLiteral("数据库已恢复默认密码。") : QStringLiteral("数据库加密密码已更改。")) + kept,
                  QStringLiteral("成功"), Msg::Icon::Information);
    return true;
}
