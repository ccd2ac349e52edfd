/*
 * Keeps the rows that a deletion removes, as JSON items in T_Recycle, and puts them back on
 * request. Keeper's keep methods read the rows of a customer, contact, schedule, goods or bill
 * through cached prepared statements and store them with a title, the kind's name, the operator
 * and the time; they read the rows, so they must run before those rows are deleted. items lists
 * the bin, while purgeBefore and empty remove entries from it. restore parses an item back into
 * TableRows. Restorer then checks that owning customers exist, gives fresh codes where the stored
 * ones are now taken, and inserts the tables in their stored order, all in one transaction that
 * also removes the item.
 */
#include "RecycleBin.h"
#include "Bills.h"
#include "Customers.h"
#include "store/Connection.h"
#include "store/DbError.h"
#include "store/Schema.h"
#include "store/SearchKeys.h"
#include "store/SqlDialect.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QSet>

// The rows of an item are kept as JSON:
//   {"tables":[{"table":"custom","columns":["CustID",…],"rows":[[1,"…",null,…],…]},…]}
// in the order they are put back (a customer before its contacts, a bill before its lines).
// Texts stay texts and numbers numbers, so a code kept as text ('0012') comes back as text.
// Dates are kept as the text "yyyy-MM-dd" (or "yyyy-MM-dd hh:mm:ss"), which both engines
// read back into their date columns.

namespace RecycleBin {

namespace {

// Fixed width with the largest field first, so two such texts sort in the same order as the times
// they stand for; DeletedAt, the cutoff text in purgeBefore and datetime values in items all use
// it.
const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// All SQL in this file is written once in the program's dialect and translated here for the
// connection's engine.
QString engineSql(Connection &connection, const QString &programSql)
{
    return SqlDialect::toEngine(programSql, connection.engine());
}

// Every integer type becomes one 64-bit JSON number. Bytes become an object holding base64, which
// is how variantOf tells them apart from text. Any other type falls back to its text, so a text
// code such as '0012' stays text.
QJsonValue jsonOf(const QVariant &value)
{
    if (value.isNull())
        return QJsonValue::Null;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        return QJsonValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(TimeFormat);
    case QMetaType::QByteArray:
        return QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(value.toByteArray().toBase64())}};
    default:
        return value.toString();
    }
}

// The inverse of jsonOf, except that dates come back as their text. JSON has one number type, so a
// whole number is returned as qint64 and only a fraction stays a double.
QVariant variantOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // For example, 3.0 truncates to 3 and compares equal, so 3 is returned; 3.25 truncates to
        // 3, which differs, so 3.25 is returned as a double.
        const qint64 whole = qint64(number);
        if (double(whole) == number)
            return whole;
        return number;
    }
    case QJsonValue::Object:
        return QByteArray::fromBase64(value.toObject().value(QStringLiteral("base64")).toString().toLatin1());
    default:
        return value.toString();
    }
}

// The rows one select gives, as a table entry of an item.
struct TableRows
{
    // The table name, pasted as it stands into the insert SQL when the rows are restored.
    QString table;
    // Column names in the order the select gave them; each row holds one value per column in this
    // same order.
    QStringList columns;
    QList<QList<QVariant>> rows;

    // Case-insensitive because the engine's column names may differ in case from the names used
    // here; returns -1 when there is no such column.
    int column(const QString &name) const
    {
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    QVariant value(int row, const QString &name) const
    {
        const int i = column(name);
        // A missing column gives a null value rather than failing; row itself must be in range.
        return i < 0 ? QVariant() : rows.at(row).at(i);
    }
    QString text(int row, const QString &name) const
    {
        const QVariant v = value(row, name);
        // A date read from the engine is shown as yyyy-MM-dd, the same text that a restored item
        // carries for it.
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        return v.toString();
    }

    QJsonObject toJson() const
    {
        QJsonArray rowArray;
        for (const auto &row : rows) {
            QJsonArray values;
            for (const QVariant &value : row)
                values.append(jsonOf(value));
            rowArray.append(values);
        }
        return {{QStringLiteral("table"), table},
                {QStringLiteral("columns"), QJsonArray::fromStringList(columns)},
                {QStringLiteral("rows"), rowArray}};
    }

    // Missing keys give an empty table name, columns or rows; a row with fewer values than columns
    // stays short.
    static TableRows fromJson(const QJsonObject &object)
    {
        TableRows rows;
        rows.table = object.value(QStringLiteral("table")).toString();
        for (const QJsonValue &name : object.value(QStringLiteral("columns")).toArray())
            rows.columns.append(name.toString());
        for (const QJsonValue &row : object.value(QStringLiteral("rows")).toArray()) {
            QList<QVariant> values;
            for (const QJsonValue &value : row.toArray())
                values.append(variantOf(value));
            rows.rows.append(values);
        }
        return rows;
    }
};

// The select must take its key as its only parameter. It is reset first so a cached statement can
// be run again. Column names come from the first row, so a select with no rows leaves both columns
// and rows empty.
TableRows readRows(Statement &select, const QString &table, const QVariant &key)
{
    select.reset();
    select.bind(1, key);
    TableRows rows;
    rows.table = table;
    while (select.step()) {
        if (rows.columns.isEmpty())
            for (int i = 0; i < select.columnCount(); ++i)
                rows.columns.append(select.columnName(i));
        QList<QVariant> values;
        values.reserve(rows.columns.size());
        for (int i = 0; i < rows.columns.size(); ++i)
            values.append(select.value(i));
        rows.rows.append(std::move(values));
    }
    return rows;
}

// The order of tables is the order restore inserts them. Tables without rows are left out, so an
// item never has an empty table entry.
QByteArray itemRows(const QList<const TableRows *> &tables)
{
    QJsonArray array;
    for (const TableRows *rows : tables)
        if (!rows->rows.isEmpty())
            array.append(rows->toJson());
    return QJsonDocument(QJsonObject{{QStringLiteral("tables"), array}}).toJson(QJsonDocument::Compact);
}

// " — 3 联系人, 12 联系记录, 2 销售单": what an item took along, the counts that are not zero.
QString tookAlong(const QList<std::pair<qsizetype, QString>> &counts)
{
    QStringList parts;
    for (const auto &[count, what] : counts)
        if (count > 0)
            parts.append(QStringLiteral("%1 %2").arg(count).arg(what));
    // All counts zero gives an empty text, so the title then ends without a dash.
    return parts.isEmpty() ? QString() : QStringLiteral(" — ") + parts.join(QStringLiteral(", "));
}

} // namespace

// These texts are stored in T_Recycle.Kind, and Restorer::run compares them to choose its steps.
// Changing one stops restore from recognising items that were kept under the old text.
QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Customer:
        return QStringLiteral("客户");
    case Kind::Contact:
        return QStringLiteral("联系人");
    case Kind::Schedule:
        return QStringLiteral("联系记录");
    case Kind::Goods:
        return QStringLiteral("商品");
    case Kind::Bill:
        return QStringLiteral("销售单");
    }
    return {};
}

// ---------------------------------------------------------------- keeping

struct Keeper::Statements
{
    // Caches one prepared statement per program SQL text, so repeated keeps through the same
    // Keeper prepare each query only once.
    Statements(Connection &c)
        : connection(c)
    {
    }
    // Prepares on first use. The std::map does not move its nodes and owns each Statement, so the
    // returned reference stays valid as long as this object does.
    Statement &get(const QString &programSql)
    {
        auto found = prepared.find(programSql);
        if (found == prepared.end())
            found = prepared.emplace(programSql, std::make_unique<Statement>(connection, engineSql(connection, programSql))).first;
        return *found->second;
    }
    TableRows rows(const QString &table, const QString &column, const QVariant &key)
    {
        // table and column are pasted into the SQL text, so they come only from the fixed names in
        // this file; the key is bound.
        return readRows(get(QStringLiteral("select * from %1 where %2=:Key").arg(table, column)), table, key);
    }

    Connection &connection;
    std::map<QString, std::unique_ptr<Statement>> prepared;
};

Keeper::Keeper(Connection &connection, const QString &operatorName)
    : m_connection(connection), m_operator(operatorName), m_statements(std::make_unique<Statements>(connection))
{
    // A database from before the bin gets it now (not inside a caller's transaction: the
    // first deletion then fails with the engine's message rather than losing its rows).
    if (!connection.inTransaction() && !connection.isTable(QStringLiteral("T_Recycle")))
        Schema::addMissingTables(connection);
}

// Defined here, where Statements is a complete type, which the unique_ptr member needs for its
// deleter.
Keeper::~Keeper() = default;

QDateTime Keeper::now() const
{
    // Uses m_now when it holds a valid time, else the clock.
    return m_now.isValid() ? m_now : QDateTime::currentDateTime();
}

// The title is cut to 255 characters; the rows JSON is stored as text decoded from UTF-8.
void Keeper::store(Kind kind, const QString &title, const QByteArray &rows)
{
    Statement &insert = m_statements->get(
        QStringLiteral("insert into T_Recycle (Kind, Title, Rows, F_User, DeletedAt) values (:Kind, :Title, :Rows, :F_User, :DeletedAt)"));
    insert.reset();
    insert.bind(1, kindName(kind));
    insert.bind(2, title.left(255));
    insert.bind(3, QString::fromUtf8(rows));
    insert.bind(4, m_operator);
    insert.bind(5, now().toString(TimeFormat));
    insert.step();
}

// Contacts, schedules and bills are found by customer code, the customer row by its id. Bill lines
// are read only when there are bills, through a subquery on that code. The list order puts the
// customer before its dependents and each bill before its lines. Returns the BillCode texts of the
// customer's bills.
QStringList Keeper::keepCustomer(const QVariant &custId, const QVariant &custCode)
{
    const TableRows customer = m_statements->rows(QStringLiteral("custom"), QStringLiteral("CustID"), custId);
    const TableRows contacts = m_statements->rows(QStringLiteral("contact"), QStringLiteral("CustCode"), custCode);
    const TableRows schedules = m_statements->rows(QStringLiteral("T_Schedule"), QStringLiteral("CustCode"), custCode);
    const TableRows bills = m_statements->rows(QStringLiteral("T_Bill"), QStringLiteral("CustCode"), custCode);
    TableRows lines;
    QStringList billCodes;
    if (!bills.rows.isEmpty()) {
        lines = readRows(m_statements->get(QStringLiteral("select * from T_BillDetail where BillCode in "
                                                          "(select BillCode from T_Bill where CustCode=:Key)")),
                         QStringLiteral("T_BillDetail"), custCode);
        for (int row = 0; row < bills.rows.size(); ++row)
            billCodes.append(bills.text(row, QStringLiteral("BillCode")));
    }
    // Without a customer row the title has no company, yet the item is still stored.
    const QString company = customer.rows.isEmpty() ? QString() : customer.text(0, QStringLiteral("Company"));
    const QString title = kindName(Kind::Customer) + QLatin1Char(' ') + company
                          + tookAlong({{contacts.rows.size(), QStringLiteral("联系人")},
                                       {schedules.rows.size(), QStringLiteral("联系记录")},
                                       {bills.rows.size(), QStringLiteral("销售单")}});
    store(Kind::Customer, title, itemRows({&customer, &contacts, &schedules, &bills, &lines}));
    return billCodes;
}

void Keeper::keepContact(const QVariant &contactId)
{
    const TableRows contact = m_statements->rows(QStringLiteral("contact"), QStringLiteral("ContactID"), contactId);
    // Nothing is kept when the contact row is already gone.
    if (contact.rows.isEmpty())
        return;
    const QString title = QStringLiteral("%1 %2 (%3)").arg(kindName(Kind::Contact), contact.text(0, QStringLiteral("ContactName")),
                                                        contact.text(0, QStringLiteral("Company")));
    store(Kind::Contact, title, itemRows({&contact}));
}

void Keeper::keepSchedule(const QVariant &scheduleId)
{
    const TableRows schedule = m_statements->rows(QStringLiteral("T_Schedule"), QStringLiteral("ScheduleID"), scheduleId);
    if (schedule.rows.isEmpty())
        return;
    const QString title = QStringLiteral("%1 %2 (%3, %4)")
                              .arg(kindName(Kind::Schedule), schedule.text(0, QStringLiteral("Subject")),
                                   schedule.text(0, QStringLiteral("Company")), schedule.text(0, QStringLiteral("StartDate")).left(10));
    store(Kind::Schedule, title, itemRows({&schedule}));
}

void Keeper::keepGoods(const QVariant &goodsId)
{
    const TableRows goods = m_statements->rows(QStringLiteral("T_Goods"), QStringLiteral("GoodsID"), goodsId);
    if (goods.rows.isEmpty())
        return;
    // The bill lines that name this goods code go into the same item, so restoring the goods
    // brings them back too.
    const TableRows lines = m_statements->rows(QStringLiteral("T_BillDetail"), QStringLiteral("GoodsCode"),
                                               goods.value(0, QStringLiteral("GoodsCode")));
    const QString title = QStringLiteral("%1 %2 (%3)").arg(kindName(Kind::Goods), goods.text(0, QStringLiteral("GoodsName")),
                                                        goods.text(0, QStringLiteral("GoodsCode")))
                          + tookAlong({{lines.rows.size(), QStringLiteral("条销售明细")}});
    store(Kind::Goods, title, itemRows({&goods, &lines}));
}

void Keeper::keepBill(const QString &billCode)
{
    const TableRows bill = m_statements->rows(QStringLiteral("T_Bill"), QStringLiteral("BillCode"), billCode);
    const TableRows lines = m_statements->rows(QStringLiteral("T_BillDetail"), QStringLiteral("BillCode"), billCode);
    // Kept when either the bill or only its lines remain; the customer name then comes from the
    // bill row, or stays empty.
    if (bill.rows.isEmpty() && lines.rows.isEmpty())
        return;
    const QString customer = bill.rows.isEmpty() ? QString() : bill.text(0, QStringLiteral("CustName"));
    const QString title = QStringLiteral("%1 %2 (%3)").arg(kindName(Kind::Bill), billCode, customer)
                          + tookAlong({{lines.rows.size(), QStringLiteral("条明细")}});
    store(Kind::Bill, title, itemRows({&bill, &lines}));
}

// ---------------------------------------------------------------- the list

QList<Item> items(Connection &connection)
{
    QList<Item> found;
    // A database without the bin table gives an empty list instead of an error.
    if (!connection.isTable(QStringLiteral("T_Recycle")))
        return found;
    Statement select(connection, engineSql(connection, QStringLiteral("select RecycleID, Kind, Title, F_User, DeletedAt from T_Recycle "
                                                                      "order by DeletedAt desc, RecycleID desc")));
    while (select.step())
        found.append({select.value(0).toLongLong(), select.value(1).toString(), select.value(2).toString(),
                      select.value(3).toString(), select.value(4).toString()});
    return found;
}

int purgeBefore(Connection &connection, const QDateTime &cutoff)
{
    // Read-only connections and databases without the bin report 0 removed.
    if (connection.isReadOnly() || !connection.isTable(QStringLiteral("T_Recycle")))
        return 0;
    // DeletedAt is compared against the cutoff text in TimeFormat.
    Statement remove(connection, engineSql(connection, QStringLiteral("delete from T_Recycle where DeletedAt<:Cutoff")));
    remove.bind(1, cutoff.toString(TimeFormat));
    remove.step();
    return connection.changes();
}

int empty(Connection &connection)
{
    if (!connection.isTable(QStringLiteral("T_Recycle")))
        return 0;
    // Unlike purgeBefore, the read-only state is not checked here; the count is whatever exec
    // reports.
    return connection.exec(engineSql(connection, QStringLiteral("delete from T_Recycle")));
}

// ---------------------------------------------------------------- restoring

namespace {

// Puts the rows of one item back, giving codes taken meanwhile fresh ones.
class Restorer
{
public:
    Restorer(Connection &connection, const QDate &today) : m_connection(connection), m_today(today) {}

    // Codes are renewed and owning customers checked before any insert, so a refusal comes before
    // anything is written. A customer item renews customer codes and then bill codes; a bill
    // checks its customer and renews its number; contacts and schedules only check their customer;
    // goods renew their code.
    void run(const QString &kind, QList<TableRows> &tables)
    {
        if (kind == kindName(Kind::Customer))
            renewCustomerCodes(tables);
        else if (kind == kindName(Kind::Contact) || kind == kindName(Kind::Schedule))
            requireCustomer(tables, kind);
        if (kind == kindName(Kind::Bill))
            requireCustomer(tables, kind);
        if (kind == kindName(Kind::Customer) || kind == kindName(Kind::Bill))
            renewBillCodes(tables);
        if (kind == kindName(Kind::Goods))
            renewGoodsCode(tables);
        if (kind == kindName(Kind::Contact))
            keepOneMainContact(tables);
        for (const TableRows &rows : std::as_const(tables))
            insert(rows);
    }

    QStringList changes() const { return m_changes; }

private:
    bool exists(const QString &table, const QString &column, const QVariant &value)
    {
        // Prepares a new statement on every call.
        Statement select(m_connection, engineSql(m_connection, QStringLiteral("select 1 from %1 where %2=:Value").arg(table, column)));
        select.bind(1, value);
        return select.step();
    }

    // Returns a pointer into tables; it stays valid only while the list is not resized.
    static TableRows *find(QList<TableRows> &tables, const QString &table)
    {
        for (TableRows &rows : tables)
            if (rows.table.compare(table, Qt::CaseInsensitive) == 0)
                return &rows;
        return nullptr;
    }

    // Replaces `from` by `to` in the column of every table that has it (compared as text:
    // a schedule keeps its customer code as text, a customer as a number).
    static void carry(QList<TableRows> &tables, const QString &column, const QVariant &from, const QVariant &to)
    {
        const QString old = from.toString();
        for (TableRows &rows : tables) {
            const int i = rows.column(column);
            if (i < 0)
                continue;
            for (auto &row : rows.rows)
                if (!row.at(i).isNull() && row.at(i).toString() == old)
                    row[i] = row.at(i).typeId() == QMetaType::QString ? QVariant(to.toString()) : to;
        }
    }

    // Every item of this kind needs its customer row, and itemRows leaves out empty tables, so an
    // item kept without one is refused here. Each stored customer code already in use is replaced
    // in every table entry by Customers::nextCode.
    void renewCustomerCodes(QList<TableRows> &tables)
    {
        TableRows *customers = find(tables, QStringLiteral("custom"));
        if (!customers)
            throw DbError(QStringLiteral("回收站中的这一项没有客户记录,不能恢复。"));
        for (int row = 0; row < customers->rows.size(); ++row) {
            const QVariant code = customers->value(row, QStringLiteral("CustCode"));
            if (code.isNull() || !exists(QStringLiteral("custom"), QStringLiteral("CustCode"), code))
                continue;
            const qint64 fresh = Customers::nextCode(&m_connection);
            carry(tables, QStringLiteral("CustCode"), code, fresh);
            m_changes.append(QStringLiteral("客户编号 %1 已被占用,改用新编号 %2").arg(code.toString()).arg(fresh));
        }
    }

    void requireCustomer(const QList<TableRows> &tables, const QString &kind)
    {
        for (const TableRows &rows : tables) {
            const int i = rows.column(QStringLiteral("CustCode"));
            // Bill lines are skipped; rows with an empty or null code need no customer.
            if (i < 0 || rows.table.compare(QStringLiteral("T_BillDetail"), Qt::CaseInsensitive) == 0)
                continue;
            for (const auto &row : rows.rows) {
                if (row.at(i).isNull() || row.at(i).toString().isEmpty())
                    continue;
                if (!exists(QStringLiteral("custom"), QStringLiteral("CustCode"), row.at(i)))
                    throw DbError(QStringLiteral("这条%1所属的客户已不存在(客户编号 %2),请先恢复该客户。")
                                      .arg(kind, row.at(i).toString()));
            }
        }
    }

    // Bills::nextNumber reads the database, where these bills are not yet inserted, so two bills
    // in one item could get the same number. m_given remembers the numbers given in this restore,
    // and numberAfter steps past them. carry changes the number in both T_Bill and T_BillDetail.
    void renewBillCodes(QList<TableRows> &tables)
    {
        TableRows *bills = find(tables, QStringLiteral("T_Bill"));
        if (!bills)
            return;
        for (int row = 0; row < bills->rows.size(); ++row) {
            const QString code = bills->text(row, QStringLiteral("BillCode"));
            if (code.isEmpty() || !exists(QStringLiteral("T_Bill"), QStringLiteral("BillCode"), code))
                continue;
            QString fresh = Bills::nextNumber(&m_connection, m_today);
            while (m_given.contains(fresh))
                fresh = Bills::numberAfter(Bills::numberPrefix(m_today), fresh);
            m_given.insert(fresh);
            carry(tables, QStringLiteral("BillCode"), code, fresh);
            m_changes.append(QStringLiteral("单据号 %1 已被占用,改用新单号 %2").arg(code, fresh));
        }
    }

    // Only the first goods row is looked at. A taken code gets the first free suffix from -2 up:
    // if A01 and A01-2 are taken, A01-3 is used.
    void renewGoodsCode(QList<TableRows> &tables)
    {
        TableRows *goods = find(tables, QStringLiteral("T_Goods"));
        if (!goods || goods->rows.isEmpty())
            return;
        const QString code = goods->text(0, QStringLiteral("GoodsCode"));
        if (code.isEmpty() || !exists(QStringLiteral("T_Goods"), QStringLiteral("GoodsCode"), code))
            return;
        QString fresh;
        for (int n = 2;; ++n) {
            fresh = QStringLiteral("%1-%2").arg(code).arg(n);
            if (!exists(QStringLiteral("T_Goods"), QStringLiteral("GoodsCode"), fresh))
                break;
        }
        carry(tables, QStringLiteral("GoodsCode"), code, fresh);
        m_changes.append(QStringLiteral("商品编号 %1 已被占用,改用新编号 %2").arg(code, fresh));
    }

    // A contact that was the main one comes back as an ordinary one when its customer has
    // chosen another main contact meanwhile.
    void keepOneMainContact(QList<TableRows> &tables)
    {
        TableRows *contacts = find(tables, QStringLiteral("contact"));
        if (!contacts)
            return;
        const int main = contacts->column(QStringLiteral("MainContact"));
        if (main < 0)
            return;
        for (int row = 0; row < contacts->rows.size(); ++row) {
            // Only rows marked as main are checked, each with a new statement, against the
            // contacts now in the database for the same customer code.
            if (!contacts->rows.at(row).at(main).toBool())
                continue;
            Statement select(m_connection, engineSql(m_connection, QStringLiteral("select 1 from contact where CustCode=:CustCode "
                                                                                  "and MainContact<>0")));
            select.bind(1, contacts->value(row, QStringLiteral("CustCode")));
            if (select.step())
                contacts->rows[row][main] = false;
        }
    }

    // At most two statements are prepared per table, lazily: one that writes the stored key and
    // one that lets the table number the row. Parameters are bound in column order, skipping the
    // key when it is left out. SearchKeys::rowWritten is told of each row under the key it ended
    // up with.
    void insert(const TableRows &rows)
    {
        if (rows.rows.isEmpty())
            return;
        // The autonumber key goes back where it is free (it always is unless rows were
        // written with their keys from outside); otherwise the table gives a new one.
        const QString key = keyColumn(rows.table);
        const int keyIndex = key.isEmpty() ? -1 : rows.column(key);
        const auto statementFor = [&](bool withKey) {
            QStringList names, parameters;
            for (int i = 0; i < rows.columns.size(); ++i) {
                if (i == keyIndex && !withKey)
                    continue;
                names.append(m_connection.quoteName(rows.columns.at(i)));
                parameters.append(QStringLiteral(":P%1").arg(i));
            }
            return std::make_unique<Statement>(m_connection,
                                               engineSql(m_connection, QStringLiteral("insert into %1 (%2) values (%3)")
                                                                           .arg(rows.table, names.join(QLatin1Char(',')),
                                                                                parameters.join(QLatin1Char(',')))));
        };
        std::unique_ptr<Statement> withKey, withoutKey;
        for (const auto &row : rows.rows) {
            // For example, a stored ContactID 40 that is free goes back as 40; if 40 is taken, or
            // the key is null, the row gets the table's next number from lastInsertId.
            const bool keyFree = keyIndex >= 0 && !row.at(keyIndex).isNull() && !exists(rows.table, key, row.at(keyIndex));
            auto &statement = keyFree ? withKey : withoutKey;
            if (!statement)
                statement = statementFor(keyFree);
            statement->reset();
            int parameter = 1;
            for (int i = 0; i < row.size(); ++i)
                if (i != keyIndex || keyFree)
                    statement->bind(parameter++, row.at(i));
            statement->step();
            const QVariant id = keyFree ? row.at(keyIndex) : QVariant(m_connection.lastInsertId());
            SearchKeys::rowWritten(m_connection, rows.table, id);
        }
    }

    // Looked up in Schema::identityColumns; when the table has no autonumber column, every stored
    // column is inserted as it stands.
    static QString keyColumn(const QString &table)
    {
        for (const auto &identity : Schema::identityColumns())
            if (identity.table.compare(table, Qt::CaseInsensitive) == 0)
                return identity.column;
        return {};
    }

    Connection &m_connection;
    QDate m_today;
    // One text per changed code, appended to the restore message for the operator.
    QStringList m_changes;
    // Bill numbers already handed out during this restore.
    QSet<QString> m_given;
};

} // namespace

RestoreResult restore(Connection &connection, qint64 itemId, const QDate &today)
{
    Statement select(connection, engineSql(connection, QStringLiteral("select Kind, Title, Rows from T_Recycle where RecycleID=:Id")));
    select.bind(1, itemId);
    if (!select.step())
        throw DbError(QStringLiteral("回收站中已没有这一项。"));
    const QString kind = select.value(0).toString();
    const QString title = select.value(1).toString();
    // Text that is not valid JSON gives an empty document and so no tables, which is reported as
    // damage below.
    const QJsonDocument document = QJsonDocument::fromJson(select.value(2).toString().toUtf8());
    select.reset();
    QList<TableRows> tables;
    for (const QJsonValue &table : document.object().value(QStringLiteral("tables")).toArray())
        tables.append(TableRows::fromJson(table.toObject()));
    if (tables.isEmpty())
        throw DbError(QStringLiteral("回收站中的这一项已损坏,不能恢复。"));

    Restorer restorer(connection, today);
    // Inserting the rows and removing the item share one transaction. On any failure both are
    // rolled back, so no rows are half restored and the item stays in the bin; the error is then
    // rethrown.
    connection.begin();
    try {
        restorer.run(kind, tables);
        Statement remove(connection, engineSql(connection, QStringLiteral("delete from T_Recycle where RecycleID=:Id")));
        remove.bind(1, itemId);
        remove.step();
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
    RestoreResult result;
    // The message gives the title, followed by one line for each code that had to change.
    result.message = QStringLiteral("已恢复: ") + title;
    for (const QString &change : restorer.changes())
        result.message += QLatin1Char('\n') + change;
    return result;
}

} // namespace RecycleBin
