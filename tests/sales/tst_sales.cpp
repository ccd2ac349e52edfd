/*
 * Checks the sales side: the capital-numeral writer, bill numbering, the bill editor's add, edit,
 * cancel, failed-save and print paths, and the sales analysis window with its grid, chart and
 * filters. init seeds three customers, three goods, three bills and five lines in one transaction,
 * then logs in. cleanup disarms statement-failure injection and drops the fixture. Editor tests
 * call selectCustomer first, because the editor takes its customer, and when editing its bill,
 * from the shared customer and bill datasets. Lines are picked through the real picker with
 * pickGoods, changed in the shared edited-lines dataset with setLine, and what was stored is read
 * back with SQL.
 */
#include "ModalDialogs.h"
#include "WindowFixture.h"
#include "data/TFrm_Data.h"
#include "report/MoneyInCapitals.h"
#include "report/ReportRenderer.h"
#include "printing/ReportPrint.h"
#include "printing/TFrm_Preview.h"
#include "main/TFrm_Main.h"
#include "sales/SalesChart.h"
#include "sales/SalesSummary.h"
#include "customers/TFrm_Custom.h"
#include "sales/TFrm_A_Sale.h"
#include "sales/TFrm_AddBill.h"
#include "sales/TFrm_SelectGoods.h"
#include "store/Connection.h"
#include "store/FaultInjection.h"
#include "store/queries/Bills.h"
#include "store/queries/Customers.h"
#include "store/queries/Sales.h"
#include "ui/DataGrid.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QMdiArea>
#include <QValueAxis>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>
#include <stdexcept>

// Sales bills, bill numbers, the sales analysis with its chart, and the capital numerals.
// Customers 5 华信科技 and 7 O'Neil Trading; goods A100 (12.5), B200 (25), C300 (1).
// Stored bills of 2026: FH202603010001 (华信科技, 张三, 03-01), FH202603310001
// (O'Neil, 李四, 03-31) and FH202604010001 (华信科技, 张三, 04-01), one with a line
// without goods code.
class TestSales : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void moneyInCapitals_data();
    void moneyInCapitals();
    void moneyOutOfRange_data();
    void moneyOutOfRange();

    void billNumbers_data();
    void billNumbers();
    void addBillSavesHeaderAndLines();
    void duplicateNumberTakesLinesAlong();
    void failedSaveKeepsEditorAndLines();
    void emptyBillSaysWhatIsMissing();
    void leavingWithoutSavingChangesNothing();
    void editBillSavesChangedLines();
    void editBillCommandNeedsBill();
    void printShowsUnsavedLines();

    void analysisStatements_data();
    void analysisStatements();
    void analysisWindow();
    void statusCountBelongsToTheBrowser();
    void analysisRangeInclusive();
    void chartFollowsRows();
    void customerListFilledOnDropDown();
    void goodsCodeFromPicker();
    void screenshots();

private:
    QVariant scalar(const QString &sql) { return m_fixture->scalar(sql); }
    int count(const QString &sql) { return m_fixture->count(sql); }
    void selectCustomer(int custCode);
    std::unique_ptr<TFrm_AddBill> billEditor(EditorMode mode);
    // Picks goods through the editor's 增行 as the operator would.
    void pickGoods(TFrm_AddBill *editor, const QStringList &codes);
    void setLine(int row, double number, double discount);
    QStringList analysisCodes();

    std::unique_ptr<WindowFixture> m_fixture;
    TFrm_Data *m_data = nullptr;
    TFrm_Main *m_main = nullptr;
    ScriptedMessages *m_messages = nullptr;
};

// Customer 8's name is padded with blanks for the drop-down trimming test, and customer 7's name
// contains a quote.
void TestSales::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_data = m_fixture->data.get();
    m_main = m_fixture->main.get();
    m_messages = &m_fixture->messages;
    Connection *c = m_data->connection();
    c->begin();
    c->exec(QStringLiteral("insert into custom (CustCode, Company, F_User) values (5, '华信科技', '张三'), "
                           "(7, 'O''Neil Trading', '李四'), (8, '  空格公司 ', '张三')"));
    c->exec(QStringLiteral("insert into T_Goods (GoodsCode, GoodsName, GoodsUnit, Units, SalePrice) values "
                           "('A100', '手机甲', 'X1', '台', 12.5), ('B200', '智能机乙', 'X2', '台', 25), "
                           "('C300', '铅笔', 'HB', '支', 1)"));
    c->exec(QStringLiteral("insert into T_Bill (BillCode, BillDate, CustCode, CustName, F_User) values "
                           "('FH202603010001', '2026-03-01', 5, '华信科技', '张三'), "
                           "('FH202603310001', '2026-03-31', 7, 'O''Neil Trading', '李四'), "
                           "('FH202604010001', '2026-04-01', 5, '华信科技', '张三')"));
    // The service-fee line of the second bill has a null GoodsCode. The analysis filters leave it
    // out, which the totals in chartFollowsRows depend on.
    c->exec(QStringLiteral("insert into T_BillDetail (BillCode, GoodsCode, GoodsName, Number, SalePrice, Discount, SaleMoney) values "
                           "('FH202603010001', 'A100', '手机甲', 2, 12.5, 1, 25), "
                           "('FH202603010001', 'C300', '铅笔', 10, 1, 1, 10), "
                           "('FH202603310001', 'B200', '智能机乙', 1, 25, 0.8, 20), "
                           "('FH202603310001', null, '服务费', 1, 5, 1, 5), "
                           "('FH202604010001', 'A100', '手机甲', 4, 12.5, 1, 50)"));
    c->commit();
    m_fixture->login(QStringLiteral("Admin"), true, 0);
}

void TestSales::cleanup()
{
    // Disarmed here as well, since a failing check returns from a test before the test's own
    // disarm.
    FaultInjection::disarm();
    m_fixture.reset();
}

// Opens the customer list in the main window's scope, moves to the given customer, then opens that
// customer's bills. openBills takes no customer, so it has to follow the locate.
void TestSales::selectCustomer(int custCode)
{
    Customers::openList(*m_data->customers().list(), m_main->scope());
    QVERIFY(m_data->customers().list()->locate(QStringLiteral("CustCode"), custCode));
    Customers::openBills(*m_data->sales().bills());
}

// The mode is set before show, so the title, the button text and the preset fields belong to it.
std::unique_ptr<TFrm_AddBill> TestSales::billEditor(EditorMode mode)
{
    auto w = std::make_unique<TFrm_AddBill>(m_main);
    w->setMode(mode);
    w->show();
    return w;
}

// whenModal clicks the add-line button, which opens the picker modally, and hands that window to
// the lambda. Each code is located and selected in turn, and then the picker is closed. A failed
// check inside the lambda only leaves the lambda, but QtTest still records it.
void TestSales::pickGoods(TFrm_AddBill *editor, const QStringList &codes)
{
    whenModal([&] { child<QPushButton>(editor, "Btn_AddLine")->click(); }, [&](QWidget *picker) {
        auto *select = qobject_cast<TFrm_SelectGoods *>(picker);
        QVERIFY(select);
        for (const QString &code : codes) {
            QVERIFY(select->goods()->locate(QStringLiteral("GoodsCode"), code));
            child<QPushButton>(picker, "Btn_Select")->click();
        }
        child<QPushButton>(picker, "Btn_Close")->click();
    });
}

// Works on the shared edited-lines dataset directly. The row is made current because edit acts on
// the current row, and post commits the values so the computed money and totals update.
void TestSales::setLine(int row, double number, double discount)
{
    Dataset *lines = m_data->sales().editedBillLines();
    lines->setCurrentRow(row);
    lines->edit();
    lines->setValue(QStringLiteral("Number"), number);
    lines->setValue(QStringLiteral("Discount"), discount);
    lines->post();
}

// ------------------------------------------------------------------ capital numerals

void TestSales::moneyInCapitals_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    // Every place down to 分 is written, zeros included, so 100 reads with explicit zero tens,
    // ones, 角 and 分; the 亿 and 万 groups appear once the amount reaches them.
    QTest::newRow("0") << 0.0 << "零元零角零分";
    QTest::newRow("100") << 100.0 << "壹佰零拾零元零角零分";
    QTest::newRow("1203.5") << 1203.5 << "壹仟贰佰零拾叁元伍角零分";
    QTest::newRow("0.07") << 0.07 << "零元零角柒分";
    QTest::newRow("33.75") << 33.75 << "叁拾叁元柒角伍分";
    QTest::newRow("1e9") << 1e9 << "壹拾零亿零仟零佰零拾零万零仟零佰零拾零元零角零分";
    // 999999999999.99 is the largest amount written; anything that rounds above it is refused in
    // moneyOutOfRange.
    QTest::newRow("largest") << 999999999999.99 << "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";
    // Rounded on the decimal text, halves away from zero, as written on paper.
    QTest::newRow("0.125") << 0.125 << "零元壹角叁分";
    // As a double, 1.005 lies just below 1.005, yet it rounds up to one 分, because the rounding
    // works on the decimal text.
    QTest::newRow("1.005") << 1.005 << "壹元零角壹分";
    QTest::newRow("2.675") << 2.675 << "贰元陆角捌分";
    // 9.995 rounds to 10.00, carrying into a new 拾 place.
    QTest::newRow("9.995 carries") << 9.995 << "壹拾零元零角零分";
    QTest::newRow("0.004") << 0.004 << "零元零角零分";
}

void TestSales::moneyInCapitals()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(MoneyInCapitals(amount), text);
}

void TestSales::moneyOutOfRange_data()
{
    QTest::addColumn<double>("amount");
    QTest::newRow("1e12") << 1e12;
    // 999999999999.995 rounds to 1e12 and is refused like 1e12 itself; negative, NaN and infinite
    // amounts throw as well.
    QTest::newRow("rounds up to 1e12") << 999999999999.995;
    QTest::newRow("negative") << -1.0;
    QTest::newRow("nan") << std::nan("");
    QTest::newRow("infinite") << HUGE_VAL;
}

void TestSales::moneyOutOfRange()
{
    QFETCH(double, amount);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, MoneyInCapitals(amount));
}

// ------------------------------------------------------------------ bill numbers and editor

void TestSales::billNumbers_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("next");
    // A number is FH, the date's eight digits and a sequence of at least four digits. The next
    // number is one past the highest sequence stored for that date, and codes of other days are
    // ignored.
    QTest::newRow("first of the day") << QStringList{"FH202612090005"} << "FH202612100001";
    QTest::newRow("0009") << QStringList{"FH202612100008", "FH202612100009"} << "FH202612100010";
    // Insertion order does not matter: 0999 is the highest sequence, so the next is 1000.
    QTest::newRow("0999") << QStringList{"FH202612100999", "FH202612100100"} << "FH202612101000";
    QTest::newRow("9999") << QStringList{"FH202612109999"} << "FH2026121010000";
    // As text FH…10000 sorts before FH…9999, yet the next number is 10001, so the highest sequence
    // is taken by value; past 9999 the sequence grows to five digits.
    QTest::newRow("after 10000") << QStringList{"FH202612109999", "FH2026121010000"} << "FH2026121010001";
}

void TestSales::billNumbers()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, next);
    // Only BillCode is filled, and nextNumber needs nothing else from these rows.
    for (const QString &code : stored)
        m_data->connection()->exec(QStringLiteral("insert into T_Bill (BillCode) values ('%1')").arg(code));
    QCOMPARE(Bills::nextNumber(m_data->connection(), QDate(2026, 12, 10)), next);
}

void TestSales::addBillSavesHeaderAndLines()
{
    selectCustomer(5);
    auto e = billEditor(EditorMode::Add);
    const QString number = Bills::numberPrefix(QDate::currentDate()) + QStringLiteral("0001");
    QCOMPARE(e->windowTitle(), QStringLiteral("新增销售单"));
    QCOMPARE(child<QPushButton>(e.get(), "Btn_OK")->text(), QStringLiteral("新增&A"));
    QCOMPARE(child<QLineEdit>(e.get(), "Edit_Bill")->text(), number);
    QCOMPARE(child<QComboBox>(e.get(), "Combo_Cust")->currentText(), QStringLiteral("华信科技"));
    // The customer comes from the selected customer and cannot be changed here; the maker is the
    // logged-in user.
    QVERIFY(!child<QComboBox>(e.get(), "Combo_Cust")->isEnabled());
    QCOMPARE(child<QLineEdit>(e.get(), "Edit_User")->text(), QStringLiteral("Admin"));
    QCOMPARE(m_data->sales().editedBillLines()->recordCount(), 0);
    // A bill dated yesterday still gets today's number.
    child<QDateEdit>(e.get(), "billDateEdit")->setDate(QDate::currentDate().addDays(-1));
    child<QLineEdit>(e.get(), "remarkEdit")->setText(QStringLiteral("加急"));

    pickGoods(e.get(), {QStringLiteral("A100"), QStringLiteral("C300")});
    QCOMPARE(m_data->sales().editedBillLines()->recordCount(), 2);
    // Money is quantity × price × discount: A100 gives 3 × 12.5 × 0.9 = 33.75 and C300 gives 2 × 1
    // × 1 = 2, so the total shown in the grid footer is 35.75.
    setLine(0, 3, 0.9);
    setLine(1, 2, 1);
    QCOMPARE(m_data->sales().editedBillLines()->value(0, m_data->sales().editedBillLines()->fieldIndex(QStringLiteral("money"))).toDouble(), 33.75);
    QCOMPARE(e->linesTotal(), 35.75);
    auto *grid = child<DataGrid>(e.get(), "lineGrid");
    QCOMPARE(grid->footerText(grid->columnOfField(QStringLiteral("money"))), QStringLiteral("35.75"));
    // The lines stay in the cached dataset until OK, so nothing is written yet.
    QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail where BillCode='%1'").arg(number)), 0);

    child<QPushButton>(e.get(), "Btn_OK")->click();
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join('|')));
    QVERIFY(!e->isVisible());
    // The stored header keeps the date chosen in the editor, the customer code and name, the
    // remark and the maker.
    QCOMPARE(scalar(QStringLiteral("select BillDate || '|' || CustCode || '|' || CustName || '|' || memo || '|' || F_User "
                                   "from T_Bill where BillCode='%1'").arg(number)).toString(),
             QDate::currentDate().addDays(-1).toString(Qt::ISODate) + QStringLiteral("|5|华信科技|加急|Admin"));
    QCOMPARE(scalar(QStringLiteral("select SaleMoney from T_BillDetail where BillCode='%1' and GoodsCode='A100'").arg(number)).toDouble(),
             33.75);
    QCOMPARE(scalar(QStringLiteral("select sum(SaleMoney) from T_BillDetail where BillCode='%1'").arg(number)).toDouble(), 35.75);
    // The customer's bill list shows the new bill.
    QVERIFY(m_data->sales().bills()->locate(QStringLiteral("BillCode"), number));
}

// The number shown was taken meanwhile: a new one is generated, and the lines picked
// under the old number are saved under the new one with the header.
void TestSales::duplicateNumberTakesLinesAlong()
{
    selectCustomer(5);
    auto e = billEditor(EditorMode::Add);
    const QString first = child<QLineEdit>(e.get(), "Edit_Bill")->text();
    // Another bill is stored under the shown number after the lines were picked, so the save meets
    // a duplicate.
    pickGoods(e.get(), {QStringLiteral("B200")});
    setLine(0, 1, 1);
    m_data->connection()->exec(QStringLiteral("insert into T_Bill (BillCode, CustName) values ('%1', '别人的单据')").arg(first));
    child<QPushButton>(e.get(), "Btn_OK")->click();
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("单据编号有重复，程序将自动生成新的编号!")});
    QCOMPARE(m_messages->last().title, QStringLiteral("提醒"));
    QVERIFY(e->isVisible());
    const QString second = child<QLineEdit>(e.get(), "Edit_Bill")->text();
    // The replacement is the number following the first under today's prefix; the second OK saves
    // header and lines under it and none under the first.
    QCOMPARE(second, Bills::numberAfter(Bills::numberPrefix(QDate::currentDate()), first));
    child<QPushButton>(e.get(), "Btn_OK")->click();
    QVERIFY(!e->isVisible());
    QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail where BillCode='%1'").arg(first)), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail where BillCode='%1' and SaleMoney=25").arg(second)), 1);
}

// A failure at any statement of the save writes nothing, says so, and keeps the editor
// open with its lines; the next attempt saves everything.
void TestSales::failedSaveKeepsEditorAndLines()
{
    selectCustomer(7); // O'Neil: quotes in the customer name
    auto e = billEditor(EditorMode::Add);
    const QString number = child<QLineEdit>(e.get(), "Edit_Bill")->text();
    pickGoods(e.get(), {QStringLiteral("A100"), QStringLiteral("B200")});
    setLine(0, 1, 1);
    setLine(1, 2, 1);
    int failures = 0;
    // Same counting as the goods rename: n is the statement made to fail, and the loop ends once a
    // save runs in fewer statements than n.
    for (int n = 1;; ++n) {
        m_messages->shown.clear();
        FaultInjection::failAtStatement(n);
        child<QPushButton>(e.get(), "Btn_OK")->click();
        const int seen = FaultInjection::statementsSeen();
        FaultInjection::disarm();
        if (seen < n)
            break;
        QCOMPARE(m_messages->shown.size(), 1);
        // Whether the bill row exists tells a failure after the commit from one before it.
        const bool stored = count(QStringLiteral("select count(*) from T_Bill where BillCode='%1'").arg(number)) == 1;
        if (stored) {
            // Only re-reading the customer's bill list after the commit failed: the bill is
            // saved whole, the editor closed, and the failed read reported.
            QCOMPARE(m_messages->last().kind, Msg::Kind::ErrorReport);
            QVERIFY(!e->isVisible());
            break;
        }
        // The duplicate test before the transaction reports its failed read as it is; a
        // failure inside the transaction is the failed save.
        if (m_messages->last().kind == Msg::Kind::ErrorReport)
            QCOMPARE(failures, 0);
        else
            QCOMPARE(m_messages->texts(), (QStringList{QStringLiteral("数据出错,单据不能保存!")}));
        // Only failures reported as the save message count, so the duplicate-check read is not
        // included.
        failures += m_messages->last().kind != Msg::Kind::ErrorReport;
        QVERIFY(e->isVisible());
        QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail where BillCode='%1'").arg(number)), 0);
        // After every failure the editor still holds both picked lines for the next attempt.
        QCOMPARE(m_data->sales().editedBillLines()->recordCount(), 2);
    }
    QVERIFY(failures >= 3); // header, two lines
    QVERIFY(!e->isVisible());
    QCOMPARE(scalar(QStringLiteral("select CustName from T_Bill where BillCode='%1'").arg(number)).toString(),
             QStringLiteral("O'Neil Trading"));
    QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail where BillCode='%1'").arg(number)), 2);
}

// A bill without lines is not tried: Enter says what is missing, stores nothing and
// leaves the editor open; with a line it saves.
void TestSales::emptyBillSaysWhatIsMissing()
{
    selectCustomer(5);
    auto e = billEditor(EditorMode::Add);
    QVERIFY(QTest::qWaitForWindowActive(e.get()));
    const QString number = child<QLineEdit>(e.get(), "Edit_Bill")->text();
    QTest::keyClick(e.get(), Qt::Key_Return);
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("单据没有商品明细,请先添加商品!")});
    QVERIFY(e->isVisible());
    QCOMPARE(count(QStringLiteral("select count(*) from T_Bill where BillCode='%1'").arg(number)), 0);
    // Focus goes to the add-line button, so the operator can pick a line next.
    QCOMPARE(QApplication::focusWidget(), child<QPushButton>(e.get(), "Btn_AddLine"));

    pickGoods(e.get(), {QStringLiteral("A100")});
    setLine(0, 1, 1);
    child<QPushButton>(e.get(), "Btn_OK")->click();
    // Still one message, the earlier one, so the save itself raised none.
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Bill where BillCode='%1'").arg(number)), 1);
}

void TestSales::leavingWithoutSavingChangesNothing()
{
    selectCustomer(5);
    QVERIFY(m_data->sales().bills()->locate(QStringLiteral("BillCode"), QStringLiteral("FH202603010001")));
    auto e = billEditor(EditorMode::Edit);
    // Edit mode loads the bill's two stored lines into the edited-lines dataset.
    QCOMPARE(m_data->sales().editedBillLines()->recordCount(), 2);
    pickGoods(e.get(), {QStringLiteral("B200")});
    m_data->sales().editedBillLines()->first();
    // Adding, deleting and changing lines all stay pending in the cached dataset.
    child<QPushButton>(e.get(), "Btn_DelLine")->click();
    setLine(0, 99, 1);
    QVERIFY(e->hasPendingLines());
    // Leaving asks first; 否 keeps the lines, 是 throws them away.
    e->reject();
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("放弃所做的修改吗？")});
    // With no answer queued, the question is declined, so the editor stays open with its lines.
    QVERIFY(e->isVisible());
    QVERIFY(e->hasPendingLines());
    m_messages->answer(Msg::Answer::Yes);
    e->reject();
    QVERIFY(!e->isVisible());
    // The stored lines are as seeded: two rows whose quantities 2 and 10 sum to 12. The
    // edited-lines dataset is closed.
    QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail where BillCode='FH202603010001'")), 2);
    QCOMPARE(scalar(QStringLiteral("select sum(Number) from T_BillDetail where BillCode='FH202603010001'")).toInt(), 12);
    QVERIFY(!m_data->sales().editedBillLines()->isOpen());
}

void TestSales::editBillSavesChangedLines()
{
    selectCustomer(5);
    QVERIFY(m_data->sales().bills()->locate(QStringLiteral("BillCode"), QStringLiteral("FH202603010001")));
    auto e = billEditor(EditorMode::Edit);
    QCOMPARE(e->windowTitle(), QStringLiteral("保存销售单"));
    QCOMPARE(child<QPushButton>(e.get(), "Btn_OK")->text(), QStringLiteral("保存&S"));
    QCOMPARE(child<QLineEdit>(e.get(), "Edit_Bill")->text(), QStringLiteral("FH202603010001"));
    QCOMPARE(child<QLineEdit>(e.get(), "Edit_User")->text(), QStringLiteral("张三"));
    QCOMPARE(child<QDateEdit>(e.get(), "billDateEdit")->date(), QDate(2026, 3, 1));
    // The picker asks for goods stored on this bill already.
    m_messages->answer(Msg::Answer::Yes);
    pickGoods(e.get(), {QStringLiteral("A100")});
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("A100已经添加，还要添加吗？")});
    m_messages->shown.clear();
    QVERIFY(m_data->sales().editedBillLines()->locate(QStringLiteral("GoodsCode"), QStringLiteral("C300")));
    // The C300 line becomes 5 × 1 × 0.5 = 2.5, and the last row, the newly picked A100, gets
    // quantity 2.
    setLine(m_data->sales().editedBillLines()->currentRow(), 5, 0.5);
    setLine(m_data->sales().editedBillLines()->recordCount() - 1, 2, 1);
    child<QPushButton>(e.get(), "Btn_OK")->click();
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join('|')));
    QCOMPARE(scalar(QStringLiteral("select SaleMoney from T_BillDetail where BillCode='FH202603010001' and GoodsCode='C300'")).toDouble(),
             2.5);
    // The bill now has two A100 lines, the old one and the new one, and still one header row.
    QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail where BillCode='FH202603010001' and GoodsCode='A100'")), 2);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Bill where BillCode='FH202603010001'")), 1);
}

void TestSales::editBillCommandNeedsBill()
{
    QVERIFY(m_main->AddBill->isVisible() && m_main->EditBill->isVisible());
    // Without an open bill list, EditBill only tells the operator what to do first.
    m_main->runHandler(QStringLiteral("EditBill"));
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("请先在客户的“销售记录”中选择要编辑的销售单。")});
    selectCustomer(5);
    // After selectCustomer the bills dataset has a current bill, so EditBill opens the editor in
    // Edit mode.
    QCOMPARE(captionWhenModal([this] { m_main->runHandler(QStringLiteral("EditBill")); }), QStringLiteral("保存销售单"));
    QCOMPARE(captionWhenModal([this] { m_main->runHandler(QStringLiteral("AddBill")); }), QStringLiteral("新增销售单"));
}

// Printing a bill not saved yet shows it in the preview and writes nothing; an amount
// the capital numerals cannot write is refused with a message instead.
void TestSales::printShowsUnsavedLines()
{
    // Report templates are delivered first so the preview has a layout to fill.
    m_fixture->deliverReportTemplates();
    selectCustomer(7);
    auto e = billEditor(EditorMode::Add);
    pickGoods(e.get(), {QStringLiteral("A100")});
    setLine(0, 3, 0.9);
    // The header as the editor shows it, not today's date: a bill dated last month, with a
    // remark and its maker.
    child<QDateEdit>(e.get(), "billDateEdit")->setDate(QDate(2026, 11, 5));
    child<QLineEdit>(e.get(), "remarkEdit")->setText(QStringLiteral("月底前付清"));
    child<QLineEdit>(e.get(), "Edit_User")->setText(QStringLiteral("李会计"));
    QStringList header;
    // The value compared is the modal window's class name, or an empty string when no window
    // opened. The lambda collects the texts that the header memo objects place on page 0.
    QCOMPARE(whenModal([&] { child<QPushButton>(e.get(), "printButton")->click(); }, [&](QWidget *preview) {
                 auto *window = qobject_cast<TFrm_Preview *>(preview);
                 const auto *prepared = dynamic_cast<const ReportPrint::Prepared *>(&window->source());
                 for (const Report::PlacedObject &placed : prepared->renderer().objects(0))
                     if (placed.object->name.startsWith(QLatin1String("Memo_Bill")) || placed.object->name == u"Memo_Memo"
                         || placed.object->name == u"Memo_Maker")
                         header.append(placed.text);
             }),
             QStringLiteral("TFrm_Preview"));
    QCOMPARE(header, (QStringList{QStringLiteral("单据编号：") + e->billNumber(), QStringLiteral("开单日期：2026-11-05"),
                                  QStringLiteral("备注：月底前付清"), QStringLiteral("制单人：李会计")}));
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join('|')));
    QVERIFY(e->hasPendingLines());
    QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail where BillCode='%1'").arg(e->billNumber())), 0);

    // 12.5 × 1e11 × 10 exceeds the largest amount the capital numerals write, so printing shows
    // the out-of-range message and opens no preview.
    setLine(0, 1e11, 10); // 1.25e13
    QCOMPARE(whenModal([&] { child<QPushButton>(e.get(), "printButton")->click(); }), QString());
    QCOMPARE(m_messages->texts(), QStringList{moneyOutOfRangeMessage()});
}

// ------------------------------------------------------------------ sales analysis

QStringList TestSales::analysisCodes()
{
    // Joins each analysis row's bill code and goods code with a slash, and sorts the pairs so row
    // order does not matter.
    QStringList list;
    Dataset *rows = m_data->sales().analysis();
    for (int row = 0; row < rows->recordCount(); ++row)
        list.append(rows->value(row, rows->fieldIndex(QStringLiteral("BillCode"))).toString() + QLatin1Char('/')
                    + rows->value(row, rows->fieldIndex(QStringLiteral("GoodsCode"))).toString());
    list.sort();
    return list;
}

void TestSales::analysisStatements_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("goods");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("found");
    // Dates are bound and compared with >= and <=, so both ends of the range are included. An
    // empty filter is written as like '%%' in the statement text, and a filled one as an exact
    // match on a parameter.
    const QString head = QStringLiteral("select * from [S_BillDetail] where (BillDate>=:DateFrom and BillDate<=:DateTo)AND");
    // The service-fee line drops out because a null GoodsCode fails like '%%', and the third bill
    // falls after the range.
    QTest::newRow("no condition") << "" << "" << ""
        << head + "(F_User like'%%')AND(CustName like'%%')AND(GoodsCode like'%%')"
        << QStringList{"FH202603010001/A100", "FH202603010001/C300", "FH202603310001/B200"};
    QTest::newRow("operator") << "李四" << "" << ""
        << head + "(F_User=:Operator)AND(CustName like'%%')AND(GoodsCode like'%%')" << QStringList{"FH202603310001/B200"};
    // The quoted name goes in as a bound parameter, not into the statement text.
    QTest::newRow("customer with quote") << "" << "O'Neil Trading" << ""
        << head + "(F_User like'%%')AND(CustName=:Customer)AND(GoodsCode like'%%')" << QStringList{"FH202603310001/B200"};
    // Customer matching is exact, so part of a name finds nothing.
    QTest::newRow("part of a name finds nothing") << "" << "华信" << ""
        << head + "(F_User like'%%')AND(CustName=:Customer)AND(GoodsCode like'%%')" << QStringList{};
    QTest::newRow("goods") << "" << "" << "A100"
        << head + "(F_User like'%%')AND(CustName like'%%')AND(GoodsCode=:GoodsCode)" << QStringList{"FH202603010001/A100"};
}

void TestSales::analysisStatements()
{
    QFETCH(QString, user);
    QFETCH(QString, customer);
    QFETCH(QString, goods);
    QFETCH(QString, statement);
    QFETCH(QStringList, found);
    // The filter covers the month of the first two seeded bills.
    Sales::Filter filter{QDate(2026, 3, 1), QDate(2026, 3, 31), user, customer, goods};
    Sales::openAnalysis(*m_data->sales().analysis(), filter);
    QCOMPARE(m_data->sales().analysis()->sql(), statement);
    QCOMPARE(analysisCodes(), found);
}

// The customers' count in the status bar is the browser's: the sales analysis in front
// does not show it, the browser back in front shows it again.
void TestSales::statusCountBelongsToTheBrowser()
{
    // Shown and exposed so that sub-window activation happens as it would on screen.
    m_main->resize(1366, 768);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    m_main->runHandler(QStringLiteral("Cust_CustContact"));
    auto *browser = m_main->findChild<TFrm_Custom *>();
    QVERIFY(browser);
    // Panel 1 holds the browser's customer count while the browser is the active sub-window.
    const QString count = m_main->statusPanel(1);
    QVERIFY2(count.contains(QStringLiteral("条客户记录")), qPrintable(count));
    m_main->runHandler(QStringLiteral("M_A_Sale"));
    QCOMPARE(m_main->statusPanel(1), QString());
    auto *analysis = m_main->findChild<TFrm_A_Sale *>();
    child<QPushButton>(analysis, "showButton")->click();
    QCOMPARE(m_main->statusPanel(1), QString());
    auto *browserFrame = qobject_cast<QMdiSubWindow *>(browser->parentWidget());
    browserFrame->mdiArea()->setActiveSubWindow(browserFrame);
    // Activating the browser's frame again restores exactly the count it showed before.
    QCOMPARE(m_main->statusPanel(1), count);
}

void TestSales::analysisWindow()
{
    m_main->runHandler(QStringLiteral("M_A_Sale"));
    auto *w = m_main->findChild<TFrm_A_Sale *>();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("销售分析"));
    // The analysis opens maximized in its MDI frame, dated from the first of the current month to
    // today, with the operator list filled but nothing chosen.
    QVERIFY(qobject_cast<QMdiSubWindow *>(w->parentWidget())->isMaximized());
    const QDate today = QDate::currentDate();
    QCOMPARE(child<QDateEdit>(w, "fromDateEdit")->date(), QDate(today.year(), today.month(), 1));
    QCOMPARE(child<QDateEdit>(w, "toDateEdit")->date(), today);
    auto *users = child<QComboBox>(w, "Combo_User");
    QVERIFY(users->findText(QStringLiteral("Admin")) >= 0);
    QCOMPARE(users->currentText(), QString());
    // One instance: the open one comes to the front.
    m_main->runHandler(QStringLiteral("M_A_Sale"));
    QCOMPARE(m_main->findChildren<TFrm_A_Sale *>().size(), 1);

    child<QDateEdit>(w, "fromDateEdit")->setDate(QDate(2026, 1, 1));
    child<QDateEdit>(w, "toDateEdit")->setDate(QDate(2026, 12, 31));
    users->setEditText(QStringLiteral("张三"));
    // Over the whole year and for the chosen operator, the rows are both lines of the first bill
    // and the line of the third: 25 + 10 + 50 = 85 in the footer.
    child<QPushButton>(w, "showButton")->click();
    QCOMPARE(analysisCodes(), (QStringList{"FH202603010001/A100", "FH202603010001/C300", "FH202604010001/A100"}));
    auto *grid = child<DataGrid>(w, "salesGrid");
    QCOMPARE(grid->columnFields().first(), QStringLiteral("BillDate"));
    const int money = grid->columnOfField(QStringLiteral("SaleMoney"));
    QCOMPARE(grid->footerText(money), QStringLiteral("85"));
    // Sort marks re-sort the rows; the sums stay.
    grid->toggleSortMark(QStringLiteral("SaleMoney"));
    grid->toggleSortMark(QStringLiteral("SaleMoney")); // descending
    emit grid->titleClicked(QStringLiteral("SaleMoney"));
    QCOMPARE(m_data->sales().analysis()->number(QStringLiteral("SaleMoney")) >= 0, true);
    // Sorted descending by SaleMoney, the first row is the 50 line, and re-sorting leaves the
    // footer sum at 85.
    QCOMPARE(m_data->sales().analysis()->value(0, m_data->sales().analysis()->fieldIndex(QStringLiteral("SaleMoney"))).toDouble(), 50.0);
    QCOMPARE(grid->footerText(money), QStringLiteral("85"));
}

void TestSales::analysisRangeInclusive()
{
    // A one-day range finds that day's bill, and a start after the end finds nothing rather than
    // swapping the ends.
    Sales::openAnalysis(*m_data->sales().analysis(), {QDate(2026, 3, 31), QDate(2026, 3, 31), {}, {}, {}});
    QCOMPARE(analysisCodes(), QStringList{"FH202603310001/B200"});
    Sales::openAnalysis(*m_data->sales().analysis(), {QDate(2026, 4, 2), QDate(2026, 3, 1), {}, {}, {}});
    QCOMPARE(analysisCodes(), QStringList{});
}

// The chart adds up the rows the grid shows: its sums equal the footer.
void TestSales::chartFollowsRows()
{
    TFrm_A_Sale w(m_main);
    child<QDateEdit>(&w, "fromDateEdit")->setDate(QDate(2026, 1, 1));
    child<QDateEdit>(&w, "toDateEdit")->setDate(QDate(2026, 12, 31));
    // Over the whole year the chart sums the same rows as the grid: 25 + 10 + 20 + 50 = 105, with
    // the null-code service line left out by the filter. By month that is 55 and 50, by customer
    // 85 and 20, and A100's two lines give 75.
    w.showSales();
    const SalesSummary &summary = w.chart()->summary();
    auto *grid = child<DataGrid>(&w, "salesGrid");
    QCOMPARE(QString::number(summary.total), grid->footerText(grid->columnOfField(QStringLiteral("SaleMoney"))));
    QCOMPARE(summary.total, 105.0);
    QCOMPARE(summary.months, (SalesSummary::Amounts{{"2026-03", 55.0}, {"2026-04", 50.0}}));
    QCOMPARE(summary.customers, (SalesSummary::Amounts{{"华信科技", 85.0}, {"O'Neil Trading", 20.0}}));
    QCOMPARE(summary.goods.first(), (QPair<QString, double>{"A100 手机甲", 75.0}));
    double months = 0;
    for (const auto &month : summary.months)
        months += month.second;
    QCOMPARE(months, summary.total);
    // Every chart writes its values beyond its bars, with room for them inside the plot.
    for (const char *name : {"Chart_Months", "Chart_Customers", "Chart_Goods"}) {
        QChart *chart = child<QChartView>(&w, name)->chart();
        auto *series = qobject_cast<QAbstractBarSeries *>(chart->series().value(0));
        QVERIFY(series);
        QCOMPARE(series->labelsPosition(), QAbstractBarSeries::LabelsOutsideEnd);
        double largest = 0;
        for (int i = 0; i < series->barSets().first()->count(); ++i)
            largest = std::max(largest, series->barSets().first()->at(i));
        const auto axes = chart->axes(series->type() == QAbstractSeries::SeriesTypeHorizontalBar ? Qt::Horizontal : Qt::Vertical);
        auto *values = qobject_cast<QValueAxis *>(axes.value(0));
        QVERIFY(values);
        // For example, a largest bar of 85 needs an axis maximum of at least 93.5.
        QVERIFY2(values->max() >= largest * 1.1, name);
    }

    // Filtering on customer 7 leaves its single goods line of 20, all in one month, and the chart
    // still renders to a picture.
    child<QComboBox>(&w, "Combo_Cust")->setEditText(QStringLiteral("O'Neil Trading"));
    w.showSales();
    QCOMPARE(w.chart()->summary().total, 20.0);
    QCOMPARE(w.chart()->summary().months, (SalesSummary::Amounts{{"2026-03", 20.0}}));
    QVERIFY(!w.chart()->picture(QSize(800, 500)).isNull());
}

void TestSales::customerListFilledOnDropDown()
{
    TFrm_A_Sale w(m_main);
    w.show();
    auto *customers = child<QComboBox>(&w, "Combo_Cust");
    // The customer list stays empty until it drops down. It then holds all three customers
    // whatever text was typed, with their names trimmed, and the typed text stays in place.
    QCOMPARE(customers->count(), 0);
    customers->setEditText(QStringLiteral("华"));
    customers->showPopup();
    QCOMPARE(customers->count(), 3);
    QVERIFY(customers->findText(QStringLiteral("空格公司")) >= 0); // blanks removed
    QCOMPARE(customers->currentText(), QStringLiteral("华"));
    customers->hidePopup();
}

void TestSales::goodsCodeFromPicker()
{
    TFrm_A_Sale w(m_main);
    w.show();
    // chooseGoods opens the picker modally, and selecting C300 puts its code into the goods field.
    whenModal([&] { w.chooseGoods(); }, [](QWidget *picker) {
        auto *select = qobject_cast<TFrm_SelectGoods *>(picker);
        QVERIFY(select->goods()->locate(QStringLiteral("GoodsCode"), QStringLiteral("C300")));
        child<QPushButton>(picker, "Btn_Select")->click();
    });
    QCOMPARE(child<QLineEdit>(&w, "Edit_GoodsCode")->text(), QStringLiteral("C300"));
}

void TestSales::screenshots()
{
    // Skipped unless KEHU_SCREENSHOTS names a folder. The waits let each window paint before it is
    // grabbed.
    const QString folder = qEnvironmentVariable("KEHU_SCREENSHOTS");
    if (folder.isEmpty())
        QSKIP("KEHU_SCREENSHOTS not set");
    selectCustomer(5);
    QVERIFY(m_data->sales().bills()->locate(QStringLiteral("BillCode"), QStringLiteral("FH202603010001")));
    auto e = billEditor(EditorMode::Edit);
    e->resize(900, 520);
    QTest::qWait(100);
    QVERIFY(e->grab().save(QDir(folder).filePath(QStringLiteral("billeditor.png"))));
    e->reject();
    m_main->resize(1200, 720);
    m_main->show();
    m_main->runHandler(QStringLiteral("M_A_Sale"));
    auto *w = m_main->findChild<TFrm_A_Sale *>();
    child<QDateEdit>(w, "fromDateEdit")->setDate(QDate(2026, 1, 1));
    w->showSales();
    QTest::qWait(100);
    QVERIFY(m_main->grab().save(QDir(folder).filePath(QStringLiteral("salesanalysis.png"))));
    child<QTabWidget>(w, "pages")->setCurrentIndex(1);
    QTest::qWait(200);
    QVERIFY(m_main->grab().save(QDir(folder).filePath(QStringLiteral("saleschart.png"))));
}

QTEST_MAIN(TestSales)
#include "tst_sales.moc"
