// The data grid as a screen reader sees it: a table whose cells say what the grid shows,
// numbered as the grid's own focus and selection events number them, made on demand and
// let go again, so a long list costs no more than the cells read.
#include "TestProgram.h"
#include "store/Connection.h"
#include "store/Dataset.h"
#include "ui/DataGrid.h"
#include "ui/DatasetModel.h"
#include "ui/GridAccessibility.h"
#include "ui/Messages.h"

#include <QAccessible>
#include <QHeaderView>
#include <QtTest>
#include <memory>

namespace {

constexpr int Rows = 3000;

struct Announced
{
    QAccessible::Event type;
    int row = -2, column = -2;
};

// What a screen reader's bridge receives: every event, with the cell it names read at once.
QList<Announced> announced;

void recordEvent(QAccessibleEvent *event)
{
    Announced seen{event->type()};
    if (QAccessibleInterface *face = event->accessibleInterface())
        if (QAccessibleTableCellInterface *cell = face->tableCellInterface()) {
            seen.row = cell->rowIndex();
            seen.column = cell->columnIndex();
        }
    announced.append(seen);
}

QAccessibleTableCellInterface *cellOf(QAccessibleInterface *face)
{
    return face ? face->tableCellInterface() : nullptr;
}

} // namespace

class TestGridAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tableSaysWhatTheGridShows_data();
    void tableSaysWhatTheGridShows();
    void eventsNameTheCellTheGridMeans();
    void selectAllIsCountedNotListed();
    void onlyRecentCellsAreKept();
    void cellsFollowTheModel();
    void cellsGoWithTheGrid();
    void pointFindsTheCellUnderIt();

private:
    QAccessibleInterface *table() const { return QAccessible::queryAccessibleInterface(m_grid.get()); }
    QString shown(int row, int column) const { return m_grid->model()->index(row, column).data().toString(); }

    std::unique_ptr<TestProgram> m_program;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Dataset> m_rows;
    std::unique_ptr<DataGrid> m_grid;
    ScriptedMessages m_messages;
};

void TestGridAccessibility::initTestCase()
{
    // The grid sends its focus and selection events only while a bridge listens: the
    // test runs with the desktop's (a private bus, QT_LINUX_ACCESSIBILITY_ALWAYS_ON), and
    // takes the events before they reach it.
    QAccessible::installUpdateHandler(recordEvent);
    // The bridge connects to the accessibility bus once the event loop runs.
    if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        (void)QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000);
    if (!QAccessible::isActive())
        qInfo("no accessibility bridge listens: the grid's own events are not checked");
}

void TestGridAccessibility::init()
{
    m_program = std::make_unique<TestProgram>();
    m_connection = m_program->connect();
    m_connection->exec(QStringLiteral("CREATE TABLE t_grid (id INTEGER PRIMARY KEY, Company VARCHAR(100), City VARCHAR(50), Qty INTEGER)"));
    m_connection->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                                      " INSERT INTO t_grid SELECT i, '北京华信科技有限公司第' || i || '分公司', '城市' || (i % 7), i * 3 FROM n")
                           .arg(Rows));
    m_rows = std::make_unique<Dataset>(m_connection.get());
    m_rows->setObjectName(QStringLiteral("Qry_Grid"));
    m_rows->setSql(QStringLiteral("select * from t_grid order by id"));
    m_rows->open();

    m_messages = ScriptedMessages();
    Messages::install(&m_messages);
    m_grid = std::make_unique<DataGrid>();
    m_grid->setAccessibleName(QStringLiteral("客户列表"));
    m_grid->resize(900, 300);
    m_grid->setDataset(m_rows.get());
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
    announced.clear();
}

void TestGridAccessibility::cleanup()
{
    m_grid.reset();
    m_rows.reset();
    m_connection.reset();
    m_program.reset();
    Messages::install(nullptr);
}

void TestGridAccessibility::tableSaysWhatTheGridShows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::newRow("first cell") << 0 << 0;
    QTest::newRow("company in a middle row") << 1499 << 1;
    QTest::newRow("last cell of the last row") << Rows - 1 << 3;
}

void TestGridAccessibility::tableSaysWhatTheGridShows()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QAccessibleInterface *face = table();
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Table);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("客户列表"));
    QAccessibleTableInterface *grid = face->tableInterface();
    QVERIFY(grid);
    const int columns = m_grid->model()->columnCount();
    QCOMPARE(grid->rowCount(), Rows);
    QCOMPARE(grid->columnCount(), 4);
    QCOMPARE(face->childCount(), (Rows + 1) * (columns + 1));

    QAccessibleInterface *cell = grid->cellAt(row, column);
    QVERIFY(cell && cell->isValid());
    QCOMPARE(cell->role(), QAccessible::Cell);
    QCOMPARE(cell->text(QAccessible::Name), shown(row, column));
    QCOMPARE(cell->parent(), face);
    QCOMPARE(cellOf(cell)->rowIndex(), row);
    QCOMPARE(cellOf(cell)->columnIndex(), column);
    QCOMPARE(cellOf(cell)->table(), face);
    // The same cell by its child number, and the number back from the cell.
    const int number = GridAccessibility::childIndex(row, column, columns);
    QCOMPARE(face->child(number), cell);
    QCOMPARE(face->indexOfChild(cell), number);
    // Its titles: the column's caption and the row's indicator.
    const QList<QAccessibleInterface *> titles = cellOf(cell)->columnHeaderCells();
    QCOMPARE(titles.size(), 1);
    QCOMPARE(titles.first()->role(), QAccessible::ColumnHeader);
    QCOMPARE(titles.first()->text(QAccessible::Name), m_grid->model()->headerData(column, Qt::Horizontal).toString());
    QCOMPARE(face->child(0)->role(), QAccessible::Pane);
    QCOMPARE(face->child(column + 1)->text(QAccessible::Name), titles.first()->text(QAccessible::Name));
    QCOMPARE(cellOf(cell)->rowHeaderCells().first()->role(), QAccessible::RowHeader);
    QVERIFY(!grid->cellAt(Rows, 0));
    QVERIFY(!grid->cellAt(0, columns));
}

void TestGridAccessibility::eventsNameTheCellTheGridMeans()
{
    // The grid numbers the focused cell itself (QTableView): the table must hand out the
    // cell it means for that number.
    if (!QAccessible::isActive())
        QSKIP("no accessibility bridge listens: run under dbus-run-session with at-spi2-core");
    // (No window manager runs on the test display to activate the window.)
    QApplication::setActiveWindow(m_grid.get());
    m_grid->setFocus();
    QTRY_VERIFY(m_grid->hasFocus());
    m_grid->setCurrentIndex(m_grid->model()->index(0, 1));
    announced.clear();
    QTest::keyClick(m_grid.get(), Qt::Key_Down);
    QTest::keyClick(m_grid.get(), Qt::Key_Down);
    QTest::keyClick(m_grid.get(), Qt::Key_Right);
    QCOMPARE(m_grid->currentIndex().row(), 2);
    QCOMPARE(m_grid->currentIndex().column(), 2);
    int focusEvents = 0;
    Announced lastFocus{QAccessible::Focus};
    for (const Announced &seen : std::as_const(announced))
        if (seen.type == QAccessible::Focus) {
            ++focusEvents;
            lastFocus = seen;
        }
    QCOMPARE(focusEvents, 3);
    QCOMPARE(lastFocus.row, 2);
    QCOMPARE(lastFocus.column, 2);
    QAccessibleInterface *focused = table()->focusChild();
    QVERIFY(focused);
    QCOMPARE(cellOf(focused)->rowIndex(), 2);
    QVERIFY(focused->state().focused);
    QVERIFY(focused->state().selected);
}

void TestGridAccessibility::selectAllIsCountedNotListed()
{
    m_grid->setFocus();
    m_grid->clearSelection();
    announced.clear();
    QTest::keyClick(m_grid.get(), Qt::Key_A, Qt::ControlModifier);
    if (QAccessible::isActive()) {
        // Announced by its first cell.
        const Announced *added = nullptr;
        for (const Announced &seen : std::as_const(announced))
            if (seen.type == QAccessible::SelectionAdd)
                added = &seen;
        QVERIFY(added);
        QCOMPARE(added->row, 0);
        QCOMPARE(added->column, 0);
    }

    QAccessibleTableInterface *grid = table()->tableInterface();
    const int columns = m_grid->model()->columnCount();
    QCOMPARE(grid->selectedCellCount(), Rows * columns);
    QCOMPARE(grid->selectedRowCount(), Rows);
    QCOMPARE(grid->selectedColumnCount(), columns);
    QVERIFY(grid->isRowSelected(Rows - 1));
    QVERIFY(grid->isColumnSelected(columns - 1));
    const QList<QAccessibleInterface *> cells = grid->selectedCells();
    QCOMPARE(cells.size(), GridAccessibility::MaxListed);
    QCOMPARE(cellOf(cells.first())->rowIndex(), 0);
    QCOMPARE(cellOf(cells.at(columns))->rowIndex(), 1);
    QCOMPARE(grid->selectedRows().size(), GridAccessibility::MaxListed);
    QVERIFY(GridAccessibility::keptCells(m_grid.get()) <= GridAccessibility::MaxCells);

    // One row picked by the client: that row alone is selected.
    QVERIFY(grid->unselectRow(7));
    QCOMPARE(grid->selectedRowCount(), Rows - 1);
    QVERIFY(!grid->isRowSelected(7));
    QVERIFY(!grid->isColumnSelected(0));
    m_grid->clearSelection();
    QVERIFY(grid->selectRow(42));
    QCOMPARE(grid->selectedRowCount(), 1);
    QCOMPARE(grid->selectedRows(), QList<int>{42});
    QCOMPARE(grid->selectedCellCount(), columns);
    QVERIFY(!grid->selectColumn(1)); // the grid selects whole rows
}

void TestGridAccessibility::onlyRecentCellsAreKept()
{
    QAccessibleTableInterface *grid = table()->tableInterface();
    QAccessibleInterface *first = grid->cellAt(0, 1);
    const QAccessible::Id firstId = QAccessible::uniqueId(first);
    const int columns = m_grid->model()->columnCount();
    // A client walking every cell of the list.
    for (int row = 0; row < Rows; ++row)
        for (int column = 0; column < columns; ++column)
            QVERIFY(!grid->cellAt(row, column)->text(QAccessible::Name).isNull() || shown(row, column).isEmpty());
    QCOMPARE(GridAccessibility::keptCells(m_grid.get()), GridAccessibility::MaxCells);
    QVERIFY2(!QAccessible::accessibleInterface(firstId), "the first cell read is let go");
    QAccessibleInterface *last = grid->cellAt(Rows - 1, columns - 1);
    QCOMPARE(QAccessible::accessibleInterface(QAccessible::uniqueId(last)), last);
    // Asked for again, the first cell is made again and reads the same.
    QAccessibleInterface *again = grid->cellAt(0, 1);
    QVERIFY(again && again->isValid());
    QCOMPARE(again->text(QAccessible::Name), shown(0, 1));
}

void TestGridAccessibility::cellsFollowTheModel()
{
    QAccessibleTableInterface *grid = table()->tableInterface();
    const QAccessible::Id fifth = QAccessible::uniqueId(grid->cellAt(5, 1));
    const QString before = shown(5, 1);

    // Rows added below every kept cell leave the cells standing.
    m_rows->append();
    m_rows->setValue(QStringLiteral("Company"), QStringLiteral("新客户"));
    m_rows->post();
    QCOMPARE(grid->rowCount(), Rows + 1);
    QVERIFY(QAccessible::accessibleInterface(fifth));
    QCOMPARE(QAccessible::accessibleInterface(fifth)->text(QAccessible::Name), before);

    // Another order renumbers every row: the cells handed out before are let go, the
    // ones asked for now read the new rows.
    m_rows->close();
    m_rows->setSql(QStringLiteral("select * from t_grid order by id desc"));
    m_rows->open();
    QVERIFY(!QAccessible::accessibleInterface(fifth));
    QAccessibleInterface *now = grid->cellAt(5, 1);
    QCOMPARE(now->text(QAccessible::Name), shown(5, 1));
    QVERIFY(now->text(QAccessible::Name) != before);

    // A cell beyond the rows left is invalid rather than reading another row.
    const QAccessible::Id lastId = QAccessible::uniqueId(grid->cellAt(grid->rowCount() - 1, 0));
    m_rows->close();
    m_rows->setSql(QStringLiteral("select * from t_grid where id < 10 order by id"));
    m_rows->open();
    QAccessibleInterface *stale = QAccessible::accessibleInterface(lastId);
    QVERIFY(!stale || !stale->isValid());
}

void TestGridAccessibility::cellsGoWithTheGrid()
{
    QAccessibleTableInterface *grid = table()->tableInterface();
    QList<QAccessible::Id> ids;
    for (int row = 0; row < 20; ++row)
        ids.append(QAccessible::uniqueId(grid->cellAt(row, 0)));
    m_grid.reset();
    for (QAccessible::Id id : std::as_const(ids))
        QVERIFY(!QAccessible::accessibleInterface(id));
}

void TestGridAccessibility::pointFindsTheCellUnderIt()
{
    const QModelIndex index = m_grid->model()->index(2, 1);
    const QRect onScreen = m_grid->visualRect(index).translated(m_grid->viewport()->mapToGlobal(QPoint(0, 0)));
    QAccessibleInterface *found = table()->childAt(onScreen.center().x(), onScreen.center().y());
    QVERIFY(found);
    QCOMPARE(cellOf(found)->rowIndex(), 2);
    QCOMPARE(cellOf(found)->columnIndex(), 1);
    QCOMPARE(found->rect(), onScreen);
    QVERIFY(!found->state().invisible);
    QVERIFY(table()->tableInterface()->cellAt(Rows - 1, 1)->state().invisible);

    QHeaderView *titles = m_grid->horizontalHeader();
    const QPoint title = titles->mapToGlobal(QPoint(titles->sectionViewportPosition(1) + 5, titles->height() / 2));
    QAccessibleInterface *caption = table()->childAt(title.x(), title.y());
    QVERIFY(caption);
    QCOMPARE(caption->role(), QAccessible::ColumnHeader);
    QCOMPARE(caption->text(QAccessible::Name), m_grid->model()->headerData(1, Qt::Horizontal).toString());
}

QTEST_MAIN(TestGridAccessibility)
#include "tst_gridaccessibility.moc"
