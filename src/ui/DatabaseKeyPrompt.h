#pragma once

#include <QByteArray>
#include <QDialog>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

// Asks for the key of a database file that the keys the program knows do not open: at start,
// and for a backup being restored. Shows the file, takes the key hidden, and offers to
// keep it in the desktop's keyring.
class DatabaseKeyPrompt : public QDialog
{
    Q_OBJECT
public:
    struct Answer
    {
        QByteArray key;
        bool keep = false; // keep it in the keyring
    };
    // wrongBefore: the key given last time did not open the file (said in the dialog).
    // offerKeeping: whether the keyring checkbox is shown (not for a backup).
    DatabaseKeyPrompt(const QString &path, bool wrongBefore, bool offerKeeping, QWidget *parent = nullptr);
    // Nothing when the operator cancels.
    static std::optional<Answer> ask(QWidget *parent, const QString &path, bool wrongBefore, bool offerKeeping);

    Answer answer() const;

private:
    QLineEdit *m_key;
    QCheckBox *m_keep;
    bool m_offerKeeping;
};
