/*
 * Drives the customer browser through its widgets, actions and handlers, then checks what the
 * customer, contact, schedule and bill datasets, the status panel and the recorded messages show.
 * Each test gets a new WindowFixture from init, which seeds 150 customers, a category tree,
 * contacts, schedules and bills; cleanup drops it again. A test usually logs in, opens the browser
 * and acts on it. Helpers look up child widgets by object name, and whenModal or single-shot
 * timers answer dialogs that would otherwise block. Long-list tests add about 100,000 rows and
 * switch the list to background loading before acting.
 */
#include "ModalDialogs.h"
#include "WindowFixture.h"
#include "data/TFrm_Data.h"
#include "app/WindowCommands.h"
#include "activities/TFrm_Schedule.h"
#include "customers/TFrm_Custom.h"
#include "customers/TFrm_S_Cust.h"
#include "main/GridExport.h"
#include "main/TFrm_Main.h"
#include "sheets/Spreadsheet.h"
#include "store/Connection.h"
#include "ui/DataGrid.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QLabel>
#include <QAbstractButton>
#include <QDialog>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeWidget>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

// The customer browser driven as an operator would, on a small fixture: customers of
// two salesmen in a category tree, with contacts, schedules and bills.
class TestCustomBrowser : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function and every data row, so each one starts from the same seeded
    // database and a fresh main window.
    void init();
    // Runs after every test, including failed ones, so a test's global wait setting and windows
    // cannot leak into the next.
    void cleanup();
    void firstLoadThenFullList();
    void longListArrivesWhileWindowWorks();
    void exportDuringLoadHasEveryRow();
    // Supplies the rows for exportWithoutViewer: whether a program opens the file, the scripted
    // answer, the expected message count and whether the folder is opened too.
    void exportWithoutViewer_data();
    void exportWithoutViewer();
    void listsPrintFromTheirMenus();
    // Supplies the rows for accessScope: the view-all right and the expected customer and
    // first-customer contact counts.
    void accessScope_data();
    void accessScope();
    void scopedStatements_data();
    void scopedStatements();
    void categorySubtree();
    void quickSearchCustomer();
    void quickSearchContact();
    void contactSearchFindsStoredCodes();
    void headingsMoveToNextItem();
    void detailPagesFollowCustomer();
    void titleSortInMemory();
    void deleteKeyRunsEnabledCommand();
    void f5RefreshesCustomerGrid();
    void closingEmptiesStatus();
    void reloginLeavesNoListBehind();
    void windowFilesHoldNoStatements();
    // Supplies the rows for firstStatusCountsScope: who logs in, how many customers are deleted
    // first, and the expected status text.
    void firstStatusCountsScope_data();
    void firstStatusCountsScope();
    // Supplies the rows for scheduleListRoundTrip: the four ways the operator gets back to the
    // browser.
    void scheduleListRoundTrip_data();
    void scheduleListRoundTrip();
    void searchBringsBrowserToFront();
    void tabLeavesGridsAndTree();
    void acceleratorsOfFrameAndBrowserDiffer();
    void screenshot();

private:
    // Opens the browser through the main window and returns it; several tests assume there is only
    // one.
    TFrm_Custom *openBrowser();
    void login(const QString &name, bool viewAll);
    // Adds the long list, logs in with the view-all right and returns a browser set to load in the
    // background.
    TFrm_Custom *browserOverLongList();
    // Reads the Company column of every loaded customer row, in list order.
    QStringList companies();
    // Finds a category tree item by its code, or returns null.
    QTreeWidgetItem *node(TFrm_Custom *w, const QString &code);

    // Owns the program, the data module, the main window and the test doubles; reset in cleanup,
    // which destroys them all.
    std::unique_ptr<WindowFixture> m_fixture;
    // The pointers below point into m_fixture and are valid only between init and cleanup; they
    // are reassigned on every init.
    TestProgram *m_program = nullptr;
    TFrm_Data *m_data = nullptr;
    TFrm_Main *m_main = nullptr;
    // Scripted message boxes: records each message shown and returns the answer set with answer().
    ScriptedMessages *m_messages = nullptr;
    // Records what the program asks the platform to open; its succeed flag decides whether opening
    // succeeds.
    RecordingPlatform *m_platform = nullptr;
};

void TestCustomBrowser::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_program = &m_fixture->program;
    m_data = m_fixture->data.get();
    m_main = m_fixture->main.get();
    m_messages = &m_fixture->messages;
    m_platform = &m_fixture->platform;
    // All seeding goes through the data module's own connection, so the browser reads the same
    // database.
    Connection *c = m_data->connection();
    // Clears any categories the fixture brought, so the tree holds only the five codes inserted
    // next.
    c->exec(QStringLiteral("delete from Cust_Category"));
    c->exec(QStringLiteral("insert into Cust_Category (code, name) values ('01','华北'), ('0101','北京'), ('0102','天津'), "
                           "('02','华东'), ('0201','上海')"));
    // A customer's category is categories[code % 5], so each code gets 30 of the 150 customers.
    // For example, codes 5, 10 … 150 go to 0101 and codes 2, 7 … 147 go to 01. So 01 and its
    // subtree hold 90, and 02 with 0201 holds 60.
    const char *categories[] = {"0101", "0102", "01", "0201", "02"};
    // One transaction around the whole seed, committed once at the end.
    c->begin();
    for (int code = 1; code <= 150; ++code) {
        // Codes divisible by 3 belong to the second operator (50 customers); the other 100 belong
        // to the first. scopedStatements, accessScope and firstStatusCountsScope count on this
        // split.
        const QString user = code % 3 == 0 ? QStringLiteral("李四") : QStringLiteral("张三");
        // Odd codes get one company prefix and even codes the other, each followed by the code.
        // Telephone and address also carry the code, so searches for digit strings can be counted
        // by hand.
        c->exec(QStringLiteral("insert into custom (CustCode, Company, Category, address, tel, F_User) values "
                               "(%1, '%2公司%1', '%3', '地址%1', '010-%1', '%4')")
                    .arg(code).arg(code % 2 ? QStringLiteral("华信") : QStringLiteral("东方"))
                    .arg(QString::fromLatin1(categories[code % 5])).arg(user));
    }
    // Customer 1 has two contacts, one per operator, and customer 2 has one. With the view-all
    // right the first customer shows 2 contacts; restricted to the first operator it shows 1.
    c->exec(QStringLiteral("insert into contact (CustCode, Company, ContactName, tel, F_User) values "
                           "(1,'华信公司1','王经理','111','张三'), (1,'华信公司1','王会计','112','李四'), "
                           "(2,'东方公司2','赵主任','221','张三')"));
    // Schedules follow the same split as contacts: two for customer 1, one per operator, and one
    // for customer 2. CustCode is stored as text here.
    c->exec(QStringLiteral("insert into T_Schedule (CustCode, Company, Subject, F_User) values ('1','华信公司1','回访','张三'), "
                           "('1','华信公司1','报价','李四'), ('2','东方公司2','回访','张三')"));
    // One bill each for customers 1 and 2; only XS001 has lines.
    c->exec(QStringLiteral("insert into T_Bill (BillCode, CustCode, CustName, BillDate, F_User) values "
                           "('XS001',1,'华信公司1','2026-12-01','张三'), ('XS002',2,'东方公司2','2026-12-02','张三')"));
    // Two lines of XS001 whose SaleMoney adds up to 2000 + 500 = 2500, the footer total checked in
    // detailPagesFollowCustomer.
    c->exec(QStringLiteral("insert into T_BillDetail (BillCode, GoodsCode, GoodsName, Number, SalePrice, Discount, SaleMoney) "
                           "values ('XS001','G1','打印机',2,1000,1,2000), ('XS001','G2','硒鼓',5,100,1,500)"));
    // Adds a user record for the first operator.
    c->exec(QStringLiteral("insert into admin (UserName, Password, IsUser, Permit) values ('张三','',1,1)"));
    c->commit();
}

void TestCustomBrowser::cleanup()
{
    // The foreground wait is set on the Dataset class, not on an instance, so it would outlive the
    // fixture; this sets it to 0 before the fixture is destroyed.
    Dataset::setForegroundWaitMs(0);
    m_fixture.reset();
}

// The customer and contact grids print what they show through the grid print preview.
void TestCustomBrowser::listsPrintFromTheirMenus()
{
    // Logs in with the view-all right so both lists have rows to print.
    login(QStringLiteral("张三"), true);
    TFrm_Custom *w = openBrowser();
    for (const char *entry : {"N_PrintCust", "N_PrintContact"}) {
        // Both print actions must carry the same menu text.
        QAction *print = child<QAction>(w, entry);
        QCOMPARE(print->text(), QStringLiteral("打印列表"));
        // whenModal triggers the action and returns the class name of the modal window that came
        // up; it must be the print preview, not a message box.
        QCOMPARE(whenModal([&] { print->trigger(); }), QStringLiteral("TFrm_Preview"));
    }
    // On failure, the texts of any unexpected messages are joined into the failure report.
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join('|')));
}

// 100,000 customers: a root click returns at once with the first rows, the status text
// counts up while the rest arrives, the grid and the contacts follow, and the final
// text is the usual one; a new click cancels a running load.
void TestCustomBrowser::longListArrivesWhileWindowWorks()
{
    // 150 seeded rows plus 99,850 added rows (codes 1000 to 100849) make the 100,000 expected
    // below.
    TFrm_Custom *w = browserOverLongList();
    // Counts loadFinished emissions, to prove one root load finishes exactly once.
    QSignalSpy finished(m_data->customers().list(), &Dataset::loadFinished);
    QStringList statusTexts;
    // Clicking the root must return while rows are still arriving, which the next check proves.
    w->categoryClicked(child<QTreeWidget>(w, "categoryTree")->topLevelItem(0));
    QVERIFY(m_data->customers().list()->isLoading());
    // Samples the status panel every 5 ms while loading, so the first sample is the progress text
    // and not the final count.
    while (m_data->customers().list()->isLoading()) {
        statusTexts.append(m_main->statusPanel(1));
        QTest::qWait(5);
    }
    QCOMPARE(finished.size(), 1);
    QVERIFY2(statusTexts.first().startsWith(QStringLiteral("正在读取… ")), qPrintable(statusTexts.first()));
    QCOMPARE(m_main->statusPanel(1), QStringLiteral("当前共有 100000 条客户记录"));
    QCOMPARE(child<DataGrid>(w, "Grid_Cust")->model()->rowCount(), 100000);
    // After loading, the current row is the first, and the linked contacts belong to customer 1
    // (two contacts with the view-all right).
    QCOMPARE(m_data->customers().list()->currentRow(), 0);
    QCOMPARE(m_data->customers().contacts()->recordCount(), 2); // the first customer's contacts

    // A category click while the root is still loading: only the category's customers.
    w->categoryClicked(child<QTreeWidget>(w, "categoryTree")->topLevelItem(0));
    QVERIFY(m_data->customers().list()->isLoading());
    w->categoryClicked(node(w, QStringLiteral("0101")));
    m_data->customers().list()->waitForLoaded();
    // Lets queued updates reach the status panel after the load itself reports it is done.
    QTest::qWait(50);
    QCOMPARE(m_data->customers().list()->recordCount(), 30);
    QCOMPARE(m_main->statusPanel(1), QStringLiteral("当前共有 30 条客户记录"));
}

// An export started while a long list is still arriving writes every row, not the rows
// read so far.
void TestCustomBrowser::exportDuringLoadHasEveryRow()
{
    TFrm_Custom *w = browserOverLongList();
    // Starts the export while the list is still loading.
    w->categoryClicked(child<QTreeWidget>(w, "categoryTree")->topLevelItem(0));
    QVERIFY(m_data->customers().list()->isLoading());
    const QString path = GridExport::exportGrid(w, child<DataGrid>(w, "Grid_Cust"), QStringLiteral("客户列表"));
    QVERIFY(!path.isEmpty());
    // The sheet holds a header row plus all 100,000 customers, so the export must have waited for
    // or read the whole list.
    QCOMPARE(Spreadsheet::readXlsx(path).rowCount(), 100000 + 1);
    // Removes the exported file so repeated runs do not pile up workbooks.
    QFile::remove(path);
}

void TestCustomBrowser::exportWithoutViewer_data()
{
    QTest::addColumn<bool>("viewer");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("messages");
    QTest::addColumn<bool>("folderOpened");
    // With a viewer, no message is expected and only the file is opened, whatever the answer.
    // Without one, exactly one message appears, and the folder is opened only on Yes.
    QTest::newRow("a program opens the file") << true << int(Msg::Answer::No) << 0 << false;
    QTest::newRow("no program, folder declined") << false << int(Msg::Answer::No) << 1 << false;
    QTest::newRow("no program, folder opened") << false << int(Msg::Answer::Yes) << 1 << true;
}

// An export that succeeded never starts with a warning: without a program for .xlsx the
// operator is told once where the file is, and offered its folder.
void TestCustomBrowser::exportWithoutViewer()
{
    QFETCH(bool, viewer);
    QFETCH(int, answer);
    QFETCH(int, messages);
    QFETCH(bool, folderOpened);
    login(QStringLiteral("张三"), true);
    TFrm_Custom *w = openBrowser();
    // Decides whether the platform's attempt to open the exported file succeeds; a failure stands
    // for having no program for .xlsx.
    m_platform->succeed = viewer;
    // Sets the scripted reply for any message; it has no effect in the first row, since no message
    // comes up there.
    m_messages->answer(Msg::Answer(answer));
    const QString path = GridExport::exportGrid(w, child<DataGrid>(w, "Grid_Cust"), QStringLiteral("客户列表"));
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(m_messages->shown.size(), messages);
    if (messages) {
        // The message must use the path-bearing text from GridExport and show the path with native
        // separators. It must be an information prompt with Yes and No buttons, not a warning.
        QCOMPARE(m_messages->last().text, GridExport::noViewerText(path));
        QVERIFY(m_messages->last().text.contains(QDir::toNativeSeparators(path)));
        QCOMPARE(m_messages->last().title, QStringLiteral("提示"));
        QCOMPARE(m_messages->last().icon, Msg::Icon::Information);
        QCOMPARE(m_messages->last().buttons, Msg::Buttons::YesNo);
    }
    QStringList opened;
    // The first argument of each recorded platform call is the URL it tried to open, in call
    // order.
    for (const auto &call : m_platform->recorded)
        opened.append(call.arguments.value(0));
    // The file URL is always tried first. The folder URL follows only when the operator accepted,
    // so the list has one entry or two.
    QStringList expected{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()};
    if (folderOpened)
        expected.append(QUrl::fromLocalFile(QFileInfo(path).absolutePath()).toString());
    QCOMPARE(opened, expected);
    QFile::remove(path);
}

// 100,000 more customers in category 0201, and the browser set to load long lists in
// the background without waiting for them.
TFrm_Custom *TestCustomBrowser::browserOverLongList()
{
    // The recursive CTE counts from 1000 to 100849, giving 99,850 customers in 0201 owned by the
    // first operator. Starting at 1000 keeps clear of the seeded codes 1 to 150, so the list
    // totals 100,000.
    m_data->connection()->exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 100849) "
        "INSERT INTO custom (CustCode, Company, Category, F_User) SELECT i, '批量公司' || i, '0201', '张三' FROM n"));
    login(QStringLiteral("张三"), true);
    TFrm_Custom *w = openBrowser();
    // Background loading is switched on only after the browser's first capped load, so the first
    // list still arrives in the foreground.
    m_data->customers().list()->setBackgroundLoading(true);
    // With a wait of 0, a load does not hold up the caller, so the tests see isLoading() right
    // after a click.
    Dataset::setForegroundWaitMs(0);
    return w;
}

void TestCustomBrowser::login(const QString &name, bool viewAll)
{
    // The third argument is derived from viewAll, so the two are never set independently.
    m_fixture->login(name, viewAll, viewAll ? 0 : 1);
}

TFrm_Custom *TestCustomBrowser::openBrowser()
{
    m_main->showCustomerBrowser();
    // Takes the first TFrm_Custom child of the main window; the check fails if the browser did not
    // open.
    auto *browser = m_main->findChild<TFrm_Custom *>();
    Q_ASSERT(browser);
    return browser;
}

QStringList TestCustomBrowser::companies()
{
    QStringList result;
    Dataset *q = m_data->customers().list();
    for (int row = 0; row < q->recordCount(); ++row)
        result.append(q->value(row, q->fieldIndex(QStringLiteral("Company"))).toString());
    return result;
}

QTreeWidgetItem *TestCustomBrowser::node(TFrm_Custom *w, const QString &code)
{
    // Tree items are labelled with the code followed by '-'. Matching that prefix recursively
    // finds nested items: "01-" matches 01 but not 0101, whose label starts "0101-".
    const auto items = child<QTreeWidget>(w, "categoryTree")->findItems(code + QLatin1Char('-'), Qt::MatchStartsWith | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
}

void TestCustomBrowser::firstLoadThenFullList()
{
    // This login has the view-all right, so all 150 customers are in scope.
    login(QStringLiteral("Admin"), true);
    TFrm_Custom *w = openBrowser();
    QCOMPARE(w->windowTitle(), QStringLiteral("客户信息"));
    // The first list is capped at 100 rows, the "top 100" statement checked in scopedStatements.
    QCOMPARE(m_data->customers().list()->recordCount(), 100);
    // The first list is capped; the status line tells how many there are and how many show.
    QCOMPARE(m_main->statusPanel(1), QStringLiteral("当前共有 150 条客户记录，显示前 100 条"));
    QCOMPARE(child<QComboBox>(w, "Combo_Type")->currentText(), QStringLiteral("公司名称"));
    QCOMPARE(child<DataGrid>(w, "Grid_Cust")->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("客户编号"));

    // The command that opens the browser, run again, must reuse the open window and load the whole
    // list instead of the capped one.
    QVERIFY(m_main->runHandler(QStringLiteral("Cust_CustContact")));
    QCOMPARE(m_main->findChildren<TFrm_Custom *>().size(), 1); // the same browser
    QCOMPARE(m_data->customers().list()->recordCount(), 150);
    // The status line follows the list loaded: it no longer speaks of the first hundred.
    QCOMPARE(m_main->statusPanel(1), QStringLiteral("当前共有 150 条客户记录"));
}

void TestCustomBrowser::accessScope_data()
{
    QTest::addColumn<bool>("viewAll");
    QTest::addColumn<int>("customers");
    QTest::addColumn<int>("contactsOfFirst");
    // With the view-all right, all 150 customers and both contacts of customer 1 show. Restricted,
    // the first operator sees his 100 customers and one contact; schedules follow the same counts.
    QTest::newRow("with the view-all right") << true << 150 << 2;
    QTest::newRow("own records only") << false << 100 << 1;
}

void TestCustomBrowser::accessScope()
{
    QFETCH(bool, viewAll);
    QFETCH(int, customers);
    QFETCH(int, contactsOfFirst);
    login(QStringLiteral("张三"), viewAll);
    TFrm_Custom *w = openBrowser();
    // A root click replaces the capped first list, so the own-records row gets 100 instead of the
    // first hundred of 150.
    w->categoryClicked(child<QTreeWidget>(w, "categoryTree")->topLevelItem(0)); // root: every customer in scope
    QCOMPARE(m_data->customers().list()->recordCount(), customers);
    QCOMPARE(m_data->customers().contacts()->recordCount(), contactsOfFirst);
    QCOMPARE(m_data->activities().schedules()->recordCount(), contactsOfFirst);
    // Only without the view-all right does every row have to carry the logged-in operator as
    // owner; with it, the loop body never runs.
    for (int row = 0; !viewAll && row < m_data->customers().list()->recordCount(); ++row)
        QCOMPARE(m_data->customers().list()->value(row, m_data->customers().list()->fieldIndex(QStringLiteral("F_User"))).toString(),
                 QStringLiteral("张三"));
    // Every company name contains this text, so a scoped search must still return the same count
    // as the root.
    child<QLineEdit>(w, "Edit_Key")->setText(QStringLiteral("公司"));
    child<QPushButton>(w, "Btn_S_Cust")->click();
    QCOMPARE(m_data->customers().list()->recordCount(), customers);
}

void TestCustomBrowser::scopedStatements_data()
{
    QTest::addColumn<bool>("viewAll");
    QTest::newRow("with the view-all right") << true;
    QTest::newRow("own records only") << false;
}

// Every list of the browser narrows by the one operator-scope rule: the owner condition
// with the operator bound, only without the view-all right; the other values bound too.
void TestCustomBrowser::scopedStatements()
{
    QFETCH(bool, viewAll);
    login(QStringLiteral("张三"), viewAll);
    // Without the view-all right, every statement gets this suffix and the Operator parameter
    // holds the logged-in name. With it, both are empty.
    const QString own = viewAll ? QString() : QStringLiteral(" and F_User=:Operator");
    const QString operatorName = viewAll ? QString() : QStringLiteral("张三");
    // Reads a bound parameter as text; an unbound name gives an empty string, which matches
    // operatorName in the view-all row.
    auto bound = [](Dataset *query, const char *name) { return query->parameter(QString::fromLatin1(name)).toString(); };

    TFrm_Custom *w = openBrowser();
    // The first list is capped at 100 in the statement itself, and uses "where" because it has no
    // other condition.
    QCOMPARE(m_data->customers().list()->sql(), QStringLiteral("Select top 100 * from Custom")
                                          + (viewAll ? QString() : QStringLiteral(" where F_User=:Operator")));
    QCOMPARE(bound(m_data->customers().list(), "Operator"), operatorName);
    QCOMPARE(m_data->customers().contacts()->sql(), QStringLiteral("Select * From Contact where CustCode=:CustCode") + own);
    QCOMPARE(bound(m_data->customers().contacts(), "Operator"), operatorName);
    QCOMPARE(m_data->activities().schedules()->sql(), QStringLiteral("Select * From T_Schedule where CustCode=:CustCode") + own);
    QCOMPARE(bound(m_data->activities().schedules(), "Operator"), operatorName);

    // A category click binds the code with a trailing % so that like takes in the subtree: 01
    // gives 01%.
    w->categoryClicked(node(w, QStringLiteral("01")));
    QCOMPARE(m_data->customers().list()->sql(), QStringLiteral("Select * from custom where category like :Category") + own);
    QCOMPARE(bound(m_data->customers().list(), "Category"), QStringLiteral("01%"));
    QCOMPARE(bound(m_data->customers().list(), "Operator"), operatorName);

    // A key with an apostrophe is bound, not spliced into the statement. The company pattern keeps
    // it; the pinyin pattern drops it and is lower case, as shown by %oneil%.
    child<QLineEdit>(w, "Edit_Key")->setText(QStringLiteral("O'Neil"));
    child<QPushButton>(w, "Btn_S_Cust")->click();
    // Latin letters also match by the names' pinyin.
    QCOMPARE(m_data->customers().list()->sql(),
             QStringLiteral("Select * from custom where (Company like :Pattern or exists (select 1 from T_CustKey pk "
                            "where pk.CustID=custom.CustID and pk.CompanyPinyin like :Pinyin))") + own);
    QCOMPARE(bound(m_data->customers().list(), "Pattern"), QStringLiteral("%O'Neil%"));
    QCOMPARE(bound(m_data->customers().list(), "Pinyin"), QStringLiteral("%oneil%"));
    QCOMPARE(bound(m_data->customers().list(), "Operator"), operatorName);

    // Index 9 switches the search to contacts. activated is emitted by hand because
    // setCurrentIndex alone does not emit it.
    child<QComboBox>(w, "Combo_Type")->setCurrentIndex(9);
    emit child<QComboBox>(w, "Combo_Type")->activated(9);
    child<QLineEdit>(w, "Edit_Key")->setText(QStringLiteral("王"));
    child<QPushButton>(w, "Btn_S_Cust")->click();
    // The contact search collects the matching customer codes and binds each one as CodeN. Only
    // customer 1 has contacts with this surname, so there is one parameter, Code0, holding 1.
    QCOMPARE(m_data->customers().list()->sql(), QStringLiteral("select * from Custom where CustCode in (:Code0)") + own);
    QCOMPARE(m_data->customers().list()->parameter(QStringLiteral("Code0")), QVariant(qlonglong(1)));
    QCOMPARE(bound(m_data->customers().list(), "Operator"), operatorName);
    // No message may come up for any of these statements, including the apostrophe key.
    QVERIFY(m_messages->shown.isEmpty());
}

void TestCustomBrowser::categorySubtree()
{
    login(QStringLiteral("Admin"), true);
    TFrm_Custom *w = openBrowser();
    QCOMPARE(child<QTreeWidget>(w, "categoryTree")->topLevelItem(0)->text(0), QStringLiteral("客户分类"));
    w->categoryClicked(node(w, QStringLiteral("01")));
    // The 90 come from categories 01, 0101 and 0102 at 30 each; see init.
    QCOMPARE(m_data->customers().list()->recordCount(), 90); // 01, 0101 and 0102
    QCOMPARE(m_main->statusPanel(1), QStringLiteral("当前共有 90 条客户记录"));
    w->categoryClicked(node(w, QStringLiteral("0101")));
    QCOMPARE(m_data->customers().list()->recordCount(), 30);
    w->categoryClicked(node(w, QStringLiteral("02")));
    // The 60 come from 02 and 0201 at 30 each.
    QCOMPARE(m_data->customers().list()->recordCount(), 60);
    w->categoryClicked(child<QTreeWidget>(w, "categoryTree")->topLevelItem(0));
    // The root lifts the category filter and the first list's cap: all 150.
    QCOMPARE(m_data->customers().list()->recordCount(), 150);
}

void TestCustomBrowser::quickSearchCustomer()
{
    login(QStringLiteral("Admin"), true);
    // A doubled quote in the insert stores one apostrophe, giving a company name to search with a
    // quote in it.
    m_data->connection()->exec(QStringLiteral("insert into custom (CustCode, Company, F_User) values (151, 'O''Neil Trading', 'Admin')"));
    TFrm_Custom *w = openBrowser();
    child<QLineEdit>(w, "Edit_Key")->setText(QStringLiteral("华信公司1"));
    // Return in the key field runs the same search as the button.
    QTest::keyClick(child<QLineEdit>(w, "Edit_Key"), Qt::Key_Return);
    // "%华信公司1%" matches odd codes whose digits start with 1: code 1, five codes from 11 to 19, and
    // 25 codes from 101 to 149, which makes 31.
    QCOMPARE(m_data->customers().list()->recordCount(), 31); // odd codes starting with 1: 1, 11..19, 101..149
    QVERIFY(child<QPushButton>(w, "Btn_S_Cust")->isEnabled());
    // Lower-case input with an apostrophe still finds the mixed-case name, and only that one
    // customer.
    child<QLineEdit>(w, "Edit_Key")->setText(QStringLiteral("o'neil"));
    child<QPushButton>(w, "Btn_S_Cust")->click();
    QCOMPARE(companies(), QStringList{QStringLiteral("O'Neil Trading")});
    QCOMPARE(m_main->statusPanel(1), QStringLiteral("当前共有 1 条客户记录"));

    // Index 4 searches the telephone column.
    child<QComboBox>(w, "Combo_Type")->setCurrentIndex(4); // 电话
    child<QLineEdit>(w, "Edit_Key")->setText(QStringLiteral("010-15"));
    child<QPushButton>(w, "Btn_S_Cust")->click();
    // "010-15" is contained in the telephones of 15 and 150 only; customer 151 has no telephone.
    QCOMPARE(m_data->customers().list()->recordCount(), 2); // 15 and 150
    QVERIFY(m_messages->shown.isEmpty());
}

void TestCustomBrowser::quickSearchContact()
{
    login(QStringLiteral("Admin"), true);
    TFrm_Custom *w = openBrowser();
    child<QComboBox>(w, "Combo_Type")->setCurrentIndex(9);
    emit child<QComboBox>(w, "Combo_Type")->activated(9);
    QCOMPARE(w->searchTarget(), TFrm_Custom::Target::Contact);
    child<QLineEdit>(w, "Edit_Key")->setText(QStringLiteral("王"));
    child<QPushButton>(w, "Btn_S_Cust")->click();
    // Two contacts of customer 1 match, but the customer list holds each customer once.
    QCOMPARE(companies(), QStringList{QStringLiteral("华信公司1")}); // two contacts, one customer
    child<QLineEdit>(w, "Edit_Key")->setText(QStringLiteral("无此人"));
    child<QPushButton>(w, "Btn_S_Cust")->click();
    QCOMPARE(m_data->customers().list()->recordCount(), 0);
    // When no contact matches, the list is opened with a condition no row can meet, so it is empty
    // instead of left unchanged.
    QCOMPARE(m_data->customers().list()->sql(), QStringLiteral("select * from Custom where CustID>0 and CustID<0"));
    QCOMPARE(m_main->statusPanel(1), QStringLiteral("当前共有 0 条客户记录"));
    QVERIFY(m_messages->shown.isEmpty());
}

// The customers of the matching contacts are found by the codes as stored: a contact of
// customer 4.6 lists that customer, not customer 5.
void TestCustomBrowser::contactSearchFindsStoredCodes()
{
    // Skipped where the server stores whole-number customer codes only.
    SKIP_ON_SERVER(*m_fixture, "a fraction as a customer code (whole numbers only on the server)");
    login(QStringLiteral("Admin"), true);
    Connection *c = m_data->connection();
    // A fractional customer code whose contact matches the same surname search as the seeded
    // contacts.
    c->exec(QStringLiteral("insert into custom (CustCode, Company, F_User) values (4.6, '异码公司', 'Admin')"));
    c->exec(QStringLiteral("insert into contact (CustCode, Company, ContactName) values (4.6, '异码公司', '王异')"));
    TFrm_Custom *w = openBrowser();
    child<QComboBox>(w, "Combo_Type")->setCurrentIndex(9);
    emit child<QComboBox>(w, "Combo_Type")->activated(9);
    child<QLineEdit>(w, "Edit_Key")->setText(QStringLiteral("王"));
    child<QPushButton>(w, "Btn_S_Cust")->click();
    // The customer of code 4.6 is found by its stored code; customer 1 comes first.
    QCOMPARE(companies(), (QStringList{QStringLiteral("华信公司1"), QStringLiteral("异码公司")}));
    QVERIFY(m_messages->shown.isEmpty());
}

void TestCustomBrowser::headingsMoveToNextItem()
{
    login(QStringLiteral("Admin"), true);
    TFrm_Custom *w = openBrowser();
    // Activating index 8 leaves the combo on the contact-name entry and targets contacts.
    child<QComboBox>(w, "Combo_Type")->setCurrentIndex(8);
    emit child<QComboBox>(w, "Combo_Type")->activated(8);
    QCOMPARE(child<QComboBox>(w, "Combo_Type")->currentText(), QStringLiteral("姓名"));
    QCOMPARE(w->searchTarget(), TFrm_Custom::Target::Contact);
    // Activating index 0 shows the customer-code entry and targets customers again.
    child<QComboBox>(w, "Combo_Type")->setCurrentIndex(0);
    emit child<QComboBox>(w, "Combo_Type")->activated(0);
    QCOMPARE(child<QComboBox>(w, "Combo_Type")->currentText(), QStringLiteral("客户编号"));
    QCOMPARE(w->searchTarget(), TFrm_Custom::Target::Custom);
}

void TestCustomBrowser::detailPagesFollowCustomer()
{
    login(QStringLiteral("Admin"), true);
    TFrm_Custom *w = openBrowser();
    // The first customer's two contacts are loaded with the browser.
    QCOMPARE(m_data->customers().contacts()->recordCount(), 2);
    QVERIFY(!m_data->sales().bills()->isOpen()); // sales pages are queried only when turned to
    // Turning to page 2 opens the bills of the current customer: one for customer 1.
    child<QTabWidget>(w, "detailPages")->setCurrentIndex(2);
    QCOMPARE(m_data->sales().bills()->recordCount(), 1);
    child<QTabWidget>(w, "detailPages")->setCurrentIndex(3);
    QCOMPARE(m_data->sales().customerBillLines()->recordCount(), 2);
    // The footer is formatted with thousands separators; removing the commas lets it parse as the
    // 2500 total of XS001's two lines.
    QCOMPARE(child<DataGrid>(w, "Grid_Detail")->footerText(child<DataGrid>(w, "Grid_Detail")->columnOfField(QStringLiteral("SaleMoney"))).remove(QLatin1Char(',')).toDouble(), 2500.0);

    // Moving the grid's current index moves the dataset's current row, and every linked detail
    // follows.
    child<DataGrid>(w, "Grid_Cust")->setCurrentIndex(child<DataGrid>(w, "Grid_Cust")->model()->index(1, 0)); // the operator moves to customer 2
    QCOMPARE(m_data->customers().list()->integer(QStringLiteral("CustCode")), 2);
    QCOMPARE(m_data->customers().contacts()->text(QStringLiteral("ContactName")), QStringLiteral("赵主任"));
    QCOMPARE(m_data->activities().schedules()->recordCount(), 1);
    QCOMPARE(m_data->sales().bills()->text(QStringLiteral("BillCode")), QStringLiteral("XS002"));
    // Customer 2's bill XS002 has no lines.
    QCOMPARE(m_data->sales().customerBillLines()->recordCount(), 0);
    child<DataGrid>(w, "Grid_Cust")->setCurrentIndex(child<DataGrid>(w, "Grid_Cust")->model()->index(2, 0));
    // Customer 3 has no contacts.
    QCOMPARE(m_data->customers().contacts()->recordCount(), 0);
}

void TestCustomBrowser::titleSortInMemory()
{
    login(QStringLiteral("Admin"), true);
    TFrm_Custom *w = openBrowser();
    // The statement before sorting, compared after it to prove the sort did not re-query.
    const QString sql = m_data->customers().list()->sql();
    child<DataGrid>(w, "Grid_Cust")->toggleSortMark(QStringLiteral("CustCode"));
    // A second toggle on the same column makes the sort descending; the capped list holds codes 1
    // to 100, so 100 comes first.
    child<DataGrid>(w, "Grid_Cust")->toggleSortMark(QStringLiteral("CustCode")); // descending
    QCOMPARE(m_data->customers().list()->value(0, m_data->customers().list()->fieldIndex(QStringLiteral("CustCode"))).toInt(), 100);
    QCOMPARE(m_data->customers().list()->sql(), sql); // no new statement
    // Clearing the marks brings back the loaded order, starting at code 1.
    child<DataGrid>(w, "Grid_Cust")->clearSortMarks();
    QCOMPARE(m_data->customers().list()->value(0, m_data->customers().list()->fieldIndex(QStringLiteral("CustCode"))).toInt(), 1);
}

void TestCustomBrowser::deleteKeyRunsEnabledCommand()
{
    login(QStringLiteral("Admin"), true);
    TFrm_Custom *w = openBrowser();
    child<DataGrid>(w, "Grid_Cust")->setFocus();
    // With the delete command disabled, Delete on the grid does nothing, not even the
    // confirmation.
    m_main->DelCust->setEnabled(false);
    QTest::keyClick(child<DataGrid>(w, "Grid_Cust"), Qt::Key_Delete);
    QVERIFY(m_messages->shown.isEmpty());
    m_main->DelCust->setEnabled(true);
    // Answering No to the confirmation leaves the customer in place; only the confirmation text is
    // checked.
    m_messages->answer(Msg::Answer::No);
    QTest::keyClick(child<DataGrid>(w, "Grid_Cust"), Qt::Key_Delete);
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("确定要删除客户记录吗！")});
}

// F5 on the customer grid re-runs its statement; the reminders' F5 does not take it.
void TestCustomBrowser::f5RefreshesCustomerGrid()
{
    login(QStringLiteral("Admin"), true);
    int reminders = 0;
    // Counts runs of the reminders handler; it must stay 0, or F5 went to the wrong window.
    m_main->setHandler(QStringLiteral("N_Awoke"), [&reminders] { ++reminders; });
    m_main->resize(1000, 700);
    m_main->show();
    TFrm_Custom *w = openBrowser();
    // Key events reach the grid only once the main window is shown and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    child<DataGrid>(w, "Grid_Cust")->setFocus();
    // Changes the database behind the loaded list, so only a re-read shows the new name.
    m_data->connection()->exec(QStringLiteral("update custom set Company='改过' where CustCode=1"));
    QTest::keyClick(child<DataGrid>(w, "Grid_Cust"), Qt::Key_F5);
    QCOMPARE(m_data->customers().list()->text(QStringLiteral("Company")), QStringLiteral("改过"));
    QCOMPARE(reminders, 0);
}

void TestCustomBrowser::closingEmptiesStatus()
{
    login(QStringLiteral("Admin"), true);
    TFrm_Custom *w = openBrowser();
    QVERIFY(!m_main->statusPanel(1).isEmpty());
    // QPointer turns null once the closed window is deleted, which may happen later from the event
    // loop; QTRY_VERIFY waits for it.
    QPointer<TFrm_Custom> guard(w);
    w->close();
    QTRY_VERIFY(guard.isNull());
    // The status panel must not keep the closed browser's count.
    QVERIFY(m_main->statusPanel(1).isEmpty());
}

// Nothing loaded in the previous operator's scope stays for the next one to edit.
void TestCustomBrowser::reloginLeavesNoListBehind()
{
    login(QStringLiteral("Admin"), true);
    QVERIFY(m_main->runHandler(QStringLiteral("Cust_CustContact")));
    QCOMPARE(m_data->customers().list()->recordCount(), 150);
    // The timer fires inside the modal login dialog's own event loop. It checks that the browser
    // has already gone, then rejects the dialog.
    QTimer::singleShot(0, m_main, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("TFrm_Login")) {
                // The fixture's main window is the one reached through instance() here.
                QCOMPARE(TFrm_Main::instance()->statusPanel(1), QString()); // the browser has gone
                qobject_cast<QDialog *>(w)->reject();
            }
    });
    m_main->relogin();
    QVERIFY(m_main->findChildren<TFrm_Custom *>().isEmpty());
    // All three lists of the previous session must be closed, not just hidden with their rows.
    for (Dataset *q : {m_data->customers().list(), m_data->customers().contacts(), m_data->activities().schedules()})
        QVERIFY(!q->isOpen());
    // The edit command finds no customer to open: no editor comes up.
    bool editorOpened = false;
    // A modal that comes up from EditCust is recorded and closed, so the test cannot hang on it.
    QTimer::singleShot(0, m_main, [&editorOpened] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            editorOpened = true;
            modal->close();
        }
    });
    m_main->runCommand(QStringLiteral("EditCust"));
    // Lets the queued timer run before the flag is checked.
    QCoreApplication::processEvents();
    QVERIFY(!editorOpened);
    QCOMPARE(m_messages->shown.size(), 0);
}

// The customer windows reach the database only through the query layer and the session:
// no statement text, no shared scratch query, no main window in any of their files.
void TestCustomBrowser::windowFilesHoldNoStatements()
{
    // QFINDTESTDATA looks for the folder relative to the test's source and build locations; it
    // returns empty when nothing is found.
    const QString folder = QFINDTESTDATA("../../src/customers");
    QVERIFY2(!folder.isEmpty(), "src/customers not found beside the tests");
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files);
    QVERIFY(files.contains(QStringLiteral("TFrm_Custom.cpp")));
    // Matches a double-quoted C++ string literal: any character but a quote, backslash or newline,
    // or any escaped pair, until the closing quote.
    static const QRegularExpression literal(QStringLiteral("\"(?:[^\"\\\\\\n]|\\\\.)*\""));
    // A statement is an SQL verb as a whole word followed by *, a word, into or from. This spots
    // statement text inside a literal and lets through plain words that follow no such token.
    static const QRegularExpression statement(QStringLiteral("\\b(select|insert|update|delete)\\b\\s+(\\*|\\w+|into|from)"),
                                              QRegularExpression::CaseInsensitiveOption);
    // Names of shared scratch queries that the windows must not use.
    static const QRegularExpression scratch(QStringLiteral("\\bQry_(Temp|Str|Del|Sql)\\b"));
    for (const QString &name : files) {
        QFile file(QDir(folder).filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = literal.globalMatch(text); it.hasNext();) {
            const QString found = it.next().captured();
            // Each literal found is tested separately, so statement-like words in ordinary code or
            // comments do not count.
            QVERIFY2(!statement.match(found).hasMatch(), qPrintable(name + QStringLiteral(": ") + found));
        }
        QVERIFY2(!scratch.match(text).hasMatch(), qPrintable(name));
        // No file of the folder may refer to the main window's header.
        QVERIFY2(!text.contains(QStringLiteral("main/TFrm_Main.h")), qPrintable(name));
    }
}

// With KEHU_SCREENSHOTS set to a folder, the browser is saved there as a picture.

// The first list holds at most 100 customers; the status line counts those in scope.
void TestCustomBrowser::firstStatusCountsScope_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("viewAll");
    QTest::addColumn<int>("deleteAbove"); // customers with a greater code are removed first
    QTest::addColumn<QString>("status");
    // With deleteAbove 1000 nothing is removed: all 150 are in scope and the text adds that the
    // first 100 show.
    QTest::newRow("all 150, capped") << "Admin" << true << 1000 << "当前共有 150 条客户记录，显示前 100 条";
    // Deleting codes above 100 leaves exactly 100, so the cap is reached but the text has no
    // capped part.
    QTest::newRow("exactly 100") << "Admin" << true << 100 << "当前共有 100 条客户记录";
    // Codes above 151 do not exist in the seed, so nothing is removed; the first operator owns 100
    // of the 150 customers.
    QTest::newRow("own 100 of 101") << "张三" << false << 151 << "当前共有 100 条客户记录";
    // The second operator owns the 50 customers with codes divisible by 3, under the cap.
    QTest::newRow("own, under the cap") << "李四" << false << 1000 << "当前共有 50 条客户记录";
}

void TestCustomBrowser::firstStatusCountsScope()
{
    QFETCH(QString, name);
    QFETCH(bool, viewAll);
    QFETCH(int, deleteAbove);
    QFETCH(QString, status);
    // Deleted before login, so the browser's first load already counts the smaller table.
    m_data->connection()->exec(QStringLiteral("delete from custom where CustCode>%1").arg(deleteAbove));
    login(name, viewAll);
    openBrowser();
    QCOMPARE(m_main->statusPanel(1), status);
}

// The schedule list borrows the shared schedule list for its own rows. However the
// operator gets back to the browser, its 联系记录 page lists the current customer's
// schedules again and follows the customer list; the list window, in front once more,
// shows its own rows.
void TestCustomBrowser::scheduleListRoundTrip_data()
{
    QTest::addColumn<QString>("back"); // how the operator returns to the browser
    QTest::newRow("list closed") << "close";
    QTest::newRow("客户管理 with the list open") << "command";
    QTest::newRow("browser clicked, list open") << "activate";
    QTest::newRow("list closed by Ctrl+F4") << "closeKey";
}

void TestCustomBrowser::scheduleListRoundTrip()
{
    QFETCH(QString, back);
    // Gives every seeded schedule the reminder day that the list searches for below, so its search
    // finds all 3.
    m_data->connection()->exec(QStringLiteral("update T_Schedule set AwokeDate='2026-03-10'"));
    login(QStringLiteral("Admin"), true);
    m_main->resize(1100, 700);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    TFrm_Custom *browser = openBrowser();
    Dataset *schedules = m_data->activities().schedules();
    // locate makes customer 3, who has no schedules, the current row, so the linked page is empty
    // before the list borrows the dataset.
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("CustCode"), 3)); // a customer without schedules
    QCOMPARE(schedules->recordCount(), 0);

    QVERIFY(m_main->runHandler(QStringLiteral("Main_Schedule")));
    QPointer<TFrm_Schedule> list = m_main->findChild<TFrm_Schedule *>();
    QVERIFY(list);
    child<QDateEdit>(list.data(), "reminderDayEdit")->setDate(QDate(2026, 3, 10));
    child<QPushButton>(list.data(), "Btn_S_Cust")->click();
    // The schedule list now fills the shared schedules dataset with its own 3 rows, whatever the
    // customer.
    QCOMPARE(schedules->recordCount(), 3);

    QMdiArea *area = m_main->mdiArea();
    if (back == QLatin1String("close")) {
        // The list sits in an MDI subwindow; closing that subwindow destroys the list, as the
        // QPointer shows.
        qobject_cast<QMdiSubWindow *>(list->parentWidget())->close();
        QTRY_VERIFY(list.isNull());
    } else if (back == QLatin1String("closeKey")) {
        // Ctrl+F4 goes to the active window, so the main window must be active first.
        QVERIFY(QTest::qWaitForWindowActive(m_main));
        QTest::keyClick(m_main, Qt::Key_F4, Qt::ControlModifier);
        QTRY_VERIFY(list.isNull());
    } else if (back == QLatin1String("command")) {
        QVERIFY(m_main->runHandler(QStringLiteral("Cust_CustContact")));
    } else {
        // Activating the browser's subwindow by hand while the list stays open.
        area->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(browser->parentWidget()));
    }
    // Each way back must leave the browser as the active subwindow.
    QCOMPARE(area->activeSubWindow()->widget(), browser);

    const auto codesShown = [schedules] {
        QStringList codes;
        for (int row = 0; row < schedules->recordCount(); ++row)
            codes.append(schedules->value(row, schedules->fieldIndex(QStringLiteral("CustCode"))).toString());
        return codes;
    };
    // Back in the browser, the shared dataset is linked to the customer list again and uses the
    // CustCode parameter.
    QVERIFY(schedules->isLinked());
    QVERIFY(schedules->sql().contains(QStringLiteral(":CustCode")));
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("CustCode"), 3));
    QCOMPARE(codesShown(), QStringList());
    QCOMPARE(child<DataGrid>(browser, "Grid_Sch")->model()->rowCount(), 0);
    // Reloading the customer list and the page keeps them the current customer's.
    browser->categoryClicked(child<QTreeWidget>(browser, "categoryTree")->topLevelItem(0));
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("CustCode"), 1));
    // After a root reload, customer 1 is current, and its two schedules both carry code 1.
    QCOMPARE(codesShown(), (QStringList{"1", "1"}));
    // Refreshing the page re-reads the same customer's rows, not the list's search result.
    browser->findChild<QAction *>(QStringLiteral("N_RefreshSch"))->trigger();
    QCOMPARE(codesShown(), (QStringList{"1", "1"}));
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("CustCode"), 2));
    QCOMPARE(codesShown(), QStringList{"2"});
    // Delete acts on the row shown under the customer: customer 2's schedule.
    m_messages->answer(Msg::Answer::Yes);
    // Deletes the current schedule after the Yes answer. Only customer 2's row goes; customer 1
    // keeps both.
    QVERIFY(m_main->runHandler(QStringLiteral("DelSchedule")));
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_Schedule where CustCode='2'")), 0);
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_Schedule where CustCode='1'")), 2);

    // Only the command and activate rows still have the list open.
    if (list) {
        // The list in front again lists its own search result, whatever the customer.
        area->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(list->parentWidget()));
        // With the list in front, the shared dataset is unlinked again and shows the list's own
        // rows. After the delete, 2 of the 3 remain, and moving the customer does not change them.
        QVERIFY(!schedules->isLinked());
        QCOMPARE(codesShown(), (QStringList{"1", "1"}));
        QVERIFY(m_data->customers().list()->locate(QStringLiteral("CustCode"), 3));
        QCOMPARE(schedules->recordCount(), 2);
    }
}

// A search run while another child window is in front shows its result in the browser,
// which comes to the front with it.
void TestCustomBrowser::searchBringsBrowserToFront()
{
    login(QStringLiteral("Admin"), true);
    m_main->resize(1100, 700);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    TFrm_Custom *browser = openBrowser();
    QVERIFY(m_main->runHandler(QStringLiteral("Main_Schedule")));
    QMdiArea *area = m_main->mdiArea();
    QVERIFY(area->activeSubWindow()->widget() != browser);
    // The browser is minimized and another window is in front, so the search has to restore and
    // activate it.
    qobject_cast<QMdiSubWindow *>(browser->parentWidget())->showMinimized();

    TFrm_S_Cust search(m_main);
    // "公司11" is contained in the names of 11 and 110 to 119: 11 customers of both prefixes.
    child<QLineEdit>(&search, "Edit_custname")->setText(QStringLiteral("公司11"));
    child<QPushButton>(&search, "btn_ok")->click();
    QCOMPARE(area->activeSubWindow()->widget(), browser);
    QVERIFY(!browser->parentWidget()->isMinimized());
    QCOMPARE(m_data->customers().list()->recordCount(), 11); // 11 and 110 to 119
    // The status count must match the rows the search left in the list.
    QCOMPARE(m_main->statusPanel(1), QStringLiteral("当前共有 %1 条客户记录").arg(m_data->customers().list()->recordCount()));
}

// Tab goes on from the tree and from every grid to the next input instead of moving
// between cells.
void TestCustomBrowser::tabLeavesGridsAndTree()
{
    login(QStringLiteral("Admin"), true);
    m_main->resize(1100, 700);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    TFrm_Custom *browser = openBrowser();
    // Focus changes need the main window to be the active window.
    QVERIFY(QTest::qWaitForWindowActive(m_main));
    for (const char *name : {"categoryTree", "Grid_Cust"}) {
        QWidget *widget = browser->findChild<QWidget *>(QString::fromLatin1(name));
        QVERIFY(widget);
        widget->setFocus(Qt::OtherFocusReason);
        // Focus may arrive after events are processed, so the check retries.
        QTRY_COMPARE(QApplication::focusWidget(), widget);
        QTest::keyClick(widget, Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() != widget, name);
        widget->setFocus(Qt::OtherFocusReason);
        // Shift+Tab must also leave the widget, going back instead of forward.
        QTest::keyClick(widget, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY2(QApplication::focusWidget() != widget, name);
    }
    auto *grid = child<DataGrid>(browser, "Grid_Cust");
    // The grid's Tab navigation between cells is off.
    QVERIFY(!grid->tabKeyNavigation());
}

// The browser sits in the frame under its menu bar: no letter serves both, so Alt+S runs
// the quick search and Alt+K reaches the key.
void TestCustomBrowser::acceleratorsOfFrameAndBrowserDiffer()
{
    login(QStringLiteral("Admin"), true);
    m_main->resize(1100, 700);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowActive(m_main));
    TFrm_Custom *browser = openBrowser();
    // Finds a text's accelerator letter. Escaped "&&" is removed first, then the character after
    // the first '&' is taken in upper case. A text with no '&' gives an empty string.
    const auto letter = [](QString text) {
        text.remove(QStringLiteral("&&"));
        const int at = int(text.indexOf(QLatin1Char('&')));
        return at >= 0 ? text.mid(at + 1, 1).toUpper() : QString();
    };
    QStringList letters;
    // The frame's menu titles and the browser's labels and buttons share one Alt namespace, since
    // the browser sits inside the frame.
    for (QAction *menu : m_main->menuBar()->actions())
        letters.append(letter(menu->text()));
    for (QLabel *label : browser->findChildren<QLabel *>())
        letters.append(letter(label->text()));
    for (QAbstractButton *button : browser->findChildren<QAbstractButton *>())
        letters.append(letter(button->text()));
    // Texts without an accelerator are dropped, so only real letters are compared.
    letters.removeAll(QString());
    // A set of the letters as large as the list means no letter occurs twice.
    QCOMPARE(QSet<QString>(letters.cbegin(), letters.cend()).size(), letters.size());

    QTest::keyClick(m_main, Qt::Key_K, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(browser, "Edit_Key"));
    QTest::keyClicks(child<QLineEdit>(browser, "Edit_Key"), QStringLiteral("12"));
    // The click can come after the press is shown, so the result is waited for below.
    QTest::keyClick(m_main, Qt::Key_S, Qt::AltModifier); // the button clicks after its press shows
    // "12" is contained in the names of 12, 112 and 120 to 129: 12 customers.
    QTRY_COMPARE(m_data->customers().list()->recordCount(), 12); // 12, 112 and 120 to 129
}

void TestCustomBrowser::screenshot()
{
    const QString folder = qEnvironmentVariable("KEHU_SCREENSHOTS");
    // The test is skipped unless the environment names a folder.
    if (folder.isEmpty())
        QSKIP("KEHU_SCREENSHOTS not set");
    login(QStringLiteral("Admin"), true);
    m_main->resize(1280, 800);
    m_main->show();
    QVERIFY(m_main->runHandler(QStringLiteral("Cust_CustContact")));
    // Waits for the layout and the first load to be painted before the grab.
    QTest::qWait(200);
    m_main->grab().save(QDir(folder).filePath(QStringLiteral("browser.png")));

    // After a round trip through the schedule list: the 联系记录 page follows the customer.
    m_data->connection()->exec(QStringLiteral("update T_Schedule set AwokeDate='2026-03-10'"));
    QVERIFY(m_main->runHandler(QStringLiteral("Main_Schedule")));
    QPointer<TFrm_Schedule> list = m_main->findChild<TFrm_Schedule *>();
    child<QDateEdit>(list.data(), "reminderDayEdit")->setDate(QDate(2026, 3, 10));
    child<QPushButton>(list.data(), "Btn_S_Cust")->click();
    QTest::qWait(100);
    m_main->grab().save(QDir(folder).filePath(QStringLiteral("schedulelist_search.png")));
    qobject_cast<QMdiSubWindow *>(list->parentWidget())->close();
    QTRY_VERIFY(list.isNull());
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("CustCode"), 1));
    // Page 1 of the detail pages is the schedule page shown in the last picture.
    child<QTabWidget>(m_main->findChild<TFrm_Custom *>(), "detailPages")->setCurrentIndex(1);
    QTest::qWait(200);
    m_main->grab().save(QDir(folder).filePath(QStringLiteral("browser_after_list.png")));
}

// QTEST_MAIN builds the application and runs every private slot in order. The moc include is
// needed because the class is declared in this .cpp.
QTEST_MAIN(TestCustomBrowser)
#include "tst_custombrowser.moc"
