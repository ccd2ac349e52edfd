/*
 * Tests the rules for category codes and the tree window that edits the Cust_Category table. The
 * pure functions `codeLevel`, `padCode` and `propose` are driven through data tables, and
 * `fillCategoryTree` is checked on a plain QTreeWidget. Most tests open a `TFrm_Tree` on a
 * `StandInSession`, press its actions and then check three things: the tree items, the table rows
 * counted by `rows` and the messages recorded by `m_messages`. `init` gives each test a fresh
 * program, data module and session with the scripted message recorder installed first, and
 * `cleanup` takes them down in reverse order.
 */
#include "TestProgram.h"
#include "StandInSession.h"
#include "data/TFrm_Data.h"
#include "main/CategoryTree.h"
#include "main/TFrm_Tree.h"
#include "store/CategoryCode.h"
#include "store/Connection.h"
#include "ui/Messages.h"

#include <QAction>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

using namespace CategoryCode;

class TestCategoryTree : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void levelOfCodes_data();
    void levelOfCodes();
    void paddedCodes_data();
    void paddedCodes();
    void proposal_data();
    void proposal();
    void treeLeavesOutCodesWithoutLevel();
    void saveRefusalsInOrder_data();
    void saveRefusalsInOrder();
    void addChildAndSibling();
    void renameChangesOnlyTheName();
    void deleteRefusedWithChildren();
    void deleteLeafAfterConfirmation();
    void pickerHandsBackChoice_data();
    void pickerHandsBackChoice();
    void treeAndTableStayInStep();
    void screenshot();

private:
    void setCodes(const QStringList &codes);
    QTreeWidgetItem *node(TFrm_Tree &w, const QString &code);
    int rows(const QString &where);
    // Owned per test and rebuilt by `init`, so no database state or window leaks from one test
    // into the next.
    std::unique_ptr<TestProgram> m_program;
    std::unique_ptr<TFrm_Data> m_data;
    std::unique_ptr<StandInSession> m_session;
    // Records every message the code under test shows and returns the answer set with `answer`, so
    // confirmations run without a real dialog.
    ScriptedMessages m_messages;
};

void TestCategoryTree::init()
{
    // Cleared before it is installed, so `texts()`, `shown` and `last()` see only this test's
    // messages.
    m_messages = ScriptedMessages();
    Messages::install(&m_messages);
    m_program = std::make_unique<TestProgram>();
    m_data = std::make_unique<TFrm_Data>();
    m_session = std::make_unique<StandInSession>(*m_data);
}

void TestCategoryTree::cleanup()
{
    // The session is built on `*m_data`, so it must be destroyed before the data module it refers
    // to.
    m_session.reset();
    m_data.reset();
    m_program.reset();
    // Uninstalled so nothing reports into the recorder once the test's objects are gone.
    Messages::install(nullptr);
}

void TestCategoryTree::setCodes(const QStringList &codes)
{
    // Emptying the table first makes each test start with exactly the listed codes. Each name is
    // "类别" plus the code, so code 0301 is stored as "类别0301", which later shows as the tree text
    // "0301-类别0301".
    m_data->connection()->exec(QStringLiteral("delete from Cust_Category"));
    for (const QString &code : codes)
        m_data->connection()->exec(QStringLiteral("insert into Cust_Category (code, name) values ('%1', '类别%1')").arg(code));
}

int TestCategoryTree::rows(const QString &where)
{
    // `where` is appended as raw SQL, so callers pass "1=1" to count every row and must double any
    // quote themselves.
    Statement s(*m_data->connection(), QStringLiteral("select count(*) from Cust_Category where ") + where);
    s.step();
    return s.value(0).toInt();
}

QTreeWidgetItem *TestCategoryTree::node(TFrm_Tree &w, const QString &code)
{
    // Tree items read "code-name", so a prefix search for code plus '-' finds the candidates.
    // `nodeCode` then confirms the exact code, and a missing node gives nullptr, which tests use
    // to prove that a node is gone.
    const auto items = w.categoryTree->findItems(code + QLatin1Char('-'), Qt::MatchStartsWith | Qt::MatchRecursive);
    for (QTreeWidgetItem *item : items)
        if (CategoryCode::nodeCode(item->text(0)) == code)
            return item;
    return nullptr;
}

void TestCategoryTree::levelOfCodes_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("level");
    // With this pattern each level is two digits. "01" is level 1 and "0103" is level 2. Eighteen
    // digits are level 9, the deepest, while twenty digits, an odd length or an empty code or
    // pattern give -1.
    QTest::newRow("level 1") << "222222222" << "01" << 1;
    QTest::newRow("level 2") << "222222222" << "0103" << 2;
    QTest::newRow("level 9") << "222222222" << "010203040506070809" << 9;
    QTest::newRow("odd") << "222222222" << "010" << -1;
    QTest::newRow("too long") << "222222222" << "01020304050607080910" << -1;
    QTest::newRow("empty code") << "222222222" << "" << -1;
    QTest::newRow("empty pattern") << "" << "01" << -1;
}

void TestCategoryTree::levelOfCodes()
{
    QFETCH(QString, pattern);
    QFETCH(QString, code);
    QFETCH(int, level);
    QCOMPARE(CategoryCode::codeLevel(pattern, code), level);
}

void TestCategoryTree::paddedCodes_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("code");
    // Values are padded with a leading zero to an even length: 7 becomes "07" and 110 becomes
    // "0110", while 10 and 1002 stay as they are.
    QTest::newRow("7") << qint64(7) << "07";
    QTest::newRow("10") << qint64(10) << "10";
    QTest::newRow("110") << qint64(110) << "0110";
    QTest::newRow("1002") << qint64(1002) << "1002";
}

void TestCategoryTree::paddedCodes()
{
    QFETCH(qint64, value);
    QFETCH(QString, code);
    QCOMPARE(CategoryCode::padCode(value), code);
}

void TestCategoryTree::proposal_data()
{
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("child");
    QTest::addColumn<QString>("expected");
    // In an empty table the first proposal is "01" whatever node is current. Under root with 01 to
    // 09 taken, the next is 10. Only direct children count, so 030101 and 030102 do not stop
    // "0302" being proposed under 03. A sibling adds one and re-pads, so 0199 becomes 0200 and 99
    // becomes 0100.
    QTest::newRow("empty table") << "" << "0301" << true << "01";
    QTest::newRow("root, 01 to 09") << "01 02 03 04 05 06 07 08 09" << "" << true << "10";
    QTest::newRow("leaf 03") << "01 02 03" << "03" << true << "0301";
    QTest::newRow("03 with two children") << "03 0301 0302" << "03" << true << "0303";
    QTest::newRow("01 with children to 0109") << "01 0101 0102 0103 0104 0105 0106 0107 0108 0109 02 0201" << "01" << true << "0110";
    QTest::newRow("grandchildren ignored") << "03 0301 030101 030102" << "03" << true << "0302";
    QTest::newRow("sibling of 0302") << "01 0101 0105 03 0301 0302" << "0302" << false << "0303";
    QTest::newRow("sibling level 1") << "01 02 0201" << "01" << false << "03";
    QTest::newRow("sibling carries past 99") << "01 0199" << "0199" << false << "0200";
    QTest::newRow("after 99") << "98 99" << "99" << false << "0100";
    QTest::newRow("child of unknown code") << "01" << "0501" << true << "0501";
}

void TestCategoryTree::proposal()
{
    QFETCH(QString, codes);
    QFETCH(QString, current);
    QFETCH(bool, child);
    QFETCH(QString, expected);
    setCodes(codes.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    Dataset scratch(m_data->connection());
    const Proposal p = propose(scratch, QStringLiteral("Cust_Category"), current, child);
    // `p.code` is optional. For "child of unknown code" no code is proposed, so `value_or` falls
    // back to current and the row expects "0501" back.
    QCOMPARE(p.code.value_or(current), expected);
}

void TestCategoryTree::treeLeavesOutCodesWithoutLevel()
{
    // "010" (odd length) and the twenty-digit code have no level and must be left out. That leaves
    // the caption root plus 01, 0101, 02, 0201 and 020101, which makes the 6 items counted below.
    setCodes({QStringLiteral("01"), QStringLiteral("0101"), QStringLiteral("010"), QStringLiteral("02"),
              QStringLiteral("0201"), QStringLiteral("020101"), QStringLiteral("01020304050607080910")});
    QTreeWidget tree;
    // The last argument is the caption of the single root item that holds every top-level code.
    fillCategoryTree(&tree, m_data->customers().categories(), QStringLiteral("Cust_Category"), QStringLiteral("客户分类"));
    QCOMPARE(tree.topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree.topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("客户分类"));
    QVERIFY(root->isExpanded());
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(root->child(0)->text(0), QStringLiteral("01-类别01"));
    QCOMPARE(root->child(0)->childCount(), 1);
    QCOMPARE(root->child(1)->child(0)->child(0)->text(0), QStringLiteral("020101-类别020101"));
    QVERIFY(!root->child(0)->isExpanded()); // one level only
    QCOMPARE(tree.findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive).size(), 6);
}

void TestCategoryTree::saveRefusalsInOrder_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // Each row breaks exactly one rule, and each save must show just that one refusal. Non-digits
    // are rejected first, then codes that break the two-digit rule, then a code that already
    // exists, and last a code whose parent 05 is missing.
    QTest::newRow("letter") << "0a1" << "编码必须是数字!";
    QTest::newRow("three digits") << "031" << "编码规则出错!";
    QTest::newRow("existing") << "0301" << "编码重复!,不能保存!";
    QTest::newRow("no parent") << "0501" << "编码错误,父节点不存在!";
}

void TestCategoryTree::saveRefusalsInOrder()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    setCodes({QStringLiteral("03"), QStringLiteral("0301")});
    TFrm_Tree w(m_session.get());
    w.rootCaption = QStringLiteral("客户分类");
    w.show();
    w.categoryTree->setCurrentItem(node(w, QStringLiteral("03")));
    w.TB_Add->trigger();
    // Adding under 03 when 0301 already exists proposes the next child, 0302, before the test
    // overwrites it.
    QCOMPARE(w.Edit_Code->text(), QStringLiteral("0302"));
    w.Edit_Code->setText(code);
    w.Edit_Name->setText(QStringLiteral("新类别"));
    w.TB_Save->trigger();
    QCOMPARE(m_messages.texts(), QStringList{message});
    QCOMPARE(m_messages.last().title, QStringLiteral("提示"));
    QCOMPARE(m_messages.last().icon, Msg::Icon::Information);
    // A refused save inserts nothing and leaves the window in add mode, with Save enabled and Add
    // disabled.
    QCOMPARE(rows(QStringLiteral("1=1")), 2);
    QVERIFY(w.TB_Save->isEnabled()); // still adding
    QVERIFY(!w.TB_Add->isEnabled());
}

void TestCategoryTree::addChildAndSibling()
{
    setCodes({QStringLiteral("03"), QStringLiteral("0301")});
    TFrm_Tree w(m_session.get());
    w.rootCaption = QStringLiteral("客户分类");
    w.show();
    // Before anything is added or edited, the code field and Save are disabled.
    QVERIFY(!w.Edit_Code->isEnabled());
    QVERIFY(!w.TB_Save->isEnabled());
    w.categoryTree->setCurrentItem(node(w, QStringLiteral("0301")));
    QCOMPARE(w.Edit_Name->text(), QStringLiteral("类别0301"));
    // N1 adds a sibling of the current node and N2 adds a child. Either way the name field is
    // cleared and the code is proposed.
    w.N1->trigger(); // sibling
    QCOMPARE(w.Edit_Code->text(), QStringLiteral("0302"));
    QVERIFY(w.Edit_Name->text().isEmpty());
    // The spaces around the name are trimmed before storing, as the row count on name='上海' shows.
    w.Edit_Name->setText(QStringLiteral("  上海  "));
    w.TB_Save->trigger();
    QVERIFY(m_messages.shown.isEmpty());
    QCOMPARE(rows(QStringLiteral("code='0302' and name='上海'")), 1);
    QVERIFY(node(w, QStringLiteral("0302")));
    // The saved node is placed under its parent 03 in the tree, not just in the table.
    QCOMPARE(node(w, QStringLiteral("0302"))->parent(), node(w, QStringLiteral("03")));
    QVERIFY(w.TB_Add->isEnabled());
    QVERIFY(!w.TB_Save->isEnabled());

    w.categoryTree->setCurrentItem(node(w, QStringLiteral("0302")));
    w.N2->trigger(); // child
    QCOMPARE(w.Edit_Code->text(), QStringLiteral("030201"));
    w.Edit_Name->setText(QStringLiteral("浦东"));
    w.TB_Save->trigger();
    QCOMPARE(node(w, QStringLiteral("030201"))->parent(), node(w, QStringLiteral("0302")));
    QCOMPARE(rows(QStringLiteral("code='030201'")), 1);
}

void TestCategoryTree::renameChangesOnlyTheName()
{
    setCodes({QStringLiteral("03"), QStringLiteral("0301")});
    TFrm_Tree w(m_session.get());
    w.show();
    w.categoryTree->setCurrentItem(node(w, QStringLiteral("0301")));
    w.TB_Edit->trigger();
    QVERIFY(w.Edit_Name->isEnabled());
    QVERIFY(!w.Edit_Code->isEnabled());
    // The apostrophe checks that a quote in the name is stored as it is. The count query doubles
    // it as O''Neil.
    w.Edit_Name->setText(QStringLiteral("O'Neil 区"));
    w.TB_Save->trigger();
    QVERIFY(m_messages.shown.isEmpty());
    // Renaming changes only the name: the code stays 0301 and the table still holds 2 rows.
    QCOMPARE(rows(QStringLiteral("code='0301' and name='O''Neil 区'")), 1);
    QCOMPARE(rows(QStringLiteral("1=1")), 2);
    QCOMPARE(w.categoryTree->currentItem()->text(0), QStringLiteral("0301-O'Neil 区"));
    QCOMPARE(w.categoryTree->currentItem()->parent(), node(w, QStringLiteral("03")));

    // A node removed meanwhile by another copy of the program.
    w.TB_Edit->trigger();
    // The row is deleted straight through the connection, behind the open window, so Save must
    // detect the missing node and refuse.
    m_data->connection()->exec(QStringLiteral("delete from Cust_Category where code='0301'"));
    w.TB_Save->trigger();
    QCOMPARE(m_messages.last().text, QStringLiteral("您选择的节点不存在,请点击取消按钮再重新选择一个节点进行编辑!"));
    QCOMPARE(m_messages.last().title, QStringLiteral("提示"));
    QCOMPARE(m_messages.last().icon, Msg::Icon::Information);
}

void TestCategoryTree::deleteRefusedWithChildren()
{
    setCodes({QStringLiteral("03"), QStringLiteral("0301")});
    TFrm_Tree w(m_session.get());
    w.show();
    w.categoryTree->setCurrentItem(node(w, QStringLiteral("03")));
    w.TB_Del->trigger();
    // A node that has children is refused with a Plain message, without asking for confirmation,
    // and no row is deleted.
    QCOMPARE(m_messages.texts(), QStringList{QStringLiteral("不能删除有子目录的目录，请先删除子目录！")});
    QCOMPARE(m_messages.last().kind, Msg::Kind::Plain);
    QCOMPARE(rows(QStringLiteral("1=1")), 2);
}

void TestCategoryTree::deleteLeafAfterConfirmation()
{
    setCodes({QStringLiteral("03"), QStringLiteral("0301"), QStringLiteral("0302")});
    TFrm_Tree w(m_session.get());
    w.show();
    w.categoryTree->setCurrentItem(node(w, QStringLiteral("0301")));
    // The first delete is answered Cancel and must leave all 3 rows. The second is answered Ok and
    // removes 0301 from both the table and the tree.
    m_messages.answer(Msg::Answer::Cancel);
    w.TB_Del->trigger();
    QCOMPARE(rows(QStringLiteral("1=1")), 3);
    m_messages.answer(Msg::Answer::Ok);
    w.TB_Del->trigger();
    QCOMPARE(m_messages.last().text, QStringLiteral("你真的要删除所选择的目录吗？"));
    // The confirmation defaults to Cancel.
    QCOMPARE(m_messages.last().buttons, Msg::Buttons::OkCancelDefaultCancel);
    QCOMPARE(rows(QStringLiteral("1=1")), 2);
    QCOMPARE(rows(QStringLiteral("code='0301'")), 0);
    QVERIFY(!node(w, QStringLiteral("0301")));
}

void TestCategoryTree::pickerHandsBackChoice_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    // The four modes all hand back the double-clicked code and name, but only mode 1 also writes
    // them to the [login] section of Config.ini. Picking the root hands back an empty code and the
    // root caption as the name.
    QTest::newRow("customer editor") << 1 << "0301" << "0301" << "类别0301";
    QTest::newRow("customer search") << 2 << "03" << "03" << "类别03";
    QTest::newRow("goods editor") << 3 << "0301" << "0301" << "类别0301";
    QTest::newRow("batch edit") << 4 << "0301" << "0301" << "类别0301";
    QTest::newRow("root passes empty code") << 2 << "" << "" << "客户分类";
}

void TestCategoryTree::pickerHandsBackChoice()
{
    QFETCH(int, mode);
    QFETCH(QString, pick);
    QFETCH(QString, code);
    QFETCH(QString, name);
    setCodes({QStringLiteral("03"), QStringLiteral("0301")});
    TFrm_Tree w(m_session.get());
    w.rootCaption = QStringLiteral("客户分类");
    w.selectMode = mode;
    w.show();
    QTreeWidgetItem *item = pick.isEmpty() ? w.categoryTree->topLevelItem(0) : node(w, pick);
    w.categoryTree->setCurrentItem(item);
    // The signal is emitted directly rather than by a mouse double-click. The window must accept
    // the dialog and set `selected`, `selectedCode` and `selectedName`.
    emit w.categoryTree->itemDoubleClicked(item, 0);
    QVERIFY(w.selected);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(w.selectedCode, code);
    QCOMPARE(w.selectedName, name);
    IniSettings ini(m_program->dir() + QStringLiteral("Config.ini"));
    // In modes other than 1, both keys are expected to read back as an empty string.
    QCOMPARE(ini.readString(QStringLiteral("login"), QStringLiteral("CateCode")), mode == 1 ? code : QString());
    QCOMPARE(ini.readString(QStringLiteral("login"), QStringLiteral("Category")), mode == 1 ? name : QString());
}

// After a save or a cancelled add, Delete and Edit act on the node that is shown as selected.
void TestCategoryTree::treeAndTableStayInStep()
{
    setCodes({QStringLiteral("01"), QStringLiteral("0101"), QStringLiteral("0103")});
    TFrm_Tree w(m_session.get());
    w.show();
    w.categoryTree->setCurrentItem(node(w, QStringLiteral("0103")));
    w.N1->trigger();
    w.Edit_Name->setText(QStringLiteral("山西"));
    w.TB_Save->trigger();
    // After saving a sibling of 0103, the new node 0104 becomes current. The delete that follows
    // must therefore remove 0104 and leave 0103.
    QCOMPARE(w.categoryTree->currentItem(), node(w, QStringLiteral("0104")));
    m_messages.answer(Msg::Answer::Ok);
    w.TB_Del->trigger();
    QCOMPARE(rows(QStringLiteral("code='0104'")), 0);
    QVERIFY(!node(w, QStringLiteral("0104")));
    QVERIFY(node(w, QStringLiteral("0103")));

    // A code typed while adding is dropped by Cancel.
    w.categoryTree->setCurrentItem(node(w, QStringLiteral("0103")));
    // The sibling add proposes a code, and the test then types 0101 over it. Cancel must put back
    // the selected node's code 0103, so the next delete removes 0103 and leaves 0101.
    w.N1->trigger();
    w.Edit_Code->setText(QStringLiteral("0101"));
    w.TB_Cancel->trigger();
    QCOMPARE(w.Edit_Code->text(), QStringLiteral("0103"));
    m_messages.answer(Msg::Answer::Ok);
    w.TB_Del->trigger();
    QCOMPARE(rows(QStringLiteral("code='0101'")), 1);
    QCOMPARE(rows(QStringLiteral("code='0103'")), 0);
    QVERIFY(node(w, QStringLiteral("0101")));
    QVERIFY(!node(w, QStringLiteral("0103")));
}

// With KEHU_SCREENSHOTS set to a folder, the window is saved there as a picture.
void TestCategoryTree::screenshot()
{
    // An unset or empty variable skips the test instead of failing it.
    const QString folder = qEnvironmentVariable("KEHU_SCREENSHOTS");
    if (folder.isEmpty())
        QSKIP("KEHU_SCREENSHOTS not set");
    TFrm_Tree w(m_session.get());
    w.rootCaption = QStringLiteral("客户分类");
    w.show();
    w.categoryTree->expandAll();
    w.categoryTree->setCurrentItem(node(w, QStringLiteral("0101")));
    w.N1->trigger();
    // Gives the window time to paint before `grab()` takes the picture.
    QTest::qWait(100);
    w.grab().save(folder + QStringLiteral("/category_tree.png"));
}

QTEST_MAIN(TestCategoryTree)
#include "tst_categorytree.moc"
