/*
 * Implements the delete commands for customers, contacts, schedules, diary entries, goods and
 * bills. Each works on the current row of a list it gets from the Session. Most first test
 * ownership for permit 1, ask for confirmation, and then run one transaction: a RecycleBin::Keeper
 * copies the record into the bin, dependent rows are deleted, and the list row is removed. When
 * the transaction fails, a list whose row was already removed is refreshed, because the rollback
 * has put the row back. deleteDiaryEntry skips the bin and the transaction.
 */
#include "RecordCommands.h"
#include "areas/CustomerArea.h"
#include "areas/ActivityArea.h"
#include "areas/SalesArea.h"
#include "store/Dataset.h"
#include "store/Connection.h"
#include "ui/Session.h"
#include "store/DbError.h"
#include "store/queries/Records.h"
#include "store/queries/RecycleBin.h"
#include "store/Transaction.h"
#include "ui/Messages.h"

#include <QApplication>
#include <algorithm>

namespace {
const QString Warning = QStringLiteral("警告");

} // namespace

void RecordCommands::deleteCustomers(const OperatorContext &op, const QList<int> &selectedRows)
{
    Dataset *customers = m_session->customers().list();
    if (!customers->isOpen() || customers->currentRow() < 0)
        return;
    // Only permit 1 is held to the F_User test, and the test reads the list's current row.
    if (op.permit == 1 && customers->text(QStringLiteral("F_User")) != op.name) {
        Messages::box(m_parent, QStringLiteral("不是你的客户，你没有权限删除！"), Warning, Msg::Icon::Information);
        return;
    }
    if (Messages::box(m_parent, QStringLiteral("确定要删除客户记录吗！"), Warning, Msg::Icon::Information,
                      Msg::Buttons::YesNoDefaultNo) != Msg::Answer::Yes)
        return;

    // What the deletions remove goes to the recycle bin, in each deletion's transaction.
    RecycleBin::Keeper keeper(*m_session->connection(), m_session->operatorName());
    // An empty selection deletes just the current row.
    if (selectedRows.isEmpty()) {
        deleteOneCustomer(keeper);
        return;
    }
    // Rows move up as earlier ones go: in ascending order, a selected row now stands as
    // many places higher as rows have been deleted before it. Its key confirms the row;
    // only if the list changed otherwise is it looked up.
    const int key = customers->checkedFieldIndex(QStringLiteral("CustID"));
    QList<int> rows = selectedRows;
    // Keys are taken before anything is deleted. With rows 2, 5 and 7 selected, row 5 is looked
    // for at 4 after one deletion, and row 7 at 5 after two.
    std::sort(rows.begin(), rows.end());
    QList<QVariant> keys;
    for (int row : std::as_const(rows))
        keys.append(customers->value(row, key));
    int deleted = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const int expected = rows.at(i) - deleted;
        // When the key does not match, the row is searched by CustID. A key that is gone is
        // skipped.
        if (customers->value(expected, key) == keys.at(i))
            customers->setCurrentRow(expected);
        else if (!customers->locate(QStringLiteral("CustID"), keys.at(i)))
            continue;
        // Only deletions that committed move the later rows up, so only those are counted.
        if (deleteOneCustomer(keeper))
            ++deleted;
    }
}

bool RecordCommands::deleteOneCustomer(RecycleBin::Keeper &keeper)
{
    Dataset *customers = m_session->customers().list();
    // The code exactly as the row stores it: an empty, fractional or text code must not
    // become another customer's number.
    const QVariant code = customers->value(QStringLiteral("CustCode"));
    const QVariant id = customers->value(QStringLiteral("CustID"));

    bool removedFromList = false;
    // keepCustomer returns the customer's bill codes, and deleteCustomerDetails uses them before
    // the list row is removed. A throw at any step makes tryInTransaction return false.
    const bool done = tryInTransaction(*m_session->connection(), [&] {
        const QStringList bills = keeper.keepCustomer(id, code);
        Records::deleteCustomerDetails(*m_session->connection(), code, bills);
        customers->remove();
        removedFromList = true;
    });
    if (!done) {
        // removedFromList is true only when the failure came after remove(). That is the one case
        // where the list no longer shows a row that the rollback restored.
        if (removedFromList)
            customers->refresh(); // the row is back in the table: show it again
        Messages::dialog(m_parent, QStringLiteral("删除记录失败!"), Msg::Icon::Warning);
    }
    return done;
}

void RecordCommands::deleteContact(const OperatorContext &op)
{
    Dataset *contacts = m_session->customers().contacts();
    if (!contacts->isOpen() || contacts->isEmpty())
        return;
    if (op.permit == 1 && contacts->text(QStringLiteral("F_User")) != op.name) {
        Messages::dialog(m_parent, QStringLiteral("不是你的联系人，你没有权限删除！"), Msg::Icon::Warning);
        return;
    }
    if (Messages::confirm(m_parent, QStringLiteral("你确定要删除该联系人吗！"), Msg::Buttons::YesNoDefaultNo) != Msg::Answer::Yes)
        return;
    // The contact is put in the bin by its ContactID before removeKept removes the row in the same
    // transaction.
    removeKept(contacts, [&](RecycleBin::Keeper &keeper) { keeper.keepContact(contacts->value(QStringLiteral("ContactID"))); },
               QStringLiteral("删除记录失败!"));
}

void RecordCommands::deleteSchedule(const OperatorContext &op)
{
    Dataset *schedules = m_session->activities().schedules();
    if (!schedules->isOpen() || schedules->isEmpty())
        return;
    if (op.permit == 1 && schedules->text(QStringLiteral("F_User")) != op.name) {
        Messages::box(m_parent, QStringLiteral("不是你的联系活动，你没有权限删除！"), Warning, Msg::Icon::Information);
        return;
    }
    if (Messages::box(m_parent, QStringLiteral("您确定要删除这条联系活动记录吗？"), Warning, Msg::Icon::Information,
                      Msg::Buttons::YesNoDefaultNo) != Msg::Answer::Yes)
        return;
    removeKept(schedules, [&](RecycleBin::Keeper &keeper) { keeper.keepSchedule(schedules->value(QStringLiteral("ScheduleID"))); },
               QStringLiteral("删除记录失败!"));
}

// Contacts and schedules share this shape: keep the row in the bin, remove it, and on failure
// refresh when the removal had already happened.
void RecordCommands::removeKept(Dataset *rows, const std::function<void(RecycleBin::Keeper &)> &keep, const QString &failure)
{
    RecycleBin::Keeper keeper(*m_session->connection(), m_session->operatorName());
    bool removed = false;
    const bool done = tryInTransaction(*m_session->connection(), [&] {
        keep(keeper);
        rows->remove();
        removed = true;
    });
    if (!done) {
        if (removed)
            rows->refresh();
        Messages::dialog(m_parent, failure, Msg::Icon::Warning);
    }
}

void RecordCommands::deleteDiaryEntry()
{
    Dataset *daily = m_session->activities().diary();
    if (!daily->isOpen() || daily->isEmpty())
        return;
    // Diary entries have no ownership test, no recycle bin and no transaction: the row is removed
    // as soon as the operator confirms.
    if (Messages::box(m_parent, QStringLiteral("您确定要删除这条日记记录吗？"), Warning, Msg::Icon::Information,
                      Msg::Buttons::YesNoDefaultNo) == Msg::Answer::Yes)
        daily->remove();
}

void RecordCommands::deleteGoods()
{
    Dataset *goods = m_session->sales().goods();
    if (!goods->isOpen() || goods->isEmpty())
        return;
    // Code and id are read before the question, from the row that is current at that point.
    const QString code = goods->text(QStringLiteral("GoodsCode"));
    const QVariant id = goods->value(QStringLiteral("GoodsID"));
    if (Messages::confirm(m_parent, QStringLiteral("您确定要删除这条商品记录吗？"), Msg::Buttons::YesNoDefaultNo) != Msg::Answer::Yes)
        return;
    RecycleBin::Keeper keeper(*m_session->connection(), m_session->operatorName());
    bool removed = false;
    const bool done = tryInTransaction(*m_session->connection(), [&] {
        keeper.keepGoods(id);
        // The goods' lines are found by GoodsCode, while the bin keeps the goods by GoodsID.
        Records::deleteGoodsLines(*m_session->connection(), code);
        goods->remove();
        removed = true;
    });
    if (!done) {
        if (removed)
            goods->refresh();
        Messages::dialog(m_parent, QStringLiteral("删除商品记录失败!"), Msg::Icon::Warning, Msg::Buttons::YesNo);
    }
}

void RecordCommands::deleteBill()
{
    // The question comes before the list is checked. An empty or closed list then throws inside
    // the transaction and ends in the failure message.
    if (Messages::box(m_parent, QStringLiteral("你确定要删除这条单据吗？"), QStringLiteral("警告 "), Msg::Icon::Information,
                      Msg::Buttons::YesNoDefaultNo) != Msg::Answer::Yes)
        return;
    Dataset *bills = m_session->sales().bills();
    RecycleBin::Keeper keeper(*m_session->connection(), m_session->operatorName());
    bool removed = false;
    const bool done = tryInTransaction(*m_session->connection(), [&] {
        if (!bills->isOpen() || bills->isEmpty())
            throw DbError(QStringLiteral("没有当前单据"));
        const QString code = bills->text(QStringLiteral("BillCode"));
        keeper.keepBill(code);
        bills->remove();
        removed = true;
        // The bill's lines are deleted after its row. A failure here still counts as removed, so
        // the list is refreshed to show the restored bill.
        Records::deleteBillLines(*m_session->connection(), code);
    });
    if (!done) {
        if (removed)
            bills->refresh();
        Messages::dialog(m_parent, QStringLiteral("删除记录失败!"), Msg::Icon::Warning, Msg::Buttons::YesNo);
    }
}
