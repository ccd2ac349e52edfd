#pragma once

#include "store/History.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;
class Session;

// 修改记录: the change history of the current customer and its contacts, newest first.
// 恢复此值 writes a line's old value back into the customer or contact through the lists
// every window shares, so the change is itself recorded and every window shows it.
class CustomerHistoryPage : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerHistoryPage(Session *session, QWidget *parent = nullptr);

    // Reads the history of the current customer (when the page is shown).
    void readHistory();
    // Writes the old value of the current line back.
    void restoreValue();
    QTableWidget *lineTable() const { return m_lines; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString fieldCaption(const QString &field, bool contact) const;

    Session *m_session;
    QTableWidget *m_lines;
    QLabel *m_summary;
    QPushButton *m_restore;
    QList<History::Line> m_found;
    QVariant m_shownCustomer;
};
