/*
 * Queries and changes on T_Schedule: lists narrowed to an operator's scope, reminders due on a
 * given day or overdue, batch changes to reminders, and a company's contact names. The list
 * functions set the statement, bind its parameters and then open the dataset. The two batch
 * changes share changeEach, which puts a whole batch in one transaction and keeps only the rows
 * still owned by the operator. Reminder days are reckoned from Today::date(), the program's own
 * day.
 */
#include "Schedules.h"
#include "Run.h"
#include "store/Dataset.h"
#include "store/Today.h"
#include "store/Connection.h"

#include <algorithm>

namespace Schedules {

void openList(Dataset &query, const OperatorScope &scope)
{
    // The scope may add an owner condition, so the statement is narrowed first and then bindOwner
    // binds the value it needs.
    query.setSql(scope.narrow(QStringLiteral("Select * from T_Schedule")));
    scope.bindOwner(query);
    query.open();
}

void openByReminderDate(Dataset &query, const OperatorScope &scope, const QDate &day)
{
    query.setSql(scope.narrow(QStringLiteral("Select * from T_Schedule where AwokeDate=:Day")));
    query.setParameter(QStringLiteral("Day"), day);
    scope.bindOwner(query);
    query.open();
}

void openReminders(Dataset &query, const QString &operatorName, const QString &dayText)
{
    // datediff('y', :Today, AwokeDate) counts the days from today to the reminder date, so :Day =
    // 1 picks tomorrow's reminders.
    query.setSql(QStringLiteral("select * from T_Schedule where F_User=:Operator and awoke=True and "
                                "datediff('y',:Today,[AwokeDate])=:Day"));
    query.setParameter(QStringLiteral("Operator"), operatorName);
    query.setParameter(QStringLiteral("Today"), Today::date());
    query.setParameter(QStringLiteral("Day"), dayText.trimmed());
    query.open();
}

void openOverdueReminders(Dataset &query, const QString &operatorName, int withinDays)
{
    // Today is read once, so :Today and :Since are reckoned from the same day even when the call
    // runs over midnight.
    const QDate today = Today::date();
    // A reminder date is a date or nothing; on the file an empty text is below every
    // date, so the lower bound keeps it out as well.
    query.setSql(QStringLiteral("select datediff('y',[AwokeDate],:Today) as OverdueDays, * from T_Schedule "
                                "where F_User=:Operator and awoke=True and AwokeDate<:Today and AwokeDate>=:Since "
                                "order by AwokeDate, ScheduleID"));
    query.setParameter(QStringLiteral("Operator"), operatorName);
    query.setParameter(QStringLiteral("Today"), today);
    // A negative withinDays counts as 0, so :Since equals :Today. No date is both below today and
    // at or above it, so nothing is listed. With withinDays = 7 the dates from today-7 up to
    // yesterday are listed.
    query.setParameter(QStringLiteral("Since"), today.addDays(-std::max(withinDays, 0)));
    query.open();
}

namespace {
// One statement per schedule, all in one transaction: committed when every one ran,
// rolled back (and the error passed on) when one fails.
template <typename Change>
int changeEach(Connection &connection, const QList<qint64> &scheduleIds, Change &&change)
{
    // The loop adds up whatever each change returns. If any change throws, everything done so far
    // is rolled back and the same error is thrown again, so either all of the batch is committed
    // or none of it.
    connection.begin();
    try {
        int changed = 0;
        for (const qint64 id : scheduleIds)
            changed += change(id);
        connection.commit();
        return changed;
    } catch (...) {
        connection.rollback();
        throw;
    }
}
} // namespace

int stopReminding(Connection &connection, const QString &operatorName, const QList<qint64> &scheduleIds)
{
    return changeEach(connection, scheduleIds, [&](qint64 id) {
        // The F_User condition makes a key whose schedule now has another operator change nothing
        // and add 0 to the count.
        return Run::exec(connection, QStringLiteral("update T_Schedule set Awoke=False where ScheduleID=:Id and F_User=:Operator"),
                         {{"Id", id}, {"Operator", operatorName}});
    });
}

int moveReminder(Connection &connection, const QString &operatorName, const QList<qint64> &scheduleIds,
                 const QDate &newDate)
{
    return changeEach(connection, scheduleIds, [&](qint64 id) {
        return Run::exec(connection,
                         QStringLiteral("update T_Schedule set AwokeDate=:Day where ScheduleID=:Id and F_User=:Operator"),
                         {{"Day", newDate}, {"Id", id}, {"Operator", operatorName}});
    });
}

QStringList contactNames(Connection *db, const QString &company)
{
    Dataset contacts(db);
    contacts.setSql(QStringLiteral("select * from Contact where company=:Company"));
    contacts.setParameter(QStringLiteral("Company"), company);
    contacts.open();
    // The column index is looked up once, before the loop, and the lookup is a checked one.
    const int name = contacts.checkedFieldIndex(QStringLiteral("ContactName"));
    QStringList names;
    for (int row = 0; row < contacts.recordCount(); ++row)
        names.append(contacts.value(row, name).toString().trimmed());
    return names;
}

} // namespace Schedules
