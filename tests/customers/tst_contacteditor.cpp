/*
 * Drives the contact editor, TFrm_AddContact, in add and edit mode through its widgets, which it
 * finds by object name. It checks what reaches the contact and custom tables, the browser's
 * contact list and the shown messages. Each test gets a new WindowFixture from init, which seeds
 * three customers and two contacts of customer 5 and logs in 张三 with permit 0; cleanup destroys
 * the fixture again. A test calls openLists so the editor finds a current customer and contact,
 * opens the editor with editor(), clicks Btn_OK and reads results back through scalar and count.
 */
#include "TestQueries.h"
#include "ModalDialogs.h"
#include "WindowFixture.h"
#include "data/TFrm_Data.h"
#include "app/WindowCommands.h"
#include "customers/CustomerEditorCommands.h"
#include "customers/TFrm_AddContact.h"
#include "main/TFrm_Main.h"
#include "store/Connection.h"
#include "ui/Messages.h"
#include "ui/Platform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>

// The contact editor driven as an operator would: customer 5 with two contacts, one
// entered by 张三 (with a birthday, the main contact) and one by 李四.
class TestContactEditor : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init before and cleanup after every test slot, and each _data slot before the
    // slot of the same name.
    void init();
    void cleanup();

    void labels_data();
    void labels();
    void addModeShows();
    void addLoop();
    void birthday_data();
    void birthday();
    void nameRules_data();
    void nameRules();
    void noCompanyShown();
    void editSavesAndCloses();
    void ownershipLock_data();
    void ownershipLock();
    void saveRollsBack_data();
    void saveRollsBack();
    void customerGoneFailsSave();
    void sameCompanyNameTakesShownCustomer();
    void oddCustomerCodeKeptExactly_data();
    void oddCustomerCodeKeptExactly();
    void navigatorInAddMode();
    void companyWithQuote();
    void emailDoubleClick();
    void commands();
    void screenshots();

private:
    void login(const QString &name, int permit);
    void openLists();
    std::unique_ptr<TFrm_AddContact> editor(EditorMode mode);
    QVariant scalar(const QString &sql);
    int count(const QString &sql) { return scalar(sql).toInt(); }
    QString whenModal(const std::function<void()> &start, const std::function<void(QWidget *)> &act = {});

    std::unique_ptr<WindowFixture> m_fixture;
    // These point into m_fixture and are valid only between init and cleanup; they spare writing
    // m_fixture-> in each test.
    TestProgram *m_program = nullptr;
    TFrm_Data *m_data = nullptr;
    TFrm_Main *m_main = nullptr;
    ScriptedMessages *m_messages = nullptr;
    RecordingPlatform *m_platform = nullptr;
};

void TestContactEditor::init()
{
    // A new fixture per test builds a new data module and main window, so no editor, list position
    // or recorded message of one test reaches the next.
    m_fixture = std::make_unique<WindowFixture>();
    m_program = &m_fixture->program;
    m_data = m_fixture->data.get();
    m_main = m_fixture->main.get();
    m_messages = &m_fixture->messages;
    m_platform = &m_fixture->platform;
    Connection *c = m_data->connection();
    // The seed runs in one transaction: customer 5 with main contact 王经理, customer 7 without
    // contacts, and customer 9, whose company name holds a quote written doubled in the SQL.
    c->begin();
    c->exec(QStringLiteral("insert into custom (CustCode, Company, address, postcode, MainContact, F_User) values "
                           "(5, '华信科技', '北京路1号', '100001', '王经理', '张三'), (7, '东方贸易', '上海路2号', '200002', null, '李四'), "
                           "(9, 'O''Neil Trading', 'Main St 1', '12345', null, '张三')"));
    c->exec(QStringLiteral(
        "insert into contact (CustCode, Company, ContactName, Department, position, tel, Mobile, Fax, Email, Address, PostCode, "
        "Birthday, MainContact, introduce, F_User) values "
        "(5, '华信科技', '王经理', '销售部', '总经理', '010-1', '139', '010-2', 'wang@hx.com', '北京路1号', '100001', "
        "'1980-05-01', 1, '老朋友', '张三'), "
        "(5, '华信科技', '李会计', '财务部', '会计', '010-3', null, null, null, '北京路1号', '100001', null, 0, null, '李四')"));
    c->commit();
    // Every test starts as 张三 with permit 0. Tests that need another operator or permit log in
    // again, which rewrites that operator's authority rows.
    login(QStringLiteral("张三"), 0);
}

void TestContactEditor::cleanup()
{
    // Resetting the fixture deletes the main window and data module and uninstalls the message and
    // platform recorders, so the raw pointers above dangle until the next init.
    m_fixture.reset();
}

void TestContactEditor::login(const QString &name, int permit)
{
    m_fixture->login(name, true, permit);
}

// The lists as the browser holds them: customer 5 current, its two contacts.
void TestContactEditor::openLists()
{
    // The tests expect customer 5 to be the current row once this list opens.
    runQuery(m_data->customers().list(), QStringLiteral("select * from custom"));
    // The contact list is linked before its query opens, so :CustCode comes from the current
    // customer. Moving the customer list later, as tests do with locate, changes which contacts
    // the list holds.
    m_data->customers().contacts()->link();
    runQuery(m_data->customers().contacts(), QStringLiteral("Select * From Contact where CustCode=:CustCode"));
}

std::unique_ptr<TFrm_AddContact> TestContactEditor::editor(EditorMode mode)
{
    // Parented to the main window yet owned by the returned pointer, so it is deleted when the
    // test's variable goes out of scope.
    auto w = std::make_unique<TFrm_AddContact>(m_main);
    w->setMode(mode);
    w->show();
    return w;
}

QVariant TestContactEditor::scalar(const QString &sql)
{
    // A separate Dataset on the data module's connection, so reading never moves the browser's
    // lists. No row gives a null QVariant, which count turns into 0.
    Dataset d(m_data->connection());
    d.setSql(sql);
    d.open();
    return d.isEmpty() ? QVariant() : d.value(0, 0);
}

QString TestContactEditor::whenModal(const std::function<void()> &start, const std::function<void(QWidget *)> &act)
{
    // The tests read an empty caption as no modal dialog having opened.
    return ::captionWhenModal(start, act);
}

void TestContactEditor::labels_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("caption");
    const QList<std::pair<const char *, const char *>> rows = {
        {"Edit_Name", "姓名:"}, {"Edit_Tel", "办公电话"}, {"Edit_Mobile", "移动电话"}, {"Combo_Cust", "公司名称"},
        {"Edit_Fax", "传真"}, {"Edit_Email", "电子信箱"}, {"birthdayEdit", "生日"}, {"Combo_Depart", "部门"},
        {"Combo_Zw", "职务"}, {"Edit_Address", "详细地址"}, {"Edit_PostCode", "邮编"}, {"introductionMemo", "个人简介"}};
    // Row names are the input's object name. The caption is stored without its "(&X)" key marker,
    // which labels strips before comparing.
    for (const auto &[input, caption] : rows)
        QTest::newRow(input) << QString::fromLatin1(input) << QString::fromUtf8(caption);
}

void TestContactEditor::labels()
{
    QFETCH(QString, input);
    QFETCH(QString, caption);
    // Built without setMode or show, so the labels and keys are checked as the window has them
    // before any mode is chosen.
    TFrm_AddContact w(m_main);
    QCOMPARE(child<QGroupBox>(&w, "contactBox")->title(), QStringLiteral(" 联 系 人 信 息 "));
    auto *widget = w.findChild<QWidget *>(input);
    QVERIFY(widget);
    auto *label = w.findChild<QLabel *>(QStringLiteral("Label_") + input);
    QVERIFY(label);
    // The birthday label leads to the tick box that switches the date on.
    QCOMPARE(label->buddy(), input == QLatin1String("birthdayEdit") ? static_cast<QWidget *>(child<QCheckBox>(&w, "CB_Birthday")) : widget);
    QVERIFY(child<QGroupBox>(&w, "contactBox")->isAncestorOf(widget));
    // Captures the key letter of a "(&X)" marker, as in "新增(&A)".
    const QRegularExpression key(QStringLiteral("\\(&(.)\\)"));
    QCOMPARE(QString(label->text()).remove(key), caption);
    QStringList keys;
    // A label without a marker adds an empty string here. The input under test must carry a
    // marker, or the check below would count its empty key with every other unmarked label.
    for (QLabel *l : w.findChildren<QLabel *>())
        keys.append(key.match(l->text()).captured(1));
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(child<QPushButton>(&w, "Btn_OK")), static_cast<QAbstractButton *>(child<QPushButton>(&w, "Btn_Exit")),
                               static_cast<QAbstractButton *>(child<QCheckBox>(&w, "CB_Main"))})
        keys.append(key.match(b->text()).captured(1));
    // This label's key letter appears once among all labels, the two buttons and the main-contact
    // box, so no other control shares it.
    QCOMPARE(keys.count(key.match(label->text()).captured(1)), 1);
}

void TestContactEditor::addModeShows()
{
    openLists();
    auto w = editor(EditorMode::Add);
    QCOMPARE(w->windowTitle(), QStringLiteral("添加联系人"));
    QCOMPARE(child<QPushButton>(w, "Btn_OK")->text(), QStringLiteral("新增(&A)"));
    QCOMPARE(child<QPushButton>(w, "Btn_Exit")->text(), QStringLiteral("退出(&Q)"));
    // The company, address and postcode come from the current customer, 5.
    QCOMPARE(child<QComboBox>(w, "Combo_Cust")->currentText(), QStringLiteral("华信科技"));
    QCOMPARE(child<QComboBox>(w, "Combo_Cust")->count(), 1); // no other company to choose
    QVERIFY(!child<QComboBox>(w, "Combo_Cust")->isEditable());
    QCOMPARE(w->customerCode().toLongLong(), 5);
    QCOMPARE(child<QLineEdit>(w, "Edit_Address")->text(), QStringLiteral("北京路1号"));
    QCOMPARE(child<QLineEdit>(w, "Edit_PostCode")->text(), QStringLiteral("100001"));
    QCOMPARE(child<QLineEdit>(w, "Edit_PostCode")->maxLength(), 6);
    QVERIFY(child<QLineEdit>(w, "Edit_Name")->text().isEmpty());
    QVERIFY(child<QCheckBox>(w, "CB_Main")->isChecked());
    QVERIFY(!child<QCheckBox>(w, "CB_Birthday")->isChecked());
    QVERIFY(!child<QDateEdit>(w, "birthdayEdit")->isEnabled());
    // The date starts at today, though the input stays disabled while the birthday box is
    // unticked.
    QCOMPARE(child<QDateEdit>(w, "birthdayEdit")->date(), QDate::currentDate());
    // Nine departments are offered, yet none is chosen at the start.
    QCOMPARE(child<QComboBox>(w, "Combo_Depart")->count(), 9);
    QCOMPARE(child<QComboBox>(w, "Combo_Depart")->itemText(1), QStringLiteral("销售部"));
    QCOMPARE(child<QComboBox>(w, "Combo_Depart")->currentText(), QString());
    QCOMPARE(child<QComboBox>(w, "Combo_Zw")->itemText(0), QStringLiteral("董事长"));
    QVERIFY(child<RecordNavigator>(w, "navigator")->NavNext->isEnabled()); // bound to the contact list in add mode too
    QVERIFY(child<QPushButton>(w, "Btn_OK")->isEnabled());
    QVERIFY(m_messages->shown.isEmpty());
}

// Two contacts in a row: both saved as typed, each becomes the customer's main contact,
// and between them only the per-contact inputs are cleared.
void TestContactEditor::addLoop()
{
    // Logged in as 李四 with permit 1, so the stored F_User shows the operator who added the row.
    login(QStringLiteral("李四"), 1);
    openLists();
    auto w = editor(EditorMode::Add);
    // The leading and trailing blanks are kept: both the stored name and the customer's main
    // contact read " 赵工 " unchanged.
    child<QLineEdit>(w, "Edit_Name")->setText(QStringLiteral(" 赵工 "));
    child<QCheckBox>(w, "CB_Main")->setChecked(false);
    child<QLineEdit>(w, "Edit_Tel")->setText(QStringLiteral("010-7"));
    child<QLineEdit>(w, "Edit_Mobile")->setText(QStringLiteral("137"));
    child<QLineEdit>(w, "Edit_Fax")->setText(QStringLiteral("010-8"));
    child<QLineEdit>(w, "Edit_Email")->setText(QStringLiteral("zhao@hx.com"));
    // Index 5 is 技术部, as the stored Department shows.
    child<QComboBox>(w, "Combo_Depart")->setCurrentIndex(5);
    // Combo_Zw takes free text, so a position not in its list is saved as typed.
    child<QComboBox>(w, "Combo_Zw")->setEditText(QStringLiteral("总工程师"));
    child<QLineEdit>(w, "Edit_Address")->setText(QStringLiteral("北京路1号5层"));
    child<QPlainTextEdit>(w, "introductionMemo")->setPlainText(QStringLiteral("技术负责人"));
    child<QCheckBox>(w, "CB_Birthday")->setChecked(true);
    child<QDateEdit>(w, "birthdayEdit")->setDate(QDate(1985, 2, 3));
    child<QPushButton>(w, "Btn_OK")->click();
    // On failure the message texts are printed, joined with "|".
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));

    Dataset row(m_data->connection());
    row.setSql(QStringLiteral("select * from contact where tel='010-7'"));
    row.open();
    QCOMPARE(row.recordCount(), 1);
    QCOMPARE(row.text(QStringLiteral("ContactName")), QStringLiteral(" 赵工 "));
    QCOMPARE(row.integer(QStringLiteral("CustCode")), 5);
    QCOMPARE(row.text(QStringLiteral("Company")), QStringLiteral("华信科技"));
    QCOMPARE(row.text(QStringLiteral("Department")), QStringLiteral("技术部"));
    QCOMPARE(row.text(QStringLiteral("position")), QStringLiteral("总工程师"));
    QCOMPARE(row.text(QStringLiteral("Mobile")), QStringLiteral("137"));
    QCOMPARE(row.text(QStringLiteral("Fax")), QStringLiteral("010-8"));
    QCOMPARE(row.text(QStringLiteral("Email")), QStringLiteral("zhao@hx.com"));
    QCOMPARE(row.text(QStringLiteral("Address")), QStringLiteral("北京路1号5层"));
    // Not typed in this test: the postcode is the one taken from customer 5.
    QCOMPARE(row.text(QStringLiteral("PostCode")), QStringLiteral("100001"));
    QCOMPARE(row.text(QStringLiteral("introduce")), QStringLiteral("技术负责人"));
    QCOMPARE(row.date(QStringLiteral("Birthday")), QDate(1985, 2, 3));
    QCOMPARE(row.boolean(QStringLiteral("MainContact")), false);
    QCOMPARE(row.text(QStringLiteral("F_User")), QStringLiteral("李四"));
    // Unticked "主联系人" still makes this contact the customer's main contact.
    QCOMPARE(scalar(QStringLiteral("select MainContact from custom where CustCode=5")).toString(), QStringLiteral(" 赵工 "));
    QCOMPARE(m_data->customers().contacts()->recordCount(), 3); // the browser's contact list shows it

    // After a save in add mode, the name, phones, fax, email, note and birthday are cleared.
    // Company, address, postcode, department, position and the main-contact box keep their values
    // for the next contact.
    for (QLineEdit *e : {child<QLineEdit>(w, "Edit_Name"), child<QLineEdit>(w, "Edit_Tel"), child<QLineEdit>(w, "Edit_Mobile"), child<QLineEdit>(w, "Edit_Fax"), child<QLineEdit>(w, "Edit_Email")})
        QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
    QVERIFY(child<QPlainTextEdit>(w, "introductionMemo")->toPlainText().isEmpty());
    QVERIFY(!child<QCheckBox>(w, "CB_Birthday")->isChecked());
    QCOMPARE(child<QDateEdit>(w, "birthdayEdit")->date(), QDate::currentDate());
    QCOMPARE(child<QComboBox>(w, "Combo_Cust")->currentText(), QStringLiteral("华信科技"));
    QCOMPARE(child<QLineEdit>(w, "Edit_Address")->text(), QStringLiteral("北京路1号5层"));
    QCOMPARE(child<QLineEdit>(w, "Edit_PostCode")->text(), QStringLiteral("100001"));
    QCOMPARE(child<QComboBox>(w, "Combo_Depart")->currentText(), QStringLiteral("技术部"));
    QCOMPARE(child<QComboBox>(w, "Combo_Zw")->currentText(), QStringLiteral("总工程师"));
    QVERIFY(!child<QCheckBox>(w, "CB_Main")->isChecked());
    // Add mode stays open after saving.
    QVERIFY(w->isVisible());

    // The second contact keeps the department but gets no birthday, since the cleared box is left
    // unticked.
    child<QLineEdit>(w, "Edit_Name")->setText(QStringLiteral("钱助理"));
    child<QCheckBox>(w, "CB_Main")->setChecked(true);
    child<QPushButton>(w, "Btn_OK")->click();
    QCOMPARE(count(QStringLiteral("select count(*) from contact where ContactName='钱助理' and MainContact=1 and Birthday is null "
                                  "and Department='技术部' and CustCode=5")), 1);
    QCOMPARE(scalar(QStringLiteral("select MainContact from custom where CustCode=5")).toString(), QStringLiteral("钱助理"));
    // Other contacts keep their main-contact flag.
    QCOMPARE(count(QStringLiteral("select count(*) from contact where ContactName='王经理' and MainContact=1")), 1);
    // The two seeded contacts plus the two added here.
    QCOMPARE(count(QStringLiteral("select count(*) from contact where CustCode=5")), 4);
    QVERIFY(m_messages->shown.isEmpty());
}

void TestContactEditor::birthday_data()
{
    QTest::addColumn<bool>("addMode");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("stored");
    // Birthdays are compared as text; an empty string stands for none through ifnull in the query.
    QTest::newRow("add, ticked: stored") << true << true << "1990-10-11";
    QTest::newRow("add, unticked: none") << true << false << "";
    QTest::newRow("edit, ticked: changed") << false << true << "1990-10-11";
    // In edit mode an unticked box leaves the stored 1980-05-01, even though the date input was
    // changed to 1990-10-11.
    QTest::newRow("edit, unticked: kept") << false << false << "1980-05-01";
}

void TestContactEditor::birthday()
{
    SKIP_ON_SERVER(*m_fixture, "ifnull on a date column");
    QFETCH(bool, addMode);
    QFETCH(bool, ticked);
    QFETCH(QString, stored);
    openLists();
    auto w = editor(addMode ? EditorMode::Add : EditorMode::Edit);
    // Edit mode opens on 王经理, the current contact, whose birthday 1980-05-01 shows ticked.
    if (!addMode) { // the stored birthday is shown, ticked
        QVERIFY(child<QCheckBox>(w, "CB_Birthday")->isChecked());
        QCOMPARE(child<QDateEdit>(w, "birthdayEdit")->date(), QDate(1980, 5, 1));
    }
    child<QLineEdit>(w, "Edit_Name")->setText(QStringLiteral("生日测试"));
    // The date is set before the box, so an unticked row still has 1990-10-11 in the input and
    // shows that the input is ignored.
    child<QDateEdit>(w, "birthdayEdit")->setDate(QDate(1990, 10, 11));
    child<QCheckBox>(w, "CB_Birthday")->setChecked(ticked);
    child<QPushButton>(w, "Btn_OK")->click();
    QVERIFY(m_messages->shown.isEmpty());
    QCOMPARE(scalar(QStringLiteral("select ifnull(Birthday,'') from contact where ContactName='生日测试'")).toString(), stored);
}

void TestContactEditor::nameRules_data()
{
    QTest::addColumn<bool>("addMode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("saved");
    // Add and edit differ on a name of blanks only: add saves it, edit refuses it.
    QTest::newRow("add, empty: refused") << true << "" << false;
    QTest::newRow("add, blanks only: saved") << true << "   " << true;
    QTest::newRow("edit, empty: refused") << false << "" << false;
    QTest::newRow("edit, blanks only: refused") << false << "   " << false;
}

void TestContactEditor::nameRules()
{
    QFETCH(bool, addMode);
    QFETCH(QString, name);
    QFETCH(bool, saved);
    openLists();
    auto w = editor(addMode ? EditorMode::Add : EditorMode::Edit);
    child<QLineEdit>(w, "Edit_Name")->setText(name);
    child<QLineEdit>(w, "Edit_Tel")->setText(QStringLiteral("555"));
    child<QPushButton>(w, "Btn_OK")->click();
    // The phone 555 marks a saved row. In edit mode a refused save also leaves 王经理's phone
    // unchanged.
    QCOMPARE(count(QStringLiteral("select count(*) from contact where tel='555'")), saved ? 1 : 0);
    if (saved) {
        QVERIFY(m_messages->shown.isEmpty());
        // The customer's main contact is the name exactly as typed, blanks included.
        QCOMPARE(scalar(QStringLiteral("select MainContact from custom where CustCode=5")).toString(), name);
        return;
    }
    // A refusal shows exactly one warning and puts the focus back on the name.
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("联系人姓名不能为空")});
    QCOMPARE(m_messages->last().title, QStringLiteral("警告"));
    QCOMPARE(m_messages->last().icon, Msg::Icon::Information);
    QCOMPARE(w->focusWidget(), child<QLineEdit>(w, "Edit_Name"));
    QVERIFY(w->isVisible()); // open, inputs unchanged
    QCOMPARE(child<QLineEdit>(w, "Edit_Tel")->text(), QStringLiteral("555"));
}

void TestContactEditor::noCompanyShown()
{
    // With the list empty, the company box shows nothing, and saving is refused before anything is
    // written.
    runQuery(m_data->customers().list(), QStringLiteral("select * from custom where CustCode<0")); // no current customer
    auto w = editor(EditorMode::Add);
    QCOMPARE(child<QComboBox>(w, "Combo_Cust")->currentText(), QString());
    child<QLineEdit>(w, "Edit_Name")->setText(QStringLiteral("孤儿"));
    child<QPushButton>(w, "Btn_OK")->click();
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("请选择一个公司名称")});
    QCOMPARE(m_messages->last().title, QStringLiteral("警告"));
    QCOMPARE(w->focusWidget(), child<QComboBox>(w, "Combo_Cust"));
    QCOMPARE(child<QLineEdit>(w, "Edit_Name")->text(), QStringLiteral("孤儿"));
    // Still the two seeded contacts.
    QCOMPARE(count(QStringLiteral("select count(*) from contact")), 2);
}

void TestContactEditor::editSavesAndCloses()
{
    // Admin with permit 0 may edit 王经理, although 张三 entered that contact.
    login(QStringLiteral("Admin"), 0);
    openLists();
    auto w = editor(EditorMode::Edit);
    QCOMPARE(w->windowTitle(), QStringLiteral("编辑联系人"));
    QCOMPARE(child<QPushButton>(w, "Btn_OK")->text(), QStringLiteral("保存(&S)"));
    QCOMPARE(child<QLineEdit>(w, "Edit_Name")->text(), QStringLiteral("王经理"));
    QCOMPARE(child<QComboBox>(w, "Combo_Cust")->currentText(), QStringLiteral("华信科技"));
    QCOMPARE(child<QComboBox>(w, "Combo_Depart")->currentText(), QStringLiteral("销售部"));
    QCOMPARE(child<QComboBox>(w, "Combo_Zw")->currentText(), QStringLiteral("总经理"));
    QCOMPARE(child<QLineEdit>(w, "Edit_Tel")->text(), QStringLiteral("010-1"));
    QCOMPARE(child<QLineEdit>(w, "Edit_Mobile")->text(), QStringLiteral("139"));
    QCOMPARE(child<QLineEdit>(w, "Edit_Fax")->text(), QStringLiteral("010-2"));
    QCOMPARE(child<QLineEdit>(w, "Edit_Email")->text(), QStringLiteral("wang@hx.com"));
    QCOMPARE(child<QPlainTextEdit>(w, "introductionMemo")->toPlainText(), QStringLiteral("老朋友"));
    QVERIFY(child<QCheckBox>(w, "CB_Main")->isChecked());
    child<QLineEdit>(w, "Edit_Name")->setText(QStringLiteral("王总"));
    child<QCheckBox>(w, "CB_Main")->setChecked(false);
    child<QLineEdit>(w, "Edit_Mobile")->setText(QStringLiteral("138"));
    child<QPushButton>(w, "Btn_OK")->click();
    QVERIFY(m_messages->shown.isEmpty());
    // Unlike add mode, edit mode closes the dialog as accepted after a good save.
    QVERIFY(!w->isVisible());
    QCOMPARE(w->result(), int(QDialog::Accepted));
    // F_User stays 张三, who entered the contact, not Admin, and the stored birthday is kept.
    QCOMPARE(count(QStringLiteral("select count(*) from contact where ContactName='王总' and MainContact=0 and Mobile='138' "
                                  "and F_User='张三' and CustCode=5 and Birthday='1980-05-01'")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from contact")), 2);
    // The customer's main contact follows the renamed contact, even with the box now unticked.
    QCOMPARE(scalar(QStringLiteral("select MainContact from custom where CustCode=5")).toString(), QStringLiteral("王总"));
    // The browser's contact list shows the new name on its current row.
    QCOMPARE(m_data->customers().contacts()->text(QStringLiteral("ContactName")), QStringLiteral("王总"));
}

void TestContactEditor::ownershipLock_data()
{
    QTest::addColumn<int>("permit");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("canSave");
    // Row 0 is 王经理, entered by 张三; row 1 is 李会计, entered by 李四.
    QTest::newRow("ordinary operator, own contact") << 1 << 0 << true;
    QTest::newRow("ordinary operator, colleague's contact") << 1 << 1 << false;
    QTest::newRow("permit 0, colleague's contact") << 0 << 1 << true;
}

void TestContactEditor::ownershipLock()
{
    QFETCH(int, permit);
    QFETCH(int, row);
    QFETCH(bool, canSave);
    login(QStringLiteral("张三"), permit);
    openLists();
    // The row made current in the contact list before opening is the contact the editor shows.
    m_data->customers().contacts()->setCurrentRow(row);
    auto w = editor(EditorMode::Edit);
    QCOMPARE(child<QPushButton>(w, "Btn_OK")->isEnabled(), canSave);
    QCOMPARE(child<QLineEdit>(w, "Edit_Name")->text(), row == 0 ? QStringLiteral("王经理") : QStringLiteral("李会计")); // readable
    child<QLineEdit>(w, "Edit_Name")->setText(QStringLiteral("改名"));
    // save is called directly, past the disabled button, and still stores nothing for a locked
    // contact.
    w->save();
    QCOMPARE(count(QStringLiteral("select count(*) from contact where ContactName='改名'")), canSave ? 1 : 0);
    if (canSave)
        return;
    // Once locked, the button stays off, also on the operator's own contact.
    child<RecordNavigator>(w, "navigator")->NavFirst->click();
    QCOMPARE(child<QLineEdit>(w, "Edit_Name")->text(), QStringLiteral("王经理"));
    QVERIFY(!child<QPushButton>(w, "Btn_OK")->isEnabled());
    QVERIFY(m_messages->shown.isEmpty());
}

// A failing save leaves neither the contact nor the customer's main contact, and the
// contact list shows the stored rows.
void TestContactEditor::saveRollsBack_data()
{
    QTest::addColumn<bool>("addMode");
    QTest::newRow("add") << true;
    QTest::newRow("edit") << false;
}

void TestContactEditor::saveRollsBack()
{
    SKIP_ON_SERVER(*m_fixture, "a trigger refuses the save");
    QFETCH(bool, addMode);
    // raise(abort, ...) in an SQLite trigger aborts every update of custom, so the save fails at
    // the main-contact update. The checks below show the contact row is not kept either.
    m_data->connection()->exec(QStringLiteral(
        "create trigger refuse before update on custom begin select raise(abort,'injected'); end"));
    openLists();
    auto w = editor(addMode ? EditorMode::Add : EditorMode::Edit);
    child<QLineEdit>(w, "Edit_Name")->setText(QStringLiteral("失败者"));
    child<QPushButton>(w, "Btn_OK")->click();
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("保存数据失败!")});
    QCOMPARE(m_messages->last().title, QStringLiteral("提醒"));
    QCOMPARE(m_messages->last().icon, Msg::Icon::Information);
    // The failed save leaves no transaction open on the connection.
    QVERIFY(!m_data->connection()->inTransaction());
    QCOMPARE(count(QStringLiteral("select count(*) from contact where ContactName='失败者'")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from contact")), 2);
    QCOMPARE(scalar(QStringLiteral("select MainContact from custom where CustCode=5")).toString(), QStringLiteral("王经理"));
    QCOMPARE(m_data->customers().contacts()->recordCount(), 2);
    // The contact list is back in Browse state on the stored 王经理 row, with no pending insert or
    // edit.
    QCOMPARE(m_data->customers().contacts()->state(), Dataset::State::Browse);
    QCOMPARE(m_data->customers().contacts()->text(QStringLiteral("ContactName")), QStringLiteral("王经理"));
    QCOMPARE(w->isVisible(), addMode); // add mode stays open, cleared for the next contact
    if (addMode)
        QVERIFY(child<QLineEdit>(w, "Edit_Name")->text().isEmpty());
}

// The customer row disappeared while the dialog was open: the save fails as a whole.
void TestContactEditor::customerGoneFailsSave()
{
    openLists();
    auto w = editor(EditorMode::Add);
    // Deleted directly on the connection while the editor is open, after the editor took customer
    // 5 as its company.
    m_data->connection()->exec(QStringLiteral("delete from custom where CustCode=5"));
    child<QLineEdit>(w, "Edit_Name")->setText(QStringLiteral("新人"));
    child<QPushButton>(w, "Btn_OK")->click();
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("保存数据失败!")});
    QCOMPARE(count(QStringLiteral("select count(*) from contact where ContactName='新人'")), 0);
    // The list keeps the two seeded contacts, with no row for the failed save.
    QCOMPARE(m_data->customers().contacts()->recordCount(), 2);
}

// Two customers of the same name: the contact goes to the one shown, not the first found.
void TestContactEditor::sameCompanyNameTakesShownCustomer()
{
    // Customer 3 has the same name as 7 and a lower code.
    m_data->connection()->exec(QStringLiteral("insert into custom (CustCode, Company) values (3, '东方贸易')"));
    openLists();
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("CustCode"), 7));
    auto w = editor(EditorMode::Add);
    QCOMPARE(child<QComboBox>(w, "Combo_Cust")->currentText(), QStringLiteral("东方贸易"));
    child<QLineEdit>(w, "Edit_Name")->setText(QStringLiteral("孙经理"));
    child<QPushButton>(w, "Btn_OK")->click();
    QVERIFY(m_messages->shown.isEmpty());
    QCOMPARE(scalar(QStringLiteral("select CustCode from contact where ContactName='孙经理'")).toInt(), 7);
    QCOMPARE(scalar(QStringLiteral("select MainContact from custom where CustCode=7")).toString(), QStringLiteral("孙经理"));
    QVERIFY(scalar(QStringLiteral("select MainContact from custom where CustCode=3")).isNull());
}

// A customer whose stored code is not a whole number (an empty text, 4.6, a text code):
// its contacts carry that very code and the main contact goes to it, never to customer 0
// or 5.
void TestContactEditor::oddCustomerCodeKeptExactly_data()
{
    QTest::addColumn<QString>("storedCode"); // as written into the statements
    // Each row name gives the customer the odd code could be mistaken for.
    QTest::newRow("empty code next to customer 0") << "''";
    QTest::newRow("fraction next to customer 5") << "4.6";
    QTest::newRow("text code next to customer 0") << "'A1'";
}

void TestContactEditor::oddCustomerCodeKeptExactly()
{
    SKIP_ON_SERVER(*m_fixture, "a fraction as a customer code (whole numbers only on the server)");
    QFETCH(QString, storedCode);
    Connection *c = m_data->connection();
    // Customer 0 gets main contact 零, so any write that lands on it by mistake shows.
    c->exec(QStringLiteral("insert into custom (CustCode, Company, MainContact) values (0, '零号公司', '零'), (%1, '异码公司', null)")
                .arg(storedCode));
    // The odd customer has one contact, 甲, stored under the same code.
    c->exec(QStringLiteral("insert into contact (CustCode, Company, ContactName, F_User) values (%1, '异码公司', '甲', '张三')")
                .arg(storedCode));
    openLists();
    // Located by company, since the code itself is the case under test.
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("Company"), QStringLiteral("异码公司")));
    // The contact list, filled through :CustCode, finds the one contact under the odd code.
    QCOMPARE(m_data->customers().contacts()->recordCount(), 1);

    auto w = editor(EditorMode::Add);
    child<QLineEdit>(w, "Edit_Name")->setText(QStringLiteral("新人"));
    child<QPushButton>(w, "Btn_OK")->click();
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    // Both the value and SQLite's typeof must match the customer's own stored code, so a contact
    // written with the same value in another storage type is not counted.
    const QString where = QStringLiteral(" where CustCode=%1 and typeof(CustCode)=(select typeof(CustCode) from custom where "
                                         "Company='异码公司')").arg(storedCode);
    QCOMPARE(count(QStringLiteral("select count(*) from contact") + where + QStringLiteral(" and ContactName='新人'")), 1);
    QCOMPARE(scalar(QStringLiteral("select MainContact from custom where Company='异码公司'")).toString(), QStringLiteral("新人"));
    // Customers 5 and 0 keep their main contacts, so neither neighbour received the write.
    QCOMPARE(scalar(QStringLiteral("select MainContact from custom where CustCode=5")).toString(), QStringLiteral("王经理"));
    QCOMPARE(scalar(QStringLiteral("select MainContact from custom where CustCode=0")).toString(), QStringLiteral("零"));
    QCOMPARE(m_data->customers().contacts()->recordCount(), 2); // the list shows the new contact under its customer
    // The add editor is closed before an edit editor is opened on the same list.
    w->close();

    // Changing the contact keeps its code and again names the main contact of its own customer.
    QVERIFY(m_data->customers().contacts()->locate(QStringLiteral("ContactName"), QStringLiteral("甲")));
    auto e = editor(EditorMode::Edit);
    child<QLineEdit>(e, "Edit_Name")->setText(QStringLiteral("甲乙"));
    child<QPushButton>(e, "Btn_OK")->click();
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    // Both contacts of the odd customer still carry its code after the edit.
    QCOMPARE(count(QStringLiteral("select count(*) from contact") + where), 2);
    QCOMPARE(scalar(QStringLiteral("select MainContact from custom where Company='异码公司'")).toString(), QStringLiteral("甲乙"));
    QCOMPARE(scalar(QStringLiteral("select MainContact from custom where CustCode=5")).toString(), QStringLiteral("王经理"));
    QCOMPARE(scalar(QStringLiteral("select MainContact from custom where CustCode=0")).toString(), QStringLiteral("零"));
}

// In add mode the navigator fills the inputs from an existing contact; the next save
// appends a new contact with those values.
void TestContactEditor::navigatorInAddMode()
{
    openLists();
    auto w = editor(EditorMode::Add);
    // The last contact, 李会计, has no birthday and is not a main contact, which the inputs now show.
    child<RecordNavigator>(w, "navigator")->NavLast->click();
    QCOMPARE(child<QLineEdit>(w, "Edit_Name")->text(), QStringLiteral("李会计"));
    QCOMPARE(child<QComboBox>(w, "Combo_Depart")->currentText(), QStringLiteral("财务部"));
    QVERIFY(!child<QCheckBox>(w, "CB_Main")->isChecked());
    QVERIFY(!child<QCheckBox>(w, "CB_Birthday")->isChecked());
    QCOMPARE(w->windowTitle(), QStringLiteral("添加联系人"));
    // Back to 王经理, whose stored birthday ticks the box again.
    child<RecordNavigator>(w, "navigator")->NavFirst->click();
    QCOMPARE(child<QLineEdit>(w, "Edit_Name")->text(), QStringLiteral("王经理"));
    QVERIFY(child<QCheckBox>(w, "CB_Birthday")->isChecked());
    child<QPushButton>(w, "Btn_OK")->click();
    // Two rows: the seeded 王经理 and the copy just appended, with birthday, department and F_User
    // copied.
    QCOMPARE(count(QStringLiteral("select count(*) from contact where ContactName='王经理' and Birthday='1980-05-01' "
                                  "and Department='销售部' and F_User='张三'")), 2);
    QCOMPARE(count(QStringLiteral("select count(*) from contact")), 3);
    QVERIFY(child<QLineEdit>(w, "Edit_Name")->text().isEmpty());
}

void TestContactEditor::companyWithQuote()
{
    openLists();
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("CustCode"), 9));
    auto w = editor(EditorMode::Add);
    // The quote shows once in the company box, though the seed wrote it doubled.
    QCOMPARE(child<QComboBox>(w, "Combo_Cust")->currentText(), QStringLiteral("O'Neil Trading"));
    child<QLineEdit>(w, "Edit_Name")->setText(QStringLiteral("Sean O'Brien"));
    child<QPushButton>(w, "Btn_OK")->click();
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    // The query doubles each quote to match the single quote stored in company and name.
    QCOMPARE(count(QStringLiteral("select count(*) from contact where CustCode=9 and Company='O''Neil Trading' "
                                  "and ContactName='Sean O''Brien'")), 1);
    QCOMPARE(scalar(QStringLiteral("select MainContact from custom where CustCode=9")).toString(), QStringLiteral("Sean O'Brien"));
}

void TestContactEditor::emailDoubleClick()
{
    openLists();
    auto w = editor(EditorMode::Edit);
    QTest::mouseDClick(child<QLineEdit>(w, "Edit_Email"), Qt::LeftButton);
    // A double click on a filled address opens a mailto link through the recording platform.
    QCOMPARE(m_platform->calls(), QStringList{QStringLiteral("openUrl mailto:wang@hx.com")});
    // An address of blanks only gives no further call on the second double click.
    child<QLineEdit>(w, "Edit_Email")->setText(QStringLiteral("  "));
    QTest::mouseDClick(child<QLineEdit>(w, "Edit_Email"), Qt::LeftButton);
    QCOMPARE(m_platform->recorded.size(), 1);
}

void TestContactEditor::commands()
{
    openLists();
    // These handlers are the ones installWindowCommands registered when the fixture was built.
    QCOMPARE(whenModal([&] { m_main->runHandler(QStringLiteral("AddContact")); }), QStringLiteral("添加联系人"));
    QCOMPARE(whenModal([&] { m_main->runHandler(QStringLiteral("EditContact")); }), QStringLiteral("编辑联系人"));
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("CustCode"), 7)); // a customer without contacts
    QVERIFY(m_data->customers().contacts()->isEmpty());
    // EditContact opens no editor when the current customer has no contacts, while AddContact
    // still does.
    QCOMPARE(whenModal([&] { m_main->runHandler(QStringLiteral("EditContact")); }), QString());
    QCOMPARE(whenModal([&] { m_main->runHandler(QStringLiteral("AddContact")); }), QStringLiteral("添加联系人"));
    // No editor remains a child of the main window after the commands ran.
    QVERIFY(m_main->findChildren<TFrm_AddContact *>().isEmpty());
    QVERIFY(m_messages->shown.isEmpty());
}

// With KEHU_SCREENSHOTS set to a folder, the editor is saved there as a picture.
void TestContactEditor::screenshots()
{
    const QString folder = qEnvironmentVariable("KEHU_SCREENSHOTS");
    if (folder.isEmpty())
        QSKIP("KEHU_SCREENSHOTS not set");
    openLists();
    auto w = editor(EditorMode::Edit);
    // The short wait lets the window paint before it is grabbed.
    QTest::qWait(50);
    QVERIFY(w->grab().save(QDir(folder).filePath(QStringLiteral("contacteditor.png"))));
    // A second editor, in add mode, is grabbed while the first is still open.
    auto a = editor(EditorMode::Add);
    QTest::qWait(50);
    QVERIFY(a->grab().save(QDir(folder).filePath(QStringLiteral("contacteditor_add.png"))));
}

// QTEST_MAIN creates the application object and runs every private slot of the class in
// declaration order.
QTEST_MAIN(TestContactEditor)
#include "tst_contacteditor.moc"
