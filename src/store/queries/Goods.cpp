/*
 * Builds and runs the statements on goods and their categories. Each function opens a Dataset
 * through Run or runs one statement, with every typed value bound as a parameter. The search goes
 * in two steps: searchStatement() writes the conditions and their parameter names, then
 * openSearch() binds only the parameters that statement names and opens it.
 */
#include "Goods.h"
#include "Run.h"
#include "store/Dataset.h"
#include "store/SearchKeys.h"

namespace Goods {

void openAll(Dataset &query)
{
    Run::open(query, QStringLiteral("select * from T_Goods"));
}

void openCategory(Dataset &query, const QString &categoryCode)
{
    // The trailing % makes this a prefix match, so category "01" also lists goods of "0102" and
    // "010203".
    Run::open(query, QStringLiteral("Select * from T_Goods where category like :Category"),
              {{"Category", QString(categoryCode + QLatin1Char('%'))}});
}

QString searchStatement(const SearchTexts &texts, SearchStyle style, bool pinyin)
{
    // The picker's form gives "GoodsCode like:Code", with no blank before the parameter.
    const QString like = style == SearchStyle::Search ? QStringLiteral(" like ") : QStringLiteral(" like");
    QStringList conditions;
    // Only non-empty texts add a condition, so openSearch() binds exactly the parameters named
    // here.
    if (!texts.code.isEmpty())
        conditions.append(QStringLiteral("(GoodsCode") + like + QStringLiteral(":Code)"));
    if (!texts.name.isEmpty()) {
        // A name typed in Latin letters also matches by its pinyin.
        if (pinyin && !SearchKeys::pinyinPattern(texts.name).isEmpty())
            conditions.append(QStringLiteral("(GoodsName") + like + QStringLiteral(":Name or ")
                              + SearchKeys::pinyinCondition(SearchKeys::Keyed::Goods, QStringLiteral("GoodsName"),
                                                            QStringLiteral("T_Goods"), QStringLiteral("NamePinyin"))
                              + QLatin1Char(')'));
        else
            conditions.append(QStringLiteral("(GoodsName") + like + QStringLiteral(":Name)"));
    }
    if (!texts.unit.isEmpty())
        conditions.append(QStringLiteral("(GoodsUnit") + like + QStringLiteral(":Unit)"));
    // With no condition left the statement has no where clause at all and lists every goods.
    if (conditions.isEmpty())
        return QStringLiteral("select * from T_Goods");
    // Each condition is wrapped in parentheses, so the "AND" joins them with no blanks, e.g.
    // "(GoodsCode like :Code)AND(GoodsUnit like :Unit)".
    return QStringLiteral("select * from [T_Goods] where ") + conditions.join(QStringLiteral("AND"));
}

void openSearch(Dataset &query, const SearchTexts &texts, SearchStyle style)
{
    query.close();
    // Without a connection, or without the search keys in the database, the pinyin branch is never
    // written.
    const bool pinyin = query.connection() && SearchKeys::present(*query.connection());
    query.setSql(searchStatement(texts, style, pinyin));
    const auto bind = [&query](const char *name, const QString &text) {
        // Empty texts are skipped because their parameter is not in the statement; the others are
        // wrapped as %text% to match anywhere.
        if (!text.isEmpty())
            query.setParameter(QString::fromLatin1(name), QString(QLatin1Char('%') + text + QLatin1Char('%')));
    };
    bind("Code", texts.code);
    bind("Name", texts.name);
    bind("Unit", texts.unit);
    // The pinyin pattern is bound only when the statement actually names :NamePinyin, which
    // happens only on the pinyin branch of searchStatement().
    if (query.sql().contains(QLatin1String(":NamePinyin")))
        query.setParameter(QStringLiteral("NamePinyin"), SearchKeys::pinyinPattern(texts.name));
    query.open();
}

bool codeExists(Connection *connection, const QString &code)
{
    Dataset query(connection);
    Run::open(query, QStringLiteral("select * from T_Goods where GoodsCode=:GoodsCode"), {{"GoodsCode", code}});
    // Any row at all counts as a match.
    return !query.isEmpty();
}

int renameInBillLines(Connection *connection, const QString &oldCode, const QString &newCode)
{
    return Run::exec(*connection, QStringLiteral("update T_BillDetail set GoodsCode=:NewCode where GoodsCode=:OldCode"),
                     {{"NewCode", newCode}, {"OldCode", oldCode}});
}

QString categoryName(Connection *connection, const QString &categoryCode)
{
    Dataset query(connection);
    Run::open(query, QStringLiteral("select * from Goods_Category where Code=:Code"), {{"Code", categoryCode}});
    return query.text(QStringLiteral("Name"));
}

QStringList units(Connection *connection)
{
    Dataset query(connection);
    Run::open(query, QStringLiteral("select * from T_Other where cataid='Units'"));
    QStringList names;
    // The list's second column holds the value.
    for (int row = 0; row < query.recordCount(); ++row)
        names.append(query.value(row, 1).toString());
    return names;
}

} // namespace Goods
