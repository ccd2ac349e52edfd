#pragma once

#include "report/ReportTemplate.h"

#include <QObject>
#include <memory>
#include <vector>

class Dataset;

// The own company and what every window looks things up in: the company's details that
// every printout's sender comes from, the product information, the lookup lists, the
// grid column layouts, and the report templates with the rows they print.
class CompanyArea : public QObject
{
    Q_OBJECT
public:
    explicit CompanyArea(QObject *parent = nullptr);
    ~CompanyArea() override;

    Dataset *info() const { return m_info; }               // Qry_Custom: the one row of info
    Dataset *softInfo() const { return m_softInfo; }       // Qry_SoftInfo: name and version
    Dataset *lookupValues() const { return m_lookupValues; } // Qry_Other: the list being edited
    Dataset *positions() const { return m_positions; }     // Qry_zw: Dict_zw
    Dataset *departments() const { return m_departments; } // Qry_Depart: Dict_department
    Dataset *layouts() const { return m_layouts; }         // Qry_FieldShow: T_FieldShow rows
    Dataset *importMapping() const { return m_importMapping; } // Qry_Import
    Dataset *reportRows() const { return m_reportRows; }   // Qry_Report: rows being printed

    // Reads the company's details again (after the connection changed).
    void reopen();

    const std::vector<std::unique_ptr<ReportTemplate>> &reports() const { return m_reports; }
    ReportTemplate *report(const QString &name) const;
    // Reads every template from the program directory; a missing one is skipped.
    void loadReports();

private:
    Dataset *m_info;
    Dataset *m_softInfo;
    Dataset *m_lookupValues;
    Dataset *m_positions;
    Dataset *m_departments;
    Dataset *m_layouts;
    Dataset *m_importMapping;
    Dataset *m_reportRows;
    std::vector<std::unique_ptr<ReportTemplate>> m_reports;
};
