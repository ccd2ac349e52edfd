/*
 * Shows the change history of the current customer and its contacts in a read-only table, and
 * writes a chosen line's old value back. readHistory fills m_found and then mirrors it into the
 * table row for row, so a table row index is also an index into m_found, which restoreValue relies
 * on. The page rereads when it is shown, when the customer list's current row changes while it is
 * visible, and after every restore attempt. A restore edits the shared customer or contact dataset
 * itself, through edit, setValue and post.
 */
#include "CustomerHistoryPage.h"
#include "areas/CustomerArea.h"
#include "store/Connection.h"
#include "store/Dataset.h"
#include "store/DbError.h"
#include "ui/Messages.h"
#include "ui/Session.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

CustomerHistoryPage::CustomerHistoryPage(Session *session, QWidget *parent)
    : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("historyPage"));
    // Six columns, matching the six texts readHistory builds per line: time, operator, object,
    // field, old value, new value.
    m_lines = new QTableWidget(0, 6, this);
    m_lines->setObjectName(QStringLiteral("Grid_History"));
    m_lines->setAccessibleName(QStringLiteral("修改记录"));
    m_lines->setHorizontalHeaderLabels({QStringLiteral("修改时间"), QStringLiteral("操作员"), QStringLiteral("对象"),
                                        QStringLiteral("字段"), QStringLiteral("原值"), QStringLiteral("新值")});
    m_lines->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lines->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table instead of moving from cell to cell.
    m_lines->setTabKeyNavigation(false);
    m_lines->verticalHeader()->hide();
    // Only the old and new value columns, which hold free text, take the spare width.
    m_lines->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    m_lines->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    m_summary = new QLabel(this);
    m_restore = new QPushButton(QStringLiteral("恢复此值(&V)"), this);
    m_restore->setObjectName(QStringLiteral("Btn_RestoreValue"));
    m_restore->setToolTip(QStringLiteral("把选中一行的原值写回客户或联系人"));
    connect(m_restore, &QPushButton::clicked, this, &CustomerHistoryPage::restoreValue);

    auto *strip = new QHBoxLayout;
    strip->addWidget(m_restore);
    strip->addWidget(m_summary, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(strip);
    layout->addWidget(m_lines, 1);

    // The page follows the current customer while it is shown.
    connect(m_session->customers().list(), &Dataset::currentRowChanged, this, [this] {
        // A hidden page skips the reread; showEvent catches up when the page appears.
        if (isVisible())
            readHistory();
    });
}

void CustomerHistoryPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Rereads on every show, since customer changes made while the page was hidden were ignored.
    readHistory();
}

// Maps a stored field name to its display label in the contact or customer dataset. If the dataset
// is closed or has no such field, the raw name is returned unchanged.
QString CustomerHistoryPage::fieldCaption(const QString &field, bool contact) const
{
    const Dataset *rows = contact ? m_session->customers().contacts() : m_session->customers().list();
    const int index = rows->isOpen() ? rows->fieldIndex(field) : -1;
    return index < 0 ? field : rows->displayLabel(index);
}

void CustomerHistoryPage::readHistory()
{
    Dataset *customers = m_session->customers().list();
    // With a closed list or no current row the code is null; the summary is then left blank
    // further down.
    m_shownCustomer = customers->isOpen() && customers->currentRow() >= 0 ? customers->value(QStringLiteral("CustCode")) : QVariant();
    try {
        m_found = History::ofCustomer(*m_session->connection(), m_shownCustomer);
    } catch (const DbError &error) {
        // A failed read leaves an empty table rather than the previous customer's lines.
        m_found.clear();
        m_summary->setText(QStringLiteral("读取修改记录失败: ") + error.text());
    }
    const QString company = customers->isOpen() && customers->currentRow() >= 0 ? customers->text(QStringLiteral("Company")) : QString();
    // Setting the row count first drops any surplus rows left from a longer earlier history.
    m_lines->setRowCount(int(m_found.size()));
    for (int row = 0; row < m_found.size(); ++row) {
        const History::Line &line = m_found.at(row);
        // A line with a contact id belongs to a contact; an empty contact name is shown with the
        // deleted marker.
        const bool contact = !line.contactId.isNull();
        const QString object = contact ? QStringLiteral("联系人 ") + (line.contactName.isEmpty() ? QStringLiteral("(已删除)") : line.contactName)
                                       : QStringLiteral("客户");
        const QStringList texts{line.changedAt, line.changedBy, object, fieldCaption(line.field, contact), line.oldValue, line.newValue};
        for (int column = 0; column < texts.size(); ++column) {
            auto *cell = new QTableWidgetItem(texts.at(column));
            // The tooltip repeats the text, so values cut off by the column width can still be
            // read whole.
            cell->setToolTip(texts.at(column));
            m_lines->setItem(row, column, cell);
        }
    }
    m_lines->resizeColumnsToContents();
    // The first line is selected, so restore has a current row at once.
    if (!m_found.isEmpty())
        m_lines->selectRow(0);
    if (m_shownCustomer.isNull())
        m_summary->setText(QString());
    else
        m_summary->setText(m_found.isEmpty() ? QStringLiteral("%1 没有修改记录").arg(company)
                                             : QStringLiteral("%1 共 %2 条修改记录").arg(company).arg(m_found.size()));
    // Restore is possible only with at least one line and a writable database.
    m_restore->setEnabled(!m_found.isEmpty() && !m_session->database().isReadOnly());
}

void CustomerHistoryPage::restoreValue()
{
    const int row = m_lines->currentRow();
    // No selection (-1) or a row outside m_found does nothing.
    if (row < 0 || row >= m_found.size())
        return;
    // Taken by value, so the line stays valid even if m_found is refilled before this method ends.
    const History::Line line = m_found.at(row);
    const bool contact = !line.contactId.isNull();
    Dataset *rows = contact ? m_session->customers().contacts() : m_session->customers().list();
    // The field must exist in the open target dataset; otherwise nothing is written.
    if (!rows->isOpen() || rows->fieldIndex(line.field) < 0) {
        Messages::box(this, QStringLiteral("这一行不是可以恢复的字段。"), QStringLiteral("提示"), Msg::Icon::Information);
        return;
    }
    // locate makes the contact current, and that current row is the one the edit below changes. A
    // customer line edits the current customer, which is the one whose history is shown.
    if (contact && !rows->locate(QStringLiteral("ContactID"), line.contactId)) {
        Messages::box(this, QStringLiteral("该联系人已不存在, 不能恢复此值。"), QStringLiteral("提示"), Msg::Icon::Information);
        return;
    }
    // At permit 1, only the operator named in the row's F_User may restore, the same rule the
    // contact editor applies.
    if (m_session->permit() == 1 && rows->text(QStringLiteral("F_User")) != m_session->operatorName()) {
        Messages::box(this, QStringLiteral("不是你的记录，你没有权限修改！"), QStringLiteral("警告"), Msg::Icon::Information);
        return;
    }
    const QString caption = fieldCaption(line.field, contact);
    // The confirmation defaults to No, so a stray Enter does not write anything.
    if (Messages::box(this, QStringLiteral("把“%1”恢复为“%2”吗?").arg(caption, line.oldValue), QStringLiteral("确认"),
                      Msg::Icon::Question, Msg::Buttons::YesNoDefaultNo)
        != Msg::Answer::Yes)
        return;
    try {
        rows->edit();
        // An empty old value is written back as null, not as empty text.
        rows->setValue(line.field, line.oldValue.isEmpty() ? QVariant() : QVariant(line.oldValue));
        rows->post();
    } catch (const DbError &error) {
        // The cancel has its own catch, so a second failure cannot hide the first error that is
        // reported below.
        try {
            rows->cancel();
        } catch (...) {
        }
        Messages::box(this, QStringLiteral("恢复失败: ") + error.text(), QStringLiteral("警告"), Msg::Icon::Warning);
    }
    // Rereads after success and after failure alike, so the table shows what is stored now.
    readHistory();
}
