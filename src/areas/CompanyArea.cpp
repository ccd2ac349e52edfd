/*
 * Builds the company-wide queries, each named as stored layouts know it, and four report
 * templates. Of all these queries, only the lookup list gets a data source. reopen rereads the
 * company details, report finds a template by name, and loadReports fills every template from the
 * program directory.
 */
#include "CompanyArea.h"
#include "SharedQuery.h"

#include "store/ProgramDir.h"
#include "store/queries/Shared.h"

CompanyArea::CompanyArea(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("company"));
    // This query and no other here starts with SQL, all rows of info. The others get their
    // statements later.
    m_info = SharedQuery::make(this, "Qry_Custom", Shared::allRowsOf(QStringLiteral("info")));
    m_softInfo = SharedQuery::make(this, "Qry_SoftInfo");
    m_lookupValues = SharedQuery::make(this, "Qry_Other");
    m_positions = SharedQuery::make(this, "Qry_zw");
    m_departments = SharedQuery::make(this, "Qry_Depart");
    m_layouts = SharedQuery::make(this, "Qry_FieldShow");
    m_importMapping = SharedQuery::make(this, "Qry_Import");
    m_reportRows = SharedQuery::make(this, "Qry_Report");
    new DataSource(QStringLiteral("DS_Other"), m_lookupValues, this);

    // Each template has a name, a file under Reports, and a contact field. fr_CustBasic uses
    // contact_name, while the other three use contactname.
    m_reports.push_back(std::make_unique<ReportTemplate>(QStringLiteral("fr_Envelop"),
        QStringLiteral("Reports/fr_Envelop.frf"), QStringLiteral("contactname")));
    m_reports.push_back(std::make_unique<ReportTemplate>(QStringLiteral("fr_EnveLabel"),
        QStringLiteral("Reports/fr_Label.frf"), QStringLiteral("contactname")));
    m_reports.push_back(std::make_unique<ReportTemplate>(QStringLiteral("fr_CustBasic"),
        QStringLiteral("Reports/fr_CustBasic.frf"), QStringLiteral("contact_name")));
    m_reports.push_back(std::make_unique<ReportTemplate>(QStringLiteral("fr_Bills"),
        QStringLiteral("Reports/fr_Bills.frf"), QStringLiteral("contactname")));
}

CompanyArea::~CompanyArea() = default;

void CompanyArea::reopen()
{
    Shared::openCompanyInfo(*m_info);
}

ReportTemplate *CompanyArea::report(const QString &name) const
{
    // The search is linear and returns the first template with that name. An unknown name such as
    // "fr_Other" gives nullptr, which callers must handle.
    for (const auto &report : m_reports)
        if (report->name() == name)
            return report.get();
    return nullptr;
}

void CompanyArea::loadReports()
{
    // Each template from this person's copy where the designer saved one, else as delivered.
    for (const auto &report : m_reports)
        report->load(ProgramDir::readableBase(report->relativeFile()));
}
