#include "TestProgram.h"
#include "store/Connection.h"
#include "store/ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Where the program keeps its files: the program directory when it can be written (the
// build folder, a portable copy), each person's home after the XDG base directories when
// it cannot (an installed program), and the first start's copy of the delivered database.
class TestProgramDir : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void choice_data();
    void choice();
    void installedLayoutIsRecognised();
    void firstStartCopiesDeliveredDatabase();
    void existingDatabaseIsNeverReplaced();
    void missingDeliveredDatabaseIsReported();
    void personalTemplateWinsOverDelivered();

private:
    // An installed tree under `root`: usr/lib/kehu (executables only) and usr/share/kehu
    // with the delivered database and a template.
    static QString makeInstalledTree(const QString &root);
};

void TestProgramDir::cleanup()
{
    ProgramDir::setPath(QString());
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
}

QString TestProgramDir::makeInstalledTree(const QString &root)
{
    QDir(root).mkpath(QStringLiteral("usr/lib/kehu"));
    QDir(root).mkpath(QStringLiteral("usr/share/kehu/DataBase"));
    QDir(root).mkpath(QStringLiteral("usr/share/kehu/Reports"));
    const QString shared = root + QStringLiteral("/usr/share/kehu/");
    if (!QFile::copy(templateDatabase(), shared + QStringLiteral("DataBase/Custom_delivered.mdb")))
        qFatal("cannot copy the delivered database");
    QFile report(shared + QStringLiteral("Reports/fr_Label.frf"));
    if (!report.open(QIODevice::WriteOnly) || report.write("delivered") != 9)
        qFatal("cannot write the template");
    return root + QStringLiteral("/usr/lib/kehu");
}

void TestProgramDir::choice_data()
{
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("dataHome");
    QTest::addColumn<QString>("configHome");
    QTest::addColumn<bool>("personal");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("exports");

    // A writable program directory is used as today, whatever XDG says.
    QTest::newRow("writable program directory") << "/home/li/kehu/build/bin" << true << "/x/data" << "/x/conf" << false
        << "/home/li/kehu/build/bin/DataBase/Custom.mdb" << "/home/li/kehu/build/bin/Config.ini"
        << "/home/li/kehu/build/bin/Export";
    QTest::newRow("read-only, XDG set") << "/opt/kehu" << false << "/x/data" << "/x/conf" << true
        << "/x/data/kehu/DataBase/Custom.mdb" << "/x/conf/kehu/Config.ini" << "/home/li/Export";
    QTest::newRow("read-only, XDG unset") << "/opt/kehu" << false << "" << "" << true
        << "/home/li/.local/share/kehu/DataBase/Custom.mdb" << "/home/li/.config/kehu/Config.ini" << "/home/li/Export";
    // A relative path in these variables is invalid and ignored (XDG base directories).
    QTest::newRow("read-only, XDG relative") << "/opt/kehu" << false << "data" << "./conf" << true
        << "/home/li/.local/share/kehu/DataBase/Custom.mdb" << "/home/li/.config/kehu/Config.ini" << "/home/li/Export";
    QTest::newRow("read-only, XDG with trailing slash") << "/opt/kehu/" << false << "/x/data/" << "/x/conf/" << true
        << "/x/data/kehu/DataBase/Custom.mdb" << "/x/conf/kehu/Config.ini" << "/home/li/Export";
}

void TestProgramDir::choice()
{
    QFETCH(QString, programDir);
    QFETCH(bool, writable);
    QFETCH(QString, dataHome);
    QFETCH(QString, configHome);
    const ProgramDir::Places places
        = ProgramDir::choose(programDir, writable, {QStringLiteral("/home/li"), dataHome, configHome});
    QTEST(places.personal, "personal");
    QTEST(places.data + QStringLiteral("DataBase/Custom.mdb"), "database");
    QTEST(places.config + QStringLiteral("/Config.ini"), "config");
    QTEST(places.exports, "exports");
    QCOMPARE(places.backup, QStringLiteral("/home/li/Backup"));
    // Nothing here has its delivered files elsewhere: they lie in the program directory.
    QCOMPARE(places.delivered, QDir::cleanPath(programDir) + QLatin1Char('/'));
}

void TestProgramDir::installedLayoutIsRecognised()
{
    // Installed after the FHS, the program is personal even where this user may write
    // /usr/lib/kehu (root), and its delivered files are read from /usr/share/kehu.
    QTemporaryDir root;
    const QString program = makeInstalledTree(root.path());
    const ProgramDir::Places places = ProgramDir::choose(program, true, {QStringLiteral("/home/li"), {}, {}});
    QVERIFY(places.personal);
    QCOMPARE(places.delivered, root.path() + QStringLiteral("/usr/share/kehu/"));
    QCOMPARE(places.data, QStringLiteral("/home/li/.local/share/kehu/"));

    // A program directory that carries its own DataBase/ is a copy of the whole program,
    // used as it is, even with a share/kehu two levels up.
    QDir(program).mkpath(QStringLiteral("DataBase"));
    const ProgramDir::Places portable = ProgramDir::choose(program, true, {QStringLiteral("/home/li"), {}, {}});
    QVERIFY(!portable.personal);
    QCOMPARE(portable.delivered, program + QLatin1Char('/'));
    QCOMPARE(portable.data, program + QLatin1Char('/'));

    // And the run's own choice follows the program directory it is given.
    QDir(program).rmdir(QStringLiteral("DataBase"));
    ProgramDir::setPath(program);
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.path() + QStringLiteral("/data")));
    QCOMPARE(ProgramDir::databaseFile(), root.path() + QStringLiteral("/data/kehu/DataBase/Custom.mdb"));
    QCOMPARE(ProgramDir::deliveredDatabase(), root.path() + QStringLiteral("/usr/share/kehu/DataBase/Custom_delivered.mdb"));
}

void TestProgramDir::firstStartCopiesDeliveredDatabase()
{
    QTemporaryDir root;
    ProgramDir::setPath(makeInstalledTree(root.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.path() + QStringLiteral("/home/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + QStringLiteral("/home/config")));
    // A copy cut short by an earlier start is left over; it must not be taken for the database.
    QDir().mkpath(root.path() + QStringLiteral("/home/data/kehu/DataBase"));
    QFile part(ProgramDir::databaseFile() + QStringLiteral(".part"));
    QVERIFY(part.open(QIODevice::WriteOnly));
    part.write("half a copy");
    part.close();

    QString error;
    QVERIFY2(ProgramDir::provideDatabase(&error), qPrintable(error));
    const QString database = root.path() + QStringLiteral("/home/data/kehu/DataBase/Custom.mdb");
    QCOMPARE(ProgramDir::databaseFile(), database);
    QVERIFY(QDir(root.path() + QStringLiteral("/home/config/kehu")).exists());
    QVERIFY(!QFile::exists(part.fileName()));
    QCOMPARE(QFile::permissions(database) & 0x0077, QFileDevice::Permissions()); // the owner's only

    QFile copied(database), delivered(ProgramDir::deliveredDatabase());
    QVERIFY(copied.open(QIODevice::ReadOnly) && delivered.open(QIODevice::ReadOnly));
    QCOMPARE(copied.readAll(), delivered.readAll());
    // The copy is a working database of the program.
    auto connection = Connection::open(database);
    QCOMPARE(connection->exec(QStringLiteral("update admin set Remark=Remark where UserName='Admin'")), 1);
}

void TestProgramDir::existingDatabaseIsNeverReplaced()
{
    QTemporaryDir root;
    ProgramDir::setPath(makeInstalledTree(root.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.path() + QStringLiteral("/home/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + QStringLiteral("/home/config")));
    QVERIFY(ProgramDir::provideDatabase());
    {
        auto connection = Connection::open(ProgramDir::databaseFile());
        connection->exec(QStringLiteral("insert into custom (CustCode, Company) values ('990001', '个人的客户')"));
    }
    QFile file(ProgramDir::databaseFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // Every later start, and a newer delivered database (an update of the package), leaves
    // the person's database as it is.
    const QString delivered = ProgramDir::deliveredDatabase();
    QVERIFY(QFile::remove(delivered));
    QVERIFY(ProgramDir::provideDatabase()); // while the update replaces it
    QVERIFY(QFile::copy(templateDatabase(), delivered));
    for (int start = 0; start < 2; ++start)
        QVERIFY(ProgramDir::provideDatabase());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestProgramDir::missingDeliveredDatabaseIsReported()
{
    QTemporaryDir root;
    const QString program = makeInstalledTree(root.path());
    QFile::remove(root.path() + QStringLiteral("/usr/share/kehu/DataBase/Custom_delivered.mdb"));
    // Still an installed tree, its delivered database missing.
    const ProgramDir::Places installed = ProgramDir::choose(program, true, {root.path() + QStringLiteral("/home"), {}, {}});
    QVERIFY(installed.personal);
    QString error;
    QVERIFY(!ProgramDir::provideDatabase(installed, &error));
    QVERIFY2(error.startsWith(QStringLiteral("找不到程序带来的数据库")), qPrintable(error));
    QVERIFY(!QFile::exists(installed.data + QStringLiteral("DataBase/Custom.mdb")));

    // The program-directory layout is provided by the build: nothing is copied or asked.
    QVERIFY(QDir(root.path() + QStringLiteral("/usr/share/kehu")).removeRecursively());
    const ProgramDir::Places portable = ProgramDir::choose(program, true, {root.path() + QStringLiteral("/home"), {}, {}});
    QVERIFY(!portable.personal);
    QVERIFY(ProgramDir::provideDatabase(portable, &error));
    QVERIFY(!QFile::exists(program + QStringLiteral("/DataBase")));
}

void TestProgramDir::personalTemplateWinsOverDelivered()
{
    QTemporaryDir root;
    ProgramDir::setPath(makeInstalledTree(root.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.path() + QStringLiteral("/home/data")));
    const QString relative = QStringLiteral("Reports/fr_Label.frf");
    QCOMPARE(ProgramDir::readableFile(relative), root.path() + QStringLiteral("/usr/share/kehu/") + relative);

    QDir().mkpath(ProgramDir::dataPath() + QStringLiteral("Reports"));
    QFile own(ProgramDir::dataPath() + relative);
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("changed in the designer");
    own.close();
    QCOMPARE(ProgramDir::readableFile(relative), root.path() + QStringLiteral("/home/data/kehu/") + relative);
    QCOMPARE(ProgramDir::readableBase(relative), root.path() + QStringLiteral("/home/data/kehu/"));
    // Files only delivered are still read where they were installed.
    QCOMPARE(ProgramDir::readableFile(QStringLiteral("IMG/Login.jpg")),
             root.path() + QStringLiteral("/usr/share/kehu/IMG/Login.jpg"));
}

QTEST_GUILESS_MAIN(TestProgramDir)
#include "tst_programdir.moc"
