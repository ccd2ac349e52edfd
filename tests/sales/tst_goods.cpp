/*
 * Drives the goods list, the goods editor, the search statements and the goods picker through
 * their widgets as an operator would, and checks what they show, store and say. Each test function
 * gets a new WindowFixture from init, seeded in one transaction with categories, five goods and
 * one bill, then logged in. cleanup disarms statement-failure injection before dropping the
 * fixture. Widgets are reached by object name through child<>, and stored rows are read back with
 * the count and scalar SQL helpers. The list, editor and picker are all checked against the shared
 * goods dataset from m_data->sales().goods(), and messages are recorded by ScriptedMessages, where
 * answers to questions are queued before the action that asks.
 */
#include "ModalDialogs.h"
#include "WindowFixture.h"
#include "data/TFrm_Data.h"
#include "main/TFrm_Main.h"
#include "sales/TFrm_AddGoods.h"
#include "sales/TFrm_Goods.h"
#include "sales/TFrm_S_Goods.h"
#include "sales/TFrm_SelectGoods.h"
#include "store/Connection.h"
#include "store/FaultInjection.h"
#include "store/queries/Goods.h"
#include "ui/DataGrid.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QtTest>

// The goods list, goods editor, goods search and goods picker driven as an operator
// would. Categories 01 电子 > 0101 手机 > 010101 智能机, 02 文具. Goods:
//   A100 手机甲   0101    price 12.5   (used by two lines of bill FH202601010001)
//   B200 智能机乙 010101
//   C300 铅笔     02
//   D400 杂项     no category
//   12'  O'Neil 笔 01
class TestGoods : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listFiltersByCategory();
    void refreshKeepsRows();
    void listMenusAndLayout();
    void addLoopWithCategoryPreset();
    void refusals_data();
    void refusals();
    void priceStoredAsNumber();
    void editUnchangedCode();
    void changedCodeCarriedIntoBillLines();
    void caseOnlyChangeRefused();
    void failedRenameRollsBack();
    void commandsWorkWithoutList();
    void searchStatements_data();
    void searchStatements();
    void searchDialogFillsList();
    void pickerAddsBillLines();
    void pickerAsksForStoredLine();
    void pickerEmptyList();
    void pickerForAnalysis();
    void pickerLayouts();
    void pickerSearchWhileTyping();
    void screenshots();

private:
    QVariant scalar(const QString &sql) { return m_fixture->scalar(sql); }
    int count(const QString &sql) { return m_fixture->count(sql); }
    QStringList codes(const Dataset *goods) const;
    static QTreeWidgetItem *node(QTreeWidget *tree, const QString &startsWith);
    std::unique_ptr<TFrm_AddGoods> editor(EditorMode mode);
    static void type(QWidget *editor, const char *name, const QString &text);

    std::unique_ptr<WindowFixture> m_fixture;
    TFrm_Data *m_data = nullptr;
    TFrm_Main *m_main = nullptr;
    ScriptedMessages *m_messages = nullptr;
};

// Each test function gets its own WindowFixture, so the rows seeded below are the whole starting
// state. The tests later count exactly five goods, which relies on T_Goods holding nothing else in
// a new fixture.
void TestGoods::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_data = m_fixture->data.get();
    m_main = m_fixture->main.get();
    m_messages = &m_fixture->messages;
    Connection *c = m_data->connection();
    c->begin();
    // Categories are emptied before the insert so the tree shows only the four seeded codes and
    // the insert cannot collide with rows already there.
    c->exec(QStringLiteral("delete from Goods_Category"));
    c->exec(QStringLiteral("insert into Goods_Category (Code, Name) values ('01', '电子'), ('0101', '手机'), "
                           "('010101', '智能机'), ('02', '文具')"));
    // The doubled quotes store the code 12' and a name with an apostrophe, so searches and the
    // picker meet quotes in the data; D400 leaves unit, units and category null.
    c->exec(QStringLiteral("insert into T_Goods (GoodsCode, GoodsName, GoodsUnit, Units, Category, InPrice, SalePrice, CostPrice) "
                           "values ('A100', '手机甲', 'X1', '台', '0101', 10, 12.5, 11), "
                           "('B200', '智能机乙', 'X2', '台', '010101', 20, 25, 21), "
                           "('C300', '铅笔', 'HB', '支', '02', 0.5, 1, 0.6), "
                           "('D400', '杂项', null, null, null, 1, 2, 1), "
                           "('12''', 'O''Neil 笔', 'Q', '支', '01', 3, 4, 3)"));
    c->exec(QStringLiteral("insert into T_Bill (BillCode, BillDate, CustCode, CustName, F_User) "
                           "values ('FH202601010001', '2026-01-01', 5, '华信科技', 'Admin')"));
    // Two lines for A100 and one for C300 on the same bill give the rename tests a code used twice
    // and a code that must stay untouched.
    c->exec(QStringLiteral("insert into T_BillDetail (BillCode, GoodsCode, GoodsName, Number, SalePrice, Discount, SaleMoney) "
                           "values ('FH202601010001', 'A100', '手机甲', 1, 12.5, 1, 12.5), "
                           "('FH202601010001', 'A100', '手机甲', 2, 12.5, 1, 25), "
                           "('FH202601010001', 'C300', '铅笔', 1, 1, 1, 1)"));
    // The seeding is committed as one transaction before login, so every window opened afterwards
    // reads these rows.
    c->commit();
    m_fixture->login(QStringLiteral("Admin"), true, 0);
}

// Disarmed here as well because a failed QVERIFY or QCOMPARE returns from a test before its own
// disarm, and the armed failure would otherwise stay set for whatever statements run next.
void TestGoods::cleanup()
{
    FaultInjection::disarm();
    m_fixture.reset();
}

// Reads GoodsCode from every row and sorts the result, so comparisons do not depend on the order
// the query returns; an empty dataset gives an empty list.
QStringList TestGoods::codes(const Dataset *goods) const
{
    QStringList list;
    for (int row = 0; row < goods->recordCount(); ++row)
        list.append(goods->value(row, goods->fieldIndex(QStringLiteral("GoodsCode"))).toString());
    list.sort();
    return list;
}

// Finds the first item, searched recursively through the tree, whose text starts with the prefix,
// or null when none does. Callers pass a code plus a dash, so "01-" matches the 01 node but not
// 0101 or 010101.
QTreeWidgetItem *TestGoods::node(QTreeWidget *tree, const QString &startsWith)
{
    const auto found = tree->findItems(startsWith, Qt::MatchStartsWith | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// The mode is set before show, so the title, the OK button text and the field contents the tests
// check are those of that mode; the returned pointer owns the window.
std::unique_ptr<TFrm_AddGoods> TestGoods::editor(EditorMode mode)
{
    auto w = std::make_unique<TFrm_AddGoods>(m_main);
    w->setMode(mode);
    w->show();
    return w;
}

// setText fills the field without key events, so it emits textChanged but not textEdited; tests
// that depend on typing use QTest::keyClicks instead.
void TestGoods::type(QWidget *editor, const char *name, const QString &text)
{
    child<QLineEdit>(editor, name)->setText(text);
}

// ------------------------------------------------------------------ goods list

void TestGoods::listFiltersByCategory()
{
    // Opening the list loads all five goods into the shared goods dataset and leaves the
    // remembered category empty.
    TFrm_Goods list(m_main);
    QCOMPARE(list.windowTitle(), QStringLiteral("商品管理"));
    QCOMPARE(child<QLabel>(&list, "titleLabel")->text(), QStringLiteral("商品资料"));
    QCOMPARE(codes(m_data->sales().goods()), (QStringList{"12'", "A100", "B200", "C300", "D400"}));
    QCOMPARE(child<QStatusBar>(&list, "statusBar")->currentMessage(), QStringLiteral("当前共有 5 条商品记录"));
    auto *tree = child<QTreeWidget>(&list, "categoryTree");
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("商品分类"));
    QCOMPARE(TFrm_Goods::rememberedCategory(), QString());

    // 01 takes in its sub-categories, not 02, not the goods without a category.
    list.showNode(node(tree, QStringLiteral("01-")));
    QCOMPARE(codes(m_data->sales().goods()), (QStringList{"12'", "A100", "B200"}));
    // The category filter is a LIKE on a code prefix with % appended, so 01 takes in 0101 and
    // 010101, while a null category never satisfies LIKE and D400 drops out.
    QCOMPARE(m_data->sales().goods()->sql(), QStringLiteral("Select * from T_Goods where category like :Category"));
    QCOMPARE(m_data->sales().goods()->parameter(QStringLiteral("Category")).toString(), QStringLiteral("01%"));
    QCOMPARE(child<QStatusBar>(&list, "statusBar")->currentMessage(), QStringLiteral("当前共有 3 条商品记录"));
    // The code of the last category node shown is remembered; the editor presets it as the
    // category when adding.
    QCOMPARE(TFrm_Goods::rememberedCategory(), QStringLiteral("01"));

    list.showNode(node(tree, QStringLiteral("010101-")));
    QCOMPARE(codes(m_data->sales().goods()), QStringList{"B200"});

    // The root lists everything and keeps the remembered category.
    list.showNode(tree->topLevelItem(0));
    QCOMPARE(codes(m_data->sales().goods()).size(), 5);
    QCOMPARE(TFrm_Goods::rememberedCategory(), QStringLiteral("010101"));
    list.close();
}

void TestGoods::refreshKeepsRows()
{
    TFrm_Goods list(m_main);
    auto *tree = child<QTreeWidget>(&list, "categoryTree");
    list.showNode(node(tree, QStringLiteral("02-")));
    m_data->connection()->exec(QStringLiteral("insert into Goods_Category (Code, Name) values ('03', '食品')"));
    // refreshTree rebuilds the tree from Goods_Category, picking up a category inserted behind the
    // window's back, and makes the root current, but it does not reload the goods.
    list.refreshTree();
    QVERIFY(node(tree, QStringLiteral("03-")));
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
    QCOMPARE(codes(m_data->sales().goods()), QStringList{"C300"}); // until the tree is clicked
    list.close();
}

void TestGoods::listMenusAndLayout()
{
    TFrm_Goods list(m_main);
    list.show();
    QStringList entries;
    // The tree menu is checked by visible text, the grid menu by action object name; AddGoods is
    // also the name runHandler accepts in commandsWorkWithoutList.
    for (QAction *a : child<QMenu>(&list, "treeMenu")->actions())
        entries.append(a->text());
    QCOMPARE(entries, (QStringList{QStringLiteral("刷新"), QStringLiteral("商品分类管理")}));
    entries.clear();
    for (QAction *a : child<QMenu>(&list, "gridMenu")->actions())
        entries.append(a->objectName());
    QCOMPARE(entries, (QStringList{"AddGoods", "EditGoods", "DelGoods"}));
    auto *grid = child<DataGrid>(&list, "goodsGrid");
    QCOMPARE(grid->columnFields().first(), QStringLiteral("GoodsCode"));
    QVERIFY(!grid->columnFields().contains(QStringLiteral("Memo"))); // hidden in the layout

    // The layout is applied again after a category click and saved on close.
    grid->horizontalHeader()->resizeSection(0, 177);
    list.close();
    // Closing writes the section width into T_FieldShow under the table name Goods. count returns
    // the query's single value, so here it yields the width 177, not a number of rows.
    QCOMPARE(count(QStringLiteral("select Width from T_FieldShow where TableName='Goods' and Field='GoodsCode'")), 177);
}

// ------------------------------------------------------------------ goods editor

void TestGoods::addLoopWithCategoryPreset()
{
    TFrm_Goods list(m_main);
    list.showNode(node(child<QTreeWidget>(&list, "categoryTree"), QStringLiteral("0101-")));
    list.showNode(child<QTreeWidget>(&list, "categoryTree")->topLevelItem(0)); // the root keeps 0101
    // Add mode presets the remembered category and shows its name rather than its code; the sale
    // price starts at 0.
    auto e = editor(EditorMode::Add);
    QCOMPARE(e->windowTitle(), QStringLiteral("添加商品"));
    QCOMPARE(child<QPushButton>(e.get(), "Btn_OK")->text(), QStringLiteral("新增(&A)"));
    QCOMPARE(child<QLineEdit>(e.get(), "Edit_Category")->text(), QStringLiteral("手机"));
    QCOMPARE(child<QLineEdit>(e.get(), "Edit_SalePrice")->text(), QStringLiteral("0"));
    auto *units = child<QComboBox>(e.get(), "Combo_Units");
    QVERIFY(units->count() > 0); // the delivered "Units" list

    // Each successful add keeps the editor open, empties the code and keeps the preset category,
    // so the second pass can enter a new item straight away. Any message shown would mean the add
    // was refused.
    for (const QString &code : {QStringLiteral("E500"), QStringLiteral("E501")}) {
        type(e.get(), "Edit_GoodsCode", code);
        type(e.get(), "Edit_GoodsName", QStringLiteral("新品") + code);
        type(e.get(), "Edit_SalePrice", QStringLiteral("8.8"));
        units->setEditText(QStringLiteral("箱"));
        child<QPushButton>(e.get(), "Btn_OK")->click();
        QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join('|')));
        QVERIFY(e->isVisible());
        QCOMPARE(child<QLineEdit>(e.get(), "Edit_GoodsCode")->text(), QString());
        QCOMPARE(child<QLineEdit>(e.get(), "Edit_Category")->text(), QStringLiteral("手机"));
    }
    // Both rows carry the preset category, the price parsed as 8.8, the unit typed into the
    // combo's edit text, and an InPrice of 0 although no purchase price was entered.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Goods where GoodsCode like 'E50%' and Category='0101' "
                                  "and SalePrice=8.8 and Units='箱' and InPrice=0")), 2);
    // The list's count goes from 5 to 7, so the list follows adds made in an editor that is not
    // its child.
    QCOMPARE(child<QStatusBar>(&list, "statusBar")->currentMessage(), QStringLiteral("当前共有 7 条商品记录"));
    e->close();
    list.close();
}

// Every row fills exactly one field wrongly, so the warning text and the field that gets focus
// belong to that field alone. A decimal comma in the price is refused, and a code differing from
// A100 only in case counts as a duplicate.
void TestGoods::refusals_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no code") << "" << "甲" << "1" << "商品编码不能为空!" << "Edit_GoodsCode";
    QTest::newRow("no name") << "Z1" << "" << "1" << "商品名称不能为空!" << "Edit_GoodsName";
    QTest::newRow("comma price") << "Z1" << "甲" << "12,5" << "销售定价“12,5”不是有效的数字，请输入数字，例如 12.5!"
                                 << "Edit_SalePrice";
    QTest::newRow("text price") << "Z1" << "甲" << "abc" << "销售定价“abc”不是有效的数字，请输入数字，例如 12.5!"
                                << "Edit_SalePrice";
    QTest::newRow("duplicate, other case") << "a100" << "甲" << "1" << "商品编码有重复，请您换一个产品编码!"
                                           << "Edit_GoodsCode";
}

void TestGoods::refusals()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    auto e = editor(EditorMode::Add);
    // The editor is activated so that the focus it moves to the offending field takes effect and
    // can be read back.
    e->activateWindow();
    type(e.get(), "Edit_GoodsCode", code);
    type(e.get(), "Edit_GoodsName", name);
    type(e.get(), "Edit_SalePrice", price);
    child<QPushButton>(e.get(), "Btn_OK")->click();
    QCOMPARE(m_messages->texts(), QStringList{message});
    QCOMPARE(m_messages->last().title, QStringLiteral("警告"));
    // Still five goods, so no refused add wrote a row.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Goods")), 5);
    QVERIFY(e->isVisible());
    // A null focus widget maps to an empty name, which matches no row's expected field.
    QCOMPARE(e->focusWidget() ? e->focusWidget()->objectName() : QString(), focus);
}

void TestGoods::priceStoredAsNumber()
{
    // The check relies on SQLite's typeof, so it is skipped when the fixture runs against a
    // server.
    SKIP_ON_SERVER(*m_fixture, "typeof");
    auto e = editor(EditorMode::Add);
    type(e.get(), "Edit_GoodsCode", QStringLiteral("O'Neil"));
    type(e.get(), "Edit_GoodsName", QStringLiteral("引号"));
    // Typed as 12.50, the price must be stored as the real number 12.5 rather than as the typed
    // text, and the code containing a quote is stored as typed.
    type(e.get(), "Edit_SalePrice", QStringLiteral("12.50"));
    child<QPushButton>(e.get(), "Btn_OK")->click();
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join('|')));
    QCOMPARE(scalar(QStringLiteral("select typeof(SalePrice) || ':' || SalePrice from T_Goods where GoodsCode='O''Neil'")).toString(),
             QStringLiteral("real:12.5"));
    e->close();
    // The add refreshed the shared goods dataset, so the new row can be located and then edited.
    // The edit form shows the number formatted back as 12.5, and an empty category for goods
    // without one.
    QVERIFY(m_data->sales().goods()->locate(QStringLiteral("GoodsCode"), QStringLiteral("O'Neil")));
    auto edit = editor(EditorMode::Edit);
    QCOMPARE(child<QLineEdit>(edit.get(), "Edit_SalePrice")->text(), QStringLiteral("12.5"));
    QCOMPARE(child<QLineEdit>(edit.get(), "Edit_Category")->text(), QString()); // no category
}

void TestGoods::editUnchangedCode()
{
    // openAll fills the shared goods dataset; the row located here is the one Edit mode loads into
    // the form.
    Goods::openAll(*m_data->sales().goods());
    QVERIFY(m_data->sales().goods()->locate(QStringLiteral("GoodsCode"), QStringLiteral("A100")));
    auto e = editor(EditorMode::Edit);
    QCOMPARE(e->windowTitle(), QStringLiteral("编辑商品"));
    QCOMPARE(child<QPushButton>(e.get(), "Btn_OK")->text(), QStringLiteral("保存(&S)"));
    QCOMPARE(child<QLineEdit>(e.get(), "Edit_Category")->text(), QStringLiteral("手机"));
    QCOMPARE(child<QLineEdit>(e.get(), "Edit_GoodsName")->text(), QStringLiteral("手机甲"));
    // The navigator loads the row it moves to.
    child<RecordNavigator>(e.get(), "navigator")->NavNext->click();
    // The row after A100 depends on the dataset's order, so the code is compared with whatever row
    // the dataset now points at.
    QCOMPARE(child<QLineEdit>(e.get(), "Edit_GoodsCode")->text(), m_data->sales().goods()->text(QStringLiteral("GoodsCode")));
    child<RecordNavigator>(e.get(), "navigator")->NavPrior->click();
    QCOMPARE(child<QLineEdit>(e.get(), "Edit_GoodsCode")->text(), QStringLiteral("A100"));
    type(e.get(), "Edit_GoodsName", QStringLiteral("手机甲二代"));
    // Saving with the code unchanged closes the editor, unlike Add. It updates the name and keeps
    // the stored category 0101.
    child<QPushButton>(e.get(), "Btn_OK")->click();
    QVERIFY(!e->isVisible());
    QCOMPARE(scalar(QStringLiteral("select GoodsName from T_Goods where GoodsCode='A100'")).toString(), QStringLiteral("手机甲二代"));
    QCOMPARE(scalar(QStringLiteral("select Category from T_Goods where GoodsCode='A100'")).toString(), QStringLiteral("0101"));
}

// Renaming a goods code also moves its bill lines. Both A100 lines take the new code, the C300
// line is left alone, and the goods row itself carries the new code.
void TestGoods::changedCodeCarriedIntoBillLines()
{
    Goods::openAll(*m_data->sales().goods());
    QVERIFY(m_data->sales().goods()->locate(QStringLiteral("GoodsCode"), QStringLiteral("A100")));
    auto e = editor(EditorMode::Edit);
    type(e.get(), "Edit_GoodsCode", QStringLiteral("A100-N"));
    child<QPushButton>(e.get(), "Btn_OK")->click();
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join('|')));
    QVERIFY(!e->isVisible());
    QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail where GoodsCode='A100-N'")), 2);
    QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail where GoodsCode='C300'")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from T_Goods where GoodsCode='A100-N'")), 1);
}

void TestGoods::caseOnlyChangeRefused()
{
    // Skipped on a server because the duplicate check runs SQL specific to the file engine.
    SKIP_ON_SERVER(*m_fixture, "the file engine's own SQL in the check");
    Goods::openAll(*m_data->sales().goods());
    QVERIFY(m_data->sales().goods()->locate(QStringLiteral("GoodsCode"), QStringLiteral("A100")));
    auto e = editor(EditorMode::Edit);
    type(e.get(), "Edit_GoodsCode", QStringLiteral("a100"));
    // The duplicate check compares codes without regard to case, so a100 collides with the stored
    // A100; the edit is refused with a message worded differently from Add's, and the editor stays
    // open.
    child<QPushButton>(e.get(), "Btn_OK")->click();
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("货品编码有重复，请您换一个货品编码!")});
    QVERIFY(e->isVisible());
    // collate binary makes the count tell A100 from a100 whatever collation the column declares,
    // so it proves the stored code kept its case.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Goods where GoodsCode='A100' collate binary")), 1);
}

// Each statement of the rename failing in turn leaves goods and lines as they were,
// says so, and keeps the editor open with what was typed.
void TestGoods::failedRenameRollsBack()
{
    int failedSaves = 0;
    // n is the statement made to fail. The loop ends when a save finishes in fewer statements than
    // n, meaning no failure fired: if a save runs five statements, n from 1 to 5 each fail one and
    // n = 6 breaks.
    for (int n = 1;; ++n) {
        m_messages->shown.clear();
        Goods::openAll(*m_data->sales().goods());
        QVERIFY(m_data->sales().goods()->locate(QStringLiteral("GoodsCode"), QStringLiteral("A100")));
        // A new editor is built on each pass because a failed save leaves the previous one open
        // with the typed code; the old one is destroyed at the end of the iteration.
        auto e = editor(EditorMode::Edit);
        type(e.get(), "Edit_GoodsCode", QStringLiteral("NEW"));
        // Counting starts with the save: the duplicate test is statement 1.
        FaultInjection::failAtStatement(n);
        child<QPushButton>(e.get(), "Btn_OK")->click();
        const int seen = FaultInjection::statementsSeen();
        FaultInjection::disarm();
        if (seen < n) {
            QVERIFY(!e->isVisible());
            QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail where GoodsCode='NEW'")), 2);
            QVERIFY(failedSaves >= 2); // the row's update and the lines' rename
            break;
        }
        // After any failure the goods row and both of its lines still carry A100 and no NEW row
        // exists, so the rename is all or nothing.
        QCOMPARE(count(QStringLiteral("select count(*) from T_Goods where GoodsCode='A100'")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail where GoodsCode='A100'")), 2);
        QCOMPARE(count(QStringLiteral("select count(*) from T_Goods where GoodsCode='NEW'")), 0);
        QVERIFY(e->isVisible());
        QCOMPARE(child<QLineEdit>(e.get(), "Edit_GoodsCode")->text(), QStringLiteral("NEW"));
        QCOMPARE(m_messages->shown.size(), 1);
        // A failed read before the transaction is reported as it is; a failure inside it
        // as the failed save, and the list shows what is stored.
        if (m_messages->last().text == QStringLiteral("保存数据失败!")) {
            ++failedSaves;
            QCOMPARE(m_messages->last().title, QStringLiteral("提醒"));
            QVERIFY(m_data->sales().goods()->locate(QStringLiteral("GoodsCode"), QStringLiteral("A100")));
        } else {
            QCOMPARE(m_messages->last().kind, Msg::Kind::ErrorReport);
        }
    }
}

void TestGoods::commandsWorkWithoutList()
{
    // The goods dataset is not open here, so the AddGoods command has to open its editor without
    // the list ever having been shown.
    QVERIFY(!m_data->sales().goods()->isOpen());
    // captionWhenModal runs the command, hands the modal window to the lambda, and returns the
    // window's caption.
    const QString caption = captionWhenModal([this] { m_main->runHandler(QStringLiteral("AddGoods")); },
                                             [](QWidget *e) {
        type(e, "Edit_GoodsCode", QStringLiteral("M1"));
        type(e, "Edit_GoodsName", QStringLiteral("菜单新增"));
        child<QPushButton>(e, "Btn_OK")->click();
    });
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->texts().join('|')));
    QCOMPARE(caption, QStringLiteral("添加商品"));
    // A goods row added without a category is stored with a null or empty category; ifnull accepts
    // either.
    QCOMPARE(count(QStringLiteral("select count(*) from T_Goods where GoodsCode='M1' and ifnull(Category, '')=''")), 1);
    QVERIFY(m_main->M_Goods->isVisible());
    QVERIFY(m_main->AddGoods->isVisible());
    // The M_Goods command opens the goods list modally, as the returned caption shows.
    QCOMPARE(captionWhenModal([this] { m_main->runHandler(QStringLiteral("M_Goods")); }), QStringLiteral("商品管理"));
}

// ------------------------------------------------------------------ search and picker

void TestGoods::searchStatements_data()
{
    // With no input the statement selects every row unadorned. Each filled field adds a bracketed
    // condition, joined with AND without spaces, and the table name is put in square brackets. The
    // Search style writes "like :Code" and the Picker style writes "like:Code".
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("found");
    const int search = int(Goods::SearchStyle::Search), picker = int(Goods::SearchStyle::Picker);
    QTest::newRow("nothing") << "" << "" << "" << search << "select * from T_Goods"
                             << QStringList{"12'", "A100", "B200", "C300", "D400"};
    QTest::newRow("code alone") << "A1" << "" << "" << search << "select * from [T_Goods] where (GoodsCode like :Code)"
                                << QStringList{"A100"};
    // The code 0 matches every seeded code containing a zero, and the name 机 narrows them to A100
    // and B200; in the next row the unit X2 narrows them further to B200.
    QTest::newRow("code and name") << "0" << "机" << "" << search
        << "select * from [T_Goods] where (GoodsCode like :Code)AND(GoodsName like :Name)" << QStringList{"A100", "B200"};
    QTest::newRow("all three, picker") << "0" << "机" << "X2" << picker
        << "select * from [T_Goods] where (GoodsCode like:Code)AND(GoodsName like:Name)AND(GoodsUnit like:Unit)"
        << QStringList{"B200"};
    // The quote travels as the bound parameter, not in the statement text, and finds the code 12'.
    QTest::newRow("quote") << "'" << "" << "" << picker << "select * from [T_Goods] where (GoodsCode like:Code)"
                           << QStringList{"12'"};
    // An empty 规格 (GoodsUnit) never matches a condition on it.
    QTest::newRow("unit blank") << "" << "" << " " << search << "select * from [T_Goods] where (GoodsUnit like :Unit)"
                                << QStringList{};
}

void TestGoods::searchStatements()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(int, style);
    QFETCH(QString, statement);
    QFETCH(QStringList, found);
    // A private dataset on the same connection, so the statement under test does not disturb the
    // shared goods dataset.
    Dataset goods(m_data->connection());
    Goods::openSearch(goods, {code, name, unit}, Goods::SearchStyle(style));
    QCOMPARE(goods.sql(), statement);
    // The Code parameter wraps the typed text in % on both sides; it is checked only when a code
    // was typed, since an empty code adds no parameter.
    if (!code.isEmpty())
        QCOMPARE(goods.parameter(QStringLiteral("Code")).toString(), QString('%' + code + '%'));
    QCOMPARE(codes(&goods), found);
}

void TestGoods::searchDialogFillsList()
{
    TFrm_Goods list(m_main);
    // The dialog's name 笔 matches both C300 and the goods with the quoted name. Its result
    // replaces the shared dataset the list shows, and the list's status count follows.
    const QString caption = captionWhenModal([&] { child<QPushButton>(&list, "Btn_Search")->click(); }, [](QWidget *d) {
        type(d, "Edit_Name", QStringLiteral("笔"));
        child<QPushButton>(d, "Btn_OK")->click();
    });
    QCOMPARE(caption, QStringLiteral("查找货品"));
    QCOMPARE(codes(m_data->sales().goods()), (QStringList{"12'", "C300"}));
    QCOMPARE(child<QStatusBar>(&list, "statusBar")->currentMessage(), QStringLiteral("当前共有 2 条商品记录"));
    list.close();
}

void TestGoods::pickerAddsBillLines()
{
    // Cached updates keep picked lines in memory. With no BillCode bound, the dataset starts
    // empty, as the single row after the first pick shows.
    Dataset lines(m_data->connection());
    lines.setCachedUpdates(true);
    lines.setSql(QStringLiteral("select * from T_BillDetail where BillCode=:BillCode"));
    lines.open();
    TFrm_SelectGoods picker(m_main);
    picker.setMode(TFrm_SelectGoods::ForBill);
    // setBill hands the picker the line dataset and a function for the bill number, which each new
    // line receives as its BillCode.
    picker.setBill(&lines, [] { return QStringLiteral("FH209901010001"); });
    picker.show();
    QCOMPARE(picker.windowTitle(), QStringLiteral("请选择货品"));
    QVERIFY(picker.goods()->locate(QStringLiteral("GoodsCode"), QStringLiteral("B200")));
    // Selecting copies name, unit, units and price from the goods row into a new line, with
    // discount 1 and quantity 0 left for the operator to fill in.
    child<QPushButton>(&picker, "Btn_Select")->click();
    QVERIFY(picker.isVisible()); // more goods may follow
    QCOMPARE(lines.recordCount(), 1);
    QCOMPARE(lines.text(QStringLiteral("BillCode")), QStringLiteral("FH209901010001"));
    QCOMPARE(lines.text(QStringLiteral("GoodsCode")), QStringLiteral("B200"));
    QCOMPARE(lines.text(QStringLiteral("GoodsName")), QStringLiteral("智能机乙"));
    QCOMPARE(lines.text(QStringLiteral("GoodsUnit")), QStringLiteral("X2"));
    QCOMPARE(lines.text(QStringLiteral("Units")), QStringLiteral("台"));
    QCOMPARE(lines.number(QStringLiteral("SalePrice")), 25.0);
    QCOMPARE(lines.number(QStringLiteral("Discount")), 1.0);
    QCOMPARE(lines.number(QStringLiteral("Number")), 0.0);
    // Taken from the picker's list only.
    QVERIFY(!codes(picker.goods()).contains(QStringLiteral("B200")));
    QCOMPARE(count(QStringLiteral("select count(*) from T_Goods where GoodsCode='B200'")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from T_BillDetail where GoodsCode='B200'")), 0);
    // A new search brings it back; choosing it again adds a second line without a question.
    picker.search();
    QVERIFY(picker.goods()->locate(QStringLiteral("GoodsCode"), QStringLiteral("B200")));
    child<QPushButton>(&picker, "Btn_Select")->click();
    // No question is asked because B200 has no line stored under this bill; the cached line from
    // the first pick does not count.
    QCOMPARE(lines.recordCount(), 2);
    QVERIFY(m_messages->shown.isEmpty());
    picker.close();
    QCOMPARE(count(QStringLiteral("select count(*) from T_Goods")), 5);
}

void TestGoods::pickerAsksForStoredLine()
{
    Dataset lines(m_data->connection());
    lines.setCachedUpdates(true);
    lines.setSql(QStringLiteral("select * from T_BillDetail where BillCode=:BillCode"));
    // The bound number matches the seeded bill, so its three stored lines, two of them for A100,
    // are loaded first.
    lines.setParameter(QStringLiteral("BillCode"), QStringLiteral("FH202601010001"));
    lines.open();
    TFrm_SelectGoods picker(m_main);
    picker.setBill(&lines, [] { return QStringLiteral("FH202601010001"); });
    QVERIFY(picker.goods()->locate(QStringLiteral("GoodsCode"), QStringLiteral("A100")));
    // The answer is queued before choose, which asks because A100 is already stored on this bill.
    m_messages->answer(Msg::Answer::No);
    picker.choose();
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("A100已经添加，还要添加吗？")});
    QCOMPARE(m_messages->last().title, QStringLiteral("询问"));
    // Declining adds nothing and keeps A100 in the picker; accepting adds a fourth line and takes
    // A100 out of the picker's list.
    QCOMPARE(lines.recordCount(), 3);
    QVERIFY(codes(picker.goods()).contains(QStringLiteral("A100")));
    m_messages->answer(Msg::Answer::Yes);
    picker.choose();
    QCOMPARE(lines.recordCount(), 4);
    QVERIFY(!codes(picker.goods()).contains(QStringLiteral("A100")));
}

void TestGoods::pickerEmptyList()
{
    Dataset lines(m_data->connection());
    lines.setCachedUpdates(true);
    lines.setSql(QStringLiteral("select * from T_BillDetail where BillCode=:BillCode"));
    lines.open();
    TFrm_SelectGoods picker(m_main);
    picker.setBill(&lines, [] { return QStringLiteral("X"); });
    // A code matching nothing leaves the picker's list empty, so choosing shows a plain message
    // and adds no line.
    type(&picker, "Edit_Code", QStringLiteral("nothing such"));
    picker.search();
    picker.choose();
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("没有货物！")});
    QCOMPARE(m_messages->last().kind, Msg::Kind::Plain);
    QCOMPARE(lines.recordCount(), 0);
}

void TestGoods::pickerForAnalysis()
{
    TFrm_SelectGoods picker(m_main);
    picker.setMode(TFrm_SelectGoods::ForAnalysis);
    picker.show();
    QVERIFY(picker.goods()->locate(QStringLiteral("GoodsCode"), QStringLiteral("C300")));
    child<QPushButton>(&picker, "Btn_Select")->click();
    // In analysis mode, selecting stores the chosen code and accepts the dialog, which hides it.
    QCOMPARE(picker.chosenCode(), QStringLiteral("C300"));
    QCOMPARE(picker.result(), int(QDialog::Accepted));
    QVERIFY(!picker.isVisible());

    TFrm_SelectGoods empty(m_main);
    empty.setMode(TFrm_SelectGoods::ForAnalysis);
    empty.show();
    type(&empty, "Edit_Code", QStringLiteral("nothing such"));
    empty.search();
    // Choosing from an empty list still accepts the dialog but leaves chosenCode empty, so the
    // dialog result alone does not tell whether a code was chosen.
    empty.choose();
    QCOMPARE(empty.chosenCode(), QString());
    QCOMPARE(empty.result(), int(QDialog::Accepted));
}

void TestGoods::pickerLayouts()
{
    TFrm_SelectGoods picker(m_main);
    picker.show();
    // The picker switches grid layouts. The root uses SelectGoods, where column 4 is SalePrice,
    // and a category node uses Goods, where column 4 is Category.
    auto *grid = child<DataGrid>(&picker, "goodsGrid");
    auto *tree = child<QTreeWidget>(&picker, "categoryTree");
    QCOMPARE(grid->columnFields().at(4), QStringLiteral("SalePrice")); // "SelectGoods"
    picker.showNode(node(tree, QStringLiteral("02-")));
    QCOMPARE(codes(picker.goods()), QStringList{"C300"});
    QCOMPARE(grid->columnFields().at(4), QStringLiteral("Category")); // "Goods"
    QCOMPARE(child<QStatusBar>(&picker, "statusBar")->currentMessage(), QStringLiteral("当前共有 1 条商品记录"));
    picker.showNode(tree->topLevelItem(0));
    QCOMPARE(grid->columnFields().at(4), QStringLiteral("SalePrice"));
    // The last node shown was the root, so closing saves this width under SelectGoods, not Goods.
    grid->horizontalHeader()->resizeSection(0, 133);
    picker.close();
    QCOMPARE(count(QStringLiteral("select Width from T_FieldShow where TableName='SelectGoods' and Field='GoodsCode'")), 133);
}

void TestGoods::pickerSearchWhileTyping()
{
    TFrm_SelectGoods picker(m_main);
    picker.show();
    // The window must be exposed before focus and key clicks reach the line edit.
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    auto *code = child<QLineEdit>(&picker, "Edit_Code");
    code->setFocus();
    // keyClicks sends real key events, one per character; QTRY_COMPARE below polls until the
    // delayed search has run or QtTest's timeout ends.
    QTest::keyClicks(code, QStringLiteral("B2"));
    // The list follows the newest text once typing rests.
    QTRY_COMPARE(codes(picker.goods()), QStringList{"B200"});
    QTest::keyClick(code, Qt::Key_Backspace);
    // Two backspaces empty the code, so only the name condition will remain.
    QTest::keyClick(code, Qt::Key_Backspace);
    // Chinese text arrives as a key event with its text, as from an input method.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("笔"));
    QApplication::sendEvent(child<QLineEdit>(&picker, "Edit_Name"), &press);
    QTRY_COMPARE(codes(picker.goods()), (QStringList{"12'", "C300"}));
    // Typing in the 规格 input alone starts no search.
    QTest::keyClicks(child<QLineEdit>(&picker, "Edit_Unit"), QStringLiteral("HB"));
    // Had a search run with the unit HB, the list would shrink to C300 alone; after 300 ms it
    // still holds both goods found by name.
    QTest::qWait(300);
    QCOMPARE(codes(picker.goods()), (QStringList{"12'", "C300"}));
}

void TestGoods::screenshots()
{
    // Skipped unless KEHU_SCREENSHOTS names a folder. The short waits let each window lay out and
    // paint before it is grabbed.
    const QString folder = qEnvironmentVariable("KEHU_SCREENSHOTS");
    if (folder.isEmpty())
        QSKIP("KEHU_SCREENSHOTS not set");
    TFrm_Goods list(m_main);
    list.resize(960, 560);
    list.show();
    list.showNode(node(child<QTreeWidget>(&list, "categoryTree"), QStringLiteral("01-")));
    child<QTreeWidget>(&list, "categoryTree")->expandAll();
    QTest::qWait(100);
    QVERIFY(list.grab().save(QDir(folder).filePath(QStringLiteral("goods.png"))));
    // The list's filter on 01 still includes A100, so it can be made current for the edit editor.
    QVERIFY(m_data->sales().goods()->locate(QStringLiteral("GoodsCode"), QStringLiteral("A100")));
    auto e = editor(EditorMode::Edit);
    QTest::qWait(50);
    QVERIFY(e->grab().save(QDir(folder).filePath(QStringLiteral("goodseditor.png"))));
    TFrm_SelectGoods picker(m_main);
    picker.show();
    child<QTreeWidget>(&picker, "categoryTree")->expandAll();
    QTest::qWait(50);
    QVERIFY(picker.grab().save(QDir(folder).filePath(QStringLiteral("goodspicker.png"))));
    TFrm_S_Goods search(m_main);
    search.show();
    QTest::qWait(50);
    QVERIFY(search.grab().save(QDir(folder).filePath(QStringLiteral("goodssearch.png"))));
}

QTEST_MAIN(TestGoods)
#include "tst_goods.moc"
