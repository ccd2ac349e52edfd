#pragma once

#include <QString>
#include <optional>

class Dataset;
namespace Report { class DatasetValues; }

// Who a printout names as its contact: the row's main contact or the contact of the row,
// with a stated name for rows that have none. The main window keeps the choices of its
// print dialog here.
struct ReportContactOptions
{
    bool fillContact = false;
    int useMainContact = 0;   // 1: column MainContact, otherwise ContactName
    QString defaultContact;   // printed when the row has no contact
};

namespace ReportContact {
// The value of the template's contact variable for a row of rows, when requested is that
// variable (compared without case) and filling is on; nothing otherwise. A missing contact
// column throws the field-not-found DbError.
std::optional<QString> valueAt(const ReportContactOptions &options, const Dataset &rows, int row,
                               const QString &requested, const QString &variable);
// Lets the printed rows' values answer the template's contact variable by the rule above:
// what the preview, the designer's sample and kehu-cli print all use.
void provide(Report::DatasetValues &values, const ReportContactOptions &options, const Dataset &rows,
             const QString &variable);
} // namespace ReportContact
