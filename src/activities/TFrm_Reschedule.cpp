/*
 * Shows what is being moved and a date editor that starts at tomorrow and refuses any day before
 * today; OK and Cancel close it through accept() and reject(), and newDate() then reads the chosen
 * date.
 */
#include "TFrm_Reschedule.h"
#include "ui_TFrm_Reschedule.h"

#include <QPushButton>

TFrm_Reschedule::TFrm_Reschedule(const QDate &today, const QString &what, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrm_Reschedule>())
{
    ui->setupUi(this);
    ui->subjectLabel->setText(what);
    ui->newDateEdit->setMinimumDate(today);
    ui->newDateEdit->setDate(today.addDays(1));
    ui->newDateEdit->setFocus(); // ready for a date typed or picked
    connect(ui->Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_Reschedule::~TFrm_Reschedule() = default;

QDate TFrm_Reschedule::newDate() const
{
    return ui->newDateEdit->date();
}
