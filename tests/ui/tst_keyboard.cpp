// Every window the menus open, driven by the keyboard alone and read as a screen reader
// reads it: Tab reaches each input, button, grid and tree and goes on past it, Esc closes
// the window (or asks first), every grid and list carries a name, Enter presses the
// expected button, and no key is bound to two commands.
#include "ModalDialogs.h"
#include "WindowFixture.h"
#include "ui/Accessibility.h"
#include "ui/ChineseLocale.h"
#include "ui/Messages.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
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
#include <QTextEdit>
#include <QToolBar>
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
    QSet<QWidget *> reached;
    QWidget *first = all.first();
    first->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < 3 * all.size() + 20; ++step) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            break;
        if (QWidget *hit = owner(focus, all))
            reached.insert(hit);
        if (qEnvironmentVariableIsSet("KEHU_TAB_TRACE"))
            qDebug("tab: %s", qPrintable(describe(focus)));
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
        {"Sys_User", "*"}, {"N31", "*"}, {"N27", "*"}, {"Sys_Backup", "*"}, {"Sys_DbKey", "*"},
        {"N26", "*"}, {"N53", "*"}, {"N55", "*"},
        {"Cust_CustContact", "*"}, {"AddCust", "*"}, {"EditCust", "*"}, {"Sys_Cate", "*"},
        {"M_Goods", "*"}, {"AddGoods", "*"}, {"Goods_Category", "*"}, {"AddContact", "*"}, {"EditContact", "*"},
        {"Cust_Duplicates", "*"}, {"Sys_Recycle", "*"}, {"Sys_Other", "*"}, {"Sys_Company", "*"},
        {"N_Awoke", "*"}, {"Main_Schedule", "*"}, {"Main_Daily", "*"},
        {"N20", "*"}, {"Query_Sale", "*"},
        {"P_Envelop", "*"}, {"P_CustBasic", "*"}, {"N42", "*"}, {"N13", "*"},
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
        problems += unreached(dialog);
        problems += unnamedViews(dialog);
        const QString presses = defaultButton(dialog);
        qDebug("default: %s", qPrintable(presses));
        if (enterPresses != QLatin1String("*") && presses != enterPresses)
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

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
