#include "Maintenance.h"
#include "SchemaCheck.h"
#include "store/Today.h"
#include "store/Connection.h"
#include "store/DatabaseKey.h"
#include "store/CopyFileLZ.h"
#include "store/DbError.h"
#include "store/ProgramDir.h"
#include "store/Schema.h"
#include "store/ServerDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <QSet>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <system_error>
#include <QStringList>

namespace Maintenance {

QString checkDatabaseFile(const QString &path, const QByteArray &key)
{
    try {
        auto connection = Connection::openReadOnly(path, key);
        const QStringList problems = connection->integrityProblems();
        if (!problems.isEmpty())
            return QStringLiteral("数据库文件已损坏: %1").arg(problems.mid(0, 3).join(QLatin1String("; ")));
        // A sound file may still lack what the program needs, or carry a trigger or view
        // of someone else's that would run with every change.
        const SchemaCheck::Differences differences = SchemaCheck::compare(*connection);
        if (!differences.acceptable())
            return SchemaCheck::refusalText(differences);
        return {};
    } catch (const DbError &error) {
        return error.text();
    }
}

bool compactFile(const QString &path, int busyTimeoutMs)
{
    try {
        auto connection = Connection::open(path, {}, busyTimeoutMs);
        connection->compact();
        return connection->integrityProblems().isEmpty();
    } catch (const DbError &) {
        return false;
    }
}

bool inUse(const QString &path, int busyTimeoutMs)
{
    if (!Connection::isServerLocation(path) && !QFileInfo::exists(path))
        return false;
    try {
        auto connection = Connection::open(path, {}, busyTimeoutMs);
        connection->lockExclusively();
        return false;
    } catch (const DbError &error) {
        return error.kind() == DbError::Kind::Busy;
    }
}

namespace {
int programTableCount()
{
    QSet<QString> tables;
    for (const auto &column : Schema::declaredColumns())
        tables.insert(column.table.toLower());
    return int(tables.size());
}
} // namespace

namespace {

// A temporary file beside the target, so that renaming it into place stays on one disk;
// named after the target, so that what an interrupted run left is found again.
QString temporaryPrefix(const QString &target, const char *purpose)
{
    const QFileInfo file(target);
    return file.absolutePath() + QStringLiteral("/.~%1-%2-").arg(QLatin1String(purpose), file.fileName());
}

QString temporaryBeside(const QString &target, const char *purpose)
{
    return temporaryPrefix(target, purpose) + QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".tmp");
}

// Removes the copies a run killed before its rename left behind. Only while holding the
// database's write lock: no other run can be writing one then.
void removeLeftCopies(const QString &target, const char *purpose)
{
    const QFileInfo prefix(temporaryPrefix(target, purpose));
    QDir folder(prefix.absolutePath());
    const QStringList left = folder.entryList({prefix.fileName() + QStringLiteral("*")}, QDir::Files | QDir::Hidden);
    for (const QString &name : left)
        QFile::remove(folder.filePath(name));
}

void removeTemporary(const QString &temporary)
{
    QFile::remove(temporary);
    QFile::remove(temporary + QStringLiteral("-journal"));
}

// Re-keys a private copy and proves it: the copy must open with the new key alone and
// pass the integrity check before it may take the database's place.
void rekeyCopy(const QString &copy, const QByteArray &fromKey, const QByteArray &toKey)
{
    Connection::open(copy, fromKey)->rekey(toKey);
    auto check = Connection::openReadOnly(copy, toKey);
    const QStringList problems = check->integrityProblems();
    if (!problems.isEmpty())
        throw DbError(QStringLiteral("更改密码后的数据库未通过检查: %1").arg(problems.mid(0, 3).join(QLatin1String("; "))));
}

// Puts a finished file in place of the target in one step, its bytes and the folder's
// entry on disk before the call returns.
void renameIntoPlace(const QString &temporary, const QString &target)
{
    const auto sync = [](const QString &path, int flags) {
        const int fd = ::open(QFile::encodeName(path).constData(), flags);
        const bool ok = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        return ok;
    };
    if (!sync(temporary, O_RDONLY))
        throw DbError(QStringLiteral("无法写入文件 \"%1\"。").arg(QDir::toNativeSeparators(temporary)));
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(), QFile::encodeName(target).toStdString(), error);
    if (error)
        throw DbError(QStringLiteral("无法写入文件 \"%1\": %2")
                          .arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(error.message())),
                      DbError::Kind::CannotOpen);
    sync(QFileInfo(target).absolutePath(), O_RDONLY | O_DIRECTORY);
}

} // namespace

QString backupName(const QDate &day)
{
    return QStringLiteral("Custom_bak") + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".mdb");
}

QString backupInto(const QString &database, const QString &folder, const std::function<bool(int, int)> &progress,
                   const QDate &day, bool check)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw DbError(QStringLiteral("无法使用文件夹 \"%1\"。").arg(QDir::toNativeSeparators(folder)),
                      DbError::Kind::CannotOpen);
    const QString target = QDir(folder).filePath(backupName(day.isValid() ? day : Today::date()));
    const QString temporary = QDir(folder).filePath(QStringLiteral(".~backup-%1.tmp").arg(QDateTime::currentMSecsSinceEpoch()));
    QByteArray key;
    try {
        bool finished = true;
        if (Connection::isServerLocation(database)) {
            // A server's data goes into a new file of the program, table by table.
            int tables = 0;
            QString lastTable;
            try {
                ServerDatabase::copy(database, temporary, false, [&](const QString &table, qint64) {
                    if (table != lastTable) {
                        lastTable = table;
                        ++tables;
                    }
                    return !progress || progress(tables - 1, programTableCount());
                });
            } catch (const DbError &error) {
                if (error.text() != QLatin1String("已取消"))
                    throw;
                finished = false;
            }
            if (finished && progress)
                progress(programTableCount(), programTableCount());
        } else {
            auto source = Connection::open(database);
            finished = source->backupTo(temporary, progress);
            // The copy keeps the database's key.
            key = source->key();
        }
        if (!finished) {
            QFile::remove(temporary);
            return {};
        }
        if (check) {
            const QString problem = checkDatabaseFile(temporary, key);
            if (!problem.isEmpty())
                throw DbError(QStringLiteral("备份文件未通过检查: ") + problem);
        }
        renameIntoPlace(temporary, target);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    return target;
}

QStringList backupsIn(const QString &folder)
{
    static const QRegularExpression name(QStringLiteral("^Custom_bak(\\d{4}-\\d{2}-\\d{2})\\.mdb$"));
    QStringList found;
    const QStringList files = QDir(folder).entryList({QStringLiteral("Custom_bak*.mdb")}, QDir::Files);
    for (const QString &file : files) {
        const QRegularExpressionMatch match = name.match(file);
        if (match.hasMatch() && QDate::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd")).isValid())
            found.append(file);
    }
    // The day is written year first, so the names sort as the days do.
    std::sort(found.begin(), found.end(), std::greater<QString>());
    return found;
}

QStringList keepNewest(const QString &folder, int keep, const QString &fresh)
{
    QStringList removed;
    if (keep < 1)
        return removed;
    const QString freshName = fresh.isEmpty() ? QString() : QFileInfo(fresh).fileName();
    QStringList older = backupsIn(folder);
    int kept = 0;
    if (older.removeAll(freshName) > 0)
        ++kept;
    for (const QString &file : std::as_const(older)) {
        if (kept < keep) {
            ++kept;
            continue;
        }
        if (QFile::remove(QDir(folder).filePath(file)))
            removed.append(file);
    }
    return removed;
}

RotatedBackup backupAndKeepNewest(const QString &database, const QString &folder, const QDate &day, int keep,
                                  const std::function<bool(int, int)> &progress)
{
    RotatedBackup result;
    result.path = backupInto(database, folder, progress, day, true);
    if (!result.path.isEmpty())
        result.removed = keepNewest(QDir::cleanPath(folder), keep, result.path);
    return result;
}

QString safetyCopyPath(const QString &database)
{
    // A server's data is kept in the program's database folder.
    const QString folder = Connection::isServerLocation(database) ? ProgramDir::databaseFolder()
                                                                   : QFileInfo(database).absolutePath();
    return folder + QStringLiteral("/Custom_恢复前")
           + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hhmmss")) + QStringLiteral(".mdb");
}

QByteArray knownKeyOf(const QString &backup, const QString &database)
{
    QList<QByteArray> candidates;
    if (!Connection::isServerLocation(database))
        candidates.append(DatabaseKey::forFile(database));
    if (!candidates.contains(DatabaseKey::defaultKey()))
        candidates.append(DatabaseKey::defaultKey());
    for (const QByteArray &key : candidates)
        if (opensWith(backup, key))
            return key;
    return {};
}

bool opensWith(const QString &path, const QByteArray &key)
{
    try {
        Connection::openReadOnly(path, key);
        return true;
    } catch (const DbError &error) {
        return error.kind() != DbError::Kind::WrongKey;
    }
}

QString restoreRefusal(const QString &selected, const QString &database, const QByteArray &key)
{
    if (!Connection::isServerLocation(database)
        && QFileInfo(selected).canonicalFilePath() == QFileInfo(database).canonicalFilePath())
        return QStringLiteral("所选文件就是当前的数据库文件。");
    const QString problem = checkDatabaseFile(selected, key);
    return problem.isEmpty() ? problem : QStringLiteral("所选文件不是本系统可用的数据库: ") + problem;
}


void changeKey(const QString &database, const QByteArray &newKey)
{
    if (Connection::isServerLocation(database))
        throw DbError(QStringLiteral("服务器上的数据库不用加密密码。"));
    const QByteArray key = DatabaseKey::orDefault(newKey);
    if (inUse(database))
        throw DbError(QStringLiteral("数据库正被其他程序使用,请先关闭其他程序。"), DbError::Kind::Busy);
    // Holding the write lock from the copy to the rename lets nobody commit a change
    // that would then be left behind in the old file.
    auto writeLock = Connection::open(database);
    const QByteArray oldKey = writeLock->key();
    writeLock->begin();
    removeLeftCopies(database, "rekey");
    const QString temporary = temporaryBeside(database, "rekey");
    try {
        Connection::openReadOnly(database, oldKey)->backupTo(temporary);
        rekeyCopy(temporary, oldKey, key);
        renameIntoPlace(temporary, database);
    } catch (...) {
        removeTemporary(temporary);
        writeLock->rollback();
        throw;
    }
    writeLock->rollback();
    DatabaseKey::remember(database, key);
}

void replaceDatabase(const QString &selected, const QString &database, const QString &safety,
                     const QByteArray &selectedKey)
{
    if (inUse(database))
        throw DbError(QStringLiteral("数据库正被其他程序使用,请先关闭其他程序。"), DbError::Kind::Busy);
    if (Connection::isServerLocation(database)) {
        // The server's data first goes whole into the safety file; then the selected
        // file's rows replace the server's in one transaction.
        ServerDatabase::copy(database, safety, false);
        ServerDatabase::copy(selected, database, true);
        return;
    }
    const QByteArray fromKey = DatabaseKey::orDefault(selectedKey);
    const QByteArray ownKey = DatabaseKey::forFile(database);
    try {
        if (QFileInfo::exists(database))
            CopyFileLZ(database, safety);
        if (fromKey == ownKey) {
            CopyFileLZ(selected, database);
            return;
        }
        // A backup of another key takes the database's key before it takes its place.
        const QString temporary = temporaryBeside(database, "restore");
        try {
            CopyFileLZ(selected, temporary);
            rekeyCopy(temporary, fromKey, ownKey);
            renameIntoPlace(temporary, database);
        } catch (...) {
            removeTemporary(temporary);
            throw;
        }
    } catch (const FileCopyError &error) {
        throw DbError(error.text());
    }
}

} // namespace Maintenance
