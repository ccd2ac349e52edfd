#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;
class Session;

// Who is working: the operator's name as stamped into F_User, and the permit (1 marks
// an ordinary operator who may delete only own records).
struct OperatorContext
{
    QString name;
    int permit = 0;
};

// The delete commands with their ownership tests, confirmations and cascades. Add and
// edit commands only open editors and live with the main window.
class RecordCommands
{
public:
    RecordCommands(Session *session, QWidget *parent) : m_session(session), m_parent(parent) {}

    // Customers: the current one, or every row selected in the browser's customer grid
    // (positions in Qry_Cust), under one confirmation.
    void deleteCustomers(const OperatorContext &op, const QList<int> &selectedRows);
    void deleteContact(const OperatorContext &op);
    void deleteSchedule(const OperatorContext &op);
    void deleteDiaryEntry();
    void deleteGoods();
    void deleteBill();

private:
    bool deleteOneCustomer(); // the cascade for Qry_Cust's current row; false when rolled back

    Session *m_session;
    QWidget *m_parent;
};
