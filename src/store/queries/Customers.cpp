/*
 * Builds and runs the customer statements. These cover the browser's lists narrowed through
 * OperatorScope, the combined search assembled from the filled criteria and their parameters, the
 * detail pages that bind :CustCode from the master, lookups for the customer editor, and updates
 * that carry a changed code or name to contacts and schedules. The local helpers openScoped, run
 * and execute set the SQL and bind parameters on a dataset; openScoped leaves opening to its
 * caller so more parameters can be bound first. Customer codes travel as stored QVariants and are
 * compared through isWholeCode and sameCode.
 */
#include "Customers.h"
#include "store/History.h"
#include "Run.h"
#include "ColumnChoice.h"
#include "store/Connection.h"
#include "store/Dataset.h"
#include "store/SearchKeys.h"

namespace Customers {

namespace {

const QString CustCode = QStringLiteral("CustCode");

// Sets the narrowed statement and binds the owner but does not open, so callers can add their own
// parameters (Category, Pattern, Code0…) before open().
void openScoped(Dataset &query, const OperatorScope &scope, const QString &statement)
{
    query.setSql(scope.narrow(statement));
    scope.bindOwner(query);
}

// A statement of one row and one column, or a list of rows, run on a scratch dataset.
Dataset &run(Dataset &scratch, const QString &statement, const QVariantMap &parameters = {})
{
    // Returns the scratch dataset itself, so a caller can test isEmpty() or read a value in the
    // same expression, as codeTaken does.
    scratch.setSql(statement);
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        scratch.setParameter(it.key(), it.value());
    scratch.open();
    return scratch;
}

int execute(Connection *connection, const QString &statement, const QVariantMap &parameters)
{
    // Uses its own scratch dataset and returns what Dataset::execute returns; setMainContact and
    // setCategory pass that value on as the number of changed rows.
    Dataset scratch(connection);
    scratch.setSql(statement);
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        scratch.setParameter(it.key(), it.value());
    return scratch.execute();
}

} // namespace

// ---------------------------------------------------------------- the customer list

void openList(Dataset &query, const OperatorScope &scope)
{
    openScoped(query, scope, QStringLiteral("Select * from Custom"));
    query.open();
}

void openOwn(Dataset &query, const QString &operatorName)
{
    openList(query, OperatorScope{operatorName, false});
}

int countInScope(Connection *connection, const OperatorScope &scope)
{
    Dataset scratch(connection);
    openScoped(scratch, scope, QStringLiteral("Select count(*) as Total from Custom"));
    scratch.open();
    // count(*) yields a single row, which is read by position at row 0, column 0.
    return scratch.value(0, 0).toInt();
}

void openFirstHundred(Dataset &query, const OperatorScope &scope)
{
    openScoped(query, scope, QStringLiteral("Select top 100 * from Custom"));
    query.open();
}

void openCategory(Dataset &query, const OperatorScope &scope, const QString &categoryCode)
{
    openScoped(query, scope, QStringLiteral("Select * from custom where category like :Category"));
    // This is a prefix match: code "01" becomes "01%", which catches the category itself and every
    // code beneath it, such as "0101".
    query.setParameter(QStringLiteral("Category"), QString(categoryCode + QLatin1Char('%')));
    query.open();
}

void openMatching(Dataset &query, const OperatorScope &scope, const QString &column, const QString &key)
{
    // The column is spliced into the SQL text rather than bound, so it is checked as an identifier
    // before anything else is built.
    Run::requireIdentifier(column, QStringLiteral("列名"));
    // A name typed in Latin letters also matches by its pinyin (bjhx, beijing).
    const QString pinyin = query.connection() && SearchKeys::present(*query.connection())
        ? SearchKeys::pinyinPattern(key) : QString();
    // Without the search keys, or when the key yields no pinyin pattern, only the plain like
    // condition is used.
    const QString byPinyin = pinyin.isEmpty()
        ? QString() : SearchKeys::pinyinCondition(SearchKeys::Keyed::Customers, column, QStringLiteral("custom"),
                                                 QStringLiteral("Pinyin"));
    const QString plain = column + QStringLiteral(" like :Pattern");
    // The or is parenthesised so that it stays a single condition next to whatever narrow adds to
    // the statement.
    openScoped(query, scope, QStringLiteral("Select * from custom where ")
                                 + (byPinyin.isEmpty() ? plain : QLatin1Char('(') + plain + QStringLiteral(" or ") + byPinyin + QLatin1Char(')')));
    query.setParameter(QStringLiteral("Pattern"), QString(QLatin1Char('%') + key + QLatin1Char('%')));
    if (!byPinyin.isEmpty())
        query.setParameter(QStringLiteral("Pinyin"), pinyin);
    query.open();
}

void openByCodes(Dataset &query, const OperatorScope &scope, const QVariantList &codes)
{
    // An empty in () list is not valid SQL, so an empty list of codes opens the always-empty list
    // instead.
    if (codes.isEmpty()) {
        openNone(query);
        return;
    }
    QStringList placeholders;
    // One placeholder is made per code, so each code binds as stored rather than being formatted
    // into the text; three codes give in (:Code0,:Code1,:Code2).
    for (qsizetype i = 0; i < codes.size(); ++i)
        placeholders.append(QStringLiteral(":Code%1").arg(i));
    openScoped(query, scope,
               QStringLiteral("select * from Custom where CustCode in (") + placeholders.join(QLatin1Char(','))
                   + QLatin1Char(')'));
    for (qsizetype i = 0; i < codes.size(); ++i)
        query.setParameter(QStringLiteral("Code%1").arg(i), codes.at(i));
    query.open();
}

void openNone(Dataset &query)
{
    // No row can satisfy CustID>0 and CustID<0, so the dataset opens with the table's columns and
    // no records.
    query.setSql(QStringLiteral("select * from Custom where CustID>0 and CustID<0"));
    query.open();
}

void openAll(Dataset &query)
{
    query.setSql(QStringLiteral("select * from custom"));
    query.open();
}

// ---------------------------------------------------------------- the combined search

QStringList searchConditions(const Search &search, QVariantMap *parameters)
{
    QStringList conditions;
    // add appends the condition and stores its value only when the caller passed a map, so the
    // conditions can be built without collecting parameters.
    auto add = [&](const QString &condition, const QString &name, const QVariant &value) {
        conditions.append(condition);
        if (parameters)
            parameters->insert(name, value);
    };
    // Empty text adds nothing; any other text, blanks included, is bound as "%text%".
    auto contains = [&](const char *column, const char *name, const QString &text) {
        if (text.isEmpty())
            return;
        const QString parameter = QString::fromLatin1(name);
        add(QLatin1Char('(') + QLatin1String(column) + QStringLiteral(" like :") + parameter + QLatin1Char(')'),
            parameter, QString(QLatin1Char('%') + text + QLatin1Char('%')));
    };
    if (!search.category.isEmpty())
        add(QStringLiteral("(category like :Category)"), QStringLiteral("Category"),
            QString(search.category + QLatin1Char('%')));
    // Pinyin is tried only when the criteria allow it and the company yields a pattern; otherwise
    // the company is a plain contains-match.
    const QString companyPinyin = search.byPinyin ? SearchKeys::pinyinPattern(search.company) : QString();
    if (!companyPinyin.isEmpty()) {
        // A company typed in Latin letters also matches by its pinyin.
        add(QStringLiteral("(company like :Company or ")
                + SearchKeys::pinyinCondition(SearchKeys::Keyed::Customers, QStringLiteral("Company"),
                                              QStringLiteral("custom"), QStringLiteral("CompanyPinyin"))
                + QLatin1Char(')'),
            QStringLiteral("Company"), QString(QLatin1Char('%') + search.company + QLatin1Char('%')));
        // The second parameter, CompanyPinyin, is inserted here because add stores only one value
        // per condition.
        if (parameters)
            parameters->insert(QStringLiteral("CompanyPinyin"), companyPinyin);
    } else {
        contains("company", "Company", search.company);
    }
    contains("address", "Address", search.address);
    contains("postcode", "Postcode", search.postcode);
    contains("custtype", "CustType", search.custType);
    contains("country", "Country", search.country);
    contains("province", "Province", search.province);
    contains("CustFrom", "CustFrom", search.custFrom);
    contains("city", "City", search.city);
    contains("introduce", "Introduce", search.introduce);
    contains("tel", "Tel", search.tel);
    contains("fax", "Fax", search.fax);
    contains("url", "Url", search.url);
    contains("email", "Email", search.email);
    // Both dates are inclusive bounds on Adddate, and either one may be given without the other.
    if (search.addedFrom)
        add(QStringLiteral("([Adddate]>=:AddedFrom)"), QStringLiteral("AddedFrom"), *search.addedFrom);
    if (search.addedTo)
        add(QStringLiteral("([Adddate]<=:AddedTo)"), QStringLiteral("AddedTo"), *search.addedTo);
    if (!search.salesman.isEmpty())
        add(QStringLiteral("(F_User=:Salesman)"), QStringLiteral("Salesman"), search.salesman);
    contains("income", "Income", search.income);
    return conditions;
}

QString searchStatement(const Search &search, QVariantMap *parameters)
{
    const QStringList conditions = searchConditions(search, parameters);
    if (conditions.isEmpty())
        return {};
    // The conditions are joined with "AND" and no spaces; because each condition begins and ends
    // with a parenthesis, the result reads as "(a)AND(b)".
    return QStringLiteral("select * from [custom] where ") + conditions.join(QStringLiteral("AND"))
           + QStringLiteral("  ORDER BY CustID");
}

bool openSearch(Dataset &query, const Search &search)
{
    QVariantMap parameters;
    Search criteria = search;
    // Pinyin is switched off on a copy of the criteria when the dataset has no connection or the
    // database lacks the search keys, so searchConditions does not have to check for them.
    criteria.byPinyin = search.byPinyin && query.connection() && SearchKeys::present(*query.connection());
    const QString statement = searchStatement(criteria, &parameters);
    // When nothing is filled, the query keeps its previous SQL and parameters and is not opened.
    if (statement.isEmpty())
        return false;
    query.setSql(statement);
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        query.setParameter(it.key(), it.value());
    query.open();
    return true;
}

// ---------------------------------------------------------------- detail pages

void openSchedules(Dataset &query, const OperatorScope &scope)
{
    // CustCode is not bound here; according to the header it follows the master's current
    // customer.
    openScoped(query, scope, QStringLiteral("Select * From T_Schedule where CustCode=:CustCode"));
    query.open();
}

void openBills(Dataset &query)
{
    // Unlike schedules, the bills are not narrowed to the operator's scope.
    query.setSql(QStringLiteral("select * from T_Bill where CustCode=:CustCode"));
    query.open();
}

void openBillLines(Dataset &query)
{
    query.setSql(QStringLiteral("select * from S_BillDetail where CustCode=:CustCode"));
    query.open();
}

// ---------------------------------------------------------------- codes

bool isWholeCode(const QVariant &storedCode)
{
    // Only integer types count as whole, so a double such as 5.0 or the text "5" is not a whole
    // code.
    switch (storedCode.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool sameCode(const QVariant &a, const QVariant &b)
{
    // A null on either side never matches, not even another null.
    if (a.isNull() || b.isNull())
        return false;
    // Whole codes of different integer types compare by value, so int 5 equals qint64 5; a whole
    // code never equals a non-whole one such as "5" or 5.0.
    if (isWholeCode(a) || isWholeCode(b))
        return isWholeCode(a) && isWholeCode(b) && a.toLongLong() == b.toLongLong();
    // For any other pair, both the type and the value must match.
    return a.typeId() == b.typeId() && a == b;
}

// ---------------------------------------------------------------- values

qint64 nextCode(Connection *connection)
{
    Dataset scratch(connection);
    run(scratch, QStringLiteral("select max(CustCode) as T_Code from Custom"));
    return scratch.integer(QStringLiteral("T_Code")) + 1; // no customers yet: 0 + 1
}

bool codeTaken(Connection *connection, qint64 code)
{
    Dataset scratch(connection);
    return !run(scratch, QStringLiteral("select * from Custom where CustCode=:CustCode"), {{CustCode, code}}).isEmpty();
}

bool nameTaken(Connection *connection, const QString &company)
{
    Dataset scratch(connection);
    return !run(scratch, QStringLiteral("select * from Custom where Company=:Company"),
                {{QStringLiteral("Company"), company}})
                .isEmpty();
}

QString categoryName(Connection *connection, const QString &categoryCode)
{
    Dataset scratch(connection);
    run(scratch, QStringLiteral("Select * from Cust_Category where Code=:Code"), {{QStringLiteral("Code"), categoryCode}});
    // When no category matches, the result is an empty string rather than a value read from a
    // missing record.
    return scratch.isEmpty() ? QString() : scratch.text(QStringLiteral("Name"));
}

QStringList salesmen(Connection *connection)
{
    Dataset scratch(connection);
    run(scratch, QStringLiteral("select * from admin where IsUser=True"));
    QStringList names;
    for (int row = 0; row < scratch.recordCount(); ++row)
        names.append(Dataset::displayText(scratch.value(row, 1)));
    return names;
}

QVariantList codesOfCompany(Connection *connection, const QString &company)
{
    Dataset scratch(connection);
    run(scratch, QStringLiteral("Select * from custom where company=:Company"), {{QStringLiteral("Company"), company}});
    const int field = scratch.checkedFieldIndex(CustCode);
    QVariantList codes;
    // Every row adds its code as stored, nulls included, one entry per customer sharing the name.
    for (int row = 0; row < scratch.recordCount(); ++row)
        codes.append(scratch.value(row, field));
    return codes;
}

// ---------------------------------------------------------------- changes

void carryCode(Connection *connection, const QVariant &storedCode, qint64 newCode)
{
    // OldCode is bound as the stored value, so only the rows holding exactly that value move;
    // T_Bill is left untouched.
    const QVariantMap codes{{QStringLiteral("NewCode"), newCode}, {QStringLiteral("OldCode"), storedCode}};
    // These are two separate updates with no transaction of their own; the caller's transaction
    // keeps them together with the change to the customer row.
    execute(connection, QStringLiteral("Update Contact set CustCode=:NewCode where CustCode=:OldCode"), codes);
    execute(connection, QStringLiteral("Update T_Schedule set CustCode=:NewCode where CustCode=:OldCode"), codes);
}

void carryName(Connection *connection, const QVariant &code, const QString &oldName, const QString &newName)
{
    // Both the old name and the code must match, so rows of another customer with the same company
    // name are left as they are.
    const QVariantMap values{{QStringLiteral("NewName"), newName}, {QStringLiteral("OldName"), oldName}, {CustCode, code}};
    execute(connection, QStringLiteral("Update Contact set Company=:NewName where Company=:OldName and CustCode=:CustCode"),
            values);
    execute(connection,
            QStringLiteral("Update T_Schedule set Company=:NewName where Company=:OldName and CustCode=:CustCode"), values);
}

int setMainContact(Connection *connection, const QVariant &code, const QString &name)
{
    return execute(connection, QStringLiteral("update custom set MainContact=:Name where CustCode=:CustCode"),
                   {{QStringLiteral("Name"), name}, {CustCode, code}});
}

int setCategory(Connection *connection, const QVariant &code, const QString &categoryCode)
{
    // The old category goes into the history in the transaction of the change.
    const bool own = !connection->inTransaction();
    if (own)
        connection->begin();
    try {
        // The old category is read before the update so that the history can record both the old
        // and the new value.
        const QVariant old = Run::scalar(*connection, QStringLiteral("select Category from custom where CustCode=:CustCode"),
                                         {{"CustCode", code}});
        const int changed = execute(connection, QStringLiteral("Update Custom set Category=:Category where CustCode=:CustCode"),
                                    {{QStringLiteral("Category"), categoryCode}, {CustCode, code}});
        // History is written only when a row actually changed, so an unknown code leaves no entry.
        if (changed > 0)
            History::record(*connection, code, {}, {{QStringLiteral("Category"), old, categoryCode}});
        if (own)
            connection->commit();
        return changed;
    } catch (...) {
        if (own)
            connection->rollback();
        throw;
    }
}

} // namespace Customers
