/*
 * Queries the Contact table in three ways: a customer's contacts narrowed to the operator's scope,
 * the distinct customer codes whose contacts contain a key in a chosen column, and the customer
 * code of a single contact.
 */
#include "Contacts.h"
#include "Run.h"
#include "ColumnChoice.h"
#include "store/Dataset.h"
#include "store/SearchKeys.h"

namespace Contacts {

void openOfCustomer(Dataset &query, const OperatorScope &scope)
{
    query.setSql(scope.narrow(QStringLiteral("Select * From Contact where CustCode=:CustCode")));
    scope.bindOwner(query);
    query.open();
}

QVariantList customerCodesMatching(Connection *connection, const QString &column, const QString &key)
{
    // The column is spliced into the SQL text rather than bound, so it is checked as an identifier
    // first; a name that fails the check throws before any statement runs.
    Run::requireIdentifier(column, QStringLiteral("列名"));
    Dataset rows(connection);
    // A name typed in Latin letters also matches by its pinyin.
    const QString pinyin = SearchKeys::present(*connection) ? SearchKeys::pinyinPattern(key) : QString();
    const QString byPinyin = pinyin.isEmpty()
        ? QString() : SearchKeys::pinyinCondition(SearchKeys::Keyed::Contacts, column, QStringLiteral("Contact"),
                                                 QStringLiteral("Pinyin"));
    const QString plain = column + QStringLiteral(" like :Pattern");
    // Grouping by CustCode returns each customer once, even when several of its contacts match.
    rows.setSql(QStringLiteral("select CustCode from Contact where ")
                + (byPinyin.isEmpty() ? plain : QLatin1Char('(') + plain + QStringLiteral(" or ") + byPinyin + QLatin1Char(')'))
                + QStringLiteral(" group by CustCode"));
    rows.setParameter(QStringLiteral("Pattern"), QString(QLatin1Char('%') + key + QLatin1Char('%')));
    if (!byPinyin.isEmpty())
        rows.setParameter(QStringLiteral("Pinyin"), pinyin);
    rows.open();
    QVariantList codes;
    // Rows with a null CustCode are skipped, so the list holds only contacts that belong to a
    // customer.
    for (int row = 0; row < rows.recordCount(); ++row)
        if (!rows.value(row, 0).isNull())
            codes.append(rows.value(row, 0));
    return codes;
}

void setCustomerCode(Connection *connection, const QVariant &contactId, const QVariant &code)
{
    Run::exec(*connection, QStringLiteral("update Contact set CustCode=:CustCode where ContactID=:ContactID"),
              {{"CustCode", code}, {"ContactID", contactId}});
}

} // namespace Contacts
