#pragma once

#include <QDate>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

class IniSettings;
class Session;

// The daily automatic backup ([AutoBackup] Enabled, on unless switched off in the backup
// window). At the program's first start of a day (Today::date()) it copies the database
// in the background into the backup window's folder as Custom_bakyyyy-MM-dd.mdb, on a
// connection of its own (or, on a server, as a copy into a file), checks the copy as a
// restore would, and only then removes the backups beyond the newest [AutoBackup] Keep.
// The window stays usable meanwhile; nothing here touches a widget off the window thread.
//
// Nothing goes unsaid: the status bar (panel StatusPanelNumber) says at once that the
// backup succeeded or why it failed, and a failure, or a backup the program's end cut
// short, is said again in a message at the next start. A day whose backup failed is
// tried again at the next start.
class AutoBackup : public QObject
{
    Q_OBJECT
public:
    // The status bar's panel for what the automatic backup says.
    static constexpr int StatusPanelNumber = 3;

    explicit AutoBackup(Session *session, QObject *parent = nullptr);
    // A backup still running is stopped (its partial copy removed) and waited for; the
    // next start says it did not finish.
    ~AutoBackup() override;

    // At start, after the main window shows: says what the last run left unsaid, then
    // starts the day's backup when one is due. True when a backup was started.
    bool atStart();
    bool isRunning() const;

    // What the backup window and the status bar say.
    static QString runningText();
    static QString doneText(const QString &path);
    static QString failedText(const QString &why);
    // The message at the next start: the day of the failure and why.
    static QString failedBeforeText(const QDate &day, const QString &why);
    // Why a backup the program's end cut short did not happen.
    static QString cutShortText();
    // "最近一次成功备份: 2026-12-10 (3 天前)", or that there is none yet.
    static QString lastGoodLine(const IniSettings &settings, const QDate &today);
    // Remembers a backup that was written and checked (by this or by the backup window).
    static void recordGood(IniSettings &settings, const QDate &day, const QString &path);

signals:
    // The backup ended: path written (empty on failure) and the failure's text.
    void finished(const QString &path, const QString &problem);

private:
    struct Outcome
    {
        QString path;
        QString problem;
    };
    bool start();
    void ended();

    Session *m_session;
    QDate m_day;
    std::shared_ptr<std::atomic_bool> m_stop;
    QFutureWatcher<Outcome> m_watcher;
};
