#include "TFrm_Recycle.h"
#include "areas/ActivityArea.h"
#include "areas/CustomerArea.h"
#include "areas/SalesArea.h"
#include "store/Connection.h"
#include "store/Dataset.h"
#include "store/DbError.h"
#include "store/SettingKeys.h"
#include "store/Today.h"
#include "ui/Messages.h"
#include "ui/Session.h"
#include "ui/WaitCursor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QAbstractTableModel>
#include <QTableView>
#include <QVBoxLayout>

// The items of the bin for the list: a model rather than a cell widget per value, since a
// "delete all selected" of many customers leaves as many items.
class RecycleItemsModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setItems(QList<RecycleBin::Item> items)
    {
        beginResetModel();
        m_items = std::move(items);
        endResetModel();
    }
    const QList<RecycleBin::Item> &items() const { return m_items; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        const RecycleBin::Item &item = m_items.at(index.row());
        switch (index.column()) {
        case 0:
            return item.kind;
        case 1:
            return item.title;
        case 2:
            return item.deletedBy;
        default:
            return item.deletedAt;
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        static const QStringList titles{QStringLiteral("类别"), QStringLiteral("内容"), QStringLiteral("删除人"),
                                        QStringLiteral("删除时间")};
        return titles.value(section);
    }

private:
    QList<RecycleBin::Item> m_items;
};

TFrm_Recycle::TFrm_Recycle(Session *session, QWidget *parent)
    : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("TFrm_Recycle"));
    setWindowTitle(QStringLiteral("回收站"));
    resize(900, 520);

    const int days = Setting::RecycleDays.read(session->settings());
    auto *notice = new QLabel(days > 0 ? QStringLiteral("删除的记录在回收站中保留 %1 天, 之后在程序启动时自动清除。").arg(days)
                                       : QStringLiteral("删除的记录一直保留在回收站中, 直到清空回收站。"),
                              this);
    notice->setWordWrap(true);

    m_model = new RecycleItemsModel(this);
    m_items = new QTableView(this);
    m_items->setModel(m_model);
    m_items->setObjectName(QStringLiteral("RecycleItems"));
    m_items->setAccessibleName(QStringLiteral("回收站中的记录"));
    m_items->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_items->setSelectionMode(QAbstractItemView::SingleSelection);
    m_items->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_items->verticalHeader()->hide();
    m_items->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_items->setTabKeyNavigation(false);
    m_summary = new QLabel(this);

    m_restore = new QPushButton(QStringLiteral("恢复(&R)"), this);
    m_restore->setObjectName(QStringLiteral("RestoreButton"));
    m_restore->setDefault(true);
    m_empty = new QPushButton(QStringLiteral("清空回收站(&E)"), this);
    m_empty->setObjectName(QStringLiteral("EmptyButton"));
    m_empty->setEnabled(session->hasRight(Right::SystemAdmin));
    if (!m_empty->isEnabled())
        m_empty->setToolTip(QStringLiteral("只有系统管理员可以清空回收站"));
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    connect(m_restore, &QPushButton::clicked, this, &TFrm_Recycle::restoreCurrent);
    connect(m_empty, &QPushButton::clicked, this, &TFrm_Recycle::emptyBin);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_items, &QTableView::doubleClicked, this, &TFrm_Recycle::restoreCurrent);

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
    m_model->setItems(RecycleBin::items(*m_session->connection()));
    const int count = m_model->rowCount();
    m_items->resizeColumnToContents(0);
    m_items->resizeColumnToContents(2);
    m_items->resizeColumnToContents(3);
    if (count > 0)
        selectRow(0);
    m_summary->setText(count == 0 ? QStringLiteral("回收站是空的。") : QStringLiteral("共 %1 项").arg(count));
    m_restore->setEnabled(count > 0 && !m_session->database().isReadOnly());
    m_empty->setEnabled(count > 0 && m_session->hasRight(Right::SystemAdmin) && !m_session->database().isReadOnly());
}

QString TFrm_Recycle::cellText(int row, int column) const
{
    return m_model->index(row, column).data().toString();
}

int TFrm_Recycle::rowCount() const
{
    return m_model->rowCount();
}

void TFrm_Recycle::selectRow(int row)
{
    m_items->selectRow(row);
    m_items->setCurrentIndex(m_model->index(row, 0));
}

void TFrm_Recycle::restoreCurrent()
{
    const int row = m_items->currentIndex().row();
    if (row < 0 || row >= m_model->rowCount()) {
        Messages::box(this, QStringLiteral("请先选择要恢复的记录。"), QStringLiteral("提示"), Msg::Icon::Information);
        return;
    }
    const RecycleBin::Item item = m_model->items().at(row);
    // An operator who may delete only their own records may put back only what they deleted.
    if (m_session->permit() == 1 && item.deletedBy != m_session->operatorName()) {
        Messages::box(this, QStringLiteral("不是你删除的记录，你没有权限恢复！"), QStringLiteral("警告"), Msg::Icon::Information);
        return;
    }
    RecycleBin::RestoreResult result;
    try {
        WaitCursor wait;
        result = RecycleBin::restore(*m_session->connection(), item.id, Today::date());
    } catch (const DbError &error) {
        Messages::box(this, QStringLiteral("恢复失败: ") + error.text(), QStringLiteral("警告"), Msg::Icon::Warning);
        readItems();
        return;
    }
    refreshLists();
    readItems();
    Messages::box(this, result.message, QStringLiteral("恢复成功"), Msg::Icon::Information);
}

void TFrm_Recycle::emptyBin()
{
    if (!m_session->hasRight(Right::SystemAdmin))
        return;
    if (Messages::box(this, QStringLiteral("清空回收站后, 其中的 %1 项记录将被永久删除, 不能再恢复。\n确定要清空回收站吗?").arg(m_model->rowCount()),
                      QStringLiteral("确认"), Msg::Icon::Question, Msg::Buttons::YesNoDefaultNo)
        != Msg::Answer::Yes)
        return;
    try {
        RecycleBin::empty(*m_session->connection());
    } catch (const DbError &error) {
        Messages::box(this, QStringLiteral("清空回收站失败: ") + error.text(), QStringLiteral("警告"), Msg::Icon::Warning);
    }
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
