/*
 * Opens a lookup list in the caller's query, ordered by name or by id, then replaces the combo's
 * items with each record's trimmed second column, in record order.
 */
#include "LookupCombo.h"

#include "store/Dataset.h"
#include "store/queries/Shared.h"

#include <QComboBox>

namespace {
void fill(Dataset *query, QComboBox *combo)
{
    combo->clear();
    QStringList items;
    for (int row = 0; row < query->recordCount(); ++row)
        items.append(Dataset::displayText(query->value(row, 1)).trimmed());
    combo->addItems(items);
}
} // namespace

void LookupCombo::fillByName(Dataset *query, QComboBox *combo, const QString &table)
{
    Shared::openLookupByName(*query, table);
    fill(query, combo);
}

void LookupCombo::fillById(Dataset *query, QComboBox *combo, const QString &table)
{
    Shared::openLookupById(*query, table);
    fill(query, combo);
}
