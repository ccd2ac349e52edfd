/*
 * Works out where the program reads its delivered files and where it keeps each person's data, and
 * puts the database in place for that person. path() gives the program directory, either the
 * executable's folder or the folder setPath() stored. places() passes it to choose() together with
 * whether this user can write it and the current environment. Every accessor calls places() again,
 * so a setPath() takes effect on the next call. provideDatabase() works only in the personal
 * layout: it copies the delivered template into the data folder once and never over an existing
 * file.
 */
#include "ProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Absolute path set by setPath(); empty means the executable's directory is used.
QString overridden;

QString withSlash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

// An XDG base directory: the variable's value when it is an absolute path, else the
// default under the home folder.
QString baseDirectory(const QString &value, const QString &home, const QString &fallback)
{
    // A relative value counts as unset: with XDG_DATA_HOME=data and home /home/u, the result is
    // /home/u/.local/share.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(home + QLatin1Char('/') + fallback);
}

const QString DeliveredDatabase = QStringLiteral("DataBase/Custom_delivered.mdb");
const QString Database = QStringLiteral("DataBase/Custom.mdb");

} // namespace

QString ProgramDir::path()
{
    return withSlash(overridden.isEmpty() ? QCoreApplication::applicationDirPath() : overridden);
}

void ProgramDir::setPath(const QString &directory)
{
    // A relative directory is made absolute against the working directory at the time of this
    // call, not at later path() calls.
    overridden = directory.isEmpty() ? QString() : QDir(directory).absolutePath();
}

ProgramDir::Environment ProgramDir::Environment::current()
{
    return {QDir::homePath(), qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME")};
}

ProgramDir::Places ProgramDir::choose(const QString &programDir, bool programDirWritable, const Environment &environment)
{
    Places places;
    // cleanPath strips any trailing '/' and withSlash adds exactly one, so the concatenation below
    // resolves cleanly: /usr/lib/kehu gives /usr/lib/kehu/../../share/kehu, which becomes
    // /usr/share/kehu/.
    places.program = withSlash(QDir::cleanPath(programDir));
    places.delivered = places.program;
    // Installed after the Filesystem Hierarchy Standard: <prefix>/lib/kehu holds the
    // executables only, <prefix>/share/kehu the delivered files.
    const QString shared = withSlash(QDir::cleanPath(places.program + QStringLiteral("../../share/kehu")));
    // (The folder, not its files, tells: while a package update replaces the delivered
    // database, the layout stays the same.)
    const bool installed = !QFileInfo::exists(places.program + QStringLiteral("DataBase"))
                           && QFileInfo(shared).isDir();
    if (installed)
        places.delivered = shared;
    // A writable but installed layout is still personal, because its program folder lacks
    // DataBase/.
    places.personal = installed || !programDirWritable;

    const QString home = QDir::cleanPath(environment.home);
    places.backup = home + QStringLiteral("/Backup");
    if (!places.personal) {
        places.data = places.program;
        // Without a trailing '/', because configFile() appends "/Config.ini" itself.
        places.config = QDir::cleanPath(places.program);
        places.exports = places.program + QStringLiteral("Export");
        return places;
    }
    // data ends with '/' (databaseFile() appends "DataBase/…" directly); config and exports do
    // not.
    places.data = withSlash(baseDirectory(environment.dataHome, home, QStringLiteral(".local/share")) + QStringLiteral("/kehu"));
    places.config = baseDirectory(environment.configHome, home, QStringLiteral(".config")) + QStringLiteral("/kehu");
    places.exports = home + QStringLiteral("/Export");
    return places;
}

ProgramDir::Places ProgramDir::places()
{
    const QString program = path();
    // Recomputed on every call, so writability and the XDG variables are read fresh each time.
    return choose(program, QFileInfo(program).isWritable(), Environment::current());
}

QString ProgramDir::deliveredPath()
{
    return places().delivered;
}

QString ProgramDir::dataPath()
{
    return places().data;
}

QString ProgramDir::configFile()
{
    return places().config + QStringLiteral("/Config.ini");
}

QString ProgramDir::databaseFolder()
{
    return places().data + QStringLiteral("DataBase");
}

QString ProgramDir::databaseFile()
{
    return places().data + Database;
}

QString ProgramDir::deliveredDatabase()
{
    return places().delivered + DeliveredDatabase;
}

QString ProgramDir::exportFolder()
{
    return places().exports;
}

QString ProgramDir::backupFolder()
{
    return places().backup;
}

QString ProgramDir::readableBase(const QString &relative)
{
    const Places here = places();
    // In the program-directory layout data and delivered are both the program folder, so this
    // gives the same folder either way.
    return QFileInfo::exists(here.data + relative) ? here.data : here.delivered;
}

QString ProgramDir::readableFile(const QString &relative)
{
    return readableBase(relative) + relative;
}

bool ProgramDir::provideDatabase(QString *error)
{
    return provideDatabase(places(), error);
}

bool ProgramDir::provideDatabase(const Places &places, QString *error)
{
    if (!places.personal)
        return true;
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // The config folder is made even when the database already exists.
    if (!QDir().mkpath(places.config))
        return fail(QStringLiteral("无法创建目录 \"%1\"。").arg(places.config));
    const QString target = places.data + Database;
    if (QFileInfo::exists(target))
        return true;
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("无法创建目录 \"%1\"。").arg(folder));
    const QString source = places.delivered + DeliveredDatabase;
    if (!QFileInfo::exists(source))
        return fail(QStringLiteral("找不到程序带来的数据库 \"%1\"。").arg(source));
    // Copied under a temporary name and renamed into place: a copy cut short is never
    // taken for the database, and a database another start made meanwhile is kept
    // (rename does not replace an existing file).
    const QString part = target + QStringLiteral(".part");
    // A leftover .part from an interrupted copy must go first: QFile::copy fails when the target
    // name exists.
    QFile::remove(part);
    if (!QFile::copy(source, part)) {
        QFile::remove(part);
        return fail(QStringLiteral("无法把数据库复制到 \"%1\"。").arg(target));
    }
    // Restricted before the rename, so the file never appears under its final name with wider
    // permissions.
    QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        // The rename failed but a database is now there (made by another start), which counts as
        // success.
        if (!QFileInfo::exists(target))
            return fail(QStringLiteral("无法把数据库复制到 \"%1\"。").arg(target));
    }
    return true;
}
