// The work diary (list and editor) and the contact activity reminders, driven as an
// operator would on real widgets: inputs set by name, buttons clicked, messages
// answered by the scripted stand-in, rows and settings checked.
#include "ModalDialogs.h"
#include "WindowFixture.h"
#include "activities/ActivityLogCommands.h"
#include "activities/TFrm_AddDaily.h"
#include "store/queries/Diary.h"
#include "store/queries/Schedules.h"
#include "activities/TFrm_Awoke.h"
#include "activities/TFrm_Daily.h"
#include "activities/TFrm_Reschedule.h"
#include "data/TFrm_Data.h"
#include "main/TFrm_Main.h"
#include "store/Connection.h"
#include "store/FaultInjection.h"
#include "store/IniSettings.h"
#include "store/SqlText.h"
#include "store/Today.h"
#include "FocusChain.h"
#include "ui/DataGrid.h"
#include "ui/Messages.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using Texts = QStringList;

// Each private slot is a test function that QTest runs in declaration order; init() runs before
// and cleanup() after every function and every data row, so each test starts on a freshly seeded
// database with the default operator logged in.
class TestActivityLog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // diary list
    void listOpensOnOwnEntries();
    void listIsOneChildWindow();
    void search_data();
    void search();
    void searchByEnterAndQuote();
    void contextMenuAndDoubleClick();
    void deleteFromMenu_data();
    void deleteFromMenu();

    // diary editor
    void editorForm_data();
    void editorForm();
    void addLoop();
    void emptySubject_data();
    void emptySubject();
    void blankSubjectPasses();
    void editSavesCurrentAndCloses();
    void editNavigatorLoadsRows();
    void editOtherAuthorsEntry();
    void editOnEmptyListAdds();
    void addWithoutListOpensOwnList();
    void addWhileBrowserShowsCustomers();
    void failedSaveKeepsEditorAndList_data();
    void failedSaveKeepsEditorAndList();
    void editorCommands();

    // reminders
    void reminderStatement();
    void remindersForDays_data();
    void remindersForDays();
    void refreshUsesTypedDays();
    void remindersLayout();
    void settingsOnShow_data();
    void settingsOnShow();
    void tickWritesAtOnce();
    void closeWritesDay_data();
    void closeWritesDay();
    void escapeAlwaysCloses();
    void nextShowingUsesWrittenDay();
    void timerOpensOnceAndStops();
    void menuEntryOpensRegardless();
    void printHandsOverGrid();
    void printPreview();

    // overdue reminders
    void overdueAfterThreeDayGap();
    void overdueListRule();
    void overdueDaysSetting_data();
    void overdueDaysSetting();
    void stopRemindingClearsOnlyAwoke();
    void rescheduleMovesReminder_data();
    void rescheduleMovesReminder();
    void rescheduleDialogOffersTomorrow();
    void overdueChangesOneTransaction_data();
    void overdueChangesOneTransaction();
    void overdueRowGoneMeanwhile();
    void overdueOnReadOnlyDatabase();
    void startPopUpForOverdueOnly();
    void overdueKeyboardAndNames();

    void screenshots();

private:
    // Logs in through the fixture and then stops the reminder timer, so no reminders window can
    // open by itself in the middle of a test; tests that need the timer start it themselves.
    void login(const QString &name, bool viewAll = false, int permit = 1);
    void config(const QString &text);
    IniSettings writtenSettings() const;
    TFrm_Daily *openList();
    QStringList subjects(Dataset *query, bool sorted = false);
    // The editor and the reminders window are shown non-modally and owned by the returned pointer,
    // so a test can drive their widgets directly without a modal event loop blocking it.
    std::unique_ptr<TFrm_AddDaily> editor(EditorMode mode);
    std::unique_ptr<TFrm_Awoke> reminders();
    void addSchedule(const QString &subject, const QString &user, bool awoke, const QVariant &daysFromToday);
    void addReminder(const QString &subject, const QString &user, bool awoke, const QDate &day,
                     const QString &company = QStringLiteral("华信科技"));
    // Every schedule's stored fields, one line each in key order: what the window may not
    // change behind the operator's back.
    QStringList scheduleRows() const;
    // The overdue list as shown: subject and days overdue of each row, in order.
    static QStringList overdueShown(TFrm_Awoke *w);
    // Used for windows that are opened with exec(): start() would block, so act() runs while the
    // dialog is open and reports what it saw through captured variables.
    QString whenModal(const std::function<void()> &start, const std::function<void(QWidget *)> &act = {});
    int count(const QString &sql) const { return m_fixture->count(sql); }

    // Owns the program's data module, main window and message recorder; the three raw pointers
    // below point into it and are only valid between init() and cleanup().
    std::unique_ptr<WindowFixture> m_fixture;
    TFrm_Data *m_data = nullptr;
    TFrm_Main *m_main = nullptr;
    ScriptedMessages *m_messages = nullptr;
};

void TestActivityLog::init()
{
    // A new fixture for each test function and each data row, so rows, settings and open windows
    // from one test never reach the next.
    m_fixture = std::make_unique<WindowFixture>();
    m_data = m_fixture->data.get();
    m_main = m_fixture->main.get();
    m_messages = &m_fixture->messages;
    // The diary commands (Main_Daily, AddDaily, EditDaily, DelDaily) must be installed before
    // anything runs them; openList() and the command tests depend on their handlers being present.
    installActivityLogCommands(m_main);
    Connection *c = m_data->connection();
    // Five diary rows: three by the operator logged in below, one each by two other authors. One
    // subject holds a quote (doubled in the literal) and one row has null content. Ordered by
    // date, the operator's own rows read 拜访客户, 整理名片, 周一例会, the order later tests rely on for rows
    // 0, 1 and 2.
    c->exec(QStringLiteral(
        "insert into T_Daily (Subject, Content, AddDate, author) values "
        "('周一例会', '讨论华信的回访计划', '2024-03-04', '张三'), "
        "('拜访客户', '与东方贸易签订合同', '2024-01-15', '张三'), "
        "('月度总结', '华信项目进展顺利', '2024-02-01', '李四'), "
        "('O''Neil 来电', '询问报价', '2024-02-10', '王五'), "
        "('整理名片', null, '2024-02-20', '张三')"));
    // The default session: no view-all right and permit 1, so only the operator's own records may
    // be changed.
    login(QStringLiteral("张三"));
}

void TestActivityLog::cleanup()
{
    // Pops an override cursor that a failed check may have left behind, since QCOMPARE returns
    // early; a leftover would also break search()'s check that none is active.
    QApplication::restoreOverrideCursor();
    // Destroys the windows and the database before the next init() builds new ones; the raw
    // pointers dangle from here on.
    m_fixture.reset();
}

void TestActivityLog::login(const QString &name, bool viewAll, int permit)
{
    m_fixture->login(name, viewAll, permit);
    // The timer is stopped after the login because the login is what starts it.
    m_main->reminderTimer->stop(); // the tests that need the timer start it themselves
}

void TestActivityLog::config(const QString &text)
{
    // The file is written first and the program's settings reloaded afterwards; without the reload
    // the program would go on reading the values it held before.
    m_fixture->program.writeConfig(text);
    m_data->settings().reload();
}

// The settings file as another reader finds it.
IniSettings TestActivityLog::writtenSettings() const
{
    // A separate reader of the file on disk, not m_data->settings(), so a check sees only what the
    // window actually wrote and not what it merely holds in memory.
    return IniSettings(m_fixture->program.dir() + QStringLiteral("Config.ini"));
}

TFrm_Daily *TestActivityLog::openList()
{
    // runHandler ignores whether the command is enabled; when it reports failure no window is
    // looked up and nullptr is returned, which the callers' QVERIFY catches.
    if (!m_main->runHandler(QStringLiteral("Main_Daily")))
        return nullptr;
    // findChild searches every descendant of the main window, so it finds the list inside its
    // child-window frame; with at most one window of a class, that is the one.
    return m_main->findChild<TFrm_Daily *>();
}

QStringList TestActivityLog::subjects(Dataset *query, bool sorted)
{
    QStringList result;
    // The Subject column is looked up by name once; each row's value is then read by row and field
    // index.
    const int field = query->fieldIndex(QStringLiteral("Subject"));
    for (int row = 0; row < query->recordCount(); ++row)
        result.append(query->value(row, field).toString());
    // Sorting serves statements without an order by, such as the search, so a comparison does not
    // depend on the row order the database happens to return.
    if (sorted)
        result.sort();
    return result;
}

std::unique_ptr<TFrm_AddDaily> TestActivityLog::editor(EditorMode mode)
{
    // Parented to the main window like the program's own editors; the pointer deletes it at scope
    // end, which also removes it from its parent.
    auto w = std::make_unique<TFrm_AddDaily>(m_main);
    // The mode is set before show(), so the form appears already in add or edit form.
    w->setMode(mode);
    w->show();
    return w;
}

std::unique_ptr<TFrm_Awoke> TestActivityLog::reminders()
{
    auto w = std::make_unique<TFrm_Awoke>(m_main);
    w->show();
    return w;
}

// A schedule whose reminder date lies the given number of days from today (null: none).
void TestActivityLog::addSchedule(const QString &subject, const QString &user, bool awoke, const QVariant &daysFromToday)
{
    // A null variant stores a null reminder date; otherwise the real current date is moved by the
    // given days and written as ISO text, e.g. 1 gives tomorrow. It ignores Today::Override, so it
    // suits tests that keep the real clock.
    const QString date = daysFromToday.isNull()
                             ? QStringLiteral("null")
                             : QStringLiteral("'%1'").arg(QDate::currentDate().addDays(daysFromToday.toInt()).toString(Qt::ISODate));
    // Subject and user are pasted into the statement unquoted, so callers pass texts without
    // quotes; the customer code, company and start date are fixed.
    m_data->connection()->exec(QStringLiteral("insert into T_Schedule (CustCode, Company, Subject, Awoke, AwokeDate, StartDate, F_User) "
                                              "values ('1', '华信科技', '%1', %2, %3, '2024-01-01', '%4')")
                                   .arg(subject).arg(int(awoke)).arg(date, user));
}

// A schedule reminding on the given day (invalid: none).
void TestActivityLog::addReminder(const QString &subject, const QString &user, bool awoke, const QDate &day,
                                  const QString &company)
{
    // An invalid QDate stores a null reminder date; a valid one is written as quoted ISO text.
    const QString date = day.isValid() ? QStringLiteral("'%1'").arg(day.toString(Qt::ISODate)) : QStringLiteral("null");
    // Unlike addSchedule, the texts go through SqlText::quoted, so names such as O'Neil can be
    // stored. Contact, type, start date and memo are fixed values, which lets scheduleRows() show
    // that an action left them untouched.
    m_data->connection()->exec(QStringLiteral("insert into T_Schedule (CustCode, Company, Contact, Subject, Type, Awoke, AwokeDate, "
                                              "StartDate, Memo, F_User) values ('1', %1, '王经理', %2, '电话', %3, %4, "
                                              "'2026-01-05', '备注', %5)")
                                   .arg(SqlText::quoted(company), SqlText::quoted(subject))
                                   .arg(int(awoke))
                                   .arg(date, SqlText::quoted(user)));
}

QStringList TestActivityLog::scheduleRows() const
{
    Dataset rows(m_data->connection());
    // The case expression turns Awoke into on/off, so the line does not depend on how the database
    // stores booleans; tests edit the "|on|date|" part of an expected line to state exactly one
    // change.
    rows.setSql(QStringLiteral("select ScheduleID, CustCode, Company, Contact, Subject, Type, StartDate, "
                               "case when Awoke=1 then 'on' else 'off' end as Reminding, AwokeDate, Memo, F_User "
                               "from T_Schedule order by ScheduleID"));
    rows.open();
    QStringList lines;
    // One line per schedule in key order, its fields in select order joined by '|', e.g.
    // "...|电话|...|on|<reminder date>|备注|<user>".
    for (int row = 0; row < rows.recordCount(); ++row) {
        QStringList cells;
        for (int field = 0; field < rows.fieldCount(); ++field)
            cells.append(Dataset::displayText(rows.value(row, field)));
        lines.append(cells.join(QLatin1Char('|')));
    }
    return lines;
}

QStringList TestActivityLog::overdueShown(TFrm_Awoke *w)
{
    auto *grid = child<DataGrid>(w, "overdueGrid");
    // Columns are found by field rather than by position because the overdue grid puts OverdueDays
    // first; each entry reads "subject days", such as "三天前 3".
    const int subject = grid->columnOfField(QStringLiteral("Subject"));
    const int days = grid->columnOfField(QStringLiteral("OverdueDays"));
    QStringList shown;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        shown.append(grid->model()->index(row, subject).data().toString() + QLatin1Char(' ')
                     + grid->model()->index(row, days).data().toString());
    return shown;
}

// Runs start(), which opens a modal dialog; act() drives the dialog, which is then closed
// unless act() closed it. Returns the dialog's caption, empty when none opened.
QString TestActivityLog::whenModal(const std::function<void()> &start, const std::function<void(QWidget *)> &act)
{
    // Delegates to the shared helper, so every test gets the same rule for closing a dialog that
    // act() left open.
    return ::captionWhenModal(start, act);
}

// ------------------------------------------------------------------ diary list

void TestActivityLog::listOpensOnOwnEntries()
{
    TFrm_Daily *list = openList();
    QVERIFY(list);
    QCOMPARE(list->windowTitle(), QStringLiteral("历史记录"));
    QCOMPARE(child<QLabel>(list, "keywordLabel")->text(), QStringLiteral("请输入关键字"));
    // The buddy makes the label's accelerator move focus to the keyword input.
    QCOMPARE(child<QLabel>(list, "keywordLabel")->buddy(), child<QLineEdit>(list, "Edit_Key"));
    QCOMPARE(child<QPushButton>(list, "Btn_Search")->text(), QStringLiteral("搜索"));
    QVERIFY(child<QLineEdit>(list, "Edit_Key")->text().isEmpty());
    QVERIFY(list->findChild<DataGrid *>(QStringLiteral("diaryGrid")));

    // The list works on the activities area's shared diary dataset, not a query of its own; later
    // checks read the list's contents through it.
    Dataset *daily = m_data->activities().diary();
    // Own entries come from a bound :Author value and are ordered by date, so the oldest is row 0.
    QCOMPARE(daily->sql(), QStringLiteral("Select * from T_Daily where author=:Author Order by AddDate"));
    QCOMPARE(daily->parameter(QStringLiteral("Author")).toString(), QStringLiteral("张三"));
    QCOMPARE(subjects(daily), (Texts{"拜访客户", "整理名片", "周一例会"})); // oldest first
    // Chinese titles like every other grid; the key is not shown. A search keeps them.
    QCOMPARE(child<DataGrid>(list, "diaryGrid")->dataset(), daily);
    // The grid shows the shared dataset and is read-only, so changes go through the editor
    // commands only.
    QVERIFY(child<DataGrid>(list, "diaryGrid")->isReadOnly());
    // Reads the header titles afresh on each call, so the second call reflects the grid after the
    // search has reopened its dataset with another statement.
    const auto titles = [list] {
        QStringList shown;
        for (int c = 0; c < child<DataGrid>(list, "diaryGrid")->model()->columnCount(); ++c)
            shown.append(child<DataGrid>(list, "diaryGrid")->model()->headerData(c, Qt::Horizontal).toString());
        return shown;
    };
    QCOMPARE(titles(), (Texts{"日期", "主题", "内容", "作者"}));
    // A search replaces the statement; the titles must survive that.
    child<QLineEdit>(list, "Edit_Key")->setText(QStringLiteral("名片"));
    child<QPushButton>(list, "Btn_Search")->click();
    QCOMPARE(titles(), (Texts{"日期", "主题", "内容", "作者"}));
    // An empty keyword searches too (matching every entry, see search_data) and must show no
    // message.
    child<QLineEdit>(list, "Edit_Key")->clear();
    child<QPushButton>(list, "Btn_Search")->click();
    QVERIFY(m_messages->shown.isEmpty());
}

void TestActivityLog::listIsOneChildWindow()
{
    // The view-all right changes nothing: the list shows the operator's own entries.
    login(QStringLiteral("李四"), true, 0);
    // QPointer clears itself when the window is deleted, which is how the close below is observed.
    QPointer<TFrm_Daily> list = openList();
    QVERIFY(list);
    QCOMPARE(subjects(m_data->activities().diary()), Texts{"月度总结"});
    child<QLineEdit>(list, "Edit_Key")->setText(QStringLiteral("华信"));
    QTest::mouseClick(child<QPushButton>(list, "Btn_Search"), Qt::LeftButton);
    // "华信" appears in the content of two entries by two different authors, so the search is not
    // limited to the operator's own entries.
    QCOMPARE(m_data->activities().diary()->recordCount(), 2);

    // Asked again, the open window comes to the front as it is.
    QCOMPARE(openList(), list.data());
    QCOMPARE(m_main->childWindows().size(), 1);
    QCOMPARE(m_data->activities().diary()->recordCount(), 2);

    // Closing frees the window; the diary query keeps its last list.
    list->parentWidget()->close();
    // QTRY_VERIFY processes events until the pointer clears, since the window may be freed after
    // close() returns.
    QTRY_VERIFY(list.isNull());
    // The dataset belongs to the activities area, so it outlives the window and keeps the search
    // result.
    QVERIFY(m_data->activities().diary()->isOpen());
    QCOMPARE(m_data->activities().diary()->recordCount(), 2);
    // A new list window reopens the own entries, here the one entry of the operator logged in
    // above.
    QVERIFY(openList());
    QCOMPARE(subjects(m_data->activities().diary()), Texts{"月度总结"});
}

void TestActivityLog::search_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<Texts>("found");
    // An empty keyword gives the pattern "%%", which matches every entry of every author.
    QTest::newRow("empty: every author") << QString() << Texts{"O'Neil 来电", "周一例会", "拜访客户", "整理名片", "月度总结"};
    QTest::newRow("subject") << QStringLiteral("例会") << Texts{"周一例会"};
    QTest::newRow("content, middle of the text") << QStringLiteral("华信") << Texts{"周一例会", "月度总结"};
    QTest::newRow("other authors too") << QStringLiteral("报价") << Texts{"O'Neil 来电"};
    // The test requires the like match to ignore letter case for these letters: "o'neil" finds
    // "O'Neil".
    QTest::newRow("letter case") << QStringLiteral("o'neil") << Texts{"O'Neil 来电"};
    QTest::newRow("nothing") << QStringLiteral("不存在") << Texts{};
}

void TestActivityLog::search()
{
    QFETCH(QString, keyword);
    QFETCH(Texts, found);
    TFrm_Daily *list = openList();
    child<QLineEdit>(list, "Edit_Key")->setText(keyword);
    QTest::mouseClick(child<QPushButton>(list, "Btn_Search"), Qt::LeftButton);
    // The search statement has no author filter and no order by, which is why the comparison below
    // sorts both lists.
    QCOMPARE(m_data->activities().diary()->sql(), QStringLiteral("Select * from T_Daily where subject like :Pattern or content like :Pattern"));
    // The bound pattern is the keyword wrapped in '%', e.g. "例会" becomes "%例会%", so a match
    // anywhere in subject or content counts.
    QCOMPARE(m_data->activities().diary()->parameter(QStringLiteral("Pattern")).toString(), QLatin1Char('%') + keyword + QLatin1Char('%'));
    Texts sortedFound = found;
    sortedFound.sort();
    QCOMPARE(subjects(m_data->activities().diary(), true), sortedFound);
    QVERIFY(m_messages->shown.isEmpty());
    // After the search the button is enabled again and no busy cursor remains, so whatever busy
    // state the search sets must be undone on return.
    QVERIFY(child<QPushButton>(list, "Btn_Search")->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

void TestActivityLog::searchByEnterAndQuote()
{
    // A quote in the keyword is a character to look for, not the end of the text.
    TFrm_Daily *list = openList();
    // The keys are typed into the focused input; Return there must start the same search as the
    // button, with the quote bound as part of the pattern value.
    child<QLineEdit>(list, "Edit_Key")->setFocus();
    QTest::keyClicks(child<QLineEdit>(list, "Edit_Key"), QStringLiteral("O'N"));
    QTest::keyClick(child<QLineEdit>(list, "Edit_Key"), Qt::Key_Return);
    QCOMPARE(subjects(m_data->activities().diary()), Texts{"O'Neil 来电"});
    QVERIFY(m_messages->shown.isEmpty());
    // The operator's name is a value too, never a piece of the statement.
    Diary::openOwn(*m_data->activities().diary(), QStringLiteral("O'Neil"));
    QCOMPARE(m_data->activities().diary()->sql(), QStringLiteral("Select * from T_Daily where author=:Author Order by AddDate"));
    QVERIFY(m_messages->shown.isEmpty());
}

void TestActivityLog::contextMenuAndDoubleClick()
{
    TFrm_Daily *list = openList();
    QStringList ran;
    // The real handlers are replaced by ones that record their command name; setHandler throws for
    // unknown names, so these three must be registered commands.
    for (const char *name : {"AddDaily", "EditDaily", "DelDaily"})
        m_main->setHandler(QString::fromLatin1(name), [&ran, name] { ran.append(QString::fromLatin1(name)); });

    QCOMPARE(child<QMenu>(list, "contextMenu")->objectName(), QStringLiteral("contextMenu"));
    const QList<QAction *> entries = child<QMenu>(list, "contextMenu")->actions();
    QStringList captions;
    for (QAction *a : entries)
        captions.append(a->text());
    QCOMPARE(captions, (Texts{"新建日记", "编辑日记", "删除日记"}));
    // Triggering each menu entry in order must run the matching command's handler, in that same
    // order.
    for (QAction *a : entries)
        a->trigger();
    QCOMPARE(ran, (Texts{"AddDaily", "EditDaily", "DelDaily"}));

    ran.clear();
    // Real mouse events and visualRect need the main window shown and exposed on screen.
    m_main->resize(900, 600);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    m_main->runHandler(QStringLiteral("Main_Daily")); // to the front, over the customer browser
    // Row 1, column 1 of the grid; its centre is checked to lie inside the viewport, or the clicks
    // below would land elsewhere.
    const QRect cell = child<DataGrid>(list, "diaryGrid")->visualRect(child<DataGrid>(list, "diaryGrid")->model()->index(1, 1));
    QVERIFY(child<DataGrid>(list, "diaryGrid")->viewport()->rect().contains(cell.center()));
    // The click makes row 1 current; the double click must then run only EditDaily, with the
    // dataset's current row following the grid to 1.
    QTest::mouseClick(child<DataGrid>(list, "diaryGrid")->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(child<DataGrid>(list, "diaryGrid")->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(ran, Texts{"EditDaily"});
    QCOMPARE(m_data->activities().diary()->currentRow(), 1);
}

void TestActivityLog::deleteFromMenu_data()
{
    QTest::addColumn<Msg::Answer>("answer");
    QTest::addColumn<Texts>("left");
    // Yes deletes the current row 整理名片; No keeps all three own entries.
    QTest::newRow("yes") << Msg::Answer::Yes << Texts{"拜访客户", "周一例会"};
    QTest::newRow("no") << Msg::Answer::No << Texts{"拜访客户", "整理名片", "周一例会"};
}

void TestActivityLog::deleteFromMenu()
{
    QFETCH(Msg::Answer, answer);
    QFETCH(Texts, left);
    TFrm_Daily *list = openList();
    // Row 1 is the middle of the three own entries by date.
    m_data->activities().diary()->setCurrentRow(1);
    // The answer is queued before the question is asked, because the question is asked and
    // answered inside the trigger call.
    m_messages->answer(answer);
    // The third context-menu entry is the delete entry.
    child<QMenu>(list, "contextMenu")->actions().at(2)->trigger();
    QCOMPARE(m_messages->shown.size(), 1);
    const Msg::Record &asked = m_messages->last();
    QCOMPARE(asked.text, QStringLiteral("您确定要删除这条日记记录吗？"));
    QCOMPARE(asked.title, QStringLiteral("警告"));
    QCOMPARE(asked.icon, Msg::Icon::Information);
    // Yes and No with No as the default, so Enter alone does not delete.
    QCOMPARE(asked.buttons, Msg::Buttons::YesNoDefaultNo);
    QCOMPARE(subjects(m_data->activities().diary()), left);
    // Counted in the table as well, so a Yes removes the stored row and not only the dataset row.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Daily where author='张三'")), int(left.size()));
}

// ------------------------------------------------------------------ diary editor

void TestActivityLog::editorForm_data()
{
    QTest::addColumn<EditorMode>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("ok");
    QTest::newRow("add") << EditorMode::Add << QStringLiteral("新建日记") << QStringLiteral("新增(&A)");
    QTest::newRow("edit") << EditorMode::Edit << QStringLiteral("编辑日记") << QStringLiteral("保存(&A)");
}

void TestActivityLog::editorForm()
{
    QFETCH(EditorMode, mode);
    QFETCH(QString, caption);
    QFETCH(QString, ok);
    // Opening the list makes the oldest own entry, 拜访客户, current; the edit mode loads that row.
    openList(); // current entry: 拜访客户
    auto w = editor(mode);
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(child<QPushButton>(w, "Btn_OK")->text(), ok);
    QCOMPARE(child<QPushButton>(w, "Btn_Exit")->text(), QStringLiteral("退出(&Q)"));
    QCOMPARE(child<QGroupBox>(w, "diaryBox")->title(), QStringLiteral(" 日记 "));
    // Each input must sit inside the group box and have a label whose buddy it is, with that
    // label's text.
    const QList<std::pair<const char *, const char *>> labels = {
        {"Edit_Subject", "主题"}, {"contentMemo", "内容"}, {"dateEdit", "时间"}};
    for (const auto &[input, text] : labels) {
        auto *widget = w->findChild<QWidget *>(QString::fromLatin1(input));
        QVERIFY2(widget, input);
        QVERIFY(child<QGroupBox>(w, "diaryBox")->isAncestorOf(widget));
        QLabel *label = nullptr;
        // The last label whose buddy matches is taken; any one label with the right text is
        // enough.
        for (QLabel *l : w->findChildren<QLabel *>())
            if (l->buddy() == widget)
                label = l;
        QVERIFY2(label, input);
        QCOMPARE(label->text(), QString::fromUtf8(text));
    }
    QVERIFY(w->findChild<RecordNavigator *>(QStringLiteral("navigator")));
    // Add mode starts with the navigator disabled, empty texts and today's real date; edit mode
    // enables the navigator and fills the fields from the current row.
    if (mode == EditorMode::Add) {
        QVERIFY(!child<RecordNavigator>(w, "navigator")->isEnabled());
        QVERIFY(child<QLineEdit>(w, "Edit_Subject")->text().isEmpty());
        QVERIFY(child<QPlainTextEdit>(w, "contentMemo")->toPlainText().isEmpty());
        QCOMPARE(child<QDateEdit>(w, "dateEdit")->date(), QDate::currentDate());
    } else {
        QVERIFY(child<RecordNavigator>(w, "navigator")->isEnabled());
        QCOMPARE(child<QLineEdit>(w, "Edit_Subject")->text(), QStringLiteral("拜访客户"));
        QCOMPARE(child<QPlainTextEdit>(w, "contentMemo")->toPlainText(), QStringLiteral("与东方贸易签订合同"));
        QCOMPARE(child<QDateEdit>(w, "dateEdit")->date(), QDate(2024, 1, 15));
    }
    QVERIFY(m_messages->shown.isEmpty());
}

void TestActivityLog::addLoop()
{
    openList();
    auto w = editor(EditorMode::Add);
    // Two entries: one with a line break in the content, one with a quote in the subject, empty
    // content and a date before every seeded row.
    const QList<std::tuple<QString, QString, QDate>> entries = {
        {QStringLiteral("电话回访"), QStringLiteral("第一行\n第二行"), QDate(2024, 4, 1)},
        {QStringLiteral("O'Neil 回电"), QString(), QDate(2023, 12, 31)}};
    for (const auto &[subject, content, date] : entries) {
        child<QLineEdit>(w, "Edit_Subject")->setText(subject);
        child<QPlainTextEdit>(w, "contentMemo")->setPlainText(content);
        child<QDateEdit>(w, "dateEdit")->setDate(date);
        // In add mode OK saves and keeps the editor open, emptied and dated today, ready for the
        // next entry.
        QTest::mouseClick(child<QPushButton>(w, "Btn_OK"), Qt::LeftButton);
        // Saved, emptied for the next entry, still open.
        QVERIFY(w->isVisible());
        QVERIFY(child<QLineEdit>(w, "Edit_Subject")->text().isEmpty());
        QVERIFY(child<QPlainTextEdit>(w, "contentMemo")->toPlainText().isEmpty());
        QCOMPARE(child<QDateEdit>(w, "dateEdit")->date(), QDate::currentDate());
        // The quote is doubled only for the literal of this lookup; the stored date is compared as
        // ISO text.
        QCOMPARE(m_fixture->scalar(QStringLiteral("select AddDate from T_Daily where Subject='%1'")
                                       .arg(QString(subject).replace(QLatin1Char('\''), QLatin1String("''"))))
                     .toString(),
                 date.toString(Qt::ISODate));
    }
    QVERIFY(m_messages->shown.isEmpty());
    // Empty content may be stored as null or as an empty text, hence the coalesce.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Daily where author='张三' and "
                                  "((Subject='电话回访' and Content='第一行\n第二行') or (Subject='O''Neil 回电' and coalesce(Content,'')=''))")),
             2);
    // The list shows the new entries at once.
    QCOMPARE(m_data->activities().diary()->recordCount(), 5);
    QCOMPARE(m_data->activities().diary()->text(QStringLiteral("Subject")), QStringLiteral("O'Neil 回电"));
    QTest::mouseClick(child<QPushButton>(w, "Btn_Exit"), Qt::LeftButton);
    QVERIFY(!w->isVisible());
    // Five seeded rows plus two added.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Daily")), 7);
}

void TestActivityLog::emptySubject_data()
{
    QTest::addColumn<EditorMode>("mode");
    QTest::newRow("add") << EditorMode::Add;
    QTest::newRow("edit") << EditorMode::Edit;
}

void TestActivityLog::emptySubject()
{
    QFETCH(EditorMode, mode);
    openList();
    auto w = editor(mode);
    // Focus can only be checked in an active window, so the editor is activated and waited for
    // first.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    child<QLineEdit>(w, "Edit_Subject")->clear();
    child<QPlainTextEdit>(w, "contentMemo")->setPlainText(QStringLiteral("没有主题的内容"));
    // Focus is put on the content on purpose: the later check that the subject input has focus
    // proves the editor moved it there.
    child<QPlainTextEdit>(w, "contentMemo")->setFocus();
    QTest::mouseClick(child<QPushButton>(w, "Btn_OK"), Qt::LeftButton);

    QCOMPARE(m_messages->shown.size(), 1);
    const Msg::Record &message = m_messages->last();
    // A plain box with only OK and no title.
    QCOMPARE(message.kind, Msg::Kind::Box);
    QCOMPARE(message.text, QStringLiteral("主题不能为空!"));
    QCOMPARE(message.title, QString());
    QCOMPARE(message.icon, Msg::Icon::Information);
    QCOMPARE(message.buttons, Msg::Buttons::Ok);
    // Nothing written; the editor stays open with what was typed, the subject to be filled in.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Daily")), 5);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Daily where Subject='拜访客户' and Content='与东方贸易签订合同'")), 1);
    QVERIFY(w->isVisible());
    QCOMPARE(child<QPlainTextEdit>(w, "contentMemo")->toPlainText(), QStringLiteral("没有主题的内容"));
    QVERIFY(child<QLineEdit>(w, "Edit_Subject")->hasFocus());
    // The dataset is back in Browse, so no half-made insert or edit lingers for a later save or
    // move to pick up.
    QCOMPARE(m_data->activities().diary()->state(), Dataset::State::Browse);
}

void TestActivityLog::blankSubjectPasses()
{
    openList();
    auto w = editor(EditorMode::Add);
    // Only an empty subject is refused: two blanks pass and are stored as typed, without trimming.
    child<QLineEdit>(w, "Edit_Subject")->setText(QStringLiteral("  "));
    QTest::mouseClick(child<QPushButton>(w, "Btn_OK"), Qt::LeftButton);
    QVERIFY(m_messages->shown.isEmpty());
    QCOMPARE(count(QStringLiteral("select count(*) from T_Daily where Subject='  '")), 1);
}

void TestActivityLog::editSavesCurrentAndCloses()
{
    openList();
    // Row 2 is the newest own entry by date.
    m_data->activities().diary()->setCurrentRow(2); // 周一例会
    // The key is kept to prove the same row was updated rather than a new one added.
    const QVariant id = m_data->activities().diary()->value(QStringLiteral("DailyID"));
    auto w = editor(EditorMode::Edit);
    QCOMPARE(child<QLineEdit>(w, "Edit_Subject")->text(), QStringLiteral("周一例会"));
    child<QLineEdit>(w, "Edit_Subject")->setText(QStringLiteral("周一例会（改）"));
    child<QPlainTextEdit>(w, "contentMemo")->setPlainText(QStringLiteral("改期到周二"));
    child<QDateEdit>(w, "dateEdit")->setDate(QDate(2024, 3, 5));
    QTest::mouseClick(child<QPushButton>(w, "Btn_OK"), Qt::LeftButton);

    // In edit mode OK saves and closes the editor with Accepted.
    QVERIFY(!w->isVisible());
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QVERIFY(m_messages->shown.isEmpty());
    // All four fields, author included, are checked in one count against the kept key.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Daily where DailyID=%1 and Subject='周一例会（改）' and "
                                  "Content='改期到周二' and AddDate='2024-03-05' and author='张三'")
                       .arg(id.toInt())),
             1);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Daily")), 5);
    // The shared dataset shows the new subject without the list being reopened.
    QCOMPARE(m_data->activities().diary()->text(QStringLiteral("Subject")), QStringLiteral("周一例会（改）"));
}

void TestActivityLog::editNavigatorLoadsRows()
{
    openList(); // 拜访客户, 整理名片, 周一例会
    auto w = editor(EditorMode::Edit);
    RecordNavigator *nav = child<RecordNavigator>(w, "navigator");
    // The editor opens on the first row, where NavFirst is disabled.
    QVERIFY(!nav->NavFirst->isEnabled());
    // NavNext loads the second row into the inputs; its null content shows as an empty text.
    QTest::mouseClick(nav->NavNext, Qt::LeftButton);
    QCOMPARE(child<QLineEdit>(w, "Edit_Subject")->text(), QStringLiteral("整理名片"));
    QVERIFY(child<QPlainTextEdit>(w, "contentMemo")->toPlainText().isEmpty());
    QCOMPARE(child<QDateEdit>(w, "dateEdit")->date(), QDate(2024, 2, 20));
    QTest::mouseClick(nav->NavLast, Qt::LeftButton);
    QCOMPARE(child<QLineEdit>(w, "Edit_Subject")->text(), QStringLiteral("周一例会"));
    // On the last row NavNext is disabled.
    QVERIFY(!nav->NavNext->isEnabled());
    // Prior, then First, then Next ends on 整理名片, the row the save must hit.
    QTest::mouseClick(nav->NavPrior, Qt::LeftButton);
    QTest::mouseClick(nav->NavFirst, Qt::LeftButton);
    QCOMPARE(child<QLineEdit>(w, "Edit_Subject")->text(), QStringLiteral("拜访客户"));
    QTest::mouseClick(nav->NavNext, Qt::LeftButton);
    // The entry saved is the one navigated to.
    child<QPlainTextEdit>(w, "contentMemo")->setPlainText(QStringLiteral("已整理"));
    QTest::mouseClick(child<QPushButton>(w, "Btn_OK"), Qt::LeftButton);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Daily where Subject='整理名片' and Content='已整理'")), 1);
    // Exactly one row has the new content, and it is the row navigated to.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Daily where Content='已整理'")), 1);
}

void TestActivityLog::editOtherAuthorsEntry()
{
    TFrm_Daily *list = openList();
    // The search reaches another author's entry, which edit mode then loads.
    child<QLineEdit>(list, "Edit_Key")->setText(QStringLiteral("月度"));
    QTest::mouseClick(child<QPushButton>(list, "Btn_Search"), Qt::LeftButton);
    QCOMPARE(subjects(m_data->activities().diary()), Texts{"月度总结"});
    auto w = editor(EditorMode::Edit);
    // Saving with the fields unchanged still writes the author, replacing it with the current
    // operator.
    QTest::mouseClick(child<QPushButton>(w, "Btn_OK"), Qt::LeftButton);
    // Saving makes the current operator the author.
    QCOMPARE(m_fixture->scalar(QStringLiteral("select author from T_Daily where Subject='月度总结'")).toString(),
             QStringLiteral("张三"));
}

void TestActivityLog::editOnEmptyListAdds()
{
    // An operator without any entries, so the own list is empty.
    login(QStringLiteral("赵六"));
    openList();
    QVERIFY(m_data->activities().diary()->isEmpty());
    // Edit on an empty list behaves as add: empty inputs, today's date, and OK inserts a row and
    // closes.
    auto w = editor(EditorMode::Edit);
    QVERIFY(child<QLineEdit>(w, "Edit_Subject")->text().isEmpty());
    QVERIFY(child<QPlainTextEdit>(w, "contentMemo")->toPlainText().isEmpty());
    QCOMPARE(child<QDateEdit>(w, "dateEdit")->date(), QDate::currentDate());
    child<QLineEdit>(w, "Edit_Subject")->setText(QStringLiteral("第一篇"));
    QTest::mouseClick(child<QPushButton>(w, "Btn_OK"), Qt::LeftButton);
    QVERIFY(!w->isVisible());
    // Five seeded rows plus the new one.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Daily")), 6);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Daily where Subject='第一篇' and author='赵六' and AddDate='%1'")
                       .arg(QDate::currentDate().toString(Qt::ISODate))),
             1);
    QCOMPARE(subjects(m_data->activities().diary()), Texts{"第一篇"});
}

void TestActivityLog::addWithoutListOpensOwnList()
{
    // No list was opened, so the diary dataset is still closed when the editor saves.
    QVERIFY(!m_data->activities().diary()->isOpen());
    auto w = editor(EditorMode::Add);
    child<QLineEdit>(w, "Edit_Subject")->setText(QStringLiteral("新日记"));
    QTest::mouseClick(child<QPushButton>(w, "Btn_OK"), Qt::LeftButton);
    QVERIFY(m_messages->shown.isEmpty());
    // Saving opens the operator's own list; the new entry, dated today, comes after the older
    // seeded ones.
    QCOMPARE(m_data->activities().diary()->sql(), QStringLiteral("Select * from T_Daily where author=:Author Order by AddDate"));
    QCOMPARE(m_data->activities().diary()->parameter(QStringLiteral("Author")).toString(), QStringLiteral("张三"));
    QCOMPARE(subjects(m_data->activities().diary()), (Texts{"拜访客户", "整理名片", "周一例会", "新日记"}));
    QCOMPARE(count(QStringLiteral("select count(*) from T_Daily where Subject='新日记' and author='张三'")), 1);
}

// The browser is open from the start: its current customer has nothing to give a diary
// entry, and adding one (with and without the diary list open) works all the same.
void TestActivityLog::addWhileBrowserShowsCustomers()
{
    // A customer row is added and the browser shown, so the customers area has a current record
    // while the diary is edited.
    m_data->connection()->exec(QStringLiteral("insert into custom (CustCode, Company, F_User) values (5, '华信科技', '张三')"));
    m_main->showCustomerBrowser();
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("CustCode"), 5));
    // First without the diary list open, then with it.
    for (bool listOpen : {false, true}) {
        if (listOpen)
            openList();
        auto w = editor(EditorMode::Add);
        const QString subject = listOpen ? QStringLiteral("列表开着") : QStringLiteral("只有客户信息");
        child<QLineEdit>(w, "Edit_Subject")->setText(subject);
        QTest::mouseClick(child<QPushButton>(w, "Btn_OK"), Qt::LeftButton);
        // On failure the message texts are joined into the report for diagnosis.
        QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
        QCOMPARE(count(QStringLiteral("select count(*) from T_Daily where Subject='%1' and author='张三'").arg(subject)), 1);
        QVERIFY(subjects(m_data->activities().diary()).contains(subject));
    }
    // Moving in the customer list leaves the diary as it is.
    const int rows = m_data->activities().diary()->recordCount();
    m_data->customers().list()->first();
    QCOMPARE(m_data->activities().diary()->recordCount(), rows);
}

void TestActivityLog::failedSaveKeepsEditorAndList_data()
{
    // The same two rows as emptySubject: add and edit.
    emptySubject_data();
}

// A refused statement is reported; the editor stays open with the inputs, the list as stored.
void TestActivityLog::failedSaveKeepsEditorAndList()
{
    // Skipped when the fixture runs on the server database.
    SKIP_ON_SERVER(*m_fixture, "a trigger refuses the save");
    QFETCH(EditorMode, mode);
    openList();
    // Row 1 is made current, so edit mode targets a known row.
    m_data->activities().diary()->setCurrentRow(1);
    auto w = editor(mode);
    // The triggers are created after the editor has loaded its row, so only the save is refused;
    // insert and update are both refused, covering add and edit.
    m_data->connection()->exec(QStringLiteral("create trigger refuse_daily_insert before insert on T_Daily "
                                              "begin select raise(abort, '日记表只读'); end"));
    m_data->connection()->exec(QStringLiteral("create trigger refuse_daily_update before update on T_Daily "
                                              "begin select raise(abort, '日记表只读'); end"));
    child<QLineEdit>(w, "Edit_Subject")->setText(QStringLiteral("写不进去"));
    QTest::mouseClick(child<QPushButton>(w, "Btn_OK"), Qt::LeftButton);

    // Exactly one error report, carrying the trigger's message text.
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->last().kind, Msg::Kind::ErrorReport);
    QVERIFY2(m_messages->last().text.contains(QStringLiteral("日记表只读")), qPrintable(m_messages->last().text));
    QVERIFY(w->isVisible());
    QCOMPARE(child<QLineEdit>(w, "Edit_Subject")->text(), QStringLiteral("写不进去"));
    Dataset *daily = m_data->activities().diary();
    // The dataset is back in Browse with the stored rows and the same current row, so the refused
    // save left nothing pending in it.
    QCOMPARE(daily->state(), Dataset::State::Browse);
    QCOMPARE(subjects(daily), (Texts{"拜访客户", "整理名片", "周一例会"}));
    QCOMPARE(daily->currentRow(), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Daily where Subject='写不进去'")), 0);
}

void TestActivityLog::editorCommands()
{
    openList();
    // Row 2, 周一例会, is the row EditDaily must load.
    m_data->activities().diary()->setCurrentRow(2);
    const QList<std::tuple<const char *, QString, QString>> commands = {
        {"AddDaily", QStringLiteral("新建日记"), QString()},
        {"EditDaily", QStringLiteral("编辑日记"), QStringLiteral("周一例会")}};
    for (const auto &[command, caption, subject] : commands) {
        QString shownSubject = QStringLiteral("-");
        bool modal = false;
        // runCommand runs the handler only while the command is enabled; the QVERIFY inside the
        // lambda checks it ran.
        const QString opened = whenModal([&] { QVERIFY(m_main->runCommand(QString::fromLatin1(command))); },
                                         [&](QWidget *dialog) {
                                             // Modality and subject are read while the dialog is
                                             // open, before it is closed and possibly freed.
                                             auto *w = qobject_cast<TFrm_AddDaily *>(dialog);
                                             QVERIFY(w);
                                             modal = w->isModal();
                                             shownSubject = child<QLineEdit>(w, "Edit_Subject")->text();
                                         });
        QCOMPARE(opened, caption);
        QVERIFY(modal);
        QCOMPARE(shownSubject, subject);
    }
    // Editors are freed when they close.
    QTRY_VERIFY(!m_main->findChild<TFrm_AddDaily *>());
    // The edit command opens the editor on an empty list too.
    login(QStringLiteral("赵六"));
    Diary::openOwn(*m_data->activities().diary(), QStringLiteral("赵六"));
    QCOMPARE(whenModal([&] { m_main->runCommand(QStringLiteral("EditDaily")); }), QStringLiteral("编辑日记"));
}

// ------------------------------------------------------------------ reminders

// The operator and the day count enter the reminder statement as bound values: quotes in
// them stay inside their values and find nothing they do not name.
void TestActivityLog::reminderStatement()
{
    // A reminder of the default operator for tomorrow.
    addSchedule(QStringLiteral("明天"), QStringLiteral("张三"), true, 1);
    // A reminder of an operator whose name holds a quote, inserted directly with the quotes
    // doubled.
    m_data->connection()->exec(QStringLiteral("insert into T_Schedule (Subject, Awoke, AwokeDate, F_User) values "
                                              "('O''Neil 明天', 1, '%1', 'O''Neil')")
                                   .arg(QDate::currentDate().addDays(1).toString(Qt::ISODate)));
    Dataset query(m_data->connection());
    // The day count is passed as text with blanks around it.
    Schedules::openReminders(query, QStringLiteral("张三"), QStringLiteral(" 1 "));
    // Operator, today and day are bound values; the datediff counts days from today to the
    // reminder date, so :Day 1 finds tomorrow's reminders.
    QCOMPARE(query.sql(), QStringLiteral("select * from T_Schedule where F_User=:Operator and awoke=True and "
                                         "datediff('y',:Today,[AwokeDate])=:Day"));
    QCOMPARE(query.parameter(QStringLiteral("Operator")).toString(), QStringLiteral("张三"));
    // Today is the program's, the one the overdue list beside it counts from.
    QCOMPARE(query.parameter(QStringLiteral("Today")).toDate(), QDate::currentDate());
    QCOMPARE(query.parameter(QStringLiteral("Day")).toString(), QStringLiteral("1")); // blanks dropped
    QCOMPARE(subjects(&query), Texts{"明天"});
    Schedules::openReminders(query, QStringLiteral("O'Neil"), QStringLiteral("1"));
    QCOMPARE(subjects(&query), Texts{"O'Neil 明天"});
    // The whole text becomes one bound value that equals no day difference, so nothing is found
    // and the operator filter still holds.
    Schedules::openReminders(query, QStringLiteral("张三"), QStringLiteral("1' or '1'='1"));
    QCOMPARE(query.parameter(QStringLiteral("Day")).toString(), QStringLiteral("1' or '1'='1"));
    QCOMPARE(subjects(&query), Texts{});
}

void TestActivityLog::remindersForDays_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<Texts>("listed");
    QTest::newRow("tomorrow") << QStringLiteral("1") << Texts{"明天"};
    QTest::newRow("today") << QStringLiteral("0") << Texts{"今天"};
    QTest::newRow("three days") << QStringLiteral("3") << Texts{"三天后", "三天后二"};
    // A negative count lists past reminders: -1 is yesterday.
    QTest::newRow("yesterday") << QStringLiteral("-1") << Texts{"昨天"};
    QTest::newRow("no reminder that day") << QStringLiteral("2") << Texts{};
    QTest::newRow("blanks around") << QStringLiteral(" 1 ") << Texts{"明天"};
    // "01" finds the same as 1.
    QTest::newRow("leading zero") << QStringLiteral("01") << Texts{"明天"};
    // A count that is no number lists nothing and raises no message.
    QTest::newRow("not a number") << QStringLiteral("abc") << Texts{};
    QTest::newRow("quote") << QStringLiteral("1'") << Texts{};
    QTest::newRow("empty") << QString() << Texts{};
}

void TestActivityLog::remindersForDays()
{
    // Skipped on the server, which takes no empty text in a date column.
    SKIP_ON_SERVER(*m_fixture, "an empty text stored in a date column");
    QFETCH(QString, day);
    QFETCH(Texts, listed);
    // Nine ticked rows in all (including the null-dated and empty-dated ones); the two unticked
    // rows, both dated rows of the other operator and the rows without a date never match.
    addSchedule(QStringLiteral("昨天"), QStringLiteral("张三"), true, -1);
    addSchedule(QStringLiteral("今天"), QStringLiteral("张三"), true, 0);
    addSchedule(QStringLiteral("明天"), QStringLiteral("张三"), true, 1);
    addSchedule(QStringLiteral("三天后"), QStringLiteral("张三"), true, 3);
    addSchedule(QStringLiteral("三天后二"), QStringLiteral("张三"), true, 3);
    addSchedule(QStringLiteral("明天不提醒"), QStringLiteral("张三"), false, 1);
    addSchedule(QStringLiteral("今天不提醒"), QStringLiteral("张三"), false, 0);
    addSchedule(QStringLiteral("没有日期"), QStringLiteral("张三"), true, QVariant());
    addSchedule(QStringLiteral("李四明天"), QStringLiteral("李四"), true, 1);
    addSchedule(QStringLiteral("李四今天"), QStringLiteral("李四"), true, 0);
    m_data->connection()->exec(QStringLiteral("insert into T_Schedule (Subject, Awoke, AwokeDate, F_User) values ('空日期', 1, '', '张三')"));
    // Another operator's reminders stay out even for one who may see everything.
    login(QStringLiteral("张三"), true, 0);
    // awoke=0 and the row's day count are written before the window is shown, which is when it
    // reads them.
    config(QStringLiteral("[otherInfo]\nawoke=0\nDay=%1\n").arg(day));

    auto w = reminders();
    // The input shows the stored text as written, blanks included; the bound value is the trimmed
    // text.
    QCOMPARE(child<QLineEdit>(w, "Edit_Day")->text(), day);
    QCOMPARE(child<Dataset>(w, "Qry_Awoke")->sql(),
             QStringLiteral("select * from T_Schedule where F_User=:Operator and awoke=True and "
                            "datediff('y',:Today,[AwokeDate])=:Day"));
    QCOMPARE(child<Dataset>(w, "Qry_Awoke")->parameter(QStringLiteral("Day")).toString(), day.trimmed());
    QCOMPARE(subjects(child<Dataset>(w, "Qry_Awoke"), true), listed);
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    // Listing changes no schedule.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where Awoke=1")), 9);
}

void TestActivityLog::refreshUsesTypedDays()
{
    addSchedule(QStringLiteral("今天"), QStringLiteral("张三"), true, 0);
    addSchedule(QStringLiteral("明天"), QStringLiteral("张三"), true, 1);
    config(QStringLiteral("[otherInfo]\nawoke=0\nDay=1\n"));
    auto w = reminders();
    QCOMPARE(subjects(child<Dataset>(w, "Qry_Awoke")), Texts{"明天"});
    // Refresh uses the count typed in the input, not the stored one.
    child<QLineEdit>(w, "Edit_Day")->setText(QStringLiteral("0"));
    QTest::mouseClick(child<QPushButton>(w, "Btn_Refresh"), Qt::LeftButton);
    QCOMPARE(subjects(child<Dataset>(w, "Qry_Awoke")), Texts{"今天"});
    // The schedule added meanwhile is found by the next refresh.
    addSchedule(QStringLiteral("又一个今天"), QStringLiteral("张三"), true, 0);
    QTest::mouseClick(child<QPushButton>(w, "Btn_Refresh"), Qt::LeftButton);
    QCOMPARE(subjects(child<Dataset>(w, "Qry_Awoke"), true), (Texts{"今天", "又一个今天"}));
    QVERIFY(m_messages->shown.isEmpty());
    // Refreshing writes no day count; closing does.
    QCOMPARE(writtenSettings().readString(QStringLiteral("otherInfo"), QStringLiteral("Day")), QStringLiteral("1"));
}

void TestActivityLog::remindersLayout()
{
    addSchedule(QStringLiteral("明天"), QStringLiteral("张三"), true, 1);
    config(QStringLiteral("[otherInfo]\nawoke=0\nDay=1\n"));
    auto w = reminders();
    QCOMPARE(w->windowTitle(), QStringLiteral("联系活动提醒"));
    QCOMPARE(child<QCheckBox>(w, "showAtStartCheck")->text(), QStringLiteral("每次程序启动时弹出提醒窗口"));
    QCOMPARE(child<QLabel>(w, "daysLabel")->text(), QStringLiteral("天"));
    QCOMPARE(child<QLabel>(w, "daysLabel")->buddy(), child<QLineEdit>(w, "Edit_Day"));
    QCOMPARE(child<QPushButton>(w, "Btn_Refresh")->text(), QStringLiteral("刷新(&R)"));
    QCOMPARE(child<QPushButton>(w, "Btn_Print")->text(), QStringLiteral("打印(&P)"));
    QCOMPARE(child<QPushButton>(w, "Btn_Exit")->text(), QStringLiteral("退出(&Q)"));
    // The reminders query is the window's own child dataset, separate from the shared schedules
    // dataset.
    QCOMPARE(child<Dataset>(w, "Qry_Awoke")->objectName(), QStringLiteral("Qry_Awoke"));
    QVERIFY(child<Dataset>(w, "Qry_Awoke") != m_data->activities().schedules());
    QCOMPARE(child<DataGrid>(w, "reminderGrid")->dataset(), child<Dataset>(w, "Qry_Awoke"));
    QVERIFY(child<DataGrid>(w, "reminderGrid")->isReadOnly());
    // The columns of the "Schedule" layout, shown ones only, titled by it.
    QCOMPARE(child<DataGrid>(w, "reminderGrid")->columnFields(),
             (Texts{"StartDate", "Company", "Contact", "Subject", "Type", "Awoke", "AwokeDate", "Memo", "F_User"}));
    QCOMPARE(child<DataGrid>(w, "reminderGrid")->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("活动主题"));
    QCOMPARE(child<DataGrid>(w, "reminderGrid")->model()->index(0, 3).data().toString(), QStringLiteral("明天"));
    // Laid out before being shown: a window made but not shown holds the design state.
    TFrm_Awoke fresh(m_main);
    QVERIFY(child<QCheckBox>(&fresh, "showAtStartCheck")->isChecked());
    QCOMPARE(child<QLineEdit>(&fresh, "Edit_Day")->text(), QStringLiteral("1"));
}

void TestActivityLog::settingsOnShow_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("day");
    // The awoke value found in the file after showing; no row uses -1.
    QTest::addColumn<int>("awokeAfter"); // -1: still absent
    // With nothing written, the box is unticked, the count empty and awoke=1 is written on
    // showing.
    QTest::newRow("nothing written yet") << QString() << false << QString() << 1;
    QTest::newRow("pop up") << QStringLiteral("[otherInfo]\nawoke=0\nDay=2\n") << true << QStringLiteral("2") << 0;
    QTest::newRow("no pop up") << QStringLiteral("[otherInfo]\nawoke=1\nDay=5\n") << false << QStringLiteral("5") << 1;
    // A value other than 0 unticks the box and is rewritten as 1; Day is absent, so the count
    // stays empty.
    QTest::newRow("other value") << QStringLiteral("[OtherInfo]\nAwoke=7\n") << false << QString() << 1;
    // Section and key names are matched whatever their letter case.
    QTest::newRow("names in other case") << QStringLiteral("[OTHERINFO]\nAWOKE=0\nday=4\n") << true << QStringLiteral("4") << 0;
}

void TestActivityLog::settingsOnShow()
{
    QFETCH(QString, ini);
    QFETCH(bool, ticked);
    QFETCH(QString, day);
    QFETCH(int, awokeAfter);
    config(ini);
    auto w = reminders();
    QCOMPARE(child<QCheckBox>(w, "showAtStartCheck")->isChecked(), ticked);
    QCOMPARE(child<QLineEdit>(w, "Edit_Day")->text(), day);
    // Showing writes 1 when awoke is absent or not 0 and keeps 0.
    QCOMPARE(writtenSettings().readInteger(QStringLiteral("otherInfo"), QStringLiteral("awoke"), -1), awokeAfter);
    QVERIFY(m_messages->shown.isEmpty());
}

void TestActivityLog::tickWritesAtOnce()
{
    config(QStringLiteral("[otherInfo]\nawoke=0\nDay=1\n"));
    auto w = reminders();
    // Starting ticked (awoke=0), each click toggles the box: unticking writes 1, ticking writes 0.
    const QList<std::pair<bool, int>> steps = {{false, 1}, {true, 0}, {false, 1}};
    for (const auto &[tick, written] : steps) {
        QTest::mouseClick(child<QCheckBox>(w, "showAtStartCheck"), Qt::LeftButton);
        QCOMPARE(child<QCheckBox>(w, "showAtStartCheck")->isChecked(), tick);
        QCOMPARE(writtenSettings().readInteger(QStringLiteral("otherInfo"), QStringLiteral("awoke"), -1), written);
        // What the main window's timer reads.
        QCOMPARE(m_data->settings().readInteger(QStringLiteral("OtherInfo"), QStringLiteral("awoke"), -1), written);
    }
    QVERIFY(m_messages->shown.isEmpty());
}

// The window always closes: a day count that is no whole number keeps the stored count
// (or 1 when none is stored) and says so.
void TestActivityLog::closeWritesDay_data()
{
    QTest::addColumn<QString>("stored"); // Day in Config.ini before; empty: absent
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byCloseBox");
    QTest::addColumn<QString>("note"); // empty: closes and writes without a word
    QTest::addColumn<QString>("written");
    // A whole number typed is written as typed.
    QTest::newRow("three") << "1" << QStringLiteral("3") << false << QString() << QStringLiteral("3");
    QTest::newRow("close box") << "1" << QStringLiteral("3") << true << QString() << QStringLiteral("3");
    // A negative count is accepted and written.
    QTest::newRow("negative") << "1" << QStringLiteral("-2") << false << QString() << QStringLiteral("-2");
    // Blanks are trimmed and leading zeros dropped: "007" is written as 7.
    QTest::newRow("blanks around") << "1" << QStringLiteral(" 7 ") << false << QString() << QStringLiteral("7");
    QTest::newRow("leading zero") << "1" << QStringLiteral("007") << false << QString() << QStringLiteral("7");
    // An empty input keeps the stored 4 and says so.
    QTest::newRow("empty keeps stored") << "4" << QString() << false << QStringLiteral("没有填写提醒天数，仍按 4 天提醒。")
                                        << QStringLiteral("4");
    QTest::newRow("letters keep stored") << "2" << QStringLiteral("abc") << false
                                         << QStringLiteral("“abc”不是有效的天数（应为整数），仍按 2 天提醒。") << QStringLiteral("2");
    // A fraction is refused the same way when closing by the close box.
    QTest::newRow("fraction by close box") << "1" << QStringLiteral("1.5") << true
                                           << QStringLiteral("“1.5”不是有效的天数（应为整数），仍按 1 天提醒。") << QStringLiteral("1");
    // 99999999999 exceeds the largest int, 2147483647, so it is refused like letters.
    QTest::newRow("too large") << "1" << QStringLiteral("99999999999") << false
                               << QStringLiteral("“99999999999”不是有效的天数（应为整数），仍按 1 天提醒。") << QStringLiteral("1");
    // Nothing stored and nothing typed: 1 is written and named in the note.
    QTest::newRow("nothing stored, empty") << "" << QString() << false << QStringLiteral("没有填写提醒天数，仍按 1 天提醒。")
                                           << QStringLiteral("1");
    // A stored count that is no number counts as none, so 1 is kept.
    QTest::newRow("stored text no number") << "x" << QStringLiteral("y") << false
                                           << QStringLiteral("“y”不是有效的天数（应为整数），仍按 1 天提醒。") << QStringLiteral("1");
}

void TestActivityLog::closeWritesDay()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, byCloseBox);
    QFETCH(QString, note);
    QFETCH(QString, written);
    // The Day line is written only when a stored value is given, so the empty case reads as
    // absent.
    config(QStringLiteral("[otherInfo]\nawoke=0\n") + (stored.isEmpty() ? QString() : QStringLiteral("Day=%1\n").arg(stored)));
    auto w = reminders();
    child<QLineEdit>(w, "Edit_Day")->setText(typed);
    // The two close paths, the close box and the Exit button, must behave alike.
    if (byCloseBox)
        w->close();
    else
        QTest::mouseClick(child<QPushButton>(w, "Btn_Exit"), Qt::LeftButton);
    // Read as text, so "7" and "-2" are compared exactly as written.
    QCOMPARE(writtenSettings().readString(QStringLiteral("otherInfo"), QStringLiteral("Day")), written);
    QVERIFY(!w->isVisible());
    if (note.isEmpty()) {
        QVERIFY(m_messages->shown.isEmpty());
    } else {
        // One plain box titled 提醒 with the note's text.
        QCOMPARE(m_messages->shown.size(), 1);
        QCOMPARE(m_messages->last().kind, Msg::Kind::Box);
        QCOMPARE(m_messages->last().title, QStringLiteral("提醒"));
        QCOMPARE(m_messages->last().icon, Msg::Icon::Information);
        QCOMPARE(m_messages->last().text, note);
    }
}

// Esc with an empty day count closes the window too.
void TestActivityLog::escapeAlwaysCloses()
{
    // No Day stored and the input emptied, so the close falls back to 1.
    config(QStringLiteral("[otherInfo]\nawoke=0\n"));
    auto w = reminders();
    child<QLineEdit>(w, "Edit_Day")->clear();
    QTest::keyClick(w.get(), Qt::Key_Escape);
    QVERIFY(!w->isVisible());
    QCOMPARE(writtenSettings().readString(QStringLiteral("otherInfo"), QStringLiteral("Day")), QStringLiteral("1"));
    // The window still closes on Esc, with the fallback note as the only message.
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("没有填写提醒天数，仍按 1 天提醒。")});
}

void TestActivityLog::nextShowingUsesWrittenDay()
{
    addSchedule(QStringLiteral("明天"), QStringLiteral("张三"), true, 1);
    addSchedule(QStringLiteral("三天后"), QStringLiteral("张三"), true, 3);
    config(QString()); // nothing written: the day count starts empty, so does the list
    {
        auto w = reminders();
        QVERIFY(child<QLineEdit>(w, "Edit_Day")->text().isEmpty());
        // An empty count lists nothing.
        QVERIFY(child<Dataset>(w, "Qry_Awoke")->isEmpty());
        child<QLineEdit>(w, "Edit_Day")->setText(QStringLiteral("3"));
        QTest::mouseClick(child<QPushButton>(w, "Btn_Exit"), Qt::LeftButton);
        QVERIFY(!w->isVisible());
    }
    // The default -99 tells an absent key apart from a written one.
    QCOMPARE(writtenSettings().readInteger(QStringLiteral("otherInfo"), QStringLiteral("Day"), -99), 3);
    auto again = reminders();
    QCOMPARE(child<QLineEdit>(again, "Edit_Day")->text(), QStringLiteral("3"));
    // The count written by the first window is shown and used: 3 finds only 三天后.
    QCOMPARE(subjects(child<Dataset>(again, "Qry_Awoke")), Texts{"三天后"});
}

void TestActivityLog::timerOpensOnceAndStops()
{
    addSchedule(QStringLiteral("今天"), QStringLiteral("张三"), true, 0);
    config(QStringLiteral("[otherInfo]\nawoke=0\nDay=0\n"));
    m_main->reminderTimer->setInterval(10); // the test need not wait whole seconds
    int shown = 0;
    // Starts true so the check fails unless watch ran and saw the timer already stopped.
    bool timerRanWhileShown = true;
    QStringList listed;
    std::function<void()> watch;
    // Polls every 5 ms for the reminders window as the active modal widget; a modal window runs
    // its own event loop, so timers are what reach it. Once found it records what it sees, closes
    // the window by Exit and stops polling.
    watch = [&] {
        if (auto *w = qobject_cast<TFrm_Awoke *>(QApplication::activeModalWidget())) {
            ++shown;
            // The timer must already be stopped while the window shows, so it cannot open a second
            // one.
            timerRanWhileShown = m_main->reminderTimer->isActive();
            listed = subjects(child<Dataset>(w, "Qry_Awoke"));
            QTest::mouseClick(child<QPushButton>(w, "Btn_Exit"), Qt::LeftButton);
            return;
        }
        QTimer::singleShot(5, this, watch);
    };
    // Polling starts before the timer, so it is running when the modal window opens.
    QTimer::singleShot(0, this, watch);
    m_main->reminderTimer->start();
    QTRY_COMPARE(shown, 1);
    QVERIFY(!timerRanWhileShown);
    QCOMPARE(listed, Texts{"今天"});
    // The window closes, the timer stays stopped and the window is freed.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(!m_main->reminderTimer->isActive());
    QTRY_VERIFY(!m_main->findChild<TFrm_Awoke *>()); // freed after closing
    // The setting still asks for it: a login starts the timer again and it opens once more.
    QTimer::singleShot(0, this, watch);
    // The fixture's login is used, not this class's, which would stop the timer again; the
    // interval is set after the login so the restarted timer fires quickly.
    m_fixture->login(QStringLiteral("张三"), false, 1);
    m_main->reminderTimer->setInterval(10);
    QTRY_COMPARE(shown, 2);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(!m_main->reminderTimer->isActive());
}

void TestActivityLog::menuEntryOpensRegardless()
{
    // Absent, switched off (1) and switched on (0).
    const QList<QString> configs = {QString(), QStringLiteral("[otherInfo]\nawoke=1\n"), QStringLiteral("[otherInfo]\nawoke=0\n")};
    for (const QString &ini : configs) {
        config(ini);
        // The timer runs beforehand so the check below shows that opening from the menu stops it.
        m_main->reminderTimer->start();
        bool modal = false;
        // The menu entry opens the window whatever awoke says.
        const QString opened = whenModal([&] { m_main->menuEntry(QStringLiteral("N_Awoke"))->trigger(); },
                                         [&](QWidget *dialog) {
                                             // Modal and parented to the main window.
                                             modal = dialog->isModal() && dialog->parentWidget() == m_main;
                                             auto *w = qobject_cast<TFrm_Awoke *>(dialog);
                                             QVERIFY(w);
                                             // A valid count is typed so that closing writes
                                             // without a note; an empty one would raise a message
                                             // and fail the final check.
                                             child<QLineEdit>(w, "Edit_Day")->setText(QStringLiteral("1"));
                                         });
        QCOMPARE(opened, QStringLiteral("联系活动提醒"));
        QVERIFY(modal);
        QVERIFY(!m_main->reminderTimer->isActive());
        // Absent or not 0 becomes 1; 0 stays.
        QCOMPARE(writtenSettings().readInteger(QStringLiteral("otherInfo"), QStringLiteral("awoke"), -1),
                 ini.contains(QStringLiteral("awoke=0")) ? 0 : 1);
    }
    // The entry is also reached by F5.
    QCOMPARE(m_main->menuEntry(QStringLiteral("N_Awoke"))->shortcut(), QKeySequence(Qt::Key_F5));
    QVERIFY(m_messages->shown.isEmpty());
}

void TestActivityLog::printHandsOverGrid()
{
    config(QStringLiteral("[otherInfo]\nawoke=0\nDay=1\n"));
    auto w = reminders();
    QList<DataGrid *> printed;
    // The print handler is replaced to capture the grid instead of printing.
    w->printHandler = [&](DataGrid *grid) { printed.append(grid); };
    QTest::mouseClick(child<QPushButton>(w, "Btn_Print"), Qt::LeftButton);
    // Exactly one call, with the reminder grid.
    QCOMPARE(printed, QList<DataGrid *>{child<DataGrid>(w, "reminderGrid")});
}

void TestActivityLog::printPreview()
{
    // Forty reminders two days ahead, enough rows to fill a page.
    for (int day = 0; day < 40; ++day)
        addSchedule(QStringLiteral("提醒%1").arg(day), QStringLiteral("张三"), true, 2);
    config(QStringLiteral("[otherInfo]\nawoke=0\nDay=2\n"));
    auto w = reminders();
    QCOMPARE(child<Dataset>(w, "Qry_Awoke")->recordCount(), 40);
    int pages = 0;
    // With no print handler set, Print opens a modal print preview.
    const QString opened = whenModal([&] { QTest::mouseClick(child<QPushButton>(w, "Btn_Print"), Qt::LeftButton); }, [&](QWidget *dialog) {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(dialog);
        QVERIFY(preview);
        QCOMPARE(preview->printer()->pageLayout().units(), QPageLayout::Millimeter);
        // The page count is read from the preview widget; a screenshot is saved only when the
        // folder variable is set.
        if (auto *page = preview->findChild<QPrintPreviewWidget *>()) {
            pages = page->pageCount();
            const QString folder = qEnvironmentVariable("KEHU_SCREENSHOTS");
            if (!folder.isEmpty()) {
                preview->resize(800, 900);
                page->fitInView();
                QTest::qWait(50);
                preview->grab().save(QDir(folder).filePath(QStringLiteral("reminders_print.png")));
            }
        }
    });
    QCOMPARE(opened, QStringLiteral("打印预览"));
    QVERIFY(pages >= 1);
    QVERIFY(m_messages->shown.isEmpty());
}

// ------------------------------------------------------------------ overdue reminders

// Friday's reminder is listed on Friday among today's; the clerk leaves it, the program
// stays closed over the weekend and is started again on Monday: the Part's list shows
// Monday's reminders only, the overdue list Friday's (three days overdue) and the
// Saturday one nobody saw (two days), oldest first.
void TestActivityLog::overdueAfterThreeDayGap()
{
    // Today::Override sets the program's day and set() moves it later, so overdue days count from
    // it and not from the real date.
    const QDate friday(2026, 3, 6);
    Today::Override clock(friday);
    addReminder(QStringLiteral("周五回访"), QStringLiteral("张三"), true, friday);
    addReminder(QStringLiteral("周六送样"), QStringLiteral("张三"), true, friday.addDays(1));
    addReminder(QStringLiteral("周一报价"), QStringLiteral("张三"), true, friday.addDays(3));
    config(QStringLiteral("[otherInfo]\nawoke=0\nDay=0\n"));
    // Every schedule's fields before the window, to prove afterwards that nothing was changed.
    const QStringList stored = scheduleRows();
    {
        // On the first day with Day=0, that day's reminder is due and nothing is overdue; the
        // overdue buttons are disabled on an empty list.
        auto w = reminders();
        QCOMPARE(subjects(child<Dataset>(w, "Qry_Awoke")), Texts{"周五回访"});
        QCOMPARE(overdueShown(w.get()), Texts{});
        QCOMPARE(child<QLabel>(w, "overdueCountLabel")->text(), QStringLiteral("（没有）"));
        QVERIFY(!child<QPushButton>(w, "stopRemindingButton")->isEnabled());
        QVERIFY(!child<QPushButton>(w, "rescheduleButton")->isEnabled());
        QTest::mouseClick(child<QPushButton>(w, "Btn_Exit"), Qt::LeftButton);
    }
    // Three days later.
    clock.set(friday.addDays(3));
    auto w = reminders();
    QCOMPARE(child<QLabel>(w, "overdueHeading")->text(), QStringLiteral("已过期的提醒"));
    // The Part's list, its rule unchanged: today's reminders, today being Monday.
    QCOMPARE(subjects(child<Dataset>(w, "Qry_Awoke")), Texts{"周一报价"});
    QCOMPARE(child<QLabel>(w, "dueHeading")->text(), QStringLiteral("今天到期的提醒"));
    // Overdue days are today minus the reminder date: 3 and 2, oldest first.
    QCOMPARE(overdueShown(w.get()), (Texts{"周五回访 3", "周六送样 2"}));
    // How long overdue comes first, under its own title.
    auto *grid = child<DataGrid>(w, "overdueGrid");
    QCOMPARE(grid->columnFields().first(), QStringLiteral("OverdueDays"));
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("过期天数"));
    QCOMPARE(grid->model()->headerData(grid->columnOfField(QStringLiteral("Company")), Qt::Horizontal).toString(),
             QStringLiteral("相关客户"));
    QCOMPARE(grid->model()->index(0, grid->columnOfField(QStringLiteral("AwokeDate"))).data().toString(),
             QStringLiteral("2026-03-06"));
    // The count label follows the number of overdue rows.
    QCOMPARE(child<QLabel>(w, "overdueCountLabel")->text(), QStringLiteral("（共 2 条）"));
    QVERIFY(child<QPushButton>(w, "stopRemindingButton")->isEnabled());
    QVERIFY(child<QPushButton>(w, "rescheduleButton")->isEnabled());
    // Listing, refreshing and closing change no schedule.
    QTest::mouseClick(child<QPushButton>(w, "Btn_Refresh"), Qt::LeftButton);
    QCOMPARE(overdueShown(w.get()), (Texts{"周五回访 3", "周六送样 2"}));
    QTest::mouseClick(child<QPushButton>(w, "Btn_Exit"), Qt::LeftButton);
    // Refreshing and closing left every schedule as it was.
    QCOMPARE(scheduleRows(), stored);
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
}

// Which schedules count as overdue: the operator's own (whatever his rights), wanting a
// reminder, dated before today and not longer ago than the days kept; oldest first.
void TestActivityLog::overdueListRule()
{
    const QDate today(2026, 12, 14);
    Today::Override clock(today);
    // Listed: 1, 3 (twice) and 30 days back. Left out: 31 days back (past the 30 kept by default),
    // today, tomorrow, the unticked one, the one without a date and other operators' reminders.
    addReminder(QStringLiteral("昨天"), QStringLiteral("张三"), true, today.addDays(-1));
    addReminder(QStringLiteral("三十天前"), QStringLiteral("张三"), true, today.addDays(-30));
    addReminder(QStringLiteral("三十一天前"), QStringLiteral("张三"), true, today.addDays(-31));
    addReminder(QStringLiteral("三天前"), QStringLiteral("张三"), true, today.addDays(-3));
    addReminder(QStringLiteral("三天前二"), QStringLiteral("张三"), true, today.addDays(-3));
    addReminder(QStringLiteral("今天"), QStringLiteral("张三"), true, today);
    addReminder(QStringLiteral("明天"), QStringLiteral("张三"), true, today.addDays(1));
    addReminder(QStringLiteral("不提醒"), QStringLiteral("张三"), false, today.addDays(-2));
    addReminder(QStringLiteral("没有日期"), QStringLiteral("张三"), true, QDate());
    addReminder(QStringLiteral("李四的"), QStringLiteral("李四"), true, today.addDays(-2));
    addReminder(QStringLiteral("O'Neil 的"), QStringLiteral("O'Neil"), true, today.addDays(-2));
    // The empty-text date row is inserted only on the local database.
    if (!m_fixture->server) // no empty text in a date column on the server
        m_data->connection()->exec(
            QStringLiteral("insert into T_Schedule (Subject, Awoke, AwokeDate, F_User) values ('空日期', 1, '', '张三')"));
    // The view-all right does not add other operators' overdue reminders.
    login(QStringLiteral("张三"), true, 0);
    config(QStringLiteral("[otherInfo]\nawoke=0\nDay=0\n"));
    auto w = reminders();
    // Oldest first; the two rows of the same day appear in insertion order.
    QCOMPARE(overdueShown(w.get()), (Texts{"三十天前 30", "三天前 3", "三天前二 3", "昨天 1"}));
    QCOMPARE(subjects(child<Dataset>(w, "Qry_Awoke")), Texts{"今天"});
    // A name with a quote finds exactly its own overdue reminder.
    login(QStringLiteral("O'Neil"));
    auto other = reminders();
    QCOMPARE(overdueShown(other.get()), Texts{"O'Neil 的 2"});
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
}

void TestActivityLog::overdueDaysSetting_data()
{
    QTest::addColumn<QString>("ini"); // the [otherInfo] lines besides awoke and Day
    QTest::addColumn<int>("shownDays");
    QTest::addColumn<Texts>("listed");
    // Without the key the days kept are 30: 30 days back is listed, 31 is not.
    QTest::newRow("not set: 30 days") << QString() << 30 << Texts{"三十天前", "七天前", "昨天"};
    QTest::newRow("seven") << QStringLiteral("OverdueDays=7\n") << 7 << Texts{"七天前", "昨天"};
    // The key name is matched whatever its letter case.
    QTest::newRow("one") << QStringLiteral("overduedays=1\n") << 1 << Texts{"昨天"};
    QTest::newRow("a year") << QStringLiteral("OverdueDays=365\n") << 365 << Texts{"一年前", "三十一天前", "三十天前", "七天前", "昨天"};
    // Zero or a text that is no number falls back to 30.
    QTest::newRow("zero: 30 days") << QStringLiteral("OverdueDays=0\n") << 30 << Texts{"三十天前", "七天前", "昨天"};
    QTest::newRow("no number: 30 days") << QStringLiteral("OverdueDays=abc\n") << 30 << Texts{"三十天前", "七天前", "昨天"};
}

// The days kept limit the list; a change of them is written at once and lists again.
void TestActivityLog::overdueDaysSetting()
{
    QFETCH(QString, ini);
    QFETCH(int, shownDays);
    QFETCH(Texts, listed);
    const QDate today(2026, 12, 14);
    Today::Override clock(today);
    addReminder(QStringLiteral("昨天"), QStringLiteral("张三"), true, today.addDays(-1));
    addReminder(QStringLiteral("七天前"), QStringLiteral("张三"), true, today.addDays(-7));
    addReminder(QStringLiteral("八天前不提醒"), QStringLiteral("张三"), false, today.addDays(-8));
    addReminder(QStringLiteral("三十天前"), QStringLiteral("张三"), true, today.addDays(-30));
    addReminder(QStringLiteral("三十一天前"), QStringLiteral("张三"), true, today.addDays(-31));
    addReminder(QStringLiteral("一年前"), QStringLiteral("张三"), true, today.addDays(-365));
    config(QStringLiteral("[otherInfo]\nawoke=0\nDay=1\n") + ini);
    auto w = reminders();
    auto *spin = child<QSpinBox>(w, "overdueDaysSpin");
    // The spin box shows the days in force; the overdue query is the window's own child dataset.
    QCOMPARE(spin->value(), shownDays);
    QCOMPARE(subjects(child<Dataset>(w, "Qry_Overdue")), listed);
    // Showing the stored value writes nothing back.
    QCOMPARE(writtenSettings().readString(QStringLiteral("otherInfo"), QStringLiteral("OverdueDays")),
             ini.section(QLatin1Char('='), 1).trimmed());

    // Select the value, type 31 and press Enter so the spin box commits it.
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("31"));
    QTest::keyClick(spin, Qt::Key_Enter);
    QCOMPARE(spin->value(), 31);
    // 31 is written at once and the list is read again: 31 days back now shows, a year back still
    // does not.
    QCOMPARE(writtenSettings().readInteger(QStringLiteral("otherInfo"), QStringLiteral("OverdueDays"), -1), 31);
    QCOMPARE(subjects(child<Dataset>(w, "Qry_Overdue")), (Texts{"三十一天前", "三十天前", "七天前", "昨天"}));
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
}

// 不再提醒 clears the tick of the chosen schedule, nothing else of it and nothing of the
// others; it leaves the overdue list and the refreshed lists show the rest.
void TestActivityLog::stopRemindingClearsOnlyAwoke()
{
    const QDate today(2026, 12, 14);
    Today::Override clock(today);
    addReminder(QStringLiteral("五天前"), QStringLiteral("张三"), true, today.addDays(-5));
    addReminder(QStringLiteral("三天前"), QStringLiteral("张三"), true, today.addDays(-3));
    addReminder(QStringLiteral("明天"), QStringLiteral("张三"), true, today.addDays(1));
    config(QStringLiteral("[otherInfo]\nawoke=0\nDay=1\n"));
    // Index 1 is the second schedule by key, 三天前, the one that is changed below.
    QStringList expected = scheduleRows();
    auto w = reminders();
    QCOMPARE(overdueShown(w.get()), (Texts{"五天前 5", "三天前 3"}));
    // Row 1 of the overdue list, oldest first, is 三天前.
    child<DataGrid>(w, "overdueGrid")->selectRow(1);
    QTest::mouseClick(child<QPushButton>(w, "stopRemindingButton"), Qt::LeftButton);

    QCOMPARE(overdueShown(w.get()), Texts{"五天前 5"});
    // The due list is read again too: with Day=1 it shows tomorrow's reminder.
    QCOMPARE(subjects(child<Dataset>(w, "Qry_Awoke")), Texts{"明天"});
    // The only expected change is on to off in that one line.
    expected[1].replace(QStringLiteral("|on|2026-12-11|"), QStringLiteral("|off|2026-12-11|"));
    QCOMPARE(scheduleRows(), expected);
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    // Gone for good: not overdue at the next showing either.
    QTest::mouseClick(child<QPushButton>(w, "Btn_Exit"), Qt::LeftButton);
    auto again = reminders();
    QCOMPARE(overdueShown(again.get()), Texts{"五天前 5"});
}

void TestActivityLog::rescheduleMovesReminder_data()
{
    QTest::addColumn<int>("daysAhead"); // the new date, from today; 0 cancels the dialog
    QTest::addColumn<Texts>("overdueAfter");
    QTest::addColumn<Texts>("dueAfter"); // the Part's list for Day=2
    // With Day=2, a reminder moved two days ahead appears among the due ones; one moved to
    // tomorrow does not.
    QTest::newRow("in two days") << 2 << Texts{"五天前 5"} << Texts{"三天前"};
    QTest::newRow("tomorrow") << 1 << Texts{"五天前 5"} << Texts{};
    // The answer 0 becomes an invalid date, which cancels.
    QTest::newRow("cancelled") << 0 << Texts{"五天前 5", "三天前 3"} << Texts{};
}

// 改期 asks a new date and stores it as the reminder date, the tick kept; the reminder
// leaves the overdue list and is found again by the Part's list on its day. A cancelled
// question changes nothing.
void TestActivityLog::rescheduleMovesReminder()
{
    QFETCH(int, daysAhead);
    QFETCH(Texts, overdueAfter);
    QFETCH(Texts, dueAfter);
    const QDate today(2026, 12, 14);
    Today::Override clock(today);
    addReminder(QStringLiteral("五天前"), QStringLiteral("张三"), true, today.addDays(-5));
    addReminder(QStringLiteral("三天前"), QStringLiteral("张三"), true, today.addDays(-3), QStringLiteral("北京华信科技股份有限公司"));
    config(QStringLiteral("[otherInfo]\nawoke=0\nDay=2\n"));
    QStringList expected = scheduleRows();
    auto w = reminders();
    // Row 1 is the reminder three days overdue.
    child<DataGrid>(w, "overdueGrid")->selectRow(1);
    QDate offered;
    QString told;
    // Replaces the date question: it receives the day offered and a description, and an invalid
    // date it returns cancels.
    w->rescheduleDialog = [&](const QDate &day, const QString &what) {
        offered = day;
        told = what;
        return daysAhead == 0 ? QDate() : day.addDays(daysAhead);
    };
    QTest::mouseClick(child<QPushButton>(w, "rescheduleButton"), Qt::LeftButton);
    // The day handed over is the program's today.
    QCOMPARE(offered, today);
    // The description is company, subject, original date and days overdue, in this exact form.
    QCOMPARE(told, QStringLiteral("北京华信科技股份有限公司：三天前（原定 2026-12-11 提醒，已过期 3 天）"));
    QCOMPARE(overdueShown(w.get()), overdueAfter);
    QCOMPARE(subjects(child<Dataset>(w, "Qry_Awoke")), dueAfter);
    // On a move only the date of that line changes; the tick stays on.
    if (daysAhead != 0)
        expected[1].replace(QStringLiteral("|on|2026-12-11|"),
                            QStringLiteral("|on|%1|").arg(today.addDays(daysAhead).toString(Qt::ISODate)));
    QCOMPARE(scheduleRows(), expected);
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
}

// The question itself: tomorrow offered, no day before today taken, Enter accepts with the
// date typed, Esc cancels.
void TestActivityLog::rescheduleDialogOffersTomorrow()
{
    const QDate today(2026, 12, 14);
    Today::Override clock(today);
    addReminder(QStringLiteral("三天前"), QStringLiteral("张三"), true, today.addDays(-3));
    config(QStringLiteral("[otherInfo]\nawoke=0\nDay=1\n"));
    auto w = reminders();
    // Esc keeps the stored date three days back; Return stores the date typed, nine days ahead.
    const QList<std::pair<int, QDate>> answers = {{Qt::Key_Escape, today.addDays(-3)}, {Qt::Key_Return, today.addDays(9)}};
    for (const auto &[key, stored] : answers) {
        QDate shown, lowest;
        QString caption = whenModal([&] { QTest::mouseClick(child<QPushButton>(w, "rescheduleButton"), Qt::LeftButton); },
                                    [&, key = key](QWidget *dialog) {
                                        auto *edit = child<QDateEdit>(dialog, "newDateEdit");
                                        shown = edit->date();
                                        lowest = edit->minimumDate();
                                        QWidget *focus = dialog->focusWidget();
                                        // Focus sits on the date edit or on its inner line edit.
                                        QVERIFY(focus == edit || edit->isAncestorOf(focus));
                                        edit->setDate(today.addDays(9));
                                        QTest::keyClick(dialog, Qt::Key(key));
                                    });
        QCOMPARE(caption, QStringLiteral("改期"));
        QCOMPARE(shown, today.addDays(1));
        QCOMPARE(lowest, today);
        // Only the first ten characters are compared, since the stored value may carry a time
        // part.
        QCOMPARE(QDate::fromString(m_fixture->scalar(QStringLiteral("select AwokeDate from T_Schedule")).toString().left(10),
                                   Qt::ISODate),
                 stored);
    }
    // After the move to nine days ahead nothing is overdue.
    QCOMPARE(overdueShown(w.get()), Texts{});
}

void TestActivityLog::overdueChangesOneTransaction_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("不再提醒") << QStringLiteral("stopRemindingButton");
    QTest::newRow("改期") << QStringLiteral("rescheduleButton");
}

// Several selected reminders change together: a failure at any of their statements leaves
// every one as it was, reported, and the list as it was.
void TestActivityLog::overdueChangesOneTransaction()
{
    QFETCH(QString, button);
    const QDate today(2026, 12, 14);
    Today::Override clock(today);
    addReminder(QStringLiteral("五天前"), QStringLiteral("张三"), true, today.addDays(-5));
    addReminder(QStringLiteral("四天前"), QStringLiteral("张三"), true, today.addDays(-4));
    addReminder(QStringLiteral("三天前"), QStringLiteral("张三"), true, today.addDays(-3));
    config(QStringLiteral("[otherInfo]\nawoke=0\nDay=1\n"));
    const QStringList stored = scheduleRows();
    auto w = reminders();
    // Every reschedule answers tomorrow, so this path needs no dialog.
    w->rescheduleDialog = [](const QDate &day, const QString &) { return day.addDays(1); };
    auto *grid = child<DataGrid>(w, "overdueGrid");
    auto *press = w->findChild<QPushButton *>(button);
    // One statement per reminder, then the lists are read again after the commit.
    for (int n = 1; n <= 4; ++n) {
        // All three overdue rows selected each round.
        grid->selectAll();
        QCOMPARE(grid->selectedRows(), (QList<int>{0, 1, 2}));
        m_messages->shown.clear();
        // Round n fails the n-th statement of the three updates; round 4 runs without a fault.
        if (n <= 3)
            FaultInjection::failAtStatement(n);
        QTest::mouseClick(press, Qt::LeftButton);
        // Disarmed at once, so the checks' own queries are not failed.
        FaultInjection::disarm();
        if (n > 3)
            break;
        // Stored rows, the one error report and the shown list are all unchanged after a failed
        // round.
        QCOMPARE(scheduleRows(), stored);
        QCOMPARE(m_messages->shown.size(), 1);
        QCOMPARE(m_messages->last().kind, Msg::Kind::ErrorReport);
        QVERIFY2(m_messages->last().text.contains(QStringLiteral("injected fault")), qPrintable(m_messages->last().text));
        QCOMPARE(overdueShown(w.get()), (Texts{"五天前 5", "四天前 4", "三天前 3"}));
    }
    // After the clean round every selected reminder is done: all unticked, or all moved to the day
    // after today.
    QCOMPARE(overdueShown(w.get()), Texts{});
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    if (button == QLatin1String("stopRemindingButton"))
        QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where Awoke=1")), 0);
    else
        QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where Awoke=1 and AwokeDate='2026-12-15'")), 3);
}

// A reminder deleted or given to another operator at another workstation since the list
// was read is left alone, and the operator is told.
void TestActivityLog::overdueRowGoneMeanwhile()
{
    const QDate today(2026, 12, 14);
    Today::Override clock(today);
    addReminder(QStringLiteral("五天前"), QStringLiteral("张三"), true, today.addDays(-5));
    addReminder(QStringLiteral("四天前"), QStringLiteral("张三"), true, today.addDays(-4));
    addReminder(QStringLiteral("三天前"), QStringLiteral("张三"), true, today.addDays(-3));
    config(QStringLiteral("[otherInfo]\nawoke=0\nDay=1\n"));
    auto w = reminders();
    child<DataGrid>(w, "overdueGrid")->selectAll();
    // Between selecting and pressing, one selected reminder is deleted and another given to
    // another operator.
    m_data->connection()->exec(QStringLiteral("delete from T_Schedule where Subject='五天前'"));
    m_data->connection()->exec(QStringLiteral("update T_Schedule set F_User='李四' where Subject='四天前'"));
    QTest::mouseClick(child<QPushButton>(w, "stopRemindingButton"), Qt::LeftButton);
    // The message counts the two rows left alone; the remaining one is still changed.
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("有 2 条提醒已被删除或已转给其他操作员，没有更改。")});
    QCOMPARE(m_messages->last().title, QStringLiteral("提醒"));
    // The relisted overdue list is empty: the reassigned reminder is no longer this operator's.
    QCOMPARE(overdueShown(w.get()), Texts{});
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where Subject='四天前' and Awoke=1")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where Subject='三天前' and Awoke=0")), 1);
}

// A database that can only be read lists overdue reminders but offers no change.
void TestActivityLog::overdueOnReadOnlyDatabase()
{
    SKIP_ON_SERVER(*m_fixture, "a database file opened for reading only");
    const QDate today(2026, 12, 14);
    Today::Override clock(today);
    addReminder(QStringLiteral("三天前"), QStringLiteral("张三"), true, today.addDays(-3));
    config(QStringLiteral("[otherInfo]\nawoke=0\nDay=1\n"));
    // The same database file opened again for reading only.
    m_data->switchDatabase(m_data->databasePath(), true);
    QVERIFY(m_data->isReadOnly());
    auto w = reminders();
    QCOMPARE(overdueShown(w.get()), Texts{"三天前 3"});
    // Both change buttons are disabled although rows are listed.
    QVERIFY(!child<QPushButton>(w, "stopRemindingButton")->isEnabled());
    QVERIFY(!child<QPushButton>(w, "rescheduleButton")->isEnabled());
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
}

// With the pop-up at start switched on, the window opens at start although the Part's
// list is empty, when overdue reminders wait; it starts on them.
void TestActivityLog::startPopUpForOverdueOnly()
{
    const QDate today(2026, 12, 14);
    Today::Override clock(today);
    addReminder(QStringLiteral("三天前"), QStringLiteral("张三"), true, today.addDays(-3));
    config(QStringLiteral("[otherInfo]\nawoke=0\nDay=1\n"));
    m_main->show();
    m_main->reminderTimer->setInterval(10);
    int shown = 0;
    QStringList due, overdue;
    QString focused;
    std::function<void()> watch;
    watch = [&] {
        if (auto *w = qobject_cast<TFrm_Awoke *>(QApplication::activeModalWidget())) {
            ++shown;
            due = subjects(child<Dataset>(w, "Qry_Awoke"));
            overdue = overdueShown(w);
            // The name of the widget holding focus while the window is open.
            focused = w->focusWidget() ? w->focusWidget()->objectName() : QString();
            QTest::mouseClick(child<QPushButton>(w, "Btn_Exit"), Qt::LeftButton);
            return;
        }
        QTimer::singleShot(5, this, watch);
    };
    QTimer::singleShot(0, this, watch);
    m_main->reminderTimer->start();
    QTRY_COMPARE(shown, 1);
    QCOMPARE(due, Texts{});
    QCOMPARE(overdue, Texts{"三天前 3"});
    // The window starts on the overdue list.
    QCOMPARE(focused, QStringLiteral("overdueGrid"));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(!m_main->reminderTimer->isActive());
    // Switched off, nothing opens, overdue reminders or not (a window that did open would
    // be counted and closed).
    config(QStringLiteral("[otherInfo]\nawoke=1\nDay=1\n"));
    int polls = 0;
    std::function<void()> closeAny;
    // Polls twenty times, closing and counting any reminders window that opens.
    closeAny = [&] {
        if (auto *w = qobject_cast<TFrm_Awoke *>(QApplication::activeModalWidget())) {
            ++shown;
            w->reject();
        }
        if (++polls < 20)
            QTimer::singleShot(5, this, closeAny);
    };
    QTimer::singleShot(0, this, closeAny);
    m_main->reminderTimer->start();
    // After all polls still only the first opening; the timer is still running and is stopped by
    // hand so it cannot fire later.
    QTRY_COMPARE(polls, 20);
    QCOMPARE(shown, 1);
    QVERIFY(m_main->reminderTimer->isActive());
    m_main->reminderTimer->stop();
}

// Tab reaches the overdue list and its buttons in reading order; the accelerators press
// them; every grid, input and button has a name for a screen reader.
void TestActivityLog::overdueKeyboardAndNames()
{
    const QDate today(2026, 12, 14);
    Today::Override clock(today);
    addReminder(QStringLiteral("五天前"), QStringLiteral("张三"), true, today.addDays(-5));
    addReminder(QStringLiteral("三天前"), QStringLiteral("张三"), true, today.addDays(-3));
    config(QStringLiteral("[otherInfo]\nawoke=0\nDay=1\n"));
    auto w = reminders();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // The tab order from the reminder grid through every input and button of the window.
    QCOMPARE(tabChain(child<DataGrid>(w, "reminderGrid")),
             (Texts{"reminderGrid", "overdueGrid", "stopRemindingButton", "rescheduleButton", "overdueDaysSpin",
                    "showAtStartCheck", "Edit_Day", "Btn_Refresh", "Btn_Print", "Btn_Exit"}));
    QCOMPARE(child<QLabel>(w, "overdueDaysLabel")->buddy(), child<QSpinBox>(w, "overdueDaysSpin"));
    // Each of these must expose a non-empty accessible name.
    for (const char *name : {"reminderGrid", "overdueGrid", "overdueDaysSpin", "stopRemindingButton", "rescheduleButton"}) {
        QWidget *widget = child<QWidget>(w, name);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        QVERIFY2(face && !face->text(QAccessible::Name).trimmed().isEmpty(), name);
    }
    QCOMPARE(child<QWidget>(w, "overdueGrid")->accessibleName(), QStringLiteral("已过期的提醒"));

    // Alt+N on the current row (the first after showing).
    child<DataGrid>(w, "overdueGrid")->setFocus();
    QTest::keyClick(w.get(), Qt::Key_N, Qt::AltModifier); // the button clicks after its press shows
    QTRY_COMPARE(overdueShown(w.get()), Texts{"三天前 3"});
    // Alt+D asks the date.
    int asked = 0;
    // The question answers an invalid date, so only the asking is counted.
    w->rescheduleDialog = [&](const QDate &, const QString &) { ++asked; return QDate(); };
    QTest::keyClick(w.get(), Qt::Key_D, Qt::AltModifier);
    QTRY_COMPARE(asked, 1);
    QCOMPARE(child<QPushButton>(w, "stopRemindingButton")->text(), QStringLiteral("不再提醒(&N)"));
    QCOMPARE(child<QPushButton>(w, "rescheduleButton")->text(), QStringLiteral("改期(&D)..."));
}

// ------------------------------------------------------------------ screenshots

void TestActivityLog::screenshots()
{
    // Runs only when the screenshot folder variable is set.
    const QString folder = qEnvironmentVariable("KEHU_SCREENSHOTS");
    if (folder.isEmpty())
        QSKIP("KEHU_SCREENSHOTS not set");
    addSchedule(QStringLiteral("回访华信"), QStringLiteral("张三"), true, 1);
    addSchedule(QStringLiteral("报价跟进"), QStringLiteral("张三"), true, 1);
    config(QStringLiteral("[otherInfo]\nawoke=0\nDay=1\n"));

    m_main->resize(1000, 600);
    m_main->show();
    TFrm_Daily *list = openList();
    list->parentWidget()->resize(760, 360);
    // The short wait lets layout and painting finish before the grab.
    QTest::qWait(50);
    QVERIFY(m_main->grab().save(QDir(folder).filePath(QStringLiteral("daily_list.png"))));

    // The newest own entry is made current for the editor screenshot.
    m_data->activities().diary()->setCurrentRow(2);
    auto edit = editor(EditorMode::Edit);
    QTest::qWait(50);
    QVERIFY(edit->grab().save(QDir(folder).filePath(QStringLiteral("daily_editor.png"))));
    auto add = editor(EditorMode::Add);
    QTest::qWait(50);
    QVERIFY(add->grab().save(QDir(folder).filePath(QStringLiteral("daily_editor_add.png"))));

    auto w = reminders();
    QTest::qWait(50);
    QVERIFY(w->grab().save(QDir(folder).filePath(QStringLiteral("reminders.png"))));
    w->close();

    // Overdue reminders of customers with long names, after a holiday; the window as it
    // opens and filling a 1366x768 screen.
    const QDate today = QDate::currentDate();
    addReminder(QStringLiteral("春节前约定的年度合同续签回访"), QStringLiteral("张三"), true, today.addDays(-12),
                QStringLiteral("北京华信科技股份有限公司第二分公司（海淀区中关村软件园）"));
    addReminder(QStringLiteral("寄送样品"), QStringLiteral("张三"), true, today.addDays(-5),
                QStringLiteral("深圳市新世纪国际贸易有限责任公司"));
    addReminder(QStringLiteral("报价跟进"), QStringLiteral("张三"), true, today.addDays(-3),
                QStringLiteral("内蒙古自治区呼和浩特市东方草原乳业集团有限公司"));
    addReminder(QStringLiteral("电话确认到货"), QStringLiteral("张三"), true, today.addDays(-1),
                QStringLiteral("上海浦东新区陆家嘴金融贸易区信息咨询服务中心"));
    auto overdue = reminders();
    QTest::qWait(50);
    QVERIFY(overdue->grab().save(QDir(folder).filePath(QStringLiteral("reminders_overdue.png"))));
    overdue->resize(1366, 768);
    QTest::qWait(50);
    QVERIFY(overdue->grab().save(QDir(folder).filePath(QStringLiteral("reminders_overdue_1366.png"))));
    // The date question is built directly with the description in the form rescheduleMovesReminder
    // checks.
    TFrm_Reschedule ask(today, QStringLiteral("北京华信科技股份有限公司第二分公司（海淀区中关村软件园）：春节前约定的年度合同续签回访"
                                              "（原定 %1 提醒，已过期 12 天）").arg(today.addDays(-12).toString(Qt::ISODate)),
                        overdue.get());
    ask.show();
    QTest::qWait(50);
    QVERIFY(ask.grab().save(QDir(folder).filePath(QStringLiteral("reminders_reschedule.png"))));
}

// QTEST_MAIN creates the application object and runs every test slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestActivityLog)
#include "tst_activitylog.moc"
