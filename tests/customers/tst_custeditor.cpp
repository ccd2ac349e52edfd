/*
 * Qt Test cases that drive the customer editor window through its widgets and then check the
 * database, the browser's lists, the settings file and the recorded messages. Each test starts
 * from a fresh window fixture that init seeds with categories, salesmen, customers 5 and 7, and
 * their contacts, schedules and bills. It then logs in as the first salesman with full view. Most
 * tests call openLists before creating an editor, because the editor reads the current row of the
 * customer list. Messages are scripted rather than shown, so a test reads what would have appeared
 * from m_messages. Modal dialogs are driven through whenModal.
 */
#include "TestQueries.h"
#include "ModalDialogs.h"
#include "WindowFixture.h"
#include "data/TFrm_Data.h"
#include "app/WindowCommands.h"
#include "customers/CustomerEditorCommands.h"
#include "customers/TFrm_AddContact.h"
#include "customers/TFrm_AddCust.h"
#include "customers/TFrm_Custom.h"
#include "main/TFrm_Main.h"
#include "main/TFrm_Tree.h"
#include "store/Connection.h"
#include "ui/DataGrid.h"
#include "ui/Messages.h"
#include "ui/Platform.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

// The customer editor driven as an operator would: two customers (5 and 7) of two
// salesmen, with contacts, schedules and bills that a change of code or name must
// follow (or, for bills, must not).
class TestCustEditor : public QObject
{
    Q_OBJECT
private slots:
    // Gives every test a fresh fixture and the same seed rows, so no test depends on what an
    // earlier one saved.
    void init();
    // Destroying the fixture ends every window and the connection it owns; the raw pointers kept
    // beside it are not used after this.
    void cleanup();

    // One row per input: its object name, its label caption without the accelerator, and the tab
    // page (0 basic, 1 more) that holds both.
    void labels_data();
    void labels();
    // Rows vary the AutoCode setting (-1 leaves the key unwritten) and give the proposed code, the
    // box state and what is stored after cancel.
    void addModeShows_data();
    void addModeShows();
    void emptyTableProposesOne();
    void addLoopWithAutomaticCodes();
    void autoBoxWritesSettingAtOnce();
    void saveRefusals_data();
    void saveRefusals();
    void duplicateCodeProposesFreshCode();
    void refusedInsertLeavesNoRow();
    void companyWithQuote();
    // Checks that edit mode fills every input from the list's current row and that navigator moves
    // reload the form without saving.
    void editLoadsCurrentRowAndNavigates();
    void editCascades_data();
    // Each row edits customer 5's code and/or name and gives the code and company expected on the
    // customer, its contacts and its schedules.
    void editCascades();
    void editCascadeRollsBack_data();
    // Both rows make a save that touches schedules, so the trigger refuses it and every earlier
    // step must be undone.
    void editCascadeRollsBack();
    void oddCodeCarriesOnlyItsOwnRows_data();
    // Rows give a stored code that is not a whole number, as SQL text, plus how the form shows it
    // and the name to save.
    void oddCodeCarriesOnlyItsOwnRows();
    void oddCodeToTakenCode_data();
    void oddCodeToTakenCode();
    void secondSaveAfterCodeChange();
    void categoryPicker();
    void doubleClicksOpenAddresses();
    void addContactForSavedCustomer();
    void closingStoresPositionsAndRestoresContacts();
    void editClosingLeavesPositions();
    void commands();
    void screenshots();

private:
    // Forwards to the fixture; viewAll and permit decide the operator's scope, which later filters
    // the browser's contact list.
    void login(const QString &name, bool viewAll, int permit);
    void openLists();
    // Builds an editor owned by the caller, parented to the main window, set to a mode and shown;
    // the mode must be set before show for the form to load as that mode.
    std::unique_ptr<TFrm_AddCust> editor(EditorMode mode);
    // Runs one query and returns the first column of the first row, or a null QVariant when no row
    // comes back.
    QVariant scalar(const QString &sql);
    // A null result from scalar converts to 0, so a query with no row counts as zero.
    int count(const QString &sql) { return scalar(sql).toInt(); }
    // Customer 0 and a customer whose stored code is not a whole number, each with a
    // contact and a schedule; the latter becomes the current row of the list.
    void addOddCodedCustomer(const QString &storedCode);
    // The settings belong to the data module, so values written here are the ones the editor reads
    // when it opens.
    IniSettings &ini() { return m_data->settings(); }
    // Starts something that may open a modal dialog; act sees the dialog, which is then
    // closed. Returns the class name of the dialog ("" when none opened).
    QString whenModal(const std::function<void()> &start, const std::function<void(QWidget *)> &act = {});

    // Owns the program, data module, main window, message recorder and platform recorder; the
    // pointers below borrow from it and are only valid between init and cleanup.
    std::unique_ptr<WindowFixture> m_fixture;
    TestProgram *m_program = nullptr;
    TFrm_Data *m_data = nullptr;
    TFrm_Main *m_main = nullptr;
    ScriptedMessages *m_messages = nullptr;
    // Records each open request the editor makes, so a test can check what would have been
    // launched without launching anything.
    RecordingPlatform *m_platform = nullptr;
};

// The seed is written inside one transaction. Customer 5 has every column filled, and customer 7
// has mostly nulls, so both the full and the empty display can be checked. Customer 5 has two
// contacts and two schedules, one owned by each salesman. T_Schedule stores CustCode as text
// ('5'), so later checks compare it with quoted values.
void TestCustEditor::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_program = &m_fixture->program;
    m_data = m_fixture->data.get();
    m_main = m_fixture->main.get();
    m_messages = &m_fixture->messages;
    m_platform = &m_fixture->platform;
    // Category rows are cleared first so the tree holds exactly these three codes, with 0101 under
    // 01.
    Connection *c = m_data->connection();
    c->begin();
    c->exec(QStringLiteral("delete from Cust_Category"));
    c->exec(QStringLiteral("insert into Cust_Category (code, name) values ('01','华北'), ('0101','北京'), ('02','华东')"));
    // The salesman with IsUser 0 must not appear in the editor's salesman list, which addModeShows
    // checks.
    c->exec(QStringLiteral("insert into admin (UserName, Password, IsUser, Permit) values ('张三','',1,1), ('李四','',1,1), "
                           "('离职','',0,1)"));
    c->exec(QStringLiteral(
        "insert into custom (CustCode, Company, Category, address, postcode, tel, fax, email, url, MainContact, Mobile, "
        "OtherInfo, income, introduce, memo2, memo3, CustType, CustLevel, country, province, city, CustFrom, F_User, AddDate) "
        "values (5, '华信科技', '0101', '北京路1号', '100001', '010-1', '010-2', 'hx@example.com', 'www.hx.com', '王经理', "
        "'139', '老客户', '100万', '简介', '备注', '对手', '正式客户', 'VIP客户', '中国', '北京市', '北京', '展会', '张三', "
        "'2020-01-02'), "
        "(7, '东方贸易', '01', '上海路2号', '200002', '021-1', null, null, null, null, null, null, null, null, null, null, "
        "null, null, null, null, null, null, '李四', '2021-03-04')"));
    c->exec(QStringLiteral("insert into contact (CustCode, Company, ContactName, F_User) values "
                           "(5,'华信科技','王经理','张三'), (5,'华信科技','李会计','李四'), (7,'东方贸易','赵主任','李四')"));
    c->exec(QStringLiteral("insert into T_Schedule (CustCode, Company, Subject, F_User) values "
                           "('5','华信科技','回访','张三'), ('5','华信科技','报价','李四'), ('7','东方贸易','回访','李四')"));
    c->exec(QStringLiteral("insert into T_Bill (BillCode, CustCode, CustName, F_User) values "
                           "('XS001',5,'华信科技','张三'), ('XS002',7,'东方贸易','李四')"));
    c->commit();
    // The default operator sees every customer (viewAll true), so the contact list is not filtered
    // by salesman unless a test logs in again.
    login(QStringLiteral("张三"), true, 0);
}

void TestCustEditor::cleanup()
{
    m_fixture.reset();
}

void TestCustEditor::login(const QString &name, bool viewAll, int permit)
{
    m_fixture->login(name, viewAll, permit);
}

// The lists as the browser holds them: every customer, the first one current.
void TestCustEditor::openLists()
{
    runQuery(m_data->customers().list(), QStringLiteral("select * from custom"));
    // Linking first makes the :CustCode parameter follow the list's current row, so moving the
    // list reloads the contacts.
    m_data->customers().contacts()->link();
    runQuery(m_data->customers().contacts(), QStringLiteral("Select * From Contact where CustCode=:CustCode"));
}

std::unique_ptr<TFrm_AddCust> TestCustEditor::editor(EditorMode mode)
{
    // The editor is not exec'd here, so tests can change inputs and click buttons while it stays
    // shown.
    auto w = std::make_unique<TFrm_AddCust>(m_main);
    w->setMode(mode);
    w->show();
    return w;
}

QVariant TestCustEditor::scalar(const QString &sql)
{
    // A separate dataset on the same connection sees the rows written by the editor and leaves the
    // browser's datasets where they are.
    Dataset d(m_data->connection());
    d.setSql(sql);
    d.open();
    return d.isEmpty() ? QVariant() : d.value(0, 0);
}

// Passes straight through to the shared helper; act may be empty, in which case the dialog is only
// closed.
QString TestCustEditor::whenModal(const std::function<void()> &start, const std::function<void(QWidget *)> &act)
{
    return ::whenModal(start, act);
}

// Removes one parenthesised accelerator anywhere in the text, for example "客户编号(&C):" becomes
// "客户编号:".
static QString withoutAccelerator(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
}

// Every input has its label, the label names it and leads to it with its accelerator.
void TestCustEditor::labels_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("page");
    const QList<std::tuple<const char *, const char *, int>> rows = {
        {"Edit_Code", "客户编号:", 0}, {"Edit_CustName", "公司名称:", 0}, {"Edit_Category", "客户分类:", 0},
        {"Edit_Address", "通讯地址:", 0}, {"Edit_Zip", "邮编:", 0}, {"Edit_Fax", "传真号码:", 0},
        {"Edit_tel", "联系电话:", 0}, {"Edit_Email", "电子信箱:", 0}, {"Combo_CustType", "客户类型:", 0},
        {"Edit_Income", "年收入:", 0}, {"Combo_User", "业务员:", 0}, {"Edit_Url", "公司网址:", 0},
        {"Edit_Main", "主联系人:", 0}, {"Edit_Mobile", "手机号码:", 0}, {"Edit_OtherInfo", "其它信息:", 0},
        {"introductionMemo", "公司简介:", 0}, {"Combo_CustLevel", "客户级别:", 0}, {"Combo_Country", "国家:", 1},
        {"Combo_Province", "省份:", 1}, {"Edit_City", "城市:", 1}, {"Combo_CustFrom", "客户来源:", 1},
        {"addedDateEdit", "添加时间:", 1}, {"otherInfoMemo", "其它信息:", 1}, {"competitorMemo", "竞争对手:", 1}};
    // The row name is the input's object name, so a failing row names the widget directly.
    for (const auto &[input, caption, page] : rows)
        QTest::newRow(input) << QString::fromLatin1(input) << QString::fromUtf8(caption) << page;
}

// A fresh editor is created without openLists, since only the layout and labels are checked, not
// loaded values.
void TestCustEditor::labels()
{
    QFETCH(QString, input);
    QFETCH(QString, caption);
    QFETCH(int, page);
    TFrm_AddCust w(m_main);
    auto *widget = w.findChild<QWidget *>(input);
    QVERIFY(widget);
    // Each label is found by the fixed prefix Label_ plus the input's object name, so renaming an
    // input means renaming its label too.
    auto *label = w.findChild<QLabel *>(QStringLiteral("Label_") + input);
    QVERIFY(label);
    QCOMPARE(label->buddy(), widget);
    // The accelerator must be an upper-case letter or a digit inside "(&…)", not a bare ampersand
    // inside the word.
    QVERIFY(label->text().contains(QRegularExpression(QStringLiteral("\\(&[A-Z0-9]\\)"))));
    QCOMPARE(withoutAccelerator(label->text()), caption);
    // The page decides which labels can clash, so the uniqueness check below only gathers labels
    // on the same page.
    QWidget *pageWidget = page == 0 ? child<QWidget>(&w, "basicPage") : child<QWidget>(&w, "morePage");
    QVERIFY(pageWidget->isAncestorOf(widget));
    QVERIFY(pageWidget->isAncestorOf(label));
    // The accelerator is unique on its page and among the buttons.
    QStringList keys;
    // Labels without an accelerator add an empty string to keys, which cannot equal the real key
    // checked below.
    for (QLabel *l : pageWidget->findChildren<QLabel *>())
        keys.append(QRegularExpression(QStringLiteral("\\(&(.)\\)")).match(l->text()).captured(1));
    // The buttons and the auto box are reachable from both pages, so their keys count against
    // every label.
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(child<QPushButton>(&w, "Btn_OK")), static_cast<QAbstractButton *>(child<QPushButton>(&w, "Btn_Cancel")),
                               static_cast<QAbstractButton *>(child<QPushButton>(&w, "addContactButton")), static_cast<QAbstractButton *>(child<QCheckBox>(&w, "cb_Auto"))})
        keys.append(QRegularExpression(QStringLiteral("\\(&(.)\\)")).match(b->text()).captured(1));
    const QString key = QRegularExpression(QStringLiteral("\\(&(.)\\)")).match(label->text()).captured(1);
    // Exactly one means the label's own key and no other on the page or among the buttons.
    QCOMPARE(keys.count(key), 1);
}

void TestCustEditor::addModeShows_data()
{
    QTest::addColumn<int>("autoCode"); // -1: key missing
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<int>("storedOnClose");
    QTest::newRow("AutoCode missing: proposed, box unticked") << -1 << "8" << false << 0;
    QTest::newRow("AutoCode 1: proposed, box ticked") << 1 << "8" << true << 1;
    QTest::newRow("AutoCode 0: no code") << 0 << "" << false << 0;
}

// Category, country and source positions are written before the editor opens, because add mode
// reads them once when it starts.
void TestCustEditor::addModeShows()
{
    QFETCH(int, autoCode);
    QFETCH(QString, code);
    QFETCH(bool, ticked);
    QFETCH(int, storedOnClose);
    // Skipping the write for -1 leaves the key absent, which must behave like an unticked box that
    // still proposes a code.
    if (autoCode >= 0)
        ini().writeInteger(QStringLiteral("FormConfig"), QStringLiteral("AutoCode"), autoCode);
    ini().writeString(QStringLiteral("login"), QStringLiteral("Category"), QStringLiteral("北京"));
    ini().writeString(QStringLiteral("login"), QStringLiteral("Catecode"), QStringLiteral("0101"));
    ini().writeInteger(QStringLiteral("FormConfig"), QStringLiteral("Country"), 2);
    // A stored index past the end of the source list must leave the combo empty rather than fail.
    ini().writeInteger(QStringLiteral("FormConfig"), QStringLiteral("CustFrom"), 99); // beyond the list: nothing
    openLists();
    auto w = editor(EditorMode::Add);
    QCOMPARE(w->windowTitle(), QStringLiteral("添加客户信息"));
    // The proposal is the highest stored code plus one: with 5 and 7 stored it is "8"; with
    // AutoCode 0 nothing is proposed.
    QCOMPARE(child<QLineEdit>(w, "Edit_Code")->text(), code);
    QCOMPARE(child<QCheckBox>(w, "cb_Auto")->isChecked(), ticked);
    QCOMPARE(child<QDateEdit>(w, "addedDateEdit")->date(), QDate::currentDate());
    QCOMPARE(child<QComboBox>(w, "Combo_User")->currentText(), QStringLiteral("张三"));
    QCOMPARE(child<QLineEdit>(w, "Edit_Category")->text(), QStringLiteral("北京"));
    QCOMPARE(w->categoryCode(), QStringLiteral("0101"));
    // Country position 2 is expected to select this country, while its province list starts with
    // no province chosen.
    QCOMPARE(child<QComboBox>(w, "Combo_Country")->currentText(), QStringLiteral("日本"));
    QCOMPARE(child<QComboBox>(w, "Combo_Province")->currentIndex(), -1);
    QCOMPARE(child<QComboBox>(w, "Combo_Province")->currentText(), QString());
    QCOMPARE(child<QComboBox>(w, "Combo_CustFrom")->currentText(), QString());
    QCOMPARE(child<QComboBox>(w, "Combo_CustType")->count(), 6);
    QCOMPARE(child<QComboBox>(w, "Combo_CustType")->itemText(0), QStringLiteral("潜在客户"));
    QCOMPARE(child<QComboBox>(w, "Combo_CustLevel")->currentText(), QString());
    QStringList users;
    for (int i = 0; i < child<QComboBox>(w, "Combo_User")->count(); ++i)
        users.append(child<QComboBox>(w, "Combo_User")->itemText(i));
    // The salesman with IsUser 0 is left out; the order shown is the order the editor fills the
    // combo.
    QCOMPARE(users, (QStringList{QStringLiteral("Admin"), QStringLiteral("张三"), QStringLiteral("李四")}));
    // With nothing loaded in add mode, record navigation has nowhere to go, so its buttons are
    // disabled.
    QVERIFY(!child<RecordNavigator>(w, "navigator")->NavFirst->isEnabled());
    QVERIFY(!child<RecordNavigator>(w, "navigator")->NavLast->isEnabled());
    QCOMPARE(child<QTabWidget>(w, "pages")->currentIndex(), 0);
    // When a code is already proposed the caret goes to the name, the next thing to type; with no
    // code it does not.
    if (!code.isEmpty())
        QCOMPARE(w->focusWidget(), child<QLineEdit>(w, "Edit_CustName"));
    QVERIFY(m_messages->shown.isEmpty());
    child<QPushButton>(w, "Btn_Cancel")->click();
    QVERIFY(!w->isVisible());
    // Cancel writes the box state back: a missing key becomes 0, and 1 stays 1.
    QCOMPARE(ini().readInteger(QStringLiteral("FormConfig"), QStringLiteral("AutoCode"), -1), storedOnClose);
}

// With no customer stored, the proposal starts at 1 instead of failing on an empty maximum.
void TestCustEditor::emptyTableProposesOne()
{
    m_data->connection()->exec(QStringLiteral("delete from custom"));
    openLists();
    auto w = editor(EditorMode::Add);
    QCOMPARE(child<QLineEdit>(w, "Edit_Code")->text(), QStringLiteral("1"));
}

// Saves two customers in a row from one add-mode editor. The first checks trimming, the
// six-character postcode limit and combo text. The second checks that a typed code above the
// highest moves the next proposal. The operator here sees only his own customers, yet the proposal
// still follows every stored code.
void TestCustEditor::addLoopWithAutomaticCodes()
{
    ini().writeInteger(QStringLiteral("FormConfig"), QStringLiteral("AutoCode"), 1);
    login(QStringLiteral("李四"), false, 1);
    openLists();
    auto w = editor(EditorMode::Add);
    QCOMPARE(child<QLineEdit>(w, "Edit_Code")->text(), QStringLiteral("8"));
    child<QLineEdit>(w, "Edit_CustName")->setText(QStringLiteral("  新公司甲  "));
    child<QLineEdit>(w, "Edit_Address")->setText(QStringLiteral(" 广州路3号 "));
    // Seven characters typed, six kept: the stored postcode is "510000".
    child<QLineEdit>(w, "Edit_Zip")->setText(QStringLiteral("5100001")); // six characters at most
    child<QLineEdit>(w, "Edit_tel")->setText(QStringLiteral("020-1"));
    child<QLineEdit>(w, "Edit_Email")->setText(QStringLiteral(" a@b.cn "));
    child<QLineEdit>(w, "Edit_Main")->setText(QStringLiteral("钱经理"));
    child<QPlainTextEdit>(w, "introductionMemo")->setPlainText(QStringLiteral(" 简介 "));
    child<QComboBox>(w, "Combo_CustType")->setCurrentIndex(2);
    child<QComboBox>(w, "Combo_CustLevel")->setEditText(QStringLiteral(" 自定级别 "));
    child<QComboBox>(w, "Combo_Country")->setCurrentIndex(0);
    // Index 18 is read from the province list of the country just chosen, so it must be set after
    // the country.
    child<QComboBox>(w, "Combo_Province")->setCurrentIndex(18);
    child<QComboBox>(w, "Combo_CustFrom")->setCurrentIndex(1);
    // Trailing blank typed on purpose: the salesman name is stored as entered, unlike the trimmed
    // line inputs.
    child<QComboBox>(w, "Combo_User")->setEditText(QStringLiteral("李四 ")); // the salesman as typed
    child<QLineEdit>(w, "Edit_City")->setText(QStringLiteral("广州"));
    child<QPlainTextEdit>(w, "competitorMemo")->setPlainText(QStringLiteral("对手甲"));
    child<QDateEdit>(w, "addedDateEdit")->setDate(QDate(2024, 6, 1));
    child<QTabWidget>(w, "pages")->setCurrentIndex(1);
    child<QPushButton>(w, "Btn_OK")->click();
    // The joined message texts are printed on failure, so a refused save shows why.
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));

    Dataset row(m_data->connection());
    row.setSql(QStringLiteral("select * from custom where CustCode=8"));
    row.open();
    QCOMPARE(row.recordCount(), 1);
    QCOMPARE(row.text(QStringLiteral("Company")), QStringLiteral("新公司甲"));
    QCOMPARE(row.text(QStringLiteral("address")), QStringLiteral("广州路3号"));
    QCOMPARE(row.text(QStringLiteral("postcode")), QStringLiteral("510000"));
    QCOMPARE(row.text(QStringLiteral("email")), QStringLiteral("a@b.cn"));
    QCOMPARE(row.text(QStringLiteral("MainContact")), QStringLiteral("钱经理"));
    // Memo text keeps its leading and trailing blanks, while the single-line inputs above are
    // trimmed.
    QCOMPARE(row.text(QStringLiteral("introduce")), QStringLiteral(" 简介 "));
    QCOMPARE(row.text(QStringLiteral("CustType")), QStringLiteral("正式客户"));
    QCOMPARE(row.text(QStringLiteral("CustLevel")), QStringLiteral("自定级别"));
    QCOMPARE(row.text(QStringLiteral("country")), QStringLiteral("中国"));
    QCOMPARE(row.text(QStringLiteral("province")), QStringLiteral("广东省"));
    QCOMPARE(row.text(QStringLiteral("CustFrom")), QStringLiteral("网络推广"));
    // Only the salesman keeps the trailing blank; every other trimmed column lost its blanks.
    QCOMPARE(row.text(QStringLiteral("F_User")), QStringLiteral("李四 "));
    QCOMPARE(row.text(QStringLiteral("city")), QStringLiteral("广州"));
    QCOMPARE(row.text(QStringLiteral("memo3")), QStringLiteral("对手甲"));
    QCOMPARE(row.date(QStringLiteral("AddDate")), QDate(2024, 6, 1));
    // An input left empty is written as NULL, not as an empty string.
    QVERIFY(row.isNull(QStringLiteral("fax")));
    // The browser's list shows the new customer as its current row.
    QCOMPARE(m_data->customers().list()->recordCount(), 3);
    QCOMPARE(m_data->customers().list()->integer(QStringLiteral("CustCode")), 8);

    // Reset for the next customer: next code, per-customer inputs empty, the kind kept.
    QCOMPARE(child<QLineEdit>(w, "Edit_Code")->text(), QStringLiteral("9"));
    QCOMPARE(child<QTabWidget>(w, "pages")->currentIndex(), 0);
    for (QLineEdit *e : {child<QLineEdit>(w, "Edit_CustName"), child<QLineEdit>(w, "Edit_Address"), child<QLineEdit>(w, "Edit_Zip"), child<QLineEdit>(w, "Edit_tel"), child<QLineEdit>(w, "Edit_Email"), child<QLineEdit>(w, "Edit_Main"),
                         child<QLineEdit>(w, "Edit_City"), child<QLineEdit>(w, "Edit_Fax"), child<QLineEdit>(w, "Edit_Income"), child<QLineEdit>(w, "Edit_Url"), child<QLineEdit>(w, "Edit_Mobile"), child<QLineEdit>(w, "Edit_OtherInfo")})
        QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
    QVERIFY(child<QPlainTextEdit>(w, "introductionMemo")->toPlainText().isEmpty() && child<QPlainTextEdit>(w, "otherInfoMemo")->toPlainText().isEmpty() && child<QPlainTextEdit>(w, "competitorMemo")->toPlainText().isEmpty());
    QCOMPARE(child<QComboBox>(w, "Combo_CustType")->currentText(), QStringLiteral("正式客户"));
    // The level combo keeps the typed text with its blanks even though the stored value was
    // trimmed.
    QCOMPARE(child<QComboBox>(w, "Combo_CustLevel")->currentText(), QStringLiteral(" 自定级别 "));
    QCOMPARE(child<QComboBox>(w, "Combo_Country")->currentText(), QStringLiteral("中国"));
    QCOMPARE(child<QComboBox>(w, "Combo_Province")->currentText(), QStringLiteral("广东省"));
    QCOMPARE(child<QComboBox>(w, "Combo_CustFrom")->currentText(), QStringLiteral("网络推广"));
    QCOMPARE(child<QComboBox>(w, "Combo_User")->currentText(), QStringLiteral("李四 "));
    QCOMPARE(child<QDateEdit>(w, "addedDateEdit")->date(), QDate(2024, 6, 1));

    // A typed code above the highest: the next proposal follows it.
    child<QLineEdit>(w, "Edit_Code")->setText(QStringLiteral("20"));
    child<QLineEdit>(w, "Edit_CustName")->setText(QStringLiteral("新公司乙"));
    child<QPushButton>(w, "Btn_OK")->click();
    QCOMPARE(count(QStringLiteral("select count(*) from custom where CustCode=20 and Company='新公司乙'")), 1);
    QCOMPARE(child<QLineEdit>(w, "Edit_Code")->text(), QStringLiteral("21"));
    QVERIFY(m_messages->shown.isEmpty());
    // Two seed rows plus the customers saved as 8 and 20 give four.
    QCOMPARE(count(QStringLiteral("select count(*) from custom")), 4);
}

// Ticking the box both proposes a code and writes AutoCode at once; unticking writes 0 but leaves
// the typed code alone.
void TestCustEditor::autoBoxWritesSettingAtOnce()
{
    ini().writeInteger(QStringLiteral("FormConfig"), QStringLiteral("AutoCode"), 0);
    openLists();
    auto w = editor(EditorMode::Add);
    QCOMPARE(child<QLineEdit>(w, "Edit_Code")->text(), QString());
    child<QCheckBox>(w, "cb_Auto")->click();
    QCOMPARE(child<QLineEdit>(w, "Edit_Code")->text(), QStringLiteral("8"));
    // Written before any close, so a crash or cancel afterwards still leaves the setting changed.
    QCOMPARE(ini().readInteger(QStringLiteral("FormConfig"), QStringLiteral("AutoCode"), -1), 1);
    child<QLineEdit>(w, "Edit_Code")->setText(QStringLiteral("30"));
    child<QCheckBox>(w, "cb_Auto")->click();
    QCOMPARE(child<QLineEdit>(w, "Edit_Code")->text(), QStringLiteral("30")); // unticking proposes nothing
    QCOMPARE(ini().readInteger(QStringLiteral("FormConfig"), QStringLiteral("AutoCode"), -1), 0);
    // With the setting 0 a saved customer leaves the code empty for the next one.
    child<QLineEdit>(w, "Edit_CustName")->setText(QStringLiteral("新公司"));
    child<QPushButton>(w, "Btn_OK")->click();
    QCOMPARE(count(QStringLiteral("select count(*) from custom where CustCode=30")), 1);
    // With AutoCode 0 the code input is cleared after a save instead of getting the next number.
    QCOMPARE(child<QLineEdit>(w, "Edit_Code")->text(), QString());
}

// Each refusal in its place in the order: its message, the first page, the focus, and
// nothing written.
void TestCustEditor::saveRefusals_data()
{
    // Rows give the mode, typed code and name, the one expected message, its kind and the object
    // name that must end up with focus.
    QTest::addColumn<bool>("addMode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("focus");
    const int box = int(Msg::Kind::Box);
    const int plain = int(Msg::Kind::Plain);
    const QString codeEmpty = QStringLiteral("客户编号不能为空!");
    const QString nameEmpty = QStringLiteral("公司名称不能为空!");
    const QString notNumber = QStringLiteral("客户编号必须是整数!");
    // Each check runs in both modes. The row order shows the precedence: an empty code is reported
    // before an empty name, and an empty name before a code that is not a number.
    for (bool add : {true, false}) {
        const char *m = add ? "add: " : "edit: ";
        auto row = [m](const char *name) -> QTestData & { return QTest::newRow(qPrintable(QString::fromLatin1(m) + QString::fromLatin1(name))); };
        row("empty code") << add << "" << "新名称" << codeEmpty << box << "Edit_Code";
        row("blank code") << add << "   " << "新名称" << codeEmpty << box << "Edit_Code";
        row("code before name") << add << "" << "" << codeEmpty << box << "Edit_Code";
        row("empty name") << add << "30" << "" << nameEmpty << box << "Edit_CustName";
        row("blank name") << add << "30" << "   " << nameEmpty << box << "Edit_CustName";
        // "abc" would fail the number check, but the blank name is reported first.
        row("name before number") << add << "abc" << " " << nameEmpty << box << "Edit_CustName";
        row("letters in code") << add << "3a" << "新名称" << notNumber << box << "Edit_Code";
        // The code must be digits only, so text that could reach a statement is refused as not a
        // number.
        row("statement in code") << add << "5 or 1=1" << "新名称" << notNumber << box << "Edit_Code";
        row("negative code") << add << "-3" << "新名称" << notNumber << box << "Edit_Code";
        // Twenty digits cannot be held as a number, so the code is refused like any other
        // non-integer.
        row("code too large") << add << "99999999999999999999" << "新名称" << notNumber << box << "Edit_Code";
    }
    // The duplicate-name check applies to add mode only; these rows use the two seeded names.
    QTest::newRow("add: duplicate name") << true << "30" << "华信科技" << QStringLiteral("客户名称有重复!") << box
                                         << "Edit_CustName";
    QTest::newRow("add: name of the second customer") << true << "30" << "东方贸易" << QStringLiteral("客户名称有重复!")
                                                      << box << "Edit_CustName";
    // Taking another customer's code in edit mode gives a plain message with the program title and
    // no icon, unlike the boxed reminders.
    QTest::newRow("edit: code of another customer") << false << "7" << "华信科技"
                                                    << QStringLiteral("客户编号重复，请你换一个客户编号") << plain
                                                    << "Edit_Code";
}

// The other page is made current first so the test can see each refusal switch back to page 0. A
// snapshot of every code, name and address before and after proves nothing was written, including
// the changed address.
void TestCustEditor::saveRefusals()
{
    // group_concat and the string concatenation used for the snapshot are SQLite forms, so the
    // case is skipped on the server.
    SKIP_ON_SERVER(*m_fixture, "a trigger and group_concat");
    QFETCH(bool, addMode);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(int, kind);
    QFETCH(QString, focus);
    openLists();
    const QString before = scalar(QStringLiteral("select group_concat(CustCode || Company || ifnull(address,''), '|') from custom")).toString();
    auto w = editor(addMode ? EditorMode::Add : EditorMode::Edit);
    child<QLineEdit>(w, "Edit_Code")->setText(code);
    child<QLineEdit>(w, "Edit_CustName")->setText(name);
    child<QLineEdit>(w, "Edit_Address")->setText(QStringLiteral("改过的地址"));
    child<QTabWidget>(w, "pages")->setCurrentIndex(1);
    child<QPushButton>(w, "Btn_OK")->click();
    QCOMPARE(m_messages->texts(), QStringList{message});
    QCOMPARE(int(m_messages->last().kind), kind);
    // Boxed reminders use the reminder title and an information icon; plain messages use the
    // program title and none.
    QCOMPARE(m_messages->last().title, kind == int(Msg::Kind::Plain) ? Msg::ProgramTitle : QStringLiteral("提醒"));
    QCOMPARE(m_messages->last().icon, kind == int(Msg::Kind::Plain) ? Msg::Icon::None : Msg::Icon::Information);
    QCOMPARE(child<QTabWidget>(w, "pages")->currentIndex(), 0);
    QCOMPARE(w->focusWidget()->objectName(), focus);
    QVERIFY(w->isVisible());
    // A refusal leaves the typed text as it was, so the operator can correct it instead of typing
    // it again.
    QCOMPARE(child<QLineEdit>(w, "Edit_Code")->text(), code); // inputs unchanged
    QCOMPARE(child<QLineEdit>(w, "Edit_CustName")->text(), name);
    QCOMPARE(scalar(QStringLiteral("select group_concat(CustCode || Company || ifnull(address,''), '|') from custom")).toString(), before);
    // The list still holds the two seed rows: a refused add must not leave an appended row.
    QCOMPARE(m_data->customers().list()->recordCount(), 2);
}

// A typed code that is already taken is refused, and the editor replaces it with the next free
// code even with the auto box off.
void TestCustEditor::duplicateCodeProposesFreshCode()
{
    ini().writeInteger(QStringLiteral("FormConfig"), QStringLiteral("AutoCode"), 0); // "自动" off
    openLists();
    auto w = editor(EditorMode::Add);
    QVERIFY(!child<QCheckBox>(w, "cb_Auto")->isChecked());
    // Blanks around the code are trimmed before the duplicate check, so " 5 " matches customer 5.
    child<QLineEdit>(w, "Edit_Code")->setText(QStringLiteral(" 5 "));
    child<QLineEdit>(w, "Edit_CustName")->setText(QStringLiteral("全新公司"));
    child<QTabWidget>(w, "pages")->setCurrentIndex(1);
    child<QPushButton>(w, "Btn_OK")->click();
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("客户编号有重复!")});
    QCOMPARE(m_messages->last().title, QStringLiteral("提醒"));
    // The highest stored code is 7, so the fresh code offered is 8.
    QCOMPARE(child<QLineEdit>(w, "Edit_Code")->text(), QStringLiteral("8"));
    QCOMPARE(child<QTabWidget>(w, "pages")->currentIndex(), 0);
    QCOMPARE(child<QLineEdit>(w, "Edit_CustName")->text(), QStringLiteral("全新公司"));
    QCOMPARE(count(QStringLiteral("select count(*) from custom")), 2);
    // No input is changed before the second click; the proposed code alone makes the save succeed.
    child<QPushButton>(w, "Btn_OK")->click(); // the proposed code saves
    QCOMPARE(count(QStringLiteral("select count(*) from custom where CustCode=8 and Company='全新公司'")), 1);
}

// A row the database refuses is reported and does not stay in the list; the form keeps
// what was typed.
void TestCustEditor::refusedInsertLeavesNoRow()
{
    SKIP_ON_SERVER(*m_fixture, "a trigger refuses the save");
    m_data->connection()->exec(QStringLiteral(
        "create trigger refuse before insert on custom begin select raise(abort,'injected'); end"));
    openLists();
    auto w = editor(EditorMode::Add);
    child<QLineEdit>(w, "Edit_CustName")->setText(QStringLiteral("新公司"));
    child<QPushButton>(w, "Btn_OK")->click();
    QCOMPARE(m_messages->shown.size(), 1);
    // A database failure is shown as an error report whose text carries the database's own
    // message.
    QCOMPARE(m_messages->last().kind, Msg::Kind::ErrorReport);
    QVERIFY(m_messages->last().text.contains(QStringLiteral("injected")));
    QCOMPARE(m_data->customers().list()->recordCount(), 2);
    // The list is back in browse state with its two rows, so the half-made insert was cancelled,
    // not left pending.
    QCOMPARE(m_data->customers().list()->state(), Dataset::State::Browse);
    QCOMPARE(child<QLineEdit>(w, "Edit_CustName")->text(), QStringLiteral("新公司"));
    // The code stays 8: no save happened, so the proposal is not advanced.
    QCOMPARE(child<QLineEdit>(w, "Edit_Code")->text(), QStringLiteral("8"));
}

// A company name with an apostrophe must be written, found as a duplicate and carried to contacts
// exactly as typed.
void TestCustEditor::companyWithQuote()
{
    openLists();
    auto w = editor(EditorMode::Add);
    child<QLineEdit>(w, "Edit_CustName")->setText(QStringLiteral("O'Neil Trading"));
    child<QPushButton>(w, "Btn_OK")->click();
    QVERIFY(m_messages->shown.isEmpty());
    // The check query doubles the quote as SQL requires, so it matches the stored single
    // apostrophe.
    QCOMPARE(count(QStringLiteral("select count(*) from custom where Company='O''Neil Trading'")), 1);
    child<QLineEdit>(w, "Edit_CustName")->setText(QStringLiteral("O'Neil Trading"));
    child<QPushButton>(w, "Btn_OK")->click();
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("客户名称有重复!")});
    w->close();

    // Renaming it carries the new name, quote and all, to its contacts.
    m_data->connection()->exec(QStringLiteral("insert into contact (CustCode, Company, ContactName) values (8, 'O''Neil Trading', 'Pat')"));
    m_data->customers().list()->refresh();
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("CustCode"), 8));
    auto e = editor(EditorMode::Edit);
    QCOMPARE(child<QLineEdit>(e, "Edit_CustName")->text(), QStringLiteral("O'Neil Trading"));
    child<QLineEdit>(e, "Edit_CustName")->setText(QStringLiteral("O'Neil & O'Hara"));
    child<QPushButton>(e, "Btn_OK")->click();
    // The one message is the earlier duplicate refusal, so the rename added none.
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(scalar(QStringLiteral("select Company from contact where ContactName='Pat'")).toString(), QStringLiteral("O'Neil & O'Hara"));
}

// Customer 5 is current after openLists because it is the first row the query returns.
void TestCustEditor::editLoadsCurrentRowAndNavigates()
{
    openLists();
    QCOMPARE(m_data->customers().list()->integer(QStringLiteral("CustCode")), 5);
    auto w = editor(EditorMode::Edit);
    QCOMPARE(w->windowTitle(), QStringLiteral("编辑客户信息"));
    const QList<QPair<QWidget *, QString>> expected = {
        {child<QLineEdit>(w, "Edit_Code"), QStringLiteral("5")}, {child<QLineEdit>(w, "Edit_CustName"), QStringLiteral("华信科技")},
        {child<QLineEdit>(w, "Edit_Category"), QStringLiteral("北京")}, {child<QLineEdit>(w, "Edit_Address"), QStringLiteral("北京路1号")},
        {child<QLineEdit>(w, "Edit_Zip"), QStringLiteral("100001")}, {child<QLineEdit>(w, "Edit_tel"), QStringLiteral("010-1")}, {child<QLineEdit>(w, "Edit_Fax"), QStringLiteral("010-2")},
        {child<QLineEdit>(w, "Edit_Email"), QStringLiteral("hx@example.com")}, {child<QLineEdit>(w, "Edit_Url"), QStringLiteral("www.hx.com")},
        {child<QLineEdit>(w, "Edit_Main"), QStringLiteral("王经理")}, {child<QLineEdit>(w, "Edit_Mobile"), QStringLiteral("139")},
        {child<QLineEdit>(w, "Edit_OtherInfo"), QStringLiteral("老客户")}, {child<QLineEdit>(w, "Edit_Income"), QStringLiteral("100万")},
        {child<QLineEdit>(w, "Edit_City"), QStringLiteral("北京")}, {child<QComboBox>(w, "Combo_CustType"), QStringLiteral("正式客户")},
        {child<QComboBox>(w, "Combo_CustLevel"), QStringLiteral("VIP客户")}, {child<QComboBox>(w, "Combo_Country"), QStringLiteral("中国")},
        {child<QComboBox>(w, "Combo_Province"), QStringLiteral("北京市")}, {child<QComboBox>(w, "Combo_CustFrom"), QStringLiteral("展会")},
        {child<QComboBox>(w, "Combo_User"), QStringLiteral("张三")}, {child<QPlainTextEdit>(w, "introductionMemo"), QStringLiteral("简介")}, {child<QPlainTextEdit>(w, "otherInfoMemo"), QStringLiteral("备注")},
        {child<QPlainTextEdit>(w, "competitorMemo"), QStringLiteral("对手")}};
    for (const auto &[widget, text] : expected) {
        QString shown;
        if (auto *e = qobject_cast<QLineEdit *>(widget))
            shown = e->text();
        else if (auto *c = qobject_cast<QComboBox *>(widget))
            shown = c->currentText();
        else if (auto *m = qobject_cast<QPlainTextEdit *>(widget))
            shown = m->toPlainText();
        QCOMPARE(shown, text);
    }
    // The stored country is matched to its list item, so the index is 0, not -1 with the same edit
    // text.
    QCOMPARE(child<QComboBox>(w, "Combo_Country")->currentIndex(), 0); // the list item itself is selected
    QCOMPARE(child<QDateEdit>(w, "addedDateEdit")->date(), QDate(2020, 1, 2));
    QCOMPARE(w->categoryCode(), QStringLiteral("0101"));
    // loadedCode and loadedName hold what was loaded and are what later saves compare against to
    // find the rows to carry.
    QCOMPARE(w->loadedCode().toLongLong(), 5);
    QCOMPARE(w->loadedName(), QStringLiteral("华信科技"));
    // On the first row Prior is disabled and Next enabled.
    QVERIFY(!child<RecordNavigator>(w, "navigator")->NavPrior->isEnabled());
    QVERIFY(child<RecordNavigator>(w, "navigator")->NavNext->isEnabled());

    // A navigator move drops what was typed and loads the next customer.
    child<QLineEdit>(w, "Edit_CustName")->setText(QStringLiteral("未保存的名称"));
    child<RecordNavigator>(w, "navigator")->NavNext->click();
    QCOMPARE(m_data->customers().list()->integer(QStringLiteral("CustCode")), 7);
    // The contact list is linked to the customer list, so moving the editor's row also moves the
    // browser's contacts to customer 7's only contact.
    QCOMPARE(m_data->customers().contacts()->text(QStringLiteral("ContactName")), QStringLiteral("赵主任")); // the browser follows
    QCOMPARE(child<QLineEdit>(w, "Edit_Code")->text(), QStringLiteral("7"));
    QCOMPARE(child<QLineEdit>(w, "Edit_CustName")->text(), QStringLiteral("东方贸易"));
    // Customer 7's category code 01 is shown by its name from the category table.
    QCOMPARE(child<QLineEdit>(w, "Edit_Category")->text(), QStringLiteral("华北"));
    // Null columns of customer 7 show as empty inputs and an empty combo, not as the previous
    // customer's text.
    QCOMPARE(child<QLineEdit>(w, "Edit_Email")->text(), QString());
    QCOMPARE(child<QComboBox>(w, "Combo_CustType")->currentText(), QString());
    QCOMPARE(w->loadedName(), QStringLiteral("东方贸易"));
    QVERIFY(!child<RecordNavigator>(w, "navigator")->NavLast->isEnabled());
    child<RecordNavigator>(w, "navigator")->NavFirst->click();
    QCOMPARE(child<QLineEdit>(w, "Edit_CustName")->text(), QStringLiteral("华信科技"));
    QCOMPARE(count(QStringLiteral("select count(*) from custom where Company='未保存的名称'")), 0);

    // A category code that names no category shows an empty name.
    m_data->connection()->exec(QStringLiteral("update custom set Category='99' where CustCode=7"));
    m_data->customers().list()->refresh();
    child<RecordNavigator>(w, "navigator")->NavLast->click();
    QCOMPARE(child<QLineEdit>(w, "Edit_Category")->text(), QString());
    // The unmatched code is still kept, so saving without picking a category does not erase it.
    QCOMPARE(w->categoryCode(), QStringLiteral("99"));
    QVERIFY(m_messages->shown.isEmpty());
}

// What an edit-mode save carries to contacts and schedules; bills never change, and
// the date added stays.
void TestCustEditor::editCascades_data()
{
    // contactCode and contactCompany are the values expected afterwards on the customer, its
    // contacts and its schedules.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("contactCode");
    QTest::addColumn<QString>("contactCompany");
    QTest::newRow("code 5 to 12") << "12" << "华信科技" << 12 << "华信科技";
    // " 5 " trims to 5, the loaded code, so it is not a code change and nothing is re-keyed.
    QTest::newRow("code with blanks is no change") << " 5 " << "华信科技" << 5 << "华信科技";
    QTest::newRow("rename") << "5" << "华信集团" << 5 << "华信集团";
    QTest::newRow("code and name together") << "12" << "华信集团" << 12 << "华信集团";
    // "  华信集团 " is stored as "华信集团" in the customer, contact and schedule rows alike.
    QTest::newRow("name trimmed everywhere") << "5" << "  华信集团 " << 5 << "华信集团";
}

void TestCustEditor::editCascades()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(int, contactCode);
    QFETCH(QString, contactCompany);
    // The company text of customer 7's extra rows equals customer 5's name. They must stay because
    // rows are matched by customer 5's code, not by its name.
    Connection *c = m_data->connection();
    // A contact and a schedule of customer 7 that carry the same company text stay as they are.
    c->exec(QStringLiteral("insert into contact (CustCode, Company, ContactName) values (7,'华信科技','同名')"));
    c->exec(QStringLiteral("insert into T_Schedule (CustCode, Company, Subject) values ('7','华信科技','同名')"));
    openLists();
    auto w = editor(EditorMode::Edit);
    child<QLineEdit>(w, "Edit_Code")->setText(code);
    child<QLineEdit>(w, "Edit_CustName")->setText(name);
    child<QLineEdit>(w, "Edit_tel")->setText(QStringLiteral(" 010-9 "));
    // The added date is set far ahead, but the test expects the stored date to stay, since edit
    // mode does not write it.
    child<QDateEdit>(w, "addedDateEdit")->setDate(QDate(2030, 1, 1));
    child<QPushButton>(w, "Btn_OK")->click();
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    // Unlike add mode, an edit-mode save keeps the editor open on the same customer.
    QVERIFY(w->isVisible()); // edit mode stays open

    QCOMPARE(count(QStringLiteral("select count(*) from custom where CustCode=%1 and Company='%2' and tel='010-9'")
                       .arg(contactCode).arg(contactCompany)), 1);
    QCOMPARE(scalar(QStringLiteral("select AddDate from custom where CustCode=%1").arg(contactCode)).toString(),
             QStringLiteral("2020-01-02"));
    // Two rows: customer 5 had two contacts, and customer 7's extra row does not count because its
    // code differs.
    QCOMPARE(count(QStringLiteral("select count(*) from contact where CustCode=%1 and Company='%2'").arg(contactCode).arg(contactCompany)), 2);
    // T_Schedule holds the code as text, so the query quotes it.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where CustCode='%1' and Company='%2'").arg(contactCode).arg(contactCompany)), 2);
    QCOMPARE(count(QStringLiteral("select count(*) from contact where CustCode=7 and Company='东方贸易'")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from contact where CustCode=7 and ContactName='同名' and Company='华信科技'")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where CustCode='7' and Subject='同名' and Company='华信科技'")), 1);
    // The bill still carries code 5 and the old name after any change.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Bill where BillCode='XS001' and CustCode=5 and CustName='华信科技'")), 1);
    // The browser's list shows the change at once.
    QCOMPARE(m_data->customers().list()->integer(QStringLiteral("CustCode")), contactCode);
    QCOMPARE(m_data->customers().list()->text(QStringLiteral("Company")), contactCompany);
}

void TestCustEditor::editCascadeRollsBack_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("code change") << "12" << "华信科技";
    QTest::newRow("name change") << "5" << "华信集团";
}

// The trigger refuses only the schedule update, which comes after the customer and contact writes.
// The test expects all of them to be undone together.
void TestCustEditor::editCascadeRollsBack()
{
    SKIP_ON_SERVER(*m_fixture, "a trigger refuses the save");
    QFETCH(QString, code);
    QFETCH(QString, name);
    m_data->connection()->exec(QStringLiteral(
        "create trigger refuse before update on T_Schedule begin select raise(abort,'injected'); end"));
    openLists();
    auto w = editor(EditorMode::Edit);
    child<QLineEdit>(w, "Edit_Code")->setText(code);
    child<QLineEdit>(w, "Edit_CustName")->setText(name);
    child<QLineEdit>(w, "Edit_tel")->setText(QStringLiteral("010-9"));
    child<QPushButton>(w, "Btn_OK")->click();
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("保存数据失败!")});
    QCOMPARE(m_messages->last().title, QStringLiteral("提醒"));
    QCOMPARE(m_messages->last().kind, Msg::Kind::Box);
    QVERIFY(w->isVisible());
    // No transaction is left open after the failure, so later writes on the connection are not
    // held inside a rolled-back one.
    QVERIFY(!m_data->connection()->inTransaction());
    // Nothing of the save stays: customer row, contacts, schedules.
    QCOMPARE(count(QStringLiteral("select count(*) from custom where CustCode=5 and Company='华信科技' and tel='010-1'")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from contact where CustCode=5 and Company='华信科技'")), 2);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where CustCode='5' and Company='华信科技'")), 2);
    // The list shows the row as stored, and the form still holds what was typed.
    QCOMPARE(m_data->customers().list()->state(), Dataset::State::Browse);
    QCOMPARE(m_data->customers().list()->integer(QStringLiteral("CustCode")), 5);
    QCOMPARE(m_data->customers().list()->text(QStringLiteral("tel")), QStringLiteral("010-1"));
    QCOMPARE(child<QLineEdit>(w, "Edit_tel")->text(), QStringLiteral("010-9"));

    // Without the fault the same save goes through.
    m_data->connection()->exec(QStringLiteral("drop trigger refuse"));
    child<QPushButton>(w, "Btn_OK")->click();
    // Still one message, the earlier failure, so the repeated save succeeded silently.
    QCOMPARE(m_messages->shown.size(), 1);
    // code.trimmed() gives the stored form of the code; schedules now carry it and the name.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where CustCode='%1' and Company='%2'").arg(code.trimmed(), name)), 2);
}

// storedCode is pasted into the statements as SQL, so quoted values are stored as text and 4.6 as
// a number. Customer 0 is added beside it so a loose match on 0 or on the number 5 would catch the
// wrong rows. The new customer is made current so edit mode loads it.
void TestCustEditor::addOddCodedCustomer(const QString &storedCode)
{
    Connection *c = m_data->connection();
    c->exec(QStringLiteral("insert into custom (CustCode, Company, F_User) values (0, '零号公司', '张三'), (%1, '异码公司', '张三')")
                .arg(storedCode));
    c->exec(QStringLiteral("insert into contact (CustCode, Company, ContactName) values (0, '零号公司', '零'), (%1, '异码公司', '甲')")
                .arg(storedCode));
    c->exec(QStringLiteral("insert into T_Schedule (CustCode, Company, Subject) values ('0', '零号公司', '零'), (%1, '异码公司', '甲')")
                .arg(storedCode));
    openLists();
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("Company"), QStringLiteral("异码公司")));
}

// A customer code that is not a whole number (imported or older data) is matched as it is
// stored when a new code or name is carried: an empty text is not customer 0, 4.6 is not
// customer 5, a text code is not 0.
void TestCustEditor::oddCodeCarriesOnlyItsOwnRows_data()
{
    QTest::addColumn<QString>("storedCode"); // as written into the statements of the fixture
    QTest::addColumn<QString>("shownCode");
    QTest::addColumn<QString>("name");
    QTest::newRow("empty code next to customer 0") << "''" << "" << "异码公司";
    QTest::newRow("fraction next to customer 5") << "4.6" << "4.6" << "异码公司";
    QTest::newRow("text code next to customer 0") << "'A1'" << "A1" << "异码公司";
    QTest::newRow("fraction, renamed too") << "4.6" << "4.6" << "异码集团";
    QTest::newRow("empty code, renamed too") << "''" << "" << "异码集团";
}

// Changing the odd code to 12 must move only that customer's own contact and schedule. Customer 0
// and customer 5 keep every row.
void TestCustEditor::oddCodeCarriesOnlyItsOwnRows()
{
    SKIP_ON_SERVER(*m_fixture, "a fraction as a customer code (whole numbers only on the server)");
    QFETCH(QString, storedCode);
    QFETCH(QString, shownCode);
    QFETCH(QString, name);
    addOddCodedCustomer(storedCode);
    auto w = editor(EditorMode::Edit);
    // The stored code is shown as text, so an empty code shows empty and 4.6 stays 4.6.
    QCOMPARE(child<QLineEdit>(w, "Edit_Code")->text(), shownCode);
    child<QLineEdit>(w, "Edit_Code")->setText(QStringLiteral("12"));
    child<QLineEdit>(w, "Edit_CustName")->setText(name);
    child<QPushButton>(w, "Btn_OK")->click();
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));

    QCOMPARE(count(QStringLiteral("select count(*) from custom where CustCode=12 and Company='%1'").arg(name)), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from contact where CustCode=12 and ContactName='甲' and Company='%1'").arg(name)), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where CustCode='12' and Subject='甲' and Company='%1'").arg(name)), 1);
    // Exactly one row at 12 in each table: a match that also caught customer 0's or customer 5's
    // rows would give more.
    QCOMPARE(count(QStringLiteral("select count(*) from contact where CustCode=12")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where CustCode='12'")), 1);
    // The neighbours keep every row.
    QCOMPARE(count(QStringLiteral("select count(*) from contact where CustCode=0 and ContactName='零' and Company='零号公司'")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where CustCode='0' and Subject='零' and Company='零号公司'")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from contact where CustCode=5 and Company='华信科技'")), 2);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where CustCode='5' and Company='华信科技'")), 2);
    // The three numbered customers are still there, so only the odd-coded row was re-keyed.
    QCOMPARE(count(QStringLiteral("select count(*) from custom where CustCode in (0, 5, 7)")), 3);
    // loadedCode becomes 12, so a later save compares against the new code.
    QCOMPARE(w->loadedCode().toLongLong(), 12);
}

// Such a code changed to the code of another customer is a duplicate: refused, nothing
// written.
void TestCustEditor::oddCodeToTakenCode_data()
{
    QTest::addColumn<QString>("storedCode");
    QTest::addColumn<QString>("typedCode");
    QTest::newRow("empty code to 0") << "''" << "0";
    QTest::newRow("4.6 to 5") << "4.6" << "5";
    QTest::newRow("text code to 0") << "'A1'" << "0";
}

// The snapshot joins code and company from all three tables, so any write to a customer, contact
// or schedule changes it.
void TestCustEditor::oddCodeToTakenCode()
{
    SKIP_ON_SERVER(*m_fixture, "a fraction as a customer code (whole numbers only on the server)");
    QFETCH(QString, storedCode);
    QFETCH(QString, typedCode);
    addOddCodedCustomer(storedCode);
    const QString before = scalar(QStringLiteral(
        "select group_concat(CustCode || '/' || Company, '|') from (select CustCode, Company from custom union all "
        "select CustCode, Company from contact union all select CustCode, Company from T_Schedule)")).toString();
    auto w = editor(EditorMode::Edit);
    child<QLineEdit>(w, "Edit_Code")->setText(typedCode);
    child<QLineEdit>(w, "Edit_CustName")->setText(QStringLiteral("异码集团"));
    child<QPushButton>(w, "Btn_OK")->click();
    // The taken code is reported with the plain duplicate message, as for whole-number codes.
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("客户编号重复，请你换一个客户编号")});
    QCOMPARE(scalar(QStringLiteral(
        "select group_concat(CustCode || '/' || Company, '|') from (select CustCode, Company from custom union all "
        "select CustCode, Company from contact union all select CustCode, Company from T_Schedule)")).toString(), before);
}

// After a saved code change the dialog compares against the new code: saving again is
// not refused as a duplicate of the customer itself.
void TestCustEditor::secondSaveAfterCodeChange()
{
    openLists();
    auto w = editor(EditorMode::Edit);
    child<QLineEdit>(w, "Edit_Code")->setText(QStringLiteral("9"));
    child<QPushButton>(w, "Btn_OK")->click();
    child<QLineEdit>(w, "Edit_CustName")->setText(QStringLiteral("华信集团"));
    child<QPushButton>(w, "Btn_OK")->click();
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    // Both contacts moved to 9 with the first save and took the new name with the second.
    QCOMPARE(count(QStringLiteral("select count(*) from contact where CustCode=9 and Company='华信集团'")), 2);
    QCOMPARE(w->loadedCode().toLongLong(), 9);
    QCOMPARE(w->loadedName(), QStringLiteral("华信集团"));
}

// The picker is asked for a root caption, its table and select mode 1. Tree items are found by a
// text that starts with the code and a dash.
void TestCustEditor::categoryPicker()
{
    openLists();
    auto w = editor(EditorMode::Add);
    const QString opened = whenModal([&] { child<QAction>(w, "Btn_Category")->trigger(); }, [](QWidget *dialog) {
        auto *tree = qobject_cast<TFrm_Tree *>(dialog);
        QCOMPARE(tree->rootCaption, QStringLiteral("客户分类"));
        QCOMPARE(tree->categoryTable, QStringLiteral("Cust_Category"));
        QCOMPARE(tree->selectMode, 1);
        const auto items = tree->categoryTree->findItems(QStringLiteral("0101-"), Qt::MatchStartsWith | Qt::MatchRecursive);
        QCOMPARE(items.size(), 1);
        tree->categoryTree->setCurrentItem(items.first());
        // The double click is emitted directly on the item, which is what picks it and closes the
        // tree dialog.
        emit tree->categoryTree->itemDoubleClicked(items.first(), 0);
    });
    QCOMPARE(opened, QStringLiteral("TFrm_Tree"));
    QCOMPARE(child<QLineEdit>(w, "Edit_Category")->text(), QStringLiteral("北京"));
    QCOMPARE(w->categoryCode(), QStringLiteral("0101"));
    // Picking a category also stores it in the login section, so the next add starts from the same
    // category.
    QCOMPARE(ini().readString(QStringLiteral("login"), QStringLiteral("CateCode")), QStringLiteral("0101"));
    QCOMPARE(ini().readString(QStringLiteral("login"), QStringLiteral("Category")), QStringLiteral("北京"));
    child<QLineEdit>(w, "Edit_CustName")->setText(QStringLiteral("新公司"));
    child<QPushButton>(w, "Btn_OK")->click();
    QCOMPARE(scalar(QStringLiteral("select Category from custom where Company='新公司'")).toString(), QStringLiteral("0101"));
    // After a save in add mode the category is not cleared, unlike the per-customer inputs.
    QCOMPARE(child<QLineEdit>(w, "Edit_Category")->text(), QStringLiteral("北京")); // kept for the next customer

    // Closing the picker without a choice changes nothing.
    whenModal([&] { child<QAction>(w, "Btn_Category")->trigger(); });
    QCOMPARE(w->categoryCode(), QStringLiteral("0101"));
}

void TestCustEditor::doubleClicksOpenAddresses()
{
    openLists();
    auto w = editor(EditorMode::Edit);
    child<QLineEdit>(w, "Edit_Email")->setText(QStringLiteral("  sales@hx.com "));
    QTest::mouseDClick(child<QLineEdit>(w, "Edit_Email"), Qt::LeftButton);
    child<QLineEdit>(w, "Edit_Url")->setText(QStringLiteral(" www.hx.com "));
    QTest::mouseDClick(child<QLineEdit>(w, "Edit_Url"), Qt::LeftButton);
    QCOMPARE(m_platform->calls(), (QStringList{QStringLiteral("openUrl mailto:sales@hx.com"),
                                               QStringLiteral("openUrl http://www.hx.com")}));
    child<QLineEdit>(w, "Edit_Email")->clear();
    child<QLineEdit>(w, "Edit_Url")->setText(QStringLiteral("   "));
    QTest::mouseDClick(child<QLineEdit>(w, "Edit_Email"), Qt::LeftButton);
    QTest::mouseDClick(child<QLineEdit>(w, "Edit_Url"), Qt::LeftButton);
    // The two earlier calls remain, and an empty or blank input adds none.
    QCOMPARE(m_platform->recorded.size(), 2); // nothing to open
}

// The contact dialog opened from the editor is prefilled with the customer just saved, by name and
// by code 8.
void TestCustEditor::addContactForSavedCustomer()
{
    openLists();
    auto w = editor(EditorMode::Add);
    child<QLineEdit>(w, "Edit_CustName")->setText(QStringLiteral("新公司"));
    child<QPushButton>(w, "Btn_OK")->click();
    QString company;
    QVariant code;
    QString caption;
    // Everything is read inside act because the dialog is closed when whenModal returns.
    const QString opened = whenModal([&] { child<QPushButton>(w, "addContactButton")->click(); }, [&](QWidget *dialog) {
        auto *contact = qobject_cast<TFrm_AddContact *>(dialog);
        company = child<QComboBox>(contact, "Combo_Cust")->currentText();
        code = contact->customerCode();
        caption = contact->windowTitle();
        child<QLineEdit>(contact, "Edit_Name")->setText(QStringLiteral("新联系人"));
        child<QPushButton>(contact, "Btn_OK")->click();
    });
    QCOMPARE(opened, QStringLiteral("TFrm_AddContact"));
    QCOMPARE(caption, QStringLiteral("添加联系人"));
    QCOMPARE(company, QStringLiteral("新公司"));
    QCOMPARE(code.toLongLong(), 8);
    QCOMPARE(count(QStringLiteral("select count(*) from contact where CustCode=8 and Company='新公司' and ContactName='新联系人'")), 1);
    // Saving the contact also sets it as the customer's main contact, since the saved customer had
    // none.
    QCOMPARE(scalar(QStringLiteral("select MainContact from custom where CustCode=8")).toString(), QStringLiteral("新联系人"));
}

// Closing in add mode remembers the list positions; in both modes the contact list of
// the current customer comes back, in the operator's scope, with its column layout.
void TestCustEditor::closingStoresPositionsAndRestoresContacts()
{
    // With viewAll false, the browser's contact list is filtered to the operator's own contacts.
    // Every customer is given to this operator so the list is not empty.
    login(QStringLiteral("张三"), false, 1);
    m_data->connection()->exec(QStringLiteral("update custom set F_User='张三'"));
    m_main->showCustomerBrowser();
    auto *browser = m_main->findChild<TFrm_Custom *>();
    QVERIFY(browser);
    // Customer 5 has one contact owned by this operator, so one row.
    QCOMPARE(m_data->customers().contacts()->recordCount(), 1); // own contacts only
    // The query is replaced to show that closing the editor puts the operator's filtered query
    // back, whatever ran meanwhile.
    runQuery(m_data->customers().contacts(), QStringLiteral("select * from contact")); // something else meanwhile

    auto w = editor(EditorMode::Add);
    child<QComboBox>(w, "Combo_Country")->setCurrentIndex(3);
    child<QComboBox>(w, "Combo_Province")->setEditText(QStringLiteral("不在列表中"));
    child<QComboBox>(w, "Combo_CustType")->setCurrentIndex(1);
    // The source is typed, but the text equals a list item, so its index (2) is stored rather than
    // -1.
    child<QComboBox>(w, "Combo_CustFrom")->setEditText(QStringLiteral("展会")); // typed, but an item of the list
    w->close();
    QVERIFY(!w->isVisible());
    QCOMPARE(ini().readInteger(QStringLiteral("FormConfig"), QStringLiteral("Country"), -9), 3);
    // A province typed outside the list stores -1, which makes the next editor show no province.
    QCOMPARE(ini().readInteger(QStringLiteral("FormConfig"), QStringLiteral("Province"), -9), -1);
    QCOMPARE(ini().readInteger(QStringLiteral("FormConfig"), QStringLiteral("CustType"), -9), 1);
    QCOMPARE(ini().readInteger(QStringLiteral("FormConfig"), QStringLiteral("CustFrom"), -9), 2);
    // The key was never written before, so closing an unticked box stores 0.
    QCOMPARE(ini().readInteger(QStringLiteral("FormConfig"), QStringLiteral("AutoCode"), -9), 0);

    QCOMPARE(m_data->customers().contacts()->sql(), QStringLiteral("Select * From Contact where CustCode=:CustCode and F_User=:Operator"));
    QCOMPARE(m_data->customers().contacts()->parameter(QStringLiteral("Operator")).toString(), QStringLiteral("张三"));
    QCOMPARE(m_data->customers().contacts()->recordCount(), 1);
    QCOMPARE(m_data->customers().contacts()->text(QStringLiteral("ContactName")), QStringLiteral("王经理"));
    // Restoring the list also restores the grid's column captions, checked through the first
    // column.
    QCOMPARE(child<DataGrid>(browser, "Grid_Contact")->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("姓名"));

    // The positions come back in the next add-mode editor.
    auto again = editor(EditorMode::Add);
    QCOMPARE(child<QComboBox>(again, "Combo_Country")->currentText(), QStringLiteral("韩国"));
    QCOMPARE(child<QComboBox>(again, "Combo_CustType")->currentText(), QStringLiteral("意向客户"));
    QCOMPARE(child<QComboBox>(again, "Combo_CustFrom")->currentText(), QStringLiteral("展会"));
    QCOMPARE(child<QComboBox>(again, "Combo_Province")->currentText(), QString());
}

// Edit mode leaves the stored positions and the AutoCode key alone; it only restores the contact
// list.
void TestCustEditor::editClosingLeavesPositions()
{
    ini().writeInteger(QStringLiteral("FormConfig"), QStringLiteral("Country"), 4);
    openLists();
    runQuery(m_data->customers().contacts(), QStringLiteral("select * from contact"));
    auto w = editor(EditorMode::Edit);
    QVERIFY(!child<QCheckBox>(w, "cb_Auto")->isChecked());
    // Escape closes the editor the same way as cancel.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    QVERIFY(!w->isVisible());
    QCOMPARE(ini().readInteger(QStringLiteral("FormConfig"), QStringLiteral("Country"), -9), 4);
    QVERIFY(!ini().hasKey(QStringLiteral("FormConfig"), QStringLiteral("AutoCode")));
    // The default login sees everything, so the restored query has no operator filter and customer
    // 5 has two contacts.
    QCOMPARE(m_data->customers().contacts()->sql(), QStringLiteral("Select * From Contact where CustCode=:CustCode"));
    QCOMPARE(m_data->customers().contacts()->recordCount(), 2);
}

// Both handler names and a double click on the browser's grid open the same editor class, told
// apart by window title.
void TestCustEditor::commands()
{
    openLists();
    QString caption;
    auto title = [&](QWidget *dialog) { caption = dialog->windowTitle(); };
    QCOMPARE(whenModal([&] { m_main->runHandler(QStringLiteral("AddCust")); }, title), QStringLiteral("TFrm_AddCust"));
    QCOMPARE(caption, QStringLiteral("添加客户信息"));
    QCOMPARE(whenModal([&] { m_main->runHandler(QStringLiteral("EditCust")); }, title), QStringLiteral("TFrm_AddCust"));
    QCOMPARE(caption, QStringLiteral("编辑客户信息"));
    // A double click on the browser's customer grid edits too, when the command is enabled.
    m_main->showCustomerBrowser();
    auto *browser = m_main->findChild<TFrm_Custom *>();
    // The doubled-click index is row 0, column 0 of the grid's model, which is the current
    // customer.
    QCOMPARE(whenModal([&] { emit child<DataGrid>(browser, "Grid_Cust")->doubleClicked(child<DataGrid>(browser, "Grid_Cust")->model()->index(0, 0)); }, title),
             QStringLiteral("TFrm_AddCust"));
    QCOMPARE(caption, QStringLiteral("编辑客户信息"));
    // With no customer in the list there is nothing to edit.
    runQuery(m_data->customers().list(), QStringLiteral("select * from custom where CustCode<0"));
    // With no row, EditCust opens no dialog and shows no message; AddCust still opens one.
    QCOMPARE(whenModal([&] { m_main->runHandler(QStringLiteral("EditCust")); }), QString());
    QCOMPARE(whenModal([&] { m_main->runHandler(QStringLiteral("AddCust")); }), QStringLiteral("TFrm_AddCust"));
    // Each opened editor is freed after it closes, so none stays as a child of the main window.
    QVERIFY(m_main->findChildren<TFrm_AddCust *>().isEmpty()); // freed after closing
    QVERIFY(m_messages->shown.isEmpty());
}

// With KEHU_SCREENSHOTS set to a folder, both pages of the editor are saved there.
void TestCustEditor::screenshots()
{
    // Without the variable the case is skipped, so normal runs write no files.
    const QString folder = qEnvironmentVariable("KEHU_SCREENSHOTS");
    if (folder.isEmpty())
        QSKIP("KEHU_SCREENSHOTS not set");
    openLists();
    auto w = editor(EditorMode::Edit);
    // The short wait lets the shown window lay out and paint before it is grabbed.
    QTest::qWait(50);
    child<QTabWidget>(w, "pages")->setCurrentIndex(0);
    // grab renders the window as it is now, so the page is made current before each picture.
    QVERIFY(w->grab().save(QDir(folder).filePath(QStringLiteral("custeditor_basic.png"))));
    child<QTabWidget>(w, "pages")->setCurrentIndex(1);
    QVERIFY(w->grab().save(QDir(folder).filePath(QStringLiteral("custeditor_details.png"))));
    // The add-mode editor opens while the edit-mode one is still shown; each is grabbed on its
    // own.
    auto a = editor(EditorMode::Add);
    QTest::qWait(50);
    QVERIFY(a->grab().save(QDir(folder).filePath(QStringLiteral("custeditor_add.png"))));
}

// QTEST_MAIN creates the application object the widgets need and runs every private slot in
// declaration order.
QTEST_MAIN(TestCustEditor)
#include "tst_custeditor.moc"
