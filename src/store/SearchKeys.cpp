#include "SearchKeys.h"
#include "PageCache.h"
#include "Bulk.h"
#include "Connection.h"
#include "DbError.h"
#include "Schema.h"
#include "SqlDialect.h"
#include "Transaction.h"
#include "text/DuplicateKeys.h"
#include "text/Pinyin.h"

#include <QStringList>
#include <vector>

namespace SearchKeys {

namespace {

// One key column: made from one source text by a function of the text layer, which the
// file engine's statements also call by name for bulk keying.
struct KeyColumn
{
    QString column; // in the key table
    int source;     // index into the table's sources
    Connection::TextFunction make;
    const char *function;
};

// How the keys of one base table are made: which of its columns they come from, the key
// table's columns for those texts, and the keys themselves.
struct KeyedTable
{
    Keyed which;
    QString table;       // the base table
    QString id;          // its autonumber key, also the key table's key
    QString keyTable;
    QStringList sources; // base table columns the keys are made from
    QStringList copies;  // the key table's columns holding those texts as they were
    QList<KeyColumn> keys;
    // Base column -> the key column holding its pinyin.
    QList<std::pair<QString, QString>> pinyinOf;

    QStringList keyColumns() const
    {
        QStringList columns;
        for (const KeyColumn &key : keys)
            columns.append(key.column);
        return columns;
    }
};

QString pinyinKey(const QString &text) { return Pinyin::searchKey(text); }
QString companyKey(const QString &text) { return DuplicateKeys::companyKey(text); }
QString personKey(const QString &text) { return DuplicateKeys::personKey(text); }
QString phoneKey(const QString &text) { return DuplicateKeys::phoneKey(text); }
QString emailKey(const QString &text) { return DuplicateKeys::emailKey(text); }

const std::vector<KeyedTable> &keyedTables()
{
    static const std::vector<KeyedTable> tables = {
        {Keyed::Customers, QStringLiteral("custom"), QStringLiteral("CustID"), QStringLiteral("T_CustKey"),
         {QStringLiteral("Company"), QStringLiteral("MainContact"), QStringLiteral("tel"), QStringLiteral("Mobile"),
          QStringLiteral("email")},
         {QStringLiteral("SrcCompany"), QStringLiteral("SrcPerson"), QStringLiteral("SrcTel"), QStringLiteral("SrcMobile"),
          QStringLiteral("SrcEmail")},
         {{QStringLiteral("CompanyPinyin"), 0, pinyinKey, "kehu_pinyin"},
          {QStringLiteral("PersonPinyin"), 1, pinyinKey, "kehu_pinyin"},
          {QStringLiteral("CompanyKey"), 0, companyKey, "kehu_company_key"},
          {QStringLiteral("PersonKey"), 1, personKey, "kehu_person_key"},
          {QStringLiteral("TelKey"), 2, phoneKey, "kehu_phone_key"},
          {QStringLiteral("MobileKey"), 3, phoneKey, "kehu_phone_key"},
          {QStringLiteral("EmailKey"), 4, emailKey, "kehu_email_key"}},
         {{QStringLiteral("Company"), QStringLiteral("CompanyPinyin")},
          {QStringLiteral("MainContact"), QStringLiteral("PersonPinyin")}}},
        {Keyed::Contacts, QStringLiteral("contact"), QStringLiteral("ContactID"), QStringLiteral("T_ContactKey"),
         {QStringLiteral("ContactName")}, {QStringLiteral("SrcName")},
         {{QStringLiteral("NamePinyin"), 0, pinyinKey, "kehu_pinyin"}},
         {{QStringLiteral("ContactName"), QStringLiteral("NamePinyin")}}},
        {Keyed::Goods, QStringLiteral("T_Goods"), QStringLiteral("GoodsID"), QStringLiteral("T_GoodsKey"),
         {QStringLiteral("GoodsName")}, {QStringLiteral("SrcName")},
         {{QStringLiteral("NamePinyin"), 0, pinyinKey, "kehu_pinyin"}},
         {{QStringLiteral("GoodsName"), QStringLiteral("NamePinyin")}}},
    };
    return tables;
}

// Lets the file engine's statements make the keys (see bulkKeys); false on a server.
bool defineKeyFunctions(Connection &connection)
{
    for (const KeyedTable &table : keyedTables())
        for (const KeyColumn &key : table.keys)
            if (!connection.defineTextFunction(key.function, key.make))
                return false;
    return true;
}

// The statement keying in one go the rows of the base table that `where` (over alias b)
// selects: their texts and keys made by the engine, replacing any keys they had.
QString bulkKeys(const KeyedTable &table, const QString &where, bool replacing = true)
{
    QStringList values{QStringLiteral("b.") + table.id};
    for (const QString &source : table.sources)
        values.append(QStringLiteral("b.") + source);
    for (const KeyColumn &key : table.keys)
        values.append(QStringLiteral("%1(b.%2)").arg(QLatin1String(key.function), table.sources.at(key.source)));
    return QStringLiteral("insert %6 into %1 (%2) select %3 from %4 b where %5")
        .arg(table.keyTable, (QStringList{table.id} + table.copies + table.keyColumns()).join(QLatin1Char(',')),
             values.join(QLatin1Char(',')), table.table, where, replacing ? QStringLiteral("or replace") : QString());
}

const KeyedTable &describe(Keyed which)
{
    for (const KeyedTable &table : keyedTables())
        if (table.which == which)
            return table;
    Q_UNREACHABLE();
}

const KeyedTable *find(const QString &table)
{
    for (const KeyedTable &keyed : keyedTables())
        if (keyed.table.compare(table, Qt::CaseInsensitive) == 0)
            return &keyed;
    return nullptr;
}

QString engineSql(Connection &connection, const QString &sql)
{
    return SqlDialect::toEngine(sql, connection.engine());
}

QStringList prefixed(const QString &prefix, const QStringList &columns)
{
    QStringList result;
    for (const QString &column : columns)
        result.append(prefix + column);
    return result;
}

// Writes the keys of rows whose source texts are given, replacing any keys they had; or,
// for rows known to have none yet (rows just added, whose range was cleared at once), all
// in one stream of rows (a server's COPY) without a statement per row.
class KeyWriter
{
public:
    KeyWriter(Connection &connection, const KeyedTable &table, bool replacing = true)
        : m_table(table)
    {
        const QStringList columns = QStringList{table.id} + table.copies + table.keyColumns();
        if (!replacing) {
            m_bulk = std::make_unique<BulkWriter>(connection, table.keyTable, columns);
            return;
        }
        m_remove = std::make_unique<Statement>(
            connection, engineSql(connection, QStringLiteral("delete from %1 where %2=:Id").arg(table.keyTable, table.id)));
        m_insert = std::make_unique<Statement>(
            connection, engineSql(connection, QStringLiteral("insert into %1 (%2) values (%3)")
                                                  .arg(table.keyTable, columns.join(QLatin1Char(',')),
                                                       prefixed(QStringLiteral(":V"), columnNumbers()).join(QLatin1Char(',')))));
    }

    void write(const QVariant &id, const QStringList &texts)
    {
        m_values.clear();
        m_values.push_back(id);
        for (const QString &text : texts)
            m_values.push_back(text);
        for (const KeyColumn &column : m_table.keys) {
            const QString key = column.make(texts.at(column.source));
            m_values.push_back(key.isEmpty() ? QVariant() : QVariant(key));
        }
        if (m_bulk) {
            m_bulk->add(m_values.data());
            return;
        }
        m_remove->reset();
        m_remove->bind(1, id);
        m_remove->step();
        m_insert->reset();
        for (size_t i = 0; i < m_values.size(); ++i)
            m_insert->bind(int(i) + 1, m_values[i]);
        m_insert->step();
    }

    void finish()
    {
        if (m_bulk)
            m_bulk->finish();
    }

private:
    QStringList columnNumbers() const
    {
        QStringList numbers;
        for (qsizetype i = 0; i < 1 + m_table.copies.size() + m_table.keys.size(); ++i)
            numbers.append(QString::number(i + 1));
        return numbers;
    }

    const KeyedTable &m_table;
    std::vector<QVariant> m_values;
    std::unique_ptr<Statement> m_remove;
    std::unique_ptr<Statement> m_insert;
    std::unique_ptr<BulkWriter> m_bulk;
};

QStringList textsOf(const Statement &row, int first, int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts.append(row.value(first + i).toString());
    return texts;
}

// Runs work in a transaction of its own unless the caller's is open.
template <typename Work>
void inTransaction(Connection &connection, Work &&work)
{
    if (connection.inTransaction()) {
        work();
        return;
    }
    connection.begin();
    try {
        work();
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}

// Keys the rows of `table` the select gives (id first, then the sources).
qint64 keyRows(Connection &connection, const KeyedTable &table, Statement &rows, bool replacing = true)
{
    KeyWriter writer(connection, table, replacing);
    qint64 keyed = 0;
    while (rows.step()) {
        writer.write(rows.value(0), textsOf(rows, 1, int(table.sources.size())));
        ++keyed;
    }
    writer.finish();
    return keyed;
}

qint64 highestId(Connection &connection, const KeyedTable &table)
{
    Statement highest(connection, engineSql(connection, QStringLiteral("select max(%1) from %2").arg(table.id, table.table)));
    return highest.step() ? highest.value(0).toLongLong() : 0;
}

qint64 rowCount(Connection &connection, const QString &table)
{
    Statement count(connection, engineSql(connection, QStringLiteral("select count(*) from %1").arg(table)));
    return count.step() ? count.value(0).toLongLong() : 0;
}

} // namespace

bool present(Connection &connection)
{
    for (const KeyedTable &table : keyedTables())
        if (!connection.isTable(table.keyTable))
            return false;
    return true;
}

bool prepare(Connection &connection)
{
    if (!present(connection))
        Schema::addMissingTables(connection); // nothing on a read-only database
    if (!present(connection))
        return false;
    if (!connection.isReadOnly()) {
        // Key tables from before the person index held only customers without a company
        // name, as a person counts only between those: the index takes its present form.
        connection.exec(engineSql(connection, QStringLiteral("drop index if exists idx_T_CustKey_PersonKey")));
        connection.exec(engineSql(connection, QStringLiteral("create index if not exists idx_T_CustKey_PrivatePerson on "
                                                             "T_CustKey (PersonKey) where PersonKey is not null and CompanyKey is null")));
    }
    return true;
}

qint64 repair(Connection &connection, const std::function<void(qint64, qint64)> &progress)
{
    if (!present(connection) || connection.isReadOnly())
        return 0;
    // What an import left owing is known row for row; the rest is found by comparing.
    catchUp(connection);
    const LargePageCache cache(connection, 256);
    qint64 total = 0;
    for (const KeyedTable &table : keyedTables())
        total += rowCount(connection, table.table);
    qint64 done = 0, keyed = 0;
    constexpr int BatchRows = 20000;
    for (const KeyedTable &table : keyedTables()) {
        // The rows whose keys are missing or were made from other texts, a batch at a time
        // in key order, so that a long first keying holds no lock for long and shows progress.
        QStringList differs, same;
        for (qsizetype i = 0; i < table.sources.size(); ++i) {
            differs.append(QStringLiteral("coalesce(k.%1,'')<>coalesce(b.%2,'')").arg(table.copies[i], table.sources[i]));
            same.append(QStringLiteral("coalesce(k.%1,'')=coalesce(b.%2,'')").arg(table.copies[i], table.sources[i]));
        }
        const qint64 rowsOfTable = rowCount(connection, table.table);
        const QString select =
            QStringLiteral("select top %1 b.%2, %3 from %4 b left join %5 k on k.%2=b.%2 "
                           "where b.%2>:After and (k.%2 is null or %6) order by b.%2")
                .arg(BatchRows)
                .arg(table.id, prefixed(QStringLiteral("b."), table.sources).join(QLatin1Char(',')), table.table,
                     table.keyTable, differs.join(QStringLiteral(" or ")));
        if (defineKeyFunctions(connection)) {
            // The file engine makes the keys itself, a range of keys per transaction.
            const qint64 highest = highestId(connection, table);
            for (qint64 after = 0; after < highest; after += BatchRows) {
                inTransaction(connection, [&] {
                    keyed += connection.exec(bulkKeys(table, QStringLiteral("b.%1>%2 and b.%1<=%3 and not exists "
                                                                            "(select 1 from %4 k where k.%1=b.%1 and %5)")
                                                                 .arg(table.id)
                                                                 .arg(after)
                                                                 .arg(after + BatchRows)
                                                                 .arg(table.keyTable, same.join(QStringLiteral(" and ")))));
                });
                if (progress)
                    progress(done + std::min<qint64>(after + BatchRows, highest) * rowsOfTable / std::max<qint64>(highest, 1), total);
            }
        } else {
            QVariant after = 0;
            for (;;) {
                qint64 batch = 0;
                inTransaction(connection, [&] {
                    Statement rows(connection, engineSql(connection, select));
                    rows.bind(1, after);
                    KeyWriter writer(connection, table);
                    while (rows.step()) {
                        after = rows.value(0);
                        writer.write(after, textsOf(rows, 1, int(table.sources.size())));
                        ++batch;
                    }
                });
                keyed += batch;
                if (batch < BatchRows)
                    break;
                if (progress)
                    progress(done + batch, total);
            }
        }
        done += rowsOfTable;
        // Keys of rows deleted outside the program.
        inTransaction(connection, [&] {
            connection.exec(engineSql(connection, QStringLiteral("delete from %1 where not exists "
                                                                 "(select 1 from %2 b where b.%3=%1.%3)")
                                                      .arg(table.keyTable, table.table, table.id)));
        });
        if (progress)
            progress(done, total);
    }
    return keyed;
}

bool isKeyed(const QString &table)
{
    return find(table) != nullptr;
}

void rowWritten(Connection &connection, const QString &tableName, const QVariant &id)
{
    const KeyedTable *table = find(tableName);
    if (!table || !connection.isTable(table->keyTable))
        return;
    inTransaction(connection, [&] {
        Statement row(connection, engineSql(connection, QStringLiteral("select %1, %2 from %3 where %1=:Id")
                                                            .arg(table->id, table->sources.join(QLatin1Char(',')), table->table)));
        row.bind(1, id);
        keyRows(connection, *table, row);
    });
}

void rowRemoved(Connection &connection, const QString &tableName, const QVariant &id)
{
    const KeyedTable *table = find(tableName);
    if (!table || !connection.isTable(table->keyTable))
        return;
    Statement remove(connection, engineSql(connection, QStringLiteral("delete from %1 where %2=:Id").arg(table->keyTable, table->id)));
    remove.bind(1, id);
    remove.step();
}

namespace {

// Where rowsAddedKeyedLater() writes down the ranges of rows whose keys are owed.
const QString OwedTable = QStringLiteral("T_KeyOwed");

// Keys the rows of `table` whose ids lie from first to last, replacing any keys there.
qint64 keyRange(Connection &connection, const KeyedTable &table, qint64 first, qint64 last)
{
    // Keys left behind by rows deleted outside the program go in one statement.
    Statement clear(connection, engineSql(connection, QStringLiteral("delete from %1 where %2>=:First and %2<=:Last")
                                                          .arg(table.keyTable, table.id)));
    clear.bind(1, first);
    clear.bind(2, last);
    clear.step();
    if (defineKeyFunctions(connection))
        return connection.exec(bulkKeys(table, QStringLiteral("b.%1>=%2 and b.%1<=%3").arg(table.id).arg(first).arg(last), false));
    // A batch of rows at a time: on a server their keys then go in one COPY each
    // while the session is free, and the rows read never wait in memory all at once.
    constexpr int BatchRows = 20000;
    Statement rows(connection, engineSql(connection, QStringLiteral("select top %1 %2, %3 from %4 where %2>:After and %2<=:Last order by %2")
                                                         .arg(BatchRows)
                                                         .arg(table.id, table.sources.join(QLatin1Char(',')), table.table)));
    QVariant after = first - 1;
    KeyWriter writer(connection, table, false);
    qint64 keyed = 0;
    for (;;) {
        rows.reset();
        rows.bind(1, after);
        rows.bind(2, last);
        int batch = 0;
        while (rows.step()) {
            after = rows.value(0);
            writer.write(after, textsOf(rows, 1, int(table.sources.size())));
            ++batch;
        }
        writer.finish();
        keyed += batch;
        if (batch < BatchRows)
            return keyed;
    }
}

} // namespace

void rowsAddedKeyedLater(Connection &connection, Keyed which, qint64 firstId)
{
    const KeyedTable &table = describe(which);
    if (!connection.isTable(table.keyTable))
        return;
    const qint64 last = highestId(connection, table);
    if (last < firstId)
        return;
    if (!connection.isTable(OwedTable)) {
        inTransaction(connection, [&] { keyRange(connection, table, firstId, last); });
        return;
    }
    Statement owe(connection, engineSql(connection, QStringLiteral("insert into %1 (KeyTable, FirstID, LastID) values (:Table, :First, :Last)")
                                                        .arg(OwedTable)));
    owe.bind(1, table.keyTable);
    owe.bind(2, firstId);
    owe.bind(3, last);
    owe.step();
}

qint64 catchUp(Connection &connection, qint64 batchRows)
{
    if (connection.isReadOnly() || !connection.isTable(OwedTable))
        return 0;
    std::vector<std::pair<qint64, const KeyedTable *>> owed;
    {
        Statement ranges(connection, engineSql(connection, QStringLiteral("select OwedID, KeyTable from %1 order by OwedID").arg(OwedTable)));
        while (ranges.step()) {
            const QString keyTable = ranges.value(1).toString();
            const KeyedTable *table = nullptr;
            for (const KeyedTable &keyed : keyedTables())
                if (keyed.keyTable.compare(keyTable, Qt::CaseInsensitive) == 0)
                    table = &keyed;
            owed.emplace_back(ranges.value(0).toLongLong(), table);
        }
    }
    if (owed.empty())
        return 0;
    // As large as an import's own: the keys follow an import of any length in the same
    // memory (they are made in the running program, or by kehu-cli right after it).
    const LargePageCache cache(connection, 32);
    Statement current(connection, engineSql(connection, QStringLiteral("select FirstID, LastID from %1 where OwedID=:Id").arg(OwedTable)));
    qint64 keyed = 0;
    for (const auto &range : owed) {
        const qint64 owedId = range.first;
        const KeyedTable *const table = range.second;
        // A batch of ids per transaction, so that the clerks' saves never wait long for the
        // lock. Each batch is claimed in its transaction before its keys are made, by moving
        // the range's start past it (or deleting the range with its last batch): on a file
        // the transaction holds the lock from its start; on a server a workstation that got
        // there first has moved the start, and the claim, conditional on the start read,
        // then changes nothing, and the range is read again.
        bool rangeDone = false;
        while (!rangeDone) {
            inTransaction(connection, [&] {
                current.reset();
                current.bind(1, owedId);
                if (!current.step()) {
                    rangeDone = true; // made by another workstation
                    return;
                }
                const qint64 first = current.value(0).toLongLong();
                const qint64 last = current.value(1).toLongLong();
                current.reset();
                const qint64 end = std::min(last, first + batchRows - 1);
                const QString claim = end >= last
                    ? QStringLiteral("delete from %1 where OwedID=%2 and FirstID=%3").arg(OwedTable).arg(owedId).arg(first)
                    : QStringLiteral("update %1 set FirstID=%4 where OwedID=%2 and FirstID=%3").arg(OwedTable).arg(owedId).arg(first).arg(end + 1);
                if (connection.exec(engineSql(connection, claim)) == 0)
                    return; // claimed meanwhile: read again
                if (table && connection.isTable(table->keyTable))
                    keyed += keyRange(connection, *table, first, end);
                rangeDone = end >= last;
            });
        }
    }
    return keyed;
}

namespace {

class CopiedRowsOf final : public CopiedRows
{
public:
    CopiedRowsOf(Connection &connection, const KeyedTable &table, std::vector<int> sources)
        : m_writer(connection, table, false), m_sources(std::move(sources))
    {
        m_texts.resize(m_sources.size() - 1);
    }
    void add(const QVariant *row) override
    {
        for (size_t i = 1; i < m_sources.size(); ++i)
            m_texts[qsizetype(i) - 1] = m_sources[i] < 0 ? QString() : row[m_sources[i]].toString();
        m_writer.write(row[m_sources[0]], m_texts);
    }
    void finish() override { m_writer.finish(); }

private:
    KeyWriter m_writer;
    std::vector<int> m_sources; // the row's id, then its source texts, as columns of the row
    QStringList m_texts;
};

} // namespace

std::unique_ptr<CopiedRows> CopiedRows::of(Connection &connection, const QString &tableName, const QStringList &columns)
{
    const KeyedTable *table = find(tableName);
    if (!table || !connection.isTable(table->keyTable))
        return nullptr;
    std::vector<int> sources;
    for (const QString &column : QStringList{table->id} + table->sources) {
        int at = -1;
        for (int c = 0; c < columns.size(); ++c)
            if (columns.at(c).compare(column, Qt::CaseInsensitive) == 0)
                at = c;
        sources.push_back(at);
    }
    if (sources.front() < 0)
        return nullptr;
    return std::make_unique<CopiedRowsOf>(connection, *table, std::move(sources));
}

QString pinyinCondition(Keyed which, const QString &column, const QString &rowRef, const QString &parameter)
{
    const KeyedTable &table = describe(which);
    for (const auto &[source, key] : table.pinyinOf) {
        if (source.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        return QStringLiteral("exists (select 1 from %1 pk where pk.%2=%3.%2 and pk.%4 like :%5)")
            .arg(table.keyTable, table.id, rowRef, key, parameter);
    }
    return {};
}

QString pinyinPattern(const QString &keyword)
{
    if (!Pinyin::isPinyinKeyword(keyword))
        return {};
    const QString key = Pinyin::keywordForKey(keyword);
    return key.isEmpty() ? QString() : QLatin1Char('%') + key + QLatin1Char('%');
}

} // namespace SearchKeys
