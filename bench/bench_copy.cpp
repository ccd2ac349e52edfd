// kehu-cli copy between a database file and a PostgreSQL server, both ways, beside psql's
// \copy of the same customers and contacts in the same run: whole process against whole
// process (kehu-cli also checks the file, copies the other tables and makes the copied
// rows' search keys; psql only moves the two tables' text).
// The server: --uri URI (the database kehu_bench_copy is dropped and made again there),
// else KEHU_TEST_PG_URI; none: says so and stops.
// Default 100,000 customers with 200,000 contacts (--rows N), medians of --repeat runs
// (default 3) taken in turn; --keep DIR keeps the file (DIR/Custom.mdb) and the server's
// database for looking into afterwards.
#include "BenchData.h"
#include "store/Bulk.h"
#include "store/Connection.h"
#include "store/PgEngine.h"
#include "store/Schema.h"
#include "store/ServerDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Runs a program to its end; milliseconds, or a negative number when it failed.
double run(const QString &program, const QStringList &args)
{
    QElapsedTimer t;
    t.start();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, args);
    process.waitForFinished(-1);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::printf("  %s failed: %s\n", qPrintable(QFileInfo(program).fileName()),
                    process.readAllStandardError().constData());
        return -1;
    }
    return ms;
}

// The columns the benchmark's rows fill, as both sides name them.
const QStringList CustomColumns = {"CustID", "CustCode", "Company", "CustType", "Category", "country", "province", "city",
                                   "address", "postcode", "tel", "fax", "url", "email", "MainContact", "Mobile",
                                   "CustFrom", "CustLevel", "F_User", "AddDate", "introduce"};
const QStringList ContactColumns = {"ContactID", "CustCode", "Company", "ContactName", "Department", "position", "tel",
                                    "Mobile", "Email", "Address", "PostCode", "F_User"};

// A table's rows from the file in COPY's text form, for psql to load.
void writeCopyText(Connection &file, const QString &table, const QStringList &columns, const QString &path)
{
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    BulkReader rows(file, table, columns);
    QByteArray line;
    while (rows.next()) {
        line.clear();
        for (int c = 0; c < columns.size(); ++c) {
            if (c)
                line.append('\t');
            PgText::appendCopyValue(line, rows.value(c));
        }
        line.append('\n');
        out.write(line);
    }
}

QString columnList(const QStringList &columns)
{
    return columns.join(QLatin1Char(',')).toLower();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int customers = 100000;
    int repeat = 3;
    QString admin = qEnvironmentVariable("KEHU_TEST_PG_URI");
    QString keep;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--keep"))
            keep = args.at(i + 1);
        if (args.at(i) == QLatin1String("--rows"))
            customers = args.at(i + 1).toInt();
        if (args.at(i) == QLatin1String("--repeat"))
            repeat = std::max(1, args.at(i + 1).toInt());
        if (args.at(i) == QLatin1String("--uri"))
            admin = args.at(i + 1);
    }
    const QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/kehu-cli");
    if (admin.isEmpty() || psql.isEmpty()) {
        std::printf("bench_copy: no PostgreSQL server (--uri or KEHU_TEST_PG_URI) or no psql: nothing measured\n");
        return 0;
    }
    static const QRegularExpression path(QStringLiteral("^(postgres(?:ql)?://[^/?]*)(/[^?]*)?(.*)$"));
    const QString uri = QString(admin).replace(path, QStringLiteral("\\1/kehu_bench_copy\\3"));
    {
        auto server = Connection::create(admin);
        server->exec(QStringLiteral("DROP DATABASE IF EXISTS kehu_bench_copy WITH (FORCE)"));
        server->exec(QStringLiteral("CREATE DATABASE kehu_bench_copy"));
    }
    ServerDatabase::initialise(uri);

    QTemporaryDir scratchDir;
    QDir scratch(keep.isEmpty() ? scratchDir.path() : keep);
    scratch.mkpath(QStringLiteral("."));
    const QString file = scratch.filePath(QStringLiteral("Custom.mdb"));
    Schema::createDatabase(file);
    {
        auto writer = Connection::open(file);
        BenchData::fill(*writer, customers, 2);
        writeCopyText(*writer, QStringLiteral("custom"), CustomColumns, scratch.filePath(QStringLiteral("custom.txt")));
        writeCopyText(*writer, QStringLiteral("contact"), ContactColumns, scratch.filePath(QStringLiteral("contact.txt")));
    }
    std::printf("copy: %d customers, %d contacts\n", customers, customers * 2);

    // psql's side: the same rows into the same tables in one transaction, and out again.
    const QString inScript = scratch.filePath(QStringLiteral("in.sql"));
    const QString outScript = scratch.filePath(QStringLiteral("out.sql"));
    {
        QFile in(inScript);
        in.open(QIODevice::WriteOnly);
        in.write(QStringLiteral("BEGIN;\nDELETE FROM contact;\nDELETE FROM custom;\n"
                                "\\copy custom (%1) from '%2'\n\\copy contact (%3) from '%4'\nCOMMIT;\n")
                     .arg(columnList(CustomColumns), scratch.filePath(QStringLiteral("custom.txt")),
                          columnList(ContactColumns), scratch.filePath(QStringLiteral("contact.txt")))
                     .toUtf8());
        QFile out(outScript);
        out.open(QIODevice::WriteOnly);
        out.write(QStringLiteral("\\copy custom (%1) to '%2'\n\\copy contact (%3) to '%4'\n")
                      .arg(columnList(CustomColumns), scratch.filePath(QStringLiteral("custom.out")),
                           columnList(ContactColumns), scratch.filePath(QStringLiteral("contact.out")))
                      .toUtf8());
    }
    const QStringList psqlArgs = {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                  QStringLiteral("-d"), uri, QStringLiteral("-f")};

    std::vector<double> oursIn, psqlIn, oursOut, psqlOut;
    for (int r = 0; r < repeat; ++r) {
        psqlIn.push_back(run(psql, psqlArgs + QStringList{inScript}));
        oursIn.push_back(run(cli, {QStringLiteral("copy"), file, uri, QStringLiteral("--replace")}));
        psqlOut.push_back(run(psql, psqlArgs + QStringList{outScript}));
        const QString back = scratch.filePath(QStringLiteral("back%1.mdb").arg(r));
        oursOut.push_back(run(cli, {QStringLiteral("copy"), uri, back}));
        if (keep.isEmpty() || r + 1 < repeat)
            QFile::remove(back);
    }
    auto line = [](const char *what, double ours, double theirs) {
        std::printf("  %-22s kehu-cli %9.1f ms   psql \\copy %9.1f ms   ratio %5.2f  (goal <= 1.5)\n", what, ours, theirs,
                    theirs > 0 ? ours / theirs : 0.0);
    };
    line("file to server", median(oursIn), median(psqlIn));
    line("server to file", median(oursOut), median(psqlOut));
    if (keep.isEmpty())
        Connection::create(admin)->exec(QStringLiteral("DROP DATABASE IF EXISTS kehu_bench_copy WITH (FORCE)"));
    else
        std::printf("kept: %s and %s\n", qPrintable(file), qPrintable(uri));
    return 0;
}
