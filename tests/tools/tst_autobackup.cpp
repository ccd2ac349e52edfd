// The daily automatic backup, driven through the days with the clock set by the test: the
// first start of a day writes the day's backup in the background and a later start that
// day does not; older backups go only once the new one has passed its check; a failed
// backup is said at once in the status bar and again at the next start; the backup window
// shows the last good backup with its age and switches the automatic backup.
// On a server database (KEHU_TEST_WINDOWS_ON_SERVER) the same backups are copies into files.
#include "WindowFixture.h"
#include "store/Today.h"
#include "store/Connection.h"
#include "store/SettingKeys.h"
#include "store/queries/Maintenance.h"
#include "tools/AutoBackup.h"
#include "tools/TFrm_Backup.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <unistd.h>

namespace {

QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Every file of the folder, hidden ones (a temporary copy left behind) too, sorted.
QStringList filesIn(const QString &folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    return files;
}

} // namespace

class TestAutoBackup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstStartOfEachDayKeepsTheNewest();
    void newestFailingItsCheckLeavesTheOlder();
    void failureSaidNowAndAtTheNextStart();
    void backupWindowShowsLastGoodBackupAndSwitches();

private:
    struct Start
    {
        bool started = false;
        QString path, problem;
        QString statusWhileRunning;
    };
    // A start of the program on the day: the messages the start shows are answered, the
    // backup it starts is waited for.
    Start startOn(const QDate &day);
    QString statusText() const { return child<QLabel>(f->main.get(), "StatusPanel3")->text(); }
    IniSettings &settings() const { return f->data->settings(); }

    std::unique_ptr<WindowFixture> f;
    std::unique_ptr<QTemporaryDir> scratch;
    QString folder;
    std::unique_ptr<Today::Override> today; // the day the program believes it is
};

void TestAutoBackup::init()
{
    f = std::make_unique<WindowFixture>();
    f->login(QStringLiteral("Admin"), true, 0);
    f->db()->exec(QStringLiteral("insert into custom (CustCode, Company) values (1, '北京华信科技有限公司')"));
    scratch = std::make_unique<QTemporaryDir>();
    folder = QDir::cleanPath(scratch->filePath(QStringLiteral("备份 文件夹")));
    Setting::BackupDirectory.write(settings(), folder);
    today = std::make_unique<Today::Override>(QDate::currentDate());
}

void TestAutoBackup::cleanup()
{
    today.reset();
    f.reset();
    scratch.reset();
}

TestAutoBackup::Start TestAutoBackup::startOn(const QDate &day)
{
    today->set(day);
    Start start;
    AutoBackup backup(f->main.get());
    QSignalSpy ended(&backup, &AutoBackup::finished);
    start.started = backup.atStart();
    if (!start.started)
        return start;
    // The start returns at once; the window is used while the copy is written.
    start.statusWhileRunning = statusText();
    if (ended.isEmpty() && !ended.wait(120000))
        return start;
    start.path = ended.first().at(0).toString();
    start.problem = ended.first().at(1).toString();
    return start;
}

// Five days in a row with [AutoBackup] Keep 3 and no Enabled key (on): each day's first
// start writes a checked backup and says so; a second start that day writes nothing; the
// folder ends with the three newest backups and the office's own files untouched.
void TestAutoBackup::firstStartOfEachDayKeepsTheNewest()
{
    Setting::AutoBackupKeep.write(settings(), 3);
    QVERIFY(QDir().mkpath(folder));
    for (const char *own : {"notes.mdb", "Custom_bak-旧.mdb"})
        QVERIFY(QFile::copy(f->program.databasePath(), QDir(folder).filePath(QString::fromUtf8(own))));

    const QDate first(2026, 12, 1);
    for (int d = 0; d < 5; ++d) {
        const QDate day = first.addDays(d);
        const Start start = startOn(day);
        QVERIFY(start.started);
        QCOMPARE(start.statusWhileRunning, QStringLiteral("正在自动备份数据库…"));
        QCOMPARE(start.problem, QString());
        const QString expected = QDir(folder).filePath(Maintenance::backupName(day));
        QCOMPARE(start.path, expected);
        QCOMPARE(statusText(), QStringLiteral("自动备份成功: ") + QDir::toNativeSeparators(expected));
        QCOMPARE(Maintenance::checkDatabaseFile(expected), QString());

        const QByteArray written = digest(expected);
        f->db()->exec(QStringLiteral("insert into custom (CustCode, Company) values (%1, '后来的客户')").arg(100 + d));
        QVERIFY(!startOn(day).started);
        QCOMPARE(digest(expected), written);
        QCOMPARE(f->messages.shown.size(), 0);
    }
    QCOMPARE(Maintenance::backupsIn(folder),
             (QStringList{"Custom_bak2026-12-05.mdb", "Custom_bak2026-12-04.mdb", "Custom_bak2026-12-03.mdb"}));
    QCOMPARE(filesIn(folder), (QStringList{"Custom_bak-旧.mdb", "Custom_bak2026-12-03.mdb", "Custom_bak2026-12-04.mdb",
                                           "Custom_bak2026-12-05.mdb", "notes.mdb"}));
    // The last backup holds the day's data: the customers added before its start.
    auto last = Connection::openReadOnly(QDir(folder).filePath(QStringLiteral("Custom_bak2026-12-05.mdb")));
    Statement count(*last, QStringLiteral("select count(*) from custom"));
    QVERIFY(count.step());
    QCOMPARE(count.value(0).toInt(), 5);
    QCOMPARE(Setting::LastGoodBackupDay.read(settings()), QStringLiteral("2026-12-05"));
}

// Four older backups and a good one made by hand earlier today, [AutoBackup] Keep 2. The
// database carries a trigger the program does not make, so the day's copy fails the
// restore's schema check: it is not written, the earlier backup of the day stays as it
// was and none of the older ones is removed, and the status bar says why.
void TestAutoBackup::newestFailingItsCheckLeavesTheOlder()
{
    SKIP_ON_SERVER(*f, "a trigger of someone else's is made with the file engine's SQL");
    Setting::AutoBackupKeep.write(settings(), 2);
    const QDate day(2026, 12, 10);
    QVERIFY(QDir().mkpath(folder));
    QMap<QString, QByteArray> before;
    for (int d = 4; d >= 0; --d) {
        const QString path = QDir(folder).filePath(Maintenance::backupName(day.addDays(-d)));
        QVERIFY(QFile::copy(f->program.databasePath(), path));
        before.insert(path, digest(path));
    }
    f->db()->exec(QStringLiteral("create trigger NoteEveryCustomer after insert on custom begin select 1; end"));

    const Start start = startOn(day);
    QVERIFY(start.started);
    QCOMPARE(start.path, QString());
    QVERIFY2(start.problem.startsWith(QStringLiteral("备份文件未通过检查: 数据库结构与本系统不符: "))
                 && start.problem.contains(QStringLiteral("触发器 noteeverycustomer")),
             qPrintable(start.problem));
    QCOMPARE(statusText(), QStringLiteral("自动备份失败: ") + start.problem);
    QCOMPARE(filesIn(folder).size(), 5);
    for (auto kept = before.cbegin(); kept != before.cend(); ++kept)
        QCOMPARE(digest(kept.key()), kept.value());
    QCOMPARE(Setting::AutoBackupDay.read(settings()), QString());
}

// A folder that cannot be made (its parent is a file): the status bar says so at once, the
// next start says it again in a message and tries again, a start after the folder is
// put right says the earlier failure and then backs up, and the start after that is quiet.
// A backup the program's end cut short (the program killed while it ran) is said too.
void TestAutoBackup::failureSaidNowAndAtTheNextStart()
{
    QFile blocker(scratch->filePath(QStringLiteral("文件")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unusable = QDir::cleanPath(scratch->filePath(QStringLiteral("文件/备份")));
    Setting::BackupDirectory.write(settings(), unusable);
    const QString why = QStringLiteral("无法使用文件夹 \"%1\"。").arg(QDir::toNativeSeparators(unusable));
    const QString saidAgain =
        QStringLiteral("上次自动备份(2026-12-01)失败:\n%1\n\n请检查备份文件夹,或在\"数据库备份\"窗口中手动备份。").arg(why);

    Start start = startOn(QDate(2026, 12, 1));
    QVERIFY(start.started);
    QCOMPARE(start.problem, why);
    QCOMPARE(statusText(), QStringLiteral("自动备份失败: ") + why);
    QCOMPARE(f->messages.shown.size(), 0);
    const QString pictures = qEnvironmentVariable("KEHU_SCREENSHOTS");
    if (!pictures.isEmpty()) {
        f->main->resize(1366, 768);
        f->main->show();
        QTest::qWait(50);
        f->main->grab().save(pictures + QStringLiteral("/autobackup_statusbar.png"));
        f->main->hide();
    }

    start = startOn(QDate(2026, 12, 1));
    QVERIFY(start.started); // the day has no backup yet: tried again
    QCOMPARE(f->messages.texts(), QStringList{saidAgain});
    QCOMPARE(f->messages.last().title, QStringLiteral("警告"));
    QCOMPARE(statusText(), QStringLiteral("自动备份失败: ") + why);

    Setting::BackupDirectory.write(settings(), folder);
    start = startOn(QDate(2026, 12, 2));
    QVERIFY(start.started);
    QCOMPARE(start.problem, QString());
    QCOMPARE(f->messages.texts(), (QStringList{saidAgain, saidAgain}));
    QCOMPARE(statusText(), QStringLiteral("自动备份成功: ")
                               + QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("Custom_bak2026-12-02.mdb"))));

    QVERIFY(startOn(QDate(2026, 12, 3)).started);
    QCOMPARE(f->messages.shown.size(), 2);

    // What a run killed during its backup leaves behind.
    Setting::AutoBackupRunning.write(settings(), QStringLiteral("2026-12-04"));
    QVERIFY(startOn(QDate(2026, 12, 5)).started);
    QCOMPARE(f->messages.last().text,
             QStringLiteral("上次自动备份(2026-12-04)失败:\n程序在备份完成前关闭,没有写成备份。\n\n"
                            "请检查备份文件夹,或在\"数据库备份\"窗口中手动备份。"));
    QCOMPARE(f->messages.shown.size(), 3);

    // A second copy of the program, started while another one (this program, still
    // running) makes the day's backup, says nothing and leaves the backup to it.
    QProcess other;
    other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--stand-in-for-a-running-backup")});
    QVERIFY(other.waitForStarted());
    const QString mark = QStringLiteral("2026-12-06 %1").arg(other.processId());
    Setting::AutoBackupRunning.write(settings(), mark);
    QVERIFY(!startOn(QDate(2026, 12, 6)).started);
    QCOMPARE(f->messages.shown.size(), 3);
    // The mark of a process that is gone, or whose id another program has now: a backup
    // cut short, said and made again.
    other.kill();
    other.waitForFinished();
    const QString cutShort = QStringLiteral("上次自动备份(2026-12-06)失败:\n程序在备份完成前关闭");
    for (const QString &left : {mark, QStringLiteral("2026-12-06 %1").arg(::getppid())}) {
        Setting::AutoBackupRunning.write(settings(), left);
        Setting::AutoBackupDay.write(settings(), QString());
        const int said = int(f->messages.shown.size());
        QVERIFY(startOn(QDate(2026, 12, 6)).started);
        QCOMPARE(f->messages.shown.size(), said + 1);
        QVERIFY2(f->messages.last().text.startsWith(cutShort), qPrintable(f->messages.last().text));
    }
}

// The backup window's line: none yet, then the automatic backup's day with its age, then
// today after a backup made in the window. Its tick and count switch the automatic
// backup: switched off, the next day's start backs up nothing.
void TestAutoBackup::backupWindowShowsLastGoodBackupAndSwitches()
{
    today->set(QDate(2026, 12, 10));
    {
        TFrm_Backup window(f->main.get(), f->main.get());
        QCOMPARE(child<QLabel>(&window, "lastBackupLabel")->text(), QStringLiteral("最近一次成功备份: 没有"));
        QVERIFY(child<QCheckBox>(&window, "autoBackupCheck")->isChecked());
        QCOMPARE(child<QSpinBox>(&window, "keepSpin")->value(), 14);
    }
    QVERIFY(startOn(QDate(2026, 12, 10)).started);
    today->set(QDate(2026, 12, 13));
    TFrm_Backup window(f->main.get(), f->main.get());
    window.resize(700, 520);
    window.show();
    auto *line = child<QLabel>(&window, "lastBackupLabel");
    QCOMPARE(line->text(), QStringLiteral("最近一次成功备份: 2026-12-10 (3 天前)"));
    QCOMPARE(QDir::cleanPath(window.folder()), folder);

    const QString dir = qEnvironmentVariable("KEHU_SCREENSHOTS");
    if (!dir.isEmpty()) {
        QTest::qWait(50);
        window.grab().save(dir + (f->server ? QStringLiteral("/autobackup_server.png") : QStringLiteral("/autobackup.png")));
    }

    child<QPushButton>(&window, "Btn_Back")->click();
    QCOMPARE(f->messages.last().text, QStringLiteral("备份成功,文件备份在:")
                                          + QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("Custom_bak2026-12-13.mdb"))));
    QCOMPARE(line->text(), QStringLiteral("最近一次成功备份: 2026-12-13 (今天)"));

    child<QCheckBox>(&window, "autoBackupCheck")->setChecked(false);
    child<QSpinBox>(&window, "keepSpin")->setValue(5);
    child<QPushButton>(&window, "Btn_Close")->click();
    QCOMPARE(Setting::AutoBackupEnabled.read(settings()), 0);
    QCOMPARE(Setting::AutoBackupKeep.read(settings()), 5);
    QVERIFY(!startOn(QDate(2026, 12, 14)).started);
    QCOMPARE(Maintenance::backupsIn(folder), (QStringList{"Custom_bak2026-12-13.mdb", "Custom_bak2026-12-10.mdb"}));
}

// Started with --stand-in-for-a-running-backup, the test program stands for another copy
// of a program that is making the day's backup: it only waits to be ended.
int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--stand-in-for-a-running-backup") == 0) {
        ::sleep(120);
        return 0;
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestAutoBackup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_autobackup.moc"
