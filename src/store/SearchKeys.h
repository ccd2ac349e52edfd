#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class Connection;

// The search keys the program keeps beside customers, contacts and goods (tables T_CustKey,
// T_ContactKey, T_GoodsKey): the pinyin of their names, which a clerk's Latin keyword is
// matched against, and, for customers, the company name, person, phones and e-mail in a
// normal form, by which likely duplicates are found. See docs/search-keys.md.
//
// Every write the program makes to a keyed table goes through rowWritten() in the
// transaction of the write, or, for an import's many rows, rowsAddedKeyedLater(); a
// change made outside the program (the engine's shell, another tool, an older copy of the
// program) is caught up by repair() when the database is opened.
namespace SearchKeys {

// The base tables that have keys, as the schema spells them.
enum class Keyed { Customers, Contacts, Goods };

// Creates the key tables (with the other added tables) in a database made before them.
// False when they are missing and cannot be made (a read-only database): searches then
// match names as typed only.
bool prepare(Connection &connection);
// True when the key tables are there.
bool present(Connection &connection);

// Makes the keys of every row that has none or whose texts have changed since its keys
// were made, and drops the keys of rows that are gone. Works in batches, each in its own
// transaction; progress(done, total) is told after each (total is an estimate: the rows of
// the base tables). Returns the number of rows keyed.
qint64 repair(Connection &connection, const std::function<void(qint64 done, qint64 total)> &progress = {});

// After the program inserted, changed or deleted the row of `table` whose key is `id`: its
// search keys follow. Tables without keys are left alone, so every writer may call it.
void rowWritten(Connection &connection, const QString &table, const QVariant &id);
void rowRemoved(Connection &connection, const QString &table, const QVariant &id);
// After rows were added to `table` with keys from firstId on (an import): the range is
// written down, in the caller's transaction, as keys owed, and catchUp() makes them later
// in a transaction of its own, so that an import ends when its rows are stored. Until then
// the rows are found by their names as typed, not yet by pinyin. A database without the
// table of owed keys gets the keys at once.
void rowsAddedKeyedLater(Connection &connection, Keyed table, qint64 firstId);
// Makes the keys rowsAddedKeyedLater() left owing, batchRows ids at a time, each batch in
// a transaction of its own (or in the caller's) and claimed in it first, so that two
// workstations never key one row twice and what a failure leaves is still written down.
// Costs one small select when nothing is owed: the duplicate checks call it first, so that
// they see every stored customer. Returns the number of rows keyed.
qint64 catchUp(Connection &connection, qint64 batchRows = 20000);

// The keys of rows being copied into a keyed table, written as the rows go (on a server
// in a COPY of their own beside the rows'), so that a copy needs no second pass over
// them. The key table must hold no keys of those rows yet.
class CopiedRows
{
public:
    // Null when `table` has no keys or `connection` lacks its key table; `columns` are the
    // copied row's columns, in the order add() gets them.
    static std::unique_ptr<CopiedRows> of(Connection &connection, const QString &table, const QStringList &columns);
    virtual ~CopiedRows() = default;
    virtual void add(const QVariant *row) = 0;
    virtual void finish() = 0;
};
// True when `table` is one whose rows have keys (compared without regard to case).
bool isKeyed(const QString &table);

// A condition, in the program's classic SQL, that is true when the pinyin of the
// `column` of the row `rowRef` (a table name or alias of the base table in the statement)
// matches the parameter :parameter, which is bound with pinyinPattern(keyword). Empty
// when the column has no pinyin key (only names do).
QString pinyinCondition(Keyed table, const QString &column, const QString &rowRef, const QString &parameter);
// The pattern a pinyin condition is bound with; empty when the keyword is not one of
// Latin letters (with digits or blanks), which is then matched as typed only.
QString pinyinPattern(const QString &keyword);

} // namespace SearchKeys
