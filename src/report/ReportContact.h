#pragma once

#include <QString>
#include <optional>

class Dataset;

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
// The value of the template's contact variable for the current row of rows, when requested
// is that variable (compared without case) and filling is on; nothing otherwise.
std::optional<QString> value(const ReportContactOptions &options, const Dataset &rows, const QString &requested,
                             const QString &variable);
} // namespace ReportContact
