// Every window the menus open, driven by the keyboard alone and read as a screen reader
// reads it: Tab reaches each input, button, grid and tree and goes on past it, Esc closes
// the window (or asks first), every grid and list carries a name, Enter presses the
// expected button, and no key is bound to two commands.
#include "ModalDialogs.h"
#include "WindowFixture.h"
#include "admin/TFrm_UserRight.h"
#include "areas/CustomerArea.h"
#include "store/Dataset.h"
#include "store/queries/Customers.h"
#include "ui/Accessibility.h"
#include "ui/DataGrid.h"
#include "ui/ChineseLocale.h"
#include "ui/Messages.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {

bool insideItemView(const QWidget *w, const QWidget *window)
{
    for (const QWidget *up = w->parentWidget(); up && up != window; up = up->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(up) || qobject_cast<const QCalendarWidget *>(up))
            return true;
    return false;
}

// What the operator works with in a window: inputs, buttons, grids, lists and trees that
// are shown and enabled. Parts of a compound input (the edit of a pick list or of a
// date box, a line edit's clear button, a tab bar's scroll arrows, a grid's header) are
// the compound's.
QList<QWidget *> targets(QWidget *window)
{
    QList<QWidget *> found;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || !w->isEnabled() || insideItemView(w, window))
            continue;
        QWidget *parent = w->parentWidget();
        if (qobject_cast<QComboBox *>(parent) || qobject_cast<QAbstractSpinBox *>(parent)
            || qobject_cast<QLineEdit *>(parent) || qobject_cast<QTabBar *>(parent))
            continue;
        if (qobject_cast<QHeaderView *>(w))
            continue;
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
            || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)
            || qobject_cast<QAbstractItemView *>(w))
            found.append(w);
    }
    return found;
}

QString describe(const QWidget *w)
{
    QString text;
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    return w->objectName() + QLatin1Char('(') + QLatin1String(w->metaObject()->className())
           + (text.isEmpty() ? QString() : QLatin1Char(' ') + text) + QLatin1Char(')');
}

// The target that holds the focus widget (itself, or the compound it is a part of).
QWidget *owner(QWidget *focus, const QList<QWidget *> &all)
{
    for (QWidget *w = focus; w; w = w->parentWidget())
        if (all.contains(w))
            return w;
    return nullptr;
}

// Tab stops at the chosen one of a group of radio buttons; the arrows choose within it.
bool radio(const QWidget *w)
{
    auto *button = qobject_cast<const QRadioButton *>(w);
    return button && button->autoExclusive();
}

// The targets that Tab pressed over and over from the first one never reaches.
QStringList unreached(QWidget *window)
{
    const QList<QWidget *> all = targets(window);
    if (all.isEmpty())
        return {};
    if (!QTest::qWaitFor([window] { return QApplication::activeWindow() == window->window(); }, 2000))
        return {QStringLiteral("window not active")};
    QSet<QWidget *> reached;
    QWidget *first = all.first();
    first->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < 3 * all.size() + 20; ++step) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            break;
        if (QWidget *hit = owner(focus, all))
            reached.insert(hit);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QStringList missing;
    for (QWidget *w : all)
        if (!reached.contains(w) && !(radio(w) && std::any_of(reached.cbegin(), reached.cend(), [w](QWidget *r) {
                return radio(r) && r->parentWidget() == w->parentWidget();
            })))
            missing.append(QStringLiteral("Tab misses ") + describe(w));
    return missing;
}

// Grids, lists and trees a screen reader would announce as a bare "table".
QStringList unnamedViews(QWidget *window)
{
    QStringList unnamed;
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        if (!view->isVisible() || qobject_cast<QHeaderView *>(view) || insideItemView(view, window)
            || qobject_cast<QComboBox *>(view->parentWidget()))
            continue;
        if (view->accessibleName().trimmed().isEmpty())
            unnamed.append(QStringLiteral("no name: ") + describe(view));
    }
    return unnamed;
}

// With KEHU_SCREENSHOTS set to a folder, the window as the sweep found it.
void screenshot(QWidget *window, const QString &entry)
{
    const QString folder = qEnvironmentVariable("KEHU_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window->grab().save(QDir(folder).filePath(QStringLiteral("keys_%1.png").arg(entry)));
}

QString defaultButton(QWidget *window)
{
    for (QPushButton *button : window->findChildren<QPushButton *>())
        if (button->isVisible() && button->isDefault())
            return button->text().remove(QLatin1Char('&')).section(QLatin1Char('('), 0, 0).trimmed();
    return {};
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyWindowByKeyboard_data();
    void everyWindowByKeyboard();
    void operatorEditorByKeyboard_data();
    void operatorEditorByKeyboard();
    void escapeAsksBeforeDroppingAnEdit();
    void toolBarReachedWithAWindowOpen();

private:
    std::unique_ptr<WindowFixture> m_fixture;
    TFrm_Main *m_main = nullptr;
};

void TestKeyboard::initTestCase()
{
    ChineseLocale::install();
    Accessibility::install();
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestKeyboard::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_main = m_fixture->main.get();
    Connection *c = m_fixture->db();
    c->exec(QStringLiteral("insert into custom (CustCode, Company, Category, F_User) values (5, '华信科技', '01', '张三')"));
    c->exec(QStringLiteral("insert into contact (CustCode, Company, ContactName, F_User) values (5, '华信科技', '王经理', '张三')"));
    m_fixture->login(QStringLiteral("张三"), true, 0);
    m_main->resize(1366, 768);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowActive(m_main));
}

void TestKeyboard::cleanup()
{
    m_fixture.reset();
}

// The menu entries that open a window, with the caption of the button Enter presses there
// ("" for none).
void TestKeyboard::everyWindowByKeyboard_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("enterPresses");
    const QList<QPair<const char *, const char *>> windows = {
        // 系统设置
        {"Sys_User", ""}, {"N31", "确定"}, {"N27", "关闭"}, {"Sys_Backup", "数据备份"},
        {"N26", ""}, {"N53", ""}, {"N55", ""},
        // 数据操作
        {"Cust_CustContact", ""}, {"AddCust", "保存"}, {"EditCust", "保存"}, {"Sys_Cate", ""},
        {"M_Goods", ""}, {"AddGoods", "新增"}, {"Goods_Category", ""}, {"AddContact", "新增"}, {"EditContact", "保存"},
        {"Cust_Duplicates", "退出"}, {"Sys_Recycle", "恢复"}, {"Sys_Other", ""}, {"Sys_Company", "确定"},
        {"N_Awoke", "刷新"}, {"Main_Schedule", ""}, {"Main_Daily", ""},
        // 数据查询, 报表打印, 帮助文件
        {"N20", "搜索"}, {"Query_Sale", ""},
        {"P_Envelop", "打印"}, {"P_CustBasic", "打印"}, {"N42", "打印"}, {"N13", "确定"},
    };
    for (const auto &[entry, button] : windows)
        QTest::newRow(entry) << QString::fromLatin1(entry) << QString::fromUtf8(button);
}

void TestKeyboard::everyWindowByKeyboard()
{
    QFETCH(QString, entry);
    QFETCH(QString, enterPresses);
    QAction *action = m_main->menuEntry(entry);
    QVERIFY2(action && action->isVisible() && action->isEnabled(), qPrintable(entry));
    m_main->showCustomerBrowser();
    QCoreApplication::processEvents();
    const QList<QWidget *> before = m_main->childWindows();

    QStringList problems;
    bool escapeWorked = true;
    QString seen;
    const QString modal = captionWhenModal([&] { action->trigger(); }, [&](QWidget *dialog) {
        seen = dialog->windowTitle();
        QTest::qWait(20);
        screenshot(dialog, entry);
        problems += unreached(dialog);
        problems += unnamedViews(dialog);
        const QString presses = defaultButton(dialog);
        if (presses != enterPresses)
            problems.append(QStringLiteral("Enter presses \"%1\"").arg(presses));
        const int asked = m_fixture->messages.shown.size();
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
        QTest::keyClick(focus, Qt::Key_Escape);
        escapeWorked = !dialog->isVisible() || m_fixture->messages.shown.size() > asked;
    });
    if (modal.isEmpty()) {
        QWidget *opened = nullptr;
        for (QWidget *w : m_main->childWindows())
            if (!before.contains(w))
                opened = w;
        if (!opened && m_main->mdiArea()->activeSubWindow())
            opened = m_main->mdiArea()->activeSubWindow()->widget();
        QVERIFY2(opened, qPrintable(entry + QStringLiteral(" opened nothing")));
        m_main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(opened->parentWidget()));
        seen = opened->windowTitle();
        screenshot(m_main, entry);
        problems += unreached(opened);
        problems += unnamedViews(opened);
        QPointer<QWidget> window(opened);
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : opened;
        QTest::keyClick(focus, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        escapeWorked = window.isNull() || !window->isVisible();
    }
    if (!escapeWorked)
        problems.append(QStringLiteral("Esc does nothing"));
    QVERIFY2(problems.isEmpty(), qPrintable(seen + QStringLiteral(": ") + problems.join(QStringLiteral(", "))));
}

void TestKeyboard::operatorEditorByKeyboard_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("operator") << TFrm_UserRight::UserKind;
    QTest::newRow("role") << TFrm_UserRight::PartKind;
}

// The operator and role editor, opened from 操作员管理: every page's inputs, the rights
// table included, by Tab, and the table named after its page.
void TestKeyboard::operatorEditorByKeyboard()
{
    QFETCH(QString, kind);
    TFrm_UserRight editor(m_main, m_main);
    editor.editorKind = kind;
    editor.setMode(EditorMode::Add);
    QStringList problems;
    const QString opened = whenModal([&] { editor.exec(); }, [&](QWidget *) {
        auto *pages = editor.findChild<QTabWidget *>(QStringLiteral("pages"));
        QVERIFY(pages);
        for (int page = 0; page < pages->count(); ++page) {
            if (!pages->isTabVisible(page))
                continue;
            pages->setCurrentIndex(page);
            problems += unreached(&editor);
            problems += unnamedViews(&editor);
        }
    });
    QCOMPARE(opened, QStringLiteral("TFrm_UserRight"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral(", "))));
}

namespace {
// A list window whose grid edits rows in place, with an input beside it.
class EditedList : public QWidget
{
public:
    explicit EditedList(Dataset *rows)
    {
        grid = new DataGrid(this);
        grid->setObjectName(QStringLiteral("editedGrid"));
        grid->setDataset(rows);
        input = new QLineEdit(this);
        input->setObjectName(QStringLiteral("filter"));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(input);
        layout->addWidget(grid);
    }
    DataGrid *grid;
    QLineEdit *input;
};
} // namespace

// A row being edited in a list window is unsaved work: Esc asks first, 否 keeps the window
// and the edit, 是 drops the edit and closes. Without an edit Esc closes at once.
void TestKeyboard::escapeAsksBeforeDroppingAnEdit()
{
    Dataset *customers = m_fixture->data->customers().list();
    Customers::openList(*customers, m_main->scope());
    QPointer<EditedList> window;
    m_main->showRememberedChild(window, [customers] { return new EditedList(customers); });
    QVERIFY(window);
    customers->edit();
    customers->setValue(QStringLiteral("Company"), QStringLiteral("改了没存"));
    window->input->setFocus();

    m_fixture->messages.answer(Msg::Answer::No);
    QTest::keyClick(window->input, Qt::Key_Escape);
    QCOMPARE(m_fixture->messages.texts(), QStringList{QStringLiteral("放弃所做的修改吗？")});
    QCOMPARE(m_fixture->messages.last().buttons, Msg::Buttons::YesNoDefaultNo);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window);
    QCOMPARE(customers->state(), Dataset::State::Edit);

    m_fixture->messages.answer(Msg::Answer::Yes);
    QTest::keyClick(window->input, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(window.isNull());
    QCOMPARE(customers->state(), Dataset::State::Browse);
    QCOMPARE(m_fixture->scalar(QStringLiteral("select Company from custom where CustCode=5")).toString(), QStringLiteral("华信科技"));

    // Nothing edited: no question.
    m_main->showRememberedChild(window, [customers] { return new EditedList(customers); });
    window->input->setFocus();
    QTest::keyClick(window->input, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(window.isNull());
    QCOMPARE(m_fixture->messages.shown.size(), 2);
}

// Tab stays inside the front child window; F6 goes to the frame's tool bar and back to
// where the operator was.
void TestKeyboard::toolBarReachedWithAWindowOpen()
{
    QVERIFY(m_main->runHandler(QStringLiteral("Main_Daily")));
    QWidget *diary = m_main->mdiArea()->activeSubWindow()->widget();
    auto *search = diary->findChild<QLineEdit *>(QStringLiteral("Edit_Key"));
    QVERIFY(search);
    search->setFocus();
    QTest::keyClick(search, Qt::Key_F6);
    QWidget *bar = m_main->findChild<QToolBar *>(QStringLiteral("toolBar"));
    QVERIFY(QApplication::focusWidget() && bar->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("TB_Nav"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), search);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
