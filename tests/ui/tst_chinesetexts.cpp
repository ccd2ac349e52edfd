#include "ModalDialogs.h"
#include "store/ConnectFailure.h"
#include "store/Connection.h"
#include "store/DbError.h"
#include "store/ServerDatabase.h"
#include "tools/TFrm_OpenDatabase.h"
#include "ui/ChineseLocale.h"
#include "ui/FileDialogs.h"
#include "ui/LongTextTips.h"
#include "ui/Messages.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolTip>
#include <QVBoxLayout>
#include <QTreeView>
#include <QtTest>
#include <functional>

// These declarations let a std::function and a ConnectFailure::Reason serve as QTest data columns
// and be read back with QFETCH.
Q_DECLARE_METATYPE(std::function<void()>)
Q_DECLARE_METATYPE(ConnectFailure::Reason)

namespace {

// A word of Latin letters left in a text the operator reads: English, unless it is one of
// the names given here (a file's suffix, a product).
QStringList englishWords(const QStringList &texts, const QStringList &allowed = {})
{
    // Runs of two or more letters only, so a single mnemonic letter such as the Y in "是(&Y)" is
    // not counted as a word.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QStringList found;
    for (const QString &text : texts) {
        auto words = word.globalMatch(text);
        while (words.hasNext()) {
            const QString w = words.next().captured();
            // The whole text is collected, not the word. For example, with texts {"Excel 文件
            // (*.xlsx)", "Open"} and allowed {Excel, xlsx}, only "Open" is returned.
            if (!allowed.contains(w, Qt::CaseInsensitive))
                found.append(text);
        }
    }
    // A text with several disallowed words was appended once for each of them; this leaves one
    // copy.
    found.removeDuplicates();
    return found;
}

// What the real QMessageBox showed, captured while it was open so it can be compared after it
// closes.
struct ShownBox
{
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

QString screenshotFolder()
{
    // An empty or unset variable means no screenshots are taken, and then no folder is created.
    const QString folder = qEnvironmentVariable("KEHU_SCREENSHOTS");
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    return folder;
}

void saveShot(QWidget *widget, const QString &name)
{
    const QString folder = screenshotFolder();
    // When this check fails it returns from this helper only, but QTest still marks the running
    // test as failed.
    if (!folder.isEmpty())
        QVERIFY(widget->grab().save(QDir(folder).filePath(name)));
}

} // namespace

// Every caption the operator reads in Chinese: the message boxes as the real dialogs show
// them, Qt's file dialog, and a refused server connection.
class TestChineseTexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // With nullptr installed, Messages shows real boxes again, which messageCaptions and
    // connectionWindowSaysWhy expect.
    void cleanup() { Messages::install(nullptr); }

    void messageCaptions_data();
    void messageCaptions();
    void fileDialogTexts();
    void savePickerKeepsTheSuggestedName();

    void connectionFailureReasons_data();
    void connectionFailureReasons();
    void connectionWindowSaysWhy();
    void serverRefusals_data();
    void serverRefusals();

    void longTextOfALockedInput_data();
    void longTextOfALockedInput();
};

void TestChineseTexts::initTestCase()
{
    // Every caption below is compared with Qt's Chinese translations, so without this catalogue
    // the whole run stops here.
    QVERIFY2(ChineseLocale::install(), "qtbase_zh_CN.qm is not installed (qt6-translations-l10n)");
}

void TestChineseTexts::messageCaptions_data()
{
    // "show" opens one box through a Messages helper. An empty "screenshot" means that row saves
    // no picture.
    QTest::addColumn<std::function<void()>>("show");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("screenshot");

    // The "&Y" and "&N" mnemonics are part of the button text the box reports, so they stay in the
    // expected strings.
    const QStringList yesNo{QStringLiteral("是(&Y)"), QStringLiteral("否(&N)")};
    const QStringList ok{QStringLiteral("确定")};
    QTest::newRow("delete question") << std::function<void()>([] {
        Messages::confirmDelete(nullptr, QStringLiteral("你确定要删除该联系人吗！"));
    }) << QStringLiteral("确认") << int(QMessageBox::Question) << yesNo << QStringLiteral("delete_question.png");
    QTest::newRow("ok-cancel question") << std::function<void()>([] {
        Messages::confirm(nullptr, QStringLiteral("你真的要删除所选择的目录吗？"), Msg::Buttons::OkCancelDefaultCancel);
    }) << QStringLiteral("确认") << int(QMessageBox::Question) << QStringList{QStringLiteral("确定"), QStringLiteral("取消")} << QString();
    QTest::newRow("success is no question") << std::function<void()>([] {
        Messages::confirm(nullptr, QStringLiteral("数据初始化成功!"), Msg::Buttons::Ok);
    }) << QStringLiteral("提示") << int(QMessageBox::Information) << ok << QStringLiteral("success_notice.png");
    QTest::newRow("information") << std::function<void()>([] {
        Messages::dialog(nullptr, QStringLiteral("编码必须是数字!"), Msg::Icon::Information);
    }) << QStringLiteral("提示") << int(QMessageBox::Information) << ok << QString();
    QTest::newRow("warning") << std::function<void()>([] {
        Messages::dialog(nullptr, QStringLiteral("删除记录失败!"), Msg::Icon::Warning);
    }) << QStringLiteral("警告") << int(QMessageBox::Warning) << ok << QString();
    QTest::newRow("error") << std::function<void()>([] {
        Messages::dialog(nullptr, QStringLiteral("出错了"), Msg::Icon::Error);
    }) << QStringLiteral("错误") << int(QMessageBox::Critical) << ok << QString();
    QTest::newRow("plain") << std::function<void()>([] { Messages::plain(nullptr, QStringLiteral("连接成功!")); })
                           << QStringLiteral("客户管理系统") << int(QMessageBox::NoIcon) << ok << QString();
    QTest::newRow("error report") << std::function<void()>([] { Messages::errorReport(nullptr, QStringLiteral("无法写入文件")); })
                                  << QStringLiteral("客户管理系统") << int(QMessageBox::Critical) << ok << QString();
}

// The real box and the scripted stand-in that the window tests rely on tell the same caption.
void TestChineseTexts::messageCaptions()
{
    QFETCH(std::function<void()>, show);
    QFETCH(QString, title);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QFETCH(QString, screenshot);

    // First pass: real boxes.
    Messages::install(nullptr);
    ShownBox shown;
    const QString opened = whenModal(show, [&](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        // This check returns from the lambda only, and the failure is still recorded for the row.
        QVERIFY(box);
        shown.title = box->windowTitle();
        shown.icon = box->icon();
        for (QAbstractButton *button : box->buttons())
            shown.buttons.append(button->text());
        if (!screenshot.isEmpty())
            saveShot(box, screenshot);
    });
    QCOMPARE(opened, QStringLiteral("QMessageBox"));
    QCOMPARE(shown.title, title);
    QCOMPARE(int(shown.icon), icon);
    // Both lists are sorted, so the order of the buttons, which can depend on the platform style,
    // does not matter.
    shown.buttons.sort();
    buttons.sort();
    QCOMPARE(shown.buttons, buttons);
    QCOMPARE(englishWords(QStringList{shown.title} + shown.buttons), QStringList());

    ScriptedMessages scripted;
    Messages::install(&scripted);
    show();
    QCOMPARE(scripted.shown.size(), 1);
    QCOMPARE(scripted.last().title, title);
}

// Qt's own file dialog: its labels, buttons and column titles come from Qt's Chinese
// translations, the kind of each entry and its date from the program (the translations
// have no "Folder", and Qt writes dates in the system's locale).
void TestChineseTexts::fileDialogTexts()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("合同")));
    QFile file(QDir(dir.path()).filePath(QStringLiteral("客户.xlsx")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    QVERIFY(file.flush()); // the write must not come after the time set below
    const QDateTime modified(QDate(2026, 12, 11), QTime(9, 30));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();

    // The filter string names Excel and xlsx; this is why those two words are allowed in the
    // English check at the end.
    QFileDialog dialog(nullptr, QStringLiteral("导出到 Excel"), dir.path(), QStringLiteral("Excel 文件 (*.xlsx);;所有文件 (*)"));
    FileDialogs::prepare(dialog);
    dialog.setViewMode(QFileDialog::Detail);
    // The size leaves room for the date column, whose width is checked below.
    dialog.resize(900, 520);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // "treeView" is the object name of the detail view inside Qt's own file dialog.
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(view);
    QAbstractItemModel *entries = view->model();
    // Returns the row of an entry under the shown directory, or -1 when it has not been listed
    // yet.
    const auto row = [&](const QString &name) {
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < entries->rowCount(root); ++r)
            if (entries->index(r, 0, root).data().toString() == name)
                return r;
        return -1;
    };
    // The model lists the directory after the dialog is shown, so the check is retried until both
    // entries appear.
    QTRY_VERIFY(row(QStringLiteral("合同")) >= 0 && row(QStringLiteral("客户.xlsx")) >= 0);
    const QModelIndex root = view->rootIndex();
    const auto cell = [&](const QString &name, int column) {
        // If the name is missing, row() gives -1, the index is invalid and the text is empty, so
        // the comparison fails instead of crashing.
        return entries->index(row(name), column, root).data().toString();
    };

    // From the program: the kind and the date in the Chinese form.
    QCOMPARE(cell(QStringLiteral("合同"), 2), QStringLiteral("文件夹"));
    // Column 2 holds the kind, column 3 the modification date, and column 1 the size: the single
    // byte written above gives "1 字节".
    QCOMPARE(cell(QStringLiteral("客户.xlsx"), 2), QStringLiteral("xlsx 文件"));
    QCOMPARE(cell(QStringLiteral("客户.xlsx"), 3), QStringLiteral("2026/12/11 09:30"));
    QCOMPARE(cell(QStringLiteral("客户.xlsx"), 1), QStringLiteral("1 字节"));
    // Shown whole, not elided.
    QVERIFY(view->header()->sectionSize(3) >= view->fontMetrics().horizontalAdvance(QStringLiteral("2026/12/11 09:30")));
    // From Qt's translations: the column titles, but for the size (the translations say 体积).
    QStringList titles;
    // The titles are read from the model, so they are the words the header shows.
    for (int column = 0; column < view->header()->count(); ++column)
        titles.append(entries->headerData(column, Qt::Horizontal).toString());
    QCOMPARE(titles, (QStringList{QStringLiteral("名称"), QStringLiteral("大小"), QStringLiteral("类型"),
                                  QStringLiteral("修改日期")}));

    // Everything else the dialog says, walked widget by widget.
    QStringList texts = titles;
    // Hidden widgets are skipped because the operator never reads them.
    for (QWidget *widget : dialog.findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        texts.append(widget->toolTip());
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts.append(label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts.append(button->text());
        if (auto *combo = qobject_cast<QComboBox *>(widget); combo && combo->objectName() == QLatin1String("fileTypeCombo"))
            for (int i = 0; i < combo->count(); ++i)
                texts.append(combo->itemText(i));
    }
    // Widgets without a tooltip added empty strings; they are removed here before the check.
    texts.removeAll(QString());
    QCOMPARE(englishWords(texts, {QStringLiteral("Excel"), QStringLiteral("xlsx")}), QStringList());
    saveShot(&dialog, QStringLiteral("file_dialog.png"));
}

// The save picker starts on the suggested file name, as the export expects.
void TestChineseTexts::savePickerKeepsTheSuggestedName()
{
    QTemporaryDir dir;
    QString name;
    QString title;
    const QString opened = whenModal(
        [&] {
            // The suggested path carries a Chinese file name, so the check below also proves that
            // it reaches the name field unchanged.
            FileDialogs::saveFileName(nullptr, QStringLiteral("保存"), QDir(dir.path()).filePath(QStringLiteral("客户资料.xlsx")),
                                      QStringLiteral("Excel 文件 (*.xlsx)"));
        },
        [&](QWidget *dialog) {
            title = dialog->windowTitle();
            // "fileNameEdit" is the object name of Qt's file-name field in its own dialog.
            name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
        });
    QCOMPARE(opened, QStringLiteral("QFileDialog"));
    QCOMPARE(title, QStringLiteral("保存"));
    QCOMPARE(name, QStringLiteral("客户资料.xlsx"));
}

void TestChineseTexts::connectionFailureReasons_data()
{
    using R = ConnectFailure::Reason;
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("needsPassword");
    QTest::addColumn<R>("reason");
    // "code" is the SQLSTATE expected in the message. It is empty where the message carries none,
    // as with local client errors such as a time-out.
    QTest::addColumn<QString>("code");

    QTest::newRow("nothing listens")
        << QStringLiteral("connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n"
                          "\tIs the server running on that host and accepting TCP/IP connections?")
        << false << R::Unreachable << QString();
    QTest::newRow("unknown host")
        << QStringLiteral("could not translate host name \"kehu-server\" to address: Name or service not known")
        << false << R::Unreachable << QString();
    QTest::newRow("wrong database")
        << QStringLiteral("connection to server on socket \"/tmp/.s.PGSQL.5432\" failed: FATAL:  3D000: database \"kehux\" does not exist\n"
                          "LOCATION:  InitPostgres, postinit.c:941")
        << false << R::NoDatabase << QStringLiteral("3D000");
    // The server speaks Chinese: the code still tells.
    QTest::newRow("wrong database, translated server")
        << QStringLiteral("connection to server at \"db\" (10.0.0.5), port 5432 failed: 致命错误:  3D000: 数据库 \"kehux\" 不存在")
        << false << R::NoDatabase << QStringLiteral("3D000");
    // Example: "FATAL:  28P01: ..." yields the code 28P01, which gives Login.
    QTest::newRow("wrong password")
        << QStringLiteral("connection to server at \"db\" (10.0.0.5), port 5432 failed: FATAL:  28P01: password authentication failed for user \"clerk\"")
        << false << R::Login << QStringLiteral("28P01");
    QTest::newRow("unknown user")
        << QStringLiteral("connection to server on socket \"/tmp/.s.PGSQL.5432\" failed: FATAL:  28000: role \"nobody\" does not exist")
        << false << R::Login << QStringLiteral("28000");
    QTest::newRow("no password given")
        << QStringLiteral("connection to server at \"db\" (10.0.0.5), port 5432 failed: fe_sendauth: no password supplied")
        << true << R::Login << QString();
    // This row has the same code 28000 as "unknown user" yet expects TlsRequired, so classify must
    // also read the message and not only the code.
    QTest::newRow("server wants TLS")
        << QStringLiteral("connection to server at \"db\" (10.0.0.5), port 5432 failed: FATAL:  28000: no pg_hba.conf entry for host \"10.0.0.9\", user \"clerk\", database \"kehu\", no encryption")
        << false << R::TlsRequired << QStringLiteral("28000");
    QTest::newRow("client wants TLS the server lacks")
        << QStringLiteral("connection to server at \"db\" (10.0.0.5), port 5432 failed: server does not support SSL, but SSL was required")
        << false << R::TlsRequired << QString();
    QTest::newRow("time-out")
        << QStringLiteral("connection to server at \"db\" (10.0.0.5), port 5432 failed: timeout expired")
        << false << R::Timeout << QString();
    QTest::newRow("starting up")
        << QStringLiteral("connection to server at \"db\" (10.0.0.5), port 5432 failed: FATAL:  57P03: the database system is starting up")
        << false << R::ServerBusy << QStringLiteral("57P03");
}

void TestChineseTexts::connectionFailureReasons()
{
    QFETCH(QString, message);
    QFETCH(bool, needsPassword);
    QFETCH(ConnectFailure::Reason, reason);
    QFETCH(QString, code);
    // Example: the translated-server row still yields 3D000, because the code is found even when
    // the text around it is Chinese.
    QCOMPARE(ConnectFailure::sqlStateIn(message), code);
    QCOMPARE(ConnectFailure::classify(code, message, needsPassword), reason);
    // plainServerText(message) supplies the server's text; the checks below require the code and
    // the LOCATION line to be gone from it.
    const QString report = ConnectFailure::report(QStringLiteral("db:5432/kehu"), reason, ConnectFailure::plainServerText(message));
    const QStringList lines = report.split(QLatin1Char('\n'));
    // The operator's line is Chinese; the server's own text comes only after it, without
    // its code or the server's source location.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.first().startsWith(QStringLiteral("无法连接数据库服务器 db:5432/kehu: ")));
    // The prefix is cut off first because "db" and "kehu" in the target would count as English
    // words. TLS and pgpass are names the explanation may use.
    QCOMPARE(englishWords({lines.first().mid(QStringLiteral("无法连接数据库服务器 db:5432/kehu").size())},
                          {QStringLiteral("TLS"), QStringLiteral("pgpass")}),
             QStringList());
    QVERIFY(lines.last().startsWith(QStringLiteral("服务器的回答: ")));
    QVERIFY(!lines.last().contains(QStringLiteral("LOCATION")));
    // The "3D000:"-style marker must be gone, but the server's text may still mention the code
    // elsewhere.
    if (!code.isEmpty())
        QVERIFY2(!lines.last().contains(code + QLatin1Char(':')), qPrintable(lines.last()));
}

// The connection window tried on a port where nothing listens.
void TestChineseTexts::connectionWindowSaysWhy()
{
    Messages::install(nullptr);
    // Port 1 on the local host refuses at once, so the test does not wait for a time-out.
    TFrm_OpenDatabase window(QStringLiteral("postgresql://clerk@127.0.0.1:1/kehu"));
    window.resize(window.sizeHint());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.findChild<QRadioButton *>(QStringLiteral("RB_Server"))->isChecked(), true);
    QString text;
    QString title;
    whenModal([&] { window.findChild<QPushButton *>(QStringLiteral("Btn_Test"))->click(); },
              [&](QWidget *dialog) {
                  auto *box = qobject_cast<QMessageBox *>(dialog);
                  QVERIFY(box);
                  text = box->text();
                  title = box->windowTitle();
                  saveShot(box, QStringLiteral("server_connection_failed.png"));
              });
    saveShot(&window, QStringLiteral("server_connection_window.png"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Three lines: the window's own headline, the report line, and the server's answer.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("连接失败!"));
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("无法连接数据库服务器 "))
                 && lines.at(1).endsWith(ConnectFailure::explanation(ConnectFailure::Reason::Unreachable)),
             qPrintable(lines.at(1)));
    // The refusal comes from the client library itself, so the answer keeps its English wording,
    // which is expected here.
    QVERIFY2(lines.at(2).startsWith(QStringLiteral("服务器的回答: ")) && lines.at(2).contains(QStringLiteral("Connection refused")),
             qPrintable(lines.at(2)));
}

void TestChineseTexts::serverRefusals_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<ConnectFailure::Reason>("reason");
    // An empty cell keeps that part of KEHU_TEST_PG_URI; each row changes only the database or
    // only the user.
    QTest::newRow("no such database") << QStringLiteral("kehu_nosuchdb") << QString() << ConnectFailure::Reason::NoDatabase;
    QTest::newRow("unknown user") << QString() << QStringLiteral("kehu_nobody") << ConnectFailure::Reason::Login;
}

// The same refusals from a real server (KEHU_TEST_PG_URI), as the window and kehu-cli show them.
void TestChineseTexts::serverRefusals()
{
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(ConnectFailure::Reason, reason);
    const QString uri = qEnvironmentVariable("KEHU_TEST_PG_URI");
    if (uri.isEmpty())
        QSKIP("KEHU_TEST_PG_URI not set: no test server");
    // Only one part of the working address is replaced, so the server gets that far before it
    // refuses.
    auto address = ServerDatabase::Address::fromUri(uri);
    if (!database.isEmpty())
        address.database = database;
    if (!user.isEmpty())
        address.user = user;
    try {
        Connection::open(address.uri());
        QFAIL("the server let the connection in");
    } catch (const DbError &error) {
        QCOMPARE(error.kind(), DbError::Kind::CannotOpen);
        const QStringList lines = error.text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.first().endsWith(ConnectFailure::explanation(reason)), qPrintable(error.text()));
        // One of the two columns is empty, so database + user is the name that was set. For
        // example, "kehu_nosuchdb" + "" checks that the server's answer names the missing
        // database.
        QVERIFY2(lines.last().startsWith(QStringLiteral("服务器的回答: ")) && lines.last().contains(database + user),
                 qPrintable(lines.last()));
        QVERIFY(!lines.last().contains(QStringLiteral("LOCATION")));
    }
}

void TestChineseTexts::longTextOfALockedInput_data()
{
    const QString longText = QStringLiteral("/home/张三/文档/客户管理系统/数据库备份/北京华信科技股份有限公司第二分公司/Custom.mdb");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("ownTip");
    QTest::addColumn<QString>("tip");
    // The expected tip is the whole text; an empty "tip" means no tip may show.
    QTest::newRow("disabled, cut off") << longText << false << false << QString() << longText;
    QTest::newRow("read-only, cut off") << longText << true << true << QString() << longText;
    QTest::newRow("disabled, fits") << QStringLiteral("短") << false << false << QString() << QString();
    QTest::newRow("editable: scrolls itself") << longText << true << false << QString() << QString();
    QTest::newRow("its own tip wins") << longText << false << false << QStringLiteral("数据库文件") << QStringLiteral("数据库文件");
}

// A disabled or read-only input too narrow for its text shows the text whole as its tip.
void TestChineseTexts::longTextOfALockedInput()
{
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(bool, readOnly);
    QFETCH(QString, ownTip);
    QFETCH(QString, tip);
    LongTextTips::install();
    // A tip left over from the previous row could otherwise pass or fail this row; the check is
    // retried until it is gone.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());

    QWidget window;
    auto *edit = new QLineEdit(text, &window);
    (new QVBoxLayout(&window))->addWidget(edit);
    // A width of 160 pixels is too narrow for the long path but wide enough for the single
    // character of the "fits" row.
    edit->setFixedWidth(160);
    edit->setEnabled(enabled);
    edit->setReadOnly(readOnly);
    edit->setToolTip(ownTip);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint at = edit->rect().center();
    // A synthetic ToolTip help event at the centre of the field stands for the mouse resting on
    // it, so the test does not wait for the hover delay.
    QHelpEvent help(QEvent::ToolTip, at, edit->mapToGlobal(at));
    QApplication::sendEvent(edit, &help);
    if (tip.isEmpty()) {
        // Either no tip shows or it is empty. In the editable row the operator can scroll through
        // the text instead.
        QVERIFY(!QToolTip::isVisible() || QToolTip::text().isEmpty());
    } else {
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tip);
    }
}

// Creates the QApplication that the widgets need and runs every slot in declaration order.
QTEST_MAIN(TestChineseTexts)
#include "tst_chinesetexts.moc"
