#include "SearchKeys.h"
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
    QStringList keys;    // the key table's key columns, in the order make() returns them
    // The keys of one row from its source texts; an empty key is stored as NULL.
    QStringList (*make)(const QStringList &texts);
    // Base column -> the key column holding its pinyin.
    QList<std::pair<QString, QString>> pinyinOf;
};

QStringList customerKeys(const QStringList &t)
{
    return {Pinyin::searchKey(t[0]),
            Pinyin::searchKey(t[1]),
            DuplicateKeys::companyKey(t[0]),
            DuplicateKeys::personKey(t[1]),
            DuplicateKeys::phoneKey(t[2]),
            DuplicateKeys::phoneKey(t[3]),
            DuplicateKeys::emailKey(t[4])};
}

QStringList nameKeys(const QStringList &t)
{
    return {Pinyin::searchKey(t[0])};
}

const std::vector<KeyedTable> &keyedTables()
{
    static const std::vector<KeyedTable> tables = {
        {Keyed::Customers, QStringLiteral("custom"), QStringLiteral("CustID"), QStringLiteral("T_CustKey"),
         {QStringLiteral("Company"), QStringLiteral("MainContact"), QStringLiteral("tel"), QStringLiteral("Mobile"),
          QStringLiteral("email")},
         {QStringLiteral("SrcCompany"), QStringLiteral("SrcPerson"), QStringLiteral("SrcTel"), QStringLiteral("SrcMobile"),
          QStringLiteral("SrcEmail")},
         {QStringLiteral("CompanyPinyin"), QStringLiteral("PersonPinyin"), QStringLiteral("CompanyKey"),
          QStringLiteral("PersonKey"), QStringLiteral("TelKey"), QStringLiteral("MobileKey"), QStringLiteral("EmailKey")},
         customerKeys,
         {{QStringLiteral("Company"), QStringLiteral("CompanyPinyin")},
          {QStringLiteral("MainContact"), QStringLiteral("PersonPinyin")}}},
        {Keyed::Contacts, QStringLiteral("contact"), QStringLiteral("ContactID"), QStringLiteral("T_ContactKey"),
         {QStringLiteral("ContactName")}, {QStringLiteral("SrcName")}, {QStringLiteral("NamePinyin")}, nameKeys,
         {{QStringLiteral("ContactName"), QStringLiteral("NamePinyin")}}},
        {Keyed::Goods, QStringLiteral("T_Goods"), QStringLiteral("GoodsID"), QStringLiteral("T_GoodsKey"),
         {QStringLiteral("GoodsName")}, {QStringLiteral("SrcName")}, {QStringLiteral("NamePinyin")}, nameKeys,
         {{QStringLiteral("GoodsName"), QStringLiteral("NamePinyin")}}},
    };
    return tables;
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

// Writes the keys of rows whose source texts are given, replacing any keys they had.
class KeyWriter
{
public:
    KeyWriter(Connection &connection, const KeyedTable &table)
        : m_table(table),
          m_remove(connection, engineSql(connection, QStringLiteral("delete from %1 where %2=:Id").arg(table.keyTable, table.id))),
          m_insert(connection, engineSql(connection, QStringLiteral("insert into %1 (%2) values (%3)")
                                                         .arg(table.keyTable,
                                                              (QStringList{table.id} + table.copies + table.keys).join(QLatin1Char(',')),
                                                              prefixed(QStringLiteral(":V"), columnNumbers()).join(QLatin1Char(',')))))
    {
    }

    // `replacing` false: the row is known to have no keys yet (rows just added, whose
    // range was cleared at once), which saves a delete per row.
    void write(const QVariant &id, const QStringList &texts, bool replacing = true)
    {
        if (replacing) {
            m_remove.reset();
            m_remove.bind(1, id);
            m_remove.step();
        }
        m_insert.reset();
        int parameter = 1;
        m_insert.bind(parameter++, id);
        for (const QString &text : texts)
            m_insert.bind(parameter++, text);
        for (const QString &key : m_table.make(texts))
            m_insert.bind(parameter++, key.isEmpty() ? QVariant() : QVariant(key));
        m_insert.step();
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
    Statement m_remove;
    Statement m_insert;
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
    KeyWriter writer(connection, table);
    qint64 keyed = 0;
    while (rows.step()) {
        writer.write(rows.value(0), textsOf(rows, 1, int(table.sources.size())), replacing);
        ++keyed;
    }
    return keyed;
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
    return present(connection);
}

qint64 repair(Connection &connection, const std::function<void(qint64, qint64)> &progress)
{
    if (!present(connection) || connection.isReadOnly())
        return 0;
    qint64 total = 0;
    for (const KeyedTable &table : keyedTables())
        total += rowCount(connection, table.table);
    qint64 done = 0, keyed = 0;
    constexpr int BatchRows = 20000;
    for (const KeyedTable &table : keyedTables()) {
        // The rows whose keys are missing or were made from other texts, a batch at a time
        // in key order, so that a long first keying holds no lock for long and shows progress.
        QStringList differs;
        for (qsizetype i = 0; i < table.sources.size(); ++i)
            differs.append(QStringLiteral("coalesce(k.%1,'')<>coalesce(b.%2,'')").arg(table.copies[i], table.sources[i]));
        const QString select =
            QStringLiteral("select top %1 b.%2, %3 from %4 b left join %5 k on k.%2=b.%2 "
                           "where b.%2>:After and (k.%2 is null or %6) order by b.%2")
                .arg(BatchRows)
                .arg(table.id, prefixed(QStringLiteral("b."), table.sources).join(QLatin1Char(',')), table.table,
                     table.keyTable, differs.join(QStringLiteral(" or ")));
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
        done += rowCount(connection, table.table);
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

void rowsAdded(Connection &connection, Keyed which, qint64 firstId)
{
    const KeyedTable &table = describe(which);
    if (!connection.isTable(table.keyTable))
        return;
    inTransaction(connection, [&] {
        Statement rows(connection, engineSql(connection, QStringLiteral("select %1, %2 from %3 where %1>=:First order by %1")
                                                             .arg(table.id, table.sources.join(QLatin1Char(',')), table.table)));
        rows.bind(1, firstId);
        // Keys left behind by rows deleted outside the program go in one statement.
        Statement clear(connection, engineSql(connection, QStringLiteral("delete from %1 where %2>=:First").arg(table.keyTable, table.id)));
        clear.bind(1, firstId);
        clear.step();
        keyRows(connection, table, rows, false);
    });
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
