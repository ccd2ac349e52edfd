/*
 * Answers a report template's contact variable from a dataset row. valueAt picks the main-contact
 * or contact column according to the options and falls back to the default contact. provide
 * registers valueAt as a variable lookup on DatasetValues.
 */
#include "ReportContact.h"

#include "report/ReportValues.h"
#include "store/Dataset.h"

std::optional<QString> ReportContact::valueAt(const ReportContactOptions &options, const Dataset &rows, int row,
                                              const QString &requested, const QString &variable)
{
    if (!options.fillContact)
        return std::nullopt;
    const QString column = options.useMainContact == 1 ? QStringLiteral("MainContact")
                                                       : QStringLiteral("contactname");
    const QString value = Dataset::displayText(rows.value(row, rows.checkedFieldIndex(column)));
    if (requested.compare(variable, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // An empty contact gives defaultContact, which may itself be empty.
    return value.isEmpty() ? options.defaultContact : value;
}

void ReportContact::provide(Report::DatasetValues &values, const ReportContactOptions &options, const Dataset &rows,
                            const QString &variable)
{
    // options and variable are copied into the lookup, but rows is held by reference, so the
    // dataset must outlive the values that use it.
    values.setVariables([options, &rows, variable](const QString &name, int row) -> std::optional<QVariant> {
        // Rows outside the dataset are rejected here, before valueAt reads one.
        if (name.compare(variable, Qt::CaseInsensitive) != 0 || row < 0 || row >= rows.recordCount())
            return std::nullopt;
        if (auto value = valueAt(options, rows, row, name, variable))
            return QVariant(*value);
        return std::nullopt;
    });
}
