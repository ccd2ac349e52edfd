/*
 * Makes the customer list, its contacts and the category rows. The list and the contacts get data
 * sources, and the contacts become a detail of the list.
 */
#include "CustomerArea.h"
#include "SharedQuery.h"

#include "store/queries/Shared.h"

CustomerArea::CustomerArea(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("customers"));
    m_list = SharedQuery::make(this, "Qry_Cust", Shared::allRowsOf(QStringLiteral("custom")));
    m_contacts = SharedQuery::make(this, "Qry_Contact", Shared::allRowsOf(QStringLiteral("contact")));
    m_categories = SharedQuery::make(this, "Qry_HY");
    new DataSource(QStringLiteral("DS_Cust"), m_list, this);
    new DataSource(QStringLiteral("DS_Contact"), m_contacts, this);

    // The list loads in the background.
    m_list->setBackgroundLoading(true);
    m_contacts->setMaster(m_list);
}

void CustomerArea::close()
{
    m_contacts->close();
    // The contacts are closed before the list they follow.
    m_list->close();
}
