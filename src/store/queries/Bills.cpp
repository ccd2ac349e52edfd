/*
 * Computes bill line amounts, the total of a bill's lines and the next bill number of a day, and
 * opens bill, line and customer queries through Run::open with named parameters. addLineAmount
 * registers lineAmountOf as the calculator of the money field, and linesTotal later sums that
 * field, so the field has to be added before the lines are opened. nextNumber reads the day's
 * greatest stored number and passes it to numberAfter.
 */
#include "Bills.h"
#include "Run.h"
#include "store/Dataset.h"

#include <cmath>

namespace Bills {

QVariant lineAmount(const QVariant &number, const QVariant &salePrice, const QVariant &discount)
{
    // Extended precision, then to the nearest 0.0001 with ties to even.
    const long double amount = static_cast<long double>(number.toDouble())
                               * static_cast<long double>(salePrice.toDouble())
                               * static_cast<long double>(discount.toDouble());
    // Scaling by 10000 lets nearbyintl round to four decimal places, with ties going to even under
    // the default rounding mode. For example, 2 × 1.23456 × 1 = 2.46912 becomes 2.4691.
    return double(std::nearbyintl(amount * 10000.0L) / 10000.0L);
}

QVariant lineAmountOf(const Dataset &lines, int row)
{
    return lineAmount(lines.value(row, lines.fieldIndex(QStringLiteral("Number"))),
                      lines.value(row, lines.fieldIndex(QStringLiteral("SalePrice"))),
                      lines.value(row, lines.fieldIndex(QStringLiteral("Discount"))));
}

double linesTotal(const Dataset &lines)
{
    const int money = lines.fieldIndex(QStringLiteral("money"));
    long double total = 0;
    for (int row = 0; row < lines.recordCount(); ++row)
        total += static_cast<long double>(lines.value(row, money).toDouble());
    // The sum is kept in long double and rounded once to cents. Lines of 1.0049 and 2.0049 sum to
    // 3.0098, which gives 3.01, whereas rounding each line first would give 3.00.
    return double(std::nearbyintl(total * 100.0L) / 100.0L);
}

void addLineAmount(Dataset &lines)
{
    lines.addCalculatedField(QStringLiteral("money"), FieldKind::Currency, &lineAmountOf);
}

QString numberPrefix(const QDate &day)
{
    return QStringLiteral("FH") + day.toString(QStringLiteral("yyyyMMdd"));
}

QString numberAfter(const QString &prefix, const QString &stored)
{
    qulonglong sequence = 0;
    if (!stored.isEmpty())
        sequence = stored.mid(prefix.size()).toULongLong();
    return prefix + QString::number(sequence + 1).rightJustified(4, QLatin1Char('0'));
}

QString nextNumber(Connection *connection, const QDate &day)
{
    const QString prefix = numberPrefix(day);
    // The day's numbers, greatest sequence first: a longer sequence is the greater one,
    // and among sequences of one length text order is numeric order.
    Dataset query(connection);
    // The prefix followed by % is bound as a parameter, so the like matches every sequence of that
    // day.
    Run::open(query, QStringLiteral("select top 1 BillCode from T_Bill where BillCode like :Prefix "
                                    "order by len(BillCode) desc, BillCode desc"),
              {{"Prefix", QString(prefix + QLatin1Char('%'))}});
    return numberAfter(prefix, query.text(QStringLiteral("BillCode")));
}

bool exists(Connection *connection, const QString &billCode)
{
    Dataset query(connection);
    // The code is trimmed before it is bound, so a code typed with surrounding blanks still finds
    // the bill; hasLine and openHeader bind their codes untrimmed.
    Run::open(query, QStringLiteral("select * from T_Bill where BillCode=:BillCode"), {{"BillCode", billCode.trimmed()}});
    return !query.isEmpty();
}

bool hasLine(Connection *connection, const QString &billCode, const QString &goodsCode)
{
    Dataset query(connection);
    Run::open(query, QStringLiteral("select * from T_BillDetail where BillCode=:BillCode and GoodsCode=:GoodsCode"),
              {{"BillCode", billCode}, {"GoodsCode", goodsCode}});
    return !query.isEmpty();
}

void openLines(Dataset &lines, const QString &billCode)
{
    // Without a number the parameter stays empty (null) and no line is found.
    const QVariant code = billCode.isEmpty() ? QVariant() : QVariant(billCode);
    Run::open(lines, QStringLiteral("select * from T_BillDetail where BillCode=:BillCode"), {{"BillCode", code}});
}

void openHeader(Dataset &header, const QString &billCode)
{
    Run::open(header, QStringLiteral("select * from T_Bill where BillCode=:BillCode"), {{"BillCode", billCode}});
}

void openCustomer(Dataset &customer, const QString &company)
{
    Run::open(customer, QStringLiteral("select * from Custom where Company=:Company"), {{"Company", company}});
}

} // namespace Bills
