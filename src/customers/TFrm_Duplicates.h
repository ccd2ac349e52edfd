#pragma once

#include "store/queries/Duplicates.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class Session;

// 查找重复客户: the groups of customers that look like each other over the whole database
// (the same company name written otherwise, the same person, phone or e-mail), and 合并
// for the group under the cursor.
class TFrm_Duplicates : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Duplicates(Session *session, QWidget *parent = nullptr);

    // Reads the groups again.
    void findGroups();
    // Merges the group of the current row, asking the clerk what to keep (TFrm_MergeCustomers).
    void mergeCurrent();
    QTreeWidget *groupTree() const { return m_groups; }

private:
    Session *m_session;
    QTreeWidget *m_groups;
    QLabel *m_summary;
    QPushButton *m_merge;
    QList<Duplicates::Group> m_found;
};

// 合并客户: the customers of one group side by side, field by field; the clerk picks the
// customer to keep and, for each field, whose value to keep (a click on the value).
class TFrm_MergeCustomers : public QDialog
{
    Q_OBJECT
public:
    TFrm_MergeCustomers(Session *session, const Duplicates::Group &group, QWidget *parent = nullptr);

    qint64 keptCustomer() const;
    QList<qint64> mergedCustomers() const;
    // Column -> the value chosen for the kept customer.
    QVariantMap chosenValues() const;
    // Chooses the value of customer `index` (column of the table) for field `row`.
    void chooseValue(int row, int index);
    QComboBox *keepChoice() const { return m_keep; }
    QTableWidget *valueTable() const { return m_values; }

private:
    void keepChanged(int index);
    void markChosen(int row);

    QList<qint64> m_ids;
    QList<std::pair<QString, QString>> m_columns;
    QList<QList<QVariant>> m_rows; // per customer, the values of m_columns
    QList<int> m_chosen;           // per field, the customer whose value is kept
    QComboBox *m_keep;
    QTableWidget *m_values;
};
