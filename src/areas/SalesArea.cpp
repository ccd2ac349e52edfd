/*
 * Sets up the bill, bought-goods, bill-line, goods and analysis queries. The customer's bills and
 * lines follow the customer list. The edited bill lines are held in memory and carry a calculated
 * "money" amount.
 */
#include "SalesArea.h"
#include "SharedQuery.h"

#include "store/queries/Bills.h"
#include "store/queries/Shared.h"

SalesArea::SalesArea(Dataset *customers, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("sales"));
    m_bills = SharedQuery::make(this, "Qry_Bill");
    m_customerLines = SharedQuery::make(this, "Qry_Detail");
    m_editedLines = SharedQuery::make(this, "Qry_BillDetail", Shared::allRowsOf(QStringLiteral("T_BillDetail")));
    m_goods = SharedQuery::make(this, "Qry_Goods");
    m_analysis = SharedQuery::make(this, "Qry_Count");
    new DataSource(QStringLiteral("DS_Bill"), m_bills, this);
    new DataSource(QStringLiteral("DS_Detail"), m_customerLines, this);
    new DataSource(QStringLiteral("DS_BillDetail"), m_editedLines, this);
    new DataSource(QStringLiteral("DS_Goods"), m_goods, this);

    for (Dataset *detail : {m_bills, m_customerLines})
        detail->setMaster(customers);

    // Line edits stay cached until the bill is saved.
    m_editedLines->setCachedUpdates(true);
    m_editedLines->addCalculatedField(QStringLiteral("money"), FieldKind::Currency,
                                      [this](const Dataset &lines, int row) -> QVariant {
        // With no bill editor registered, money is an empty value rather than an amount.
        if (!billEditorExists())
            return {};
        return Bills::lineAmountOf(lines, row);
    });
}

void SalesArea::closeCustomerLists()
{
    m_bills->close();
    m_customerLines->close();
}
