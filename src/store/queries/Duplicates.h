#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

class Connection;
class Statement;

// Customers that are likely the same: found by the normal forms of their company name,
// person, phones and e-mail kept in the search keys (SearchKeys), and merged into one.
namespace Duplicates {

// The texts of a customer about to be saved or imported.
struct Candidate
{
    QString company, person, tel, mobile, email;
};

// What made two customers look the same, as the messages name it.
enum class Reason { Company = 1, Person = 2, Phone = 4, Email = 8 };
using Reasons = int; // Reason flags
QString describe(Reasons reasons); // "公司名称、电话"

// A stored customer that looks like another.
struct Customer
{
    qint64 custId = 0;
    QVariant custCode;
    QString company, category; // category by its name where it has one
    Reasons matched = 0;       // what it shares with the customer it was compared with
};

// The stored customers that look like the candidate (at most `limit`), the customer of
// exceptCustId left out (the one being edited).
QList<Customer> likelyOf(Connection &connection, const Candidate &candidate, qint64 exceptCustId = 0, int limit = 50);

// "可能与以下客户重复:" and one line per customer: code, name, category and what matched.
QString warningText(const QList<Customer> &customers, int shown = 10);

// Groups of stored customers that look like each other, over the whole database: two
// customers are in one group when a chain of shared keys links them. Each group lists
// its customers in the order they were added, with what links each to the others.
struct Group
{
    QList<Customer> customers;
    Reasons reasons = 0;
};
QList<Group> groups(Connection &connection);

// Candidates compared with each other (an import's rows): for each, the index of the first
// earlier candidate it looks like, or -1.
QList<int> likeEarlier(const QList<Candidate> &candidates);

// The rows of a sheet being imported, compared with the stored customers and with each
// other as likelyOf() and likeEarlier() compare them. Their texts and keys are held by the
// engine in a temporary table (on the disk, for a file), so a sheet of any length costs
// the same memory. Nothing of it is ever stored: on a server the table lives in a
// transaction begun here and rolled back when the object goes; on a file the rows go in by
// a transaction that touches only the connection's temporary storage, so other
// workstations go on saving while a long sheet is read, and the table is dropped when the
// object goes. Throws DbError.
class SheetKeys
{
public:
    explicit SheetKeys(Connection &connection);
    ~SheetKeys();
    SheetKeys(const SheetKeys &) = delete;
    SheetKeys &operator=(const SheetKeys &) = delete;

    // Rows are added in ascending order of their numbers.
    void add(int row, const Candidate &candidate);
    // The rows, ascending, that share a key with a stored customer.
    QList<int> rowsLikeStored();
    // For each row that looks like an earlier row: the first of those earlier rows.
    QHash<int, int> earlierRows();
    // The texts a row was added with.
    Candidate candidate(int row);
    // The stored customers a row looks like, as likelyOf() finds them (without making the
    // owed keys again: the check made them when it began).
    QList<Customer> storedCustomersLike(int row, int limit);
    // Drops the table and leaves the connection as it was; done by the destructor too,
    // where a failure cannot be told.
    void finish();

private:
    void settle(); // ends the rows' transaction on a file; add() is done with then

    Connection &m_connection;
    std::unique_ptr<Statement> m_insert;
    bool m_withStored = false;
    bool m_finished = false;
};

// Merges the customers `others` into `keep`, in one transaction: the kept customer takes
// `values` (column -> value, the clerk's choice field by field), the others' contacts,
// schedules and bills move to the kept customer's code and name, the others are deleted,
// and the main contact is chosen again (the kept customer's own, else the first one that
// was a main contact, else the first contact). Throws DbError, leaving everything as it was.
struct MergeResult
{
    int customers = 0, contacts = 0, schedules = 0, bills = 0;
    QString text() const; // "已合并 2 个客户: 移动了 3 个联系人、12 条联系记录、2 张销售单。"
};
MergeResult merge(Connection &connection, qint64 keep, const QList<qint64> &others, const QVariantMap &values);

// The customer columns a merge lets the clerk choose, with their captions, in form order.
QList<std::pair<QString, QString>> mergeableColumns();
// The values of those columns of each customer, in the order of ids (a customer gone
// meanwhile gives an empty list).
QList<QList<QVariant>> mergeableValues(Connection &connection, const QList<qint64> &ids);

} // namespace Duplicates
