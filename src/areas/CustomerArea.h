#pragma once

#include <QObject>

class DataSource;
class Dataset;

// Customers and their contact persons: the customer list that the browser, the editors
// and every detail list follow, the contacts of the current customer, and the customer
// category tree.
class CustomerArea : public QObject
{
    Q_OBJECT
public:
    explicit CustomerArea(QObject *parent = nullptr);

    // The customer list (Qry_Cust). It may be long, so it loads off the window thread;
    // the detail lists of every area follow its current row through :CustCode.
    Dataset *list() const { return m_list; }
    // The contact persons of the current customer (Qry_Contact).
    Dataset *contacts() const { return m_contacts; }
    // The rows of a category tree, read when a tree is filled (Qry_HY).
    Dataset *categories() const { return m_categories; }

    // Closes the list and its contacts, so that nothing read in one operator's scope is
    // left for the next one.
    void close();

private:
    Dataset *m_list;
    Dataset *m_contacts;
    Dataset *m_categories;
};
