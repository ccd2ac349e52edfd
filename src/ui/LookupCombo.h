#pragma once

#include <QString>

class Dataset;
class QComboBox;

// A combo box filled with the names of a lookup list (Dict_…): the list is read into the
// given query and its second column, trimmed, becomes the items.
namespace LookupCombo {
void fillByName(Dataset *query, QComboBox *combo, const QString &table); // ordered by name
void fillById(Dataset *query, QComboBox *combo, const QString &table);   // ordered by id
} // namespace LookupCombo
