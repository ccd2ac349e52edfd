/*
 * Keeps the schedule and diary queries. Each is published under its DS_ data-source name and made
 * a detail of the given customer list, and close() closes both.
 */
#include "ActivityArea.h"
#include "SharedQuery.h"

ActivityArea::ActivityArea(Dataset *customers, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("activities"));
    m_schedules = SharedQuery::make(this, "Qry_Schedule");
    m_diary = SharedQuery::make(this, "Qry_Daily");
    new DataSource(QStringLiteral("DS_Schedule"), m_schedules, this);
    new DataSource(QStringLiteral("DS_Daily"), m_diary, this);
    for (Dataset *detail : {m_schedules, m_diary})
        detail->setMaster(customers);
}

void ActivityArea::close()
{
    m_schedules->close();
    m_diary->close();
}
