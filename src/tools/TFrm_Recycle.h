#pragma once

#include "store/queries/RecycleBin.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;
class RecycleItemsModel;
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
    QTableView *itemTable() const { return m_items; }
    // The text of a cell of the list (row, column: 类别, 内容, 删除人, 删除时间).
    QString cellText(int row, int column) const;
    int rowCount() const;
    void selectRow(int row);

private:
    void refreshLists();

    Session *m_session;
    QTableView *m_items;
    RecycleItemsModel *m_model;
    QLabel *m_summary;
    QPushButton *m_restore;
    QPushButton *m_empty;
};
