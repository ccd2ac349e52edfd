// The main window: menus and tool bar, gating by rights, child windows, show sequence,
// reminder timer, relogin and the utilities, on real widgets.
#include "TestProgram.h"
#include "app/TFrm_ChangePass.h"
#include "data/TFrm_Data.h"
#include "app/TFrm_Login.h"
#include "main/TFrm_About.h"
#include "main/TFrm_Main.h"
#include "app/WindowCommands.h"
#include "store/Connection.h"
#include "store/DbError.h"
#include "store/SqlText.h"
#include "ui/Messages.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// A scratch program with the data module and the main window, messages scripted.
struct Fixture
{
    // The config text is written before any window is built; an empty config writes nothing and
    // leaves the program's file as it stands.
    explicit Fixture(const QString &config = {})
    {
        if (!config.isEmpty())
            program.writeConfig(config);
        // The script is installed before the windows exist, so any message raised while building
        // them lands in it rather than on screen.
        Messages::install(&messages);
        main = std::make_unique<TFrm_Main>();
        data = std::make_unique<TFrm_Data>();
        main->setDataModule(data.get());
        installSessionDialogs(main.get());
    }
    // Left to the compiler, members would go in reverse declaration order, data before main; the
    // resets drop the main window first, while the data module it was handed still exists, and
    // uninstall the script before the messages member it points at is destroyed.
    ~Fixture()
    {
        main.reset();
        data.reset();
        Messages::install(nullptr);
    }
    // Runs raw SQL on the data module's connection; tests use it to seed operator and rights rows.
    void exec(const QString &sql) { data->connection()->exec(sql); }
    // An operator with one rights row per entry of rights, in slot order.
    void addOperator(const QString &name, const QString &password, int permit, const QList<bool> &rights)
    {
        // Name and password go through SqlText::quoted, so a name holding a quote such as O'Neil
        // still makes valid SQL; permit is inserted as a bare number.
        exec(QStringLiteral("insert into admin (UserName, Password, PartName, Remark, IsUser, Permit) "
                            "values (%1, %2, '', '', 1, %3)")
                 .arg(SqlText::quoted(name), SqlText::quoted(password))
                 .arg(permit));
        // Rights rows are named by 1-based slot: rights {true, false} inserts 权限1 with Authority 1
        // and 权限2 with Authority 0. An empty list inserts no rights rows at all.
        for (int slot = 0; slot < rights.size(); ++slot)
            exec(QStringLiteral("insert into T_UserAuthority (UserName, FunctionName, Authority) values (%1, %2, %3)")
                     .arg(SqlText::quoted(name), SqlText::quoted(QStringLiteral("权限%1").arg(slot + 1)))
                     .arg(rights[slot] ? 1 : 0));
    }
    // Sets the operator fields directly and reloads the rights from the rights rows, bypassing the
    // login dialog; permit defaults to 0.
    void logIn(const QString &name, int permit = 0)
    {
        main->m_operatorName = name;
        main->m_permit = permit;
        main->loadRights();
    }
    // Looks the widget up by object name among the main window's descendants; a name with no match
    // yields null.
    QWidget *widget(const QString &name) const { return main->findChild<QWidget *>(name); }
    QToolButton *button(const QString &name) const { return main->findChild<QToolButton *>(name); }

    TestProgram program;
    ScriptedMessages messages;
    std::unique_ptr<TFrm_Main> main;
    std::unique_ptr<TFrm_Data> data;
};

// A rights list of count identical entries, for "all on" and "all off" operators.
QList<bool> rightsRows(int count, bool value)
{
    return QList<bool>(count, value);
}

// Slot is 1-based, so onlySlot(6) sets index 5 of a RightsSlots-long list; slot must lie in
// 1..RightsSlots.
QList<bool> onlySlot(int slot)
{
    QList<bool> rights(TFrm_Main::RightsSlots, false);
    rights[slot - 1] = true;
    return rights;
}

// The menu as text: one line per entry (name, caption, shortcut, hidden mark),
// submenus indented, "-" for a separator.
void outline(const QList<QAction *> &actions, int depth, QStringList &lines)
{
    // Top-level entries print only their caption, deeper ones their object name first; each level
    // adds two spaces. Example: the hidden export submenu at depth 1 becomes "  N40 导出数据
    // [hidden]", and its entries at depth 2 get four spaces.
    for (QAction *action : actions) {
        QString line = QString(depth * 2, QLatin1Char(' '));
        if (action->isSeparator()) {
            lines.append(line + QLatin1Char('-'));
            continue;
        }
        if (depth > 0)
            line += action->objectName() + QLatin1Char(' ');
        line += action->text();
        if (!action->shortcut().isEmpty())
            line += QLatin1Char(' ') + action->shortcut().toString(QKeySequence::PortableText);
        if (!action->isVisible())
            line += QStringLiteral(" [hidden]");
        lines.append(line);
        if (action->menu())
            outline(action->menu()->actions(), depth + 1, lines);
    }
}

// Top-level menus carry no indent, their entries two spaces, submenu entries four. The string has
// no trailing newline, matching the join in menuBar, which adds none after the last line.
const char *const ExpectedMenus = R"(系统设置(&X)
  Sys_User 用户权限管理
  N31 修改密码
  N27 数据初始化
  Sys_Relogin 重新登录
  -
  sys_Import 导入数据
    sss1 从Excel导入客户数据
  N40 导出数据 [hidden]
    ExportCustCSV 导出客户为Excel文件
    ExportContactCSV 导出联系人为Excel文件
  -
  Sys_Backup 数据库备份、恢复
  Sys_Compact 压缩和修复数据库
  Sys_DbKey 数据库加密密码
  -
  Sys_Open 连接网络数据库 Ctrl+O [hidden]
  N52 报表设置
    N26 信封套打格式设置
    N53 信封标签打印设置
    -
    N55 销售单据设置
  -
  N2 退出程序 Ctrl+Q
数据操作(&D)
  N7 客户资料
    Cust_CustContact 客户资料
    -
    AddCust 新增&A Ctrl+A
    EditCust 编辑&E Ctrl+E
    DelCust 删除&D Ctrl+D
    -
    Sys_Cate 客户分类管理
  N38 商品管理
    M_Goods 商品管理
    -
    AddGoods 新增&A
    EditGoods 编辑&E
    DelGoods 删除&D
    -
    Goods_Category 商品分类管理
  N23 联系人资料
    AddContact 新增&A
    EditContact 编辑&E
    DelContact 删除&D
  -
  Cust_Duplicates 查找重复客户
  Sys_Recycle 回收站
  -
  Sys_Other 其它管理
  -
  Sys_Company 公司信息
  -
  N_Awoke 联系活动提醒 F5
  Main_Schedule 联系活动列表
  Main_Daily 历史记录
数据查询(&Q)
  N20 查询
  Query_Sale 销售分析(&S) F7
报表打印(&R)
  P_Envelop 信封打印
  P_CustBasic 客户基础资料
  N42 客户信封标签打印
实用工具(&T)
  N16 计算器
  N17 记事本
窗口(&W)
  Win_Cascade 层叠窗口(&C)
  Win_Tile 平铺窗口(&T)
  -
  Win_Next 下一个窗口(&N) Ctrl+Tab
  Win_Close 关闭窗口(&O) Ctrl+F4
  Win_CloseAll 关闭全部窗口(&A)
  -
帮助文件(&H)
  N12 给作者写信
  -
  N13 关于我们)";

// Commands switched by rights, with the slot that switches them.
const QList<QPair<const char *, int>> GatedCommands = {
    {"M_Company", 1}, {"M_Backup", 1}, {"M_UserList", 1},
    {"AddCust", 3}, {"AddContact", 3}, {"AddSchedule", 3}, {"AddBill", 3}, {"AddGoods", 3},
    {"EditCust", 4}, {"EditContact", 4}, {"EditSchedule", 4}, {"EditBill", 4}, {"EditGoods", 4},
    {"DelCust", 5}, {"DelContact", 5}, {"DelSchedule", 5}, {"DelGoods", 5}, {"DelBill", 5},
    {"SearchCust", 6},
    {"P_CustBasic", 7}, {"P_Envelop", 7}, {"P_Label", 7},
    {"ExportCustCSV", 8}, {"ExportContactCSV", 8}, {"ExportEmail", 8}, {"ExportCSVSchedule", 8},
    {"Cust_Category", 10}, {"M_Other", 11},
};
// Menu entries with their own name bound to a gated command.
const QList<QPair<const char *, int>> GatedEntries = {
    {"Sys_User", 1}, {"Sys_Backup", 1}, {"Sys_Cate", 10}, {"Sys_Other", 11}, {"N20", 6},
};
// Entries that are shown only when slot 1 is on.
const QStringList SystemEntries = {"Sys_Compact", "Sys_User", "sys_Import", "Sys_Company", "Sys_Backup", "Sys_DbKey"};

// Tiny child windows for showRememberedChild; each notes whether the reference named it when shown.
QStringList closedChildren;
// The static reference points at the test's QPointer; when the window is shown it notes whether
// that pointer already names it, which shows that showRememberedChild fills the reference before
// showing.
class ChildA : public QWidget
{
public:
    static inline QPointer<ChildA> *reference = nullptr;
    bool referencedWhenShown = false;
protected:
    void showEvent(QShowEvent *) override { referencedWhenShown = reference && reference->data() == this; }
    // The close event is left accepted, so the close goes ahead; the recorded letters give the
    // order in which children were closed.
    void closeEvent(QCloseEvent *) override { closedChildren.append(QStringLiteral("A")); }
};
class ChildB : public QWidget
{
protected:
    void closeEvent(QCloseEvent *) override { closedChildren.append(QStringLiteral("B")); }
};

// Runs act on the modal dialog of class Dialog as soon as it is shown.
template <class Dialog>
void whenShown(QWidget *owner, std::function<void(Dialog *)> act)
{
    // A zero-delay timer fires once the event loop runs, which happens inside the modal dialog's
    // own loop, so act sees the open dialog; tying the timer to owner drops it if owner is
    // destroyed first. A failed QVERIFY returns from the lambda only, with the failure recorded.
    QTimer::singleShot(0, owner, [owner, act] {
        auto *dialog = owner->findChild<Dialog *>();
        QVERIFY(dialog);
        act(dialog);
    });
}

} // namespace

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void menuBar();
    void toolBar();
    void gating_data();
    void gating();
    void noRightsKeepsUsableEntries();
    void noRightsCarryOverFromThePreviousOperator();
    void handlersRunOnlyWhenRegistered();
    void unknownHandlerNamesAreRefused();
    void readOnlyDatabaseOffersNoSaves();
    void everyEntryShownHasWork();
    void shortcuts_data();
    void shortcuts();
    void noKeyBoundTwice();
    void showChildReusesOneWindowPerClass();
    void windowMenu();
    void showSequence();
    void showSequenceStopsWhenDirectoryFails();
    void timerOpensReminders_data();
    void timerOpensReminders();
    void reloginClosesChildrenAndKeepsContextOnFailure();
    void reloginReplacesOperator();
    void systemDialogs();
    void utilities_data();
    void utilities();
    void feedbackMail();

private:
    // Scratch home directory kept for the whole run, so the backup folder created on show lands in
    // it.
    QTemporaryDir m_home;
};

void tst_MainWindow::initTestCase()
{
    // The backup folder lies in the home directory: keep it in a scratch one.
    QVERIFY(m_home.isValid());
    // systemDialogs closes the main window through N2; without this the application could quit
    // when its last window closes while later tests still run.
    QApplication::setQuitOnLastWindowClosed(false);
    // showSequence checks that the Backup folder appears under this scratch path.
    qputenv("HOME", m_home.path().toLocal8Bit());
}

void tst_MainWindow::menuBar()
{
    Fixture f;
    QStringList lines;
    // The whole menu bar is compared as one string so a failure shows the full text difference.
    outline(f.main->menuBar()->actions(), 0, lines);
    QCOMPARE(lines.join(QLatin1Char('\n')), QString::fromUtf8(ExpectedMenus));

    // Menu entries with a command are that very command, or follow it.
    QVERIFY(f.main->menuEntry("N7")->menu()->actions().contains(f.main->AddCust));
    QCOMPARE(f.main->menuEntry("Sys_Cate")->text(), QStringLiteral("客户分类管理"));
    // Disabling the command disables the entry bound to it; likewise hiding M_ClearData hides N27
    // below.
    f.main->Cust_Category->setEnabled(false);
    QVERIFY(!f.main->menuEntry("Sys_Cate")->isEnabled());
    f.main->M_ClearData->setVisible(false);
    QVERIFY(!f.main->menuEntry("N27")->isVisible());
    QCOMPARE(f.main->AddCust->toolTip(), QStringLiteral("新增"));
    QCOMPARE(f.main->AddSchedule->statusTip(), QStringLiteral("新增"));
}

void tst_MainWindow::toolBar()
{
    Fixture f;
    QToolBar *bar = f.main->findChild<QToolBar *>("toolBar");
    QVERIFY(bar);
    QStringList lines;
    for (QAction *action : bar->actions()) {
        if (action->isSeparator()) {
            lines.append(QStringLiteral("-"));
            continue;
        }
        // Each non-separator action in the bar must be backed by a QToolButton; the line records
        // name|text and, for a drop-down, the menu name and its entries.
        auto *tool = qobject_cast<QToolButton *>(bar->widgetForAction(action));
        QVERIFY(tool);
        QString line = tool->objectName() + QLatin1Char('|') + tool->text();
        if (tool->menu()) {
            line += QLatin1Char('|') + tool->menu()->objectName();
            for (QAction *entry : tool->menu()->actions())
                line += QLatin1Char(' ') + entry->objectName();
        }
        lines.append(line);
        // All buttons share 32x32 icons, text under the icon, and a non-null icon.
        QCOMPARE(tool->iconSize(), QSize(32, 32));
        QCOMPARE(tool->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QVERIFY(!tool->icon().isNull());
    }
    QCOMPARE(lines, (QStringList{QStringLiteral("TB_Nav| 客户管理 |customerMenu AddCust EditCust DelCust"),
                                 QStringLiteral("goodsButton|商品管理"), QStringLiteral("-"),
                                 QStringLiteral("salesAnalysisButton|销售分析"),
                                 QStringLiteral("printButton|报表打印|printMenu P_CustBasic P_Envelop P_Label"),
                                 QStringLiteral("-"), QStringLiteral("TB_Search|查询客户"), QStringLiteral("-")}));
    QCOMPARE(f.button("TB_Search")->toolTip(), QStringLiteral("查询"));
    // The drop-down menus hold the commands themselves.
    QCOMPARE(f.main->printMenu->actions().first(), f.main->P_CustBasic);
    QCOMPARE(f.button("goodsButton")->defaultAction(), f.main->M_Goods);
}

// Rows: no rights rows, 20 rows all off, one row per slot 1..12 with only that slot on, and 20
// rows all on, where slots 1..20 are expected on.
void tst_MainWindow::gating_data()
{
    QTest::addColumn<QList<bool>>("rights");
    QTest::addColumn<QList<int>>("slotsOn");

    QTest::newRow("no rights rows") << QList<bool>{} << QList<int>{};
    QTest::newRow("all off") << rightsRows(20, false) << QList<int>{};
    for (int slot = 1; slot <= 12; ++slot)
        QTest::addRow("only slot %d", slot) << onlySlot(slot) << QList<int>{slot};
    QList<int> all;
    for (int slot = 1; slot <= 20; ++slot)
        all.append(slot);
    QTest::newRow("all on") << rightsRows(20, true) << all;
}

void tst_MainWindow::gating()
{
    QFETCH(QList<bool>, rights);
    QFETCH(QList<int>, slotsOn);
    Fixture f;
    f.addOperator(QStringLiteral("操作员"), QString(), 0, rights);
    f.logIn(QStringLiteral("操作员"));

    // A slot with no rights row reads as off, as the "no rights rows" case checks.
    for (int slot = 1; slot <= TFrm_Main::RightsSlots; ++slot)
        QCOMPARE(f.main->right(slot), slotsOn.contains(slot));
    // Gated commands follow their slot for enabled state but stay visible either way.
    for (const auto &[name, slot] : GatedCommands) {
        QAction *command = f.main->command(QString::fromLatin1(name));
        QVERIFY2(command, name);
        QVERIFY2(command->isEnabled() == slotsOn.contains(slot), name);
        QVERIFY2(command->isVisible(), name);
    }
    for (const auto &[name, slot] : GatedEntries)
        QVERIFY2(f.main->menuEntry(QString::fromLatin1(name))->isEnabled() == slotsOn.contains(slot), name);
    // The system entries show or hide with slot 1; slot 2 drives the visibility of M_ClearData and
    // its entry N27.
    for (const QString &name : SystemEntries)
        QVERIFY2(f.main->menuEntry(name)->isVisible() == slotsOn.contains(1), qPrintable(name));
    QCOMPARE(f.main->M_ClearData->isVisible(), slotsOn.contains(2));
    QCOMPARE(f.main->menuEntry("N27")->isVisible(), slotsOn.contains(2));
    // Never shown, whatever the rights.
    QVERIFY(!f.main->menuEntry("N40")->isVisible());
    QVERIFY(!f.main->menuEntry("Sys_Open")->isVisible());
}

void tst_MainWindow::noRightsKeepsUsableEntries()
{
    Fixture f;
    // The apostrophe in the name exercises quoting on the way into the database and back out
    // through the scope.
    f.addOperator(QStringLiteral("O'Neil"), QString(), 1, rightsRows(20, false));
    f.logIn(QStringLiteral("O'Neil"), 1);
    QStringList ran;
    // Every command records its own name when run, so the list shows which commands actually
    // fired.
    for (const QString &name : f.main->commandNames())
        f.main->setHandler(name, [&ran, name] { ran.append(name); });
    f.main->show();

    // Disabled commands run nowhere: not from the menu, the pop-up menus or a window.
    f.main->AddCust->trigger();
    f.main->menuEntry("N20")->trigger();
    f.main->printMenu->actions().first()->trigger();
    QVERIFY(!f.main->runCommand(QStringLiteral("EditCust")));
    QCOMPARE(ran, QStringList{});

    // Entries outside the gated set stay enabled with every right off, and so do all five tool
    // buttons.
    for (const char *name : {"M_Goods", "Goods_Category", "M_A_Sale", "Cust_CustContact", "N42", "N13"})
        QVERIFY2(f.main->menuEntry(QString::fromLatin1(name))->isEnabled(), name);
    for (const char *name : {"TB_Nav", "goodsButton", "salesAnalysisButton", "printButton", "TB_Search"})
        QVERIFY2(f.button(QString::fromLatin1(name))->isEnabled(), name);
    QVERIFY(!f.main->menuEntry("Sys_Company")->isVisible());

    // Each click or trigger adds at most one name in the order made, so the expected list pairs
    // the seven actions here with the handler each reached.
    QTest::mouseClick(f.button("TB_Search"), Qt::LeftButton);
    QTest::mouseClick(f.button("printButton"), Qt::LeftButton, {}, QPoint(8, 8)); // the face, not the arrow
    QTest::mouseClick(f.button("TB_Nav"), Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseClick(f.button("goodsButton"), Qt::LeftButton);
    QTest::mouseClick(f.button("salesAnalysisButton"), Qt::LeftButton);
    f.main->menuEntry("N42")->trigger();
    f.main->menuEntry("Goods_Category")->trigger();
    QCOMPARE(ran, (QStringList{"SearchCust", "M_A_Sale", "Cust_CustContact", "M_Goods", "M_A_Sale", "P_Label",
                               "Goods_Category"}));
    // Without the view-all right the customer list holds the operator's own rows.
    QVERIFY(!f.main->scope().viewAll);
    QCOMPARE(f.main->scope().operatorName, QStringLiteral("O'Neil"));
}

// The rights slots are read afresh at every login: an operator with fewer rights rows than
// the one before him, or with none at all (created under a role without rights), holds no
// right of the previous operator.
void tst_MainWindow::noRightsCarryOverFromThePreviousOperator()
{
    Fixture f;
    // Operators with 11 rows all on, 5 rows all off, and no rows at all.
    f.addOperator(QStringLiteral("十一行"), QString(), 0, rightsRows(11, true));
    f.addOperator(QStringLiteral("五行"), QString(), 0, rightsRows(5, false));
    f.addOperator(QStringLiteral("无行"), QString(), 0, {});
    f.logIn(QStringLiteral("十一行"));
    // Logging in as the 11-row operator first sets slots 6..11; the 5-row operator has no rows
    // there, and those slots must still read off afterwards.
    f.logIn(QStringLiteral("五行"));

    for (int slot = 1; slot <= TFrm_Main::RightsSlots; ++slot)
        QVERIFY2(!f.main->right(slot), qPrintable(QString::number(slot)));
    QVERIFY(!f.main->AddCust->isEnabled());
    QVERIFY(!f.main->M_UserList->isEnabled());
    QVERIFY(!f.main->SearchCust->isEnabled());
    QVERIFY(!f.main->ExportEmail->isEnabled());
    QVERIFY(!f.main->M_Other->isEnabled());
    QVERIFY(!f.main->scope().viewAll);

    f.logIn(QStringLiteral("十一行"));
    // The same holds for an operator with no rights rows following the full one.
    f.logIn(QStringLiteral("无行"));
    for (int slot = 1; slot <= TFrm_Main::RightsSlots; ++slot)
        QVERIFY2(!f.main->right(slot), qPrintable(QString::number(slot)));
}

// A database that can only be read: every command that would write is off whatever the
// rights, reading commands stay; a writable database gives them back.
void tst_MainWindow::readOnlyDatabaseOffersNoSaves()
{
    Fixture f;
    // Registers the real window handlers, so commands have work and are not hidden for lack of it.
    installWindowCommands(f.main.get());
    f.addOperator(QStringLiteral("全权"), QString(), 0, rightsRows(20, true));
    const QString path = f.data->databasePath();
    // Reopens the same database file read-only; the login after it applies the rights under that
    // state.
    f.data->switchDatabase(path, true);
    QVERIFY(f.data->isReadOnly());
    f.logIn(QStringLiteral("全权"));
    for (const char *name : {"AddCust", "EditCust", "DelCust", "AddContact", "DelSchedule", "AddDaily", "M_Other",
                             "Cust_Category", "M_UserList", "N31"})
        QVERIFY2(!f.main->menuEntry(QString::fromLatin1(name))->isEnabled(), name);
    for (const char *name : {"SearchCust", "Cust_CustContact", "ExportEmail", "Main_Schedule"})
        QVERIFY2(f.main->menuEntry(QString::fromLatin1(name))->isEnabled(), name);
    // Besides the entry being disabled, running the command by name is refused as well.
    QVERIFY(!f.main->runCommand(QStringLiteral("AddCust")));

    // Reopening the same file writable and logging in again gives the writing commands back.
    f.data->switchDatabase(path);
    QVERIFY(!f.data->isReadOnly());
    f.logIn(QStringLiteral("全权"));
    for (const char *name : {"AddCust", "EditCust", "DelCust", "AddDaily", "M_Other", "N31"})
        QVERIFY2(f.main->menuEntry(QString::fromLatin1(name))->isEnabled(), name);
}

void tst_MainWindow::unknownHandlerNamesAreRefused()
{
    Fixture f;
    // A misspelled name and a name with no command both throw std::invalid_argument; a known name
    // registers.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, f.main->setHandler(QStringLiteral("AddCus"), [] {}));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, f.main->setHandler(QStringLiteral("N99"), [] {}));
    f.main->setHandler(QStringLiteral("AddCust"), [] {});
    QVERIFY(f.main->hasHandler(QStringLiteral("AddCust")));
}

// With every window's commands installed, no menu entry, tool button or command that a user
// can see runs nothing: what has no work yet is hidden and disabled.
void tst_MainWindow::everyEntryShownHasWork()
{
    Fixture f;
    installWindowCommands(f.main.get());
    f.addOperator(QStringLiteral("全权"), QString(), 0, rightsRows(20, true));
    f.logIn(QStringLiteral("全权"));

    // Any command without a handler must be hidden and disabled, and running it by name must
    // report false.
    for (const QString &name : f.main->commandNames()) {
        QAction *command = f.main->command(name);
        if (!f.main->hasHandler(name)) {
            QVERIFY2(!command->isVisible() && !command->isEnabled(), qPrintable(name));
            QVERIFY(!f.main->runCommand(name));
        }
    }
    // Walks visible entries recursively, skipping separators and hidden entries and descending
    // into submenus instead of checking the submenu entry itself.
    const std::function<void(QMenu *)> walk = [&](QMenu *menu) {
        for (QAction *action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            if (action->menu()) {
                walk(action->menu());
                continue;
            }
            QString name = action->objectName();
            // An entry may carry a boundCommand property naming the command it follows; the
            // handler looked up is then that command's. An entry without the property is checked
            // under its own name.
            if (auto *bound = qobject_cast<QAction *>(action->property("boundCommand").value<QObject *>()))
                name = bound->objectName();
            QVERIFY2(f.main->hasHandler(name), qPrintable(action->text() + QLatin1Char(' ') + name));
        }
    };
    for (QAction *top : f.main->menuBar()->actions())
        walk(top->menu());
    const QToolBar *bar = f.main->findChild<QToolBar *>(QStringLiteral("toolBar"));
    for (QAction *action : bar->actions()) {
        auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
        if (!button || !action->isVisible())
            continue;
        // A drop-down counts as having work when at least one of its entries is visible.
        const bool hasMenuEntry = button->menu() && std::any_of(button->menu()->actions().cbegin(), button->menu()->actions().cend(),
                                                                [](QAction *a) { return a->isVisible(); });
        // A button with a default action needs that action's handler; without one, an
        // instant-popup button needs a visible menu entry, and any other button passes.
        const bool facesWork = button->defaultAction() ? f.main->hasHandler(button->defaultAction()->objectName())
                                                       : button->popupMode() == QToolButton::InstantPopup ? hasMenuEntry : true;
        QVERIFY2(facesWork, qPrintable(button->objectName()));
    }
}

void tst_MainWindow::handlersRunOnlyWhenRegistered()
{
    Fixture f;
    // Commands of windows that are not there yet do nothing.
    QVERIFY(!f.main->runHandler(QStringLiteral("M_Goods")));
    f.main->M_Goods->trigger();
    f.main->menuEntry("sss1")->trigger();
    QCOMPARE(f.messages.shown.size(), 0);

    // A failing handler reaches the default error report and nothing escapes.
    f.main->setHandler(QStringLiteral("sss1"), [] { throw DbError(QStringLiteral("拒绝")); });
    f.main->menuEntry("sss1")->trigger();
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.last().kind, Msg::Kind::ErrorReport);
    QCOMPARE(f.messages.last().text, QStringLiteral("拒绝"));

    // Sys_Compact runs M_CompactDB; Sys_Company runs the handler of M_Company.
    QStringList ran;
    // Sys_Compact and Sys_Company carry their own names yet run the handlers of the commands they
    // follow.
    f.main->setHandler(QStringLiteral("M_CompactDB"), [&] { ran.append(QStringLiteral("compact")); });
    f.main->setHandler(QStringLiteral("M_Company"), [&] { ran.append(QStringLiteral("company")); });
    f.main->menuEntry("Sys_Compact")->trigger();
    f.main->menuEntry("Sys_Company")->trigger();
    QCOMPARE(ran, (QStringList{"compact", "company"}));
}

void tst_MainWindow::shortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("handler");
    // Keys are stored as combined ints; a bare key such as F5 is the key code with no modifier.
    QTest::newRow("Ctrl+O on the hidden entry") << (Qt::CTRL | Qt::Key_O).toCombined() << QStringLiteral("Sys_Open");
    QTest::newRow("F5 reminders") << int(Qt::Key_F5) << QStringLiteral("N_Awoke");
    QTest::newRow("Ctrl+A add customer") << (Qt::CTRL | Qt::Key_A).toCombined() << QStringLiteral("AddCust");
    QTest::newRow("Ctrl+D delete customer") << (Qt::CTRL | Qt::Key_D).toCombined() << QStringLiteral("DelCust");
    QTest::newRow("Ctrl+Q quit") << (Qt::CTRL | Qt::Key_Q).toCombined() << QStringLiteral("N2");
    QTest::newRow("F7 sales analysis") << int(Qt::Key_F7) << QStringLiteral("M_A_Sale");
}

void tst_MainWindow::shortcuts()
{
    QFETCH(int, key);
    QFETCH(QString, handler);
    Fixture f;
    // Logs in without seeding rights rows for the name.
    f.logIn(QStringLiteral("Admin"));
    QStringList ran;
    f.main->setHandler(handler, [&ran, handler] { ran.append(handler); });
    f.main->show();
    // The window must be active for the key click to reach its shortcuts.
    QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
    // Splits the stored int back into key and modifiers for keyClick.
    const QKeyCombination combination = QKeyCombination::fromCombined(key);
    QTest::keyClick(f.main.get(), combination.key(), combination.keyboardModifiers());
    QCOMPARE(ran, QStringList{handler});
}

// Each key means one thing. With child windows open inside the frame, the actions and
// shortcuts that can fire together (the frame's, those of each child window) bind no key
// twice: Qt runs none of two bindings of the same key. Ctrl+W and Ctrl+F4 close the front
// window.
void tst_MainWindow::noKeyBoundTwice()
{
    Fixture f;
    installWindowCommands(f.main.get());
    f.addOperator(QStringLiteral("全权"), QString(), 0, rightsRows(20, true));
    f.logIn(QStringLiteral("全权"));
    // A larger frame leaves room for the four child windows opened next.
    f.main->resize(1100, 700);
    f.main->show();
    QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
    for (const char *window : {"Cust_CustContact", "Main_Schedule", "Main_Daily", "M_A_Sale"})
        QVERIFY2(f.main->runHandler(QString::fromLatin1(window)), window);
    QCOMPARE(f.main->childWindows().size(), 4);

    // The bindings live at the window their widget belongs to: the frame for everything
    // inside it, child windows included.
    QMultiMap<QString, QString> owners;
    QSet<QObject *> seen;
    // Disabled bindings and ones already noted are skipped; each key is recorded in PortableText
    // form against "objectName/ClassName", so a key listed twice shows both owners.
    const auto note = [&](QObject *binding, const QList<QKeySequence> &keys, bool enabled) {
        if (!enabled || seen.contains(binding))
            return;
        seen.insert(binding);
        for (const QKeySequence &key : keys)
            owners.insert(key.toString(QKeySequence::PortableText), binding->objectName() + QLatin1Char('/')
                                                                       + QLatin1String(binding->metaObject()->className()));
    };
    // An action counts as reachable if a non-menu widget using it sits in the main window, or a
    // menu using it is parented by the main window or has its menu action visible.
    for (QAction *action : f.main->findChildren<QAction *>()) {
        bool onScreen = false;
        for (QObject *user : action->associatedObjects())
            if (auto *widget = qobject_cast<QWidget *>(user); widget && !qobject_cast<QMenu *>(widget))
                onScreen = onScreen || widget->window() == f.main.get();
            else if (auto *menu = qobject_cast<QMenu *>(user))
                onScreen = onScreen || menu->parentWidget() == f.main.get() || menu->menuAction()->isVisible();
        note(action, action->shortcuts(), onScreen && action->isEnabled());
    }
    // Shortcut objects count only while enabled and while the widget they belong to is visible.
    for (QShortcut *shortcut : f.main->findChildren<QShortcut *>())
        note(shortcut, shortcut->keys(), shortcut->isEnabled() && shortcut->parentWidget()->isVisible());
    QStringList twice;
    // Any key with more than one owner goes into the failure message.
    for (const QString &key : owners.uniqueKeys())
        if (owners.count(key) > 1)
            twice.append(key + QStringLiteral(": ") + QStringList(owners.values(key)).join(QStringLiteral(", ")));
    QVERIFY2(twice.isEmpty(), qPrintable(twice.join(QStringLiteral("; "))));

    // Each press must close exactly one child: with four open, Ctrl+W leaves three and Ctrl+F4
    // then leaves two.
    for (const QKeyCombination key : {QKeyCombination(Qt::CTRL, Qt::Key_W), QKeyCombination(Qt::CTRL, Qt::Key_F4)}) {
        const int open = int(f.main->childWindows().size());
        // The key goes to the focus widget of the front child if it has one, else to the frame, as
        // a user's key press would.
        QTest::keyClick(f.main->mdiArea()->activeSubWindow()->widget()->focusWidget()
                            ? f.main->mdiArea()->activeSubWindow()->widget()->focusWidget()
                            : f.main.get(),
                        key.key(), key.keyboardModifiers());
        // Flushes deferred deletions so a closed child drops out of the list; QTRY_COMPARE then
        // waits for the count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_COMPARE(int(f.main->childWindows().size()), open - 1);
    }
}

void tst_MainWindow::showChildReusesOneWindowPerClass()
{
    Fixture f;
    f.main->show();
    QPointer<ChildA> a;
    QPointer<ChildB> b;
    // The reference is set before the first call, so the show event can tell whether the pointer
    // was already filled.
    ChildA::reference = &a;
    ChildA *first = f.main->showRememberedChild(a);
    QVERIFY(first);
    QCOMPARE(a.data(), first);
    QVERIFY(first->referencedWhenShown);
    QVERIFY(first->isVisible());

    // A second call finds the open window: restored from minimised and in front.
    auto *frame = qobject_cast<QMdiSubWindow *>(first->parentWidget());
    QVERIFY(frame);
    frame->showMinimized();
    // Opening b puts another window in front, so the next call has to bring a back.
    f.main->showRememberedChild(b);
    QPointer<ChildA> again;
    // A fresh, empty pointer still receives the existing ChildA: reuse goes by the class, not by
    // the pointer passed in.
    QCOMPARE(f.main->showRememberedChild(again), first);
    QCOMPARE(again.data(), first);
    QVERIFY(!frame->isMinimized());
    QCOMPARE(f.main->mdiArea()->activeSubWindow(), frame);
    QCOMPARE(f.main->childWindows().size(), 2);

    // Closing the window clears the reference; the next call makes a new one. A child
    // that closes itself takes its frame along.
    frame->close();
    QTRY_VERIFY(a.isNull());
    QTRY_COMPARE(f.main->childWindows().size(), 1);
    QVERIFY(f.main->showRememberedChild(a) != nullptr);
    QCOMPARE(f.main->childWindows().size(), 2);
    // Closing the child widget itself must take its frame too, back to one sub-window.
    b->close();
    QTRY_VERIFY(b.isNull());
    QTRY_COMPARE(f.main->mdiArea()->subWindowList().size(), 1);
    // Clears the static pointer so nothing later reads a pointer to this test's local.
    ChildA::reference = nullptr;
}

// The window menu lists the child windows (the front one ticked) and brings the one chosen
// to the front; Ctrl+Tab goes to the next, Ctrl+F4 closes the front one, and the entries
// cascade, tile and close them all.
void tst_MainWindow::windowMenu()
{
    Fixture f;
    f.main->resize(900, 600);
    f.main->show();
    QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
    QPointer<ChildA> a;
    QPointer<ChildB> b;
    // b is opened last, so it is the front window.
    f.main->showRememberedChild(a)->setWindowTitle(QStringLiteral("客户信息"));
    f.main->showRememberedChild(b)->setWindowTitle(QStringLiteral("联系活动列表"));
    QMdiArea *area = f.main->mdiArea();
    QCOMPARE(area->activeSubWindow()->widget(), b.data());

    auto *menu = f.main->findChild<QMenu *>(QStringLiteral("Menu_Window"));
    QVERIFY(menu);
    // Emitting aboutToShow directly rebuilds the window list without opening the menu on screen.
    QMetaObject::invokeMethod(menu, "aboutToShow");
    QStringList listed;
    for (QAction *action : menu->actions())
        if (action->objectName().startsWith(QLatin1String("Win_Window")))
            listed.append(action->text() + (action->isChecked() ? QStringLiteral(" *") : QString()));
    QCOMPARE(listed, (QStringList{QStringLiteral("&1 客户信息"), QStringLiteral("&2 联系活动列表 *")}));
    // The first entry brings a, the first-opened window, to the front.
    menu->findChild<QAction *>(QStringLiteral("Win_Window1"))->trigger();
    QCOMPARE(area->activeSubWindow()->widget(), a.data());
    // A second rebuild replaces the list entries rather than adding to them, so the count stays
    // two.
    QMetaObject::invokeMethod(menu, "aboutToShow"); // listed again, not twice
    int entries = 0;
    for (QAction *action : menu->actions())
        entries += action->objectName().startsWith(QLatin1String("Win_Window"));
    QCOMPARE(entries, 2);

    // Ctrl+Tab moves from a to the next window, b.
    QTest::keyClick(f.main.get(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(area->activeSubWindow()->widget(), b.data());
    // Tiling and cascading rearrange the windows but close neither.
    f.main->menuEntry(QStringLiteral("Win_Tile"))->trigger();
    f.main->menuEntry(QStringLiteral("Win_Cascade"))->trigger();
    QVERIFY(a && b);

    // Ctrl+F4 closes only the front window, b.
    QTest::keyClick(f.main.get(), Qt::Key_F4, Qt::ControlModifier);
    QTRY_VERIFY(b.isNull());
    QVERIFY(a);
    f.main->showRememberedChild(b);
    f.main->menuEntry(QStringLiteral("Win_CloseAll"))->trigger();
    QTRY_VERIFY(a.isNull() && b.isNull());
    QTRY_VERIFY(area->subWindowList().isEmpty());
}

void tst_MainWindow::showSequence()
{
    Fixture f;
    int browserOpened = 0;
    // The customer browser is replaced by a counter so the test can see whether the show sequence
    // reached it.
    f.main->showCustomerBrowser = [&] { ++browserOpened; };
    // The reminder timer stays idle until the window is first shown.
    QVERIFY(!f.main->reminderTimer->isActive());
    f.main->show();

    // Export is made under the program directory and Backup under HOME, the scratch home set in
    // initTestCase.
    QVERIFY(QFileInfo(f.program.dir() + QStringLiteral("Export")).isDir());
    QVERIFY(QFileInfo(m_home.path() + QStringLiteral("/Backup")).isDir());
    QCOMPARE(f.main->windowTitle(), QStringLiteral("客户管理系统 V1.0"));
    // Panel 2 shows the executable's path with native separators.
    QCOMPARE(f.main->statusPanel(2), QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    QVERIFY(f.main->reminderTimer->isActive());
    QCOMPARE(browserOpened, 1);

    // Only the first show runs it.
    f.main->hide();
    f.main->show();
    QCOMPARE(browserOpened, 1);
}

void tst_MainWindow::showSequenceStopsWhenDirectoryFails()
{
    Fixture f;
    // A plain file named Export makes creating the folder fail.
    QFile blocker(f.program.dir() + QStringLiteral("Export")); // a file where the folder should be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    int browserOpened = 0;
    f.main->showCustomerBrowser = [&] { ++browserOpened; };
    f.main->show();

    // One ErrorReport naming Export, and the rest of the sequence is skipped: title not set, panel
    // empty, timer idle, browser not opened.
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.last().kind, Msg::Kind::ErrorReport);
    QVERIFY(f.messages.last().text.contains(QStringLiteral("Export")));
    QVERIFY(f.main->windowTitle() != QStringLiteral("客户管理系统 V1.0"));
    QVERIFY(f.main->statusPanel(2).isEmpty());
    QVERIFY(!f.main->reminderTimer->isActive());
    QCOMPARE(browserOpened, 0);
}

void tst_MainWindow::timerOpensReminders_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<bool>("opens");
    // The third row spells the group and key with other capitals; it and the row with no setting
    // both leave the reminders closed.
    QTest::newRow("awoke 0") << QStringLiteral("[otherInfo]\nawoke=0\n") << true;
    QTest::newRow("awoke 1") << QStringLiteral("[otherInfo]\nawoke=1\n") << false;
    QTest::newRow("awoke -1") << QStringLiteral("[OtherInfo]\nAwoke=-1\n") << false;
    QTest::newRow("no setting") << QString() << false;
}

void tst_MainWindow::timerOpensReminders()
{
    QFETCH(QString, config);
    QFETCH(bool, opens);
    Fixture f(config);
    // The interval is 1000 ms and the timer idle right after construction.
    QCOMPARE(f.main->reminderTimer->interval(), 1000);
    QVERIFY(!f.main->reminderTimer->isActive());
    f.main->reminderTimer->setInterval(20); // the test need not wait whole seconds
    int opened = 0;
    // The reminders window switches the timer off when it is shown.
    f.main->setHandler(QStringLiteral("N_Awoke"), [&] { ++opened; f.main->reminderTimer->stop(); });
    f.main->reminderTimer->start();
    if (opens) {
        QTRY_COMPARE(opened, 1);
        QVERIFY(!f.main->reminderTimer->isActive());
    } else {
        // 200 ms is about ten 20 ms ticks with no opening, and the timer must still be running.
        QTest::qWait(200);
        QCOMPARE(opened, 0);
        QVERIFY(f.main->reminderTimer->isActive());
    }
}

void tst_MainWindow::reloginClosesChildrenAndKeepsContextOnFailure()
{
    Fixture f;
    f.addOperator(QStringLiteral("张三"), QStringLiteral("123"), 1, rightsRows(20, false));
    // Admin with permit 0 is the context a failed relogin must leave in place.
    f.main->setOperator(QStringLiteral("Admin"), 0);
    f.main->show();
    QPointer<ChildA> a;
    QPointer<ChildB> b;
    f.main->showRememberedChild(a);
    f.main->showRememberedChild(b);
    // Clears the record so only closes caused by the relogin count.
    closedChildren.clear();

    bool checked = false;
    // The dialog is checked inside its own modal loop: it is parented by the main window, and both
    // children were already closed, last opened first.
    whenShown<TFrm_Login>(f.main.get(), [&](TFrm_Login *login) {
        QVERIFY(login->isModal());
        QCOMPARE(login->parentWidget(), f.main.get());
        QCOMPARE(closedChildren, (QStringList{"B", "A"})); // last opened first
        // 321 against the stored 123 is refused, the dialog stays open, and Exit then leaves it.
        child<QComboBox>(login, "Combo_User")->setCurrentIndex(child<QComboBox>(login, "Combo_User")->findText(QStringLiteral("张三")));
        QTest::keyClicks(child<QLineEdit>(login, "Edit_Pass"), QStringLiteral("321"));
        QTest::mouseClick(child<QPushButton>(login, "Btn_ok"), Qt::LeftButton);
        QVERIFY(login->isVisible());
        QTest::mouseClick(child<QPushButton>(login, "Btn_Exit"), Qt::LeftButton);
        checked = true;
    });
    // trigger returns only once the modal dialog has closed, so checked proves the callback ran.
    f.main->menuEntry("Sys_Relogin")->trigger();
    QVERIFY(checked);

    // The wrong password raised exactly one message, and the Admin operator, permit, status panel
    // and rights are all as before.
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("密码错误，请重新输入密码！")});
    QCOMPARE(f.main->m_operatorName, QStringLiteral("Admin"));
    QCOMPARE(f.main->m_permit, 0);
    QCOMPARE(f.main->statusPanel(0), QStringLiteral(" 当前操作员: Admin"));
    for (const auto &[name, slot] : GatedCommands)
        QVERIFY2(f.main->command(QString::fromLatin1(name))->isEnabled(), name);
    QVERIFY(f.main->M_ClearData->isVisible());
    // The children stay closed, and the dialog is gone.
    QTRY_VERIFY(a.isNull() && b.isNull());
    QVERIFY(f.main->childWindows().isEmpty());
    QTRY_VERIFY(!f.main->findChild<TFrm_Login *>());
}

void tst_MainWindow::reloginReplacesOperator()
{
    Fixture f;
    // Only slot 6 is on, so SearchCust should end enabled while AddCust and the slot 1 entry
    // Sys_User do not.
    f.addOperator(QStringLiteral("张三"), QStringLiteral("123"), 1, onlySlot(6));
    f.main->setOperator(QStringLiteral("Admin"), 0);
    // Stopped here so the assertion below shows that a successful relogin starts the timer again.
    f.main->reminderTimer->stop();

    whenShown<TFrm_Login>(f.main.get(), [](TFrm_Login *login) {
        child<QComboBox>(login, "Combo_User")->setCurrentIndex(child<QComboBox>(login, "Combo_User")->findText(QStringLiteral("张三")));
        QTest::keyClicks(child<QLineEdit>(login, "Edit_Pass"), QStringLiteral("123"));
        QTest::mouseClick(child<QPushButton>(login, "Btn_ok"), Qt::LeftButton);
    });
    // Called directly rather than through the menu entry; the scripted dialog logs in with the
    // right password.
    f.main->relogin();

    QCOMPARE(f.messages.shown.size(), 0);
    QCOMPARE(f.main->m_operatorName, QStringLiteral("张三"));
    QCOMPARE(f.main->m_permit, 1);
    QCOMPARE(f.main->statusPanel(0), QStringLiteral(" 当前操作员: 张三"));
    QVERIFY(f.main->reminderTimer->isActive());
    QVERIFY(f.main->SearchCust->isEnabled());
    QVERIFY(!f.main->AddCust->isEnabled());
    QVERIFY(!f.main->menuEntry("Sys_User")->isVisible());
}

void tst_MainWindow::systemDialogs()
{
    Fixture f;
    f.main->show();
    QString seen;
    // The About dialog's title, product, version and modality are packed into one string; clicking
    // OK ends its loop so the trigger returns.
    whenShown<TFrm_About>(f.main.get(), [&](TFrm_About *about) {
        seen = about->windowTitle() + QLatin1Char('|') + about->Lbl_Product->text() + QLatin1Char('|')
               + about->Lbl_Version->text() + QLatin1Char('|') + QString::number(about->isModal());
        QVERIFY(!about->Lbl_Description->text().isEmpty());
        QTest::mouseClick(about->Btn_OK, Qt::LeftButton);
    });
    f.main->menuEntry("N13")->trigger();
    QCOMPARE(seen, QStringLiteral("关于我们|客户管理系统|版本：V1.0|1"));

    seen.clear();
    // Exit closes the change-password dialog; its object may go later, so the check below waits
    // for it to disappear.
    whenShown<TFrm_ChangePass>(f.main.get(), [&](TFrm_ChangePass *dialog) {
        seen = dialog->windowTitle() + QLatin1Char('|') + QString::number(dialog->isModal());
        QTest::mouseClick(child<QPushButton>(dialog, "btn_exit"), Qt::LeftButton);
    });
    f.main->menuEntry("N31")->trigger();
    QCOMPARE(seen, QStringLiteral("修改密码|1"));
    QTRY_VERIFY(!f.main->findChild<TFrm_ChangePass *>());

    // N2 closes the main window.
    f.main->menuEntry("N2")->trigger();
    QVERIFY(!f.main->isVisible());
}

void tst_MainWindow::utilities_data()
{
    // Columns: the menu entry, fake programs placed on PATH, whether starting succeeds, the
    // program expected to start, and the expected message.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("started");
    QTest::addColumn<QString>("message");

    // kcalc wins over xcalc although xcalc is installed first, so the program's own search order
    // decides.
    QTest::newRow("calculator, first of the list wins")
        << "N16" << QStringList{"xcalc", "kcalc"} << true << "kcalc" << QString();
    QTest::newRow("editor") << "N17" << QStringList{"leafpad"} << true << "leafpad" << QString();
    // An installed editor does not satisfy the calculator search: no start, and the list of
    // candidates is reported.
    QTest::newRow("no calculator") << "N16" << QStringList{"gedit"} << true << QString()
        << "没有找到计算器程序。请安装以下程序之一：gnome-calculator、kcalc、galculator、qalculate-gtk、xcalc。";
    QTest::newRow("no editor") << "N17" << QStringList{} << true << QString()
        << "没有找到文本编辑器程序。请安装以下程序之一：gedit、mousepad、kate、xed、pluma、leafpad。";
    // Starting fails, so the %1 in the message is filled with the full path of the program tried.
    QTest::newRow("start refused") << "N17" << QStringList{"gedit"} << false << "gedit"
        << "无法启动文本编辑器程序 %1。";
}

void tst_MainWindow::utilities()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, installed);
    QFETCH(bool, starts);
    QFETCH(QString, started);
    QFETCH(QString, message);
    Fixture f;
    QTemporaryDir bin;
    // Each name becomes a shell script the owner may execute, so a PATH search finds it.
    for (const QString &name : installed) {
        QFile program(bin.filePath(name));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // PATH is reduced to the scratch directory so only the scripted programs exist; it is restored
    // before any comparison can end the test early.
    qputenv("PATH", bin.path().toLocal8Bit());
    QStringList runs;
    // The start is recorded by full path and reports the row's success flag instead of launching
    // anything.
    f.main->startProgram = [&](const QString &program) { runs.append(program); return starts; };
    f.main->menuEntry(entry)->trigger();
    qputenv("PATH", path);

    // Expected paths sit inside the scratch directory; an empty name means nothing may start.
    const QString startedPath = started.isEmpty() ? QString() : bin.filePath(started);
    QCOMPARE(runs, startedPath.isEmpty() ? QStringList{} : QStringList{startedPath});
    if (message.isEmpty()) {
        QCOMPARE(f.messages.shown.size(), 0);
    } else {
        QCOMPARE(f.messages.texts(),
                 QStringList{message.contains(QLatin1String("%1")) ? message.arg(startedPath) : message});
        QCOMPARE(f.messages.last().title, QStringLiteral("提醒"));
    }
}

void tst_MainWindow::feedbackMail()
{
    Fixture f;
    QList<QUrl> opened;
    // The URL is recorded instead of opening a mail program, and reported as opened.
    f.main->openUrl = [&](const QUrl &url) { opened.append(url); return true; };
    f.main->menuEntry("N12")->trigger();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().scheme(), QStringLiteral("mailto"));
    QCOMPARE(opened.first().path(), TFrm_Main::supportAddress());
    // The subject decodes back to its text, and the raw URL ends with it in percent-encoded UTF-8.
    QCOMPARE(QUrlQuery(opened.first()).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
             QStringLiteral("意见"));
    QVERIFY(opened.first().toEncoded().endsWith("?subject=%E6%84%8F%E8%A7%81"));
    QCOMPARE(f.messages.shown.size(), 0);

    // Without a mail program the operator learns the address.
    f.main->openUrl = [](const QUrl &) { return false; };
    f.main->menuEntry("N12")->trigger();
    QCOMPARE(f.messages.shown.size(), 1);
    QVERIFY(f.messages.last().text.contains(TFrm_Main::supportAddress()));
}

// Builds the application object and runs the private slots in declaration order; the moc include
// is needed because the Q_OBJECT class lives in this file.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
