/*
 * Edits the company details held in the session's shared info dataset through six line edits, each
 * paired with a column of that dataset. The constructor opens the dataset when it is closed, fills
 * each edit from its column and remembers the text the edit then shows. save writes every trimmed
 * edit back through one append or edit followed by post. reject compares the edits with the
 * remembered texts to decide whether to ask before closing. Because the dataset is shared, a
 * failed write is cancelled so that the row goes back to its stored values.
 */
#include "TFrm_Softinfo.h"

#include <algorithm>
#include "ui_TFrm_Softinfo.h"
#include "areas/CompanyArea.h"
#include "store/Dataset.h"
#include "ui/Session.h"
#include "store/queries/Company.h"
#include "ui/Guarded.h"
#include "ui/Messages.h"
#include "ui/RecordEditor.h"
#include "ui/Session.h"

TFrm_Softinfo::TFrm_Softinfo(Session *session, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrm_Softinfo>()), m_info(session->company().info())
{
    ui->setupUi(this);
    // Each pair ties an edit to the info column it is filled from here and written to in save; the
    // list order is the order of those writes.
    m_inputs = {{ui->Edit_name, QStringLiteral("Company")}, {ui->Edit_user, QStringLiteral("Regname")},
                {ui->Edit_address, QStringLiteral("Address")}, {ui->Edit_zip, QStringLiteral("Postcode")},
                {ui->Edit_tel, QStringLiteral("tel")}, {ui->Edit_fax, QStringLiteral("fax")}};

    // The row is held open from start-up; should it have been closed, it is read again.
    if (!m_info->isOpen())
        Company::openInfo(*m_info);
    for (Input &input : m_inputs) {
        input.edit->setText(m_info->text(input.column));
        // shown is taken from the edit after setText rather than from the column, so reject
        // compares against exactly what the edit held after reading.
        input.shown = input.edit->text();
    }

    connect(ui->btn_ok, &QPushButton::clicked, this, [this] { save(); });
    connect(ui->btn_exit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_Softinfo::~TFrm_Softinfo() = default;

void TFrm_Softinfo::save()
{
    const bool saved = guarded(this, [this] {
        // An empty table has no row to edit, so the first save appends one; every later save edits
        // the existing row.
        if (m_info->isEmpty())
            m_info->append();
        else
            m_info->edit();
        try {
            for (const Input &input : std::as_const(m_inputs))
                m_info->setValue(input.column, input.edit->text().trimmed());
            m_info->post();
        } catch (...) {
            // The shared row keeps what is stored; the inputs keep what was typed.
            m_info->cancel();
            throw;
        }
    });
    // A false result from guarded means the work failed: the dialog stays open and the inputs keep
    // what was typed.
    if (!saved)
        return;
    Messages::plain(this, QStringLiteral("修改成功!"));
    accept();
}

void TFrm_Softinfo::reject()
{
    const bool typed = std::any_of(m_inputs.cbegin(), m_inputs.cend(),
                                   [](const Input &input) { return input.edit->text() != input.shown; });
    // After a successful save the result is Accepted, so no question is asked even though the
    // inputs now differ from what was read.
    if (typed && result() != QDialog::Accepted
        && Messages::box(this, RecordEditor::discardQuestion(), QStringLiteral("询问"), Msg::Icon::Question,
                         Msg::Buttons::YesNoDefaultNo)
               != Msg::Answer::Yes)
        return;
    QDialog::reject();
}
