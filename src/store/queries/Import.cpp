/*
 * Handles the database side of the customer import. storeTitles() saves a sheet's column titles in
 * T_Temp and the chosen title of each mapping row in T_Import. mappings() and titleColumns() read
 * those back to tell which sheet column fills which field. RowWriter then writes each sheet row as
 * one customer and one contact through two BulkWriters. fillEmptyFields() and recordImported()
 * keep the search keys and the history in step with what the import changed.
 */
#include "Import.h"
#include "store/History.h"
#include "Run.h"
#include "store/Bulk.h"
#include "store/Connection.h"
#include "store/Dataset.h"
#include "store/DbError.h"
#include "store/SqlDialect.h"
#include "store/SearchKeys.h"
#include "store/Transaction.h"

#include <QDateTime>

namespace Import {

void storeTitles(Connection &connection, const QStringList &titles, const QList<Mapping> &mapping)
{
    // All of the clearing, inserting and updating happens inside one transaction; a false result
    // means it was undone, and is turned into a DbError.
    const bool ok = tryInTransaction(connection, [&] {
        Run::exec(connection, QStringLiteral("delete from T_Temp"));
        Statement insert(connection, SqlDialect::toEngine(
                                         QStringLiteral("insert into T_Temp (S_Field, CellID) values (:S_Field, :CellID)"), connection.engine()));
        for (int i = 0; i < titles.size(); ++i) {
            insert.reset();
            insert.bind(1, titles.at(i));
            // CellID counts from 1, so titles ["Name", "Tel"] are stored as cells 1 and 2.
            insert.bind(2, i + 1);
            insert.step();
        }
        Statement update(connection, SqlDialect::toEngine(
                                         QStringLiteral("update T_Import set F_Field=:F_Field where ImportID=:ImportID"), connection.engine()));
        for (const Mapping &row : mapping) {
            update.reset();
            // An unmapped row stores the single blank of Unmapped rather than an empty text.
            update.bind(1, row.mapped() ? row.title : Unmapped);
            update.bind(2, row.id);
            update.step();
        }
    });
    if (!ok)
        throw DbError(QStringLiteral("无法保存Excel列名。"));
}

void openMapping(Dataset &query)
{
    Run::open(query, QStringLiteral("Select * from T_Import order by ImportID"));
}

void openTitles(Dataset &query)
{
    Run::open(query, QStringLiteral("Select * from T_Temp order by CellID"));
}

QList<Mapping> mappings(Connection &connection)
{
    Dataset rows(&connection);
    Run::open(rows, QStringLiteral("select ImportID, tablename, S_Field, FieldName, F_Field from T_Import order by ImportID"));
    QList<Mapping> result;
    for (int row = 0; row < rows.recordCount(); ++row)
        result.append({rows.value(row, 0).toLongLong(), rows.value(row, 1).toString(), rows.value(row, 2).toString(),
                       rows.value(row, 3).toString(), rows.value(row, 4).toString()});
    return result;
}

QHash<QString, int> titleColumns(Connection &connection)
{
    Dataset rows(&connection);
    Run::open(rows, QStringLiteral("select S_Field, CellID from T_Temp order by CellID"));
    QHash<QString, int> result;
    for (int row = 0; row < rows.recordCount(); ++row) {
        const QString title = rows.value(row, 0).toString().toLower();
        // The rows arrive in CellID order, so of two columns titled "Tel" and "tel" the lower-case
        // key "tel" keeps the first column's number.
        if (!result.contains(title))
            result.insert(title, rows.value(row, 1).toInt());
    }
    return result;
}

QStringList columnsOf(Connection &connection, const QString &table)
{
    QStringList names;
    for (const ColumnInfo &column : connection.tableColumns(table))
        names.append(column.name.toLower());
    return names;
}

// Writes the row's values into the fields of the stored customer that are empty.
void fillEmptyFields(Connection &connection, qint64 custId, const QStringList &columns, const QStringList &values)
{
    QStringList quoted;
    for (const QString &column : columns)
        quoted.append(connection.quoteName(column));
    Statement stored(connection, SqlDialect::toEngine(
        QStringLiteral("select %1 from custom where CustID=:CustID").arg(quoted.join(QLatin1Char(','))), connection.engine()));
    stored.bind(1, custId);
    if (!stored.step())
        return; // deleted meanwhile: nothing to fill
    QStringList sets;
    QStringList bound;
    QList<History::Change> changes;
    // Only a field that is blank in storage and non-blank in the row is written. With columns
    // [Tel, Email], stored ["123", ""] and values ["456", "a@b"], only Email is set, as
    // "Email"=?1.
    for (int i = 0; i < columns.size() && i < values.size(); ++i) {
        if (!stored.value(i).toString().trimmed().isEmpty() || values.at(i).trimmed().isEmpty())
            continue;
        // The placeholders are numbered in the order the values are bound, and the one after the
        // last value is left for CustID.
        sets.append(QStringLiteral("%1=?%2").arg(quoted.at(i)).arg(bound.size() + 1));
        bound.append(values.at(i));
        // Each change keeps the stored value next to the new one for the history line.
        changes.append({columns.at(i), stored.value(i), values.at(i)});
    }
    if (sets.isEmpty())
        return;
    Statement update(connection, QStringLiteral("update %1 set %2 where %3=?%4")
                                     .arg(connection.quoteName(QStringLiteral("custom")), sets.join(QLatin1Char(',')),
                                          connection.quoteName(QStringLiteral("CustID")))
                                     .arg(bound.size() + 1));
    for (int i = 0; i < bound.size(); ++i)
        update.bind(i + 1, bound.at(i));
    update.bind(int(bound.size()) + 1, custId);
    update.step();
    // The search keys are made again from the row as it now stands, before its history is written.
    SearchKeys::rowWritten(connection, QStringLiteral("custom"), custId);
    History::record(connection, Run::scalar(connection, QStringLiteral("select CustCode from custom where CustID=:CustID"),
                                            {{"CustID", custId}}),
                    {}, changes);
}

void recordImported(Connection &connection, qint64 firstCustId, const QString &how)
{
    // Without a history table there is nothing to record.
    if (!connection.isTable(QStringLiteral("T_History")))
        return;
    // One statement for every imported customer: a line each, saying where it came from.
    Statement insert(connection, SqlDialect::toEngine(
        QStringLiteral("insert into T_History (CustCode, FieldName, NewValue, F_User, ChangedAt) "
                       "select CustCode, '(新增)', :How, :User, :At from custom where CustID>=:First"),
        connection.engine()));
    // The values are bound by position, in the order :How, :User, :At and :First appear in the
    // statement.
    insert.bind(1, how);
    insert.bind(2, History::operatorName());
    insert.bind(3, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    insert.bind(4, firstCustId);
    insert.step();
}

qint64 highestKey(Connection &connection, const QString &column, const QString &table)
{
    // Both names are checked as identifiers before they are put into the statement text, since
    // they cannot be bound.
    Statement highest(connection, SqlDialect::toEngine(
        QStringLiteral("select max(%1) from %2").arg(Run::requireIdentifier(column, QStringLiteral("列名")),
                                                     Run::requireIdentifier(table, QStringLiteral("表名"))), connection.engine()));
    // On an empty table max() gives NULL, which converts to 0.
    return highest.step() ? highest.value(0).toLongLong() : 0;
}

qint64 highestCustomerCode(Connection &connection)
{
    return Run::scalar(connection, QStringLiteral("select max(CustCode) as T_Code from Custom")).toLongLong();
}

namespace {

QStringList checkedColumns(Connection &connection, const QString &table, const QStringList &columns)
{
    const QStringList known = columnsOf(connection, table);
    // CustCode always comes first, matching the code that write() puts in front of each row's
    // values.
    QStringList names{QStringLiteral("CustCode")};
    for (const QString &column : columns) {
        // The names are compared in lower case, because columnsOf() lowers the table's names.
        if (!known.contains(column.toLower()))
            throw DbError(QStringLiteral("表 %1 中没有列 %2").arg(table, column));
        names.append(Run::requireIdentifier(column, QStringLiteral("列名")));
    }
    return names;
}

} // namespace

RowWriter::RowWriter(Connection &connection, const QStringList &customColumns, const QStringList &contactColumns)
{
    // Each written row makes one customer and one contact: the n-th row of either is the
    // n-th spreadsheet row written.
    auto describe = [this](qint64 row) {
        // The writer's row index is looked up in m_sheetRows, which holds one entry per write();
        // an index out of range gives row 0.
        m_failedRow = row >= 0 && row < qint64(m_sheetRows.size()) ? m_sheetRows[size_t(row)] : 0;
        return QStringLiteral("来自电子表格第 %1 行").arg(m_failedRow);
    };
    m_customer = std::make_unique<BulkWriter>(connection, QStringLiteral("custom"),
                                              checkedColumns(connection, QStringLiteral("custom"), customColumns), describe);
    m_contact = std::make_unique<BulkWriter>(connection, QStringLiteral("contact"),
                                             checkedColumns(connection, QStringLiteral("contact"), contactColumns), describe);
}

RowWriter::~RowWriter() = default;

void RowWriter::write(qint64 custCode, const QStringList &customValues, const QStringList &contactValues, int sheetRow)
{
    // The sheet row is recorded before either add, so a refusal reported during this write can
    // already find it.
    m_sheetRows.push_back(sheetRow);
    for (const auto &[writer, values] : {std::pair{m_customer.get(), &customValues}, std::pair{m_contact.get(), &contactValues}}) {
        // One buffer is reused for both tables: cleared, then filled with the code followed by
        // that table's values.
        m_values.clear();
        m_values.push_back(custCode);
        for (const QString &value : *values)
            m_values.push_back(value);
        writer->add(m_values.data());
    }
}

void RowWriter::finish()
{
    // The customers are finished before the contacts.
    m_customer->finish();
    m_contact->finish();
}

} // namespace Import
