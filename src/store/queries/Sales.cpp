/*
 * Builds and opens the sales-analysis query over S_BillDetail, and lists customer company names
 * for a name box. analysisStatement and openAnalysis must agree on which parameters exist:
 * condition() puts :Operator, :Customer or :GoodsCode in the statement only for a filter value
 * that is not empty, and openAnalysis binds exactly those. customerCompanies streams its single
 * column and uses the search-key pinyin condition only where those keys are present.
 */
#include "Sales.h"
#include "Run.h"
#include "store/Dataset.h"
#include "store/SearchKeys.h"

namespace Sales {

namespace {
// The parameter name is used only for a given value. An empty value turns into a like with only
// wildcards, which any row passes unless that column is NULL.
QString condition(const char *column, const char *parameter, const QString &value)
{
    const QString name = QString::fromLatin1(column);
    return value.isEmpty() ? QStringLiteral("(%1 like'%%')").arg(name)
                           : QStringLiteral("(%1=:%2)").arg(name, QLatin1String(parameter));
}
} // namespace

QString analysisStatement(const Filter &filter)
{
    const QStringList conditions = {
        QStringLiteral("(BillDate>=:DateFrom and BillDate<=:DateTo)"),
        condition("F_User", "Operator", filter.operatorName),
        condition("CustName", "Customer", filter.customer),
        condition("GoodsCode", "GoodsCode", filter.goodsCode),
    };
    // Each condition is in parentheses, so joining them with a bare "AND" still reads well, for
    // example "...)AND(F_User like'%%')AND(...".
    return QStringLiteral("select * from [S_BillDetail] where ") + conditions.join(QStringLiteral("AND"));
}

void openAnalysis(Dataset &query, const Filter &filter)
{
    query.close();
    query.setSql(analysisStatement(filter));
    query.setParameter(QStringLiteral("DateFrom"), filter.from);
    query.setParameter(QStringLiteral("DateTo"), filter.to);
    // These three bindings must match condition(): a parameter that is bound here but missing from
    // the statement, or the other way round, would not line up.
    if (!filter.operatorName.isEmpty())
        query.setParameter(QStringLiteral("Operator"), filter.operatorName);
    if (!filter.customer.isEmpty())
        query.setParameter(QStringLiteral("Customer"), filter.customer);
    if (!filter.goodsCode.isEmpty())
        query.setParameter(QStringLiteral("GoodsCode"), filter.goodsCode);
    query.open();
}

QStringList customerCompanies(Connection *connection, const QString &typed)
{
    // Streamed: the names are all that is wanted, no rows need keeping.
    Dataset query(connection);
    // With no search keys, or no pinyin pattern for the typed text, every company is listed
    // without an order.
    const QString pinyin = SearchKeys::present(*connection) ? SearchKeys::pinyinPattern(typed) : QString();
    if (pinyin.isEmpty()) {
        query.setSql(QStringLiteral("select Company from custom"));
    } else {
        // Latin letters typed pick the customers whose name has them or sounds so (bjhx).
        query.setSql(QStringLiteral("select Company from custom where (Company like :Pattern or ")
                     + SearchKeys::pinyinCondition(SearchKeys::Keyed::Customers, QStringLiteral("Company"),
                                                   QStringLiteral("custom"), QStringLiteral("Pinyin"))
                     + QStringLiteral(") order by CustID"));
        // The typed text is trimmed and wrapped in %, so "华信" matches any name that contains it.
        query.setParameter(QStringLiteral("Pattern"), QString(QLatin1Char('%') + typed.trimmed() + QLatin1Char('%')));
        query.setParameter(QStringLiteral("Pinyin"), pinyin);
    }
    QStringList names;
    // Nothing needs doing before the rows come. Each row adds its first column, trimmed.
    query.streamRows([] {}, [&names](const QList<QVariant> &values) { names.append(values.at(0).toString().trimmed()); });
    return names;
}

} // namespace Sales
