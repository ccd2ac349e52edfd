/*
 * Qt Test cases that drive the schedule list window (TFrm_Schedule) and the schedule editor dialog
 * (TFrm_AddSchedule) through their widgets, then check the rows written to the T_Schedule table
 * and the messages the fixture records instead of showing. Each test gets a new WindowFixture from
 * init(), seeded with three customers, three contacts and four schedules, and logged in as an
 * operator. openLists() puts the shared schedules dataset into the state the customer browser
 * gives it, and openList() hands it to the list window. editor() builds the dialog in a given
 * mode. The tests then read the outcome through SQL helpers, listedIds() and the ScriptedMessages
 * record.
 */
#include "TestQueries.h"
#include "ModalDialogs.h"
#include "FocusChain.h"
#include "WindowFixture.h"
#include "activities/ScheduleCommands.h"
#include "activities/TFrm_AddSchedule.h"
#include "activities/TFrm_Schedule.h"
#include "data/TFrm_Data.h"
#include "main/TFrm_Main.h"
#include "store/Connection.h"
#include "ui/DataGrid.h"
#include "ui/Messages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>

// The schedule list and the schedule editor driven as an operator would. Three
// customers; four schedules, two of 张三 and two of 李四:
//   1  华信科技   王经理  回访  reminder 2026-03-10, wanted    张三
//   2  华信科技   李会计  报价  reminder 2026-03-10, not wanted 李四
//   3  东方贸易   -       催款  no reminder date               李四
//   4  O'Neil     Sean    回访  reminder 2026-03-11, wanted    张三
class TestSchedules : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init() before every test function and data row, so each case starts from the
    // same seeded rows and the same logged-in operator.
    void init();
    void cleanup();

    // list window
    void listWindowOpens();
    // Each data row fixes an operator, the view-all right, the ids the list must show on opening,
    // a reminder day, and the ids the search must find.
    void listScope_data();
    void listScope();
    void searchBusyState();
    void searchErrorRestoresButton();
    void doubleClickRunsEnabledEdit();
    void closingGivesListBackToBrowser();
    void reloginLeavesNoListBehind();

    // editor
    void labels_data();
    void labels();
    void addModeShows();
    void tabOrder_data();
    void tabOrder();
    // Adds two schedules without closing the editor and checks which inputs survive between them.
    void addLoop();
    void reminderFields_data();
    void reminderFields();
    void editUnchangedKeepsReminder_data();
    void editUnchangedKeepsReminder();
    void editSavesAndCloses();
    void refusals_data();
    void refusals();
    void ownershipLock_data();
    void ownershipLock();
    void unrestrictedOperatorTakesOwnership();
    void contactChoices();
    void contactKeptWhenPassingThrough();
    void addFromListStoresCustomerCode();
    void addFromEmptyListChoosesCustomer();
    void reminderNeedsDate_data();
    void reminderNeedsDate();
    void operatorWithQuote();
    void databaseErrorKeepsEditorOpen();
    void commands();
    void screenshots();

private:
    // viewAll lets the operator's lists show every row. For permit, these tests use 0 for an
    // operator who may save colleagues' schedules and 1 for one who may not.
    void login(const QString &name, bool viewAll, int permit) { m_fixture->login(name, viewAll, permit); }
    // The lists as the customer browser holds them: every customer, the current one's
    // schedules following it.
    void openLists(int custCode = 5);
    // Runs the main window's Main_Schedule command and returns the list window it created or
    // brought forward, or null if there is none.
    TFrm_Schedule *openList();
    // The caller owns the editor. Resetting the pointer or leaving scope destroys it, and the
    // tests rely on that to open a second editor.
    std::unique_ptr<TFrm_AddSchedule> editor(EditorMode mode);
    QList<int> listedIds();
    QVariant scalar(const QString &sql) { return m_fixture->scalar(sql); }
    int count(const QString &sql) { return m_fixture->count(sql); }
    // Runs start and returns the caption of the modal dialog it opened. The commands test expects
    // an empty string when no dialog appears.
    QString whenModal(const std::function<void()> &start);
    static void enter(QWidget *widget, Qt::FocusReason reason = Qt::TabFocusReason);

    // Owns the database connection, the main window, the data module and the message record. It is
    // replaced in init() and dropped in cleanup(), and the three raw pointers below point into it.
    std::unique_ptr<WindowFixture> m_fixture;
    TFrm_Data *m_data = nullptr;
    TFrm_Main *m_main = nullptr;
    // Messages are recorded here instead of being shown, so tests can assert on their text, title,
    // icon and kind without blocking on a dialog.
    ScriptedMessages *m_messages = nullptr;
};

void TestSchedules::init()
{
    // A new fixture per test means no window, dataset state or inserted row carries over from the
    // previous case.
    m_fixture = std::make_unique<WindowFixture>();
    m_data = m_fixture->data.get();
    m_main = m_fixture->main.get();
    m_messages = &m_fixture->messages;
    // The commands under test (AddSchedule, EditSchedule, Main_Schedule and the rest) must be
    // installed on the main window before any test runs a handler by name.
    installScheduleCommands(m_main);
    Connection *c = m_data->connection();
    // The seed rows go in as one transaction, so the tests never see a half-seeded database.
    c->begin();
    // Customer codes are integers here but are stored as text in T_Schedule ('5', '7', '9'). The
    // third company name has a doubled quote so the SQL literal keeps one apostrophe.
    c->exec(QStringLiteral("insert into custom (CustCode, Company, F_User) values "
                           "(5, '华信科技', '张三'), (7, '东方贸易', '李四'), (9, 'O''Neil Trading', '张三')"));
    // The second contact is stored with spaces around the name. contactChoices expects the contact
    // box to offer it trimmed.
    c->exec(QStringLiteral("insert into contact (CustCode, Company, ContactName, F_User) values "
                           "(5, '华信科技', '王经理', '张三'), (5, '华信科技', ' 李会计 ', '李四'), "
                           "(9, 'O''Neil Trading', 'Sean', '张三')"));
    // Schedule 3 has no contact and no AwokeDate. Schedule 2 has a date but Awoke=0. That gives
    // the reminder tests one row for each combination of date and wish.
    c->exec(QStringLiteral(
        "insert into T_Schedule (ScheduleID, CustCode, Company, Contact, Subject, Type, StartDate, Awoke, AwokeDate, Memo, F_User) "
        "values (1, '5', '华信科技', '王经理', '回访', '电话', '2026-03-01', 1, '2026-03-10', '问候', '张三'), "
        "(2, '5', '华信科技', '李会计', '报价', '会面', '2026-03-02', 0, '2026-03-10', null, '李四'), "
        "(3, '7', '东方贸易', null, '催款', '事务', '2026-03-03', 0, null, null, '李四'), "
        "(4, '9', 'O''Neil Trading', 'Sean', '回访', '电话', '2026-03-04', 1, '2026-03-11', null, '张三')"));
    c->commit();
    // The default login has the view-all right and permit 0, so unless a test logs in again, the
    // operator sees and may save every row.
    login(QStringLiteral("张三"), true, 0);
}

void TestSchedules::cleanup()
{
    // Destroying the fixture closes every window and editor the test left open before the next
    // init().
    m_fixture.reset();
}

void TestSchedules::openLists(int custCode)
{
    // Fills the customer list in code order and moves it to custCode. This is what the hidden
    // customer browser would hold.
    runQuery(m_data->customers().list(), QStringLiteral("select * from custom order by CustCode"));
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("CustCode"), custCode));
    // Linking makes the schedules dataset follow the current customer through :CustCode. For
    // example, after openLists(5) it holds schedules 1 and 2.
    m_data->activities().schedules()->link();
    runQuery(m_data->activities().schedules(), QStringLiteral("Select * From T_Schedule where CustCode=:CustCode"));
}

TFrm_Schedule *TestSchedules::openList()
{
    m_main->runHandler(QStringLiteral("Main_Schedule"));
    // findChild returns null if the handler made no list window, and the callers check for that.
    return m_main->findChild<TFrm_Schedule *>();
}

std::unique_ptr<TFrm_AddSchedule> TestSchedules::editor(EditorMode mode)
{
    // The editor is parented to the main window, and setMode comes before show so the window opens
    // already in the chosen mode.
    auto w = std::make_unique<TFrm_AddSchedule>(m_main);
    w->setMode(mode);
    w->show();
    return w;
}

QList<int> TestSchedules::listedIds()
{
    QList<int> ids;
    Dataset *q = m_data->activities().schedules();
    // Reads the ScheduleID of every loaded row, not just the current one. Sorting lets the tests
    // compare sets of ids whatever order the query returned.
    for (int row = 0; row < q->recordCount(); ++row)
        ids.append(q->value(row, q->fieldIndex(QStringLiteral("ScheduleID"))).toInt());
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString TestSchedules::whenModal(const std::function<void()> &start)
{
    return ::captionWhenModal(start);
}

// The focus arriving in a widget as the operator's Tab or click brings it.
void TestSchedules::enter(QWidget *widget, Qt::FocusReason reason)
{
    // The event is sent straight to the widget and not through a real focus change. Only the
    // widget's focus-in handling runs, with the given reason, so tests can check which reasons
    // refill a box.
    QFocusEvent event(QEvent::FocusIn, reason);
    QApplication::sendEvent(widget, &event);
}

// ------------------------------------------------------------------ list window

void TestSchedules::listWindowOpens()
{
    openLists();
    TFrm_Schedule *w = openList();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("联系活动列表"));
    // The list opens as an MDI subwindow, and its frame, not the list itself, is maximised.
    QVERIFY(qobject_cast<QMdiSubWindow *>(w->parentWidget())->isMaximized());
    QCOMPARE(child<QLabel>(w, "reminderDayLabel")->text(), QStringLiteral("下次联系提醒时间："));
    QCOMPARE(child<QLabel>(w, "reminderDayLabel")->buddy(), child<QDateEdit>(w, "reminderDayEdit"));
    // The reminder day starts at today, not at any stored date.
    QCOMPARE(child<QDateEdit>(w, "reminderDayEdit")->date(), QDate::currentDate());
    QCOMPARE(child<QPushButton>(w, "Btn_S_Cust")->text(), QStringLiteral("搜索"));
    // Opening the list replaces the browser's per-customer statement with the whole table and
    // unlinks the dataset. That is why all four ids appear while the customer list sits on
    // customer 5.
    QCOMPARE(m_data->activities().schedules()->sql(), QStringLiteral("Select * from T_Schedule"));
    QVERIFY(!m_data->activities().schedules()->isLinked());
    QCOMPARE(listedIds(), (QList<int>{1, 2, 3, 4}));
    // Columns of the "Schedule" layout: the shown rows in their order.
    QCOMPARE(child<DataGrid>(w, "scheduleGrid")->columnFields(), (QStringList{QStringLiteral("StartDate"), QStringLiteral("Company"),
        QStringLiteral("Contact"), QStringLiteral("Subject"), QStringLiteral("Type"), QStringLiteral("Awoke"),
        QStringLiteral("AwokeDate"), QStringLiteral("Memo"), QStringLiteral("F_User")}));
    QCOMPARE(child<DataGrid>(w, "scheduleGrid")->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("联系时间"));

    QStringList menu;
    // Separators are written as "-" and actions as object name plus text, so one comparison checks
    // both the order and the accelerator keys.
    for (QAction *a : child<QMenu>(w, "contextMenu")->actions())
        menu.append(a->isSeparator() ? QStringLiteral("-") : a->objectName() + QLatin1Char(' ') + a->text());
    QCOMPARE(menu, (QStringList{QStringLiteral("AddSchedule 添加&A"), QStringLiteral("EditSchedule 编辑&E"),
                                QStringLiteral("DelSchedule 删除&D"), QStringLiteral("-"),
                                QStringLiteral("ExportCSVSchedule 导出联系活动为Excel文件")}));
    QCOMPARE(child<QMenu>(w, "contextMenu")->actions().first(), m_main->AddSchedule); // the main window's own commands

    // Once more: the same window comes to the front, the list is not run again.
    m_data->connection()->exec(QStringLiteral("delete from T_Schedule where ScheduleID=4"));
    QCOMPARE(openList(), w);
    QCOMPARE(m_main->findChildren<TFrm_Schedule *>().size(), 1);
    QCOMPARE(listedIds(), (QList<int>{1, 2, 3, 4}));
    QVERIFY(m_messages->shown.isEmpty());
}

void TestSchedules::listScope_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("viewAll");
    QTest::addColumn<QList<int>>("all");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QList<int>>("found");
    // With a view-all operator on this day, the search finds 1 and 2. Both have AwokeDate
    // 2026-03-10, although schedule 2 has Awoke=0.
    const QDate day10(2026, 3, 10);
    QTest::newRow("view-all right: every row") << "张三" << true << QList<int>{1, 2, 3, 4} << day10 << QList<int>{1, 2};
    // Without view-all, the first operator's own rows are 1 and 4. Only 1 has the 03-10 date,
    // because 4's reminder is on 03-11.
    QTest::newRow("own rows, reminder wanted") << "张三" << false << QList<int>{1, 4} << day10 << QList<int>{1};
    // A reminder date matches whatever the Awoke flag says.
    QTest::newRow("own rows, reminder not wanted") << "李四" << false << QList<int>{2, 3} << day10 << QList<int>{2};
    QTest::newRow("other day") << "张三" << true << QList<int>{1, 2, 3, 4} << QDate(2026, 3, 11) << QList<int>{4};
    // Schedule 3 has StartDate 2026-03-03 but no AwokeDate. The search matches the reminder date
    // only, so the result is empty.
    QTest::newRow("no reminder on that day") << "李四" << true << QList<int>{1, 2, 3, 4} << QDate(2026, 3, 3)
                                             << QList<int>{};
    // A quote in the name is part of the value, not the end of a text in the statement.
    QTest::newRow("operator with a quote") << "O'Brien" << false << QList<int>{} << day10 << QList<int>{};
}

void TestSchedules::listScope()
{
    QFETCH(QString, name);
    QFETCH(bool, viewAll);
    QFETCH(QList<int>, all);
    QFETCH(QDate, day);
    QFETCH(QList<int>, found);
    // Permit 1 throughout. The rows differ only in name, view-all and day.
    login(name, viewAll, 1);
    TFrm_Schedule *w = openList();
    Dataset *schedules = m_data->activities().schedules();
    // Without the view-all right the statement is narrowed to the operator's rows, the
    // name bound as a value.
    QCOMPARE(schedules->sql(), viewAll ? QStringLiteral("Select * from T_Schedule")
                                       : QStringLiteral("Select * from T_Schedule where F_User=:Operator"));
    // The parameter is an empty QVariant when the operator has view-all, because the statement
    // then has no :Operator to bind.
    QCOMPARE(schedules->parameter(QStringLiteral("Operator")), viewAll ? QVariant() : QVariant(name));
    QCOMPARE(listedIds(), all);
    child<QDateEdit>(w, "reminderDayEdit")->setDate(day);
    // The search rewrites the statement with :Day added to whatever operator filter the opening
    // put there.
    child<QPushButton>(w, "Btn_S_Cust")->click();
    QCOMPARE(schedules->sql(), viewAll ? QStringLiteral("Select * from T_Schedule where AwokeDate=:Day")
                                       : QStringLiteral("Select * from T_Schedule where AwokeDate=:Day and F_User=:Operator"));
    QCOMPARE(schedules->parameter(QStringLiteral("Day")).toDate(), day);
    QCOMPARE(schedules->parameter(QStringLiteral("Operator")), viewAll ? QVariant() : QVariant(name));
    QCOMPARE(listedIds(), found);
    QVERIFY(!schedules->isLinked());
    // After the search the grid is laid out again from the "Schedule" layout, so Subject is back
    // at the fourth column (index 3).
    QCOMPARE(child<DataGrid>(w, "scheduleGrid")->columnOfField(QStringLiteral("Subject")), 3); // laid out again
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
}

// While the search runs its button is off and the wait cursor is shown; both come back.
void TestSchedules::searchBusyState()
{
    TFrm_Schedule *w = openList();
    bool buttonOff = false, waiting = false;
    // The dataset's reset signal fires while the query runs. The lambda samples the button and
    // cursor at that moment, when the search is still busy.
    connect(m_data->activities().schedules(), &Dataset::reset, w, [&] {
        buttonOff = !child<QPushButton>(w, "Btn_S_Cust")->isEnabled();
        waiting = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });
    child<QDateEdit>(w, "reminderDayEdit")->setDate(QDate(2026, 3, 11));
    child<QPushButton>(w, "Btn_S_Cust")->click();
    QVERIFY(buttonOff);
    QVERIFY(waiting);
    QVERIFY(child<QPushButton>(w, "Btn_S_Cust")->isEnabled());
    // The override cursor stack must be empty afterwards. A leftover wait cursor would stay for
    // the rest of the session.
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(listedIds(), QList<int>{4});
}

void TestSchedules::searchErrorRestoresButton()
{
    TFrm_Schedule *w = openList();
    // Renaming the table makes the search's query fail on the next click.
    m_data->connection()->exec(QStringLiteral("alter table T_Schedule rename to T_Gone"));
    child<QPushButton>(w, "Btn_S_Cust")->click();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->last().kind, Msg::Kind::ErrorReport);
    // The error report carries the database's message, which names the missing table.
    QVERIFY(m_messages->last().text.contains(QStringLiteral("T_Schedule")));
    QVERIFY(child<QPushButton>(w, "Btn_S_Cust")->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

void TestSchedules::doubleClickRunsEnabledEdit()
{
    int edits = 0;
    // The main window must be shown and exposed before visualRect gives real geometry to aim the
    // double-click at.
    m_main->resize(1000, 700);
    m_main->show();
    TFrm_Schedule *w = openList();
    // The real edit handler is replaced with a counter, so the test sees whether the double-click
    // invoked the command without opening an editor.
    m_main->setHandler(QStringLiteral("EditSchedule"), [&edits] { ++edits; });
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    // Cell at row 1, column 1: the second listed schedule.
    const QPoint cell = child<DataGrid>(w, "scheduleGrid")->visualRect(child<DataGrid>(w, "scheduleGrid")->model()->index(1, 1)).center();
    // A double-click only runs the EditSchedule action while that action is enabled, so this first
    // double-click must not reach the handler.
    m_main->EditSchedule->setEnabled(false);
    QTest::mouseDClick(child<DataGrid>(w, "scheduleGrid")->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(edits, 0);
    m_main->EditSchedule->setEnabled(true);
    QTest::mouseDClick(child<DataGrid>(w, "scheduleGrid")->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(edits, 1);
    // The double-click also made the clicked row current, so the command acts on that schedule.
    QCOMPARE(m_data->activities().schedules()->currentRow(), 1);
}

// The browser's schedule page follows the current customer again once the list is closed.
void TestSchedules::closingGivesListBackToBrowser()
{
    m_main->showCustomerBrowser();
    // The browser's statement is kept so the test can check that closing the list restores exactly
    // this statement.
    const QString browserSql = m_data->activities().schedules()->sql();
    QVERIFY(browserSql.contains(QStringLiteral(":CustCode")));
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("CustCode"), 5));
    TFrm_Schedule *w = openList();
    QCOMPARE(listedIds(), (QList<int>{1, 2, 3, 4}));
    // Moving the customer list to 7 leaves the unlinked list at all four rows.
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("CustCode"), 7)); // the list does not follow
    QCOMPARE(m_data->activities().schedules()->recordCount(), 4);
    QPointer<TFrm_Schedule> guard(w);
    // The frame's close deletes the list window later, so QPointer and QTRY_VERIFY wait until it
    // is really gone.
    qobject_cast<QMdiSubWindow *>(w->parentWidget())->close();
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(m_data->activities().schedules()->sql(), browserSql);
    QVERIFY(m_data->activities().schedules()->isLinked());
    // Linked again, the dataset follows the customer current now (7), so only schedule 3 shows.
    // Moving back to 5 gives 1 and 2.
    QCOMPARE(listedIds(), QList<int>{3});
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("CustCode"), 5));
    QCOMPARE(listedIds(), (QList<int>{1, 2}));
}

// A relogin closes the list with every other window; nothing of the previous operator's
// schedules stays loaded for the next one.
void TestSchedules::reloginLeavesNoListBehind()
{
    m_main->showCustomerBrowser();
    openList();
    // relogin() opens the login dialog modally and does not return until it closes. This
    // zero-delay timer runs inside that dialog's event loop and cancels it, so the test is not
    // blocked.
    QTimer::singleShot(0, m_main, [] {
        if (auto *login = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            login->reject();
    });
    m_main->relogin();
    QVERIFY(m_main->findChildren<TFrm_Schedule *>().isEmpty());
    // The shared dataset is closed, not just emptied, so no rows remain loaded.
    QVERIFY(!m_data->activities().schedules()->isOpen());
    QVERIFY(m_messages->shown.isEmpty());
}

// ------------------------------------------------------------------ editor

void TestSchedules::labels_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("buddy");
    // Each tuple is: the input's object name, its label caption without the accelerator, and the
    // object name the label's buddy must be.
    const QList<std::tuple<const char *, const char *, const char *>> rows = {
        {"Combo_Subject", "活动主题", "Combo_Subject"}, {"Combo_Type", "活动类型", "Combo_Type"},
        {"Combo_Company", "相关客户", "Combo_Company"}, {"Combo_Contact", "相关联系人", "Combo_Contact"},
        {"contactDateEdit", "联系时间", "contactDateEdit"},
        {"reminderDateEdit", "提醒时间", "CB_AwokeDate"}, // the tick box that switches the date on
        {"descriptionMemo", "活动描述", "descriptionMemo"}};
    for (const auto &[input, caption, buddy] : rows)
        QTest::newRow(input) << QString::fromLatin1(input) << QString::fromUtf8(caption) << QString::fromLatin1(buddy);
}

void TestSchedules::labels()
{
    QFETCH(QString, input);
    QFETCH(QString, caption);
    QFETCH(QString, buddy);
    TFrm_AddSchedule w(m_main);
    QCOMPARE(child<QGroupBox>(&w, "activityBox")->title(), QStringLiteral(" 联系活动 "));
    QCOMPARE(child<QCheckBox>(&w, "CB_Awoke")->text(), QStringLiteral("需要提醒"));
    auto *widget = w.findChild<QWidget *>(input);
    QVERIFY(widget);
    QVERIFY(child<QGroupBox>(&w, "activityBox")->isAncestorOf(widget));
    // Labels are found by the convention Label_ plus the input's object name.
    auto *label = w.findChild<QLabel *>(QStringLiteral("Label_") + input);
    QVERIFY(label);
    QCOMPARE(label->buddy(), w.findChild<QWidget *>(buddy));
    // Matches an accelerator written as "(&X)" and captures X. Removing it leaves the bare caption
    // to compare.
    const QRegularExpression key(QStringLiteral("\\(&(.)\\)"));
    QCOMPARE(QString(label->text()).remove(key), caption);
    // Each accelerator key leads to one place only.
    QStringList keys;
    // Collects the accelerator letter of every label and of both buttons. A label without one adds
    // an empty string.
    for (QLabel *l : w.findChildren<QLabel *>())
        keys.append(key.match(l->text()).captured(1));
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(child<QPushButton>(&w, "Btn_OK")), static_cast<QAbstractButton *>(child<QPushButton>(&w, "Btn_Exit"))})
        keys.append(key.match(b->text()).captured(1));
    keys.append(QStringLiteral("S")); // Btn_OK's key in edit mode
    // The label's letter must appear exactly once among all these, so no two controls share a
    // shortcut.
    QCOMPARE(keys.count(key.match(label->text()).captured(1)), 1);
}

void TestSchedules::addModeShows()
{
    // With customer 5 current in the browser, the add editor takes that customer and does not let
    // the operator change it.
    openLists(5);
    auto w = editor(EditorMode::Add);
    QCOMPARE(w->windowTitle(), QStringLiteral("添加联系活动"));
    QCOMPARE(child<QPushButton>(w, "Btn_OK")->text(), QStringLiteral("新增(&A)"));
    QVERIFY(child<QPushButton>(w, "Btn_OK")->isDefault());
    QVERIFY(child<QPushButton>(w, "Btn_OK")->isEnabled());
    QCOMPARE(child<QPushButton>(w, "Btn_Exit")->text(), QStringLiteral("退出(&Q)"));
    // A new schedule has no stored rows to step through, so the navigator is off.
    QVERIFY(!child<RecordNavigator>(w, "navigator")->isEnabled());
    QCOMPARE(child<QComboBox>(w, "Combo_Company")->currentText(), QStringLiteral("华信科技"));
    QVERIFY(!child<QComboBox>(w, "Combo_Company")->isEnabled());
    // customerCode() gives the code the new row will be stored with. It is compared as an int here
    // and as a string in addFromListStoresCustomerCode.
    QCOMPARE(w->customerCode().toInt(), 5);
    QStringList subjects;
    for (int i = 0; i < child<QComboBox>(w, "Combo_Subject")->count(); ++i)
        subjects.append(child<QComboBox>(w, "Combo_Subject")->itemText(i));
    QCOMPARE(subjects, (QStringList{QStringLiteral("产品介绍"), QStringLiteral("报价"), QStringLiteral("回访"),
                                    QStringLiteral("售后服务"), QStringLiteral("投诉处理"), QStringLiteral("合同洽谈"),
                                    QStringLiteral("催款"), QStringLiteral("节日问候")}));
    QVERIFY(child<QComboBox>(w, "Combo_Subject")->isEditable());
    QCOMPARE(child<QComboBox>(w, "Combo_Type")->count(), 3);
    QCOMPARE((QStringList{child<QComboBox>(w, "Combo_Type")->itemText(0), child<QComboBox>(w, "Combo_Type")->itemText(1), child<QComboBox>(w, "Combo_Type")->itemText(2)}),
             (QStringList{QStringLiteral("电话"), QStringLiteral("会面"), QStringLiteral("事务")}));
    QVERIFY(child<QComboBox>(w, "Combo_Type")->isEditable());
    QVERIFY(child<QComboBox>(w, "Combo_Contact")->isEditable());
    // The three combo boxes start empty even though subject and type have fixed choices. The
    // operator must pick or type.
    for (QComboBox *c : {child<QComboBox>(w, "Combo_Subject"), child<QComboBox>(w, "Combo_Type"), child<QComboBox>(w, "Combo_Contact")})
        QVERIFY2(c->currentText().isEmpty(), qPrintable(c->objectName()));
    QVERIFY(child<QPlainTextEdit>(w, "descriptionMemo")->toPlainText().isEmpty());
    QCOMPARE(child<QDateEdit>(w, "contactDateEdit")->date(), QDate::currentDate());
    // No reminder date by default, so its date input is off and the reminder wish is off as well.
    QVERIFY(!child<QCheckBox>(w, "CB_AwokeDate")->isChecked());
    QVERIFY(!child<QDateEdit>(w, "reminderDateEdit")->isEnabled());
    QVERIFY(!child<QCheckBox>(w, "CB_Awoke")->isChecked());
    QVERIFY(m_messages->shown.isEmpty());
}

void TestSchedules::tabOrder_data()
{
    QTest::addColumn<EditorMode>("mode");
    QTest::addColumn<QStringList>("chain");
    // The company is only shown, and without a reminder date its input is off; in edit
    // mode the navigator's buttons that can move follow the editor's own buttons.
    QTest::newRow("add") << EditorMode::Add
                         << QStringList{"Combo_Subject", "Combo_Type", "Combo_Contact", "contactDateEdit", "CB_AwokeDate",
                                        "CB_Awoke", "descriptionMemo", "Btn_OK", "Btn_Exit"};
    QTest::newRow("edit, with a reminder date")
        << EditorMode::Edit
        << QStringList{"Combo_Subject", "Combo_Type", "Combo_Contact", "contactDateEdit", "CB_AwokeDate", "reminderDateEdit",
                       "CB_Awoke", "descriptionMemo", "Btn_OK", "Btn_Exit", "NavNext", "NavLast"};
}

void TestSchedules::tabOrder()
{
    QFETCH(EditorMode, mode);
    QFETCH(QStringList, chain);
    openLists(5);
    auto w = editor(mode);
    // Tab order is only meaningful in the active window, so the test waits for activation before
    // walking the chain.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // tabChain walks forward from the subject box. Disabled inputs (the company box, and the
    // reminder date when unticked) are skipped.
    QCOMPARE(tabChain(child<QComboBox>(w, "Combo_Subject")), chain);
}

// Two schedules in a row: both stored as typed for the current customer, and between
// them only the per-schedule inputs are cleared.
void TestSchedules::addLoop()
{
    // An operator without view-all and with permit 1. The new row must carry this operator's name
    // in F_User.
    login(QStringLiteral("李四"), false, 1);
    openLists(5);
    auto w = editor(EditorMode::Add);
    child<QComboBox>(w, "Combo_Subject")->setCurrentIndex(1); // 报价
    // The type box takes free text, and the spaces around it are kept as typed.
    child<QComboBox>(w, "Combo_Type")->setEditText(QStringLiteral(" 电邮 ")); // free text, stored untrimmed
    child<QComboBox>(w, "Combo_Contact")->setEditText(QStringLiteral("王经理"));
    child<QDateEdit>(w, "contactDateEdit")->setDate(QDate(2026, 4, 1));
    // Ticking the reminder date's box turns the date input on and also ticks the reminder wish,
    // which is stored as Awoke=1 below.
    child<QCheckBox>(w, "CB_AwokeDate")->click();
    child<QDateEdit>(w, "reminderDateEdit")->setDate(QDate(2026, 4, 8));
    child<QPlainTextEdit>(w, "descriptionMemo")->setPlainText(QStringLiteral("第一行\n第二行"));
    child<QPushButton>(w, "Btn_OK")->click();
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));

    // A separate dataset reads the new row straight from the table, apart from the shared
    // schedules dataset.
    Dataset row(m_data->connection());
    row.setSql(QStringLiteral("select * from T_Schedule where Subject='报价' and ScheduleID>4"));
    row.open();
    QCOMPARE(row.recordCount(), 1);
    QCOMPARE(row.text(QStringLiteral("CustCode")), QStringLiteral("5"));
    QCOMPARE(row.text(QStringLiteral("Company")), QStringLiteral("华信科技"));
    QCOMPARE(row.text(QStringLiteral("Contact")), QStringLiteral("王经理"));
    QCOMPARE(row.text(QStringLiteral("Type")), QStringLiteral(" 电邮 "));
    QCOMPARE(row.date(QStringLiteral("StartDate")), QDate(2026, 4, 1));
    QCOMPARE(row.boolean(QStringLiteral("Awoke")), true);
    QCOMPARE(row.date(QStringLiteral("AwokeDate")), QDate(2026, 4, 8));
    QCOMPARE(row.text(QStringLiteral("Memo")), QStringLiteral("第一行\n第二行"));
    QCOMPARE(row.text(QStringLiteral("F_User")), QStringLiteral("李四"));
    // Customer 5 had schedules 1 and 2. The linked browser page now also holds the new one.
    QCOMPARE(m_data->activities().schedules()->recordCount(), 3); // the browser's schedule page shows it

    // Cleared for the next one; company and both reminder boxes stay.
    for (QComboBox *c : {child<QComboBox>(w, "Combo_Subject"), child<QComboBox>(w, "Combo_Type"), child<QComboBox>(w, "Combo_Contact")})
        QVERIFY2(c->currentText().isEmpty(), qPrintable(c->objectName()));
    QVERIFY(child<QPlainTextEdit>(w, "descriptionMemo")->toPlainText().isEmpty());
    QCOMPARE(child<QDateEdit>(w, "contactDateEdit")->date(), QDate::currentDate());
    QCOMPARE(child<QComboBox>(w, "Combo_Company")->currentText(), QStringLiteral("华信科技"));
    QVERIFY(child<QCheckBox>(w, "CB_AwokeDate")->isChecked());
    QCOMPARE(child<QDateEdit>(w, "reminderDateEdit")->date(), QDate(2026, 4, 8));
    QVERIFY(child<QCheckBox>(w, "CB_Awoke")->isChecked());
    QVERIFY(w->isVisible());

    // Only the subject is filled this time. Contact, type and memo were cleared and must be stored
    // as null, while the kept reminder settings carry over.
    child<QComboBox>(w, "Combo_Subject")->setEditText(QStringLiteral("第二次"));
    child<QPushButton>(w, "Btn_OK")->click();
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where Subject='第二次' and CustCode='5' and Awoke=1 "
                                  "and AwokeDate='2026-04-08' and Contact is null and Type is null and Memo is null")), 1);
    // Four seed rows plus the two added here.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule")), 6);
    QVERIFY(m_messages->shown.isEmpty());
}

void TestSchedules::reminderFields_data()
{
    // An odd number of clicks leaves the date ticked. For example, 2 clicks tick it and untick it
    // again.
    QTest::addColumn<int>("dateClicks");   // clicks on the reminder date's tick box
    QTest::addColumn<int>("remindAfter");  // then "需要提醒": -1 as it is, 0 off, 1 on
    QTest::addColumn<bool>("remindShown"); // "需要提醒" after the clicks
    QTest::addColumn<bool>("awoke");
    QTest::addColumn<QString>("awokeDate");
    QTest::newRow("date ticked: reminder wanted") << 1 << -1 << true << true << "2026-02-20";
    QTest::newRow("date ticked, wish removed afterwards") << 1 << 0 << true << false << "2026-02-20";
    // Unticking the date also clears the reminder wish, and no date is stored, so the check
    // compares ifnull(AwokeDate,'') with ''.
    QTest::newRow("date ticked and unticked") << 2 << -1 << false << false << "";
    QTest::newRow("neither") << 0 << -1 << false << false << "";
}

// Also: a reminder date before the contact date is stored like any other.
void TestSchedules::reminderFields()
{
    // The check uses ifnull on a date column, which this test does not run on the server database.
    SKIP_ON_SERVER(*m_fixture, "ifnull on a date column");
    QFETCH(int, dateClicks);
    QFETCH(int, remindAfter);
    QFETCH(bool, remindShown);
    QFETCH(bool, awoke);
    QFETCH(QString, awokeDate);
    // Customer 7 is used, so the added row is checked by CustCode '7'.
    openLists(7);
    auto w = editor(EditorMode::Add);
    child<QComboBox>(w, "Combo_Subject")->setEditText(QStringLiteral("提醒测试"));
    child<QDateEdit>(w, "contactDateEdit")->setDate(QDate(2026, 3, 1));
    // The date is set while the input may still be off, and 02-20 lies before the 03-01 contact
    // date. Neither stops the save.
    child<QDateEdit>(w, "reminderDateEdit")->setDate(QDate(2026, 2, 20));
    for (int i = 0; i < dateClicks; ++i)
        child<QCheckBox>(w, "CB_AwokeDate")->click();
    QCOMPARE(child<QCheckBox>(w, "CB_Awoke")->isChecked(), remindShown);
    QCOMPARE(child<QDateEdit>(w, "reminderDateEdit")->isEnabled(), dateClicks % 2 == 1);
    // -1 leaves the wish as the date clicks set it. 0 and 1 overwrite it after the clicks.
    if (remindAfter >= 0)
        child<QCheckBox>(w, "CB_Awoke")->setChecked(remindAfter == 1);
    QCOMPARE(child<QCheckBox>(w, "CB_AwokeDate")->isChecked(), dateClicks % 2 == 1); // "需要提醒" leaves the date alone
    child<QPushButton>(w, "Btn_OK")->click();
    QVERIFY(m_messages->shown.isEmpty());
    // Each row must produce exactly one matching schedule, with Awoke and the possibly empty date
    // substituted into the query.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where Subject='提醒测试' and CustCode='7' "
                                  "and StartDate='2026-03-01' and Awoke=%1 and ifnull(AwokeDate,'')='%2'")
                       .arg(int(awoke)).arg(awokeDate)), 1);
}

// "需要提醒" without a reminder date could never fire: refused with a message, the focus on
// the date's tick box, nothing written, in both modes; with a date it saves.
void TestSchedules::reminderNeedsDate_data()
{
    // adding picks the mode. In edit mode the editor loads schedule 3, the only schedule of
    // customer 7.
    QTest::addColumn<bool>("adding");
    QTest::addColumn<bool>("storedWanted"); // a stored row that already wants a reminder without a date
    QTest::newRow("add") << true << false;
    QTest::newRow("edit") << false << false;
    QTest::newRow("edit a stored one, unchanged") << false << true;
}

void TestSchedules::reminderNeedsDate()
{
    QFETCH(bool, adding);
    QFETCH(bool, storedWanted);
    // With storedWanted, schedule 3 is stored as wanting a reminder with no date, so the editor
    // opens with the wish already ticked.
    if (storedWanted)
        m_data->connection()->exec(QStringLiteral("update T_Schedule set Awoke=1 where ScheduleID=3"));
    openLists(7); // schedule 3: no reminder date
    auto w = editor(adding ? EditorMode::Add : EditorMode::Edit);
    child<QComboBox>(w, "Combo_Subject")->setEditText(QStringLiteral("无日期提醒"));
    QVERIFY(!child<QCheckBox>(w, "CB_AwokeDate")->isChecked());
    if (!storedWanted)
        child<QCheckBox>(w, "CB_Awoke")->click();
    QVERIFY(child<QCheckBox>(w, "CB_Awoke")->isChecked());
    child<QPushButton>(w, "Btn_OK")->click();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->last().text,
             QStringLiteral("需要提醒的联系活动必须设置提醒时间！请勾选并填写提醒时间，或取消“需要提醒”。"));
    QCOMPARE(m_messages->last().title, QStringLiteral("提醒"));
    QCOMPARE(m_messages->last().icon, Msg::Icon::Information);
    QVERIFY(w->isVisible());
    // Focus goes to the date's tick box, where the operator has to fix the missing date.
    QCOMPARE(w->focusWidget(), child<QCheckBox>(w, "CB_AwokeDate"));
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where Subject='无日期提醒'")), 0);
    // Nothing was written. The only row wanting a reminder without a date is the one set up by the
    // update, if any.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where Awoke=1 and AwokeDate is null")), int(storedWanted));

    child<QCheckBox>(w, "CB_AwokeDate")->click(); // ticks "需要提醒" along: both ticked
    child<QDateEdit>(w, "reminderDateEdit")->setDate(QDate(2026, 4, 1));
    QVERIFY(child<QCheckBox>(w, "CB_Awoke")->isChecked());
    child<QPushButton>(w, "Btn_OK")->click();
    // The second save passes, so the message count stays at the single refusal.
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where Subject='无日期提醒' and Awoke=1 "
                                  "and AwokeDate='2026-04-01' and CustCode='7'")), 1);
}

void TestSchedules::editUnchangedKeepsReminder_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("awoke");
    QTest::addColumn<QDate>("awokeDate");
    QTest::newRow("date, reminder wanted") << 1 << true << QDate(2026, 3, 10);
    QTest::newRow("date, reminder not wanted") << 2 << false << QDate(2026, 3, 10);
    QTest::newRow("no reminder date") << 3 << false << QDate();
}

void TestSchedules::editUnchangedKeepsReminder()
{
    // The check uses ifnull, which this test does not run on the server database.
    SKIP_ON_SERVER(*m_fixture, "the file engine's own SQL in the check");
    QFETCH(int, id);
    QFETCH(bool, awoke);
    QFETCH(QDate, awokeDate);
    m_data->connection()->exec(QStringLiteral("insert into T_Schedule (ScheduleID, CustCode, Company, Subject, StartDate, "
                                              "Awoke, F_User) values (5, '7', '东方贸易', '待定', '2026-03-05', 1, '张三')"));
    // The list is opened without openLists, so it holds every schedule and locate can reach any
    // id.
    TFrm_Schedule *list = openList();
    QVERIFY(list);
    QVERIFY(m_data->activities().schedules()->locate(QStringLiteral("ScheduleID"), id));
    auto w = editor(EditorMode::Edit);
    QCOMPARE(child<QCheckBox>(w, "CB_Awoke")->isChecked(), awoke);
    QCOMPARE(child<QCheckBox>(w, "CB_AwokeDate")->isChecked(), awokeDate.isValid());
    QCOMPARE(child<QDateEdit>(w, "reminderDateEdit")->isEnabled(), awokeDate.isValid());
    // When no date is stored, the date input shows today but stays off. Saving unchanged must not
    // store that shown date.
    QCOMPARE(child<QDateEdit>(w, "reminderDateEdit")->date(), awokeDate.isValid() ? awokeDate : QDate::currentDate());
    child<QPushButton>(w, "Btn_OK")->click();
    QVERIFY(m_messages->shown.isEmpty());
    QVERIFY(!w->isVisible());
    // After saving with nothing changed, Awoke and AwokeDate are compared with the seeded values.
    // For id 2, Awoke stays 0 while its date stays 2026-03-10.
    QCOMPARE(scalar(QStringLiteral("select Awoke from T_Schedule where ScheduleID=%1").arg(id)).toInt(), int(awoke));
    QCOMPARE(scalar(QStringLiteral("select ifnull(AwokeDate,'') from T_Schedule where ScheduleID=%1").arg(id)).toString(),
             awokeDate.isValid() ? awokeDate.toString(Qt::ISODate) : QString());
}

void TestSchedules::editSavesAndCloses()
{
    // In edit mode the editor loads the current schedule of customer 5, schedule 1.
    openLists(5);
    auto w = editor(EditorMode::Edit);
    QCOMPARE(w->windowTitle(), QStringLiteral("编辑联系活动"));
    QCOMPARE(child<QPushButton>(w, "Btn_OK")->text(), QStringLiteral("保存(&S)"));
    QVERIFY(child<RecordNavigator>(w, "navigator")->isEnabled());
    QCOMPARE(child<QComboBox>(w, "Combo_Subject")->currentText(), QStringLiteral("回访"));
    QCOMPARE(child<QComboBox>(w, "Combo_Type")->currentText(), QStringLiteral("电话"));
    QCOMPARE(child<QComboBox>(w, "Combo_Company")->currentText(), QStringLiteral("华信科技"));
    QCOMPARE(child<QComboBox>(w, "Combo_Contact")->currentText(), QStringLiteral("王经理"));
    QCOMPARE(child<QDateEdit>(w, "contactDateEdit")->date(), QDate(2026, 3, 1));
    QCOMPARE(child<QPlainTextEdit>(w, "descriptionMemo")->toPlainText(), QStringLiteral("问候"));

    // The navigator loads the next schedule; the save changes that one.
    child<RecordNavigator>(w, "navigator")->NavNext->click();
    QCOMPARE(child<QComboBox>(w, "Combo_Subject")->currentText(), QStringLiteral("报价"));
    QCOMPARE(child<QComboBox>(w, "Combo_Contact")->currentText(), QStringLiteral("李会计"));
    QVERIFY(!child<QCheckBox>(w, "CB_Awoke")->isChecked());
    QVERIFY(child<QCheckBox>(w, "CB_AwokeDate")->isChecked());
    // Index 2 of the fixed type list, which the query below expects as the stored Type.
    child<QComboBox>(w, "Combo_Type")->setCurrentIndex(2);
    child<QPlainTextEdit>(w, "descriptionMemo")->setPlainText(QStringLiteral("已报价"));
    child<QDateEdit>(w, "contactDateEdit")->setDate(QDate(2026, 3, 12));
    child<QPushButton>(w, "Btn_OK")->click();
    QVERIFY(m_messages->shown.isEmpty());
    QVERIFY(!w->isVisible());
    // A save in edit mode accepts and hides the dialog, unlike add mode, which stays open for the
    // next schedule.
    QCOMPARE(w->result(), int(QDialog::Accepted));
    // F_User is now the logged-in operator although schedule 2 belonged to the other one. The
    // permit-0 login from init() may take it over.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where ScheduleID=2 and Type='事务' and Memo='已报价' "
                                  "and StartDate='2026-03-12' and Subject='报价' and CustCode='5' and F_User='张三'")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule")), 4);
    QCOMPARE(m_data->activities().schedules()->text(QStringLiteral("Memo")), QStringLiteral("已报价"));
    // Schedule 1, shown first and left without a save, is unchanged.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where ScheduleID=1 and Memo='问候' and Type='电话'")), 1);
}

void TestSchedules::refusals_data()
{
    QTest::addColumn<bool>("addMode");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("withCompany");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    // Empty subject, refused with an information box under the prompt title.
    QTest::newRow("add, empty subject") << true << "" << true << "主题不能为空!" << "提醒";
    QTest::newRow("add, no company") << true << "回访" << false << "请选择一个公司名称" << "警告";
    QTest::newRow("add, neither: subject first") << true << "" << false << "主题不能为空!" << "提醒";
    // Three spaces are not an empty subject. The row is saved and no message appears.
    QTest::newRow("add, blank subject passes") << true << "   " << true << "" << "";
    QTest::newRow("edit, empty subject") << false << "" << true << "主题不能为空!" << "提醒";
    // In edit mode the company comes from the schedule row itself, so that row's Company is the
    // one nulled.
    QTest::newRow("edit, row without company") << false << "回访" << false << "请选择一个公司名称" << "警告";
}

void TestSchedules::refusals()
{
    QFETCH(bool, addMode);
    QFETCH(QString, subject);
    QFETCH(bool, withCompany);
    QFETCH(QString, message);
    QFETCH(QString, title);
    if (!withCompany)
        m_data->connection()->exec(addMode ? QStringLiteral("update custom set Company=null where CustCode=5")
                                           : QStringLiteral("update T_Schedule set Company=null where ScheduleID=1"));
    openLists(5);
    auto w = editor(addMode ? EditorMode::Add : EditorMode::Edit);
    child<QComboBox>(w, "Combo_Subject")->setEditText(subject);
    child<QPlainTextEdit>(w, "descriptionMemo")->setPlainText(QStringLiteral("拒绝测试"));
    // Focus is put on the type box first. The button's click() does not take focus, so the test
    // can see where the refusal moves it.
    child<QComboBox>(w, "Combo_Type")->setFocus();
    child<QPushButton>(w, "Btn_OK")->click();
    const int saved = count(QStringLiteral("select count(*) from T_Schedule where Memo='拒绝测试'"));
    if (message.isEmpty()) {
        QVERIFY(m_messages->shown.isEmpty());
        QCOMPARE(saved, 1);
        return;
    }
    QCOMPARE(m_messages->texts(), QStringList{message});
    QCOMPARE(m_messages->last().kind, Msg::Kind::Box);
    QCOMPARE(m_messages->last().title, title);
    QCOMPARE(m_messages->last().icon, Msg::Icon::Information);
    QCOMPARE(m_messages->last().buttons, Msg::Buttons::Ok);
    QCOMPARE(saved, 0);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule")), 4);
    // Open with what was typed, in edit mode too; the focus on the subject when it is
    // the subject that is missing, otherwise where it was.
    QVERIFY(w->isVisible());
    QCOMPARE(child<QPlainTextEdit>(w, "descriptionMemo")->toPlainText(), QStringLiteral("拒绝测试"));
    QCOMPARE(w->focusWidget(), subject.isEmpty() ? static_cast<QWidget *>(child<QComboBox>(w, "Combo_Subject")) : child<QComboBox>(w, "Combo_Type"));
    // A refused save leaves the dataset browsing, not half in insert or edit.
    QCOMPARE(m_data->activities().schedules()->state(), Dataset::State::Browse);
}

void TestSchedules::ownershipLock_data()
{
    QTest::addColumn<int>("permit");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("canSave");
    QTest::newRow("ordinary operator, own schedule") << 1 << 1 << true;
    QTest::newRow("ordinary operator, colleague's schedule") << 1 << 2 << false;
    // Permit 0 may save a colleague's schedule. Permit 1 may only read it.
    QTest::newRow("unrestricted operator, colleague's schedule") << 0 << 2 << true;
}

void TestSchedules::ownershipLock()
{
    QFETCH(int, permit);
    QFETCH(int, id);
    QFETCH(bool, canSave);
    // View-all is on in every row, so the colleague's schedule is in reach and only the permit
    // decides.
    login(QStringLiteral("张三"), true, permit);
    openLists(5);
    QVERIFY(m_data->activities().schedules()->locate(QStringLiteral("ScheduleID"), id));
    auto w = editor(EditorMode::Edit);
    QCOMPARE(child<QPushButton>(w, "Btn_OK")->isEnabled(), canSave);
    QCOMPARE(child<QComboBox>(w, "Combo_Subject")->currentText(), id == 1 ? QStringLiteral("回访") : QStringLiteral("报价")); // readable
    child<QComboBox>(w, "Combo_Subject")->setEditText(QStringLiteral("改过"));
    // save() is called directly, past the disabled button. A locked editor still writes nothing
    // and shows no message.
    w->save();
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where Subject='改过'")), canSave ? 1 : 0);
    if (canSave)
        return;
    // Return would trigger the default button, which is disabled too, so nothing is saved.
    QTest::keyClick(child<QComboBox>(w, "Combo_Subject"), Qt::Key_Return); // the default button is off as well
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where Subject='改过'")), 0);
    // Once locked, the button stays off, also on the operator's own schedule.
    child<RecordNavigator>(w, "navigator")->NavFirst->click();
    QCOMPARE(child<QComboBox>(w, "Combo_Subject")->currentText(), QStringLiteral("回访"));
    QVERIFY(!child<QPushButton>(w, "Btn_OK")->isEnabled());
    QVERIFY(w->isVisible());
    QVERIFY(m_messages->shown.isEmpty());
}

// Saving a colleague's schedule makes the unrestricted operator its owner: it leaves the
// colleague's own list.
void TestSchedules::unrestrictedOperatorTakesOwnership()
{
    // Permit 0 without view-all, editing schedule 3, which the other operator owns.
    login(QStringLiteral("张三"), false, 0);
    openLists(7);
    auto w = editor(EditorMode::Edit);
    QCOMPARE(child<QComboBox>(w, "Combo_Subject")->currentText(), QStringLiteral("催款"));
    // The save is unchanged apart from ownership, which passes to the saving operator.
    child<QPushButton>(w, "Btn_OK")->click();
    QCOMPARE(scalar(QStringLiteral("select F_User from T_Schedule where ScheduleID=3")).toString(), QStringLiteral("张三"));
    // The former owner, limited to own rows, now lists only schedule 2.
    login(QStringLiteral("李四"), false, 1);
    openList();
    QCOMPARE(listedIds(), QList<int>{2});
}

void TestSchedules::contactChoices()
{
    openLists(5);
    auto w = editor(EditorMode::Add);
    // The contact box is not filled when the editor opens, only when focus enters it.
    QCOMPARE(child<QComboBox>(w, "Combo_Contact")->count(), 0);
    enter(child<QComboBox>(w, "Combo_Contact"));
    QCOMPARE(child<QComboBox>(w, "Combo_Contact")->count(), 2);
    QCOMPARE(child<QComboBox>(w, "Combo_Contact")->itemText(0), QStringLiteral("王经理"));
    // The stored name has spaces around it. The offered item does not.
    QCOMPARE(child<QComboBox>(w, "Combo_Contact")->itemText(1), QStringLiteral("李会计")); // trimmed
    QVERIFY(child<QComboBox>(w, "Combo_Contact")->currentText().isEmpty());

    // Coming back from its own list or from another window does not refill the box.
    m_data->connection()->exec(QStringLiteral("insert into contact (CustCode, Company, ContactName) values (5,'华信科技','新人')"));
    child<QComboBox>(w, "Combo_Contact")->setCurrentIndex(1);
    // Focus coming back from the box's own popup or from another window keeps the items and the
    // chosen contact.
    enter(child<QComboBox>(w, "Combo_Contact"), Qt::PopupFocusReason);
    enter(child<QComboBox>(w, "Combo_Contact"), Qt::ActiveWindowFocusReason);
    QCOMPARE(child<QComboBox>(w, "Combo_Contact")->count(), 2);
    QCOMPARE(child<QComboBox>(w, "Combo_Contact")->currentText(), QStringLiteral("李会计"));
    // A mouse click into the box refills it, picking up the new contact.
    enter(child<QComboBox>(w, "Combo_Contact"), Qt::MouseFocusReason);
    QCOMPARE(child<QComboBox>(w, "Combo_Contact")->count(), 3);

    // A company with a quote in its name finds its contacts; one without contacts
    // offers none and takes free text.
    w.reset();
    // Customer 9's name contains a quote, and its one contact must still be found.
    openLists(9);
    w = editor(EditorMode::Add);
    enter(child<QComboBox>(w, "Combo_Contact"));
    QCOMPARE(child<QComboBox>(w, "Combo_Contact")->count(), 1);
    QCOMPARE(child<QComboBox>(w, "Combo_Contact")->itemText(0), QStringLiteral("Sean"));
    w.reset();
    // Customer 7 has no contacts: the box stays empty, and typed text is saved as the contact.
    openLists(7);
    w = editor(EditorMode::Add);
    enter(child<QComboBox>(w, "Combo_Contact"));
    QCOMPARE(child<QComboBox>(w, "Combo_Contact")->count(), 0);
    child<QComboBox>(w, "Combo_Contact")->setEditText(QStringLiteral("门卫"));
    child<QComboBox>(w, "Combo_Subject")->setEditText(QStringLiteral("拜访"));
    child<QPushButton>(w, "Btn_OK")->click();
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where Contact='门卫' and Company='东方贸易'")), 1);
    QVERIFY(m_messages->shown.isEmpty());
}

// Entering the contact box refreshes its list but keeps the contact shown, so a schedule
// saved after merely passing through keeps its contact.
void TestSchedules::contactKeptWhenPassingThrough()
{
    openLists(5);
    auto w = editor(EditorMode::Edit);
    QCOMPARE(child<QComboBox>(w, "Combo_Contact")->currentText(), QStringLiteral("王经理"));
    // The refill replaces the items but puts back the text that was shown, so saving keeps
    // schedule 1's contact.
    enter(child<QComboBox>(w, "Combo_Contact"));
    QCOMPARE(child<QComboBox>(w, "Combo_Contact")->count(), 2);
    QCOMPARE(child<QComboBox>(w, "Combo_Contact")->currentText(), QStringLiteral("王经理"));
    child<QPushButton>(w, "Btn_OK")->click();
    QCOMPARE(scalar(QStringLiteral("select Contact from T_Schedule where ScheduleID=1")).toString(), QStringLiteral("王经理"));
    // A contact typed by the operator who went on is kept as well.
    openLists(5);
    w = editor(EditorMode::Add);
    child<QComboBox>(w, "Combo_Contact")->setEditText(QStringLiteral("前台"));
    enter(child<QComboBox>(w, "Combo_Contact"));
    // Text the operator typed before entering the box also survives the refill.
    QCOMPARE(child<QComboBox>(w, "Combo_Contact")->currentText(), QStringLiteral("前台"));
}

// Added from the schedule list (which does not follow the customer list), the schedule
// belongs to the customer of the row the operator has selected there, not to the customer
// current in the hidden browser; it carries that customer's code and shows in the list.
void TestSchedules::addFromListStoresCustomerCode()
{
    runQuery(m_data->customers().list(), QStringLiteral("select * from custom order by CustCode"));
    // The customer list is on 7, but the schedule list does not follow it.
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("CustCode"), 7)); // hidden behind the list
    openList();
    QVERIFY(!m_data->activities().schedules()->isLinked());
    // The current row in the list is schedule 4, which belongs to customer 9, and the editor must
    // take that customer.
    QVERIFY(m_data->activities().schedules()->locate(QStringLiteral("ScheduleID"), 4)); // O'Neil Trading's
    auto w = editor(EditorMode::Add);
    QCOMPARE(child<QComboBox>(w, "Combo_Company")->currentText(), QStringLiteral("O'Neil Trading"));
    QVERIFY(!child<QComboBox>(w, "Combo_Company")->isEnabled());
    QCOMPARE(w->customerCode().toString(), QStringLiteral("9"));
    child<QComboBox>(w, "Combo_Subject")->setEditText(QStringLiteral("列表新增"));
    child<QPushButton>(w, "Btn_OK")->click();
    QVERIFY(m_messages->shown.isEmpty());
    // CustCode and Company are concatenated so one scalar checks both.
    QCOMPARE(scalar(QStringLiteral("select CustCode || Company from T_Schedule where Subject='列表新增'")).toString(),
             QStringLiteral("9O'Neil Trading"));
    // The new schedule appears in the open list at once, making five rows.
    QCOMPARE(m_data->activities().schedules()->recordCount(), 5); // in the list at once
}

// With no schedule in the list there is no customer in sight: the company box offers the
// customers in the operator's scope, and nothing is saved until one is chosen.
void TestSchedules::addFromEmptyListChoosesCustomer()
{
    // Permit 1 without view-all. Of the three customers, this operator owns only customer 7.
    login(QStringLiteral("李四"), false, 1);
    runQuery(m_data->customers().list(), QStringLiteral("select * from custom order by CustCode"));
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("CustCode"), 5));
    TFrm_Schedule *list = openList();
    // No schedule has a reminder on this day, so the search empties the list and no customer can
    // be taken from a current row.
    child<QDateEdit>(list, "reminderDayEdit")->setDate(QDate(2000, 1, 1));
    child<QPushButton>(list, "Btn_S_Cust")->click();
    QVERIFY(m_data->activities().schedules()->isEmpty());
    auto w = editor(EditorMode::Add);
    auto *company = child<QComboBox>(w, "Combo_Company");
    QVERIFY(company->isEnabled());
    // The box is enabled and has no choice made (index -1), so the operator must pick one.
    QCOMPARE(company->currentIndex(), -1);
    QStringList offered;
    for (int i = 0; i < company->count(); ++i)
        offered.append(company->itemText(i));
    QCOMPARE(offered, QStringList{QStringLiteral("东方贸易")}); // 李四's only customer
    child<QComboBox>(w, "Combo_Subject")->setEditText(QStringLiteral("选客户"));
    // With no company chosen, the save is refused with the company message and writes nothing.
    child<QPushButton>(w, "Btn_OK")->click();
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("请选择一个公司名称")});
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where Subject='选客户'")), 0);
    // Picking the only offered customer lets the next save store code 7 with its name.
    company->setCurrentIndex(0);
    child<QPushButton>(w, "Btn_OK")->click();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(scalar(QStringLiteral("select CustCode || Company from T_Schedule where Subject='选客户'")).toString(),
             QStringLiteral("7东方贸易"));
}

// Names with a quote make valid statements: the operator's rows save and list like others.
void TestSchedules::operatorWithQuote()
{
    // Both the operator name and customer 9's name contain a quote.
    login(QStringLiteral("O'Brien"), false, 1);
    openLists(9);
    auto w = editor(EditorMode::Add);
    QCOMPARE(child<QComboBox>(w, "Combo_Company")->currentText(), QStringLiteral("O'Neil Trading"));
    child<QComboBox>(w, "Combo_Subject")->setEditText(QStringLiteral("It's done"));
    child<QCheckBox>(w, "CB_AwokeDate")->click();
    child<QDateEdit>(w, "reminderDateEdit")->setDate(QDate(2026, 6, 1));
    child<QPushButton>(w, "Btn_OK")->click();
    // The editor is destroyed before the list opens, so the list reads what was saved.
    w.reset();
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    TFrm_Schedule *list = openList();
    // This operator owns only the new row, so the own-rows list shows one schedule.
    QCOMPARE(m_data->activities().schedules()->recordCount(), 1);
    QCOMPARE(m_data->activities().schedules()->text(QStringLiteral("Subject")), QStringLiteral("It's done"));
    // Searching on the new row's reminder day binds the quoted name as a value, and the row is
    // found.
    child<QDateEdit>(list, "reminderDayEdit")->setDate(QDate(2026, 6, 1));
    child<QPushButton>(list, "Btn_S_Cust")->click();
    QCOMPARE(m_data->activities().schedules()->recordCount(), 1);
    auto e = editor(EditorMode::Edit);
    // The editor of one's own row keeps its save button on whatever the permit.
    QVERIFY(child<QPushButton>(e, "Btn_OK")->isEnabled()); // the operator's own row
    QVERIFY(m_messages->shown.isEmpty());
}

// A row the database refuses is reported; the list keeps the stored rows and the
// editor stays open with what was typed.
void TestSchedules::databaseErrorKeepsEditorOpen()
{
    SKIP_ON_SERVER(*m_fixture, "a trigger refuses the save");
    // Both triggers abort with a known text, so every insert and update is refused with a message
    // that can be checked.
    m_data->connection()->exec(QStringLiteral(
        "create trigger refuse before insert on T_Schedule begin select raise(abort,'injected'); end"));
    m_data->connection()->exec(QStringLiteral(
        "create trigger refuse2 before update on T_Schedule begin select raise(abort,'injected'); end"));
    // The same checks run for both modes, and each round clears the message record and opens a new
    // editor.
    for (EditorMode mode : {EditorMode::Add, EditorMode::Edit}) {
        m_messages->shown.clear();
        openLists(5);
        auto w = editor(mode);
        child<QComboBox>(w, "Combo_Subject")->setEditText(QStringLiteral("失败"));
        child<QPushButton>(w, "Btn_OK")->click();
        QCOMPARE(m_messages->shown.size(), 1);
        QCOMPARE(m_messages->last().kind, Msg::Kind::ErrorReport);
        QVERIFY(m_messages->last().text.contains(QStringLiteral("injected")));
        QCOMPARE(m_data->activities().schedules()->state(), Dataset::State::Browse);
        // Customer 5 still shows its two stored schedules, and the current one is still schedule
        // 1.
        QCOMPARE(m_data->activities().schedules()->recordCount(), 2);
        QCOMPARE(m_data->activities().schedules()->text(QStringLiteral("Subject")), QStringLiteral("回访"));
        QVERIFY(w->isVisible());
        QCOMPARE(child<QComboBox>(w, "Combo_Subject")->currentText(), QStringLiteral("失败"));
    }
    // Neither mode left a row behind.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where Subject='失败'")), 0);
}

void TestSchedules::commands()
{
    openLists(5);
    // Each command opens its editor modally. whenModal returns the caption and closes it.
    QCOMPARE(whenModal([&] { m_main->runHandler(QStringLiteral("AddSchedule")); }), QStringLiteral("添加联系活动"));
    QCOMPARE(whenModal([&] { m_main->runHandler(QStringLiteral("EditSchedule")); }), QStringLiteral("编辑联系活动"));
    // Removing customer 7's schedules leaves that customer with none once the linked list moves to
    // it.
    m_data->connection()->exec(QStringLiteral("delete from T_Schedule where CustCode='7'"));
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("CustCode"), 7)); // a customer without schedules
    QVERIFY(m_data->activities().schedules()->isEmpty());
    // With no schedule to edit, EditSchedule opens no dialog. AddSchedule still opens one.
    QCOMPARE(whenModal([&] { m_main->runHandler(QStringLiteral("EditSchedule")); }), QString());
    QCOMPARE(whenModal([&] { m_main->runHandler(QStringLiteral("AddSchedule")); }), QStringLiteral("添加联系活动"));
    // Running pending events lets the deferred deletes of the closed editors take place.
    QCoreApplication::processEvents();
    QVERIFY(m_main->findChildren<TFrm_AddSchedule *>().isEmpty()); // freed when closed
    QVERIFY(m_messages->shown.isEmpty());
}

// With KEHU_SCREENSHOTS set to a folder, both windows are saved there as pictures.
void TestSchedules::screenshots()
{
    // The folder to write pictures to. Without it the test is skipped.
    const QString folder = qEnvironmentVariable("KEHU_SCREENSHOTS");
    if (folder.isEmpty())
        QSKIP("KEHU_SCREENSHOTS not set");
    m_main->resize(1100, 650);
    m_main->show();
    openList();
    // The short waits let the windows lay out and paint before grab() takes the picture.
    QTest::qWait(100);
    QVERIFY(m_main->grab().save(QDir(folder).filePath(QStringLiteral("schedules.png"))));
    openLists(5);
    auto e = editor(EditorMode::Edit);
    QTest::qWait(50);
    QVERIFY(e->grab().save(QDir(folder).filePath(QStringLiteral("scheduleeditor.png"))));
    // The edit editor is destroyed before the add editor is made, so each picture shows one
    // dialog.
    e.reset();
    auto a = editor(EditorMode::Add);
    QTest::qWait(50);
    QVERIFY(a->grab().save(QDir(folder).filePath(QStringLiteral("scheduleeditor_add.png"))));
}

// Creates the application object the widget tests need and runs every slot of TestSchedules.
QTEST_MAIN(TestSchedules)
#include "tst_schedules.moc"
