// A writer killed with SIGKILL at random moments while it commits: after each kill the
// database opens, passes the engine's integrity check, holds every transaction the
// writer reported committed, and holds no transaction in part.
// KEHU_CRASH_RUNS sets the number of kills (40 by default; more for a nightly run),
// KEHU_CRASH_SEED repeats a run's random moments.
#include "TestProgram.h"
#include "store/DbError.h"
#include "WriterRun.h"
#include "store/Connection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

class TestCrash : public QObject
{
    Q_OBJECT
private slots:
    void killedWriterLosesNothingCommitted();
    void killedRekeyLeavesOneKey();
};

void TestCrash::killedWriterLosesNothingCommitted()
{
    const int runs = qEnvironmentVariableIsSet("KEHU_CRASH_RUNS") ? qEnvironmentVariableIntValue("KEHU_CRASH_RUNS") : 40;
    const quint32 seed = qEnvironmentVariableIsSet("KEHU_CRASH_SEED")
                             ? quint32(qEnvironmentVariableIntValue("KEHU_CRASH_SEED"))
                             : QRandomGenerator::system()->generate();
    qInfo("%d kills, seed %u (KEHU_CRASH_SEED=%u repeats them)", runs, seed, seed);
    QRandomGenerator random(seed);
    constexpr int RowsPerTransaction = 3;

    TestProgram program;
    const QString writerProgram = testHelperProgram(QStringLiteral("kehu-test-writer"));
    QVERIFY2(QFile::exists(writerProgram), qPrintable(writerProgram));
    int hotJournals = 0;
    qint64 committed = 0;
    QElapsedTimer clock;
    clock.start();
    for (int run = 1; run <= runs; ++run) {
        const QString tag = QStringLiteral("run%1").arg(run);
        QProcess writer;
        writer.start(writerProgram, WriterRun::arguments(program.databasePath(), tag,
                                                         {QStringLiteral("--seconds"), QStringLiteral("120"),
                                                          QStringLiteral("--rows"), QString::number(RowsPerTransaction)}));
        QVERIFY(writer.waitForStarted());
        // Once the first commit is reported the writer is in its loop of transactions;
        // the kill falls anywhere in the next ~80 ms of it.
        while (!writer.canReadLine() && writer.state() == QProcess::Running)
            writer.waitForReadyRead(100);
        QVERIFY2(writer.state() == QProcess::Running, writer.readAllStandardError().constData());
        QThread::usleep(random.bounded(80000));
        writer.kill(); // SIGKILL
        QVERIFY(writer.waitForFinished());
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        const QByteArray errors = writer.readAllStandardError();
        QVERIFY2(errors.isEmpty(), errors.constData());
        const QSet<qint64> ids = WriterRun::reportedIds(writer);
        committed += ids.size();
        if (QFile::exists(program.databasePath() + QStringLiteral("-journal")))
            ++hotJournals;

        auto c = program.connect(); // rolls a hot journal back
        QCOMPARE(WriterRun::integrity(*c), QStringLiteral("ok"));
        const QList<qint64> lost = WriterRun::missing(*c, ids);
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("run %1 lost committed keys, first %2").arg(run).arg(lost.value(0))));
        const QStringList partial = WriterRun::partial(*c, tag, RowsPerTransaction);
        QVERIFY2(partial.isEmpty(), qPrintable(partial.join(QLatin1String(", "))));
        // At most the transaction committed in the instant before the kill went unreported.
        const int stored = WriterRun::rowsOf(*c, tag);
        QVERIFY2(stored >= ids.size() && stored <= ids.size() + RowsPerTransaction,
                 qPrintable(QStringLiteral("run %1: %2 rows stored, %3 reported").arg(run).arg(stored).arg(ids.size())));
    }
    qInfo("%d kills, %d left a hot journal behind, %lld committed rows checked, %.1f s",
          runs, hotJournals, committed, clock.elapsed() / 1000.0);
}

// kehu-cli rekey killed at random moments on a file of 100,000 customers: the file always
// opens with the old key or the new one, whole and sound. KEHU_REKEY_KILLS sets the number.
void TestCrash::killedRekeyLeavesOneKey()
{
    const int runs = qEnvironmentVariableIsSet("KEHU_REKEY_KILLS") ? qEnvironmentVariableIntValue("KEHU_REKEY_KILLS") : 10;
    constexpr int Customers = 100000;
    TestProgram program;
    const QString path = program.databasePath();
    program.connect()->exec(QStringLiteral(
        "insert into custom (CustCode, Company, Address, tel) "
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
        "select i, '北京长城贸易有限公司第' || i || '分公司', '北京市海淀区中关村大街' || i || '号', '010-' || i from n")
        .arg(Customers));
    const QByteArray keys[] = {Connection::DatabasePassword, QByteArrayLiteral("办公室的钥匙")};
    int current = 0;
    const auto rekey = [&](QProcess &tool) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KEHU_DB_KEY"), QString::fromUtf8(keys[current]));
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(KEHU_CLI), {QStringLiteral("rekey"), QStringLiteral("--db"), path});
        // An empty line returns to the default key.
        tool.write(current == 0 ? keys[1] + '\n' : QByteArray("\n"));
        tool.waitForBytesWritten();
        tool.closeWriteChannel();
    };
    // One run to its end sets the span the kills fall in.
    QElapsedTimer clock;
    clock.start();
    {
        QProcess tool;
        rekey(tool);
        QVERIFY(tool.waitForFinished(120000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        current = 1;
    }
    const qint64 span = clock.elapsed();
    const quint32 seed = QRandomGenerator::system()->generate();
    QRandomGenerator random(seed);
    int oldKey = 0;
    int newKey = 0;
    int killed = 0;
    for (int run = 1; run <= runs; ++run) {
        QProcess tool;
        rekey(tool);
        QVERIFY(tool.waitForStarted());
        // Up to a little past the span, so that kills also fall around the final rename.
        QThread::usleep(random.bounded(quint32(span * 1100)));
        tool.kill();
        QVERIFY(tool.waitForFinished());
        if (tool.exitStatus() == QProcess::CrashExit)
            ++killed;
        const int next = 1 - current;
        int opened = -1;
        for (int k : {current, next}) {
            try {
                auto c = Connection::open(path, keys[k]);
                QCOMPARE(WriterRun::integrity(*c), QStringLiteral("ok"));
                Statement count(*c, QStringLiteral("select count(*) from custom"));
                QVERIFY(count.step());
                QCOMPARE(count.value(0).toInt(), Customers);
                opened = k;
                break;
            } catch (const DbError &error) {
                QVERIFY2(error.kind() == DbError::Kind::WrongKey, qPrintable(error.text()));
            }
        }
        QVERIFY2(opened >= 0, qPrintable(QStringLiteral("run %1 (seed %2): the file opens with neither key").arg(run).arg(seed)));
        (opened == current ? oldKey : newKey) += 1;
        current = opened;
    }
    qInfo("rekey of %d customers takes %lld ms; %d runs, %d of them killed while running: "
          "%d left the old key, %d the new one (seed %u)", Customers, span, runs, killed, oldKey, newKey, seed);
}

QTEST_GUILESS_MAIN(TestCrash)
#include "tst_crash.moc"
