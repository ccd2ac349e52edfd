#pragma once

#include <QList>
#include <QString>
#include <functional>

class Dataset;
class QWidget;
class Session;
namespace RecycleBin {
class Keeper;
}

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
    // The cascade for Qry_Cust's current row, kept in the recycle bin; false when rolled back.
    bool deleteOneCustomer(RecycleBin::Keeper &keeper);
    // Removes the current row of a list in one transaction with what keep() puts in the bin.
    void removeKept(Dataset *rows, const std::function<void(RecycleBin::Keeper &)> &keep, const QString &failure);

    Session *m_session;
    QWidget *m_parent;
};
