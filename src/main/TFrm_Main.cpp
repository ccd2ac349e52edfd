/*
 * Builds and runs the program's main window. It holds a multi-window area, a status bar with four
 * panels, named commands built from a table, menus, a tool bar and a reminder timer. The
 * constructor creates the commands, then the menus and tool bar that show them, then the built-in
 * handlers. Outside code attaches further handlers by name through setHandler, and
 * hideUnhandledCommands then hides every name still without one; m_unavailable holds those names,
 * and applyRights, updateToolButtons and setHandler all consult it. Once a data module and
 * operator are set, applyRights enables or shows commands from the operator's rights rows and the
 * database's read-only state. Triggered commands and entries reach their handler through
 * runCommand or runHandler, which run it via guarded.
 */
#include "TFrm_Main.h"
#include "ui/ChildWindowKeys.h"
#include "store/History.h"
#include "TFrm_About.h"
#include "store/ProgramDir.h"
#include "store/SettingKeys.h"
#include "store/queries/Operators.h"
#include "store/queries/Shared.h"
#include "ui/Commands.h"
#include "ui/Guarded.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <stdexcept>

namespace {

// The frame that instance() returns. Each constructor sets it to the newest frame, and a
// destructor clears it only while it still points at that frame.
TFrm_Main *current = nullptr;

// Marks a menu entry that its own rights slot may hide; a bound entry is visible only
// while its command is visible too.
constexpr char EntryShown[] = "entryShown";
// Property holding the QAction that a bound entry follows, stored as a QObject pointer;
// setEntryShown reads it back to combine the entry's own wish with the command's visibility.
constexpr char BoundCommand[] = "boundCommand";

// One row per command: its name, caption, hint, shortcut and the rights slot that
// enables it (0: always enabled; slot 2 shows or hides instead, see applyRights).
struct CommandRow
{
    // Pointer to the frame's field for this command, so createCommands can store the new action in
    // it and applyRights can reach it again, e.g. &TFrm_Main::AddCust.
    QAction *TFrm_Main::*member;
    const char *name;
    const char *caption;
    const char *hint;
    const char *shortcut;
    // Index into Rights read through right(). Slot 0 is never touched by applyRights, slot 2
    // switches visibility, and any other slot switches enabled; e.g. DelCust (slot 5) is enabled
    // only while right(5) holds.
    int slot;
};

// Stringizes the field name so the field, the action's object name and the handler name cannot
// drift apart: KEHU_COMMAND(AddCust, ...) gives {&TFrm_Main::AddCust, "AddCust", ...}.
#define KEHU_COMMAND(name, caption, hint, shortcut, slot) {&TFrm_Main::name, #name, caption, hint, shortcut, slot}

// Row order is the order commandNames() returns and the start of handlerNames(). An empty caption,
// hint or shortcut string means that property is left unset.
const CommandRow Commands[] = {
    KEHU_COMMAND(AddCust, "新增&A", "新增", "Ctrl+A", 3),
    KEHU_COMMAND(EditCust, "编辑&E", "编辑", "Ctrl+E", 4),
    KEHU_COMMAND(DelCust, "删除&D", "删除", "Ctrl+D", 5),
    KEHU_COMMAND(AddContact, "新增&A", "新增", "", 3),
    KEHU_COMMAND(EditContact, "编辑&E", "编辑", "", 4),
    KEHU_COMMAND(DelContact, "删除&D", "删除", "", 5),
    KEHU_COMMAND(AddSchedule, "添加&A", "新增", "", 3),
    KEHU_COMMAND(EditSchedule, "编辑&E", "编辑", "", 4),
    KEHU_COMMAND(DelSchedule, "删除&D", "删除", "", 5),
    KEHU_COMMAND(AddDaily, "", "", "", 0),
    KEHU_COMMAND(EditDaily, "", "", "", 0),
    KEHU_COMMAND(DelDaily, "", "", "", 0),
    KEHU_COMMAND(AddGoods, "新增&A", "", "", 3),
    KEHU_COMMAND(EditGoods, "编辑&E", "", "", 4),
    KEHU_COMMAND(DelGoods, "删除&D", "", "", 5),
    KEHU_COMMAND(AddBill, "新增&A", "", "", 3),
    KEHU_COMMAND(EditBill, "编辑&E", "", "", 4),
    KEHU_COMMAND(DelBill, "删除&D", "", "", 5),
    KEHU_COMMAND(SearchCust, "查询", "", "", 6),
    KEHU_COMMAND(P_CustBasic, "客户基础资料", "", "", 7),
    KEHU_COMMAND(P_Envelop, "信封打印", "", "", 7),
    KEHU_COMMAND(P_Label, "信封标签", "", "", 7),
    KEHU_COMMAND(ExportCustCSV, "导出客户为Excel文件", "", "", 8),
    KEHU_COMMAND(ExportContactCSV, "导出联系人为Excel文件", "", "", 8),
    KEHU_COMMAND(ExportCSVSchedule, "导出联系活动为Excel文件", "", "", 8),
    KEHU_COMMAND(ExportEmail, "导出客户电子信箱", "", "", 8),
    KEHU_COMMAND(Cust_CustContact, "客户资料", "", "", 0),
    KEHU_COMMAND(ShowField_Cust, "", "", "", 0),
    KEHU_COMMAND(M_UserList, "用户权限管理", "", "", 1),
    KEHU_COMMAND(M_Company, "用户单位信息", "", "", 1),
    KEHU_COMMAND(M_Backup, "数据库备份、恢复", "", "", 1),
    KEHU_COMMAND(M_CompactDB, "", "", "", 0),
    KEHU_COMMAND(M_ClearData, "数据初始化", "", "", 2),
    KEHU_COMMAND(Cust_Category, "客户类别管理", "", "", 10),
    KEHU_COMMAND(Goods_Category, "商品分类管理", "", "", 0),
    KEHU_COMMAND(M_Other, "其它管理", "", "", 11),
    KEHU_COMMAND(M_Goods, "商品管理", "", "", 0),
    KEHU_COMMAND(M_A_Sale, "销售分析", "", "", 0),
    // Offered by no menu entry or button; other windows may put them where they fit.
    KEHU_COMMAND(Main_Schedule, "联系活动列表", "", "", 0),
    KEHU_COMMAND(Main_Daily, "历史记录", "", "", 0), // named as the diary window it opens
    KEHU_COMMAND(MyCust, "我的客户", "", "", 0),
    KEHU_COMMAND(Cust_Cust, "客户列表", "", "", 0),
    KEHU_COMMAND(Cust_Contact, "联系人列表", "", "", 0),
    KEHU_COMMAND(Help, "帮助文件", "", "", 0),
};

#undef KEHU_COMMAND

// Commands and entries that write to the database: none of them is offered while the
// database can only be read.
const char *const WritingCommands[] = {
    Cmd::AddCust, Cmd::EditCust, Cmd::DelCust, Cmd::AddContact, Cmd::EditContact, Cmd::DelContact,
    Cmd::AddSchedule, Cmd::EditSchedule, Cmd::DelSchedule, Cmd::AddDaily, Cmd::EditDaily, Cmd::DelDaily,
    Cmd::AddGoods, Cmd::EditGoods, Cmd::DelGoods, Cmd::AddBill, Cmd::EditBill, Cmd::DelBill,
    Cmd::M_ClearData, Cmd::Cust_Category, Cmd::Goods_Category, Cmd::M_Other, Cmd::M_UserList, Cmd::M_Company,
    Cmd::M_CompactDB, Cmd::ImportCustomers, Cmd::ChangePassword, Cmd::CompanyEntry, Cmd::FindDuplicates,
    Cmd::RecycleBin};

// Menu entries that rights slot 1 shows or hides.
const char *const SystemEntries[] = {"Sys_Compact", "Sys_User", "sys_Import", "Sys_Company", "Sys_Backup", "Sys_DbKey"};

// Icon drawn by the application's current style, used where the desktop theme offers none.
QIcon standardIcon(QStyle::StandardPixmap pixmap)
{
    return QApplication::style()->standardIcon(pixmap);
}

// Looks the icon up by name in the desktop icon theme and falls back to the style's icon when the
// theme lacks it.
QIcon themeIcon(const char *name, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(name), standardIcon(fallback));
}

} // namespace

// Order matters here: the menus and tool bar take the actions that createCommands stores in the
// fields, and setHandler in createBuiltinHandlers must find the menu entries already made.
// m_unavailable is still empty, so those setHandler calls never reach applyRights before a data
// module exists.
TFrm_Main::TFrm_Main(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Frm_Main"));
    current = this;
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(m_mdi);

    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("statusBar"));
    setStatusBar(bar);
    // Panels 0 to 2: the operator, the lists' counts and progress, the program's path;
    // panel 3, at the right: what the automatic backup did.
    const int widths[] = {150, 250, 50, 0};
    // Panel 2 gets stretch factor 1 and so takes the spare width; panel 3 is added as a permanent
    // widget, which keeps it at the bar's right edge and out of the way of temporary messages.
    for (int i = 0; i < int(m_panels.size()); ++i) {
        m_panels[size_t(i)] = new QLabel(bar);
        m_panels[size_t(i)]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[size_t(i)]->setMinimumWidth(widths[i]);
        if (i == 3) {
            // A long failure text is cut at the panel's width; its tip holds it whole.
            m_panels[size_t(i)]->setMaximumWidth(640);
            bar->addPermanentWidget(m_panels[size_t(i)]);
        } else {
            bar->addWidget(m_panels[size_t(i)], i == 2 ? 1 : 0);
        }
    }

    // Ticks once a second while running. setOperator and showSequence start it; stopReminderTimer
    // stops it.
    reminderTimer = new QTimer(this);
    reminderTimer->setObjectName(QStringLiteral("reminderTimer"));
    reminderTimer->setInterval(1000);
    connect(reminderTimer, &QTimer::timeout, this, &TFrm_Main::timerTick);

    // Default launchers. The calculator, editor, mail and help handlers call these members rather
    // than QProcess or QDesktopServices directly, so assigning other functions to them changes how
    // programs and URLs are opened.
    startProgram = [](const QString &program) { return QProcess::startDetached(program, {}); };
    openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

    createCommands();
    createMenus();
    createToolBar();
    // Receives the tool bar and the multi-window area, so it has to run after createToolBar.
    ChildWindowKeys::switchPanesWithF6(this, toolBar, m_mdi);
    createBuiltinHandlers();
}

// The area is deleted explicitly before QMainWindow's destructor tears down the remaining
// children; the pointer is then nulled.
TFrm_Main::~TFrm_Main()
{
    // Child windows go while the frame is whole: on their way out they still talk to it
    // through its session (the status line).
    delete m_mdi;
    m_mdi = nullptr;
    if (current == this)
        current = nullptr;
}

// Null before any frame is built and after the current one is destroyed.
TFrm_Main *TFrm_Main::instance()
{
    return current;
}

// ---------------------------------------------------------------- commands

void TFrm_Main::createCommands()
{
    // Every row becomes a QAction owned by the frame. Its object name is the row name, which also
    // serves as the handler name for runCommand, the lookup key in m_commands and an entry in
    // m_commandOrder.
    for (const CommandRow &row : Commands) {
        const QString name = QString::fromLatin1(row.name);
        auto *action = new QAction(QString::fromUtf8(row.caption), this);
        action->setObjectName(name);
        const QString hint = QString::fromUtf8(row.hint);
        if (!hint.isEmpty()) {
            action->setToolTip(hint);
            action->setStatusTip(hint);
        }
        // Tests the first character, so an empty shortcut string sets no shortcut.
        if (*row.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
        // The name is captured by value, and triggering goes through runCommand, which checks that
        // the action is still enabled before running the handler.
        connect(action, &QAction::triggered, this, [this, name] { runCommand(name); });
        this->*row.member = action;
        m_commands.insert(name, action);
        m_commandOrder.append(name);
    }
    // Icons are set after the loop because the fields are assigned only inside it.
    M_Goods->setIcon(standardIcon(QStyle::SP_DialogOpenButton));
    M_A_Sale->setIcon(standardIcon(QStyle::SP_FileDialogDetailedView));
    Cust_CustContact->setIcon(standardIcon(QStyle::SP_DirHomeIcon));
    SearchCust->setIcon(themeIcon("system-search", QStyle::SP_FileDialogContentsView));
}

QAction *TFrm_Main::command(const QString &name) const
{
    return m_commands.value(name);
}

QStringList TFrm_Main::commandNames() const
{
    return m_commandOrder;
}

// Looks among the table commands first, then searches the frame's descendants recursively for a
// QAction with that object name and takes the first match; null when neither holds it.
QAction *TFrm_Main::menuEntry(const QString &name) const
{
    if (QAction *action = command(name))
        return action;
    return findChild<QAction *>(name);
}

// Built once: all table command names, followed by the names of plain menu entries. setHandler
// accepts only these, and hideUnhandledCommands walks exactly this list.
const QStringList &TFrm_Main::handlerNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const CommandRow &row : Commands)
            list.append(QString::fromLatin1(row.name));
        for (const char *entry : {Cmd::ChangePassword, Cmd::Relogin, Cmd::Quit, Cmd::ImportCustomers,
                                  Cmd::OpenDatabase, Cmd::ChangeDatabaseKey, Cmd::DesignEnvelope, Cmd::DesignLabel, Cmd::DesignBill,
                                  Cmd::CompanyEntry, Cmd::PrintLabels, Cmd::Reminders, Cmd::Calculator,
                                  Cmd::TextEditor, Cmd::WriteToAuthor, Cmd::About, Cmd::BatchEdit,
                                  Cmd::CascadeWindows, Cmd::TileWindows, Cmd::CloseAllWindows, Cmd::NextWindow,
                                  Cmd::CloseWindow, Cmd::FindDuplicates, Cmd::RecycleBin})
            list.append(QString::fromLatin1(entry));
        return list;
    }();
    return names;
}

// Throws std::invalid_argument for a name outside handlerNames(), and otherwise replaces any
// earlier handler. A name that hideUnhandledCommands had hidden is shown and enabled again, and
// then applyRights runs, so the entry ends up governed by the rights instead of staying plainly
// enabled.
void TFrm_Main::setHandler(const QString &name, Handler handler)
{
    if (!handlerNames().contains(name))
        throw std::invalid_argument("no command or menu entry is named " + name.toStdString());
    m_handlers.insert(name, std::move(handler));
    if (m_unavailable.remove(name)) {
        if (QAction *action = menuEntry(name)) {
            action->setVisible(true);
            action->setEnabled(true);
        }
        applyRights();
        updateToolButtons();
    }
}

// Meant to run after outside code has set its handlers. Each name without one goes into
// m_unavailable and its action is disabled and hidden; applyRights skips these names, so rights
// cannot bring them back until setHandler supplies a handler.
void TFrm_Main::hideUnhandledCommands()
{
    for (const QString &name : handlerNames()) {
        if (hasHandler(name))
            continue;
        m_unavailable.insert(name);
        if (QAction *action = menuEntry(name)) {
            action->setEnabled(false);
            action->setVisible(false);
        }
    }
    updateToolButtons();
}

// A tool button shows only while it has work: its command, or a menu with a visible entry.
// The print button's face opens the sales analysis; without it, the face opens the menu.
void TFrm_Main::updateToolButtons()
{
    // True when at least one of the menu's actions is visible; used to keep the print button while
    // any print command is still offered.
    const auto hasVisibleEntry = [](QMenu *menu) {
        for (QAction *action : menu->actions())
            if (action->isVisible())
                return true;
        return false;
    };
    // Each of the five buttons has its own test. A button with a default action, such as
    // goodsButton with M_Goods, is hidden exactly when that command is in m_unavailable.
    for (QToolButton *button : {TB_Nav, goodsButton, salesAnalysisButton, printButton, TB_Search}) {
        bool works = true;
        if (button == TB_Search)
            works = hasHandler(QString::fromLatin1(Cmd::SearchCust));
        else if (button == TB_Nav)
            works = hasHandler(QString::fromLatin1(Cmd::Cust_CustContact));
        else if (button == printButton)
            works = hasHandler(QString::fromLatin1(Cmd::M_A_Sale)) || hasVisibleEntry(printMenu);
        else if (QAction *action = button->defaultAction())
            works = !m_unavailable.contains(action->objectName());
        // With a sales-analysis handler, the face runs it and the arrow opens the menu; without
        // one, InstantPopup makes any press open the print menu.
        if (button == printButton)
            button->setPopupMode(hasHandler(QString::fromLatin1(Cmd::M_A_Sale)) ? QToolButton::MenuButtonPopup
                                                                               : QToolButton::InstantPopup);
        // The tool bar wraps each added widget in an action, so visibility is set on the action
        // whose widgetForAction is this button.
        for (QAction *action : toolBar->actions())
            if (toolBar->widgetForAction(action) == button)
                action->setVisible(works);
    }
}

// Keeps one child window per dynamic type. If one is already open it is brought forward and create
// is not called, so maximized applies only to a newly made window.
QWidget *TFrm_Main::showChildWindow(const std::type_info &type, const std::function<QWidget *()> &create,
                                    bool maximized)
{
    if (QWidget *open = findChildWindow(type)) {
        activateChildWindow(open);
        return open;
    }
    QWidget *window = create();
    addChildWindow(window);
    if (maximized)
        maximizeChildWindow(window);
    return window;
}

bool TFrm_Main::hasHandler(const QString &name) const
{
    // QHash::value gives an empty Handler for an unknown name, so unknown names and names set with
    // an empty function both count as unhandled.
    return bool(m_handlers.value(name));
}

bool TFrm_Main::runHandler(const QString &name)
{
    const Handler handler = m_handlers.value(name); // a copy: the handler may replace itself
    if (!handler)
        return false;
    // Returns true once the handler has been passed to guarded; false means only that no handler
    // exists.
    guarded(this, handler);
    return true;
}

// Only table commands pass this; an unknown or disabled name returns false without running
// anything. Tool buttons that call runHandler directly skip this enabled check.
bool TFrm_Main::runCommand(const QString &name)
{
    QAction *action = command(name);
    if (!action || !action->isEnabled())
        return false;
    return runHandler(name);
}

// ---------------------------------------------------------------- menus

QAction *TFrm_Main::addEntry(QMenu *menu, const char *name, const QString &caption)
{
    // Plain entry owned by its menu. Its object name doubles as its handler name, and it starts
    // wanted-shown. Triggering runs the handler by that name without going through runCommand.
    auto *entry = new QAction(caption, menu);
    entry->setObjectName(QString::fromLatin1(name));
    entry->setProperty(EntryShown, true);
    menu->addAction(entry);
    const QString handlerName = entry->objectName();
    connect(entry, &QAction::triggered, this, [this, handlerName] { runHandler(handlerName); });
    return entry;
}

// An entry with its own name that shows a command: the command's caption (unless the
// entry has its own), hint, enabled state and visibility, and it runs the command.
QAction *TFrm_Main::addBoundEntry(QMenu *menu, const char *name, QAction *command, const QString &ownCaption)
{
    // follow copies the command's state onto the entry and runs again on every changed signal from
    // the command, so rights or hideUnhandledCommands acting on the command reach the entry too.
    // The entry's own wish, kept in EntryShown, is reapplied each time. The connection uses the
    // entry as context, so it ends when the entry is deleted.
    auto *entry = new QAction(menu);
    entry->setObjectName(QString::fromLatin1(name));
    entry->setProperty(EntryShown, true);
    entry->setProperty(BoundCommand, QVariant::fromValue<QObject *>(command));
    menu->addAction(entry);
    auto follow = [this, entry, command, ownCaption] {
        entry->setText(ownCaption.isEmpty() ? command->text() : ownCaption);
        entry->setIcon(command->icon());
        entry->setToolTip(command->toolTip());
        entry->setStatusTip(command->statusTip());
        entry->setEnabled(command->isEnabled());
        setEntryShown(entry, entry->property(EntryShown).toBool());
    };
    follow();
    connect(command, &QAction::changed, entry, follow);
    // Forwards to the command, whose trigger does nothing while it is disabled and otherwise goes
    // through runCommand.
    connect(entry, &QAction::triggered, command, [command] { command->trigger(); });
    return entry;
}

// The submenu and its menu action share the name, so menuEntry finds the action and setEntryShown
// can hide the whole submenu; sys_Import in SystemEntries is hidden this way.
QMenu *TFrm_Main::addSubmenu(QMenu *menu, const char *name, const QString &caption)
{
    QMenu *submenu = menu->addMenu(caption);
    submenu->setObjectName(QString::fromLatin1(name));
    submenu->menuAction()->setObjectName(QString::fromLatin1(name));
    submenu->menuAction()->setProperty(EntryShown, true);
    return submenu;
}

// EntryShown records the wish; actual visibility is the wish and, for a bound entry, the command's
// visibility. E.g. Sys_User follows M_UserList: with right(1) false it is hidden; with right(1)
// true but M_UserList hidden as unhandled, it stays hidden. The entry must be non-null.
void TFrm_Main::setEntryShown(QAction *entry, bool shown)
{
    entry->setProperty(EntryShown, shown);
    // qobject_cast yields null for an unbound entry, which then depends on the wish alone.
    auto *command = qobject_cast<QAction *>(entry->property(BoundCommand).value<QObject *>());
    entry->setVisible(shown && (!command || command->isVisible()));
}

// Entry names given here are handler names: setHandler can reach an entry only if its name also
// appears in handlerNames(), and applyRights finds entries by these same names through menuEntry.
void TFrm_Main::createMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("mainMenu"));

    QMenu *system = bar->addMenu(QStringLiteral("系统设置(&X)"));
    system->setObjectName(QStringLiteral("Menu_System"));
    addBoundEntry(system, "Sys_User", M_UserList);
    addEntry(system, "N31", QStringLiteral("修改密码"));
    addBoundEntry(system, "N27", M_ClearData);
    addEntry(system, "Sys_Relogin", QStringLiteral("重新登录"));
    system->addSeparator();
    QMenu *import = addSubmenu(system, "sys_Import", QStringLiteral("导入数据"));
    addEntry(import, "sss1", QStringLiteral("从Excel导入客户数据"));
    QMenu *exportMenu = addSubmenu(system, "N40", QStringLiteral("导出数据"));
    // These are the command actions themselves, not bound entries, so they follow the command
    // directly.
    exportMenu->addAction(ExportCustCSV);
    exportMenu->addAction(ExportContactCSV);
    setEntryShown(exportMenu->menuAction(), false); // never shown
    system->addSeparator();
    addBoundEntry(system, "Sys_Backup", M_Backup);
    addBoundEntry(system, "Sys_Compact", M_CompactDB, QStringLiteral("压缩和修复数据库"));
    addEntry(system, Cmd::ChangeDatabaseKey, QStringLiteral("数据库加密密码"));
    system->addSeparator();
    // Never shown, yet Ctrl+O runs it: a hidden action takes no shortcuts, so the window
    // itself carries one that runs the entry.
    QAction *open = addEntry(system, "Sys_Open", QStringLiteral("连接网络数据库"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    setEntryShown(open, false);
    // The window-level action carries the same key sequence and runs the Sys_Open handler, so the
    // shortcut works while the entry itself stays hidden.
    auto *openKey = new QAction(this);
    openKey->setObjectName(QStringLiteral("Sys_OpenKey"));
    openKey->setShortcut(open->shortcut());
    connect(openKey, &QAction::triggered, this, [this] { runHandler(QStringLiteral("Sys_Open")); });
    addAction(openKey);
    QMenu *reports = addSubmenu(system, "N52", QStringLiteral("报表设置"));
    addEntry(reports, "N26", QStringLiteral("信封套打格式设置"));
    addEntry(reports, "N53", QStringLiteral("信封标签打印设置"));
    reports->addSeparator();
    addEntry(reports, "N55", QStringLiteral("销售单据设置"));
    system->addSeparator();
    // Its built-in handler closes the frame.
    addEntry(system, "N2", QStringLiteral("退出程序"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *dataMenu = bar->addMenu(QStringLiteral("数据操作(&D)"));
    dataMenu->setObjectName(QStringLiteral("Menu_Data"));
    QMenu *customers = addSubmenu(dataMenu, "N7", QStringLiteral("客户资料"));
    // The same QAction objects also sit in the tool bar's customerMenu, so enabling or hiding a
    // command changes every place that shows it at once.
    customers->addAction(Cust_CustContact);
    customers->addSeparator();
    customers->addActions({AddCust, EditCust, DelCust});
    customers->addSeparator();
    addBoundEntry(customers, "Sys_Cate", Cust_Category, QStringLiteral("客户分类管理"));
    QMenu *goods = addSubmenu(dataMenu, "N38", QStringLiteral("商品管理"));
    goods->addAction(M_Goods);
    goods->addSeparator();
    goods->addActions({AddGoods, EditGoods, DelGoods});
    goods->addSeparator();
    goods->addAction(Goods_Category);
    QMenu *contacts = addSubmenu(dataMenu, "N23", QStringLiteral("联系人资料"));
    contacts->addActions({AddContact, EditContact, DelContact});
    dataMenu->addSeparator();
    addEntry(dataMenu, Cmd::FindDuplicates, QStringLiteral("查找重复客户"));
    addEntry(dataMenu, Cmd::RecycleBin, QStringLiteral("回收站"));
    dataMenu->addSeparator();
    addBoundEntry(dataMenu, "Sys_Other", M_Other);
    dataMenu->addSeparator();
    addEntry(dataMenu, "Sys_Company", QStringLiteral("公司信息"));
    dataMenu->addSeparator();
    // The same handler is run by timerTick, so F5 and the timer open the same reminders.
    addEntry(dataMenu, "N_Awoke", QStringLiteral("联系活动提醒"))->setShortcut(QKeySequence(Qt::Key_F5));
    // The schedule list and the work diary have no entry of their own in the classic
    // menu; they are offered here, beside the reminders.
    dataMenu->addActions({Main_Schedule, Main_Daily});

    QMenu *query = bar->addMenu(QStringLiteral("数据查询(&Q)"));
    query->setObjectName(QStringLiteral("Menu_Query"));
    // Shows SearchCust under its own name, following the command's caption, state and visibility.
    addBoundEntry(query, "N20", SearchCust);
    // The sales analysis is also a query: found here by keyboard, not only on the tool bar.
    addBoundEntry(query, "Query_Sale", M_A_Sale, QStringLiteral("销售分析(&S)"))->setShortcut(QKeySequence(Qt::Key_F7));

    QMenu *printing = bar->addMenu(QStringLiteral("报表打印(&R)"));
    printing->setObjectName(QStringLiteral("Menu_Report"));
    printing->addActions({P_Envelop, P_CustBasic});
    addEntry(printing, "N42", QStringLiteral("客户信封标签打印"));

    QMenu *tools = bar->addMenu(QStringLiteral("实用工具(&T)"));
    tools->setObjectName(QStringLiteral("Menu_Tools"));
    addEntry(tools, "N16", QStringLiteral("计算器"));
    addEntry(tools, "N17", QStringLiteral("记事本"));

    // The child windows: arranged, closed, switched, and listed to bring one to the front.
    QMenu *windows = bar->addMenu(QStringLiteral("窗口(&W)"));
    windows->setObjectName(QStringLiteral("Menu_Window"));
    addEntry(windows, Cmd::CascadeWindows, QStringLiteral("层叠窗口(&C)"));
    addEntry(windows, Cmd::TileWindows, QStringLiteral("平铺窗口(&T)"));
    windows->addSeparator();
    addEntry(windows, Cmd::NextWindow, QStringLiteral("下一个窗口(&N)"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    addEntry(windows, Cmd::CloseWindow, QStringLiteral("关闭窗口(&O)"))
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_W)});
    addEntry(windows, Cmd::CloseAllWindows, QStringLiteral("关闭全部窗口(&A)"));
    // Everything after this separator belongs to the per-window list, which listChildWindows
    // deletes and rebuilds, so no fixed entry may follow it.
    m_windowList = windows->addSeparator();
    m_windowList->setObjectName(QStringLiteral("Win_List"));
    // The list is rebuilt each time the menu is about to open, so it matches the windows open at
    // that moment.
    connect(windows, &QMenu::aboutToShow, this, &TFrm_Main::listChildWindows);

    QMenu *help = bar->addMenu(QStringLiteral("帮助文件(&H)"));
    help->setObjectName(QStringLiteral("Menu_Help"));
    addEntry(help, "N12", QStringLiteral("给作者写信"));
    help->addSeparator();
    addEntry(help, "N13", QStringLiteral("关于我们"));
}

// A fixed tool bar with 32-pixel icons and captions under them; the buttons are added in display
// order with separators between groups.
void TFrm_Main::createToolBar()
{
    toolBar = addToolBar(QStringLiteral("toolBar"));
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setMovable(false);
    toolBar->setIconSize(QSize(32, 32));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    // Adds one tool button to the tool bar. The tool bar wraps it in an action, which
    // updateToolButtons finds again to hide or show the button.
    auto button = [this](const char *name) {
        auto *tool = new QToolButton(toolBar);
        tool->setObjectName(QString::fromLatin1(name));
        tool->setIconSize(QSize(32, 32));
        tool->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tool->setAutoRaise(true);
        toolBar->addWidget(tool);
        return tool;
    };

    // Shares the AddCust, EditCust and DelCust actions with the data menu.
    customerMenu = new QMenu(this);
    customerMenu->setObjectName(QStringLiteral("customerMenu"));
    customerMenu->addActions({AddCust, EditCust, DelCust});
    TB_Nav = button("TB_Nav");
    TB_Nav->setText(QStringLiteral(" 客户管理 "));
    TB_Nav->setIcon(Cust_CustContact->icon());
    TB_Nav->setMenu(customerMenu);
    TB_Nav->setPopupMode(QToolButton::MenuButtonPopup);
    // The face triggers Cust_CustContact, which does nothing while that command is disabled; the
    // arrow opens customerMenu.
    connect(TB_Nav, &QToolButton::clicked, this, [this] { Cust_CustContact->trigger(); });

    goodsButton = button("goodsButton");
    // As default action, M_Goods gives the button its text, icon and enabled state, and the button
    // keeps following it.
    goodsButton->setDefaultAction(M_Goods);
    toolBar->addSeparator();

    salesAnalysisButton = button("salesAnalysisButton");
    salesAnalysisButton->setDefaultAction(M_A_Sale);

    printMenu = new QMenu(this);
    printMenu->setObjectName(QStringLiteral("printMenu"));
    printMenu->addActions({P_CustBasic, P_Envelop, P_Label});
    printButton = button("printButton");
    printButton->setText(QStringLiteral("报表打印"));
    printButton->setIcon(themeIcon("document-print", QStyle::SP_FileIcon));
    printButton->setMenu(printMenu);
    printButton->setPopupMode(QToolButton::MenuButtonPopup);
    // The face opens the sales analysis; the arrow offers the print commands.
    connect(printButton, &QToolButton::clicked, this, [this] { runHandler(QStringLiteral("M_A_Sale")); });
    toolBar->addSeparator();

    TB_Search = button("TB_Search");
    TB_Search->setText(QStringLiteral("查询客户"));
    TB_Search->setToolTip(QStringLiteral("查询"));
    TB_Search->setStatusTip(QStringLiteral("查询"));
    TB_Search->setIcon(SearchCust->icon());
    // Runs the search directly, so it stays usable when rights disable SearchCust.
    connect(TB_Search, &QToolButton::clicked, this, [this] { runHandler(QStringLiteral("SearchCust")); });
    toolBar->addSeparator();
}

// Runs inside the constructor, so these names are already handled when hideUnhandledCommands runs.
// Sys_Company and N42 only forward to the M_Company and P_Label handlers; if those have none,
// runHandler returns false and nothing happens.
void TFrm_Main::createBuiltinHandlers()
{
    setHandler(QStringLiteral("Sys_Relogin"), [this] { relogin(); });
    setHandler(QStringLiteral("N2"), [this] { close(); });
    setHandler(QStringLiteral("Sys_Company"), [this] { runHandler(QStringLiteral("M_Company")); });
    setHandler(QStringLiteral("N42"), [this] { runHandler(QStringLiteral("P_Label")); });
    setHandler(QStringLiteral("N16"), [this] { startUtility(calculatorPrograms(), QStringLiteral("计算器")); });
    setHandler(QStringLiteral("N17"), [this] { startUtility(editorPrograms(), QStringLiteral("文本编辑器")); });
    setHandler(QStringLiteral("N12"), [this] {
        // openUrl returns false when no mail program takes the link; the message then gives the
        // support address to write to by hand.
        if (!openUrl(feedbackUrl()))
            Messages::box(this, QStringLiteral("无法打开邮件程序，请直接写信至 ") + supportAddress() + QStringLiteral("。"),
                          QStringLiteral("提醒"), Msg::Icon::Information);
    });
    setHandler(QStringLiteral("N13"), [this] { showAbout(); });
    setHandler(QString::fromLatin1(Cmd::CascadeWindows), [this] { m_mdi->cascadeSubWindows(); });
    setHandler(QString::fromLatin1(Cmd::TileWindows), [this] { m_mdi->tileSubWindows(); });
    setHandler(QString::fromLatin1(Cmd::NextWindow), [this] { m_mdi->activateNextSubWindow(); });
    setHandler(QString::fromLatin1(Cmd::CloseWindow), [this] { m_mdi->closeActiveSubWindow(); });
    setHandler(QString::fromLatin1(Cmd::CloseAllWindows), [this] { m_mdi->closeAllSubWindows(); });
    // The help file is located through ProgramDir::readableFile. Existence is checked first, so
    // openUrl is never called for a missing file, and a missing file or a failed open both end in
    // the same message.
    setHandler(QStringLiteral("Help"), [this] {
        const QString file = ProgramDir::readableFile(QStringLiteral("Help.chm"));
        if (!QFileInfo::exists(file) || !openUrl(QUrl::fromLocalFile(file)))
            Messages::box(this, QStringLiteral("无法打开帮助文件 ") + QDir::toNativeSeparators(file) + QStringLiteral("。"),
                          QStringLiteral("提醒"), Msg::Icon::Information);
    });
}

// ---------------------------------------------------------------- rights

TFrm_Main::Rights_t TFrm_Main::readRights(const QString &operatorName) const
{
    // Needs a data module. Row i's Authority value fills slot i; rows past RightsSlots are ignored
    // and missing rows leave slots false. E.g. three rows give slots 0 to 2 from the data and
    // every later slot false.
    Dataset rows(m_data->connection());
    Operators::openRights(rows, operatorName);
    const int authority = rows.checkedFieldIndex(QStringLiteral("Authority"));
    // Every slot starts off: an operator with fewer rights rows than the one before him
    // (or none, created under a role that has none) must not keep the other's rights.
    Rights_t rights{};
    for (int row = 0; row < rows.recordCount() && row < RightsSlots; ++row)
        rights[size_t(row)] = rows.value(row, authority).toBool();
    return rights;
}

// Rereads the current operator's rights, for example after they have been edited, and applies
// them.
void TFrm_Main::loadRights()
{
    Rights = readRights(m_operatorName);
    applyRights();
}

// Three passes. Table commands are set by their slot; system entries, duplicate search and recycle
// bin are shown by rights; writing commands are then re-enabled or disabled from rights and
// read-only state. The last pass overrides the first for its names: DelCust with right(5) true is
// enabled, then disabled again on a read-only database.
void TFrm_Main::applyRights()
{
    for (const CommandRow &row : Commands) {
        if (m_unavailable.contains(QString::fromLatin1(row.name)))
            continue; // stays hidden and disabled until it has work
        if (row.slot == 2)
            (this->*row.member)->setVisible(right(2));
        else if (row.slot != 0)
            (this->*row.member)->setEnabled(right(row.slot));
    }
    for (const char *name : SystemEntries)
        setEntryShown(menuEntry(QString::fromLatin1(name)), right(1));
    // Duplicates are looked for over every operator's customers.
    setEntryShown(menuEntry(QString::fromLatin1(Cmd::FindDuplicates)), right(1) || right(int(Right::ExportAndViewAll)));
    // Who may delete may put back what was deleted.
    setEntryShown(menuEntry(QString::fromLatin1(Cmd::RecycleBin)), right(int(Right::Delete)));

    // Without a data module the database counts as writable.
    const bool readOnly = m_data && m_data->isReadOnly();
    for (const char *name : WritingCommands) {
        const QString entry = QString::fromLatin1(name);
        QAction *action = menuEntry(entry);
        if (!action || m_unavailable.contains(entry))
            continue;
        const auto row = std::find_if(std::begin(Commands), std::end(Commands),
                                      [name](const CommandRow &r) { return qstrcmp(r.name, name) == 0; });
        // Names missing from the table, and slots 0 and 2, impose no enabled-rule from rights, so
        // for them only the read-only state decides. E.g. M_ClearData's visibility follows
        // right(2), while only read-only disables it.
        const bool byRights = row == std::end(Commands) || row->slot == 0 || row->slot == 2 || right(row->slot);
        action->setEnabled(byRights && !readOnly);
    }
}

// Rights are read before any member changes, so the frame's state is replaced only after that read
// has returned. m_permit is stored but not read here.
void TFrm_Main::setOperator(const QString &operatorName, int permit)
{
    const Rights_t rights = readRights(operatorName);
    m_operatorName = operatorName;
    History::setOperatorName(operatorName); // the change history names who changed what
    reminderTimer->start();
    m_permit = permit;
    setStatusPanel(0, QStringLiteral(" 当前操作员: ") + m_operatorName);
    Rights = rights;
    applyRights();
}

// Detaches every connection from the previous module's keying object to this frame, so its
// messages stop arriving; passing null leaves the frame with no module.
void TFrm_Main::setDataModule(TFrm_Data *data)
{
    if (m_data)
        disconnect(&m_data->backgroundKeying(), nullptr, this, nullptr);
    m_data = data;
    if (!data)
        return;
    // Until the keys are made, the new customers are found by their names as typed but not
    // yet by pinyin: the clerk is told, so that a search that misses them is understood.
    connect(&data->backgroundKeying(), &BackgroundKeying::started, this, [this] {
        statusBar()->showMessage(QStringLiteral("正在为导入的客户建立拼音检索和查重索引…"));
    });
    connect(&data->backgroundKeying(), &BackgroundKeying::finished, this, [this](qint64 keyed) {
        // A negative count means keying failed. Either result stays on the status line for ten
        // seconds, while the started message stays until something replaces it.
        statusBar()->showMessage(keyed >= 0 ? QStringLiteral("导入客户的拼音检索和查重索引已建立。")
                                            : QStringLiteral("导入客户的拼音检索和查重索引未能建立,将在下次打开数据库时建立。"),
                                 10000);
    });
}

// at() throws std::out_of_range for a panel number outside the array. Panel 3 also copies the text
// into its tooltip, since its width is capped at 640.
void TFrm_Main::setStatusPanel(int panel, const QString &text)
{
    m_panels.at(size_t(panel))->setText(text);
    if (panel == 3)
        m_panels.at(size_t(panel))->setToolTip(text);
}

QString TFrm_Main::statusPanel(int panel) const
{
    return m_panels.at(size_t(panel))->text();
}

// ---------------------------------------------------------------- show sequence and timer

void TFrm_Main::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    guarded(this, [this] { showSequence(); });
}

// Creates the export and backup folders (mkpath also succeeds when a folder already exists) and
// throws if either cannot be made. It then reads the program name and version from the data
// module's soft-info dataset and sets the title to the two joined without a separator. Needs a
// data module.
void TFrm_Main::showSequence()
{
    for (const QString &directory : {ProgramDir::exportFolder(), backupDirectory()}) {
        if (!QDir().mkpath(directory))
            throw std::runtime_error(
                QStringLiteral("无法创建目录 \"%1\"。").arg(QDir::toNativeSeparators(directory)).toStdString());
    }
    Dataset *info = m_data->company().softInfo();
    Shared::openSoftInfo(*info);
    info->first();
    m_softName = info->text(QStringLiteral("SoftName"));
    m_version = info->text(QStringLiteral("Version"));
    setWindowTitle(m_softName + m_version);
    setStatusPanel(2, QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    reminderTimer->start();
    // The customer browser opens only if a callback has been assigned.
    if (showCustomerBrowser)
        showCustomerBrowser();
}

void TFrm_Main::stopReminderTimer()
{
    reminderTimer->stop();
}

// Runs every second while the timer is active. Whenever the ShowReminders setting reads 0, it runs
// the N_Awoke handler.
void TFrm_Main::timerTick()
{
    // The reminders window switches the timer off when it is shown.
    if (m_data && Setting::ShowReminders.read(m_data->settings()) == 0)
        runHandler(QStringLiteral("N_Awoke"));
}

// ---------------------------------------------------------------- child windows

QList<QWidget *> TFrm_Main::childWindows() const
{
    // Sub-windows in opening order; a frame that has no widget is skipped.
    QList<QWidget *> windows;
    for (QMdiSubWindow *sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (sub->widget())
            windows.append(sub->widget());
    return windows;
}

// typeid compares exact dynamic types, so a subclass window does not match its base's type; the
// earliest opened match wins.
QWidget *TFrm_Main::findChildWindow(const std::type_info &type) const
{
    for (QWidget *window : childWindows())
        if (typeid(*window) == type)
            return window;
    return nullptr;
}

void TFrm_Main::activateChildWindow(QWidget *window)
{
    // Assumes the window sits directly in a QMdiSubWindow, as addChildWindow places it. A
    // minimized or hidden frame is restored, then activated, raised and focused.
    auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    if (sub->isMinimized())
        sub->showNormal();
    if (sub->isHidden())
        sub->show();
    if (window->isHidden())
        window->show();
    m_mdi->setActiveSubWindow(sub);
    sub->raise();
    window->setFocus();
}

// The window menu ends with one entry per child window, in the order they were opened,
// the front one ticked; choosing one brings it to the front.
void TFrm_Main::listChildWindows()
{
    // The sender is the window menu that is about to show.
    QMenu *menu = qobject_cast<QMenu *>(sender());
    if (!menu || !m_windowList)
        return;
    const QList<QAction *> actions = menu->actions();
    for (qsizetype i = actions.indexOf(m_windowList) + 1; i < actions.size(); ++i)
        delete actions.at(i);
    const QList<QWidget *> windows = childWindows();
    m_windowList->setVisible(!windows.isEmpty());
    QWidget *front = m_mdi->activeSubWindow() ? m_mdi->activeSubWindow()->widget() : nullptr;
    int number = 0;
    for (QWidget *window : windows) {
        ++number;
        // Windows 1 to 9 get a keyboard mnemonic, e.g. the third becomes "&3 title"; from the
        // tenth on, "10 title" has none.
        const QString caption = number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(window->windowTitle())
                                            : QStringLiteral("%1 %2").arg(number).arg(window->windowTitle());
        QAction *entry = menu->addAction(caption);
        entry->setObjectName(QStringLiteral("Win_Window%1").arg(number));
        entry->setCheckable(true);
        entry->setChecked(window == front);
        // The QPointer becomes null if the window is destroyed while the menu is still open, so
        // choosing its stale entry does nothing.
        QPointer<QWidget> target(window);
        connect(entry, &QAction::triggered, this, [this, target] {
            if (target)
                activateChildWindow(target);
        });
    }
}

// Does nothing for a window that is not inside a sub-window frame.
void TFrm_Main::maximizeChildWindow(QWidget *window)
{
    if (auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        frame->showMaximized();
}

// Both the frame and the widget delete themselves on close, and the widget's destruction schedules
// the frame's, so closing either one removes both. The new window becomes the active one.
void TFrm_Main::addChildWindow(QWidget *window)
{
    QMdiSubWindow *sub = m_mdi->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Esc closes the window; closing by Ctrl+F4 / Ctrl+W is the window menu's alone.
    ChildWindowKeys::install(sub);
    // A child that closes itself takes its frame with it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &QObject::destroyed, sub, &QObject::deleteLater);
    window->show();
    sub->show();
    m_mdi->setActiveSubWindow(sub);
}

// ---------------------------------------------------------------- system menu

void TFrm_Main::relogin()
{
    // Closes the sub-windows newest first; each one's handling of its close runs before the next.
    const QList<QMdiSubWindow *> children = m_mdi->subWindowList(QMdiArea::CreationOrder);
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        (*it)->close();
    // The closed windows go now, not after the login dialog: their status-line text with them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Runs after the windows are gone, then the login dialog callback runs if one is assigned.
    m_data->closeCustomerQueries();
    if (loginDialog)
        loginDialog();
}

void TFrm_Main::showAbout()
{
    // Before showSequence has read a name, the fixed program title stands in; the version is
    // trimmed because the title joins it unseparated.
    TFrm_About about(m_softName.isEmpty() ? Msg::ProgramTitle : m_softName, m_version.trimmed(), this);
    about.exec();
}

// Returns the first candidate found on the search path, in list order, or an empty string when
// none is installed.
QString TFrm_Main::findProgram(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        const QString path = QStandardPaths::findExecutable(candidate);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// List order is preference order for findProgram.
const QStringList &TFrm_Main::calculatorPrograms()
{
    static const QStringList programs = {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
                                         QStringLiteral("galculator"), QStringLiteral("qalculate-gtk"),
                                         QStringLiteral("xcalc")};
    return programs;
}

// Tried in this order; the first installed one is used.
const QStringList &TFrm_Main::editorPrograms()
{
    static const QStringList programs = {QStringLiteral("gedit"), QStringLiteral("mousepad"), QStringLiteral("kate"),
                                         QStringLiteral("xed"), QStringLiteral("pluma"), QStringLiteral("leafpad")};
    return programs;
}

// Two failures get their own message: no candidate installed (listing every name tried) and a
// candidate found but the launcher returned false.
void TFrm_Main::startUtility(const QStringList &candidates, const QString &what)
{
    const QString program = findProgram(candidates);
    if (program.isEmpty()) {
        Messages::box(this,
                      QStringLiteral("没有找到%1程序。请安装以下程序之一：%2。").arg(what, candidates.join(QStringLiteral("、"))),
                      QStringLiteral("提醒"), Msg::Icon::Information);
        return;
    }
    if (!startProgram(program))
        Messages::box(this, QStringLiteral("无法启动%1程序 %2。").arg(what, program), QStringLiteral("提醒"),
                      Msg::Icon::Information);
}

// Used both by the N12 fallback message and inside feedbackUrl.
QString TFrm_Main::supportAddress()
{
    return QStringLiteral("support@kehu-crm.example.com");
}

// fromEncoded takes the bytes as already encoded, so only the subject is percent-encoded (as
// UTF-8) and the mailto prefix and address pass through unchanged.
QUrl TFrm_Main::feedbackUrl()
{
    return QUrl::fromEncoded("mailto:" + supportAddress().toLatin1() + "?subject="
                             + QUrl::toPercentEncoding(QStringLiteral("意见")));
}

// Passes straight through to ProgramDir; showSequence creates this folder at startup.
QString TFrm_Main::backupDirectory()
{
    return ProgramDir::backupFolder();
}
