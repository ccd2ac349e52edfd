/*
 * Builds and runs the modal dialog that asks for the key of one database file. It shows a wrapped
 * text naming the file, with a retry notice in front when the previous key failed, a hidden key
 * field, an optional keyring checkbox and OK/Cancel buttons. ask() builds the dialog on the stack
 * and runs it modally. Only when the dialog is accepted does it read answer(), which gives the
 * typed text as UTF-8 bytes and reports keeping only when the checkbox was offered.
 */
#include "DatabaseKeyPrompt.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DatabaseKeyPrompt::DatabaseKeyPrompt(const QString &path, bool wrongBefore, bool offerKeeping, QWidget *parent)
    : QDialog(parent), m_offerKeeping(offerKeeping)
{
    setObjectName(QStringLiteral("DatabaseKeyPrompt"));
    setWindowTitle(QStringLiteral("数据库密码"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(
        (wrongBefore ? QStringLiteral("数据库密码不正确,请重新输入。\n\n") : QString())
            + QStringLiteral("数据库文件使用了本单位自己的加密密码:\n%1\n\n请输入这个文件的数据库密码。")
                  .arg(QDir::toNativeSeparators(path)),
        this);
    text->setObjectName(QStringLiteral("KeyPromptText"));
    text->setWordWrap(true);
    // The text can be selected and copied, so the path can be taken from it, but it cannot be
    // edited.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);

    auto *form = new QFormLayout;
    m_key = new QLineEdit(this);
    m_key->setObjectName(QStringLiteral("Edt_DbKey"));
    m_key->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("数据库密码(&P):"), m_key);
    layout->addLayout(form);

    m_keep = new QCheckBox(QStringLiteral("在系统钥匙环中保存这个密码(&K)"), this);
    m_keep->setObjectName(QStringLiteral("Chk_KeepKey"));
    // The checkbox is always created and only hidden when not offered, so answer() can always read
    // it.
    m_keep->setVisible(offerKeeping);
    layout->addWidget(m_keep);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("Btn_OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Btn_Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Focus goes to the key field before the dialog is shown, so the operator can type the key
    // straight away.
    m_key->setFocus();
    setMinimumWidth(460);
}

DatabaseKeyPrompt::Answer DatabaseKeyPrompt::answer() const
{
    // An empty field gives an empty key, not no answer. keep stays false when the checkbox was not
    // offered, whatever its checked state.
    return {m_key->text().toUtf8(), m_offerKeeping && m_keep->isChecked()};
}

std::optional<DatabaseKeyPrompt::Answer> DatabaseKeyPrompt::ask(QWidget *parent, const QString &path,
                                                                bool wrongBefore, bool offerKeeping)
{
    DatabaseKeyPrompt prompt(path, wrongBefore, offerKeeping, parent);
    // Any result other than Accepted counts as a cancel, including closing the window.
    if (prompt.exec() != QDialog::Accepted)
        return std::nullopt;
    return prompt.answer();
}
