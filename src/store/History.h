#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class Connection;

// The change history of customers and contacts (table T_History): one line per field a
// change made through the program altered, written in the transaction of the change, with
// who made it (the operator at work in this program, setOperatorName()) and when.
namespace History {

struct Change
{
    QString field;
    QVariant oldValue;
    QVariant newValue;
};

// One line of a customer's history, as the history page shows it.
struct Line
{
    qint64 id = 0;
    QVariant contactId; // null for the customer itself
    QString contactName;
    QString field;
    QString oldValue;
    QString newValue;
    QString changedBy;
    QString changedAt; // "yyyy-MM-dd hh:mm:ss"
};

// True for the tables whose changes are recorded (custom and contact).
bool isRecorded(const QString &table);
// Records the changes of one row of custom (contactId null) or contact; changes whose old
// and new values are the same are left out. Nothing when the database has no history
// table (a read-only database from before it). Throws DbError.
void record(Connection &connection, const QVariant &custCode, const QVariant &contactId, const QList<Change> &changes);
// The same for a row written by a table writer: `names` are the row's columns, `before`
// and `after` its values, `changed` the positions of the columns written.
void recordRow(Connection &connection, const QString &table, const QStringList &names,
               const QList<QVariant> &before, const QList<QVariant> &after, const QList<int> &changed);
// Records that a customer came in whole (an import): one line per filled field would
// repeat the row, so one line says where it came from.
void recordAdded(Connection &connection, const QVariant &custCode, const QString &how);

// The history of a customer and its contacts, newest first.
QList<Line> ofCustomer(Connection &connection, const QVariant &custCode);

// The operator the lines name from now on: the one logged in, or the command-line tool.
void setOperatorName(const QString &name);
QString operatorName();

// The time written from now on (the clock, unless a test sets one; an invalid time goes
// back to the clock).
void setNowForTesting(const QDateTime &now);

} // namespace History
