#pragma once

#include "sheets/CustomerImport.h"

#include <QDialog>
#include <QHash>

class QComboBox;
class QTreeWidget;

// The rows of an import that look like stored customers or like each other, shown before
// anything is stored: per group (or for all at once) the clerk chooses to skip the rows,
// to import them anyway, or to fill the empty fields of the stored customer with them.
class TFrm_ImportDuplicates : public QDialog
{
    Q_OBJECT
public:
    TFrm_ImportDuplicates(const QList<CustomerImport::DuplicateGroup> &groups, QWidget *parent = nullptr);

    // Row -> choice, for CustomerImport::run. Skipping a group of rows alike keeps its first.
    QHash<int, CustomerImport::DuplicateChoice> choices() const;
    // Sets every group's choice (where the group offers it).
    void chooseForAll(CustomerImport::DuplicateChoice choice);
    QTreeWidget *groupTree() const { return m_tree; }
    QComboBox *choiceOf(int group) const { return m_choices.value(group); }

private:
    QList<CustomerImport::DuplicateGroup> m_groups;
    QTreeWidget *m_tree;
    QList<QComboBox *> m_choices;
};
