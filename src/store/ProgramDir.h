#pragma once

#include <QString>

// Where the program finds its files and keeps each person's data.
//
// The program directory is where the executable lies. Two layouts are told apart once per
// run (places()):
//
// - A program directory that can be written (the build folder, a portable copy, a per-user
//   install under ~/.local) holds everything as delivered: Config.ini, DataBase/Custom.mdb,
//   Reports/, IMG/ and Export/ lie in it, and the default backup folder is ~/Backup.
// - An installed program (the Debian package: /usr/lib/kehu with its delivered files under
//   /usr/share/kehu; or any program directory this user cannot write) reads its delivered
//   files where they were installed and keeps each person's data in their home after the
//   XDG base directories: $XDG_DATA_HOME/kehu/DataBase/Custom.mdb (copied from the
//   delivered template at first start, provideDatabase()), $XDG_CONFIG_HOME/kehu/Config.ini,
//   report templates changed in the designer under $XDG_DATA_HOME/kehu/Reports/, exports
//   in ~/Export and backups in ~/Backup.
//
// Every path ends without a separator except the folders path(), deliveredPath() and
// dataPath(), which end with '/'. Tests point the program directory at a scratch folder,
// which is writable and so laid out as the program directory.
namespace ProgramDir {

// The program directory (with a trailing '/').
QString path();
void setPath(const QString &directory); // empty restores the executable's directory

// The folders of one layout.
struct Places
{
    bool personal = false;  // each person's data in their home (an installed program)
    QString program;        // the executable's folder
    QString delivered;      // delivered templates, pictures and database template
    QString data;           // DataBase/ and the templates changed in the designer
    QString config;         // the folder of Config.ini
    QString exports;        // grid exports and e-mail address lists
    QString backup;         // the backup window's default folder
};

// What the choice depends on besides the program directory: the home folder and the XDG
// variables as the environment gives them (empty when unset).
struct Environment
{
    QString home;
    QString dataHome;   // XDG_DATA_HOME
    QString configHome; // XDG_CONFIG_HOME
    static Environment current();
};

// The layout for a program directory. An installed layout is one whose delivered files lie
// in <prefix>/share/kehu beside <prefix>/lib/kehu and not in the program directory (which
// has no DataBase/ folder); it and a
// program directory that cannot be written keep each person's data in their home. An XDG
// variable that is empty or not an absolute path is ignored, as the XDG base directories require.
Places choose(const QString &programDir, bool programDirWritable, const Environment &environment);

// The layout of this run, chosen from path(), whether this user can write it, and the
// environment (chosen again when setPath() changes the program directory).
Places places();

QString deliveredPath();
QString dataPath();
QString configFile();      // Config.ini
QString databaseFolder();  // DataBase
QString databaseFile();    // DataBase/Custom.mdb
QString deliveredDatabase(); // DataBase/Custom_delivered.mdb of the delivered files
QString exportFolder();
QString backupFolder();

// A delivered file as this person sees it (relative as "Reports/fr_Label.frf"): their own
// copy under dataPath() where there is one, else the delivered one.
QString readableFile(const QString &relative);
// The folder readableFile() took the file from (with a trailing '/').
QString readableBase(const QString &relative);

// In the personal layout: makes the person's folders and copies the delivered database to
// databaseFile() where none exists (never over one, whatever it holds). The copy is written
// under a temporary name and renamed into place, readable and writable by its owner only.
// Returns false with a reason when the database was missing and could not be made; true
// otherwise (and always in the program-directory layout, which the build provides).
bool provideDatabase(QString *error = nullptr);

// The same for an explicit layout (the test's way in).
bool provideDatabase(const Places &places, QString *error);

} // namespace ProgramDir
