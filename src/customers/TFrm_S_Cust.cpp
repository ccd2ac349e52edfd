/*
 * Builds a Customers::Search from the dialog's inputs and loads the matching customers into the
 * customer browser. The constructor fills the four dictionary combos once, lets the salesman combo
 * refill itself on each drop-down, and clears the inputs. For an operator without the view-all
 * right it also fixes the salesman to that operator. criteria is the one reader of the inputs
 * behind conditions, statement, parameters and search, so each sees the inputs as they are when it
 * is called. search opens the browser through its command when none is open, and otherwise falls
 * back to the session's own customer list.
 */
#include "TFrm_S_Cust.h"
#include "ui_TFrm_S_Cust.h"
#include "TFrm_Custom.h"
#include "areas/CustomerArea.h"
#include "store/Dataset.h"
#include "store/Connection.h"
#include "ui/LookupCombo.h"
#include "ui/Session.h"
#include "main/TFrm_Tree.h"
#include "ui/Commands.h"
#include "ui/Guarded.h"
#include "ui/Messages.h"
#include "ui/Session.h"
#include "ui/WaitCursor.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QStyle>

// The parent is the session's dialog parent, the same widget search later looks under for the
// browser.
TFrm_S_Cust::TFrm_S_Cust(Session *session)
    : QDialog(session->dialogParent()), ui(std::make_unique<Ui::TFrm_S_Cust>()), m_session(session)
{
    ui->setupUi(this);
    ui->btn_ok->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    ui->btn_reset->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    ui->btn_exit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    resize(width(), sizeHint().height());
    // A screen reader would read the range's "~" and the picker's "...": the ends and the
    // picker are named after what they are.
    const QList<QPair<CheckedDateEdit *, QString>> ends = {{ui->addedFromEdit, QStringLiteral("添加时间起")},
                                                           {ui->addedToEdit, QStringLiteral("添加时间止")}};
    for (const auto &[end, name] : ends) {
        end->checkBox()->setAccessibleName(name);
        end->dateEdit()->setAccessibleName(name);
    }
    ui->Btn_Lookup->setAccessibleName(ui->Btn_Lookup->toolTip());
    // The salesman list is read again each time it drops down, so operators added while
    // the dialog is open are offered too.
    ui->Combo_User->setRefill([this] { return guarded(this, [this] { fillSalesmen(); }); });

    connect(ui->Btn_Lookup, &QToolButton::clicked, this, [this] { guarded(this, [this] { lookupCategory(); }); });
    connect(ui->btn_ok, &QPushButton::clicked, this, [this] { guarded(this, [this] { search(); }); });
    connect(ui->btn_reset, &QPushButton::clicked, this, &TFrm_S_Cust::reset);
    connect(ui->btn_exit, &QPushButton::clicked, this, &QDialog::reject);

    // fillLists runs under guarded: a dictionary that fails to read leaves its combo and those
    // filled after it empty, and the dialog still opens.
    guarded(this, [this] { fillLists(); });
    reset();
    // reset leaves the salesman combo alone, so its text is cleared here. For a restricted
    // operator it is then set to their name and disabled, so criteria always carries that name.
    ui->Combo_User->setEditText(QString());
    // Without the view-all right an operator searches only their own customers.
    const OperatorScope scope = m_session->scope();
    if (!scope.viewAll) {
        ui->Combo_User->setEditText(scope.operatorName);
        ui->Combo_User->setEnabled(false);
    }
    // The category box is only filled by its picker: typing starts in the company name.
    ui->Edit_custname->setFocus();
}

TFrm_S_Cust::~TFrm_S_Cust() = default;

void TFrm_S_Cust::fillLists()
{
    // One Dataset serves the four fills in turn.
    Dataset lookup(m_session->connection());
    LookupCombo::fillByName(&lookup, ui->Combo_CustType, QStringLiteral("Dict_CustType"));
    LookupCombo::fillByName(&lookup, ui->Combo_CustFrom, QStringLiteral("Dict_Custfrom"));
    LookupCombo::fillByName(&lookup, ui->Combo_country, QStringLiteral("Dict_Country"));
    LookupCombo::fillByName(&lookup, ui->Combo_province, QStringLiteral("Dict_Province"));
}

void TFrm_S_Cust::fillSalesmen()
{
    const QStringList names = Customers::salesmen(m_session->connection());
    // clear() would drop what the operator has typed, so the text is saved first and restored
    // after the refill. The index is that of the typed name, or -1 (no item) when the name is not
    // in the new list.
    const QString typed = ui->Combo_User->currentText();
    ui->Combo_User->clear();
    ui->Combo_User->addItems(names);
    ui->Combo_User->setCurrentIndex(int(names.indexOf(typed)));
    ui->Combo_User->setEditText(typed);
}

void TFrm_S_Cust::reset()
{
    for (QLineEdit *edit : {ui->Edit_cate, ui->Edit_custname, ui->Edit_address, ui->Edit_postcode, ui->Edit_city,
                            ui->Edit_intro, ui->Edit_tel, ui->Edit_fax, ui->Edit_url, ui->Edit_email, ui->Edit_income})
        edit->clear();
    for (QComboBox *combo : {ui->Combo_CustType, ui->Combo_country, ui->Combo_province, ui->Combo_CustFrom}) {
        // In an editable combo, index -1 alone can leave typed text behind, hence the explicit
        // empty edit text.
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
    }
}

void TFrm_S_Cust::lookupCategory()
{
    TFrm_Tree tree(m_session, this);
    tree.categoryTable = QStringLiteral("Cust_Category");
    tree.rootCaption = QStringLiteral("客户分类");
    tree.selectMode = TFrm_Tree::CustomerSearch;
    tree.currentCode = ui->Edit_cate->text();
    tree.exec();
    // The code changes only when a category was picked in the tree; closing it otherwise keeps
    // what was there.
    if (tree.selected)
        ui->Edit_cate->setText(tree.selectedCode);
}

Customers::Search TFrm_S_Cust::criteria() const
{
    Customers::Search search;
    search.category = ui->Edit_cate->text();
    search.company = ui->Edit_custname->text();
    search.address = ui->Edit_address->text();
    search.postcode = ui->Edit_postcode->text();
    search.custType = ui->Combo_CustType->currentText();
    search.country = ui->Combo_country->currentText();
    search.province = ui->Combo_province->currentText();
    search.custFrom = ui->Combo_CustFrom->currentText();
    search.city = ui->Edit_city->text();
    search.introduce = ui->Edit_intro->text();
    search.tel = ui->Edit_tel->text();
    search.fax = ui->Edit_fax->text();
    search.url = ui->Edit_url->text();
    search.email = ui->Edit_email->text();
    // An unchecked end leaves its date unset in the Search, so a range can be bounded on one side
    // only.
    if (ui->addedFromEdit->isChecked())
        search.addedFrom = ui->addedFromEdit->date();
    if (ui->addedToEdit->isChecked())
        search.addedTo = ui->addedToEdit->date();
    search.salesman = ui->Combo_User->currentText();
    search.income = ui->Edit_income->text();
    return search;
}

QStringList TFrm_S_Cust::conditions() const
{
    return Customers::searchConditions(criteria());
}

QString TFrm_S_Cust::statement() const
{
    return Customers::searchStatement(criteria());
}

QVariantMap TFrm_S_Cust::parameters() const
{
    QVariantMap values;
    // searchConditions fills `values` as it builds the conditions; the condition list itself is
    // discarded here.
    Customers::searchConditions(criteria(), &values);
    return values;
}

void TFrm_S_Cust::search()
{
    const Customers::Search search = criteria();
    // The emptiness test uses the conditions built from the inputs, the same ones the statement is
    // made from.
    if (Customers::searchConditions(search).isEmpty()) {
        Messages::plain(this, QStringLiteral("没有查询项目!"));
        return;
    }
    // The wait cursor lasts until search returns, covering both opening the browser and running
    // the query.
    WaitCursor wait;
    // The result shows in the customer browser, opened first when it is closed.
    auto findBrowser = [this] { return m_session->dialogParent()->findChild<TFrm_Custom *>(); };
    TFrm_Custom *browser = findBrowser();
    if (!browser) {
        // Running the customer command is expected to open the browser; the second lookup checks
        // whether it did, and the else branch handles the case where it did not.
        m_session->runHandler(QString::fromLatin1(Cmd::Cust_CustContact));
        browser = findBrowser();
    }
    if (browser) {
        // The result is seen where it is shown, also when another child window was in front.
        browser->bringToFront();
        // The browser runs the search on its own list through the callback, then applies its
        // column layout again.
        browser->loadCustomers([&search](Dataset &customers) { Customers::openSearch(customers, search); });
        browser->applyCustomerColumns();
    } else {
        // Without a browser the session's shared list is searched directly, and status panel 1
        // shows how many rows it now holds.
        Customers::openSearch(*m_session->customers().list(), search);
        m_session->setStatusPanel(1, QStringLiteral("当前共有 ") + QString::number(m_session->customers().list()->recordCount())
                                         + QStringLiteral(" 条客户记录"));
    }
    accept();
}
