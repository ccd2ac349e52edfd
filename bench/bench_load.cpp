// The customer list at scale, loaded as the browser loads it (in the background) beside
// the raw C API in the same run: how soon the first rows are there after a root click
// against the raw first-100 query, the longest stretch the window's event loop is held
// during the load, the full load against stepping the statement raw, memory per row
// against the raw text of the cells, and kehu-cli's full select against raw stepping
// that writes the same text and against the engine's own shell (sqlcipher) printing the
// same bytes, whole process against whole process. The same for a category click and a
// quick search; a click on a column's title against sorting the same texts in a vector.
// Default 1,000,000 customers with 2,000,000 contacts (--rows N for another number,
// --repeat N runs of each, default 5, the median counts; --keep PATH keeps the generated
// file for the next run; --only WORDS runs just the load whose name holds them).
#include "BenchData.h"
#include "RawEngine.h"
#include "store/Connection.h"
#include "store/Dataset.h"
#include "store/Schema.h"
#include "store/SqlDialect.h"

#include <QCollator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>
#include <QTimer>
#include <cstdio>

namespace {

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : 0;
}

struct RawRun
{
    double ms = 0;
    qint64 textBytes = 0;
    qint64 rows = 0;
};

// Steps the statement, reading every cell as text; limit > 0 stops after that many rows.
RawRun stepRaw(const RawEngine &engine, const QString &programSql, int limit = 0, FILE *out = nullptr)
{
    QElapsedTimer t;
    t.start();
    RawRun run;
    sqlite3_stmt *stmt = engine.prepare(SqlDialect::toEngine(programSql));
    const int n = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            const unsigned char *text = sqlite3_column_text(stmt, i);
            const int bytes = sqlite3_column_bytes(stmt, i);
            run.textBytes += bytes;
            if (out) {
                if (text)
                    std::fwrite(text, 1, size_t(bytes), out);
                std::fputc(i + 1 < n ? '\t' : '\n', out);
            }
        }
        if (limit > 0 && ++run.rows >= limit)
            break;
        if (limit == 0)
            ++run.rows;
    }
    sqlite3_finalize(stmt);
    run.ms = double(t.nsecsElapsed()) / 1e6;
    return run;
}

struct LoadRun
{
    double firstRowsMs = 0, fullMs = 0, longestBlockMs = 0;
    int rowsBeforeBlock = 0, rowsAfterBlock = 0; // where in the load the longest block fell
    qint64 bytes = 0;         // what the dataset holds for the rows
    qint64 residentBytes = 0; // growth of the process, allocator included
};

// Opens the list as the browser does and lets the event loop run until every row is in,
// noting when the first rows were there and the longest gap between two loop turns. The
// loop sleeps between events as a window's does: a loop that spun would keep a second
// core busy, and on a two-core machine the reader thread would then compete with it.
LoadRun load(Dataset &list, const QString &programSql)
{
    list.close();
    list.setSql(programSql);
    const qint64 before = residentBytes();
    LoadRun run;
    QElapsedTimer t, gap;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    int rowsAtLastTurn = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double blockMs = double(gap.nsecsElapsed()) / 1e6;
        if (blockMs > run.longestBlockMs) {
            run.longestBlockMs = blockMs;
            run.rowsBeforeBlock = rowsAtLastTurn;
            run.rowsAfterBlock = list.recordCount();
        }
        rowsAtLastTurn = list.recordCount();
        gap.restart();
    });
    const QMetaObject::Connection firstRows = QObject::connect(&list, &Dataset::rowsAppended, [&] {
        if (run.firstRowsMs == 0)
            run.firstRowsMs = double(t.nsecsElapsed()) / 1e6;
    });
    QEventLoop loop;
    QObject::connect(&list, &Dataset::loadFinished, &loop, &QEventLoop::quit);
    QObject::connect(&list, &Dataset::loadFailed, &loop, &QEventLoop::quit);
    t.start();
    gap.start(); // open() itself counts: the window is held while it runs
    list.open();
    if (list.recordCount() > 0)
        run.firstRowsMs = double(t.nsecsElapsed()) / 1e6;
    tick.start();
    if (list.isLoading())
        loop.exec();
    run.fullMs = double(t.nsecsElapsed()) / 1e6;
    QObject::disconnect(firstRows);
    QObject::disconnect(&list, nullptr, &loop, nullptr);
    if (run.firstRowsMs == 0)
        run.firstRowsMs = run.fullMs;
    run.bytes = list.heldBytes();
    run.residentBytes = residentBytes() - before;
    return run;
}

void ratio(const char *what, double ours, double raw, const char *goal)
{
    std::printf("    %-40s %10.2f  raw %10.2f  ratio %6.2f  (goal %s)\n", what, ours, raw, raw > 0 ? ours / raw : 0.0, goal);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int customers = 1000000;
    QString kept; // --keep PATH: a database generated by an earlier run is used again
    QString only; // --only WORDS: just the load whose name holds them
    int repeats = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--rows"))
            customers = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--keep"))
            kept = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--only"))
            only = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--repeat"))
            repeats = std::max(1, args.at(i + 1).toInt());
    }

    QTemporaryDir dir;
    const QString path = kept.isEmpty() ? dir.filePath(QStringLiteral("bench.mdb")) : kept;
    if (!QFile::exists(path)) {
        Schema::createDatabase(path);
        auto writer = Connection::open(path);
        QElapsedTimer t;
        t.start();
        BenchData::fill(*writer, customers, 2);
        std::printf("scratch database: %d customers, %d contacts (written in %.1f s)\n", customers, customers * 2,
                    double(t.elapsed()) / 1000);
    }
    auto c = Connection::open(path);
    RawEngine raw(path);
    Dataset list(c.get());
    list.setObjectName(QStringLiteral("Qry_Cust"));
    list.setBackgroundLoading(true);
    load(list, QStringLiteral("select * from custom where 1=0")); // opens the read connection once

    const QList<QPair<const char *, QString>> loads = {
        {"root click", QStringLiteral("Select * from custom")},
        {"category click", QStringLiteral("Select * from custom where category like '01%'")},
        {"quick search", QStringLiteral("Select * from custom where Company like '%华信%'")},
    };
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/kehu-cli");
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher")); // installed by scripts/setup.sh
    for (const auto &[what, sql] : loads) {
        if (!only.isEmpty() && !QString::fromLatin1(what).contains(only))
            continue;
        std::printf("  %s: %s\n", what, qPrintable(sql));
        // Every figure is the median of the runs, ours and raw taken in turn, so a moment
        // of load on the machine does not decide a ratio.
        const int Repeats = repeats;
        std::vector<RawRun> firsts, fulls, printeds;
        std::vector<LoadRun> ourRuns;
        std::vector<double> cliRuns, shellRuns;
        bool sameBytes = true;
        for (int r = 0; r < Repeats; ++r) {
            firsts.push_back(stepRaw(raw, sql, 100));
            fulls.push_back(stepRaw(raw, sql));
            list.close();
            ourRuns.push_back(load(list, sql));
            list.close();
            if (QFile::exists(cli)) {
                // The first run of each writes its output to a file, to compare the bytes.
                const QString cliOut = dir.filePath(QStringLiteral("cli.txt")), shellOut = dir.filePath(QStringLiteral("shell.txt"));
                QElapsedTimer t;
                t.start();
                QProcess process;
                process.setStandardOutputFile(r == 0 ? cliOut : QProcess::nullDevice());
                process.start(cli, {QStringLiteral("sql"), sql, QStringLiteral("--db"), path});
                process.waitForFinished(-1);
                cliRuns.push_back(double(t.nsecsElapsed()) / 1e6);
                FILE *null = std::fopen("/dev/null", "w");
                printeds.push_back(stepRaw(raw, sql, 0, null));
                std::fclose(null);
                if (!shell.isEmpty()) {
                    t.restart();
                    QProcess engineShell;
                    engineShell.setStandardOutputFile(r == 0 ? shellOut : QProcess::nullDevice());
                    engineShell.start(shell, {QStringLiteral("-cmd"),
                                              QStringLiteral("PRAGMA key='%1'").arg(QLatin1String(Connection::DatabasePassword)),
                                              QStringLiteral("-header"), QStringLiteral("-separator"), QStringLiteral("\t"), path,
                                              SqlDialect::toEngine(sql)});
                    engineShell.waitForFinished(-1);
                    shellRuns.push_back(double(t.nsecsElapsed()) / 1e6);
                }
                if (r == 0 && !shell.isEmpty()) {
                    QFile a(cliOut), b(shellOut);
                    sameBytes = a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.size() == b.size();
                    while (sameBytes && !a.atEnd())
                        sameBytes = a.read(1 << 20) == b.read(1 << 20);
                    a.remove();
                    b.remove();
                }
            }
        }
        const auto median = [](std::vector<double> values) {
            std::sort(values.begin(), values.end());
            return values.empty() ? 0.0 : values[values.size() / 2];
        };
        const auto pick = [&median](const auto &runs, auto member) {
            std::vector<double> values;
            for (const auto &run : runs)
                values.push_back(double(run.*member));
            return median(values);
        };
        const RawRun full = fulls.back();
        ratio("first rows visible (ms)", pick(ourRuns, &LoadRun::firstRowsMs), pick(firsts, &RawRun::ms), "<= 3");
        const LoadRun &blocked = *std::max_element(ourRuns.begin(), ourRuns.end(), [](const LoadRun &x, const LoadRun &y) {
            return x.longestBlockMs < y.longestBlockMs;
        });
        std::printf("    %-40s %10.2f ms (goal <= 50; the longest of %d loads, rows %d -> %d)\n",
                    "longest event-loop block, open() included", blocked.longestBlockMs, Repeats, blocked.rowsBeforeBlock,
                    blocked.rowsAfterBlock);
        ratio("full load (ms)", pick(ourRuns, &LoadRun::fullMs), pick(fulls, &RawRun::ms), "<= 1.2");
        if (full.rows > 0)
            ratio("memory per row (bytes, against raw text)", pick(ourRuns, &LoadRun::bytes) / double(full.rows),
                  double(full.textBytes) / double(full.rows), "<= 1.2");
        if (full.rows > 0)
            std::printf("    %-40s %10.2f bytes per row\n", "process growth during the load",
                        pick(ourRuns, &LoadRun::residentBytes) / double(full.rows));
        if (!cliRuns.empty())
            ratio("kehu-cli select, whole process (ms)", median(cliRuns), pick(printeds, &RawRun::ms), "<= 1.3");
        if (!shellRuns.empty()) {
            ratio("kehu-cli against the sqlcipher shell (ms)", median(cliRuns), median(shellRuns), "<= 1.0");
            std::printf("    %-40s %10s\n", "the same bytes printed", sameBytes ? "yes" : "NO");
        }
    }
    // A click on the company column's title after a root click: the loaded rows sorted in
    // memory, against sorting the same texts in a plain vector by the same rule (keys of
    // the Chinese collation without regard to case, a stable sort of the positions).
    if (only.isEmpty() || QStringLiteral("sort click").contains(only)) {
        list.close();
        load(list, QStringLiteral("Select * from custom"));
        const int company = list.fieldIndex(QStringLiteral("Company"));
        std::vector<QString> texts;
        texts.reserve(size_t(list.recordCount()));
        for (int row = 0; row < list.recordCount(); ++row)
            texts.push_back(list.value(row, company).toString());
        std::vector<double> vectorRuns, ourRuns;
        for (int r = 0; r < repeats; ++r) {
            QElapsedTimer t;
            t.start();
            {
                QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
                collator.setCaseSensitivity(Qt::CaseInsensitive);
                std::vector<QCollatorSortKey> keys;
                keys.reserve(texts.size());
                for (const QString &text : texts)
                    keys.push_back(collator.sortKey(text));
                std::vector<size_t> order(keys.size());
                for (size_t i = 0; i < order.size(); ++i)
                    order[i] = i;
                std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a].compare(keys[b]) < 0; });
            }
            vectorRuns.push_back(double(t.nsecsElapsed()) / 1e6);
            list.setSort(QString());
            t.restart();
            list.setSort(QStringLiteral("Company"));
            ourRuns.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        std::sort(vectorRuns.begin(), vectorRuns.end());
        std::sort(ourRuns.begin(), ourRuns.end());
        std::printf("  sort click: Company, %d rows\n", list.recordCount());
        ratio("sort by a column click (ms, against a vector)", ourRuns[ourRuns.size() / 2], vectorRuns[vectorRuns.size() / 2],
              "<= 1.5");
    }
    return 0;
}
