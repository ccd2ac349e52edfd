/*
 * Shows the recycle bin as a read-only table filled from RecycleBin::items. m_found holds the
 * items in table-row order, so a row index picks its item. Restoring and emptying call RecycleBin
 * on the session's connection; readItems then rebuilds the table, the summary and the button
 * states. A restore also refreshes the session's open lists. Restore is disabled on a read-only
 * database, and emptying also needs the SystemAdmin right.
 */
#include "TFrm_Recycle.h"
#include "areas/ActivityArea.h"
#include "areas/CustomerArea.h"
#include "areas/SalesArea.h"
#include "store/Connection.h"
#include "store/Dataset.h"
#include "store/DbError.h"
#include "store/SettingKeys.h"
#include "ui/Messages.h"
#include "ui/Session.h"
#include "ui/WaitCursor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFrm_Recycle::TFrm_Recycle(Session *session, QWidget *parent)
    : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("TFrm_Recycle"));
    setWindowTitle(QStringLiteral("回收站"));
    resize(900, 520);

    // A value above 0 is shown as the number of days kept; 0 or less gives the message that items
    // stay until the bin is emptied.
    const int days = Setting::RecycleDays.read(session->settings());
    auto *notice = new QLabel(days > 0 ? QStringLiteral("删除的记录在回收站中保留 %1 天, 之后在程序启动时自动清除。").arg(days)
                                       : QStringLiteral("删除的记录一直保留在回收站中, 直到清空回收站。"),
                              this);
    notice->setWordWrap(true);

    m_items = new QTableWidget(0, 4, this);
    m_items->setObjectName(QStringLiteral("RecycleItems"));
    m_items->setAccessibleName(QStringLiteral("回收站中的记录"));
    m_items->setHorizontalHeaderLabels({QStringLiteral("类别"), QStringLiteral("内容"), QStringLiteral("删除人"),
                                        QStringLiteral("删除时间")});
    m_items->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_items->setSelectionMode(QAbstractItemView::SingleSelection);
    m_items->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_items->verticalHeader()->hide();
    m_items->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Tab moves focus out of the table instead of from cell to cell.
    m_items->setTabKeyNavigation(false);
    m_summary = new QLabel(this);

    m_restore = new QPushButton(QStringLiteral("恢复(&R)"), this);
    m_restore->setObjectName(QStringLiteral("RestoreButton"));
    m_restore->setDefault(true);
    m_empty = new QPushButton(QStringLiteral("清空回收站(&E)"), this);
    m_empty->setObjectName(QStringLiteral("EmptyButton"));
    // Set here for the tooltip; readItems sets the enabled state again from the items, the right
    // and the read-only state.
    m_empty->setEnabled(session->hasRight(Right::SystemAdmin));
    if (!m_empty->isEnabled())
        m_empty->setToolTip(QStringLiteral("只有系统管理员可以清空回收站"));
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    connect(m_restore, &QPushButton::clicked, this, &TFrm_Recycle::restoreCurrent);
    connect(m_empty, &QPushButton::clicked, this, &TFrm_Recycle::emptyBin);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click on a row restores it, just like the Restore button.
    connect(m_items, &QTableWidget::cellDoubleClicked, this, &TFrm_Recycle::restoreCurrent);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_summary, 1);
    buttons->addWidget(m_restore);
    buttons->addWidget(m_empty);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(notice);
    layout->addWidget(m_items, 1);
    layout->addLayout(buttons);

    readItems();
}

void TFrm_Recycle::readItems()
{
    m_found = RecycleBin::items(*m_session->connection());
    m_items->setRowCount(int(m_found.size()));
    for (int row = 0; row < m_found.size(); ++row) {
        const RecycleBin::Item &item = m_found.at(row);
        // The texts follow the header order: kind, title, deleted by, deleted at.
        const QStringList texts{item.kind, item.title, item.deletedBy, item.deletedAt};
        for (int column = 0; column < texts.size(); ++column) {
            auto *cell = new QTableWidgetItem(texts.at(column));
            cell->setToolTip(texts.at(column));
            m_items->setItem(row, column, cell);
        }
    }
    m_items->resizeColumnToContents(0);
    m_items->resizeColumnToContents(3);
    // The first row is selected so Restore works without a click.
    if (!m_found.isEmpty())
        m_items->selectRow(0);
    m_summary->setText(m_found.isEmpty() ? QStringLiteral("回收站是空的。") : QStringLiteral("共 %1 项").arg(m_found.size()));
    m_restore->setEnabled(!m_found.isEmpty() && !m_session->database().isReadOnly());
    m_empty->setEnabled(!m_found.isEmpty() && m_session->hasRight(Right::SystemAdmin) && !m_session->database().isReadOnly());
}

void TFrm_Recycle::restoreCurrent()
{
    const int row = m_items->currentRow();
    if (row < 0 || row >= m_found.size()) {
        Messages::box(this, QStringLiteral("请先选择要恢复的记录。"), QStringLiteral("提示"), Msg::Icon::Information);
        return;
    }
    // A copy is taken because readItems replaces m_found before the result message is shown.
    const RecycleBin::Item item = m_found.at(row);
    // An operator who may delete only their own records may put back only what they deleted.
    if (m_session->permit() == 1 && item.deletedBy != m_session->operatorName()) {
        Messages::box(this, QStringLiteral("不是你删除的记录，你没有权限恢复！"), QStringLiteral("警告"), Msg::Icon::Information);
        return;
    }
    RecycleBin::RestoreResult result;
    try {
        WaitCursor wait;
        result = RecycleBin::restore(*m_session->connection(), item.id);
    } catch (const DbError &error) {
        // After a failure the list is read again, since the bin may have changed.
        Messages::box(this, QStringLiteral("恢复失败: ") + error.text(), QStringLiteral("警告"), Msg::Icon::Warning);
        readItems();
        return;
    }
    // The open lists are refreshed before the bin is read again and the result is shown.
    refreshLists();
    readItems();
    Messages::box(this, result.message, QStringLiteral("恢复成功"), Msg::Icon::Information);
}

void TFrm_Recycle::emptyBin()
{
    // Checks the right again because emptyBin can be reached without the button.
    if (!m_session->hasRight(Right::SystemAdmin))
        return;
    // The count in the question comes from m_found, that is, from the last reading.
    if (Messages::box(this, QStringLiteral("清空回收站后, 其中的 %1 项记录将被永久删除, 不能再恢复。\n确定要清空回收站吗?").arg(m_found.size()),
                      QStringLiteral("确认"), Msg::Icon::Question, Msg::Buttons::YesNoDefaultNo)
        != Msg::Answer::Yes)
        return;
    try {
        RecycleBin::empty(*m_session->connection());
    } catch (const DbError &error) {
        Messages::box(this, QStringLiteral("清空回收站失败: ") + error.text(), QStringLiteral("警告"), Msg::Icon::Warning);
    }
    // Read again whether emptying succeeded or failed.
    readItems();
}

void TFrm_Recycle::refreshLists()
{
    // The open lists show what came back.
    for (Dataset *list : {m_session->customers().list(), m_session->customers().contacts(), m_session->activities().schedules(),
                          m_session->sales().goods(), m_session->sales().bills()})
        if (list->isOpen())
            list->refresh();
}
