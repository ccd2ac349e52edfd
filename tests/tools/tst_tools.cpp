/*
 * Drives the lookup lists window and the company information dialog through their widgets against
 * the fixture database, then checks the stored rows, the shared datasets of the data module and
 * the messages the scripted message layer recorded. init builds a fresh WindowFixture before every
 * test function and registers the tool commands on its main window, and cleanup drops it, so each
 * test starts from the delivered data and nothing one test writes reaches the next. Tests read the
 * window's state through the one lookup query the data module shares and compare it with direct
 * reads made through names, count and scalar. Each data-driven test takes its rows from the *_data
 * function of the same name.
 */
#include "TestQueries.h"
#include "ModalDialogs.h"
#include "FocusChain.h"
#include "WindowFixture.h"
#include "data/TFrm_Data.h"
#include "main/TFrm_Main.h"
#include "store/Connection.h"
#include "store/SqlText.h"
#include "tools/TFrm_Other.h"
#include "tools/TFrm_Softinfo.h"
#include "tools/ToolCommands.h"
#include "ui/DataGrid.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

// The lookup lists window and the company information dialog, driven as an operator
// would on the delivered database.
class TestTools : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void commandsOpenModalWindows_data();
    void commandsOpenModalWindows();

    void otherShowsCountriesFirst();
    void otherPages_data();
    void otherPages();
    void otherAddStoresEmptyValueAtOnce_data();
    void otherAddStoresEmptyValueAtOnce();
    void otherTypedValueStoredOnLeavingRow();
    void otherValueBeingTypedStoredOnClose_data();
    void otherValueBeingTypedStoredOnClose();
    void otherValueStoredOnPageChange();
    void otherEmptyAndDuplicateValuesStored();
    void otherDeleteAsks_data();
    void otherDeleteAsks();
    void otherDeleteLeavesCustomersAlone();
    void otherDeleteOnEmptyListAsksNothing();
    void otherFailedWriteOnCloseKeepsWindowOpen();

    void companyShowsInfoRow();
    void companyTabOrder();
    void companySave_data();
    void companySave();
    void companyCreatesRowInEmptyTable();
    void companyExitChangesNothing();
    void companyFailedSaveStaysOpen();
    void companyLongTextCut();

    void screenshots();

private:
    // Runs start(); when it opens a modal dialog, act() works on it and the dialog is closed.
    // Returns the class name of the dialog opened, empty when none was.
    QString whenModal(const std::function<void()> &start, const std::function<void(QWidget *)> &act = {});
    std::unique_ptr<TFrm_Other> openOther();
    std::unique_ptr<TFrm_Softinfo> openCompany();
    QStringList names(const QString &sql) const;
    QStringList gridNames() const;
    static QLineEdit *typeInto(DataGrid *grid, int row, const QString &text);

    // Owns the database, the data module and the main window for one test; recreated in init.
    std::unique_ptr<WindowFixture> m_fixture;
    // Non-owning pointers into m_fixture, valid only between init and cleanup of the same test.
    TFrm_Data *m_data = nullptr;
    TFrm_Main *m_main = nullptr;
    ScriptedMessages *m_messages = nullptr;
};

void TestTools::init()
{
    // A new fixture per test function keeps the database changes of one test out of the next.
    m_fixture = std::make_unique<WindowFixture>();
    m_data = m_fixture->data.get();
    m_main = m_fixture->main.get();
    m_messages = &m_fixture->messages;
    // Registered after the main window exists, so runHandler can find handlers such as M_Other and
    // M_Company.
    installToolCommands(m_main);
}

void TestTools::cleanup()
{
    // Destroys the windows and the database; m_data, m_main and m_messages dangle until the next
    // init sets them again.
    m_fixture.reset();
}

QString TestTools::whenModal(const std::function<void()> &start, const std::function<void(QWidget *)> &act)
{
    // Forwards to the free helper of the same name; the default act is an empty function, for
    // callers that only want the class name of the dialog.
    return ::whenModal(start, act);
}

std::unique_ptr<TFrm_Other> TestTools::openOther()
{
    // m_main is both the window's main-window argument and its Qt parent. The unique_ptr deletes
    // the window when the test ends, before cleanup, and deleting a QObject takes it out of its
    // parent's children, so it is not deleted twice.
    auto window = std::make_unique<TFrm_Other>(m_main, m_main);
    // show rather than exec keeps the window non-modal, so the test keeps control; modal opening
    // is checked only through the commands.
    window->show();
    return window;
}

std::unique_ptr<TFrm_Softinfo> TestTools::openCompany()
{
    auto dialog = std::make_unique<TFrm_Softinfo>(m_main, m_main);
    dialog->show();
    return dialog;
}

QStringList TestTools::names(const QString &sql) const
{
    QStringList result;
    // A separate Dataset on the fixture's connection reads what is stored, independent of what the
    // shared lookup query holds. Values come back in the statement's order, so an "order by id
    // limit 1" statement yields a one-element list.
    Dataset rows(m_fixture->db());
    rows.setSql(sql);
    rows.open();
    for (int row = 0; row < rows.recordCount(); ++row)
        result.append(rows.value(row, 0).toString());
    return result;
}

// The values the shared query holds, in grid order.
QStringList TestTools::gridNames() const
{
    QStringList result;
    // Every page of the lookup window points this one query at its own table, so this reads the
    // page shown now.
    Dataset *q = m_data->company().lookupValues();
    for (int row = 0; row < q->recordCount(); ++row)
        result.append(q->value(row, q->fieldIndex(QStringLiteral("Name"))).toString());
    return result;
}

// Opens the cell editor of the Name column in a row and types the text, leaving the
// editor open as an operator who has not yet left the cell.
QLineEdit *TestTools::typeInto(DataGrid *grid, int row, const QString &text)
{
    // The Name column is found through its field, not by position.
    const QModelIndex cell = grid->model()->index(row, grid->columnOfField(QStringLiteral("Name")));
    grid->setCurrentIndex(cell);
    // indexWidget returns the open editor for the cell; it is null when no editor opened, and
    // callers wrap this helper in QVERIFY to catch that.
    grid->edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(cell));
    // setText does not commit, so the model and the database still hold the old value until the
    // editor is committed by leaving the cell, changing page, adding or closing.
    if (editor)
        editor->setText(text);
    return editor;
}

// --- commands

void TestTools::commandsOpenModalWindows_data()
{
    // Each row names a command handler, the dialog class it must open and that dialog's caption;
    // two handlers open the same company dialog.
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::newRow("M_Other") << "M_Other" << "TFrm_Other" << "其它管理";
    QTest::newRow("M_Company") << "M_Company" << "TFrm_Softinfo" << "公司信息";
    QTest::newRow("Sys_Company") << "Sys_Company" << "TFrm_Softinfo" << "公司信息";
}

void TestTools::commandsOpenModalWindows()
{
    QFETCH(QString, handler);
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QString title;
    bool modal = false;
    // The handler runs inside start so that the modal dialog it opens is caught by whenModal;
    // title and modality are copied out in act because the dialog is closed and gone once
    // whenModal returns.
    const QString opened = whenModal([&] { QVERIFY(m_main->runHandler(handler)); },
                                     [&](QWidget *dialog) {
                                         title = dialog->windowTitle();
                                         modal = dialog->isModal();
                                     });
    QCOMPARE(opened, window);
    QCOMPARE(title, caption);
    QVERIFY(modal);
    QVERIFY(m_main->findChildren<QDialog *>().isEmpty()); // destroyed when closed
    // The command path shows no message box of its own.
    QVERIFY(m_messages->shown.isEmpty());
}

// --- lookup lists

void TestTools::otherShowsCountriesFirst()
{
    auto w = openOther();
    QCOMPARE(w->windowTitle(), QStringLiteral("其它管理"));
    QCOMPARE(child<QToolButton>(w, "addButton")->text(), QStringLiteral("添加"));
    QCOMPARE(child<QToolButton>(w, "deleteButton")->text(), QStringLiteral("删除"));
    QCOMPARE(child<QToolButton>(w, "exitButton")->text(), QStringLiteral("  退出  "));
    QStringList tabs;
    for (int i = 0; i < child<QTabWidget>(w, "pages")->count(); ++i)
        tabs.append(child<QTabWidget>(w, "pages")->tabText(i));
    // Tab texts are compared exactly, including their uneven surrounding blanks.
    QCOMPARE(tabs, (QStringList{QStringLiteral(" 国家 "), QStringLiteral(" 职位"), QStringLiteral("部门"),
                                QStringLiteral("客户来源"), QStringLiteral("客户类型"), QStringLiteral("计量单位")}));
    QCOMPARE(child<QTabWidget>(w, "pages")->currentWidget(), child<QWidget>(w, "TS_Country"));
    QVERIFY(child<QWidget>(w, "TS_Country")->isAncestorOf(child<DataGrid>(w, "countryGrid")));
    QCOMPARE(child<DataGrid>(w, "countryGrid")->columnFields(), QStringList{QStringLiteral("Name")});
    QCOMPARE(child<DataGrid>(w, "countryGrid")->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
    QCOMPARE(child<DataGrid>(w, "countryGrid")->columnWidth(0), 200);
    // Opening the window points the shared query at the country table before any page is chosen.
    QCOMPARE(m_data->company().lookupValues()->sql(), QStringLiteral("select * from Dict_Country"));
    // The grid lists exactly the stored values, in the same order.
    QCOMPARE(gridNames(), names(QStringLiteral("select name from Dict_Country")));
    QVERIFY(gridNames().contains(QStringLiteral("中国")));
}

void TestTools::otherPages_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("stored");
    QTest::newRow("job titles") << 1 << "positionGrid" << "select * from Dict_Zw" << "select name from Dict_Zw";
    QTest::newRow("departments") << 2 << "departmentGrid" << "select * from Dict_department" << "select name from Dict_department";
    QTest::newRow("customer sources") << 3 << "sourceGrid" << "select * from Dict_custfrom" << "select name from Dict_CustFrom";
    QTest::newRow("customer types") << 4 << "typeGrid" << "select * from Dict_custType" << "select name from Dict_CustType";
    // Units live in T_Other beside other categories, so that page filters on cataid. The stored
    // statements are only executed, so their spelling need not match the window's.
    QTest::newRow("units") << 5 << "unitGrid" << "select * from T_other where cataid='Units'"
                           << "select Name from T_Other where Cataid='Units'";
    QTest::newRow("back to countries") << 0 << "countryGrid" << "select * from Dict_Country" << "select name from Dict_Country";
}

void TestTools::otherPages()
{
    QFETCH(int, page);
    QFETCH(QString, grid);
    QFETCH(QString, statement);
    QFETCH(QString, stored);
    auto w = openOther();
    // QTabWidget signals only on a real change. The window opens on page 0, so for page 0 the test
    // goes to page 1 first and then back, and for any other page it goes to page 0 first; either
    // way the last call reloads the query.
    child<QTabWidget>(w, "pages")->setCurrentIndex(page == 0 ? 1 : 0);
    child<QTabWidget>(w, "pages")->setCurrentIndex(page);
    QCOMPARE(m_data->company().lookupValues()->sql(), statement);
    QCOMPARE(w->currentGrid()->objectName(), grid);
    QCOMPARE(w->currentGrid()->columnFields(), QStringList{QStringLiteral("Name")});
    QCOMPARE(w->currentGrid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
    QCOMPARE(gridNames(), names(stored));
    // T_Other also holds subject rows, which no page of this window may show.
    QVERIFY(!gridNames().contains(QStringLiteral("回访"))); // subjects are not a list of this window
    QVERIFY(m_messages->shown.isEmpty());
}

void TestTools::otherAddStoresEmptyValueAtOnce_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("cataid");
    // cataid is empty for the dictionary tables; only the units row has a category column to
    // check.
    QTest::newRow("countries") << 0 << "Dict_Country" << "";
    QTest::newRow("job titles") << 1 << "Dict_Zw" << "";
    QTest::newRow("departments") << 2 << "Dict_department" << "";
    QTest::newRow("customer sources") << 3 << "Dict_CustFrom" << "";
    QTest::newRow("customer types") << 4 << "Dict_CustType" << "";
    QTest::newRow("units") << 5 << "T_Other" << "Units";
}

// Add, then close without typing: a row with an empty value stays in the list.
void TestTools::otherAddStoresEmptyValueAtOnce()
{
    QFETCH(int, page);
    QFETCH(QString, table);
    QFETCH(QString, cataid);
    // Counted before the window opens, so the increase below is due to the add button alone.
    const int before = m_fixture->count(QStringLiteral("select count(*) from ") + table);
    auto w = openOther();
    child<QTabWidget>(w, "pages")->setCurrentIndex(page);
    const int shown = m_data->company().lookupValues()->recordCount();
    child<QToolButton>(w, "addButton")->click();
    // The new row is written by the click itself, before any typing or closing.
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from ") + table), before + 1);
    QCOMPARE(m_data->company().lookupValues()->recordCount(), shown + 1);
    // Browse state means the insert was posted, not left pending.
    QCOMPARE(m_data->company().lookupValues()->state(), Dataset::State::Browse);
    // The new row is the last one: with 7 rows shown, rows 0 to 6, the current row becomes 7.
    QCOMPARE(w->currentGrid()->currentIndex().row(), shown);
    // The newest row is the one with the highest id; %1 is filled twice below, once for the name
    // and once for the category.
    const QString newest = QStringLiteral("select %1 from ") + table + QStringLiteral(" order by id desc limit 1");
    // An empty text is stored as no value, as every empty text of the program is.
    QCOMPARE(m_fixture->scalar(newest.arg(QStringLiteral("coalesce(Name, '')"))).toString(), QString());
    if (!cataid.isEmpty())
        QCOMPARE(m_fixture->scalar(newest.arg(QStringLiteral("Cataid"))).toString(), cataid);
    child<QToolButton>(w, "exitButton")->click();
    QVERIFY(!w->isVisible());
    // Exactly one empty value after closing: the add left one, and closing wrote no second empty
    // row.
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where coalesce(Name, '')=''")), 1);
    QVERIFY(m_messages->shown.isEmpty());
}

void TestTools::otherTypedValueStoredOnLeavingRow()
{
    auto w = openOther();
    QAbstractItemModel *model = child<DataGrid>(w, "countryGrid")->model();
    // The value is set on the model without an editor; it stays pending while row 1 is current.
    child<DataGrid>(w, "countryGrid")->setCurrentIndex(model->index(1, 0));
    QVERIFY(model->setData(model->index(1, 0), QStringLiteral("美利坚"), Qt::EditRole));
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from Dict_Country where name='美利坚'")), 0);
    child<DataGrid>(w, "countryGrid")->setCurrentIndex(model->index(2, 0)); // leaves the row
    // Moving the current index to row 2 posts the pending change of row 1.
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from Dict_Country where name='美利坚'")), 1);
    // The value row 1 held before is gone, so the write changed that row rather than adding one.
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from Dict_Country where name='美国'")), 0);
}

void TestTools::otherValueBeingTypedStoredOnClose_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // The quote row checks that an apostrophe reaches the table intact; the blanks row checks that
    // this window, unlike the company dialog, keeps leading and trailing blanks.
    QTest::newRow("plain") << "箱装" << "箱装";
    QTest::newRow("quote") << "O'Neil 规格" << "O'Neil 规格";
    QTest::newRow("blanks kept as typed") << "  卷  " << "  卷  ";
}

// A value typed into the new row and not yet left is written when the window closes.
void TestTools::otherValueBeingTypedStoredOnClose()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    auto w = openOther();
    child<QTabWidget>(w, "pages")->setCurrentWidget(child<QWidget>(w, "TS_Units"));
    child<QToolButton>(w, "addButton")->click();
    // recordCount - 1 is the row the add button just appended.
    QVERIFY(typeInto(child<DataGrid>(w, "unitGrid"), m_data->company().lookupValues()->recordCount() - 1, typed));
    child<QToolButton>(w, "exitButton")->click();
    QVERIFY(!w->isVisible());
    // SqlText::quoted builds the literal for the check, so a value with an apostrophe still gives
    // a valid statement.
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_Other where Cataid='Units' and Name=")
                              + SqlText::quoted(stored)),
             1);
    // No empty value remains in any category: the row the add created received the typed text
    // rather than staying empty beside it.
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_Other where coalesce(Name, '')=''")), 0);
    QCOMPARE(m_data->company().lookupValues()->state(), Dataset::State::Browse);
    QVERIFY(m_messages->shown.isEmpty());
}

void TestTools::otherValueStoredOnPageChange()
{
    auto w = openOther();
    child<QTabWidget>(w, "pages")->setCurrentWidget(child<QWidget>(w, "TS_Zw"));
    // Row 0 of the job titles is edited and its editor left open.
    QVERIFY(typeInto(child<DataGrid>(w, "positionGrid"), 0, QStringLiteral("首席执行官")));
    // The typed text has to be written before the shared query is pointed at the departments
    // table, as the two checks below confirm.
    child<QTabWidget>(w, "pages")->setCurrentWidget(child<QWidget>(w, "TS_Depart"));
    QCOMPARE(m_data->company().lookupValues()->sql(), QStringLiteral("select * from Dict_department"));
    QCOMPARE(names(QStringLiteral("select name from Dict_Zw order by id limit 1")), QStringList{QStringLiteral("首席执行官")});
    QVERIFY(m_messages->shown.isEmpty());
}

void TestTools::otherEmptyAndDuplicateValuesStored()
{
    auto w = openOther();
    child<QTabWidget>(w, "pages")->setCurrentWidget(child<QWidget>(w, "TS_CustType"));
    const int before = m_fixture->count(QStringLiteral("select count(*) from Dict_CustType"));
    // The first value already stored is typed again, to show that no uniqueness check stops it.
    const QString existing = gridNames().first();
    child<QToolButton>(w, "addButton")->click();
    QVERIFY(typeInto(child<DataGrid>(w, "typeGrid"), m_data->company().lookupValues()->recordCount() - 1, existing));
    // Pressing add with the editor still open commits the first new row before appending the
    // second.
    child<QToolButton>(w, "addButton")->click(); // the second new row stays empty
    child<QToolButton>(w, "exitButton")->click();
    // Two rows were added: with 5 types before there are 7 after, the duplicated name appears
    // twice and one row is empty.
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from Dict_CustType")), before + 2);
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from Dict_CustType where name=") + SqlText::quoted(existing)), 2);
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from Dict_CustType where coalesce(name, '')=''")), 1);
    QVERIFY(m_messages->shown.isEmpty());
}

void TestTools::otherDeleteAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("yes") << int(Msg::Answer::Yes) << true;
    QTest::newRow("no") << int(Msg::Answer::No) << false;
}

void TestTools::otherDeleteAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    auto w = openOther();
    child<QTabWidget>(w, "pages")->setCurrentWidget(child<QWidget>(w, "TS_Units"));
    const QStringList before = gridNames();
    // Row 1 becomes current, so the delete acts on the second value listed.
    child<DataGrid>(w, "unitGrid")->setCurrentIndex(child<DataGrid>(w, "unitGrid")->model()->index(1, 0));
    const QString target = before.at(1);
    // The answer is set before the click, because the confirmation is asked during it.
    m_messages->answer(Msg::Answer(answer));
    child<QToolButton>(w, "deleteButton")->click();
    QCOMPARE(m_messages->shown.size(), 1);
    const Msg::Record &asked = m_messages->last();
    QCOMPARE(asked.kind, Msg::Kind::Box);
    QCOMPARE(asked.text, QStringLiteral("您确定要删除这条记录吗？"));
    QCOMPARE(asked.title, QStringLiteral("删除记录"));
    QCOMPARE(asked.icon, Msg::Icon::Information);
    QCOMPARE(asked.buttons, Msg::Buttons::YesNoDefaultNo); // Enter never deletes
    const int left = m_fixture->count(QStringLiteral("select count(*) from T_Other where Cataid='Units' and Name=")
                                      + SqlText::quoted(target));
    // The value is gone only when the operator answered Yes.
    QCOMPARE(left, deleted ? 0 : 1);
    QStringList expected = before;
    if (deleted)
        expected.removeAt(1);
    // The grid drops exactly the deleted row and keeps the others in order; on No it is unchanged.
    QCOMPARE(gridNames(), expected);
    // Subject rows sharing T_Other keep their count whatever the answer.
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_Other where Cataid='subject'")), 8);
}

// Deleting a value does not touch the records that carry it.
void TestTools::otherDeleteLeavesCustomersAlone()
{
    // A customer is stored that carries a country name as plain text.
    m_fixture->db()->exec(QStringLiteral("insert into custom (CustCode, Company, Country) values (9001, '环球贸易', '美国')"));
    auto w = openOther();
    // locate makes that value the current row of the shared query, so the delete acts on it
    // without touching the grid.
    QVERIFY(m_data->company().lookupValues()->locate(QStringLiteral("Name"), QStringLiteral("美国")));
    m_messages->answer(Msg::Answer::Yes);
    child<QToolButton>(w, "deleteButton")->click();
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from Dict_Country where name='美国'")), 0);
    // The customer keeps the deleted name; nothing cascades from the list to customer records.
    QCOMPARE(m_fixture->scalar(QStringLiteral("select Country from custom where CustCode=9001")).toString(), QStringLiteral("美国"));
}

void TestTools::otherDeleteOnEmptyListAsksNothing()
{
    // The department table is emptied before the window opens, so that page loads no rows.
    m_fixture->db()->exec(QStringLiteral("delete from Dict_department"));
    auto w = openOther();
    child<QTabWidget>(w, "pages")->setCurrentWidget(child<QWidget>(w, "TS_Depart"));
    QCOMPARE(m_data->company().lookupValues()->recordCount(), 0);
    // With no current row, delete asks nothing and does nothing.
    child<QToolButton>(w, "deleteButton")->click();
    QVERIFY(m_messages->shown.isEmpty());
    QVERIFY(w->isVisible());
}

// The table refuses the change: the error is reported, the window stays open with the
// stored value, and closing again works.
void TestTools::otherFailedWriteOnCloseKeepsWindowOpen()
{
    // The trigger statement below is written for the embedded database, so the test is skipped
    // when the fixture runs against a server.
    SKIP_ON_SERVER(*m_fixture, "a trigger refuses the save");
    // Any update of the country table aborts with a known text, which the error report must carry.
    m_fixture->db()->exec(QStringLiteral("create trigger refuse before update on Dict_Country begin "
                                         "select raise(abort, '国家列表已锁定'); end"));
    auto w = openOther();
    const QString first = gridNames().first();
    QVERIFY(typeInto(child<DataGrid>(w, "countryGrid"), 0, QStringLiteral("无名国")));
    child<QToolButton>(w, "exitButton")->click();
    // The failed write on close keeps the window open.
    QVERIFY(w->isVisible());
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->last().kind, Msg::Kind::ErrorReport);
    QVERIFY2(m_messages->last().text.contains(QStringLiteral("国家列表已锁定")), qPrintable(m_messages->last().text));
    // The pending edit is cancelled: the query is back in Browse and the first row shows its
    // stored value again.
    QCOMPARE(m_data->company().lookupValues()->state(), Dataset::State::Browse);
    QCOMPARE(gridNames().first(), first);
    // Nothing is pending any more, so the second exit closes without another message; the count
    // stays at 1.
    child<QToolButton>(w, "exitButton")->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(names(QStringLiteral("select name from Dict_Country order by id limit 1")), QStringList{first});
}

// --- company information

void TestTools::companyShowsInfoRow()
{
    auto d = openCompany();
    QCOMPARE(d->windowTitle(), QStringLiteral("公司信息"));
    QCOMPARE(child<QPushButton>(d, "btn_ok")->text(), QStringLiteral("确定(&Y)"));
    QCOMPARE(child<QPushButton>(d, "btn_exit")->text(), QStringLiteral("退出(&E)"));
    QVERIFY(child<QPushButton>(d, "btn_ok")->isDefault());
    // Each entry pairs an input's object name with its label text and the info column it shows.
    struct Expected { const char *input; const char *label; const char *column; };
    const Expected rows[] = {
        {"Edit_name", "公司名称：", "Company"}, {"Edit_user", "联系人：", "Regname"},
        {"Edit_address", "通讯地址：", "Address"}, {"Edit_zip", "邮政编码：", "Postcode"},
        {"Edit_tel", "电话：", "tel"}, {"Edit_fax", "传真：", "fax"},
    };
    const auto labels = d->findChildren<QLabel *>();
    // Six labels, one per input, so a label whose buddy is wrong or missing cannot hide among
    // extras.
    QCOMPARE(labels.size(), 6);
    for (const Expected &row : rows) {
        auto *input = d->findChild<QLineEdit *>(QString::fromLatin1(row.input));
        QVERIFY2(input, row.input);
        QLabel *label = nullptr;
        // Labels are matched through their buddy rather than by name, so the label-to-input link
        // itself is checked; when several match, the last one found is used.
        for (QLabel *candidate : labels)
            if (candidate->buddy() == input)
                label = candidate;
        QVERIFY2(label, row.input);
        QCOMPARE(label->text(), QString::fromUtf8(row.label));
        // Each input shows the matching column of the one info row.
        QCOMPARE(input->text(), m_fixture->scalar(QStringLiteral("select %1 from info").arg(QString::fromLatin1(row.column))).toString());
    }
    QCOMPARE(child<QLineEdit>(d, "Edit_name")->text(), QStringLiteral("北京华信科技有限公司"));
}

void TestTools::companyTabOrder()
{
    auto d = openCompany();
    // The focus chain is read only once the dialog is the active window.
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    QCOMPARE(tabChain(child<QLineEdit>(d, "Edit_name")),
             (QStringList{"Edit_name", "Edit_user", "Edit_address", "Edit_zip", "Edit_tel", "Edit_fax", "btn_ok", "btn_exit"}));
}

void TestTools::companySave_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("new values, blanks trimmed")
        << QStringList{QStringLiteral("  上海远东贸易有限公司 "), QStringLiteral(" 李明"), QStringLiteral("上海市浦东新区 世纪大道 8 号  "),
                       QStringLiteral("200120"), QStringLiteral(" 021-5888 0001 "), QStringLiteral("021-58880002")}
        << QStringList{QStringLiteral("上海远东贸易有限公司"), QStringLiteral("李明"), QStringLiteral("上海市浦东新区 世纪大道 8 号"),
                       QStringLiteral("200120"), QStringLiteral("021-5888 0001"), QStringLiteral("021-58880002")};
    // Inputs holding only blanks are stored as no value, which reads back as an empty string.
    QTest::newRow("every input empty") << QStringList(6, QStringLiteral("   ")) << QStringList(6, QString());
    QTest::newRow("quote in a name") << QStringList{QStringLiteral("O'Neil 贸易"), QString(), QString(), QString(), QString(), QString()}
                                     << QStringList{QStringLiteral("O'Neil 贸易"), QString(), QString(), QString(), QString(), QString()};
}

void TestTools::companySave()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, stored);
    auto d = openCompany();
    const QList<QLineEdit *> inputs{child<QLineEdit>(d, "Edit_name"), child<QLineEdit>(d, "Edit_user"), child<QLineEdit>(d, "Edit_address"), child<QLineEdit>(d, "Edit_zip"), child<QLineEdit>(d, "Edit_tel"), child<QLineEdit>(d, "Edit_fax")};
    // The typed values are listed in input order, which is also the order of the columns checked
    // below.
    for (int i = 0; i < inputs.size(); ++i)
        inputs[i]->setText(typed.at(i));
    child<QPushButton>(d, "btn_ok")->click();
    // A successful save shows exactly one plain note and closes the dialog as accepted.
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->last().kind, Msg::Kind::Plain);
    QCOMPARE(m_messages->last().title, QStringLiteral("客户管理系统"));
    QCOMPARE(m_messages->last().text, QStringLiteral("修改成功!"));
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Accepted));
    // Still one row: the save updated the existing info row rather than adding one.
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from info")), 1);
    const QStringList columns{QStringLiteral("Company"), QStringLiteral("Regname"), QStringLiteral("Address"),
                              QStringLiteral("Postcode"), QStringLiteral("tel"), QStringLiteral("fax")};
    for (int i = 0; i < columns.size(); ++i) {
        const QVariant value = m_fixture->scalar(QStringLiteral("select %1 from info").arg(columns.at(i)));
        QCOMPARE(value.toString(), stored.at(i));
        // The data module's info dataset holds the saved values too, without being reopened here.
        QCOMPARE(m_data->company().info()->text(columns.at(i)), stored.at(i)); // the shared row shows it too
    }
    // Columns the dialog does not show keep what they held.
    QCOMPARE(m_fixture->scalar(QStringLiteral("select Version from info")).toString(), QStringLiteral("1.0"));
    QCOMPARE(m_fixture->scalar(QStringLiteral("select name from info")).toString(), QString());

    // A new dialog reads the shared info row, so it shows the saved name.
    auto again = openCompany(); // the next opening shows what was stored
    QCOMPARE(child<QLineEdit>(again, "Edit_name")->text(), stored.at(0));
}

void TestTools::companyCreatesRowInEmptyTable()
{
    // The info table is emptied, then the shared dataset is reopened so the dialog sees no row.
    m_fixture->db()->exec(QStringLiteral("delete from info"));
    runQuery(m_data->company().info(), QStringLiteral("select * from info"));
    auto d = openCompany();
    // With no row, the inputs start empty.
    QCOMPARE(child<QLineEdit>(d, "Edit_name")->text(), QString());
    child<QLineEdit>(d, "Edit_name")->setText(QStringLiteral("新公司"));
    child<QLineEdit>(d, "Edit_tel")->setText(QStringLiteral("123"));
    child<QPushButton>(d, "btn_ok")->click();
    // texts lists every message shown; here only the success note.
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("修改成功!")});
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from info")), 1);
    QCOMPARE(m_fixture->scalar(QStringLiteral("select Company from info")).toString(), QStringLiteral("新公司"));
    QCOMPARE(m_fixture->scalar(QStringLiteral("select tel from info")).toString(), QStringLiteral("123"));

    auto second = openCompany(); // a second save changes the row made, adds none
    child<QLineEdit>(second, "Edit_name")->setText(QStringLiteral("新公司二"));
    child<QPushButton>(second, "btn_ok")->click();
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from info")), 1);
    QCOMPARE(m_fixture->scalar(QStringLiteral("select Company from info")).toString(), QStringLiteral("新公司二"));
}

void TestTools::companyExitChangesNothing()
{
    auto d = openCompany();
    child<QLineEdit>(d, "Edit_name")->setText(QStringLiteral("不保存"));
    // What was typed goes only when the operator says so.
    m_messages->answer(Msg::Answer::Yes);
    child<QPushButton>(d, "btn_exit")->click();
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("放弃所做的修改吗？")});
    QCOMPARE(m_fixture->scalar(QStringLiteral("select Company from info")).toString(), QStringLiteral("北京华信科技有限公司"));
    // Nothing is left pending in the shared info dataset after discarding.
    QCOMPARE(m_data->company().info()->state(), Dataset::State::Browse);
}

void TestTools::companyFailedSaveStaysOpen()
{
    SKIP_ON_SERVER(*m_fixture, "a trigger refuses the save");
    // Any update of info aborts with a known text, which must appear in the error report.
    m_fixture->db()->exec(QStringLiteral("create trigger refuse before update on info begin "
                                         "select raise(abort, '公司信息已锁定'); end"));
    auto d = openCompany();
    child<QLineEdit>(d, "Edit_name")->setText(QStringLiteral("改不了"));
    child<QPushButton>(d, "btn_ok")->click();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->last().kind, Msg::Kind::ErrorReport);
    QVERIFY2(m_messages->last().text.contains(QStringLiteral("公司信息已锁定")), qPrintable(m_messages->last().text));
    QVERIFY(d->isVisible());
    // The dialog keeps the typed text so the operator can save again.
    QCOMPARE(child<QLineEdit>(d, "Edit_name")->text(), QStringLiteral("改不了"));
    QCOMPARE(m_data->company().info()->state(), Dataset::State::Browse);
    // The shared row returns to the stored value and to Browse state after the refused save.
    QCOMPARE(m_data->company().info()->text(QStringLiteral("Company")), QStringLiteral("北京华信科技有限公司"));

    m_fixture->db()->exec(QStringLiteral("drop trigger refuse"));
    child<QPushButton>(d, "btn_ok")->click(); // the same inputs save once the table takes them
    QCOMPARE(m_messages->last().text, QStringLiteral("修改成功!"));
    QCOMPARE(m_fixture->scalar(QStringLiteral("select Company from info")).toString(), QStringLiteral("改不了"));
}

// Text longer than the column holds cannot be entered: 50 characters, 20 for the contact.
void TestTools::companyLongTextCut()
{
    auto d = openCompany();
    // 60 copies of one character and 25 letters go in; 50 and 20 come out, so the cut counts
    // characters, not bytes.
    child<QLineEdit>(d, "Edit_name")->setText(QString(60, QChar(0x957f)));
    child<QLineEdit>(d, "Edit_user")->setText(QString(25, QLatin1Char('a')));
    child<QPushButton>(d, "btn_ok")->click();
    QCOMPARE(m_fixture->scalar(QStringLiteral("select Company from info")).toString(), QString(50, QChar(0x957f)));
    QCOMPARE(m_fixture->scalar(QStringLiteral("select Regname from info")).toString(), QString(20, QLatin1Char('a')));
}

// With KEHU_SCREENSHOTS set to a folder, the windows are saved there.
void TestTools::screenshots()
{
    // An unset or empty variable skips the test rather than failing it.
    const QString folder = qEnvironmentVariable("KEHU_SCREENSHOTS");
    if (folder.isEmpty())
        QSKIP("KEHU_SCREENSHOTS not set");
    const QDir dir(folder);
    auto w = openOther();
    // The short wait lets the window paint before grab renders it.
    QTest::qWait(50);
    QVERIFY(w->grab().save(dir.filePath(QStringLiteral("tools_other_countries.png"))));
    child<QTabWidget>(w, "pages")->setCurrentWidget(child<QWidget>(w, "TS_Units"));
    // A new empty unit row is added so the shot shows the grid while editing.
    child<QToolButton>(w, "addButton")->click();
    QTest::qWait(50);
    QVERIFY(w->grab().save(dir.filePath(QStringLiteral("tools_other_units.png"))));
    // Closing the lookup window before the company dialog opens keeps the two windows from being
    // up at the same time.
    w->close();
    auto d = openCompany();
    QTest::qWait(50);
    QVERIFY(d->grab().save(dir.filePath(QStringLiteral("tools_company.png"))));
}

// QTEST_MAIN creates the application and runs each private slot in turn, with init before and
// cleanup after every test function and every data row.
QTEST_MAIN(TestTools)
#include "tst_tools.moc"
