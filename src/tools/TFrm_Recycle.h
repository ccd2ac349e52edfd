#pragma once

#include "store/queries/RecycleBin.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;
class Session;

// 回收站: what was deleted (customers with what they took along, contacts, contact records,
// goods, bills), newest first; 恢复 puts the current item back whole, 清空回收站 (the system
// administrator only) removes every item for good.
class TFrm_Recycle : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Recycle(Session *session, QWidget *parent = nullptr);

    // Reads the items again.
    void readItems();
    // Restores the item of the current row, after the checks of who may.
    void restoreCurrent();
    // Asks, then empties the bin.
    void emptyBin();
    QTableWidget *itemTable() const { return m_items; }

private:
    void refreshLists();

    Session *m_session;
    QTableWidget *m_items;
    QLabel *m_summary;
    QPushButton *m_restore;
    QPushButton *m_empty;
    QList<RecycleBin::Item> m_found;
};
