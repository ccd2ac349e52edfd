/*
 * Opens the customer and bill rows that the customer reports print. openCustomers and
 * openFirstCustomers take the dataset they are given, close it, give it a new statement and open
 * it again, so it always shows only the last call's rows. openLatestBill fills three datasets from
 * the bill with the highest BillID. allCustomerCodes gives a list of codes that can be passed
 * straight to openCustomers.
 */
#include "ReportRows.h"

#include "store/Dataset.h"
#include "Run.h"

namespace ReportRows {

bool openCustomers(Dataset &query, const QVariantList &codes, bool everyContact)
{
    if (codes.isEmpty())
        return false;
    // A long list of whole numbers is written out (the engine allows only so many bound
    // values); every other code is a bound value, so no text reaches the statement.
    QStringList items;
    QVariantList bound;
    for (const QVariant &code : codes) {
        bool whole = false;
        const qlonglong number = code.toString().trimmed().toLongLong(&whole);
        // A code that is not text is written as a number when its text parses whole. A text code
        // is written as a number only when its trimmed text is already the number's own spelling:
        // "42" gives 42, but "007" reads as 7, "7" differs from "007", so it is bound and its
        // leading zeros are kept.
        if (whole && code.typeId() != QMetaType::QString)
            items.append(QString::number(number));
        else if (whole && code.toString().trimmed() == QString::number(number))
            items.append(QString::number(number));
        else {
            // Placeholders are numbered by how many values are bound so far, so codes {5, "A1",
            // "B2"} give "5,:Code0,:Code1".
            items.append(QStringLiteral(":Code%1").arg(bound.size()));
            bound.append(code);
        }
    }
    const QString table = everyContact ? QStringLiteral("S_ViewCust") : QStringLiteral("Custom");
    query.close();
    query.setSql(QStringLiteral("select * from %1 where CustCode in(%2)").arg(table, items.join(u',')));
    for (int i = 0; i < bound.size(); ++i)
        query.setParameter(QStringLiteral("Code%1").arg(i), bound[i]);
    query.open();
    return true;
}

} // namespace ReportRows

namespace ReportRows {

void openFirstCustomers(Dataset &query, bool everyContact, int count)
{
    query.close();
    // A count below 1 becomes 1. Only the Custom statement orders its rows (by CustID); the
    // S_ViewCust one gives them in whatever order the engine returns.
    query.setSql(everyContact ? QStringLiteral("select top %1 * from S_ViewCust").arg(std::max(1, count))
                              : QStringLiteral("select top %1 * from Custom order by CustID").arg(std::max(1, count)));
    query.open();
}

void openLatestBill(Dataset &lines, Dataset &customer, Dataset &header)
{
    Connection &connection = *lines.connection();
    // The bill number and, at 143, its customer code are each read by their own query, and both
    // take the row with the highest BillID. The header and lines are found by that number, and the
    // customer by that code.
    const QVariant bill = Run::scalar(connection, QStringLiteral("select top 1 BillCode from T_Bill order by BillID desc"));
    Run::open(header, QStringLiteral("select * from T_Bill where BillCode=:BillCode"), {{"BillCode", bill}});
    const QVariant buyer = Run::scalar(connection, QStringLiteral("select top 1 CustCode from T_Bill order by BillID desc"));
    Run::open(lines, QStringLiteral("select * from T_BillDetail where BillCode=:BillCode order by BillDetailID"),
              {{"BillCode", bill}});
    Run::open(customer, QStringLiteral("select * from Custom where CustCode=:CustCode"), {{"CustCode", buyer}});
}

QVariantList allCustomerCodes(Connection &connection)
{
    Dataset list(&connection);
    Run::open(list, QStringLiteral("select CustCode from custom order by CustID"));
    QVariantList codes;
    // recordCount gives the number of rows, so the list is reserved once and then filled with
    // column 0 of each row.
    codes.reserve(list.recordCount());
    for (int row = 0; row < list.recordCount(); ++row)
        codes.append(list.value(row, 0));
    return codes;
}

} // namespace ReportRows
