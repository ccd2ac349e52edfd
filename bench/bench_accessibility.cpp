// The million-customer grid with a screen reader listening, against the same grid with
// nobody listening, in the same run. Run it through tests/ui/with_accessibility_bus.sh:
// the desktop's accessibility bridge is then on (a private session bus with the
// accessibility bus, QT_LINUX_ACCESSIBILITY_ALWAYS_ON), and a listener in the process
// reads, for every event the grid sends, the cell it names with its identifier and text,
// as a screen reader asks the bridge to. The same loads unheard run in a second process
// of this program without the bus, on the same display.
//
// Prints: the longest event-loop stall while the list loads and the first rows, heard and
// unheard; Ctrl+A, heard and unheard; the time a client takes to read every visible cell
// (identifier, text, place, state) at the top and in the middle of the list, and that the
// texts are the grid's; the memory left after a client read 20,000 cells; a walk of the
// first rows' children, per child, against the first thousand rows (a walk that slows as
// it goes shows as a ratio above 1). Then the same reads of the same rows in a plain
// QTableView, whose interface is Qt's own: what the grid had before it had its own.
// The client's reads are made in the process: the bus's round trips come on top and are
// the bridge's, not the program's.
// Default 1,000,000 customers (--rows N), --repeat N loads of each kind (default 3, the
// median counts), --keep PATH keeps the generated file for the next run.
#include "BenchData.h"
#include "store/Connection.h"
#include "store/Dataset.h"
#include "store/Schema.h"
#include "ui/DataGrid.h"
#include "ui/GridAccessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTextStream>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The listener: what the bridge reads for every event it forwards.
qint64 eventsHeard = 0;
void listen(QAccessibleEvent *event)
{
    ++eventsHeard;
    if (QAccessibleInterface *face = event->accessibleInterface()) {
        QAccessible::uniqueId(face);
        face->text(QAccessible::Name);
    }
}

struct ScreenRead
{
    double ms = 0;
    int cells = 0;
    bool textsRight = true;
};

// What a screen reader asks to present the screen: every visible cell's identifier,
// text, place and state, through the table interface.
ScreenRead readScreen(QTableView &grid)
{
    ScreenRead read;
    QElapsedTimer t;
    t.start();
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&grid);
    QAccessibleTableInterface *cells = table->tableInterface();
    const int top = grid.rowAt(0);
    int bottom = grid.rowAt(grid.viewport()->height() - 1);
    if (bottom < 0)
        bottom = cells->rowCount() - 1;
    for (int row = top; row >= 0 && row <= bottom; ++row)
        for (int column = 0; column < cells->columnCount(); ++column) {
            QAccessibleInterface *cell = cells->cellAt(row, column);
            QAccessible::uniqueId(cell);
            const QString text = cell->text(QAccessible::Name);
            cell->rect();
            cell->state();
            ++read.cells;
            if (text != grid.model()->index(row, column).data().toString())
                read.textsRight = false;
        }
    read.ms = double(t.nsecsElapsed()) / 1e6;
    return read;
}

double selectAllMs(QTableView &grid)
{
    grid.clearSelection();
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    grid.selectAll();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    grid.clearSelection();
    return ms;
}

// The bridge's answer to "your children", for the first `rows` rows: each child and its
// identifier. Returns milliseconds per thousand children.
double walkMsPerThousand(QTableView &grid, int rows)
{
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&grid);
    const int children = std::min(table->childCount(), (rows + 1) * (grid.model()->columnCount() + 1));
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < children; ++i)
        if (QAccessibleInterface *child = table->child(i))
            QAccessible::uniqueId(child);
    return children > 0 ? double(t.nsecsElapsed()) / 1e6 / children * 1000 : 0;
}

// Memory a client's reading leaves behind: `cells` cells read, one after another.
double megabytesAfterReading(QTableView &grid, int cells)
{
    const qint64 before = BenchData::residentBytes();
    QAccessibleTableInterface *table = QAccessible::queryAccessibleInterface(&grid)->tableInterface();
    const int columns = std::max(1, table->columnCount());
    int read = 0;
    for (int r = 0; r < table->rowCount() && read < cells; ++r)
        for (int c = 0; c < columns && read < cells; ++c, ++read)
            table->cellAt(r, c)->text(QAccessible::Name);
    return double(BenchData::residentBytes() - before) / (1024 * 1024);
}

void row(const char *what, double ours, double base, const char *baseName, const char *goal)
{
    std::printf("    %-46s %10.2f  %-9s %10.2f  ratio %6.2f", what, ours, baseName, base, base > 0 ? ours / base : 0.0);
    if (*goal)
        std::printf("  (goal %s)", goal);
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is measured
    int customers = 1000000;
    int repeats = 3;
    QString kept;
    bool unheard = false;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--rows"))
            customers = std::max(100, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--repeat"))
            repeats = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--keep"))
            kept = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--unheard"))
            unheard = true;
    }

    QTemporaryDir dir;
    const QString path = kept.isEmpty() ? dir.filePath(QStringLiteral("bench.mdb")) : kept;
    if (!QFile::exists(path)) {
        Schema::createDatabase(path);
        auto writer = Connection::open(path);
        QElapsedTimer t;
        t.start();
        BenchData::fill(*writer, customers, 1);
        std::printf("scratch database: %d customers (written in %.1f s)\n", customers, double(t.elapsed()) / 1000);
    }
    auto connection = Connection::open(path);
    Dataset list(connection.get());
    list.setObjectName(QStringLiteral("Qry_Cust"));
    list.setBackgroundLoading(true);

    QWidget window;
    window.resize(1366, 768);
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new DataGrid(&window);
    grid->setAccessibleName(QStringLiteral("客户列表"));
    layout->addWidget(grid);
    grid->setDataset(&list);
    window.show();
    QAccessible::installUpdateHandler(listen);
    const QString sql = QStringLiteral("Select * from custom");

    if (unheard) {
        // The second process: the same loads and Ctrl+A with nobody listening.
        std::printf("listening %d\n", QAccessible::isActive() ? 1 : 0);
        for (int r = 0; r < repeats; ++r) {
            const BenchData::LoadRun run = BenchData::loadInBackground(list, sql);
            std::printf("load %.3f %.3f\n", run.firstRowsMs, run.longestBlockMs);
        }
        grid->setFocus();
        for (int r = 0; r < repeats; ++r)
            std::printf("selectall %.3f\n", selectAllMs(*grid));
        return 0;
    }

    // The bridge connects once the event loop runs.
    QElapsedTimer waited;
    waited.start();
    while (!QAccessible::isActive() && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!QAccessible::isActive())
        std::printf("  NOTE: no accessibility bridge listens (run this through tests/ui/with_accessibility_bus.sh);"
                    " the heard figures below are unheard too\n");

    // The unheard figures, from a second process without the bus.
    std::vector<double> stallsOff, firstOff, allOff;
    bool offListened = false;
    {
        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        other.setProcessEnvironment(env);
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--unheard"), QStringLiteral("1"), QStringLiteral("--keep"), path,
                     QStringLiteral("--repeat"), QString::number(repeats)});
        other.waitForFinished(-1);
        QTextStream lines(other.readAllStandardOutput());
        while (!lines.atEnd()) {
            const QStringList words = lines.readLine().split(QLatin1Char(' '));
            if (words.value(0) == QLatin1String("listening"))
                offListened = words.value(1) == QLatin1String("1");
            else if (words.value(0) == QLatin1String("load") && words.size() == 3) {
                firstOff.push_back(words.at(1).toDouble());
                stallsOff.push_back(words.at(2).toDouble());
            } else if (words.value(0) == QLatin1String("selectall") && words.size() == 2)
                allOff.push_back(words.at(1).toDouble());
        }
    }
    if (offListened)
        std::printf("  NOTE: the second process was heard as well (the display names the accessibility bus)\n");

    std::printf("  the customer list, %d rows, heard (listener reads every event's cell) and unheard (medians of %d loads)\n",
                customers, repeats);
    std::vector<double> stallsOn, firstOn, allOn;
    for (int r = 0; r < repeats; ++r) {
        const BenchData::LoadRun on = BenchData::loadInBackground(list, sql);
        stallsOn.push_back(on.longestBlockMs);
        firstOn.push_back(on.firstRowsMs);
    }
    row("longest stall while loading (ms)", BenchData::median(stallsOn), BenchData::median(stallsOff), "unheard", "<= 50 ms, ratio ~1");
    row("first rows (ms)", BenchData::median(firstOn), BenchData::median(firstOff), "unheard", "ratio ~1");
    std::printf("    events heard: %lld\n", eventsHeard);
    QApplication::processEvents();
    const ScreenRead atTop = readScreen(*grid);
    grid->scrollTo(grid->model()->index(grid->model()->rowCount() / 2, 0), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    const ScreenRead inMiddle = readScreen(*grid);
    std::printf("    visible cells read at the top: %d in %.1f ms, texts %s  (goal < 1000 ms)\n", atTop.cells, atTop.ms,
                atTop.textsRight ? "as shown" : "WRONG");
    std::printf("    visible cells read in the middle: %d in %.1f ms, texts %s  (goal < 1000 ms)\n", inMiddle.cells,
                inMiddle.ms, inMiddle.textsRight ? "as shown" : "WRONG");

    grid->setFocus();
    for (int r = 0; r < repeats; ++r)
        allOn.push_back(selectAllMs(*grid));
    row("Ctrl+A (ms)", BenchData::median(allOn), BenchData::median(allOff), "unheard", "ratio ~1");

    const double gridMegabytes = megabytesAfterReading(*grid, 20000);
    std::printf("    memory left after reading 20000 cells: %.2f MB, %d cells kept (at most %d)\n", gridMegabytes,
                GridAccessibility::keptCells(grid), GridAccessibility::MaxCells);

    const int walkRows = std::min(20000, grid->model()->rowCount());
    const double firstThousand = walkMsPerThousand(*grid, std::min(1000, walkRows));
    const double whole = walkMsPerThousand(*grid, walkRows);
    char what[80];
    std::snprintf(what, sizeof what, "children of %d rows, per 1000 (ms)", walkRows);
    row(what, whole, firstThousand, "1000 rows", "ratio ~1: no slower per child as it goes");

    // The same rows in a plain QTableView, which has Qt's own table interface: what the
    // grid had before it had its own.
    {
        std::printf("  the same rows in a plain QTableView (Qt's own table interface)\n");
        grid->clearSelection();
        QTableView plain;
        plain.setModel(grid->model());
        plain.setSelectionBehavior(QAbstractItemView::SelectRows);
        plain.resize(1366, 768);
        plain.show();
        QApplication::processEvents();
        const ScreenRead qtScreen = readScreen(plain);
        std::printf("    visible cells read at the top: %d in %.1f ms\n", qtScreen.cells, qtScreen.ms);
        plain.setFocus();
        row("Ctrl+A (ms)", selectAllMs(plain), BenchData::median(allOn), "the grid", "");
        row("memory left after reading 20000 cells (MB)", megabytesAfterReading(plain, 20000), gridMegabytes, "the grid", "");
        // Fewer rows: Qt's walk slows down as it goes.
        const int qtRows = std::min(2000, grid->model()->rowCount());
        const double qtFirst = walkMsPerThousand(plain, std::min(1000, qtRows));
        const double qtWhole = walkMsPerThousand(plain, qtRows);
        std::snprintf(what, sizeof what, "children of %d rows, per 1000 (ms)", qtRows);
        row(what, qtWhole, qtFirst, "1000 rows", "");
        // Qt's interface lets go of its cells one persistent index at a time, which after
        // these reads takes minutes: the run ends here without tearing the view down.
        std::fflush(stdout);
        std::_Exit(0);
    }
}
