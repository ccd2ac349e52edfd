/*
 * Helpers for category codes, which take two decimal digits per level, and propose, which finds
 * the next free code for a new child or sibling. Each look-up goes through run, which closes the
 * caller's Dataset, gives it new SQL and an optional prefix parameter, and opens it again, so only
 * the last result stays on it. Every query that nextAfterLast reads is ordered by code, and
 * nextAfterLast is called only when the result has rows. A nullopt code in the Proposal means the
 * current code is kept.
 */
#include "CategoryCode.h"
#include "Dataset.h"
#include "store/queries/Run.h"

namespace CategoryCode {

int codeLevel(const QString &pattern, const QString &code)
{
    // An empty pattern or code has no level.
    if (pattern.isEmpty() || code.isEmpty())
        return -1;
    int sum = 0;
    // With pattern "222222222" and code "0301" the sums run 2, 4, giving level 2; "030" never
    // matches a sum and gives -1.
    for (int i = 0; i < pattern.size(); ++i) {
        sum += pattern.at(i).digitValue();
        if (sum == code.size())
            return i + 1;
    }
    return -1;
}

QString padCode(qint64 v)
{
    QString text = QString::number(v);
    // 7 gives "07", 102 gives "0102", 12 stays "12".
    if (text.size() % 2 != 0)
        text.prepend(QLatin1Char('0'));
    return text;
}

QString nodeCode(const QString &nodeText)
{
    const int dash = nodeText.indexOf(QLatin1Char('-'));
    // "0301-Tools" gives "0301"; text with no dash is returned whole.
    return dash < 0 ? nodeText : nodeText.left(dash);
}

// prefix: bound as :Prefix followed by "%" (codes starting with it); null for none.
static void run(Dataset &query, const QString &sql, const QString &prefix = QString())
{
    query.close();
    query.setSql(sql);
    if (!prefix.isNull())
        query.setParameter(QStringLiteral("Prefix"), QString(prefix + QLatin1Char('%')));
    query.open();
}

// The greatest code of the (code-ordered) rows plus one, padded.
static QString nextAfterLast(Dataset &query)
{
    // The last row holds the greatest code: "0199" becomes 199 + 1 = 200, padded to "0200".
    const QString last = query.value(query.recordCount() - 1, query.checkedFieldIndex(QStringLiteral("code"))).toString();
    return padCode(last.trimmed().toLongLong() + 1);
}

Proposal propose(Dataset &query, const QString &table, const QString &current, bool addChild)
{
    // A blank current code is treated as the one-character "0", so n is 1 and the root case below
    // applies.
    const QString c = current.trimmed().isEmpty() ? QStringLiteral("0") : current;
    const int n = int(c.size());
    // The table name is checked as an identifier because it goes into the query text.
    const QString from = QStringLiteral("select * from ") + Run::requireIdentifier(table, QStringLiteral("表名"));

    run(query, from);
    if (query.isEmpty())
        return {QStringLiteral("01"), true};

    if (n == 1) {
        // A top-level code is two characters long.
        run(query, from + QStringLiteral(" where len(code)=2 order by code"));
        return {query.isEmpty() ? padCode(1) : nextAfterLast(query)};
    }
    if (addChild) {
        run(query, from + QStringLiteral(" where code like :Prefix order by code"), c);
        // One match is the node itself, so its first child gets suffix 01: "03" gives "0301".
        if (query.recordCount() == 1)
            return {c + QStringLiteral("01")};
        if (query.recordCount() > 1) {
            // Looks only at direct children, whose codes are two characters longer.
            run(query, from + QStringLiteral(" where len(code)=") + QString::number(n + 2)
                           + QStringLiteral(" and code like :Prefix order by code"), c);
            return {query.isEmpty() ? c + QStringLiteral("01") : nextAfterLast(query)};
        }
        // No row starts with the code: nothing is proposed.
        return {};
    }
    run(query, from + QStringLiteral(" where len(code)=") + QString::number(n) + QStringLiteral(" order by code"));
    if (query.isEmpty())
        return {};
    // Falls back to the highest code of this length under any parent.
    QString proposal = nextAfterLast(query);
    if (query.recordCount() > 1) {
        run(query, from + QStringLiteral(" where len(code)=") + QString::number(n)
                       + QStringLiteral(" and code like :Prefix order by code"), c.left(n - 2));
        if (!query.isEmpty())
            proposal = nextAfterLast(query);
    }
    return {proposal};
}

} // namespace CategoryCode
