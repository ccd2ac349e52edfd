/*
 * A dialog that adds or edits one sales bill. showSteps fills the header from the selected
 * customer and, when editing, from the current bill, then opens the session's shared edited-lines
 * cache. Lines are added through the goods picker and removed one at a time. save checks the
 * number, customer, lines and, when adding, a duplicate number, then writes the header and lines
 * in one transaction. print previews the same header and lines without saving, and done saves the
 * grid columns and drops the cache once.
 */
#include "TFrm_AddBill.h"
#include "ui_TFrm_AddBill.h"
#include "TFrm_SelectGoods.h"
#include "areas/CustomerArea.h"
#include "areas/SalesArea.h"
#include "store/Dataset.h"
#include "store/Connection.h"
#include "ui/Session.h"
#include "main/GridColumns.h"
#include "report/MoneyInCapitals.h"
#include "printing/ReportPrint.h"
#include "store/Transaction.h"
#include "store/queries/Bills.h"
#include "ui/Guarded.h"
#include "ui/Messages.h"
#include "ui/Session.h"

#include <QStyle>
#include <stdexcept>

namespace {
// Key for the line grid's column layout, used when applying it in showSteps and saving it in done.
const QString Layout = QStringLiteral("BillDetail");
} // namespace

TFrm_AddBill::TFrm_AddBill(Session *session, QWidget *parent)
    : RecordEditor(parent), ui(std::make_unique<Ui::TFrm_AddBill>()), m_session(session)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    // Line amounts are calculated while a bill editor exists.
    m_session->sales().setBillEditor(this);
    ui->Btn_AddLine->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    ui->Btn_DelLine->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    ui->Btn_OK->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ui->exitButton->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    ui->lineGrid->setReadOnly(false);
    // The grid edits the shared lines dataset directly; every method here reads the same cache.
    ui->lineGrid->setDataset(m_session->sales().editedBillLines());

    connect(ui->Btn_AddLine, &QPushButton::clicked, this, &TFrm_AddBill::addLines);
    connect(ui->Btn_DelLine, &QPushButton::clicked, this, &TFrm_AddBill::deleteLine);
    connect(ui->lineGrid, &DataGrid::ellipsisClicked, this, &TFrm_AddBill::addLines);
    connect(ui->Btn_OK, &QPushButton::clicked, this, &TFrm_AddBill::save);
    connect(ui->printButton, &QPushButton::clicked, this, &TFrm_AddBill::print);
    connect(ui->exitButton, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_AddBill::~TFrm_AddBill() = default;

QString TFrm_AddBill::billNumber() const
{
    return ui->Edit_Bill->text();
}

void TFrm_AddBill::showSteps()
{
    const Dataset *customers = m_session->customers().list();
    // The customer comes from the current row of the session's customer list; if that list is
    // closed or empty, the customer is not set here and save refuses the bill.
    if (customers->isOpen() && !customers->isEmpty()) {
        m_custCode = customers->value(QStringLiteral("CustCode"));
        ui->Combo_Cust->setEditText(customers->text(QStringLiteral("Company")));
    }
    Dataset *lines = m_session->sales().editedBillLines();
    lines->close(); // whatever an earlier editor left in the cache is gone
    if (isAdding()) {
        setWindowTitle(QStringLiteral("新增销售单"));
        ui->Btn_OK->setText(QStringLiteral("新增&A"));
        ui->billDateEdit->setDate(QDate::currentDate());
        ui->Edit_User->setText(m_session->operatorName());
        ui->remarkEdit->clear();
        // A new bill gets the next number for today before any line is picked.
        newNumber();
        Bills::openLines(*lines, QString()); // a new bill has no lines yet
    } else {
        const Dataset *bills = m_session->sales().bills();
        setWindowTitle(QStringLiteral("保存销售单"));
        ui->Btn_OK->setText(QStringLiteral("保存&S"));
        const QDate date = bills->date(QStringLiteral("BillDate"));
        // A stored bill without a valid date shows today instead.
        ui->billDateEdit->setDate(date.isValid() ? date : QDate::currentDate());
        ui->Edit_Bill->setText(bills->text(QStringLiteral("BillCode")));
        ui->Edit_User->setText(bills->text(QStringLiteral("F_User")));
        ui->remarkEdit->setText(bills->text(QStringLiteral("memo")));
        // The lines are opened under the number just copied into Edit_Bill from the current bill.
        Bills::openLines(*lines, billNumber());
    }
    GridColumns::applyColumns(m_session, ui->lineGrid, lines, Layout);
    ui->lineGrid->setFocus();
}

void TFrm_AddBill::newNumber()
{
    // Always today's number, whatever date the bill carries.
    ui->Edit_Bill->setText(Bills::nextNumber(m_session->connection(), QDate::currentDate()));
}

void TFrm_AddBill::addLines()
{
    TFrm_SelectGoods picker(m_session, this);
    picker.setMode(TFrm_SelectGoods::ForBill);
    // The picker reads the number through a callback each time, so lines picked after a
    // regenerated number already carry the new one.
    picker.setBill(m_session->sales().editedBillLines(), [this] { return billNumber(); });
    picker.exec();
}

void TFrm_AddBill::deleteLine()
{
    Dataset *lines = m_session->sales().editedBillLines();
    // An empty cache has no current line to remove.
    if (lines->isEmpty())
        return;
    guarded(this, [lines] { lines->remove(); });
}

bool TFrm_AddBill::hasPendingLines() const
{
    const Dataset *lines = m_session->sales().editedBillLines();
    // An open cell edit not yet posted counts as pending, like cached updates.
    return lines->hasPendingUpdates() || lines->state() == Dataset::State::Edit
           || lines->state() == Dataset::State::Insert;
}

double TFrm_AddBill::linesTotal() const
{
    return Bills::linesTotal(*m_session->sales().editedBillLines());
}

void TFrm_AddBill::save()
{
    // Checks run from cheapest to costliest; the database is asked about duplicates only once
    // number, customer and lines are present.
    if (billNumber().isEmpty()) {
        Messages::box(this, QStringLiteral("单据编号不能为空"), QStringLiteral("警告"), Msg::Icon::Information);
        ui->Edit_Bill->setFocus();
        return;
    }
    // What the bill lacks is said before anything is tried: a bill belongs to a customer
    // and sells at least one goods line.
    if (m_custCode.isNull() || m_custCode.toString().trimmed().isEmpty() || ui->Combo_Cust->currentText().trimmed().isEmpty()) {
        Messages::box(this, QStringLiteral("单据没有客户,请先在客户列表中选择客户!"), QStringLiteral("警告"),
                      Msg::Icon::Information);
        return;
    }
    Dataset *lines = m_session->sales().editedBillLines();
    if (lines->recordCount() == 0) {
        Messages::box(this, QStringLiteral("单据没有商品明细,请先添加商品!"), QStringLiteral("警告"), Msg::Icon::Information);
        ui->Btn_AddLine->setFocus();
        return;
    }
    bool duplicate = false;
    const bool checked = guarded(this, [&] {
        // Only a new bill can collide; an edited bill keeps its own number. If guarded reports
        // failure, save stops without a message of its own.
        duplicate = isAdding() && Bills::exists(m_session->connection(), billNumber());
    });
    if (!checked)
        return;
    if (duplicate) {
        Messages::box(this, QStringLiteral("单据编号有重复，程序将自动生成新的编号!"), QStringLiteral("提醒"),
                      Msg::Icon::Information);
        // On a duplicate a new number is drawn and nothing is saved; the user must press save
        // again.
        guarded(this, [this] { newNumber(); });
        return;
    }
    bool saved = false;
    // A false result and a thrown exception both end as an unsaved bill.
    try {
        saved = tryInTransaction(*m_session->connection(), [this] { writeBill(); });
    } catch (...) {
        saved = false;
    }
    if (!saved) {
        // Nothing was written; the lines stay in the cache for another attempt.
        Messages::box(this, QStringLiteral("数据出错,单据不能保存!"), Msg::ProgramTitle, Msg::Icon::Information,
                      Msg::Buttons::Ok);
        return;
    }
    // The customer's bill lists show the bill as stored.
    guarded(this, [this] {
        // Only lists that are open are refreshed; closed ones pick up the bill when they are next
        // opened.
        for (Dataset *list : {m_session->sales().bills(), m_session->sales().customerBillLines()})
            if (list->isOpen())
                list->refresh();
    });
    accept();
}

// Inside the save transaction: the header, then every line under the header's number
// with its amount stored.
void TFrm_AddBill::writeBill()
{
    // The header is written first, then the lines under its number; applyUpdates at the end sends
    // the cached line changes inside the same transaction.
    writeHeader();
    Dataset *lines = m_session->sales().editedBillLines();
    if (lines->state() == Dataset::State::Edit || lines->state() == Dataset::State::Insert)
        lines->post(); // an open cell edit is not lost
    const QString number = billNumber();
    // The calculated money column is copied into SaleMoney, so every stored line keeps the amount
    // shown when it was saved.
    const int money = lines->checkedFieldIndex(QStringLiteral("money"));
    // The loop moves the current row, so the user's row is remembered and put back afterwards.
    const int current = lines->currentRow();
    for (int row = 0; row < lines->recordCount(); ++row) {
        lines->setCurrentRow(row);
        const QVariant amount = lines->value(row, money);
        // Lines picked before a regenerated number take the number that is saved now.
        lines->edit();
        lines->setValue(QStringLiteral("BillCode"), number);
        lines->setValue(QStringLiteral("SaleMoney"), amount);
        lines->post();
    }
    if (current >= 0)
        lines->setCurrentRow(current);
    lines->applyUpdates();
}

void TFrm_AddBill::writeHeader()
{
    // A temporary dataset on the shared connection holds the header row while it is written.
    Dataset header(m_session->connection());
    fillHeader(header);
    header.post();
}

void TFrm_AddBill::fillHeader(Dataset &header)
{
    Bills::openHeader(header, billNumber());
    // Editing a bill that has no stored header row creates one; otherwise the existing row is
    // changed in place.
    if (isAdding() || header.isEmpty())
        header.append();
    else
        header.edit();
    header.setValue(QStringLiteral("BillCode"), billNumber());
    header.setValue(QStringLiteral("BillDate"), ui->billDateEdit->date());
    header.setValue(QStringLiteral("CustCode"), m_custCode);
    header.setValue(QStringLiteral("CustName"), ui->Combo_Cust->currentText());
    header.setValue(QStringLiteral("memo"), ui->remarkEdit->text());
    header.setValue(QStringLiteral("F_User"), ui->Edit_User->text());
}

// The bill as the editor shows it, lines not yet saved included; the total in capital
// numerals is the total of those same lines, so a printed bill never disagrees with itself.
void TFrm_AddBill::print()
{
    QString inCapitals;
    try {
        // The total is converted before anything is opened; a total out of the conversion's range
        // shows a message and no preview is made.
        inCapitals = signedMoneyInCapitals(linesTotal());
    } catch (const std::out_of_range &) {
        Messages::box(this, moneyOutOfRangeMessage(), QStringLiteral("警告"), Msg::Icon::Information);
        return;
    }
    guarded(this, [&] {
        Dataset *lines = m_session->sales().editedBillLines();
        // An open cell edit is posted so the preview and the capital-numeral total show the same
        // lines.
        if (lines->state() == Dataset::State::Edit || lines->state() == Dataset::State::Insert)
            lines->post();
        Dataset customer(m_session->connection());
        // The customer record is looked up by the company text shown in the combo.
        Bills::openCustomer(customer, ui->Combo_Cust->currentText());
        // The bill's own header values, as the editor shows them now (never saved from here).
        Dataset header(m_session->connection());
        fillHeader(header);
        // The report reads the lines as its data, the customer under "Custom" and the unsaved
        // header under "Bill". Memo_BigMoney's text is replaced by the total in capital numerals.
        ReportPrint::preview(this, m_session, QStringLiteral("fr_Bills"), lines,
                             {{QStringLiteral("Custom"), &customer}, {QStringLiteral("Bill"), &header}},
                             {{QStringLiteral("Memo_BigMoney"), inCapitals}});
    });
}

void TFrm_AddBill::done(int result)
{
    // m_closed keeps the columns from being saved and the cache from being closed a second time if
    // done is called again.
    if (!m_closed) {
        m_closed = true;
        guarded(this, [this] {
            GridColumns::saveColumns(m_session, ui->lineGrid, Layout, 0);
            // Lines not saved are dropped with the cache.
            m_session->sales().editedBillLines()->close();
        });
    }
    RecordEditor::done(result);
}
