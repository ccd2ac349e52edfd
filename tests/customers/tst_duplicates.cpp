#include "ModalDialogs.h"
#include "TestQueries.h"
#include "WindowFixture.h"
#include "customers/TFrm_AddCust.h"
#include "customers/TFrm_Custom.h"
#include "customers/TFrm_Duplicates.h"
#include "data/TFrm_Data.h"
#include "main/TFrm_Main.h"
#include "store/Connection.h"
#include "store/Dataset.h"
#include "store/DbError.h"
#include "store/FaultInjection.h"
#include "store/SearchKeys.h"
#include "store/queries/Contacts.h"
#include "store/queries/Customers.h"
#include "store/queries/Duplicates.h"
#include "store/queries/Goods.h"
#include "store/queries/Sales.h"
#include "sheets/CustomerImport.h"
#include "sheets/SheetRows.h"
#include "tools/TFrm_ImportDuplicates.h"
#include "ui/Commands.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

// Customers found by the pinyin a clerk types, and kept clean: the warning at save, the
// duplicate groups and the merge that moves everything, on the file and on the server.
class TestDuplicates : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pinyinFindsEverywhere_data();
    void pinyinFindsEverywhere();
    void keysFollowEveryWrite();
    void olderDatabaseGetsKeys();
    void bulkKeysEqualRowKeys();
    void warningAtSave_data();
    void warningAtSave();
    void groupsOverTheDatabase_data();
    void groupsOverTheDatabase();
    void mergeMovesEverything();
    void mergeRollsBackAtEveryStatement();
    void mergeWindow();
    void importDuplicates_data();
    void importDuplicates();
    void importDuplicatesAcrossLongSheet();
    void owedKeysMadeOnce();
    void sheetKeysLeaveWritersFree();
    void screenshots();

private:
    QStringList companies(Dataset &list);
    std::unique_ptr<WindowFixture> m_fixture;
    Connection *m_db = nullptr;
};

void TestDuplicates::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_db = m_fixture->db();
    m_db->begin();
    m_db->exec(QStringLiteral("insert into custom (CustCode, Company, Category, tel, Mobile, email, MainContact, F_User) values "
                              "(1, '北京华信科技有限公司', '01', '010-62345678', null, 'info@huaxin.cn', '王伟', '张三'), "
                              "(2, '重庆长江银行', '01', null, '13800138000', null, '李明', '张三'), "
                              "(3, '厦门海韵贸易', '02', null, null, null, '吕芳', '李四'), "
                              "(4, '北京 华信科技', '02', null, null, null, null, '李四'), "
                              "(5, '上海东方公司', '02', '(021)5555 6666', null, null, null, '李四'), "
                              "(6, '东方集团', '01', null, '+86 138 0013 8000', 'INFO@huaxin.cn', null, '张三')"));
    m_db->exec(QStringLiteral("insert into contact (CustCode, Company, ContactName, MainContact) values "
                              "(1, '北京华信科技有限公司', '王伟', 1), (1, '北京华信科技有限公司', '赵敏', 0), "
                              "(4, '北京 华信科技', '孙丽', 1), (6, '东方集团', '周强', 1)"));
    m_db->exec(QStringLiteral("insert into T_Schedule (CustCode, Company, Subject) values ('4', '北京 华信科技', '回访'), "
                              "('4', '北京 华信科技', '报价'), ('1', '北京华信科技有限公司', '拜访')"));
    m_db->exec(QStringLiteral("insert into T_Bill (BillCode, CustCode, CustName) values ('XS001', 4, '北京 华信科技')"));
    m_db->exec(QStringLiteral("insert into T_Goods (GoodsCode, GoodsName) values ('A1', '长城电脑'), ('A2', '联想笔记本')"));
    m_db->commit();
    // Rows written behind the program's back, as the engine's shell would: the keys are
    // caught up as at the next opening.
    SearchKeys::repair(*m_db);
    m_fixture->login(QStringLiteral("张三"), true, 1);
}

void TestDuplicates::cleanup()
{
    FaultInjection::disarm();
    m_fixture.reset();
}

QStringList TestDuplicates::companies(Dataset &list)
{
    QStringList names;
    for (int row = 0; row < list.recordCount(); ++row)
        names.append(list.value(row, list.fieldIndex(QStringLiteral("Company"))).toString());
    return names;
}

void TestDuplicates::pinyinFindsEverywhere_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("initials") << "bjhx" << QStringList{"北京华信科技有限公司", "北京 华信科技"};
    QTest::newRow("full syllables, any case") << "BeiJingHuaXin" << QStringList{"北京华信科技有限公司", "北京 华信科技"};
    QTest::newRow("inside the name") << "huaxin" << QStringList{"北京华信科技有限公司", "北京 华信科技"};
    QTest::newRow("polyphone, the common reading") << "cqcj" << QStringList{"重庆长江银行"};
    QTest::newRow("polyphone, the other reading") << "zhongqing" << QStringList{"重庆长江银行"};
    QTest::newRow("two polyphones read otherwise at once") << "cqcj" << QStringList{"重庆长江银行"};
    QTest::newRow("xiamen") << "xiamen" << QStringList{"厦门海韵贸易"};
    QTest::newRow("Chinese as typed") << "华信" << QStringList{"北京华信科技有限公司", "北京 华信科技"};
    QTest::newRow("nothing") << "zzzz" << QStringList{};
}

// The browser's quick search, the combined search, the sales analysis's customer list, and
// for contacts and goods their own searches, all find by pinyin.
void TestDuplicates::pinyinFindsEverywhere()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, found);
    const OperatorScope scope{QStringLiteral("张三"), true};
    Dataset list(m_db);
    Customers::openMatching(list, scope, QStringLiteral("Company"), keyword);
    QCOMPARE(companies(list), found);

    Customers::Search search;
    search.company = keyword;
    QVERIFY(Customers::openSearch(list, search));
    QCOMPARE(companies(list), found);

    QStringList picked = Sales::customerCompanies(m_db, keyword);
    if (keyword != u"华信") // a Chinese keyword lists every name, as before
        QCOMPARE(picked, found);

    // The browser's own search field, as a clerk types into it.
    m_fixture->main->runHandler(QString::fromLatin1(Cmd::Cust_CustContact));
    auto *browser = m_fixture->main->findChild<TFrm_Custom *>();
    QVERIFY(browser);
    browser->findChild<QLineEdit *>(QStringLiteral("Edit_Key"))->setText(keyword);
    browser->findChild<QPushButton *>(QStringLiteral("Btn_S_Cust"))->click();
    QCOMPARE(companies(*m_fixture->data->customers().list()), found);
    QVERIFY(m_fixture->messages.shown.isEmpty());
}

// Inserts, changes and deletes through the program keep the keys; contacts and goods too.
void TestDuplicates::keysFollowEveryWrite()
{
    Dataset customers(m_db);
    runQuery(&customers, QStringLiteral("select * from custom where CustCode=3"));
    customers.edit();
    customers.setValue(QStringLiteral("Company"), QStringLiteral("长沙湘江实业"));
    customers.post();
    QCOMPARE(m_fixture->scalar(QStringLiteral("select SrcCompany from T_CustKey k join custom c on c.CustID=k.CustID "
                                              "where c.CustCode=3")).toString(), QStringLiteral("长沙湘江实业"));
    const OperatorScope scope{QStringLiteral("张三"), true};
    Dataset list(m_db);
    Customers::openMatching(list, scope, QStringLiteral("Company"), QStringLiteral("csxj"));
    QCOMPARE(companies(list), QStringList{QStringLiteral("长沙湘江实业")});
    Customers::openMatching(list, scope, QStringLiteral("Company"), QStringLiteral("xiamen"));
    QCOMPARE(companies(list), QStringList{}); // the old name's key is gone

    customers.append();
    customers.setValue(QStringLiteral("CustCode"), 9);
    customers.setValue(QStringLiteral("Company"), QStringLiteral("广州白云制药"));
    customers.post();
    Customers::openMatching(list, scope, QStringLiteral("Company"), QStringLiteral("gzby"));
    QCOMPARE(companies(list), QStringList{QStringLiteral("广州白云制药")});
    customers.remove();
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_CustKey where SrcCompany='广州白云制药'")), 0);

    // Contacts: the customers whose contact's name matches.
    QCOMPARE(Contacts::customerCodesMatching(m_db, QStringLiteral("ContactName"), QStringLiteral("zm")).size(), 1);
    // Goods: by name, in the goods search.
    Dataset goods(m_db);
    Goods::openSearch(goods, {QString(), QStringLiteral("lxbjb"), QString()}, Goods::SearchStyle::Search);
    QCOMPARE(goods.recordCount(), 1);
    QCOMPARE(goods.value(0, goods.fieldIndex(QStringLiteral("GoodsName"))).toString(), QStringLiteral("联想笔记本"));
}

// A database made before the keys opens, gets them and finds by pinyin; a change made
// outside the program is caught up at the next opening.
void TestDuplicates::olderDatabaseGetsKeys()
{
    m_db->begin();
    for (const char *table : {"T_CustKey", "T_ContactKey", "T_GoodsKey"})
        m_db->exec(QStringLiteral("drop table ") + QString::fromLatin1(table));
    m_db->exec(QStringLiteral("update custom set Company='杭州西湖茶庄' where CustCode=5"));
    m_db->commit();
    QVERIFY(!SearchKeys::present(*m_db));
    const OperatorScope scope{QStringLiteral("张三"), true};
    Dataset list(m_db);
    Customers::openMatching(list, scope, QStringLiteral("Company"), QStringLiteral("华信"));
    QCOMPARE(list.recordCount(), 2); // without keys, names still match as typed

    QVERIFY(SearchKeys::prepare(*m_db));
    QCOMPARE(SearchKeys::repair(*m_db), qint64(6 + 4 + 2));
    Customers::openMatching(list, scope, QStringLiteral("Company"), QStringLiteral("hzxh"));
    QCOMPARE(companies(list), QStringList{QStringLiteral("杭州西湖茶庄")});

    m_db->exec(QStringLiteral("update custom set Company='苏州园林' where CustCode=5"));
    m_db->exec(QStringLiteral("delete from contact where ContactName='周强'"));
    QCOMPARE(SearchKeys::repair(*m_db), qint64(1));
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_ContactKey")), 3);
    Customers::openMatching(list, scope, QStringLiteral("Company"), QStringLiteral("szyl"));
    QCOMPARE(companies(list), QStringList{QStringLiteral("苏州园林")});
    QCOMPARE(SearchKeys::repair(*m_db), qint64(0)); // nothing left to do
}

// The file's engine makes many rows' keys at once through the program's own functions; a
// row saved on its own gets them in the program (as every row on a server): the same keys.
void TestDuplicates::bulkKeysEqualRowKeys()
{
    m_db->exec(QStringLiteral("insert into custom (CustCode, Company, tel, Mobile, MainContact) values "
                              "(7, null, 2345678, '', '重庆 长江'), (8, '', null, null, null)"));
    const auto keyRows = [&] {
        QStringList rows;
        for (const char *statement :
             {"select CustID, coalesce(SrcCompany,''), coalesce(SrcPerson,''), coalesce(SrcTel,''), coalesce(SrcMobile,''), "
              "coalesce(SrcEmail,''), CompanyPinyin, PersonPinyin, CompanyKey, PersonKey, TelKey, MobileKey, EmailKey "
              "from T_CustKey order by CustID",
              "select ContactID, coalesce(SrcName,''), NamePinyin from T_ContactKey order by ContactID",
              "select GoodsID, coalesce(SrcName,''), NamePinyin from T_GoodsKey order by GoodsID"}) {
            Statement row(*m_db, QString::fromLatin1(statement));
            while (row.step()) {
                QStringList cells;
                for (int i = 0; i < row.columnCount(); ++i)
                    cells.append(row.value(i).isNull() ? QStringLiteral("NULL") : row.value(i).toString());
                rows.append(cells.join(QLatin1Char('|')));
            }
        }
        return rows;
    };
    SearchKeys::repair(*m_db);
    const QStringList inBulk = keyRows();
    QCOMPARE(inBulk.size(), 8 + 4 + 2);
    QCOMPARE(inBulk.at(6), QStringLiteral("7||重庆 长江|2345678|||NULL|zhongqingzhangjiang zqzj chongqingchangjiang cqcj "
                                          "chongqingzhangjiang cqzj zhongqingchangjiang zqcj|NULL|重庆长江|2345678|NULL|NULL"));
    QCOMPARE(inBulk.at(7), QStringLiteral("8||||||NULL|NULL|NULL|NULL|NULL|NULL|NULL"));
    for (const auto &[table, id] : {std::pair{"custom", "CustID"}, {"contact", "ContactID"}, {"T_Goods", "GoodsID"}}) {
        Statement ids(*m_db, QStringLiteral("select %1 from %2").arg(QLatin1String(id), QLatin1String(table)));
        while (ids.step())
            SearchKeys::rowWritten(*m_db, QString::fromLatin1(table), ids.value(0));
    }
    QCOMPARE(keyRows(), inBulk);
}

void TestDuplicates::warningAtSave_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("tel");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("warning"); // empty: saved without a question
    QTest::newRow("legal form and blanks")
        << "北京华信科技股份有限公司" << "" << ""
        << "可能与以下客户重复:\n1  北京华信科技有限公司  华北  (公司名称相同)\n4  北京 华信科技  华东  (公司名称相同)\n\n仍要保存吗?";
    QTest::newRow("full-width letters") << "ＡＢＣ上海东方" << "" << "" << "";
    QTest::newRow("phone with area code") << "全新公司" << "+86 21 55556666" << ""
        << "可能与以下客户重复:\n5  上海东方公司  华东  (电话相同)\n\n仍要保存吗?";
    QTest::newRow("e-mail in another case") << "另一家公司" << "" << "Info@HuaXin.cn"
        << "可能与以下客户重复:\n1  北京华信科技有限公司  华北  (电子邮件相同)\n6  东方集团  华北  (电子邮件相同)\n\n仍要保存吗?";
    QTest::newRow("nothing alike") << "深圳新世纪" << "0755-12345678" << "a@b.cn" << "";
}

// A new customer that looks like stored ones is saved only when the clerk says so; 否 is
// the default and keeps the editor open.
void TestDuplicates::warningAtSave()
{
    QFETCH(QString, company);
    QFETCH(QString, tel);
    QFETCH(QString, email);
    QFETCH(QString, warning);
    m_db->exec(QStringLiteral("update Cust_Category set name='华北' where code='01'"));
    m_db->exec(QStringLiteral("update Cust_Category set name='华东' where code='02'"));
    if (!m_fixture->count(QStringLiteral("select count(*) from Cust_Category where code='02'")))
        m_db->exec(QStringLiteral("insert into Cust_Category (code, name) values ('01', '华北'), ('02', '华东')"));
    runQuery(m_fixture->data->customers().list(), QStringLiteral("select * from custom"));
    const int before = m_fixture->count(QStringLiteral("select count(*) from custom"));
    for (const Msg::Answer answer : {Msg::Answer::No, Msg::Answer::Yes}) {
        m_fixture->messages.shown.clear();
        auto editor = std::make_unique<TFrm_AddCust>(m_fixture->main.get());
        editor->setMode(EditorMode::Add);
        editor->show();
        editor->findChild<QLineEdit *>(QStringLiteral("Edit_CustName"))->setText(company);
        editor->findChild<QLineEdit *>(QStringLiteral("Edit_tel"))->setText(tel);
        editor->findChild<QLineEdit *>(QStringLiteral("Edit_Email"))->setText(email);
        m_fixture->messages.answer(answer);
        editor->findChild<QPushButton *>(QStringLiteral("Btn_OK"))->click();
        if (warning.isEmpty()) {
            QVERIFY(m_fixture->messages.shown.isEmpty());
            QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from custom")), before + 1);
            return;
        }
        QCOMPARE(m_fixture->messages.texts(), QStringList{warning});
        QCOMPARE(m_fixture->messages.last().buttons, Msg::Buttons::YesNoDefaultNo);
        QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from custom")),
                 answer == Msg::Answer::Yes ? before + 1 : before);
    }
}

// The same groups whether most customers are in them (read by one walk through the table)
// or few are (read by their ids).
void TestDuplicates::groupsOverTheDatabase_data()
{
    QTest::addColumn<int>("others");
    QTest::newRow("most customers in groups") << 0;
    QTest::newRow("few customers in groups") << 40;
}

void TestDuplicates::groupsOverTheDatabase()
{
    QFETCH(int, others);
    m_db->begin();
    for (int i = 0; i < others; ++i)
        m_db->exec(QStringLiteral("insert into custom (CustCode, Company, tel) values (%1, '独有客户%1', '0571-6%2')")
                       .arg(500 + i)
                       .arg(i, 7, 10, QLatin1Char('0')));
    m_db->commit();
    SearchKeys::repair(*m_db);
    const QList<Duplicates::Group> groups = Duplicates::groups(*m_db);
    QStringList seen;
    for (const Duplicates::Group &group : groups) {
        QStringList customers;
        for (const Duplicates::Customer &customer : group.customers)
            customers.append(QStringLiteral("%1 %2 %3 (%4)").arg(customer.custCode.toString(), customer.company, customer.category,
                                                                  Duplicates::describe(customer.matched)));
        seen.append(customers.join(QStringLiteral("; ")) + QStringLiteral(": ") + Duplicates::describe(group.reasons));
    }
    // 1 and 4 by name, 1 and 6 by e-mail, 2 and 6 by the mobile written two ways: one chain,
    // each customer marked with what it shares, each category by its name.
    QCOMPARE(seen, QStringList{QStringLiteral("1 北京华信科技有限公司 华北地区 (公司名称、电子邮件); 2 重庆长江银行 华北地区 (电话); "
                                              "4 北京 华信科技 华东地区 (公司名称); 6 东方集团 华北地区 (电话、电子邮件): "
                                              "公司名称、电话、电子邮件")});
    m_db->exec(QStringLiteral("delete from custom where CustCode>=500"));
    m_db->exec(QStringLiteral("delete from T_CustKey where CustID not in (select CustID from custom)"));
}

void TestDuplicates::mergeMovesEverything()
{
    const qint64 keep = m_fixture->scalar(QStringLiteral("select CustID from custom where CustCode=1")).toLongLong();
    const qint64 other = m_fixture->scalar(QStringLiteral("select CustID from custom where CustCode=4")).toLongLong();
    const Duplicates::MergeResult result = Duplicates::merge(*m_db, keep, {other}, {{QStringLiteral("Category"), QStringLiteral("02")}});
    QCOMPARE(result.text(), QStringLiteral("已合并 1 个客户: 移动了 1 个联系人、2 条联系记录、1 张销售单。"));
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from custom where CustCode=4")), 0);
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from contact where CustCode=1 and Company='北京华信科技有限公司'")), 3);
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_Schedule where CustCode='1' and Company='北京华信科技有限公司'")), 3);
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_Bill where CustCode=1 and CustName='北京华信科技有限公司'")), 1);
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_Schedule where CustCode='4'")), 0);
    // The kept customer's own main contact stays the only one.
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from contact where CustCode=1 and MainContact=1")), 1);
    QCOMPARE(m_fixture->scalar(QStringLiteral("select MainContact from custom where CustCode=1")).toString(), QStringLiteral("王伟"));
    QCOMPARE(m_fixture->scalar(QStringLiteral("select Category from custom where CustCode=1")).toString(), QStringLiteral("02"));
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_CustKey where CustID=") + QString::number(other)), 0);
}

// A failure at any statement of the merge leaves every table as it was.
void TestDuplicates::mergeRollsBackAtEveryStatement()
{
    const qint64 keep = m_fixture->scalar(QStringLiteral("select CustID from custom where CustCode=6")).toLongLong();
    QList<qint64> others;
    for (int code : {1, 4})
        others.append(m_fixture->scalar(QStringLiteral("select CustID from custom where CustCode=%1").arg(code)).toLongLong());
    const auto snapshot = [this] {
        QStringList rows;
        for (const char *sql : {"select CustCode, Company, MainContact, Category from custom order by CustID",
                                "select CustCode, Company, MainContact from contact order by ContactID",
                                "select CustCode, Company from T_Schedule order by ScheduleID",
                                "select CustCode, CustName from T_Bill order by BillID", "select CustID from T_CustKey order by CustID"}) {
            Dataset rowsOf(m_db);
            runQuery(&rowsOf, QString::fromLatin1(sql));
            for (int row = 0; row < rowsOf.recordCount(); ++row)
                for (int column = 0; column < rowsOf.fieldCount(); ++column)
                    rows.append(rowsOf.value(row, column).toString());
        }
        return rows;
    };
    const QStringList before = snapshot();
    int positions = 0;
    for (int n = 1;; ++n) {
        FaultInjection::failAtStatement(n);
        bool failed = false;
        try {
            Duplicates::merge(*m_db, keep, others, {{QStringLiteral("Company"), QStringLiteral("东方集团有限公司")}});
        } catch (const DbError &) {
            failed = true;
        }
        if (FaultInjection::statementsSeen() < n)
            break;
        QVERIFY2(failed, qPrintable(QStringLiteral("statement %1").arg(n)));
        QCOMPARE(snapshot(), before);
        ++positions;
    }
    FaultInjection::disarm();
    QVERIFY(positions > 10);
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from custom")), 4);
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from contact where CustCode=6")), 4);
}

// The window: groups listed, a group merged through the merge dialog, the result said.
void TestDuplicates::mergeWindow()
{
    TFrm_Duplicates window(m_fixture->main.get(), m_fixture->main.get());
    window.show();
    QTreeWidget *tree = window.groupTree();
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->childCount(), 4);
    QCOMPARE(tree->topLevelItem(0)->child(1)->text(1), QStringLiteral("重庆长江银行"));
    QCOMPARE(tree->topLevelItem(0)->child(1)->text(3), QStringLiteral("电话")); // its mobile is 东方集团's
    QCOMPARE(tree->topLevelItem(0)->child(3)->text(3), QStringLiteral("电话、电子邮件"));
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    const QString opened = whenModal([&] { window.findChild<QPushButton *>(QStringLiteral("Btn_Merge"))->click(); },
                                     [](QWidget *dialog) {
                                         auto *merge = qobject_cast<TFrm_MergeCustomers *>(dialog);
                                         QVERIFY(merge);
                                         QCOMPARE(merge->valueTable()->columnCount(), 4);
                                         merge->keepChoice()->setCurrentIndex(0);
                                         merge->chooseValue(0, 2); // the company name of the third: 北京 华信科技
                                         QCOMPARE(merge->chosenValues().value(QStringLiteral("Company")).toString(),
                                                  QStringLiteral("北京 华信科技"));
                                         merge->accept();
                                     });
    QCOMPARE(opened, QStringLiteral("TFrm_MergeCustomers"));
    QCOMPARE(m_fixture->messages.texts(),
             QStringList{QStringLiteral("已合并 3 个客户: 移动了 2 个联系人、2 条联系记录、1 张销售单。")});
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from custom")), 3);
    QCOMPARE(m_fixture->scalar(QStringLiteral("select Company from custom where CustCode=1")).toString(), QStringLiteral("北京 华信科技"));
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from contact where CustCode=1")), 4);
    QCOMPARE(tree->topLevelItemCount(), 0);
}

void TestDuplicates::importDuplicates_data()
{
    QTest::addColumn<int>("choice"); // for all groups
    QTest::addColumn<int>("customers");
    QTest::addColumn<QString>("stored1"); // the tel of customer 1 afterwards
    using C = CustomerImport::DuplicateChoice;
    QTest::newRow("skip") << int(C::Skip) << 6 + 2 << "010-62345678";          // 深圳 and the first 广州 row
    QTest::newRow("import anyway") << int(C::Import) << 6 + 4 << "010-62345678";
    QTest::newRow("fill the empty fields") << int(C::FillEmpty) << 6 + 2 << "010-62345678"; // tel kept; rows alike offer no filling: skipped
}

// An import checks its rows against the stored customers and each other before storing
// anything; the clerk's choice per group decides, in the one transaction of the import.
void TestDuplicates::importDuplicates()
{
    QFETCH(int, choice);
    QFETCH(int, customers);
    QFETCH(QString, stored1);
    SheetData sheet;
    sheet.appendRow({QStringLiteral("公司名称"), QStringLiteral("电话"), QStringLiteral("网址")}, "sss");
    sheet.appendRow({QStringLiteral("北京华信科技股份有限公司"), QStringLiteral("010-1111"), QStringLiteral("www.hx.cn")}, "sss");
    sheet.appendRow({QStringLiteral("深圳新世纪"), QString(), QString()}, "sss");
    sheet.appendRow({QStringLiteral("广州白云"), QStringLiteral("020-88886666"), QString()}, "sss");
    sheet.appendRow({QStringLiteral("广州白云有限公司"), QString(), QString()}, "sss");
    sheet.finish();
    CustomerImport::storeTitles(*m_db, sheet);
    const QList<CustomerImport::DuplicateGroup> groups = CustomerImport::duplicateGroups(*m_db, sheet);
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups.at(0).rows, QList<int>{2});
    QCOMPARE(groups.at(0).stored.size(), 2); // customers 1 and 4
    QCOMPARE(groups.at(1).rows, (QList<int>{4, 5}));
    QVERIFY(groups.at(1).stored.isEmpty());

    TFrm_ImportDuplicates question(groups);
    question.chooseForAll(CustomerImport::DuplicateChoice(choice));
    CustomerImport::Summary summary;
    QVERIFY(CustomerImport::run(*m_db, sheet, {}, &summary, {}, question.choices(), groups));
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from custom")), customers);
    QCOMPARE(m_fixture->scalar(QStringLiteral("select tel from custom where CustCode=1")).toString(), stored1);
    if (choice == int(CustomerImport::DuplicateChoice::FillEmpty)) {
        QCOMPARE(summary.filledIn, 1);
        QCOMPARE(m_fixture->scalar(QStringLiteral("select url from custom where CustCode=1")).toString(), QStringLiteral("www.hx.cn"));
    }
    // The imported rows owe their keys (the window has them made in the background once
    // the import is done): until then they are found by their names as typed only, and a
    // duplicate check makes what is owed first, so that it compares them too.
    Dataset list(m_db);
    const OperatorScope scope{QStringLiteral("张三"), true};
    Customers::openMatching(list, scope, QStringLiteral("Company"), QStringLiteral("szxsj"));
    QCOMPARE(companies(list), QStringList());
    Customers::openMatching(list, scope, QStringLiteral("Company"), QStringLiteral("新世纪"));
    QCOMPARE(companies(list), QStringList{QStringLiteral("深圳新世纪")});
    Duplicates::Candidate candidate;
    candidate.company = QStringLiteral("深圳 新世纪有限公司");
    QCOMPARE(Duplicates::likelyOf(*m_db, candidate).size(), 1);
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_KeyOwed")), 0);
    Customers::openMatching(list, scope, QStringLiteral("Company"), QStringLiteral("szxsj"));
    QCOMPARE(companies(list), QStringList{QStringLiteral("深圳新世纪")});
}

// The keys an import owes are made once, whoever comes first: the data module's worker
// after the window's import, a second workstation, a duplicate check. A failure at any of
// the making's statements leaves the range owed and the keys as they were.
void TestDuplicates::owedKeysMadeOnce()
{
    SheetData sheet;
    sheet.appendRow({QStringLiteral("公司名称"), QStringLiteral("联系人姓名")}, "ss");
    for (int i = 0; i < 50; ++i)
        sheet.appendRow({QStringLiteral("宁波港务物流%1").arg(i), QStringLiteral("钱进%1").arg(i)}, "ss");
    sheet.finish();
    CustomerImport::storeTitles(*m_db, sheet);
    const auto importOwing = [&] {
        QVERIFY(CustomerImport::run(*m_db, sheet));
        QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_KeyOwed")), 2); // customers and contacts
    };
    const auto keyed = [&] {
        return m_fixture->count(QStringLiteral("select count(*) from T_CustKey k join custom c on c.CustID=k.CustID "
                                               "where k.CompanyPinyin like '%ningbo%'"));
    };
    const OperatorScope scope{QStringLiteral("张三"), true};
    Dataset list(m_db);

    // The window's way: the data module's worker, on a connection of its own.
    importOwing();
    m_fixture->data->makeOwedSearchKeys();
    QTRY_VERIFY(m_fixture->data->backgroundKeying().isRunning() || keyed() == 50);
    m_fixture->data->backgroundKeying().waitForFinished();
    QCOMPARE(m_fixture->main->statusBar()->currentMessage(), QStringLiteral("导入客户的拼音检索和查重索引已建立。"));
    QCOMPARE(keyed(), 50);
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_KeyOwed")), 0);
    Customers::openMatching(list, scope, QStringLiteral("Company"), QStringLiteral("nbgwwl49"));
    QCOMPARE(companies(list), QStringList{QStringLiteral("宁波港务物流49")});

    // Failed at each statement of the making (in batches of 20 ids here), every row before
    // the start of its owed range is keyed and none from it on; the next try makes the rest.
    importOwing();
    struct Range
    {
        QString keyTable, id;
        qint64 first, last;
    };
    std::vector<Range> owed;
    {
        Statement rows(*m_db, QStringLiteral("select KeyTable, FirstID, LastID from T_KeyOwed order by OwedID"));
        while (rows.step())
            owed.push_back({rows.value(0).toString(),
                            rows.value(0).toString() == QLatin1String("T_CustKey") ? QStringLiteral("CustID") : QStringLiteral("ContactID"),
                            rows.value(1).toLongLong(), rows.value(2).toLongLong()});
    }
    QCOMPARE(int(owed.size()), 2);
    QCOMPARE(owed.at(0).last - owed.at(0).first + 1, qint64(50));
    const auto keysIn = [&](const Range &range) {
        return m_fixture->count(QStringLiteral("select count(*) from %1 where %2>=%3 and %2<=%4")
                                    .arg(range.keyTable, range.id).arg(range.first).arg(range.last));
    };
    const auto owedFrom = [&](const Range &range) { // the first id still owed, or past the range
        const QVariant first = m_fixture->scalar(QStringLiteral("select FirstID from T_KeyOwed where KeyTable='%1'").arg(range.keyTable));
        return first.isNull() ? range.last + 1 : first.toLongLong();
    };
    int batchesCut = 0;
    for (int n = 1;; ++n) {
        // Both ranges owed again, none of their rows keyed.
        m_db->begin();
        m_db->exec(QStringLiteral("delete from T_KeyOwed"));
        for (const Range &range : owed) {
            m_db->exec(QStringLiteral("delete from %1 where %2>=%3 and %2<=%4").arg(range.keyTable, range.id).arg(range.first).arg(range.last));
            m_db->exec(QStringLiteral("insert into T_KeyOwed (KeyTable, FirstID, LastID) values ('%1', %2, %3)")
                           .arg(range.keyTable).arg(range.first).arg(range.last));
        }
        m_db->commit();
        FaultInjection::failAtStatement(n);
        bool failed = false;
        try {
            SearchKeys::catchUp(*m_db, 20);
        } catch (const DbError &) {
            failed = true;
        }
        const int seen = FaultInjection::statementsSeen();
        FaultInjection::disarm();
        if (seen < n)
            break;
        for (const Range &range : owed) {
            const qint64 from = owedFrom(range);
            QCOMPARE(qint64(keysIn(range)), from - range.first);
            if (from > range.first && from <= range.last)
                ++batchesCut;
            // (A failure giving the page cache back afterwards is not one of the making's.)
            QVERIFY(failed || from > range.last);
        }
        SearchKeys::catchUp(*m_db, 20);
        for (const Range &range : owed)
            QCOMPARE(keysIn(range), 50);
    }
    QVERIFY(batchesCut > 0); // some failures came between batches of one range
    QCOMPARE(keyed(), 100);

    // Two workstations: the second finds the range claimed and makes nothing twice.
    importOwing();
    const std::unique_ptr<Connection> other = Connection::open(m_fixture->data->databasePath());
    QCOMPARE(SearchKeys::catchUp(*other), qint64(50 + 50));
    QCOMPARE(SearchKeys::catchUp(*m_db), qint64(0));
    QCOMPARE(keyed(), 150);
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_CustKey")),
             m_fixture->count(QStringLiteral("select count(*) from custom")));
}

// The rows of a long file, read as a stream, are still compared over the whole sheet: a
// row far down that repeats the phone of the first one, and rows in the middle like a
// stored customer, form their groups, and nothing is stored by looking.
// While an import's rows are compared, another workstation on the same file saves at once:
// the rows' table takes no lock on the database, before or after the stored keys are read.
// And nothing of the table is left when the check is over.
void TestDuplicates::sheetKeysLeaveWritersFree()
{
    if (m_db->engine() != SqlEngine::Sqlite)
        QSKIP("a server's readers and writers never wait for each other");
    auto other = Connection::open(m_db->path());
    const auto otherSaves = [&other](int code) {
        QElapsedTimer waited;
        waited.start();
        other->begin();
        other->exec(QStringLiteral("insert into custom (CustCode, Company) values (%1, '另一台电脑的客户%1')").arg(code));
        other->commit();
        return waited.elapsed();
    };
    {
        Duplicates::SheetKeys keys(*m_db);
        for (int row = 2; row < 200; ++row)
            keys.add(row, {QStringLiteral("表中客户%1").arg(row), QString(), QStringLiteral("0571-8%1").arg(row, 7, 10, QLatin1Char('0')),
                           QString(), QString()});
        keys.add(200, {QStringLiteral("北京华信科技股份有限公司"), QString(), QString(), QString(), QString()});
        QVERIFY(otherSaves(700) < 1000); // the engine waits for a lock far longer than this
        QCOMPARE(keys.rowsLikeStored(), QList<int>{200});
        QVERIFY(otherSaves(701) < 1000);
        QCOMPARE(keys.candidate(200).company, QStringLiteral("北京华信科技股份有限公司"));
    }
    QVERIFY(!m_db->inTransaction());
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from sqlite_temp_master where name like '%SheetKey%'")), 0);
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from custom where CustCode in (700, 701)")), 2);
}

void TestDuplicates::importDuplicatesAcrossLongSheet()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("客户.csv"));
    {
        QFile csv(path);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write("\xEF\xBB\xBF公司名称,电话,电子信箱\r\n");
        for (int r = 2; r <= 4001; ++r) {
            QString line = QStringLiteral("长表客户%1,0571-%2,").arg(r).arg(80000000 + r);
            if (r == 3990)
                line = QStringLiteral("长表后来的客户,0571-80000002,");   // the phone of row 2
            else if (r == 2500)
                line = QStringLiteral("北京华信科技股份有限公司,,");      // customers 1 and 4
            else if (r == 3000)
                line = QStringLiteral("\"一家新公司\",,Info@HuaXin.cn");  // the e-mail of 1 and 6, quoted
            csv.write(line.toUtf8() + "\r\n");
        }
    }
    const SheetSource sheet = SheetSource::file(path);
    CustomerImport::storeTitles(*m_db, sheet);
    const int customers = m_fixture->count(QStringLiteral("select count(*) from custom"));
    const QList<CustomerImport::DuplicateGroup> groups = CustomerImport::duplicateGroups(*m_db, sheet);
    QCOMPARE(groups.size(), 2);
    // Rows 2500 and 3000 look like customer 1, so they share its group.
    QCOMPARE(groups.at(0).rows, (QList<int>{2500, 3000}));
    QCOMPARE(groups.at(0).company, QStringLiteral("北京华信科技股份有限公司"));
    QStringList stored;
    for (const Duplicates::Customer &customer : groups.at(0).stored)
        stored.append(customer.custCode.toString());
    QCOMPARE(stored, (QStringList{"1", "4", "6"}));
    QCOMPARE(groups.at(1).rows, (QList<int>{2, 3990}));
    QCOMPARE(groups.at(1).company, QStringLiteral("长表客户2"));
    QVERIFY(groups.at(1).stored.isEmpty());
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from custom")), customers);
    QVERIFY(!m_db->inTransaction());

    // Skipping them all stores the other rows.
    TFrm_ImportDuplicates question(groups);
    question.chooseForAll(CustomerImport::DuplicateChoice::Skip);
    CustomerImport::Summary summary;
    QVERIFY(CustomerImport::run(*m_db, sheet, {}, &summary, {}, question.choices(), groups));
    QCOMPARE(summary.skippedDuplicates, 3); // the first row of the group alike is kept
    QCOMPARE(summary.imported, 4000 - 3);
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from custom")), customers + 4000 - 3);
}

// Pictures to look at (KEHU_SCREENSHOTS=folder): the browser after typing a pinyin
// keyword, the warning at save, the duplicate groups and the merge dialog, at a user's size.
void TestDuplicates::screenshots()
{
    const QString folder = qEnvironmentVariable("KEHU_SCREENSHOTS");
    if (folder.isEmpty())
        QSKIP("KEHU_SCREENSHOTS not set");
    m_fixture->main->resize(1366, 768);
    m_fixture->main->show();
    m_fixture->main->runHandler(QString::fromLatin1(Cmd::Cust_CustContact));
    auto *browser = m_fixture->main->findChild<TFrm_Custom *>();
    browser->findChild<QLineEdit *>(QStringLiteral("Edit_Key"))->setText(QStringLiteral("bjhx"));
    browser->findChild<QPushButton *>(QStringLiteral("Btn_S_Cust"))->click();
    QTest::qWait(100);
    QVERIFY(m_fixture->main->grab().save(QDir(folder).filePath(QStringLiteral("pinyin_search.png"))));
    // The status bar while the keys of an import are made.
    emit m_fixture->data->backgroundKeying().started();
    QVERIFY(m_fixture->main->grab().save(QDir(folder).filePath(QStringLiteral("import_keys_status.png"))));
    m_fixture->main->statusBar()->clearMessage();

    const QList<Duplicates::Customer> likely = Duplicates::likelyOf(
        *m_db, {QStringLiteral("北京华信科技股份有限公司"), QString(), QStringLiteral("010 6234 5678"), QString(), QString()});
    // The box as the program's message service builds it.
    QMessageBox box(QMessageBox::Question, QStringLiteral("提醒"), Duplicates::warningText(likely) + QStringLiteral("\n\n仍要保存吗?"),
                    QMessageBox::NoButton, m_fixture->main.get());
    box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
    box.setDefaultButton(box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole));
    box.show();
    QTest::qWait(50);
    QVERIFY(box.grab().save(QDir(folder).filePath(QStringLiteral("duplicate_warning.png"))));
    box.hide();

    TFrm_Duplicates window(m_fixture->main.get(), m_fixture->main.get());
    window.show();
    QTest::qWait(50);
    QVERIFY(window.grab().save(QDir(folder).filePath(QStringLiteral("duplicate_groups.png"))));
    TFrm_MergeCustomers merge(m_fixture->main.get(), Duplicates::groups(*m_db).first(), &window);
    merge.show();
    QTest::qWait(50);
    QVERIFY(merge.grab().save(QDir(folder).filePath(QStringLiteral("merge_dialog.png"))));
}

QTEST_MAIN(TestDuplicates)
#include "tst_duplicates.moc"
