/*
 * Writes and reads the change history table. record turns each Change's old and new values into
 * their stored text, skips pairs that end up equal, and inserts one line per remaining change, all
 * with the same timestamp and the current operator. recordRow and recordAdded only build the
 * Change list and the customer code and contact id that record needs. ofCustomer reads the lines
 * back with the contact's name, newest first. The operator name and the test time are process-wide
 * statics that record reads at the moment it runs.
 */
#include "History.h"
#include "store/Connection.h"
#include "store/DbError.h"
#include "store/SqlDialect.h"

#include <QDate>

namespace History {

namespace {

QString &currentOperator()
{
    // Empty until setOperatorName is called; one name shared by every connection in the process.
    static QString name;
    return name;
}

QDateTime &testingNow()
{
    // Stays invalid until a test sets it, and timeNow takes an invalid value to mean the clock.
    static QDateTime now;
    return now;
}

QString timeNow()
{
    const QDateTime now = testingNow().isValid() ? testingNow() : QDateTime::currentDateTime();
    // Fixed-width text, so ofCustomer's "order by ChangedAt" sorts in time order even though the
    // column holds text.
    return now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString engineSql(Connection &connection, const QString &programSql)
{
    // Every statement here is written once in the program's SQL and converted for the connection's
    // engine.
    return SqlDialect::toEngine(programSql, connection.engine());
}

// A value as the history keeps it: text, dates in the program's form, a boolean as 0 or 1.
QVariant stored(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // A yes/no becomes "1" or "0", the same text an integer 1 or 0 gives, so old 1 and new true
    // count as no change.
    case QMetaType::Bool:
        return QString::number(value.toBool() ? 1 : 0);
    case QMetaType::Double:
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 is stored as "0.3", not as a
        // value that differs from 0.3.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

bool hasTable(Connection &connection)
{
    return connection.isTable(QStringLiteral("T_History"));
}

int indexOf(const QStringList &names, const QString &name)
{
    // Case-insensitive, since the row's column names may be spelled in a different case than the
    // names looked up here.
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

bool isRecorded(const QString &table)
{
    return table.compare(QStringLiteral("custom"), Qt::CaseInsensitive) == 0
           || table.compare(QStringLiteral("contact"), Qt::CaseInsensitive) == 0;
}

void record(Connection &connection, const QVariant &custCode, const QVariant &contactId, const QList<Change> &changes)
{
    if (changes.isEmpty() || !hasTable(connection))
        return;
    // Prepared only when the first real change is found, so a save with no real change runs no
    // insert.
    std::unique_ptr<Statement> insert;
    // One time for the whole batch: the lines of one save share ChangedAt, and HistoryID orders
    // them within it.
    const QString at = timeNow();
    for (const Change &change : changes) {
        const QVariant before = stored(change.oldValue);
        const QVariant after = stored(change.newValue);
        // Compared after conversion: a null and an empty text both count as empty, so clearing an
        // already empty field writes nothing.
        if (before == after || (before.toString().isEmpty() && after.toString().isEmpty()))
            continue;
        if (!insert)
            insert = std::make_unique<Statement>(
                connection, engineSql(connection, QStringLiteral("insert into T_History (CustCode, ContactID, FieldName, OldValue, "
                                                                 "NewValue, F_User, ChangedAt) values (:CustCode, :ContactID, "
                                                                 ":FieldName, :OldValue, :NewValue, :F_User, :ChangedAt)")));
        insert->reset();
        // The code is stored as text, the same form ofCustomer binds when it looks the lines up.
        insert->bind(1, custCode.isNull() ? QVariant() : QVariant(custCode.toString()));
        insert->bind(2, contactId);
        insert->bind(3, change.field);
        insert->bind(4, before);
        insert->bind(5, after);
        insert->bind(6, currentOperator());
        insert->bind(7, at);
        // A failing insert throws DbError out of the loop; the lines already inserted stay part of
        // the caller's transaction.
        insert->step();
    }
}

void recordRow(Connection &connection, const QString &table, const QStringList &names, const QList<QVariant> &before,
               const QList<QVariant> &after, const QList<int> &changed)
{
    if (!isRecorded(table))
        return;
    // Only contact rows carry a contact id; lines for custom rows get null.
    const bool contact = table.compare(QStringLiteral("contact"), Qt::CaseInsensitive) == 0;
    const int code = indexOf(names, QStringLiteral("CustCode"));
    const int id = contact ? indexOf(names, QStringLiteral("ContactID")) : -1;
    QList<Change> changes;
    for (int i : changed)
        changes.append({names.at(i), before.value(i), after.value(i)});
    // A change of the code itself is filed under the new code, so the customer finds it.
    const QVariant custCode = code < 0 ? QVariant() : (after.value(code).isNull() ? before.value(code) : after.value(code));
    // The contact id is taken from the row as it was before the change.
    record(connection, custCode, id < 0 ? QVariant() : before.value(id), changes);
}

void recordAdded(Connection &connection, const QVariant &custCode, const QString &how)
{
    // One line with no old value and `how` as the new one; if `how` is empty, both sides count as
    // empty and nothing is written.
    record(connection, custCode, {}, {{QStringLiteral("(新增)"), QVariant(), how}});
}

QList<Line> ofCustomer(Connection &connection, const QVariant &custCode)
{
    QList<Line> lines;
    // Without a code or a history table, the page gets an empty list and no query runs.
    if (custCode.isNull() || !hasTable(connection))
        return lines;
    Statement select(connection, engineSql(connection, QStringLiteral(
        "select h.HistoryID, h.ContactID, c.ContactName, h.FieldName, h.OldValue, h.NewValue, h.F_User, h.ChangedAt "
        "from T_History h left join contact c on c.ContactID=h.ContactID "
        "where h.CustCode=:CustCode order by h.ChangedAt desc, h.HistoryID desc")));
    select.bind(1, custCode.toString());
    while (select.step())
        lines.append({select.value(0).toLongLong(), select.value(1), select.value(2).toString(), select.value(3).toString(),
                      select.value(4).toString(), select.value(5).toString(), select.value(6).toString(),
                      select.value(7).toString()});
    return lines;
}

void setOperatorName(const QString &name)
{
    currentOperator() = name;
}

QString operatorName()
{
    return currentOperator();
}

void setNowForTesting(const QDateTime &now)
{
    // Setting an invalid time here puts the writes back on the clock.
    testingNow() = now;
}

} // namespace History
