#pragma once

#include <QDate>
#include <QDialog>
#include <memory>

namespace Ui { class TFrm_Reschedule; }

// Asks the new reminder date of overdue reminders ("改期"). It offers tomorrow and takes
// no day before today: a reminder moved into the past would be overdue again at once.
// It changes nothing itself; the reminders window stores the date when it is accepted.
class TFrm_Reschedule : public QDialog
{
    Q_OBJECT
public:
    // what: the reminder or reminders being moved, as the operator is shown them.
    TFrm_Reschedule(const QDate &today, const QString &what, QWidget *parent = nullptr);
    ~TFrm_Reschedule() override;

    QDate newDate() const;

private:
    std::unique_ptr<Ui::TFrm_Reschedule> ui;
};
