#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class Session;

// "数据库加密密码": gives the database file a key of the office's own (or back the default
// key, when left empty), for the administrator. The file is re-keyed safely
// (Maintenance::changeKey) while every window on it is closed, then opened again.
class TFrm_DatabaseKey : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_DatabaseKey(Session *session, QWidget *parent = nullptr);

    // The command's work: refuses other operators than Admin, a server and a read-only
    // file with a message; else shows the window.
    static void command(Session *session);
    // The OK button's work: true when the key was changed.
    bool changeKey();

private:
    Session *m_session;
    QLineEdit *m_newKey;
    QLineEdit *m_repeatKey;
    QCheckBox *m_keep;
};
