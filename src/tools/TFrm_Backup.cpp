/*
 * Implements the backup window: picking a folder, listing its .mdb files, backing up into it and
 * restoring from it. The folder is held only in directoryEdit. setFolder is the single route that
 * writes it, selects the matching place in driveCombo (or none) and refreshes the list. Backup and
 * restore both work on database(), which is the server database or the local program file, not
 * some other local file that happens to be open. Restore closes the child windows and the
 * connection, replaces the file and reconnects to the same path and mode. done() saves the place,
 * the folder and the automatic-backup settings on every kind of close.
 */
#include "TFrm_Backup.h"
#include "ui_TFrm_Backup.h"
#include "store/Connection.h"
#include "AutoBackup.h"
#include "DataToolCommands.h"
#include "store/Today.h"
#include "store/IniSettings.h"
#include "ui/Session.h"
#include "store/DatabaseKey.h"
#include "store/DbError.h"
#include "store/ProgramDir.h"
#include "store/SettingKeys.h"
#include "store/queries/Maintenance.h"
#include "ui/DatabaseKeyPrompt.h"
#include "ui/Messages.h"
#include "ui/Platform.h"
#include "ui/Session.h"
#include "ui/WaitCursor.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStorageInfo>
#include <filesystem>
#include <system_error>

namespace {

// folder() converts back with fromNativeSeparators, so the text round-trips between display and
// use.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

TFrm_Backup::TFrm_Backup(Session *session, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrm_Backup>()), m_session(session), m_places(places())
{
    ui->setupUi(this);
    // Only the first two places get captions; the mounted volumes that follow show their path
    // alone.
    const QStringList captions = {QStringLiteral("个人备份文件夹"), QStringLiteral("程序数据库文件夹")};
    for (int i = 0; i < m_places.size(); ++i)
        ui->driveCombo->addItem(i < captions.size() ? captions.at(i) + QStringLiteral("  ") + shown(m_places.at(i))
                                                        : shown(m_places.at(i)));

    IniSettings &ini = session->settings();
    const int drive = Setting::BackupDrive.read(ini);
    setFolder(rememberedFolder(ini));
    // setFolder keeps the last place whose path text matches. The remembered index wins instead
    // when it is in range and QDir finds it to be the same directory.
    if (drive >= 0 && drive < m_places.size() && QDir(m_places.at(drive)) == QDir(folder()))
        ui->driveCombo->setCurrentIndex(drive);
    ui->autoBackupCheck->setChecked(Setting::AutoBackupEnabled.read(ini) != 0);
    ui->keepSpin->setValue(Setting::AutoBackupKeep.read(ini));
    showLastBackup();

    // activated fires only on a user's choice, not on setCurrentIndex, so setFolder's own index
    // change does not call placeChosen again.
    connect(ui->driveCombo, &QComboBox::activated, this, &TFrm_Backup::placeChosen);
    // Re-applies the typed text so that it is cleaned, its place is matched and the list is
    // refreshed.
    connect(ui->directoryEdit, &QLineEdit::editingFinished, this, [this] { setFolder(folder()); });
    connect(ui->Btn_Browse, &QPushButton::clicked, this, [this] {
        const QString chosen = Platform::folderName(this, QStringLiteral("选择备份文件夹"), folder());
        if (!chosen.isEmpty())
            setFolder(chosen);
    });
    connect(ui->Btn_Back, &QPushButton::clicked, this, [this] { backup(); });
    connect(ui->Btn_Store, &QPushButton::clicked, this, [this] { restore(); });
    connect(ui->Btn_Close, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_Backup::~TFrm_Backup() = default;

// The first two entries are always the backup folder and the database folder. Valid, ready,
// writable volumes follow when their root is / or lies under /media/, /mnt/ or /run/media/, and no
// path is added twice. For example, a stick at /media/user/STICK is added, while /boot is not.
QStringList TFrm_Backup::places()
{
    QStringList list = {ProgramDir::backupFolder(), ProgramDir::databaseFolder()};
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || volume.isReadOnly())
            continue;
        const QString root = volume.rootPath();
        // Only places a user keeps files on: the root, home and removable media.
        if ((root == QLatin1String("/") || root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/mnt/"))
             || root.startsWith(QLatin1String("/run/media/"))) && !list.contains(root))
            list.append(root);
    }
    return list;
}

QString TFrm_Backup::databaseFile()
{
    return ProgramDir::databaseFile();
}

QString TFrm_Backup::database() const
{
    return databaseOf(m_session);
}

// When not on a server, this is always ProgramDir::databaseFile, even if the program has another
// local file open.
QString TFrm_Backup::databaseOf(Session *session)
{
    const QString current = session->database().databasePath();
    return Connection::isServerLocation(current) ? current : databaseFile();
}

// The stored directory is used first, after cleaning. Otherwise the Drive index is used, with an
// out-of-range index falling back to place 0; for example, Drive 5 with three places gives the
// backup folder.
QString TFrm_Backup::rememberedFolder(const IniSettings &settings)
{
    const QString directory = Setting::BackupDirectory.read(settings);
    if (!directory.isEmpty())
        return QDir::cleanPath(QDir::fromNativeSeparators(directory));
    const QStringList list = places();
    const int drive = Setting::BackupDrive.read(settings);
    return list.value(drive >= 0 && drive < list.size() ? drive : 0);
}

void TFrm_Backup::showLastBackup()
{
    ui->lastBackupLabel->setText(AutoBackup::lastGoodLine(m_session->settings(), Today::date()));
}

QString TFrm_Backup::backupName(const QDate &day)
{
    return Maintenance::backupName(day);
}

QString TFrm_Backup::folder() const
{
    return QDir::fromNativeSeparators(ui->directoryEdit->text().trimmed());
}

void TFrm_Backup::setFolder(const QString &path)
{
    ui->directoryEdit->setText(shown(QDir::cleanPath(path)));
    // Stays -1 when no place matches, and setCurrentIndex(-1) then shows no place. Later matches
    // overwrite earlier ones.
    int place = -1;
    for (int i = 0; i < m_places.size(); ++i)
        if (QDir::cleanPath(m_places.at(i)) == QDir::cleanPath(path))
            place = i;
    ui->driveCombo->setCurrentIndex(place);
    refreshFiles();
}

void TFrm_Backup::placeChosen(int index)
{
    if (index >= 0 && index < m_places.size())
        setFolder(m_places.at(index));
}

// Keeps the selected name across the refresh when that file is still listed. An empty folder text
// leaves the list empty.
void TFrm_Backup::refreshFiles()
{
    const QString selected = ui->backupFileList->currentItem() ? ui->backupFileList->currentItem()->text() : QString();
    ui->backupFileList->clear();
    const QString path = folder();
    if (path.isEmpty())
        return;
    QDir dir(path);
    dir.setNameFilters({QStringLiteral("*.mdb")});
    // The name filter ignores case: Custom.MDB is listed too.
    dir.setFilter(QDir::Files | QDir::Readable);
    dir.setSorting(QDir::Name);
    ui->backupFileList->addItems(dir.entryList());
    const auto found = ui->backupFileList->findItems(selected, Qt::MatchExactly);
    if (!found.isEmpty())
        ui->backupFileList->setCurrentItem(found.first());
}

// Returns the written path, or an empty string when the folder is unusable, the user cancels, or
// the backup fails. mkpath creates a missing folder and succeeds when it already exists.
QString TFrm_Backup::backup()
{
    const QString directory = folder();
    const QString failed = QStringLiteral("备份失败!");
    if (directory.isEmpty() || !QDir().mkpath(directory)) {
        Messages::box(this, failed + QStringLiteral("\n无法使用文件夹 \"%1\"。").arg(shown(directory)), QStringLiteral("警告"),
                      Msg::Icon::Information);
        return {};
    }
    QString target, problem;
    {
        QProgressDialog bar(QStringLiteral("正在备份数据库…"), QStringLiteral("取消"), 0, 100, this);
        bar.setObjectName(QStringLiteral("BackupProgress"));
        bar.setWindowTitle(QStringLiteral("数据备份"));
        bar.setWindowModality(Qt::WindowModal);
        bar.setMinimumDuration(500);
        WaitCursor wait;
        try {
            // The callback's false return asks for cancellation. A total of 0 is raised to 1,
            // because a 0..0 range would turn the bar into a busy indicator, and done is clamped
            // to that maximum; for example, done=5, total=0 gives max 1, value 1.
            target = Maintenance::backupInto(
                database(), directory,
                [&bar](int done, int total) {
                    bar.setMaximum(std::max(total, 1));
                    bar.setValue(std::min(done, std::max(total, 1)));
                    return !bar.wasCanceled();
                },
                Today::date(), true);
        } catch (const DbError &error) {
            problem = error.text();
        }
    }
    // An empty path with no error text means the user cancelled; that case returns silently, but
    // only after the list has been refreshed.
    const bool stopped = target.isEmpty() && problem.isEmpty();
    refreshFiles();
    if (stopped)
        return {};
    if (!problem.isEmpty()) {
        Messages::box(this, failed + QLatin1Char('\n') + problem, QStringLiteral("警告"), Msg::Icon::Information);
        return {};
    }
    // Only a successful backup is recorded as the last good one, dated today, and the label is
    // updated right after.
    AutoBackup::recordGood(m_session->settings(), Today::date(), target);
    showLastBackup();
    Messages::box(this, QStringLiteral("备份成功,文件备份在:") + shown(target), QStringLiteral("成功"), Msg::Icon::Information);
    const auto found = ui->backupFileList->findItems(QFileInfo(target).fileName(), Qt::MatchExactly);
    if (!found.isEmpty())
        ui->backupFileList->setCurrentItem(found.first());
    return target;
}

// Checks run in this order: a selection, not the database itself, the user's confirmation, a key
// if needed, the soundness check, and only then the replacement. Returns true only when the file
// has been replaced.
bool TFrm_Backup::restore()
{
    QListWidgetItem *item = ui->backupFileList->currentItem();
    if (!item) {
        Messages::box(this, QStringLiteral("请选择一个恢复的数据库"), QStringLiteral("提醒"), Msg::Icon::Information);
        return false;
    }
    const QString selected = QDir(folder()).filePath(item->text());
    const QString database = this->database();
    const QString safety = Maintenance::safetyCopyPath(database);
    const QString failed = QStringLiteral("数据恢复失败!");
    const auto refuse = [this, &failed](const QString &why) {
        Messages::box(this, failed + QLatin1Char('\n') + why, QStringLiteral("警告"), Msg::Icon::Information);
        return false;
    };
    // Canonical paths resolve links and relative spellings, so the database cannot be restored
    // onto itself under another name.
    if (QFileInfo(selected).canonicalFilePath() == QFileInfo(database).canonicalFilePath())
        return refuse(Maintenance::restoreRefusal(selected, database));
    if (Messages::box(this,
                      QStringLiteral("恢复将用 \"%1\" 替换数据库 \"%2\"。\n替换前的数据库将另存为 \"%3\"。\n\n您确定要恢复吗?")
                          .arg(shown(selected), shown(database), shown(safety)),
                      QStringLiteral("询问"), Msg::Icon::Question, Msg::Buttons::YesNoDefaultNo) != Msg::Answer::Yes)
        return false;

    // A backup made under another key than the database's own has its key asked for; the
    // restored database then takes the database's own key.
    QByteArray key = Maintenance::knownKeyOf(selected, database);
    // Repeats until a key is found or the file does not look encrypted. A key that fails opensWith
    // leaves key empty, so the prompt comes again with asked set; cancelling ends the restore.
    for (bool asked = false; key.isEmpty() && DatabaseKey::looksEncrypted(selected); asked = true) {
        const std::optional<DatabaseKeyPrompt::Answer> given = DatabaseKeyPrompt::ask(this, selected, asked, false);
        if (!given)
            return false;
        if (Maintenance::opensWith(selected, DatabaseKey::orDefault(given->key)))
            key = DatabaseKey::orDefault(given->key);
    }

    QString problem;
    {
        WaitCursor wait;
        // A non-empty text is the reason the file is refused, checked here with the key that was
        // found.
        problem = Maintenance::restoreRefusal(selected, database, key);
    }
    if (!problem.isEmpty())
        return refuse(problem);

    // Nothing stays open on the old file: child windows close, the connection closes.
    closeChildWindows(m_session);
    DatabaseHost *host = &m_session->database();
    // Path and mode are read before closing, so reconnecting after either outcome returns to the
    // database the program had.
    const QString current = host->databasePath();
    const bool readOnly = host->isReadOnly();
    host->closeConnection();
    bool restored = false;
    {
        WaitCursor wait;
        try {
            Maintenance::replaceDatabase(selected, database, safety, key);
            restored = true;
        } catch (const DbError &error) {
            problem = error.text();
        }
    }
    try {
        host->switchDatabase(current, readOnly);
    } catch (const DbError &error) {
        Messages::errorReport(this, error.text());
    }
    refreshFiles();
    // Reported only after reconnecting, so the failure message appears with the program working
    // again.
    if (!restored)
        return refuse(problem);
    Messages::box(this, QStringLiteral("数据恢复成功!"), QStringLiteral("警告"), Msg::Icon::Information);
    return true;
}

// Every close path, including Close, Escape and accept, passes through done, so the settings are
// saved however the window ends. A Drive of -1 is saved for a folder of one's own.
void TFrm_Backup::done(int result)
{
    IniSettings &ini = m_session->settings();
    Setting::BackupDrive.write(ini, ui->driveCombo->currentIndex());
    Setting::BackupDirectory.write(ini, folder());
    Setting::AutoBackupEnabled.write(ini, ui->autoBackupCheck->isChecked() ? 1 : 0);
    Setting::AutoBackupKeep.write(ini, ui->keepSpin->value());
    QDialog::done(result);
}
