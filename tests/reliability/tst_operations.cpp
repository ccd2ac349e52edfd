// The program's own all-or-nothing operations, run through the windows and commands that
// users run them with, failed at each of their statements in turn: after every failure
// nothing partial is stored and the operator was told.
#include "TestQueries.h"
#include "WindowFixture.h"
#include "customers/TFrm_AddContact.h"
#include "customers/TFrm_AddCust.h"
#include "main/RecordCommands.h"
#include "store/Connection.h"
#include "store/DbError.h"
#include "store/FaultInjection.h"
#include "store/PasswordHash.h"
#include "store/queries/Operators.h"
#include "ui/Guarded.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>

namespace {

// Everything the operations touch, row by row in key order: equal before and after a
// failed operation means nothing partial stayed.
QString snapshot(Connection &c)
{
    // Builds one text of every row of these eight tables, each value followed by '|', so that two
    // snapshots compare equal only when the stored data is unchanged.
    QString all;
    for (const char *table : {"custom", "contact", "T_Schedule", "T_Bill", "T_BillDetail", "T_Goods", "admin",
                              "T_UserAuthority"}) {
        // Rows come sorted by their first column so the same data gives the same text on each run.
        Statement rows(c, QStringLiteral("select * from %1 order by 1").arg(QLatin1String(table)));
        all += QLatin1String(table) + QLatin1Char('\n');
        while (rows.step()) {
            for (int i = 0; i < rows.columnCount(); ++i)
                all += rows.value(i).toString() + QLatin1Char('|');
            all += QLatin1Char('\n');
        }
    }
    return all;
}

// Customer 5 gets two contacts, two schedules, two bills and three bill lines across them, so each
// delete or carry-over operation reaches several dependent rows; customer 6 has none.
void seed(Connection &c)
{
    c.exec(QStringLiteral("insert into custom (CustCode, Company, MainContact, F_User) values "
                          "(5, '华信科技', '王经理', 'Admin'), (6, '东方贸易', '', 'Admin')"));
    c.exec(QStringLiteral("insert into contact (CustCode, Company, ContactName, F_User) values "
                          "(5, '华信科技', '王经理', 'Admin'), (5, '华信科技', '李助理', 'Admin')"));
    c.exec(QStringLiteral("insert into T_Schedule (CustCode, Company, Subject, F_User) values "
                          "('5', '华信科技', '回访', 'Admin'), ('5', '华信科技', '报价', 'Admin')"));
    c.exec(QStringLiteral("insert into T_Bill (BillCode, CustCode, CustName) values ('XS1', 5, '华信科技'), ('XS2', 5, '华信科技')"));
    c.exec(QStringLiteral("insert into T_BillDetail (BillCode, GoodsCode, Number) values ('XS1','G1',1), ('XS2','G1',2), ('XS2','G2',3)"));
    c.exec(QStringLiteral("insert into T_Goods (GoodsCode, GoodsName) values ('G1','打印机'), ('G2','硒鼓')"));
}

// One operation on a fresh fixture; returns the messages shown.
using Operation = std::function<void(WindowFixture &)>;

} // namespace

class TestOperations : public QObject
{
    Q_OBJECT
private slots:
    // Each row supplies an operation on a fixture and the message the window should show when it
    // fails; an empty message means the operation shows the error's own text instead.
    void failedAtEveryStatement_data();
    void failedAtEveryStatement();
    // Disarms after every row, so a check that ends a row early cannot leave a fault armed for the
    // next one.
    void cleanup() { FaultInjection::disarm(); }
    void cleanupTestCase() { qInfo("%d fault positions injected through the windows", m_positions); }

private:
    // Counts the fault runs of all rows together, for the summary printed at the end.
    int m_positions = 0;
};

void TestOperations::failedAtEveryStatement_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("failureMessage");

    QTest::newRow("customer deleted with contacts, schedules, bills and lines") << Operation([](WindowFixture &f) {
        runQuery(f.data->customers().list(), QStringLiteral("select * from custom order by CustCode"));
        // Queues a Yes, so any question the command asks before deleting is answered without a
        // person.
        f.messages.answer(Msg::Answer::Yes);
        RecordCommands(f.main.get(), nullptr).deleteCustomers({QStringLiteral("Admin"), 0}, {});
    }) << QStringLiteral("删除记录失败!");

    QTest::newRow("goods deleted with their bill lines") << Operation([](WindowFixture &f) {
        runQuery(f.data->sales().goods(), QStringLiteral("select * from T_Goods order by GoodsCode"));
        f.messages.answer(Msg::Answer::Yes);
        RecordCommands(f.main.get(), nullptr).deleteGoods();
    }) << QStringLiteral("删除商品记录失败!");

    QTest::newRow("bill deleted with its lines") << Operation([](WindowFixture &f) {
        runQuery(f.data->sales().bills(), QStringLiteral("select * from T_Bill order by BillCode"));
        f.messages.answer(Msg::Answer::Yes);
        RecordCommands(f.main.get(), nullptr).deleteBill();
    }) << QStringLiteral("删除记录失败!");

    QTest::newRow("customer code and name carried to contacts and schedules") << Operation([](WindowFixture &f) {
        runQuery(f.data->customers().list(), QStringLiteral("select * from custom order by CustCode"));
        f.data->customers().contacts()->link();
        runQuery(f.data->customers().contacts(), QStringLiteral("Select * From Contact where CustCode=:CustCode"));
        // The editor saves through its OK button, as a user would, with a new code and name for
        // the customer, so the save also touches that customer's contacts and schedules.
        TFrm_AddCust editor(f.main.get());
        editor.setMode(EditorMode::Edit);
        editor.show();
        child<QLineEdit>(&editor, "Edit_Code")->setText(QStringLiteral("12"));
        child<QLineEdit>(&editor, "Edit_CustName")->setText(QStringLiteral("华信集团"));
        child<QPushButton>(&editor, "Btn_OK")->click();
    }) << QStringLiteral("保存数据失败!");

    QTest::newRow("contact added as the customer's main contact") << Operation([](WindowFixture &f) {
        runQuery(f.data->customers().list(), QStringLiteral("select * from custom order by CustCode"));
        f.data->customers().contacts()->link();
        runQuery(f.data->customers().contacts(), QStringLiteral("Select * From Contact where CustCode=:CustCode"));
        TFrm_AddContact editor(f.main.get());
        editor.setMode(EditorMode::Add);
        editor.show();
        child<QLineEdit>(&editor, "Edit_Name")->setText(QStringLiteral("新联系人"));
        child<QPushButton>(&editor, "Btn_OK")->click();
    }) << QStringLiteral("保存数据失败!");

    // Operator operations are called directly and show the DbError text in a warning box
    // themselves; with no fixed failure message the test only requires that some message appeared.
    QTest::newRow("operator created with the rights of his role") << Operation([](WindowFixture &f) {
        Operators::NewOperator op;
        op.userName = QStringLiteral("新操作员");
        op.storedPassword = PasswordHash::make(QString());
        op.partName = QStringLiteral("系统管理员");
        op.isUser = true;
        try {
            Operators::create(*f.db(), op);
        } catch (const DbError &error) {
            Messages::box(nullptr, error.text(), QString(), Msg::Icon::Warning);
        }
    }) << QString();

    QTest::newRow("operator deleted with his rights") << Operation([](WindowFixture &f) {
        try {
            Operators::remove(*f.db(), f.scalar(QStringLiteral("select UserID from admin where UserName='Admin'")).toLongLong());
        } catch (const DbError &error) {
            Messages::box(nullptr, error.text(), QString(), Msg::Icon::Warning);
        }
    }) << QString();
}

void TestOperations::failedAtEveryStatement()
{
    QFETCH(Operation, operation);
    QFETCH(QString, failureMessage);

    // One clean run: how many statements the operation runs and what it leaves.
    QString before, done;
    int statements = 0;
    {
        WindowFixture f;
        seed(*f.db());
        f.login(QStringLiteral("Admin"), true, 0);
        before = snapshot(*f.db());
        // A position of 2^30 is beyond any operation here, so the injector only counts statements
        // and fails none.
        FaultInjection::failAtStatement(1 << 30);
        guarded(nullptr, [&] { operation(f); });
        // The count from the clean run bounds the loop below: a fault is later placed at each
        // position from 1 to this number.
        statements = FaultInjection::statementsSeen();
        FaultInjection::disarm();
        done = snapshot(*f.db());
        // A clean run that changes nothing would make every later comparison with before pass
        // trivially, so it is rejected here.
        QVERIFY2(done != before, "the operation changed nothing");
        if (!failureMessage.isEmpty())
            QVERIFY(!f.messages.texts().contains(failureMessage));
    }
    // Zero statements would leave the loop below empty, and the row would pass without injecting a
    // single fault.
    QVERIFY(statements > 0);

    // Then a failure at each statement in turn: the data is as before or as after the whole
    // operation (a failure after the commit, in a read that follows it), never in between;
    // and when nothing was stored, the operator heard of it.
    for (int n = 1; n <= statements; ++n) {
        // A fresh fixture and the same seed each time, so every fault run starts from exactly the
        // data in before.
        WindowFixture f;
        seed(*f.db());
        f.login(QStringLiteral("Admin"), true, 0);
        FaultInjection::failAtStatement(n);
        // As every command runs: what a window does not handle reaches the error report.
        guarded(nullptr, [&] { operation(f); });
        FaultInjection::disarm();
        ++m_positions;
        // An error path that returned without rolling back would leave the connection inside a
        // transaction.
        QVERIFY(!f.db()->inTransaction());
        const QString now = snapshot(*f.db());
        // Equal to done means the fault fell after the commit, for example in a read that follows
        // it; anything else is a partial change.
        QVERIFY2(now == before || now == done,
                 qPrintable(QStringLiteral("partial change with a fault at statement %1 of %2").arg(n).arg(statements)));
        QVERIFY2(!f.messages.shown.isEmpty(),
                 qPrintable(QStringLiteral("no word after a fault at statement %1").arg(n)));
        // The specific message is required only when nothing was stored; an unhandled fault may
        // instead reach the operator as the error report, whose text contains the word injected.
        if (now == before && !failureMessage.isEmpty())
            QVERIFY2(f.messages.texts().contains(failureMessage)
                         || f.messages.texts().join(QString()).contains(QLatin1String("injected")),
                     qPrintable(f.messages.texts().join(QLatin1Char('|'))));
    }
}

// QTEST_MAIN rather than the GUI-less main, because the operations open real windows and need a
// widget application.
QTEST_MAIN(TestOperations)
#include "tst_operations.moc"
