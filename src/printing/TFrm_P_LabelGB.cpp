/*
 * Prints envelope labels, envelopes or customer basic data sheets for a set of customers chosen in
 * the customer list. setPrintKind picks the report for a kind and fits the captions and the
 * first-label field to it. print gets the codes from the CustomerCodes callback, fills the
 * company's report rows with ReportRows::openCustomers, then passes a ReportPrint::Request naming
 * those rows and the report to ReportPrint::preview. design opens the same report in the designer.
 */
#include "TFrm_P_LabelGB.h"
#include "ui_TFrm_P_LabelGB.h"

#include "ReportPrint.h"
#include "TFrm_Designer.h"
#include "store/queries/ReportRows.h"
#include "store/Gbk.h"
#include "ui/Messages.h"
#include "ui/Session.h"
#include "ui/WaitCursor.h"

TFrm_P_LabelGB::TFrm_P_LabelGB(Session *session, CustomerCodes codes, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrm_P_LabelGB>()), m_session(session), m_codes(std::move(codes))
{
    ui->setupUi(this);
    ui->Edit_Name->setText(QStringLiteral("负责人"));
    connect(ui->Combo_Type, &QComboBox::currentIndexChanged, this, &TFrm_P_LabelGB::typeChanged);
    connect(ui->Btn_Print, &QPushButton::clicked, this, &TFrm_P_LabelGB::print);
    connect(ui->Btn_Set, &QPushButton::clicked, this, &TFrm_P_LabelGB::design);
    connect(ui->Btn_Close, &QPushButton::clicked, this, &QDialog::reject);
    // Applied once here with the default kind "1", so captions and the first-label field are right
    // even if the caller never sets a kind.
    setPrintKind(m_printKind);
}

TFrm_P_LabelGB::~TFrm_P_LabelGB() = default;

// Any kind other than "2" or "3", including an empty or unknown one, falls back to the label
// report.
QString TFrm_P_LabelGB::reportOf(const QString &kind)
{
    if (kind == u"2")
        return QStringLiteral("fr_Envelop");
    if (kind == u"3")
        return QStringLiteral("fr_CustBasic");
    return QStringLiteral("fr_EnveLabel");
}

void TFrm_P_LabelGB::setPrintKind(const QString &kind)
{
    m_printKind = kind;
    // Kind "1" sets only the window title and keeps the form's own lbl text; an unknown kind
    // changes neither.
    if (kind == u"1") {
        setWindowTitle(QStringLiteral("信封标签打印"));
    } else if (kind == u"2") {
        setWindowTitle(QStringLiteral("信封打印"));
        ui->lbl->setText(QStringLiteral("信封打印"));
    } else if (kind == u"3") {
        setWindowTitle(QStringLiteral("客户基本资料打印"));
        ui->lbl->setText(QStringLiteral("客户基本资料打印"));
    }
    // A customer sheet has no recipient: it names a contact. Only a label sheet has places
    // to start from.
    ui->recipientLabel->setText(kind == u"3" ? QStringLiteral("联系人(&N)：") : QStringLiteral("收信人(&N)："));
    const bool labels = kind == u"1";
    ui->Label_First->setVisible(labels);
    ui->Edit_FirstLabel->setVisible(labels);
    // perSheet stays 1 unless this is the label kind, a session exists, the company has the
    // report, its document loads and its label layout is active; with 24 labels per sheet the
    // field takes 1 to 24 and shows " / 24".
    int perSheet = 1;
    if (labels && m_session)
        if (ReportTemplate *report = m_session->company().report(reportOf(kind)))
            if (auto document = report->document(nullptr); document && document->labels.active())
                perSheet = document->labels.perSheet();
    ui->Edit_FirstLabel->setMaximum(std::max(1, perSheet));
    ui->Edit_FirstLabel->setSuffix(QStringLiteral(" / %1").arg(perSheet));
}

void TFrm_P_LabelGB::typeChanged(int index)
{
    ui->defaultContactLabel->setText(index == 0 ? QStringLiteral("无主联系人时显示") : QStringLiteral("无联系人时显示"));
}

void TFrm_P_LabelGB::print()
{
    ReportPrint::Request request;
    request.contact.fillContact = true;
    // Checked before the codes callback runs, so no customer list is read without a recipient
    // type.
    if (ui->Combo_Type->currentText().trimmed().isEmpty()) {
        Messages::box(this, QStringLiteral("请选择收信人类型!"), QStringLiteral("警告"), Msg::Icon::Information);
        return;
    }
    // The callback may be empty; Radio_All asks it for every listed customer instead of only the
    // selected ones.
    const QVariantList codes = m_codes ? m_codes(ui->Radio_All->isChecked()) : QVariantList();
    if (codes.isEmpty()) {
        // Nothing chosen: said plainly instead of running a statement with an empty list.
        Messages::box(this, QStringLiteral("没有可打印的客户，请先打开客户列表并选择要打印的客户。"),
                      QStringLiteral("警告"), Msg::Icon::Information);
        return;
    }
    // Index 0 is the main-contact mode, the same split typeChanged uses for its caption.
    const bool main = ui->Combo_Type->currentIndex() == 0;
    {
        // The wait cursor covers only the row query; its scope ends before the preview opens.
        WaitCursor wait;
        ReportRows::openCustomers(*m_session->company().reportRows(), codes, !main);
    }
    request.contact.useMainContact = main ? 1 : 0;
    // The default contact is cut with Gbk::cut to a limit of 20.
    request.contact.defaultContact = Gbk::cut(ui->Edit_Name->text(), 20);
    request.reportName = reportOf(m_printKind);
    request.rows = m_session->company().reportRows();
    // Only the label sheet has a starting place; the other kinds keep the Request's own
    // firstLabel.
    if (m_printKind == u"1")
        request.firstLabel = ui->Edit_FirstLabel->value();
    ReportPrint::preview(this, m_session, request);
}

void TFrm_P_LabelGB::design()
{
    ReportDesign::open(this, m_session, reportOf(m_printKind));
}
