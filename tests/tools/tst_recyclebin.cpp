/*
 * Exercises the recycle bin and the change history end to end through a WindowFixture whose
 * database init seeds with two customers, their contacts, contact records, goods, bills and bill
 * lines. Most tests delete through RecordCommands or a RecycleBin::Keeper, then restore through
 * RecycleBin::restore or the TFrm_Recycle window, and compare snapshot() taken before and after,
 * so a restore must bring back every column including generated keys. Message boxes are answered
 * ahead of time through the fixture's messages, and the clocks of History and of a Keeper can be
 * pinned so timestamps and ordering are exact. cleanup undoes the fault injection and pinned clock
 * a test may set, so no test leaks state into the next.
 */
#include "TestQueries.h"
#include "WindowFixture.h"
#include "areas/ActivityArea.h"
#include "areas/CustomerArea.h"
#include "areas/SalesArea.h"
#include "customers/CustomerHistoryPage.h"
#include "customers/TFrm_Custom.h"
#include "main/RecordCommands.h"
#include "sheets/CustomerImport.h"
#include "store/Connection.h"
#include "store/Dataset.h"
#include "store/DbError.h"
#include "store/FaultInjection.h"
#include "store/SettingKeys.h"
#include "store/queries/Customers.h"
#include "store/queries/Duplicates.h"
#include "store/History.h"
#include "store/queries/Records.h"
#include "store/queries/RecycleBin.h"
#include "tools/TFrm_Recycle.h"
#include "ui/Commands.h"
#include "ui/Messages.h"

#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

// Nothing deleted through the program is lost: deletions go to the recycle bin and come
// back whole; every change to a customer or contact leaves a line in its history. On the
// file and on the server.
class TestRecycleBin : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function, so each one starts from a fresh fixture and the same seed
    // rows.
    void init();
    void cleanup();

    void customerComesBackWhole();
    void takenCodesGiveWayToFreshOnes();
    void everyKindComesBack_data();
    void everyKindComesBack();
    void contactOfADeletedCustomerWaits();
    void deleteAndRestoreRollBackAtEveryStatement();
    void purgedAtStartAfterTheSetDays();
    void emptyingIsForTheAdministratorAndAsks();
    void clerkRestoresOnlyOwnDeletions();
    void historyOfEditBatchImportAndMerge();
    void historyPageRestoresAValue();
    void screenshots();

private:
    // Every row of the tables a customer deletion touches, keys included.
    QStringList snapshot();
    // Makes a customer the current record of the shared customer list, which the commands act on.
    void openCustomer(int code);
    // Owns the fixture for one test; reset in cleanup so its windows and connection are gone
    // before the next init.
    std::unique_ptr<WindowFixture> m_fixture;
    // Borrowed from the fixture; good only while the fixture lives and has not switched database.
    Connection *m_db = nullptr;
};

void TestRecycleBin::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_db = m_fixture->db();
    // All seed rows are written inside one transaction and committed before the login.
    m_db->begin();
    // Customer 2 has a null tel and AddDate, so snapshot comparisons also cover nulls coming back
    // as nulls. Both customers carry Category '01', which the history test relies on when it sets
    // customer 2 to '01' and expects no line.
    m_db->exec(QStringLiteral("insert into custom (CustCode, Company, Category, tel, F_User, AddDate) values "
                              "(1, '北京华信科技有限公司', '01', '010-62345678', '张三', '2026-03-01'), "
                              "(2, '上海东方贸易集团股份有限公司', '01', null, '李四', null)"));
    // Customer 1 has two contacts, only one of them main, which gives the "2 联系人" in the bin's
    // title.
    m_db->exec(QStringLiteral("insert into contact (CustCode, Company, ContactName, MainContact, F_User) values "
                              "(1, '北京华信科技有限公司', '王伟', 1, '张三'), (1, '北京华信科技有限公司', '赵敏', 0, '张三'), "
                              "(2, '上海东方贸易集团股份有限公司', '周强', 1, '李四')"));
    // CustCode is quoted because the schedule rows hold it as text; later checks compare it with
    // '3'. The three rows of customer 1 give "3 联系记录".
    m_db->exec(QStringLiteral("insert into T_Schedule (CustCode, Company, Subject, StartDate, Awoke, AwokeDate, F_User) values "
                              "('1', '北京华信科技有限公司', '回访', '2026-12-01', 1, '2026-12-20', '张三'), "
                              "('1', '北京华信科技有限公司', '报价', '2026-12-02', 0, null, '张三'), "
                              "('1', '北京华信科技有限公司', '签约', '2026-12-03', 0, null, '张三')"));
    m_db->exec(QStringLiteral("insert into T_Goods (GoodsCode, GoodsName, SalePrice) values ('G1', '激光打印机', 1999.5), "
                              "('G2', '硒鼓', 300)"));
    // Two bills belong to customer 1 and the third to customer 2, so deleting customer 1 leaves
    // one bill with its single line.
    m_db->exec(QStringLiteral("insert into T_Bill (BillCode, BillDate, CustCode, CustName, F_User) values "
                              "('FH202612010001', '2026-12-01', 1, '北京华信科技有限公司', '张三'), "
                              "('FH202612020001', '2026-12-02', 1, '北京华信科技有限公司', '张三'), "
                              "('FH202612030001', '2026-12-03', 2, '上海东方贸易集团股份有限公司', '李四')"));
    // Lines link to bills by BillCode. G2 appears in two lines, giving the goods title "2 条销售明细",
    // and the first bill's two lines give "2 条明细".
    m_db->exec(QStringLiteral("insert into T_BillDetail (BillCode, GoodsCode, GoodsName, Number, SalePrice, Discount, SaleMoney) values "
                              "('FH202612010001', 'G1', '激光打印机', 2, 1999.5, 1, 3999), "
                              "('FH202612010001', 'G2', '硒鼓', 1, 300, 0.9, 270), "
                              "('FH202612020001', 'G2', '硒鼓', 3, 300, 1, 900), "
                              "('FH202612030001', 'G1', '激光打印机', 1, 1999.5, 1, 1999.5)"));
    m_db->commit();
    // Admin is the operator name the tests expect in bin entries and history lines.
    m_fixture->login(QStringLiteral("Admin"), true, 0);
}

void TestRecycleBin::cleanup()
{
    // Disarmed here as well as in the test, so a test that stops midway through a fault loop
    // cannot make statements fail in the next test.
    FaultInjection::disarm();
    // An empty QDateTime unpins the history clock.
    History::setNowForTesting({});
    // Done after the two resets above, destroying windows and connection last.
    m_fixture.reset();
}

QStringList TestRecycleBin::snapshot()
{
    QStringList rows;
    // Each table is read ordered by its key column, so the lists compare equal only when every row
    // has the same key and values; a restore that handed out new keys would not match. T_Goods is
    // included so goods restores are checked too.
    for (const char *sql : {"select * from custom order by CustID", "select * from contact order by ContactID",
                            "select * from T_Schedule order by ScheduleID", "select * from T_Bill order by BillID",
                            "select * from T_BillDetail order by BillDetailID", "select * from T_Goods order by GoodsID"}) {
        Dataset table(m_db);
        runQuery(&table, QString::fromLatin1(sql));
        for (int row = 0; row < table.recordCount(); ++row) {
            QStringList values;
            for (int column = 0; column < table.fieldCount(); ++column)
                values.append(Dataset::displayText(table.value(row, column)));
            rows.append(values.join(QLatin1Char('|')));
        }
    }
    return rows;
}

void TestRecycleBin::openCustomer(int code)
{
    // Reloads the list ordered by code and moves to the wanted one. A failing QVERIFY returns from
    // this helper only, so the calling test goes on after it.
    Dataset *customers = m_fixture->data->customers().list();
    runQuery(customers, QStringLiteral("select * from custom order by CustCode"));
    QVERIFY(customers->locate(QStringLiteral("CustCode"), code));
}

// Deleted through the command, the customer leaves the list with everything it had; in the
// recycle bin its line says what it took along, and 恢复 brings every row back as it was.
void TestRecycleBin::customerComesBackWhole()
{
    // Taken before any change; it is what the final restore has to reproduce exactly.
    const QStringList before = snapshot();
    openCustomer(1);
    RecordCommands commands(m_fixture->main.get(), m_fixture->main.get());
    // The answer is queued before the command so it answers the command's confirmation question.
    m_fixture->messages.answer(Msg::Answer::Yes);
    commands.deleteCustomers({QStringLiteral("Admin"), 0}, {});
    // Afterwards customer 1 and its contacts are gone, and of the four bill lines only the one on
    // customer 2's bill remains, so both bills of customer 1 went with their lines.
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from custom where CustCode=1")), 0);
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from contact where CustCode=1")), 0);
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_BillDetail")), 1);
    // The open list drops from two customers to one without being reloaded by the test.
    QCOMPARE(m_fixture->data->customers().list()->recordCount(), 1);

    TFrm_Recycle window(m_fixture->main.get(), m_fixture->main.get());
    QTableWidget *items = window.itemTable();
    QCOMPARE(items->rowCount(), 1);
    // Columns of the bin table as checked here: 0 the kind, 1 the title with counts of what went
    // along, 2 the operator, 3 the time, whose first ten characters are the date.
    QCOMPARE(items->item(0, 0)->text(), QStringLiteral("客户"));
    QCOMPARE(items->item(0, 1)->text(), QStringLiteral("客户 北京华信科技有限公司 — 2 联系人, 3 联系记录, 2 销售单"));
    QCOMPARE(items->item(0, 2)->text(), QStringLiteral("Admin"));
    QCOMPARE(items->item(0, 3)->text().left(10), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));

    items->selectRow(0);
    // Found by object name; it restores the selected row.
    window.findChild<QPushButton *>(QStringLiteral("RestoreButton"))->click();
    QCOMPARE(m_fixture->messages.last().text, QStringLiteral("已恢复: 客户 北京华信科技有限公司 — 2 联系人, 3 联系记录, 2 销售单"));
    QCOMPARE(items->rowCount(), 0);
    // Equal snapshots mean every row came back with its old key and values.
    QCOMPARE(snapshot(), before);
    // The open list shows the customer again, and pinyin finds it.
    QCOMPARE(m_fixture->data->customers().list()->recordCount(), 2);
    // The pinyin key row of the restored customer, joined by CustID, must exist again for search
    // to find it.
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_CustKey k join custom c on c.CustID=k.CustID "
                                             "where c.CustCode=1 and k.CompanyPinyin like '%bjhx%'")),
             1);
}

// A customer code and a bill number given to others while the customer was in the bin: the
// customer comes back under a fresh code and the bill under a fresh number, each carried
// through every row that names it, and the message says so.
void TestRecycleBin::takenCodesGiveWayToFreshOnes()
{
    openCustomer(1);
    RecordCommands commands(m_fixture->main.get(), m_fixture->main.get());
    m_fixture->messages.answer(Msg::Answer::Yes);
    commands.deleteCustomers({QStringLiteral("Admin"), 0}, {});
    // While the customer sits in the bin, code 1 and the first bill's number are handed to a new
    // customer.
    m_db->exec(QStringLiteral("insert into custom (CustCode, Company) values (1, '新来的客户')"));
    m_db->exec(QStringLiteral("insert into T_Bill (BillCode, CustCode, CustName) values ('FH202612010001', 1, '新来的客户')"));

    // The bin holds only this entry, so first() is the deleted customer.
    const qint64 item = RecycleBin::items(*m_db).first().id;
    // The date passed to restore becomes the date part of the fresh bill number, with its counter
    // starting at 0001, as the expected message shows. Codes 1 and 2 are in use, and the test
    // expects the customer back under 3.
    const QString message = RecycleBin::restore(*m_db, item, QDate(2026, 12, 11)).message;
    QCOMPARE(message, QStringLiteral("已恢复: 客户 北京华信科技有限公司 — 2 联系人, 3 联系记录, 2 销售单\n"
                                     "客户编号 1 已被占用,改用新编号 3\n"
                                     "单据号 FH202612010001 已被占用,改用新单号 FH202612110001"));
    QCOMPARE(m_fixture->scalar(QStringLiteral("select Company from custom where CustCode=3")).toString(),
             QStringLiteral("北京华信科技有限公司"));
    // Every row that named the old code or number follows it: 2 contacts, 3 schedules under the
    // text code, 2 bills, and both lines of the renumbered bill.
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from contact where CustCode=3")), 2);
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_Schedule where CustCode='3'")), 3);
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_Bill where CustCode=3")), 2);
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_BillDetail where BillCode='FH202612110001'")), 2);
    // The newcomer keeps its code and its bill its lines (it had none).
    QCOMPARE(m_fixture->scalar(QStringLiteral("select Company from custom where CustCode=1")).toString(), QStringLiteral("新来的客户"));
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_BillDetail where BillCode='FH202612010001'")), 0);
}

void TestRecycleBin::everyKindComesBack_data()
{
    // Each row gives the kind shown in the bin, the title expected for its entry, and a count
    // query that must return zero after the delete.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("gone");
    QTest::newRow("contact") << "联系人" << "联系人 赵敏 (北京华信科技有限公司)" << "select count(*) from contact where ContactName='赵敏'";
    QTest::newRow("schedule") << "联系记录" << "联系记录 回访 (北京华信科技有限公司, 2026-12-01)"
                              << "select count(*) from T_Schedule where Subject='回访'";
    // The goods title counts the two bill lines naming G2, which the entry keeps along with the
    // goods row.
    QTest::newRow("goods") << "商品" << "商品 硒鼓 (G2) — 2 条销售明细" << "select count(*) from T_Goods where GoodsCode='G2'";
    QTest::newRow("bill") << "销售单" << "销售单 FH202612010001 (北京华信科技有限公司) — 2 条明细"
                          << "select count(*) from T_Bill where BillCode='FH202612010001'";
}

// Contacts, contact records, goods and bills deleted through their commands are kept the
// same way and come back with what went with them.
void TestRecycleBin::everyKindComesBack()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, gone);
    const QStringList before = snapshot();
    RecordCommands commands(m_fixture->main.get(), m_fixture->main.get());
    // Contact and schedule deletes take this operator; the goods and bill deletes below take none.
    const OperatorContext admin{QStringLiteral("Admin"), 0};
    m_fixture->messages.answer(Msg::Answer::Yes);
    // Each branch loads only the target row into the dataset its command works on, making that row
    // current.
    if (kind == QStringLiteral("联系人")) {
        runQuery(m_fixture->data->customers().contacts(), QStringLiteral("select * from contact where ContactName='赵敏'"));
        commands.deleteContact(admin);
    } else if (kind == QStringLiteral("联系记录")) {
        runQuery(m_fixture->data->activities().schedules(), QStringLiteral("select * from T_Schedule where Subject='回访'"));
        commands.deleteSchedule(admin);
    } else if (kind == QStringLiteral("商品")) {
        runQuery(m_fixture->data->sales().goods(), QStringLiteral("select * from T_Goods where GoodsCode='G2'"));
        commands.deleteGoods();
    } else {
        runQuery(m_fixture->data->sales().bills(), QStringLiteral("select * from T_Bill where BillCode='FH202612010001'"));
        commands.deleteBill();
    }
    QCOMPARE(m_fixture->count(gone), 0);
    const QList<RecycleBin::Item> items = RecycleBin::items(*m_db);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().kind, kind);
    QCOMPARE(items.first().title, title);
    // Called without a date, unlike the restore in takenCodesGiveWayToFreshOnes.
    RecycleBin::restore(*m_db, items.first().id);
    // Matching the start includes the bill lines that went with goods or a bill.
    QCOMPARE(snapshot(), before);
    QVERIFY(RecycleBin::items(*m_db).isEmpty());
}

// A contact whose customer was deleted after it stays in the bin until the customer is back.
void TestRecycleBin::contactOfADeletedCustomerWaits()
{
    // A Keeper writes bin entries under the named operator inside the caller's transaction; the
    // test deletes the rows itself afterwards.
    RecycleBin::Keeper keeper(*m_db, QStringLiteral("Admin"));
    const QVariant contact = m_fixture->scalar(QStringLiteral("select ContactID from contact where ContactName='赵敏'"));
    const QVariant customer = m_fixture->scalar(QStringLiteral("select CustID from custom where CustCode=1"));
    m_db->begin();
    // The contact is kept before its row is deleted, in the same transaction.
    keeper.keepContact(contact);
    m_db->exec(QStringLiteral("delete from contact where ContactID=%1").arg(contact.toLongLong()));
    m_db->commit();
    // Moves the keeper's clock a minute on so the customer entry is strictly newer and items()
    // lists it first.
    keeper.setNow(QDateTime::currentDateTime().addSecs(60));
    m_db->begin();
    // keepCustomer's result goes to deleteCustomerDetails, which removes the dependent rows of
    // code 1; the customer row is deleted on the next line.
    Records::deleteCustomerDetails(*m_db, 1, keeper.keepCustomer(customer, 1));
    m_db->exec(QStringLiteral("delete from custom where CustCode=1"));
    m_db->commit();

    const QList<RecycleBin::Item> items = RecycleBin::items(*m_db);
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).kind, QStringLiteral("客户")); // newest first
    // Restoring the contact first must throw DbError with a message naming the missing code; QFAIL
    // is reached only if nothing was thrown.
    try {
        RecycleBin::restore(*m_db, items.at(1).id);
        QFAIL("a contact without its customer came back");
    } catch (const DbError &error) {
        QCOMPARE(error.text(), QStringLiteral("这条联系人所属的客户已不存在(客户编号 1),请先恢复该客户。"));
    }
    // Customer first, after which the waiting contact restores without error.
    RecycleBin::restore(*m_db, items.at(0).id);
    RecycleBin::restore(*m_db, items.at(1).id);
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from contact where CustCode=1")), 2);
    // Only one main contact: 王伟 came back with the customer and stays the main one.
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from contact where CustCode=1 and MainContact<>0")), 1);
}

// A failure at any statement of a deletion or a restore leaves every table as it was.
void TestRecycleBin::deleteAndRestoreRollBackAtEveryStatement()
{
    const QStringList before = snapshot();
    const QVariant customer = m_fixture->scalar(QStringLiteral("select CustID from custom where CustCode=1"));
    // Does what a customer deletion does, in one transaction that is rolled back on any exception
    // and rethrown, so the loop below sees the DbError.
    const auto deleteCustomer = [&] {
        RecycleBin::Keeper keeper(*m_db, QStringLiteral("Admin"));
        m_db->begin();
        try {
            Records::deleteCustomerDetails(*m_db, 1, keeper.keepCustomer(customer, 1));
            m_db->exec(QStringLiteral("delete from custom where CustCode=1"));
            m_db->commit();
        } catch (...) {
            m_db->rollback();
            throw;
        }
    };
    int positions = 0;
    // Arms a failure at statement n for n = 1, 2, ... When statementsSeen() is below n, the
    // deletion finished without reaching statement n, so every position has been tried and that
    // last run succeeded. With nine statements, n = 10 sees nine and stops, leaving customer 1
    // deleted.
    for (int n = 1;; ++n) {
        FaultInjection::failAtStatement(n);
        bool failed = false;
        try {
            deleteCustomer();
        } catch (const DbError &) {
            failed = true;
        }
        if (FaultInjection::statementsSeen() < n)
            break;
        // Every position before that must have failed, leaving tables and bin untouched.
        QVERIFY2(failed, qPrintable(QStringLiteral("delete, statement %1").arg(n)));
        // Disarmed before the checks so their own queries run normally.
        FaultInjection::disarm();
        QCOMPARE(snapshot(), before);
        QVERIFY(RecycleBin::items(*m_db).isEmpty());
        ++positions;
    }
    FaultInjection::disarm();
    // A floor on the statement count, so a loop that stopped too early cannot pass.
    QVERIFY(positions >= 8);

    // The last pass above succeeded, so this is the state with customer 1 in the bin.
    const QStringList deleted = snapshot();
    // That pass left exactly one entry.
    const qint64 item = RecycleBin::items(*m_db).first().id;
    positions = 0;
    // Same scheme for the restore: each failing position must keep the deleted state and the
    // single entry.
    for (int n = 1;; ++n) {
        FaultInjection::failAtStatement(n);
        bool failed = false;
        try {
            RecycleBin::restore(*m_db, item);
        } catch (const DbError &) {
            failed = true;
        }
        if (FaultInjection::statementsSeen() < n)
            break;
        QVERIFY2(failed, qPrintable(QStringLiteral("restore, statement %1").arg(n)));
        FaultInjection::disarm();
        QCOMPARE(snapshot(), deleted);
        QCOMPARE(RecycleBin::items(*m_db).size(), 1);
        ++positions;
    }
    FaultInjection::disarm();
    // Ten or more statements must have been tried for the restore.
    QVERIFY(positions >= 10);
    // The final, unfailed pass restored, so the tables match the start again.
    QCOMPARE(snapshot(), before);
}

// At start, what was deleted longer ago than the setting says is gone for good.
void TestRecycleBin::purgedAtStartAfterTheSetDays()
{
    const QDateTime now = QDateTime::currentDateTime();
    RecycleBin::Keeper keeper(*m_db, QStringLiteral("Admin"));
    // Four entries for the same goods row, backdated 120, 91, 89 and 1 days; the row itself is not
    // deleted, since only the bin is counted.
    for (int daysAgo : {120, 91, 89, 1}) {
        keeper.setNow(now.addDays(-daysAgo));
        m_db->begin();
        keeper.keepGoods(m_fixture->scalar(QStringLiteral("select GoodsID from T_Goods where GoodsCode='G1'")));
        m_db->commit();
    }
    QCOMPARE(RecycleBin::items(*m_db).size(), 4);
    // Reopening the same database runs the start-up purge; the connection is asked of the fixture
    // afresh because m_db may no longer be the open one.
    m_fixture->data->switchDatabase(m_fixture->data->databasePath());
    // Under the default setting the 120- and 91-day entries go while the 89-day one stays, so the
    // default limit lies between 89 and 91 days.
    QCOMPARE(RecycleBin::items(*m_fixture->db()).size(), 2);

    // With the setting at 30 days, only the entry kept one day ago remains.
    Setting::RecycleDays.write(m_fixture->data->settings(), 30);
    m_fixture->data->switchDatabase(m_fixture->data->databasePath());
    QCOMPARE(RecycleBin::items(*m_fixture->db()).size(), 1);
}

// 清空回收站: only for the system administrator, and only after a question whose default is 否.
void TestRecycleBin::emptyingIsForTheAdministratorAndAsks()
{
    RecycleBin::Keeper keeper(*m_db, QStringLiteral("Admin"));
    m_db->begin();
    keeper.keepGoods(m_fixture->scalar(QStringLiteral("select GoodsID from T_Goods where GoodsCode='G1'")));
    m_db->commit();
    {
        // The window lives only in this block, so it is gone before the operator changes below.
        TFrm_Recycle window(m_fixture->main.get(), m_fixture->main.get());
        auto *empty = window.findChild<QPushButton *>(QStringLiteral("EmptyButton"));
        // Admin may empty the bin.
        QVERIFY(empty->isEnabled());
        // Answering No keeps the entry; the question states how many entries go and defaults to
        // No.
        m_fixture->messages.answer(Msg::Answer::No);
        empty->click();
        QCOMPARE(m_fixture->messages.last().text,
                 QStringLiteral("清空回收站后, 其中的 1 项记录将被永久删除, 不能再恢复。\n确定要清空回收站吗?"));
        QCOMPARE(m_fixture->messages.last().buttons, Msg::Buttons::YesNoDefaultNo);
        QCOMPARE(window.itemTable()->rowCount(), 1);
        // Answering Yes empties both the window's table and the bin.
        m_fixture->messages.answer(Msg::Answer::Yes);
        empty->click();
        QCOMPARE(window.itemTable()->rowCount(), 0);
        QVERIFY(RecycleBin::items(*m_db).isEmpty());
    }
    // A fresh entry so the bin is not empty for the second window.
    m_db->begin();
    keeper.keepGoods(m_fixture->scalar(QStringLiteral("select GoodsID from T_Goods where GoodsCode='G1'")));
    m_db->commit();
    // An operator with every right but the administrator's.
    m_fixture->login(QStringLiteral("张三"), true, 0);
    // One authority row of that operator is cleared, and setOperator is called again after the
    // change, before the window is built.
    m_db->exec(QStringLiteral("update T_UserAuthority set Authority=0 where UserName='张三' and FunctionName='r1'"));
    m_fixture->main->setOperator(QStringLiteral("张三"), 0);
    TFrm_Recycle window(m_fixture->main.get(), m_fixture->main.get());
    // With that authority cleared, the button is disabled.
    QVERIFY(!window.findChild<QPushButton *>(QStringLiteral("EmptyButton"))->isEnabled());
}

// An operator who may delete only their own records may put back only what they deleted.
void TestRecycleBin::clerkRestoresOnlyOwnDeletions()
{
    // The entry is recorded under a different operator from the one who logs in below.
    RecycleBin::Keeper byOther(*m_db, QStringLiteral("李四"));
    m_db->begin();
    byOther.keepGoods(m_fixture->scalar(QStringLiteral("select GoodsID from T_Goods where GoodsCode='G1'")));
    m_db->exec(QStringLiteral("delete from T_Goods where GoodsCode='G1'"));
    m_db->commit();
    m_fixture->login(QStringLiteral("张三"), false, 1);
    TFrm_Recycle window(m_fixture->main.get(), m_fixture->main.get());
    // The bin has one entry, so row 0 is the other operator's deletion.
    window.itemTable()->selectRow(0);
    window.findChild<QPushButton *>(QStringLiteral("RestoreButton"))->click();
    // The restore is refused with this message, and the goods row stays absent.
    QCOMPARE(m_fixture->messages.last().text, QStringLiteral("不是你删除的记录，你没有权限恢复！"));
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_Goods where GoodsCode='G1'")), 0);
}

// A change through the customer list, a batch edit, an import and a merge each leave their
// lines, with the operator and the old and new values.
void TestRecycleBin::historyOfEditBatchImportAndMerge()
{
    // Pins History's clock so each group of changes gets a known time matching the expected lines.
    History::setNowForTesting(QDateTime(QDate(2026, 12, 10), QTime(9, 0)));
    openCustomer(1);
    Dataset *customers = m_fixture->data->customers().list();
    // Two fields change in one post, giving two lines at 09:00.
    customers->edit();
    customers->setValue(QStringLiteral("tel"), QStringLiteral("010-88889999"));
    customers->setValue(QStringLiteral("Company"), QStringLiteral("北京华信科技集团"));
    customers->post();

    History::setNowForTesting(QDateTime(QDate(2026, 12, 10), QTime(10, 0)));
    Customers::setCategory(m_db, 1, QStringLiteral("02"));
    // Setting customer 2 to the Category it already has must write nothing, leaving five lines in
    // all.
    Customers::setCategory(m_db, 2, QStringLiteral("01")); // unchanged: no line

    History::setNowForTesting(QDateTime(QDate(2026, 12, 10), QTime(11, 0)));
    const qint64 keep = m_fixture->scalar(QStringLiteral("select CustID from custom where CustCode=1")).toLongLong();
    const qint64 other = m_fixture->scalar(QStringLiteral("select CustID from custom where CustCode=2")).toLongLong();
    // Merges customer 2 into customer 1 with tel taken from the given values; this writes a merge
    // line naming the merged code and company and a tel line from the edited value to the new one.
    Duplicates::merge(*m_db, keep, {other}, {{QStringLiteral("tel"), QStringLiteral("021-1234")}});

    QList<QStringList> lines;
    for (const History::Line &line : History::ofCustomer(*m_db, 1))
        lines.append({line.changedAt, line.changedBy, line.field, line.oldValue, line.newValue});
    const QList<QStringList> expected{
        {"2026-12-10 11:00:00", "Admin", "(合并)", "", "2 上海东方贸易集团股份有限公司"},
        {"2026-12-10 11:00:00", "Admin", "tel", "010-88889999", "021-1234"},
        {"2026-12-10 10:00:00", "Admin", "Category", "01", "02"},
        {"2026-12-10 09:00:00", "Admin", "Company", "北京华信科技有限公司", "北京华信科技集团"},
        {"2026-12-10 09:00:00", "Admin", "tel", "010-62345678", "010-88889999"},
    };
    // Lines of one moment come newest first by their order of writing.
    QCOMPARE(lines.size(), expected.size());
    // The set comparison checks content whatever the order; the two checks after it pin both ends
    // of the order.
    QCOMPARE(QSet<QStringList>(lines.begin(), lines.end()), QSet<QStringList>(expected.begin(), expected.end()));
    QCOMPARE(lines.first().at(2), QStringLiteral("(合并)"));
    QCOMPARE(lines.last().at(0), QStringLiteral("2026-12-10 09:00:00"));

    // A contact's change is the customer's history too.
    Dataset *contacts = m_fixture->data->customers().contacts();
    runQuery(contacts, QStringLiteral("select * from contact where ContactName='赵敏'"));
    contacts->edit();
    contacts->setValue(QStringLiteral("Mobile"), QStringLiteral("13900001111"));
    contacts->post();
    // The contact edit is the newest line of customer 1, and it carries the contact's name.
    const History::Line contactLine = History::ofCustomer(*m_db, 1).first();
    QCOMPARE(contactLine.contactName, QStringLiteral("赵敏"));
    QCOMPARE(contactLine.field, QStringLiteral("Mobile"));
    QCOMPARE(contactLine.newValue, QStringLiteral("13900001111"));

    // An import: a line for each customer it brought, and one per field it filled in.
    SheetData sheet;
    // The first row gives the titles, the second one customer with a phone number.
    sheet.appendRow({QStringLiteral("公司名称"), QStringLiteral("电话")}, "ss");
    sheet.appendRow({QStringLiteral("杭州西湖茶业"), QStringLiteral("0571-1234")}, "ss");
    sheet.finish();
    // The titles are stored before run imports the sheet.
    CustomerImport::storeTitles(*m_db, sheet);
    QVERIFY(CustomerImport::run(*m_db, sheet));
    const QVariant imported = m_fixture->scalar(QStringLiteral("select CustCode from custom where Company='杭州西湖茶业'"));
    QVERIFY(!imported.isNull());
    const QList<History::Line> importLines = History::ofCustomer(*m_db, imported);
    // The test expects exactly one line for the imported customer, marked new with 导入 as its new
    // value.
    QCOMPARE(importLines.size(), 1);
    QCOMPARE(importLines.first().field, QStringLiteral("(新增)"));
    QCOMPARE(importLines.first().newValue, QStringLiteral("导入"));
}

// The browser's 修改记录 page lists the current customer's lines, and 恢复此值 writes the old
// value back (itself a change the history keeps).
void TestRecycleBin::historyPageRestoresAValue()
{
    // Opens the customer browser through the command handler; its list must finish loading before
    // locate can find a row.
    m_fixture->main->runHandler(QString::fromLatin1(Cmd::Cust_CustContact));
    auto *browser = m_fixture->main->findChild<TFrm_Custom *>();
    QVERIFY(browser);
    Dataset *customers = m_fixture->data->customers().list();
    customers->waitForLoaded();
    QVERIFY(customers->locate(QStringLiteral("CustCode"), 1));
    customers->edit();
    customers->setValue(QStringLiteral("tel"), QStringLiteral("010-88889999"));
    customers->post();

    auto *pages = browser->findChild<QTabWidget *>(QStringLiteral("detailPages"));
    // The history page is the fifth tab of the detail pages.
    QCOMPARE(pages->tabText(4), QStringLiteral("修改记录"));
    auto *page = browser->findChild<CustomerHistoryPage *>();
    // Read explicitly so the table reflects the edit just posted.
    page->readHistory();
    QTableWidget *lines = page->lineTable();
    QCOMPARE(lines->rowCount(), 1);
    // Columns checked: 1 the operator, 2 whose record, 4 the old value, 5 the new one.
    QCOMPARE(lines->item(0, 1)->text(), QStringLiteral("Admin"));
    QCOMPARE(lines->item(0, 2)->text(), QStringLiteral("客户"));
    QCOMPARE(lines->item(0, 4)->text(), QStringLiteral("010-62345678"));
    QCOMPARE(lines->item(0, 5)->text(), QStringLiteral("010-88889999"));

    lines->selectRow(0);
    m_fixture->messages.answer(Msg::Answer::Yes);
    // 恢复此值 asks a Yes/No question defaulting to No; the queued Yes lets it write.
    page->findChild<QPushButton *>(QStringLiteral("Btn_RestoreValue"))->click();
    QCOMPARE(m_fixture->messages.last().buttons, Msg::Buttons::YesNoDefaultNo);
    // Both the database and the open list get the old number back.
    QCOMPARE(m_fixture->scalar(QStringLiteral("select tel from custom where CustCode=1")).toString(), QStringLiteral("010-62345678"));
    QCOMPARE(customers->text(QStringLiteral("tel")), QStringLiteral("010-62345678"));
    // The write-back is itself a line, shown first, with the old number as its new value.
    QCOMPARE(lines->rowCount(), 2);
    QCOMPARE(lines->item(0, 5)->text(), QStringLiteral("010-62345678"));
}

void TestRecycleBin::screenshots()
{
    const QString folder = qEnvironmentVariable("KEHU_SCREENSHOTS");
    // Skipped unless the environment variable names a folder for the images.
    if (folder.isEmpty())
        QSKIP("KEHU_SCREENSHOTS not set");
    // A fixed window size so the images come out the same size each run.
    m_fixture->main->resize(1366, 768);
    m_fixture->main->show();
    m_fixture->main->runHandler(QString::fromLatin1(Cmd::Cust_CustContact));
    auto *browser = m_fixture->main->findChild<TFrm_Custom *>();
    Dataset *customers = m_fixture->data->customers().list();
    customers->waitForLoaded();
    QVERIFY(customers->locate(QStringLiteral("CustCode"), 1));
    // Two edits so the history page shows more than one line.
    for (const char *tel : {"010-88889999", "010-66667777"}) {
        customers->edit();
        customers->setValue(QStringLiteral("tel"), QString::fromLatin1(tel));
        customers->post();
    }
    browser->findChild<QTabWidget *>(QStringLiteral("detailPages"))->setCurrentIndex(4);
    // A short wait lets the page paint before the grab.
    QTest::qWait(100);
    QVERIFY(m_fixture->main->grab().save(QDir(folder).filePath(QStringLiteral("history_page.png"))));

    RecordCommands commands(m_fixture->main.get(), m_fixture->main.get());
    m_fixture->messages.answer(Msg::Answer::Yes);
    // A customer and a goods row are deleted so the bin shows two kinds of entry.
    commands.deleteCustomers({QStringLiteral("Admin"), 0}, {});
    runQuery(m_fixture->data->sales().goods(), QStringLiteral("select * from T_Goods where GoodsCode='G2'"));
    m_fixture->messages.answer(Msg::Answer::Yes);
    commands.deleteGoods();
    TFrm_Recycle window(m_fixture->main.get(), m_fixture->main.get());
    window.show();
    QTest::qWait(50);
    QVERIFY(window.grab().save(QDir(folder).filePath(QStringLiteral("recycle_bin.png"))));
}

QTEST_MAIN(TestRecycleBin)
#include "tst_recyclebin.moc"
