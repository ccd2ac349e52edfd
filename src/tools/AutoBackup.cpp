#include "AutoBackup.h"
#include "TFrm_Backup.h"
#include "store/Today.h"
#include "store/DbError.h"
#include "store/IniSettings.h"
#include "store/SettingKeys.h"
#include "store/queries/Maintenance.h"
#include "ui/Messages.h"
#include "ui/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <exception>
#include <signal.h>

namespace {

QString iso(const QDate &day)
{
    return day.toString(Qt::ISODate);
}

QDate fromIso(const QString &text)
{
    return QDate::fromString(text.section(QLatin1Char(' '), 0, 0), Qt::ISODate);
}

// [AutoBackup] Running: the day and the process that backs up, so that a second copy of
// the program started meanwhile tells a backup under way from one a killed run left.
QString runningMark(const QDate &day)
{
    return iso(day) + QLatin1Char(' ') + QString::number(QCoreApplication::applicationPid());
}

// True when the mark's process lives and runs this program: a process id a killed run
// left behind and another process now has does not count.
bool runningElsewhere(const QString &mark)
{
    bool number = false;
    const qint64 pid = mark.section(QLatin1Char(' '), 1, 1).toLongLong(&number);
    if (!number || pid <= 0 || pid == QCoreApplication::applicationPid())
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
    return !program.isEmpty() && program == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
}

} // namespace

AutoBackup::AutoBackup(Session *session, QObject *parent)
    : QObject(parent), m_session(session), m_stop(std::make_shared<std::atomic_bool>(false))
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &AutoBackup::ended);
}

AutoBackup::~AutoBackup()
{
    if (!isRunning())
        return;
    // The partial copy is removed; [AutoBackup] Running stays, so the next start says the
    // backup did not finish. A backup that finished meanwhile is recorded as any other.
    m_stop->store(true);
    m_watcher.waitForFinished();
    const Outcome outcome = m_watcher.result();
    if (outcome.path.isEmpty())
        return;
    try {
        IniSettings &ini = m_session->settings();
        Setting::AutoBackupRunning.write(ini, QString());
        Setting::AutoBackupDay.write(ini, iso(m_day));
        recordGood(ini, m_day, outcome.path);
    } catch (const DbError &) {
        // Nothing can be said any more; the next start backs up again.
    }
}

bool AutoBackup::isRunning() const
{
    return m_watcher.isRunning();
}

QString AutoBackup::runningText()
{
    return QStringLiteral("正在自动备份数据库…");
}

QString AutoBackup::doneText(const QString &path)
{
    return QStringLiteral("自动备份成功: ") + QDir::toNativeSeparators(path);
}

QString AutoBackup::failedText(const QString &why)
{
    QString line = why;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("自动备份失败: ") + line;
}

QString AutoBackup::failedBeforeText(const QDate &day, const QString &why)
{
    return QStringLiteral("上次自动备份(%1)失败:\n%2\n\n请检查备份文件夹,或在\"数据库备份\"窗口中手动备份。")
        .arg(iso(day), why);
}

QString AutoBackup::cutShortText()
{
    return QStringLiteral("程序在备份完成前关闭,没有写成备份。");
}

QString AutoBackup::lastGoodLine(const IniSettings &settings, const QDate &today)
{
    const QDate day = fromIso(Setting::LastGoodBackupDay.read(settings));
    const QString line = QStringLiteral("最近一次成功备份: ");
    if (!day.isValid())
        return line + QStringLiteral("没有");
    const qint64 age = day.daysTo(today);
    if (age < 0) // the clock was put back since
        return line + iso(day);
    return line + iso(day)
           + (age == 0 ? QStringLiteral(" (今天)") : QStringLiteral(" (%1 天前)").arg(age));
}

void AutoBackup::recordGood(IniSettings &settings, const QDate &day, const QString &path)
{
    Setting::LastGoodBackupDay.write(settings, iso(day));
    Setting::LastGoodBackupFile.write(settings, QDir::cleanPath(path));
}

bool AutoBackup::atStart()
{
    try {
        return start();
    } catch (const DbError &error) {
        // Config.ini cannot be written: no day can be kept, so no backup is started.
        m_session->setStatusPanel(StatusPanelNumber, failedText(error.text()));
        return false;
    }
}

bool AutoBackup::start()
{
    IniSettings &ini = m_session->settings();
    // What the last run left unsaid is read first and said once the day's backup runs, so
    // that the message does not hold the backup up.
    QDate failedDay = fromIso(Setting::AutoBackupFailureDay.read(ini));
    QString failure = Setting::AutoBackupFailure.read(ini);
    const QString running = Setting::AutoBackupRunning.read(ini);
    const QDate today = Today::date();
    // Another copy of the program is making today's backup now: nothing to say or to do.
    if (runningElsewhere(running) && fromIso(running) == today)
        return false;
    const QDate cutShort = fromIso(running);
    if (cutShort.isValid() && (failure.isEmpty() || !failedDay.isValid() || cutShort >= failedDay)) {
        failedDay = cutShort;
        failure = cutShortText();
    }
    Setting::AutoBackupFailure.write(ini, QString());
    Setting::AutoBackupFailureDay.write(ini, QString());
    Setting::AutoBackupRunning.write(ini, QString());

    const bool due = Setting::AutoBackupEnabled.read(ini) != 0 && Setting::AutoBackupDay.read(ini) != iso(today);
    if (due) {
        m_day = today;
        m_stop->store(false);
        Setting::AutoBackupRunning.write(ini, runningMark(today));
        m_session->setStatusPanel(StatusPanelNumber, runningText());
        const QString database = TFrm_Backup::databaseOf(m_session);
        const QString folder = TFrm_Backup::rememberedFolder(ini);
        const int keep = std::max(1, Setting::AutoBackupKeep.read(ini));
        const std::shared_ptr<std::atomic_bool> stop = m_stop;
        // The worker sees only these copies: its own connection, no widget, no settings.
        m_watcher.setFuture(QtConcurrent::run([database, folder, today, keep, stop]() -> Outcome {
            try {
                const Maintenance::RotatedBackup done = Maintenance::backupAndKeepNewest(
                    database, folder, today, keep, [stop](int, int) { return !stop->load(); });
                if (done.path.isEmpty())
                    return {QString(), cutShortText()};
                return {done.path, QString()};
            } catch (const DbError &error) {
                return {QString(), error.text()};
            } catch (const std::exception &error) {
                return {QString(), QString::fromLocal8Bit(error.what())};
            }
        }));
    }
    if (!failure.isEmpty())
        Messages::box(m_session->dialogParent(), failedBeforeText(failedDay, failure), QStringLiteral("警告"),
                      Msg::Icon::Information);
    return due;
}

void AutoBackup::ended()
{
    const Outcome outcome = m_watcher.result();
    m_session->setStatusPanel(StatusPanelNumber,
                              outcome.path.isEmpty() ? failedText(outcome.problem) : doneText(outcome.path));
    IniSettings &ini = m_session->settings();
    try {
        Setting::AutoBackupRunning.write(ini, QString());
        if (outcome.path.isEmpty()) {
            Setting::AutoBackupFailure.write(ini, outcome.problem);
            Setting::AutoBackupFailureDay.write(ini, iso(m_day));
        } else {
            Setting::AutoBackupDay.write(ini, iso(m_day));
            recordGood(ini, m_day, outcome.path);
        }
    } catch (const DbError &error) {
        // Settings that cannot be written: the status bar keeps saying it; the next start
        // backs up again.
        m_session->setStatusPanel(StatusPanelNumber, m_session->statusPanel(StatusPanelNumber) + QStringLiteral("; ")
                                                         + error.text());
    }
    emit finished(outcome.path, outcome.problem);
}
