#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

class Connection;

// The recycle bin (table T_Recycle): what a deletion removed, kept whole in the deletion's
// own transaction so that it can be put back. Each item holds every row the deletion
// removed, of every table, as the rows were (see added_tables.sql for the format), who
// deleted it and when, and a title saying what it was and what it took along.
namespace RecycleBin {

// What an item was. The names are stored in T_Recycle.Kind.
enum class Kind { Customer, Contact, Schedule, Goods, Bill };
QString kindName(Kind kind);     // "客户", "联系人", "联系记录", "商品", "销售单"

struct Item
{
    qint64 id = 0;
    QString kind;  // kindName()
    QString title; // "客户 北京华信 — 3 联系人, 12 联系记录, 2 销售单"
    QString deletedBy;
    QString deletedAt; // "yyyy-MM-dd hh:mm:ss"
};

// Keeps what one deletion removes, to be called in the deletion's transaction before the
// rows go. It prepares its statements once, so one keeper serves a whole "delete all
// selected" of many customers. Throws DbError.
class Keeper
{
public:
    Keeper(Connection &connection, const QString &operatorName);
    ~Keeper();
    Keeper(const Keeper &) = delete;
    Keeper &operator=(const Keeper &) = delete;

    // The customer row custId and what goes with its code (exactly as the row stores it):
    // contacts, schedules, bills and their lines. Returns the numbers of its bills (the
    // lines to delete go by them).
    QStringList keepCustomer(const QVariant &custId, const QVariant &custCode);
    void keepContact(const QVariant &contactId);
    void keepSchedule(const QVariant &scheduleId);
    // The goods and every bill line that names its code.
    void keepGoods(const QVariant &goodsId);
    // The bill with that number and its lines.
    void keepBill(const QString &billCode);

    // The time written for the items kept from now on (the clock, unless a test sets one).
    void setNow(const QDateTime &now) { m_now = now; }

private:
    struct Statements;
    QDateTime now() const;
    void store(Kind kind, const QString &title, const QByteArray &rows);

    Connection &m_connection;
    QString m_operator;
    QDateTime m_now;
    std::unique_ptr<Statements> m_statements;
};

// Every item, newest first.
QList<Item> items(Connection &connection);

// What restore() did, to be told to the clerk.
struct RestoreResult
{
    QString message; // "已恢复: 客户 北京华信 — …" and, for a code taken meanwhile, its new code
};

// Puts the item back whole, in one transaction, and removes it from the bin: its rows get
// their keys and codes back where they are free. A customer code, bill number or goods code
// taken meanwhile gives way to a fresh one, carried through every restored row that names
// it. A contact, schedule or bill whose customer is gone stays in the bin (DbError with the
// reason). Throws DbError.
RestoreResult restore(Connection &connection, qint64 itemId, const QDate &today = QDate::currentDate());

// Removes the items deleted before `cutoff`; returns how many.
int purgeBefore(Connection &connection, const QDateTime &cutoff);
// Removes every item; returns how many.
int empty(Connection &connection);

} // namespace RecycleBin
