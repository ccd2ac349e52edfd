#pragma once

#include <QDate>
#include <QString>
#include <functional>

// Whole-file work on a database: the checks a restore makes before it replaces a file.
namespace Maintenance {

// Opens the file read-only with the database password and runs the engine's integrity
// check. An empty text when the file is a sound database of this program; otherwise why
// not, for the operator.
// key: the file's key; empty for the one known for it (DatabaseKey::forFile).
QString checkDatabaseFile(const QString &path, const QByteArray &key = {});

// Compacts the database file in place (Connection::compact) on a connection of its own,
// waiting at most busyTimeoutMs for other programs. Returns false when the file is in use
// or cannot be compacted; the file is then unchanged. Afterwards the file is checked.
bool compactFile(const QString &path, int busyTimeoutMs = 1000);

// True when another program reads or writes the database file now (or it cannot be
// opened at all); a file that does not exist is in use by nobody.
bool inUse(const QString &path, int busyTimeoutMs = 1000);

// The name a backup made on that day has: Custom_bakyyyy-MM-dd.mdb.
QString backupName(const QDate &day);

// Writes a consistent copy of the database (Connection::backupTo) into folder under the
// day's backup name (day: Today::date() when not given): first under a temporary name,
// renamed into place when complete, so an earlier backup of the day is replaced whole or
// not at all. With check, the copy must first pass the checks a restore makes
// (checkDatabaseFile: the engine's integrity check and the schema check); a copy that
// fails them is removed and an earlier backup of the day stays. progress(done, total) may
// return false to stop: then nothing is left behind and an empty text comes back.
// Returns the backup's path. Throws DbError with a text for the operator.
QString backupInto(const QString &database, const QString &folder,
                   const std::function<bool(int done, int total)> &progress = {}, const QDate &day = {},
                   bool check = false);

// The backups in folder (files named Custom_bakyyyy-MM-dd.mdb), the newest day first.
QStringList backupsIn(const QString &folder);
// Removes the backups in folder beyond the newest keep (keep >= 1), never the one named
// fresh (the backup just written, kept whatever day the others carry). Other files are
// left alone. Returns the names removed.
QStringList keepNewest(const QString &folder, int keep, const QString &fresh = {});

// A checked backup followed by the removal of the older ones: only once the new backup
// has passed its check are backups beyond the newest keep removed (keep < 1: none).
struct RotatedBackup
{
    QString path;        // empty: stopped through progress, nothing written or removed
    QStringList removed; // the names of the older backups removed
};
RotatedBackup backupAndKeepNewest(const QString &database, const QString &folder, const QDate &day, int keep,
                                  const std::function<bool(int done, int total)> &progress = {});

// Gives the database file another key (an empty one: the default key). The file is copied
// consistently while no other program may write, the copy is re-keyed, opened with the new
// key and checked, and then renamed into place: interrupted at any moment, the file opens
// with its old key or its new one. Refused while another program uses the file, and for a
// server. Afterwards the new key is the one remembered for the file. Throws DbError with a
// text for the operator; the file is then as it was.
void changeKey(const QString &database, const QByteArray &newKey);

// Where a restore keeps the database it replaces: Custom_恢复前<date_time>.mdb beside it.
QString safetyCopyPath(const QString &database);
// Why the file cannot replace the database (it is the database itself, no database of
// this program, or damaged); an empty text when it can.
// key: the selected file's key, as knownKeyOf or the operator gave it.
QString restoreRefusal(const QString &selected, const QString &database, const QByteArray &key = {});
// The key the program knows that opens a backup: the database's own, else the default.
// Empty when neither does: for a file of ours under another key (DatabaseKey::looksEncrypted)
// the operator is asked for it.
QByteArray knownKeyOf(const QString &backup, const QString &database);
// False only when the key does not open the file (DbError::Kind::WrongKey); a file refused
// for another reason is left to the checks that name it.
bool opensWith(const QString &path, const QByteArray &key);
// Replaces the database with the selected file: the current file is first copied to
// safety, then the selected one is copied over it (each written whole under a temporary
// name and renamed into place). Refused while another program uses the database. Throws
// DbError with a text for the operator; the database is then as it was.
// A backup encrypted with another key (selectedKey) is given the database's own key on the
// way, so the restored database opens as before.
void replaceDatabase(const QString &selected, const QString &database, const QString &safety,
                     const QByteArray &selectedKey = {});

} // namespace Maintenance
