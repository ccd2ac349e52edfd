/*
 * Drives RecordCommands against a freshly filled database for each test and checks what every
 * delete command removes, what it asks and what it refuses. init builds the program, the data
 * module and a StandInSession on it, installs ScriptedMessages as the message sink, and writes
 * five customers, each with two contacts, one schedule and three bills of two lines, plus goods G1
 * and G9. Each test positions a list's current row, scripts the answer to the next question, runs
 * one command and then counts rows with plain SQL over the same connection. Shown messages are
 * read back from m_messages to check their texts, titles, icons and buttons.
 */
#include "TestQueries.h"
#include "StandInSession.h"
#include "TestProgram.h"
#include "data/TFrm_Data.h"
#include "main/RecordCommands.h"
#include "store/Connection.h"
#include "ui/Messages.h"

#include <QtTest>

// Delete commands: ownership, confirmations and the cascades in one transaction.
class TestRecordCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void customerOwnershipRefused();
    void customerDeclinedKeepsAll();
    void customerCascade();
    void cascadeMatchesTheStoredCodeExactly_data();
    void cascadeMatchesTheStoredCodeExactly();
    void customerRollbackOnFailure();
    void selectedCustomersUnderOneQuestion();
    void contactOwnershipAndDelete();
    void scheduleOwnershipAndDelete();
    void goodsRemovesItsBillLines();
    void goodsRollback();
    void billWithItsLines();
    void billFromEmptyListFails();
    void everyDeleteQuestionDefaultsToNo_data();
    void everyDeleteQuestionDefaultsToNo();

private:
    // Steps the statement once and returns the first column of the first row as an int, so it also
    // reads a single value such as a CustCode, not only a count(*).
    int count(const QString &sql);
    // Fills the customer list the commands act on; the tests rely on its current row starting at
    // the first record, customer 1, which the clerk owns.
    void openCustomers() { runQuery(m_data->customers().list(), QStringLiteral("select * from custom")); }
    std::unique_ptr<TestProgram> m_program;
    std::unique_ptr<TFrm_Data> m_data;
    std::unique_ptr<StandInSession> m_session;
    std::unique_ptr<RecordCommands> m_commands;
    // Replaced and reinstalled in init so answers scripted and messages recorded by one test never
    // reach the next.
    ScriptedMessages m_messages;
    // Built with 0, this operator passes the ownership checks that refuse clerk, who is built with
    // 1 and whose name owns customers 1, 3, 4 and 5, the first contact of each customer and every
    // schedule.
    const OperatorContext admin{QStringLiteral("Admin"), 0};
    const OperatorContext clerk{QStringLiteral("张三"), 1};
};

void TestRecordCommands::init()
{
    // Installed before the program and data module are built, so messages raised while building
    // them also land in this test's recorder.
    m_messages = ScriptedMessages();
    Messages::install(&m_messages);
    m_program = std::make_unique<TestProgram>();
    m_data = std::make_unique<TFrm_Data>();
    m_session = std::make_unique<StandInSession>(*m_data);
    // RecordCommands is given the session by raw pointer, so it has to be destroyed before
    // m_session; cleanup keeps that order.
    m_commands = std::make_unique<RecordCommands>(m_session.get(), nullptr);
    Connection *c = m_data->connection();
    // Each customer gets two contacts (the first under the clerk's name, the second under
    // another), one schedule and three bills XSn-1 to XSn-3, giving 10 contacts, 5 schedules, 15
    // bills and 30 bill lines that the counts below start from.
    for (int code = 1; code <= 5; ++code) {
        // Customer 2 alone belongs to another operator; the ownership test reaches it at row 1.
        c->exec(QStringLiteral("insert into custom (CustCode, Company, F_User) values (%1, '公司%1', '%2')")
                    .arg(code).arg(code == 2 ? QStringLiteral("李四") : QStringLiteral("张三")));
        c->exec(QStringLiteral("insert into contact (CustCode, ContactName, F_User) values (%1, '联系人%1', '张三'), (%1, '助理%1', '李四')").arg(code));
        // T_Schedule is given CustCode as quoted text while custom and contact get a number, which
        // is why the schedule counts compare against '3' and the like.
        c->exec(QStringLiteral("insert into T_Schedule (CustCode, Subject, F_User) values ('%1', '回访', '张三')").arg(code));
        for (int b = 1; b <= 3; ++b) {
            c->exec(QStringLiteral("insert into T_Bill (BillCode, CustCode, CustName) values ('XS%1-%2', %1, '公司%1')").arg(code).arg(b));
            // Bill b carries one line of goods Gb and one of G9, so G9 is on all 15 bills and G1
            // on the five first bills.
            c->exec(QStringLiteral("insert into T_BillDetail (BillCode, GoodsCode, Number) values ('XS%1-%2', 'G%2', 1), ('XS%1-%2', 'G9', 2)").arg(code).arg(b));
        }
    }
    // Only G1 and G9 exist as goods; the lines of G2 and G3 have no goods record.
    c->exec(QStringLiteral("insert into T_Goods (GoodsCode, GoodsName) values ('G1','打印机'), ('G9','硒鼓')"));
}

void TestRecordCommands::cleanup()
{
    // Reverse order of creation: the commands hold the session and the session is built on the
    // data module, so each goes before what it depends on.
    m_commands.reset();
    m_session.reset();
    m_data.reset();
    m_program.reset();
    // Uninstalled last, after every object that could still raise a message is gone.
    Messages::install(nullptr);
}

int TestRecordCommands::count(const QString &sql)
{
    Statement s(*m_data->connection(), sql);
    s.step();
    return s.value(0).toInt();
}

void TestRecordCommands::customerOwnershipRefused()
{
    openCustomers();
    m_data->customers().list()->setCurrentRow(1); // 李四's customer
    // The empty list asks for no extra selection, so only the current row is at stake; the single
    // recorded text shows the ownership check runs before any question is asked.
    m_commands->deleteCustomers(clerk, {});
    QCOMPARE(m_messages.texts(), QStringList{QStringLiteral("不是你的客户，你没有权限删除！")});
    QCOMPARE(m_messages.last().title, QStringLiteral("警告"));
    QCOMPARE(m_messages.last().icon, Msg::Icon::Information);
    // Nothing was asked, so nothing was deleted.
    QCOMPARE(count(QStringLiteral("select count(*) from custom")), 5);

    // An unrestricted operator may delete anybody's customer.
    m_messages.answer(Msg::Answer::Yes);
    // The current row is still customer 2, and the scripted Yes answers the question that now
    // follows.
    m_commands->deleteCustomers(admin, {});
    QCOMPARE(m_messages.last().text, QStringLiteral("确定要删除客户记录吗！"));
    QCOMPARE(count(QStringLiteral("select count(*) from custom where CustCode=2")), 0);
}

void TestRecordCommands::customerDeclinedKeepsAll()
{
    openCustomers();
    m_messages.answer(Msg::Answer::No);
    m_commands->deleteCustomers(clerk, {});
    // The question carries No as its default button, whatever answer the script gives.
    QCOMPARE(m_messages.last().buttons, Msg::Buttons::YesNoDefaultNo);
    QCOMPARE(count(QStringLiteral("select count(*) from custom")), 5);
}

void TestRecordCommands::cascadeMatchesTheStoredCodeExactly_data()
{
    QTest::addColumn<QString>("code"); // as it stands in the statements that store it
    // Codes that imports, the command-line tool or older files leave behind. Customers 0
    // and 5 stand beside them: a converted code would hit their records.
    QTest::newRow("empty") << QStringLiteral("''");
    // Rounding 4.6 would give 5 and truncating 0.4 would give 0, so a converted code would land on
    // customer 5 from init or customer 0 added by the test.
    QTest::newRow("fraction 4.6") << QStringLiteral("4.6");
    QTest::newRow("fraction 0.4") << QStringLiteral("0.4");
    QTest::newRow("text") << QStringLiteral("'A5'");
}

void TestRecordCommands::cascadeMatchesTheStoredCodeExactly()
{
    // Each row's literal is spliced into the inserts unquoted, so the quotes in the data are what
    // make '' and 'A5' text codes.
    QFETCH(QString, code);
    Connection *c = m_data->connection();
    // Customer 0, with one contact, one schedule and one bill, is the neighbour for codes that
    // convert down to zero.
    c->exec(QStringLiteral("insert into custom (CustCode, Company, F_User) values (0, '公司0', '张三')"));
    c->exec(QStringLiteral("insert into contact (CustCode, ContactName, F_User) values (0, '联系人0', '张三')"));
    c->exec(QStringLiteral("insert into T_Schedule (CustCode, Subject, F_User) values ('0', '回访', '张三')"));
    c->exec(QStringLiteral("insert into T_Bill (BillCode, CustCode, CustName) values ('XS0-1', 0, '公司0')"));
    c->exec(QStringLiteral("insert into custom (CustCode, Company, F_User) values (%1, '怪号公司', '张三')").arg(code));
    c->exec(QStringLiteral("insert into contact (CustCode, ContactName, F_User) values (%1, '怪号联系人', '张三')").arg(code));
    c->exec(QStringLiteral("insert into T_Schedule (CustCode, Subject, F_User) values (%1, '怪号回访', '张三')").arg(code));
    // The odd customer's single bill has one line, so the cascade must also reach T_BillDetail
    // through the bill code.
    c->exec(QStringLiteral("insert into T_Bill (BillCode, CustCode, CustName) values ('XS-ODD', %1, '怪号公司')").arg(code));
    c->exec(QStringLiteral("insert into T_BillDetail (BillCode, GoodsCode, Number) values ('XS-ODD', 'G1', 1)"));

    openCustomers();
    // The odd customer is found by company name, not by its code.
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("Company"), QStringLiteral("怪号公司")));
    m_messages.answer(Msg::Answer::Yes);
    // Admin is used so the ownership check cannot stop the delete.
    m_commands->deleteCustomers(admin, {});

    QCOMPARE(count(QStringLiteral("select count(*) from custom where Company='怪号公司'")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from contact where ContactName='怪号联系人'")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where Subject='怪号回访'")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Bill where BillCode='XS-ODD'")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail where BillCode='XS-ODD'")), 0);
    // The neighbours keep everything.
    QCOMPARE(count(QStringLiteral("select count(*) from contact where CustCode=0")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where CustCode='0'")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Bill where CustCode=0")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from contact where CustCode=5")), 2);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where CustCode='5'")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Bill where CustCode=5")), 3);
    // Customer 5 keeps every row init gave it: 2 contacts, 1 schedule, 3 bills and their 6 lines.
    QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail where BillCode like 'XS5-%'")), 6);
}

void TestRecordCommands::customerCascade()
{
    openCustomers();
    // Row 2 of the list is customer 3, owned by the clerk.
    m_data->customers().list()->setCurrentRow(2); // customer 3 with three bills
    m_messages.answer(Msg::Answer::Yes);
    m_commands->deleteCustomers(clerk, {});
    QCOMPARE(count(QStringLiteral("select count(*) from custom where CustCode=3")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from contact where CustCode=3")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where CustCode='3'")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Bill where CustCode=3")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail where BillCode like 'XS3-%'")), 0);
    // Everybody else's records stay.
    QCOMPARE(count(QStringLiteral("select count(*) from custom")), 4);
    // 10 contacts less customer 3's two, and 30 bill lines less the 6 on XS3-1 to XS3-3.
    QCOMPARE(count(QStringLiteral("select count(*) from contact")), 8);
    QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail")), 24);
    // The open list drops the deleted row without the test querying it again.
    QCOMPARE(m_data->customers().list()->recordCount(), 4);
    // Only the question was shown: a successful delete reports nothing.
    QCOMPARE(m_messages.shown.size(), 1);
}

void TestRecordCommands::customerRollbackOnFailure()
{
    // The trigger makes deleting customer 3's bills abort inside the command's transaction.
    m_data->connection()->exec(QStringLiteral(
        "create trigger injected before delete on T_Bill when old.CustCode=3 begin select raise(abort, 'injected'); end"));
    openCustomers();
    m_data->customers().list()->setCurrentRow(2);
    m_messages.answer(Msg::Answer::Yes);
    m_commands->deleteCustomers(clerk, {});
    QCOMPARE(m_messages.last().text, QStringLiteral("删除记录失败!"));
    QCOMPARE(m_messages.last().title, QStringLiteral("警告"));
    QCOMPARE(m_messages.last().icon, Msg::Icon::Warning);
    QCOMPARE(m_messages.last().buttons, Msg::Buttons::Ok);
    // Contacts and schedule are back, so the whole cascade sat in one transaction that the failure
    // rolled back.
    QCOMPARE(count(QStringLiteral("select count(*) from contact where CustCode=3")), 2); // rolled back
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule where CustCode='3'")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from custom where CustCode=3")), 1);
    QCOMPARE(m_data->customers().list()->recordCount(), 5);
    // The failure path has to end the transaction rather than leave it open for the next
    // statement.
    QVERIFY(!m_data->connection()->inTransaction());
}

void TestRecordCommands::selectedCustomersUnderOneQuestion()
{
    m_data->connection()->exec(QStringLiteral(
        "create trigger injected before delete on T_Bill when old.CustCode=3 begin select raise(abort, 'injected'); end"));
    openCustomers();
    m_messages.answer(Msg::Answer::Yes);
    m_commands->deleteCustomers(clerk, {0, 1, 2, 3, 4}); // 李四's customer 2 too: only the current one is tested
    // One question covers all five rows, and customer 3's failure is reported once without
    // stopping the others.
    QCOMPARE(m_messages.texts(), (QStringList{QStringLiteral("确定要删除客户记录吗！"), QStringLiteral("删除记录失败!")}));
    // Only customer 3 is left; count() reads the first column, so the next query returns its code.
    QCOMPARE(count(QStringLiteral("select count(*) from custom")), 1);
    QCOMPARE(count(QStringLiteral("select CustCode from custom")), 3);
    // Customer 3's two contacts survive while the others' are gone, so each customer's cascade
    // commits or rolls back on its own.
    QCOMPARE(count(QStringLiteral("select count(*) from contact")), 2);
    QCOMPARE(m_data->customers().list()->recordCount(), 1);
}

void TestRecordCommands::contactOwnershipAndDelete()
{
    openCustomers();
    // The contact list follows the current customer, customer 1: its clerk-owned contact is row 0
    // and the other operator's is row 1.
    runQuery(m_data->customers().contacts(), QStringLiteral("Select * From Contact where CustCode=:CustCode"));
    m_data->customers().contacts()->setCurrentRow(1); // 李四's contact
    m_commands->deleteContact(clerk);
    QCOMPARE(m_messages.last().text, QStringLiteral("不是你的联系人，你没有权限删除！"));
    // The refusal is a dialog that asks nothing, so all 10 contacts stay.
    QCOMPARE(m_messages.last().kind, Msg::Kind::Dialog);
    QCOMPARE(count(QStringLiteral("select count(*) from contact")), 10);
    m_data->customers().contacts()->setCurrentRow(0);
    m_messages.answer(Msg::Answer::Yes);
    m_commands->deleteContact(clerk);
    QCOMPARE(m_messages.last().text, QStringLiteral("你确定要删除该联系人吗！"));
    QCOMPARE(count(QStringLiteral("select count(*) from contact where ContactName='联系人1'")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from contact")), 9);

    // An empty list: nothing happens, nothing is shown.
    const int shown = m_messages.shown.size();
    // An empty result leaves no current record, and the command must return before asking
    // anything.
    runQuery(m_data->customers().contacts(), QStringLiteral("select * from contact where 1=0"));
    m_commands->deleteContact(admin);
    QCOMPARE(m_messages.shown.size(), shown);
}

void TestRecordCommands::scheduleOwnershipAndDelete()
{
    // Customer 1's schedule now belongs to the other operator, and the schedule list follows
    // customer 1 as the current customer.
    m_data->connection()->exec(QStringLiteral("update T_Schedule set F_User='李四' where CustCode='1'"));
    openCustomers();
    runQuery(m_data->activities().schedules(), QStringLiteral("Select * From T_Schedule where CustCode=:CustCode"));
    m_commands->deleteSchedule(clerk);
    QCOMPARE(m_messages.last().text, QStringLiteral("不是你的联系活动，你没有权限删除！"));
    m_messages.answer(Msg::Answer::Yes);
    // Same current schedule: admin passes and the scripted Yes deletes it, leaving 4 of 5.
    m_commands->deleteSchedule(admin);
    QCOMPARE(m_messages.last().text, QStringLiteral("您确定要删除这条联系活动记录吗？"));
    QCOMPARE(count(QStringLiteral("select count(*) from T_Schedule")), 4);
}

void TestRecordCommands::goodsRemovesItsBillLines()
{
    runQuery(m_data->sales().goods(), QStringLiteral("select * from T_Goods"));
    m_data->sales().goods()->setCurrentRow(1); // G9, on a line of every bill
    m_messages.answer(Msg::Answer::Yes);
    // deleteGoods takes no operator, so goods have no ownership check.
    m_commands->deleteGoods();
    QCOMPARE(m_messages.last().text, QStringLiteral("您确定要删除这条商品记录吗？"));
    QCOMPARE(count(QStringLiteral("select count(*) from T_Goods")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail where GoodsCode='G9'")), 0);
    // 30 lines less the 15 that used G9.
    QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail")), 15);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Bill")), 15); // headers stay
}

void TestRecordCommands::goodsRollback()
{
    // Every goods delete fails here, so anything already removed in the same transaction has to
    // come back.
    m_data->connection()->exec(QStringLiteral(
        "create trigger injected before delete on T_Goods begin select raise(abort, 'injected'); end"));
    // The current row stays at the first goods record, G1.
    runQuery(m_data->sales().goods(), QStringLiteral("select * from T_Goods"));
    m_messages.answer(Msg::Answer::Yes);
    m_commands->deleteGoods();
    QCOMPARE(m_messages.last().text, QStringLiteral("删除商品记录失败!"));
    QCOMPARE(m_messages.last().buttons, Msg::Buttons::YesNo);
    // G1's five bill lines are back, and the list still shows both goods.
    QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail where GoodsCode='G1'")), 5);
    QCOMPARE(m_data->sales().goods()->recordCount(), 2);
}

void TestRecordCommands::billWithItsLines()
{
    openCustomers();
    // Bills follow the current customer, customer 1, and the command deletes the first of them,
    // XS1-1.
    runQuery(m_data->sales().bills(), QStringLiteral("select * from T_Bill where CustCode=:CustCode"));
    m_messages.answer(Msg::Answer::Yes);
    m_commands->deleteBill();
    // The title carries a trailing space, and the comparison is exact.
    QCOMPARE(m_messages.last().title, QStringLiteral("警告 "));
    QCOMPARE(m_messages.last().text, QStringLiteral("你确定要删除这条单据吗？"));
    QCOMPARE(count(QStringLiteral("select count(*) from T_Bill where BillCode='XS1-1'")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail where BillCode='XS1-1'")), 0);
    // 30 lines less XS1-1's two.
    QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail")), 28);
}

void TestRecordCommands::billFromEmptyListFails()
{
    // With no current bill, the scripted Yes ends in the failure message and all 15 bills remain.
    runQuery(m_data->sales().bills(), QStringLiteral("select * from T_Bill where 1=0"));
    m_messages.answer(Msg::Answer::Yes);
    m_commands->deleteBill();
    QCOMPARE(m_messages.last().text, QStringLiteral("删除记录失败!"));
    QCOMPARE(count(QStringLiteral("select count(*) from T_Bill")), 15);
}

// Enter on a delete question keeps the record: every one has 否 as its default button, and
// the cautious answer that Enter gives deletes nothing.
void TestRecordCommands::everyDeleteQuestionDefaultsToNo_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("remaining"); // counted before and after
    // Each row names a command, the question it must show and a count that must stay the same when
    // that question is not answered Yes.
    QTest::newRow("customer") << "DelCust" << "确定要删除客户记录吗！" << "select count(*) from custom";
    QTest::newRow("contact") << "DelContact" << "你确定要删除该联系人吗！" << "select count(*) from contact";
    QTest::newRow("schedule") << "DelSchedule" << "您确定要删除这条联系活动记录吗？" << "select count(*) from T_Schedule";
    QTest::newRow("diary") << "DelDaily" << "您确定要删除这条日记记录吗？" << "select count(*) from T_Daily";
    QTest::newRow("goods") << "DelGoods" << "您确定要删除这条商品记录吗？" << "select count(*) from T_Goods";
    QTest::newRow("bill") << "DelBill" << "你确定要删除这条单据吗？" << "select count(*) from T_Bill";
}

void TestRecordCommands::everyDeleteQuestionDefaultsToNo()
{
    QFETCH(QString, command);
    QFETCH(QString, question);
    QFETCH(QString, remaining);
    // T_Daily is empty after init, so one diary entry is added to give DelDaily a current record.
    m_data->connection()->exec(QStringLiteral("insert into T_Daily (Subject, author) values ('日记', 'Admin')"));
    openCustomers();
    runQuery(m_data->customers().contacts(), QStringLiteral("select * from contact"));
    runQuery(m_data->activities().schedules(), QStringLiteral("select * from T_Schedule"));
    runQuery(m_data->activities().diary(), QStringLiteral("select * from T_Daily"));
    runQuery(m_data->sales().goods(), QStringLiteral("select * from T_Goods"));
    // Every list is opened so whichever command a row runs finds a current record.
    runQuery(m_data->sales().bills(), QStringLiteral("select * from T_Bill"));
    const int before = count(remaining);
    // Keeps a command with nothing to delete from passing trivially on an unchanged count.
    QVERIFY(before > 0);
    // No answer is scripted before the command, so the outcome is whatever the recorder gives an
    // unanswered question.
    if (command == QLatin1String("DelCust"))
        m_commands->deleteCustomers(admin, {});
    else if (command == QLatin1String("DelContact"))
        m_commands->deleteContact(admin);
    else if (command == QLatin1String("DelSchedule"))
        m_commands->deleteSchedule(admin);
    else if (command == QLatin1String("DelDaily"))
        m_commands->deleteDiaryEntry();
    else if (command == QLatin1String("DelGoods"))
        m_commands->deleteGoods();
    else
        m_commands->deleteBill();
    // Exactly one message: the question, with no failure report after it.
    QCOMPARE(m_messages.shown.size(), 1);
    QCOMPARE(m_messages.last().text, question);
    QCOMPARE(m_messages.last().buttons, Msg::Buttons::YesNoDefaultNo);
    QVERIFY(Msg::defaultsToNo(m_messages.last().buttons));
    QCOMPARE(count(remaining), before);
}

QTEST_MAIN(TestRecordCommands)
#include "tst_recordcommands.moc"
