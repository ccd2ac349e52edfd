#include "ReportContact.h"

#include "store/Dataset.h"

std::optional<QString> ReportContact::value(const ReportContactOptions &options, const Dataset &rows,
                                            const QString &requested, const QString &variable)
{
    if (!options.fillContact)
        return std::nullopt;
    const QString column = options.useMainContact == 1 ? QStringLiteral("MainContact")
                                                       : QStringLiteral("contactname");
    const QString value = Dataset::displayText(rows.value(column));
    if (requested.compare(variable, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return value.isEmpty() ? options.defaultContact : value;
}
