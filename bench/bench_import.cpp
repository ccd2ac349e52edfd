// The customer import of a long sheet against the engine's own shell, in the same run:
//   ours  `kehu-cli import FILE` (the file read through for its titles and columns, then
//         streamed into custom and contact in one transaction with the history lines of
//         the new rows, then their search keys made), a whole process;
//   raw   the sqlcipher shell: `.import` of the same CSV into a scratch table, then
//         `insert ... select` into custom and contact, a whole process.
// For a .csv and two .xlsx (texts inline, as written in constant memory, and shared, as a
// spreadsheet program saves them) of N rows x 20 columns (1,000,000 by default; --rows N
// for a short run). Prints the times and their ratio, and each process's peak memory (VmHWM of
// the child, from wait4) less that of the same process importing a sheet of ten rows: the
// memory the rows cost, which must not grow with their number. Also the import window's
// run in this process, until the rows are stored (their keys owed) and until their keys are
// made after it, against the same shell run. And the duplicate check
// the import window runs first (CustomerImport::duplicateGroups), in this process, with
// its peak memory growth.
#include "BenchData.h"
#include "store/Connection.h"
#include "store/Schema.h"
#include "store/SearchKeys.h"
#include "store/queries/Import.h"
#include "sheets/CustomerImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xlsxwriter.h>
#include <zip.h>

namespace {

constexpr int Columns = 20;

// One whole process: its wall time, its peak resident memory and how it ended.
struct ProcessRun
{
    double seconds = 0;
    double peakMb = 0;
    int status = -1;
};

ProcessRun runProcess(const QString &program, const QStringList &arguments, const QString &input = {})
{
    std::vector<QByteArray> args{QFile::encodeName(program)};
    for (const QString &a : arguments)
        args.push_back(a.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray inputPath = QFile::encodeName(input);
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        if (!inputPath.isEmpty()) {
            const int in = ::open(inputPath.constData(), O_RDONLY);
            dup2(in, STDIN_FILENO);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    ProcessRun run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = t.nsecsElapsed() / 1e9;
    run.peakMb = usage.ru_maxrss / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// This process's peak resident memory since the last reset, in megabytes.
double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QString cell(int row, int column)
{
    return column == 2 ? QString::number(13800000000LL + row) : QStringLiteral("客户%1列%2").arg(row).arg(column);
}

QStringList titles()
{
    QStringList names;
    for (int c = 0; c < Columns; ++c)
        names.append(QStringLiteral("标题%1").arg(c + 1));
    return names;
}

void writeCsv(const QString &path, int rows)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(titles().join(QLatin1Char(',')).toUtf8() + "\r\n");
    QByteArray block;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < Columns; ++c) {
            if (c > 0)
                block += ',';
            block += cell(r, c).toUtf8();
        }
        block += "\r\n";
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
}

// As a spreadsheet program's own long sheets are written: row by row, in constant memory.
void writeXlsx(const QString &path, int rows)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    const QStringList names = titles();
    for (int c = 0; c < Columns; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), names.at(c).toUtf8().constData(), nullptr);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < Columns; ++c) {
            if (c == 2)
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), double(13800000000LL + r), nullptr);
            else
                worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), cell(r, c).toUtf8().constData(), nullptr);
        }
    workbook_close(book);
}

// As a spreadsheet program saves a workbook: every text once in the shared texts, in the
// order the cells first use them, the cells referring to them by number. Written through
// files, so that the benchmark itself stays small.
void writeSharedXlsx(const QString &path, const QString &dir, int rows)
{
    const QString sheetPath = dir + QStringLiteral("/sheet1.xml"), sharedPath = dir + QStringLiteral("/shared.xml");
    {
        QFile sheet(sheetPath), shared(sharedPath);
        sheet.open(QIODevice::WriteOnly);
        shared.open(QIODevice::WriteOnly);
        sheet.write("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"http://schemas."
                    "openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
        shared.write("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"http://schemas."
                     "openxmlformats.org/spreadsheetml/2006/main\">");
        qint64 strings = 0;
        QByteArray sheetBlock, sharedBlock;
        for (int r = -1; r < rows; ++r) {
            sheetBlock += "<row r=\"" + QByteArray::number(r + 2) + "\">";
            for (int c = 0; c < Columns; ++c) {
                const QByteArray ref = QByteArray(1, char('A' + c)) + QByteArray::number(r + 2);
                if (r >= 0 && c == 2) {
                    sheetBlock += "<c r=\"" + ref + "\"><v>" + QByteArray::number(13800000000LL + r) + "</v></c>";
                    continue;
                }
                sharedBlock += "<si><t>" + (r < 0 ? titles().at(c) : cell(r, c)).toUtf8() + "</t></si>";
                sheetBlock += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(strings++) + "</v></c>";
            }
            sheetBlock += "</row>";
            if (sheetBlock.size() > (1 << 20)) {
                sheet.write(sheetBlock);
                shared.write(sharedBlock);
                sheetBlock.clear();
                sharedBlock.clear();
            }
        }
        sheet.write(sheetBlock + "</sheetData></worksheet>");
        shared.write(sharedBlock + "</sst>");
    }
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    static const QByteArray workbook =
        "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    static const QByteArray rels =
        "<Relationships><Relationship Id=\"rId1\" Type=\"http://x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://x/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
    zip_file_add(zip, "xl/workbook.xml", zip_source_buffer(zip, workbook.constData(), zip_uint64_t(workbook.size()), 0), 0);
    zip_file_add(zip, "xl/_rels/workbook.xml.rels", zip_source_buffer(zip, rels.constData(), zip_uint64_t(rels.size()), 0), 0);
    zip_file_add(zip, "xl/sharedStrings.xml", zip_source_file(zip, QFile::encodeName(sharedPath).constData(), 0, -1), 0);
    zip_file_add(zip, "xl/worksheets/sheet1.xml", zip_source_file(zip, QFile::encodeName(sheetPath).constData(), 0, -1), 0);
    zip_close(zip);
    QFile::remove(sheetPath);
    QFile::remove(sharedPath);
}

// The customer columns the titles fill: naming no mapping row, the i-th column goes to the
// i-th one.
QStringList targets(const QString &db)
{
    auto connection = Connection::open(db);
    QStringList names;
    for (const Import::Mapping &m : Import::mappings(*connection))
        if (names.size() < Columns)
            names.append(m.target);
    return names;
}

QString freshDatabase(const QString &dir, const QString &name)
{
    const QString db = dir + QLatin1Char('/') + name;
    QFile::remove(db);
    Schema::createDatabase(db);
    return db;
}

ProcessRun shellImport(const QString &shell, const QString &dir, const QString &csv, const QStringList &columns)
{
    const QString db = freshDatabase(dir, QStringLiteral("shell.mdb"));
    QStringList selected;
    for (int c = 0; c < Columns; ++c)
        selected.append(QStringLiteral("\"标题%1\"").arg(c + 1));
    const QString script = dir + QStringLiteral("/import.sql");
    QFile file(script);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("PRAGMA key='%1';\n.mode csv\n.import '%2' scratch\nbegin;\n"
                              "insert into custom (CustCode, %3) select rowid, %4 from scratch;\n"
                              "insert into contact (CustCode) select rowid from scratch;\ncommit;\n")
                   .arg(QString::fromLatin1(Connection::DatabasePassword), csv, columns.join(u','), selected.join(u','))
                   .toUtf8());
    file.close();
    return runProcess(shell, {db}, script);
}

ProcessRun ourImport(const QString &cli, const QString &dir, const QString &sheet)
{
    const QString db = freshDatabase(dir, QStringLiteral("ours.mdb"));
    return runProcess(cli, {QStringLiteral("import"), sheet, QStringLiteral("--db"), db});
}

void line(const char *what, double ours, double raw, const char *goal)
{
    std::printf("%-46s ours %9.2f   raw %9.2f   ratio %5.2f   goal %s\n", what, ours, raw, raw > 0 ? ours / raw : 0.0, goal);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rows = 1000000;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args.at(i) == QLatin1String("--rows"))
            rows = args.at(i + 1).toInt();
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/kehu-cli");
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (shell.isEmpty()) {
        std::printf("the sqlcipher shell is not installed (scripts/setup.sh installs it)\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("import.csv"));
    const QString xlsx = dir.filePath(QStringLiteral("import.xlsx"));
    const QString smallCsv = dir.filePath(QStringLiteral("small.csv"));
    const QString smallXlsx = dir.filePath(QStringLiteral("small.xlsx"));
    const QString shared = dir.filePath(QStringLiteral("shared/import.xlsx"));
    const QString smallShared = dir.filePath(QStringLiteral("shared/small.xlsx"));
    QDir(dir.path()).mkdir(QStringLiteral("shared"));
    writeCsv(csv, rows);
    writeXlsx(xlsx, rows);
    writeSharedXlsx(shared, dir.path(), rows);
    writeCsv(smallCsv, 10);
    writeXlsx(smallXlsx, 10);
    writeSharedXlsx(smallShared, dir.path(), 10);
    const QStringList columns = targets(freshDatabase(dir.path(), QStringLiteral("mapping.mdb")));
    std::printf("%d rows x %d columns: .csv %.1f MB, .xlsx %.1f MB (inline texts), %.1f MB (shared texts)\n", rows,
                Columns, QFileInfo(csv).size() / 1048576.0, QFileInfo(xlsx).size() / 1048576.0, QFileInfo(shared).size() / 1048576.0);

    // The shell once for the small file (its own footprint), then the long one; ours alike.
    const ProcessRun shellSmall = shellImport(shell, dir.path(), smallCsv, columns);
    const ProcessRun shellRun = shellImport(shell, dir.path(), csv, columns);
    for (const QString &sheet : {csv, xlsx, shared}) {
        const QString suffix = QFileInfo(sheet).suffix();
        const ProcessRun small = ourImport(cli, dir.path(), sheet == csv ? smallCsv : sheet == xlsx ? smallXlsx : smallShared);
        const ProcessRun run = ourImport(cli, dir.path(), sheet);
        if (run.status != 0 || shellRun.status != 0)
            std::printf("a run failed: kehu-cli %d, shell %d\n", run.status, shellRun.status);
        line(qPrintable(QStringLiteral("import %1 rows from .%2%3 (s)").arg(rows).arg(suffix, sheet == shared ? QStringLiteral(", shared texts") : QString())),
             run.seconds, shellRun.seconds, "<= 1.2");
        std::printf("%-46s ours %9.1f   shell %8.1f   (whole process %.1f MB; the shell %.1f MB)   goal <= 64\n",
                    qPrintable(QStringLiteral("  peak memory the rows cost (MB)")), run.peakMb - small.peakMb,
                    shellRun.peakMb - shellSmall.peakMb, run.peakMb, shellRun.peakMb);
    }

    // The import window's own run, in this process: the clerk waits until the rows are
    // stored (their search keys written down as owed); the keys are made after it, in the
    // background, and printed with it as the second line.
    for (const QString &sheet : {csv, xlsx}) {
        const QString db = freshDatabase(dir.path(), QStringLiteral("window.mdb"));
        auto connection = Connection::open(db);
        CustomerImport::storeTitles(*connection, SheetSource::file(sheet));
        QElapsedTimer t;
        t.start();
        CustomerImport::run(*connection, SheetSource::file(sheet));
        const double stored = t.nsecsElapsed() / 1e9;
        SearchKeys::catchUp(*connection);
        const double keyed = t.nsecsElapsed() / 1e9;
        line(qPrintable(QStringLiteral("  the window's import of .%1, keys owed (s)").arg(QFileInfo(sheet).suffix())), stored,
             shellRun.seconds, "<= 1.2");
        line("    and then their keys made (s)", keyed, shellRun.seconds, "-");
    }

    // The duplicate check of the import window: every row's keys through the engine.
    for (const QString &sheet : {csv, xlsx}) {
        const QString db = freshDatabase(dir.path(), QStringLiteral("duplicates.mdb"));
        auto connection = Connection::open(db);
        BenchData::fill(*connection, 10000, 0);
        CustomerImport::storeTitles(*connection, SheetSource::file(sheet));
        resetPeak();
        const double before = peakMb();
        QElapsedTimer t;
        t.start();
        const int groups = int(CustomerImport::duplicateGroups(*connection, SheetSource::file(sheet)).size());
        std::printf("%-46s %9.2f s   peak memory growth %.1f MB   (%d groups)\n",
                    qPrintable(QStringLiteral("duplicate check of .%1").arg(QFileInfo(sheet).suffix())), t.nsecsElapsed() / 1e9,
                    peakMb() - before, groups);
    }
    return 0;
}
