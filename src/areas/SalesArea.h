#pragma once

#include <QObject>
#include <QPointer>

class Dataset;

// Goods and sales bills: the bills and bought goods of the current customer, the lines of
// the bill being edited, the goods list and the sales analysis.
class SalesArea : public QObject
{
    Q_OBJECT
public:
    // The customer's bills and bought goods follow the customer list's current row.
    SalesArea(Dataset *customers, QObject *parent = nullptr);

    Dataset *bills() const { return m_bills; }                 // Qry_Bill
    Dataset *customerBillLines() const { return m_customerLines; } // Qry_Detail
    // The lines of the bill in the editor (Qry_BillDetail): kept in memory until the bill is
    // saved, each with its calculated amount "money".
    Dataset *editedBillLines() const { return m_editedLines; }
    Dataset *goods() const { return m_goods; }                 // Qry_Goods
    Dataset *analysis() const { return m_analysis; }           // Qry_Count

    // The bill editor registers itself here; line amounts are calculated only while it exists.
    void setBillEditor(QObject *editor) { m_billEditor = editor; }
    bool billEditorExists() const { return !m_billEditor.isNull(); }

    // Closes the lists that follow a customer.
    void closeCustomerLists();

private:
    Dataset *m_bills;
    Dataset *m_customerLines;
    Dataset *m_editedLines;
    Dataset *m_goods;
    Dataset *m_analysis;
    QPointer<QObject> m_billEditor;
};
