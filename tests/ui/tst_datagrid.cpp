// The data grid and its model over a Dataset, on a real database with real widgets.
#include "TestProgram.h"
#include "store/Connection.h"
#include "store/Dataset.h"
#include "ui/DataGrid.h"
#include "ui/DatasetModel.h"
#include "ui/Messages.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// Company, City, Amount (currency), Price (double), Qty (integer), Paid (boolean), Day (date)
const char *const GridRows[] = {
    "'Alpha', 'Beijing', 10.5, 0.1, 3, 1, '2024-03-05'",
    "'Beta', 'Shanghai', 2.25, 0.2, 4, 0, '2023-12-31'",
    "'Gamma', 'Tianjin', 100, 1.5, 5, 0, NULL",
    "'Delta', 'Beijing', 0.0001, 2, 1, 1, '2024-01-01'",
    "'Epsilon', NULL, NULL, NULL, NULL, NULL, NULL",
    "'Zeta', 'Xian', 7, 3.25, 2, 1, '2022-06-30'",
    "'Eta', 'Wuhan', 1, 1, 1, 0, '2021-01-01'",
    "'Theta', 'Nanjing', 2, 2, 2, 1, '2020-02-29'",
};
// Row positions in the tests index this array directly. That holds because init inserts the rows
// in this order and the query orders them by id. For example, row 3 is Delta and row 4 is the
// Epsilon row of NULLs.
constexpr int RowCount = int(std::size(GridRows));

} // namespace

// Each private slot below is a QtTest test function. QtTest runs init before each of them and
// cleanup after, so every test starts from a freshly created table, dataset and grid showing the
// eight rows of GridRows.
class TestDataGrid : public QObject
{
    Q_OBJECT

private slots:
    // Builds the fixture in dependency order: program, then connection, then table and rows, then
    // the open dataset, then the message sink, then the shown grid.
    void init();
    // Tears the fixture down in reverse, so the grid never outlives the dataset it was given and
    // the dataset never outlives its connection.
    void cleanup();

    void modelPassesTesterThroughChanges();
    void displayText_data();
    void displayText();
    void cellsShowKindsAndLabels();
    void changedRowRepaintsOnlyThatRow();
    void setDataWritesThroughTheDataset();
    void readOnlyGridRefusesEdits();
    void refusedValueIsReported();

    void gridFollowsDatasetRow();
    void datasetFollowsGridSelection();
    void selectedRowsAreSortedPositions();

    void titleClicksSetSortMarks_data();
    void titleClicksSetSortMarks();
    void sortMarksCanBeReadAndCleared();

    void footerShowsSumsOfMarkedColumns();
    void footerFollowsRowChanges();
    void footerSitsUnderTheRows();

    void ellipsisButtonEmitsRowAndField();

    void configuredColumnsKeepOrderAndWidths();
    void columnsSurviveReopen();
    void atMost51ConfiguredColumns();

private:
    // Clicks a column title by field name. It fails the current test when the grid has no column
    // for that field.
    void clickTitle(const QString &field);

    std::unique_ptr<TestProgram> m_program;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Dataset> m_rows;
    std::unique_ptr<DataGrid> m_grid;
    // Captures messages through Messages::install instead of showing them, so tests can assert
    // what would have been reported.
    ScriptedMessages m_messages;
};

void TestDataGrid::init()
{
    m_program = std::make_unique<TestProgram>();
    m_connection = m_program->connect();
    // City and Company use COLLATE NOCASE, and Amount, Price, Paid and Day use the declared types
    // the dataset reads as currency, double, boolean and date kinds.
    m_connection->exec(QStringLiteral(
        "CREATE TABLE t_grid (id INTEGER PRIMARY KEY AUTOINCREMENT, Company VARCHAR(100) COLLATE NOCASE,"
        " City VARCHAR(50) COLLATE NOCASE, Amount CURRENCY, Price DOUBLE, Qty INTEGER, Paid BOOLEAN, Day DATETEXT)"));
    // Each literal row from GridRows is pasted into the VALUES list as SQL text; NULL entries
    // become real NULLs for the null-cell and sum tests.
    for (const char *row : GridRows)
        m_connection->exec(QStringLiteral("INSERT INTO t_grid (Company, City, Amount, Price, Qty, Paid, Day) VALUES (%1)")
                               .arg(QString::fromUtf8(row)));
    m_rows = std::make_unique<Dataset>(m_connection.get());
    m_rows->setObjectName(QStringLiteral("Qry_Grid"));
    // The order by id keeps row positions equal to array positions.
    m_rows->setSql(QStringLiteral("select * from t_grid order by id"));
    m_rows->open();

    // Replaces the previous test's sink so the recorded messages start empty.
    m_messages = ScriptedMessages();
    // Installed before the grid is created, so anything the grid reports during setup is captured
    // too.
    Messages::install(&m_messages);
    m_grid = std::make_unique<DataGrid>();
    // The size leaves room for all eight rows, so clicks and visualRect checks hit visible cells.
    m_grid->resize(900, 300);
    m_grid->setDataset(m_rows.get());
    m_grid->show();
    // Waits until the window is on screen, because header and cell geometry used by mouse clicks
    // is only valid once the widget is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
}

void TestDataGrid::cleanup()
{
    m_grid.reset();
    m_rows.reset();
    m_connection.reset();
    m_program.reset();
    // Uninstalled last, after every object that might report has been destroyed.
    Messages::install(nullptr);
}

void TestDataGrid::clickTitle(const QString &field)
{
    QHeaderView *titles = m_grid->horizontalHeader();
    const int column = m_grid->columnOfField(field);
    QVERIFY(column >= 0);
    // sectionViewportPosition gives the section's position after moves and scrolling. Adding half
    // its width aims the click at the title's centre, in the header viewport's own coordinates.
    const QPoint centre(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2, titles->height() / 2);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, centre);
}

// --- the model

void TestDataGrid::modelPassesTesterThroughChanges()
{
    DatasetModel model(m_rows.get());
    model.setEditable(true);
    // The tester checks the model's consistency after every signal for the model's lifetime. The
    // dataset changes below must therefore each be reported in a consistent way.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // With no configured columns, the model shows every dataset field.
    QCOMPARE(model.rowCount(), RowCount);
    QCOMPARE(model.columnCount(), m_rows->fieldCount());

    // Edits through the model and through the dataset.
    const int city = model.columnOfField(QStringLiteral("City"));
    // Writes row 2 (Gamma) through the model; post then stores it.
    QVERIFY(model.setData(model.index(2, city), QStringLiteral("Harbin")));
    m_rows->post();
    m_rows->setCurrentRow(4);
    m_rows->setValue(QStringLiteral("Qty"), 9);
    m_rows->post();

    // Inserts, posted and cancelled, and removals in the middle and at the end.
    m_rows->append();
    // The appended row counts as a model row once posted, giving 9.
    m_rows->setValue(QStringLiteral("Company"), QStringLiteral("Iota"));
    m_rows->post();
    QCOMPARE(model.rowCount(), RowCount + 1);
    // An appended row that is cancelled leaves the count at 9, so its temporary row must be
    // removed again.
    m_rows->append();
    m_rows->cancel();
    QCOMPARE(model.rowCount(), RowCount + 1);
    m_rows->setCurrentRow(3);
    // Removes Delta from the middle; last then moves to the appended Iota, which the next remove
    // drops, giving 9 - 2 = 7.
    m_rows->remove();
    m_rows->last();
    m_rows->remove();
    QCOMPARE(model.rowCount(), RowCount - 1);
    // Each remaining model row must still line up with the dataset row at the same position.
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.index(row, 0).data(Qt::EditRole), m_rows->value(row, 0));

    // Columns configured, appended, and back to the default; sort, refresh and close.
    model.setColumnFields({QStringLiteral("City"), QStringLiteral("Company")});
    // appendColumnField adds after the configured ones, keeping their order.
    model.appendColumnField(QStringLiteral("Amount"));
    QCOMPARE(model.columnFields(), QStringList({"City", "Company", "Amount"}));
    // The surrounding spaces in the sort text are accepted; refresh then re-reads the rows under
    // the model.
    m_rows->setSort(QStringLiteral("  Company DESC "));
    m_rows->refresh();
    // clearColumns returns to the default, one column per dataset field.
    model.clearColumns();
    QCOMPARE(model.columnCount(), m_rows->fieldCount());
    // A closed dataset shows no rows; reopening reads the 7 rows the removals left in the table.
    m_rows->close();
    QCOMPARE(model.rowCount(), 0);
    m_rows->open();
    QCOMPARE(model.rowCount(), RowCount - 1);
}

void TestDataGrid::displayText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    // Kinds travel through the data table as ints and are cast back to FieldKind in displayText.
    const int text = int(FieldKind::Text), dbl = int(FieldKind::Double), cur = int(FieldKind::Currency);
    // A null value shows as empty text whatever the kind.
    QTest::newRow("null") << text << QVariant() << QString();
    QTest::newRow("text") << text << QVariant(QStringLiteral("O'Neil")) << QStringLiteral("O'Neil");
    QTest::newRow("date") << int(FieldKind::Date) << QVariant(QDate(2024, 3, 5)) << QStringLiteral("2024-03-05");
    QTest::newRow("true") << int(FieldKind::Boolean) << QVariant(true) << QStringLiteral("是");
    QTest::newRow("false") << int(FieldKind::Boolean) << QVariant(false) << QStringLiteral("否");
    QTest::newRow("integer") << int(FieldKind::Integer) << QVariant(qlonglong(-42)) << QStringLiteral("-42");
    // In binary doubles, 0.1 + 0.2 is slightly above 0.3; the display form is expected to hide
    // that noise.
    QTest::newRow("double noise") << dbl << QVariant(0.1 + 0.2) << QStringLiteral("0.3");
    QTest::newRow("double whole") << dbl << QVariant(3.0) << QStringLiteral("3");
    QTest::newRow("double fraction") << dbl << QVariant(1234.5) << QStringLiteral("1234.5");
    // Negative zero must not show a minus sign.
    QTest::newRow("double negative zero") << dbl << QVariant(-0.0) << QStringLiteral("0");
    // Currency rounds to four decimals (3.14159265 to 3.1416) and drops trailing zeros, as the
    // next rows show with 2.5 and 100.
    QTest::newRow("currency 4 places") << cur << QVariant(3.14159265) << QStringLiteral("3.1416");
    QTest::newRow("currency no trailing zeros") << cur << QVariant(2.5) << QStringLiteral("2.5");
    QTest::newRow("currency whole") << cur << QVariant(100.0) << QStringLiteral("100");
    QTest::newRow("currency smallest") << cur << QVariant(0.0001) << QStringLiteral("0.0001");
}

void TestDataGrid::displayText()
{
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    // displayText is static, so formatting is checked without any dataset or grid.
    QCOMPARE(DatasetModel::displayText(FieldKind(kind), value), expected);
}

void TestDataGrid::cellsShowKindsAndLabels()
{
    DatasetModel *model = m_grid->datasetModel();
    // Looks up a cell by row and field name, so the checks do not depend on column positions.
    auto cell = [&](int row, const char *field, int role = Qt::DisplayRole) {
        return model->index(row, model->columnOfField(QString::fromLatin1(field))).data(role);
    };
    // The display role gives formatted text, while the edit role keeps the typed value, here a
    // QDate.
    QCOMPARE(cell(0, "Day").toString(), QStringLiteral("2024-03-05"));
    QCOMPARE(cell(0, "Day", Qt::EditRole).toDate(), QDate(2024, 3, 5));
    QCOMPARE(cell(0, "Paid").toString(), QStringLiteral("是"));
    QCOMPARE(cell(1, "Paid").toString(), QStringLiteral("否"));
    QCOMPARE(cell(0, "Amount").toString(), QStringLiteral("10.5"));
    QCOMPARE(cell(3, "Amount").toString(), QStringLiteral("0.0001"));
    QCOMPARE(cell(2, "Amount").toString(), QStringLiteral("100"));
    // Epsilon's NULL City shows as empty text but stays a null variant in the edit role.
    QCOMPARE(cell(4, "City").toString(), QString());
    QVERIFY(cell(4, "City", Qt::EditRole).isNull());
    // Numeric columns align right and text columns align left.
    QVERIFY(cell(0, "Qty", Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    QVERIFY(cell(0, "Company", Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);

    // Titles show the field's display label.
    const int company = model->columnOfField(QStringLiteral("Company"));
    // Without a display label, the title is the field name.
    QCOMPARE(model->headerData(company, Qt::Horizontal).toString(), QStringLiteral("Company"));
    QSignalSpy titles(model, &QAbstractItemModel::headerDataChanged);
    m_rows->setDisplayLabel(QStringLiteral("Company"), QStringLiteral("公司名称"));
    // Changing a label does not update titles by itself; refreshTitles makes the model emit
    // headerDataChanged.
    m_grid->refreshTitles();
    QVERIFY(!titles.isEmpty());
    QCOMPARE(model->headerData(company, Qt::Horizontal).toString(), QStringLiteral("公司名称"));
    // The row indicator marks the current row.
    m_rows->setCurrentRow(2);
    // The vertical header shows the indicator only on the dataset's current row, and empty text
    // elsewhere.
    QCOMPARE(model->headerData(2, Qt::Vertical).toString(), QStringLiteral("▶"));
    QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QString());

    // A text of a megabyte shows its start in the list; the row keeps all of it.
    const QString huge(1 << 20, u'长');
    // The row is edited but never posted, and cancel at the end restores it.
    m_rows->setCurrentRow(1);
    m_rows->edit();
    m_rows->setValue(QStringLiteral("City"), huge);
    const QString shown = cell(1, "City").toString();
    // The shown text is cut to MaxShownCharacters and one ellipsis character is appended, hence
    // the + 1.
    QCOMPARE(shown.size(), DatasetModel::MaxShownCharacters + 1);
    QVERIFY(shown.endsWith(QStringLiteral("…")));
    QCOMPARE(cell(1, "City", Qt::EditRole).toString(), huge);
    m_rows->cancel();
}

void TestDataGrid::changedRowRepaintsOnlyThatRow()
{
    DatasetModel *model = m_grid->datasetModel();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);

    // Row 5 is Zeta; the post should repaint just that row.
    m_rows->setCurrentRow(5);
    m_rows->setValue(QStringLiteral("City"), QStringLiteral("Chengdu"));
    m_rows->post();
    // Every dataChanged emitted must span exactly row 5, from column 0 to the last column.
    QVERIFY(!changed.isEmpty());
    for (const QList<QVariant> &args : std::as_const(changed)) {
        QCOMPARE(args.at(0).toModelIndex().row(), 5);
        QCOMPARE(args.at(1).toModelIndex().row(), 5);
        QCOMPARE(args.at(0).toModelIndex().column(), 0);
        QCOMPARE(args.at(1).toModelIndex().column(), model->columnCount() - 1);
    }
    m_rows->append();
    m_rows->post();
    m_rows->setCurrentRow(1);
    m_rows->remove();
    // rowsInserted's second argument is the first new row. The posted append lands at the end,
    // position RowCount.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), RowCount);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first().at(1).toInt(), 1);
    // Posts, inserts and removals are reported one by one, never as a model reset, so views keep
    // their state. The count is back to 8: one added, one removed.
    QCOMPARE(resets.size(), 0);
    QCOMPARE(model->rowCount(), RowCount);
}

void TestDataGrid::setDataWritesThroughTheDataset()
{
    // The grid starts read-only after init, so editing has to be switched on.
    m_grid->setReadOnly(false);
    DatasetModel *model = m_grid->datasetModel();
    // Row 3 is Delta, whose City this test changes.
    const QModelIndex city = model->index(3, model->columnOfField(QStringLiteral("City")));
    QVERIFY(model->flags(city) & Qt::ItemIsEditable);
    m_rows->setCurrentRow(0);

    // The dataset is on row 0 when setData targets row 3.
    QVERIFY(model->setData(city, QStringLiteral("Qingdao")));
    QCOMPARE(m_rows->currentRow(), 3);              // moved to the row first
    QCOMPARE(m_grid->currentIndex().row(), 3);
    QCOMPARE(m_rows->state(), Dataset::State::Edit);
    QCOMPARE(city.data().toString(), QStringLiteral("Qingdao"));

    // Leaving the row posts it to the table.
    m_grid->setCurrentIndex(model->index(0, 0));
    // Moving the grid's current index to another row posts the pending edit, so the dataset
    // returns to Browse.
    QCOMPARE(m_rows->state(), Dataset::State::Browse);
    // A second dataset on the same connection reads the table, proving the value was written and
    // not only buffered.
    Dataset check(m_connection.get());
    check.setSql(QStringLiteral("select City from t_grid where Company='Delta'"));
    check.open();
    QCOMPARE(check.text(QStringLiteral("City")), QStringLiteral("Qingdao"));

    // The editor's own path: type into the cell and commit with Enter.
    const QModelIndex company = model->index(1, model->columnOfField(QStringLiteral("Company")));
    m_grid->setCurrentIndex(company);
    m_grid->edit(company);
    QWidget *editor = m_grid->indexWidget(company);
    QVERIFY(editor);
    // Ctrl+A selects the editor's existing text, so the typed text replaces "Beta" instead of
    // joining it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("Beta Ltd"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits from a queued call
    QVERIFY(!m_grid->indexWidget(company));
    // The committed text reaches the dataset's row buffer. The Escape check below shows it is
    // still only a pending edit.
    QCOMPARE(m_rows->value(1, m_rows->fieldIndex(QStringLiteral("Company"))).toString(), QStringLiteral("Beta Ltd"));

    // Escape outside an editor cancels the pending row edit.
    QTest::keyClick(m_grid.get(), Qt::Key_Escape);
    // Escape with no editor open cancels the row edit begun by the Enter commit, so the cell shows
    // the stored "Beta" again.
    QCOMPARE(m_rows->state(), Dataset::State::Browse);
    QCOMPARE(company.data().toString(), QStringLiteral("Beta"));
}

void TestDataGrid::readOnlyGridRefusesEdits()
{
    DatasetModel *model = m_grid->datasetModel();
    // Read-only is the grid's default state, as set up by init.
    QVERIFY(m_grid->isReadOnly());
    const QModelIndex city = model->index(2, model->columnOfField(QStringLiteral("City")));
    QVERIFY(!(model->flags(city) & Qt::ItemIsEditable));
    // setData on a non-editable cell returns false and leaves the dataset in Browse with its value
    // unchanged.
    QVERIFY(!model->setData(city, QStringLiteral("Harbin")));
    QCOMPARE(m_rows->state(), Dataset::State::Browse);
    QCOMPARE(city.data().toString(), QStringLiteral("Tianjin"));

    // A view's rows are never editable, whatever the grid allows.
    m_grid->setReadOnly(false);
    Dataset view(m_connection.get());
    view.setSql(QStringLiteral("select Company, City from t_grid"));
    view.open();
    DatasetModel viewModel(&view);
    viewModel.setEditable(true);
    // Even with the model set editable, rows of this query report no ItemIsEditable flag.
    QVERIFY(!(viewModel.flags(viewModel.index(0, 0)) & Qt::ItemIsEditable));
}

void TestDataGrid::refusedValueIsReported()
{
    m_grid->setReadOnly(false);
    DatasetModel *model = m_grid->datasetModel();
    const QModelIndex qty = model->index(1, model->columnOfField(QStringLiteral("Qty")));
    // "many" cannot be stored in the integer Qty field, so setData returns false.
    QVERIFY(!model->setData(qty, QStringLiteral("many")));
    // The refusal is reported exactly once, as an error whose text quotes the refused value, and
    // the cell keeps Beta's 4.
    QCOMPARE(m_messages.shown.size(), 1);
    QCOMPARE(m_messages.last().kind, Msg::Kind::ErrorReport);
    QVERIFY(m_messages.last().text.contains(QStringLiteral("many")));
    QCOMPARE(qty.data().toString(), QStringLiteral("4"));
}

// --- current row and selection

void TestDataGrid::gridFollowsDatasetRow()
{
    // Setting the dataset's current row moves the grid's current index and makes that row the only
    // selected one.
    m_rows->setCurrentRow(5);
    QCOMPARE(m_grid->currentIndex().row(), 5);
    QCOMPARE(m_grid->selectedRows(), QList<int>{5});
    m_rows->next();
    QCOMPARE(m_grid->currentIndex().row(), 6);
    QCOMPARE(m_grid->selectedRows(), QList<int>{6});

    // A new row is selected; after a removal the dataset's new row is.
    m_rows->append();
    // An appended row is current at the end, position RowCount. Cancelling it moves the grid to
    // the last existing row, position 7.
    QCOMPARE(m_grid->currentIndex().row(), RowCount);
    m_rows->cancel();
    QCOMPARE(m_grid->currentIndex().row(), RowCount - 1);
    m_rows->setCurrentRow(2);
    // After removing Gamma, the dataset stays at position 2, which now holds Delta; the grid's
    // cell text must agree.
    m_rows->remove();
    QCOMPARE(m_rows->currentRow(), 2);
    QCOMPARE(m_grid->currentIndex().row(), 2);
    QCOMPARE(m_grid->currentIndex().data().toString(), m_rows->value(2, 0).toString());

    // Re-sorting keeps the same record current.
    m_rows->setCurrentRow(0); // Alpha
    // A new sort can move Alpha to another position; the dataset keeps it current and the grid
    // follows.
    m_rows->setSort(QStringLiteral("Company DESC"));
    QCOMPARE(m_rows->text(QStringLiteral("Company")), QStringLiteral("Alpha"));
    QCOMPARE(m_grid->currentIndex().row(), m_rows->currentRow());

    // Far rows are scrolled into view.
    m_rows->last();
    // last() must scroll the grid so the current cell overlaps the visible viewport.
    const QRect shown = m_grid->visualRect(m_grid->currentIndex());
    QVERIFY(m_grid->viewport()->rect().intersects(shown));
}

void TestDataGrid::datasetFollowsGridSelection()
{
    DatasetModel *model = m_grid->datasetModel();
    // Selecting a row in the grid makes it the dataset's current row.
    m_grid->selectRow(4);
    QCOMPARE(m_rows->currentRow(), 4);

    // A click on a cell, then the keyboard.
    const QRect cell = m_grid->visualRect(model->index(2, 1));
    // Column 1 is Company among the default columns, which start with id.
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(m_rows->currentRow(), 2);
    QTest::keyClick(m_grid.get(), Qt::Key_Down);
    QCOMPARE(m_rows->currentRow(), 3);
    // Ctrl+End goes to the last row, so the dataset follows keyboard moves as well as clicks.
    QTest::keyClick(m_grid.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(m_rows->currentRow(), RowCount - 1);
}

void TestDataGrid::selectedRowsAreSortedPositions()
{
    DatasetModel *model = m_grid->datasetModel();
    // Clicks the first cell of a row, with modifiers for multi-selection.
    auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, modifiers, m_grid->visualRect(model->index(row, 0)).center());
    };
    click(5, {});
    click(1, Qt::ControlModifier);
    click(3, Qt::ControlModifier);
    // The rows were clicked in the order 5, 1, 3, but selectedRows returns them in ascending
    // order. The last click made row 3 current.
    QCOMPARE(m_grid->selectedRows(), QList<int>({1, 3, 5}));
    QCOMPARE(m_rows->currentRow(), 3);
    click(1, Qt::ControlModifier); // off again
    QCOMPARE(m_grid->selectedRows(), QList<int>({3, 5}));
    // The expected range runs from row 1, the last row clicked, to row 6.
    click(6, Qt::ShiftModifier);
    QCOMPARE(m_grid->selectedRows(), QList<int>({1, 2, 3, 4, 5, 6}));
    m_grid->selectAll();
    // selectAll covers every row, and clearSelection leaves an empty list.
    QCOMPARE(m_grid->selectedRows().size(), RowCount);
    m_grid->clearSelection();
    QCOMPARE(m_grid->selectedRows(), QList<int>());
}

// --- sort marks

void TestDataGrid::titleClicksSetSortMarks_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("marks"); // "field asc|desc" in marking order

    // Each title click cycles its field through ascending, descending and unmarked.
    QTest::newRow("one click ascending") << QStringList{"Company"} << QStringList{"Company asc"};
    QTest::newRow("second click descending") << QStringList{"Company", "Company"} << QStringList{"Company desc"};
    QTest::newRow("third click removes") << QStringList{"Company", "Company", "Company"} << QStringList{};
    // Marks keep the order in which fields were first marked.
    QTest::newRow("marking order kept") << QStringList{"City", "Company"} << QStringList{"City asc", "Company asc"};
    QTest::newRow("descending keeps its place")
        << QStringList{"Company", "City", "Company"} << QStringList{"Company desc", "City asc"};
    // Company asc, then City asc, then Qty asc; City turns desc, then off, leaving Company and Qty
    // in place.
    QTest::newRow("removed from the middle")
        << QStringList{"Company", "City", "Qty", "City", "City"} << QStringList{"Company asc", "Qty asc"};
    // Company goes asc, desc, then off. Its next click marks it again after City.
    QTest::newRow("removed then marked again goes last")
        << QStringList{"Company", "City", "Company", "Company", "Company"} << QStringList{"City asc", "Company asc"};
}

void TestDataGrid::titleClicksSetSortMarks()
{
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, marks);
    // titleClicked is emitted for each click, carrying the field name.
    QSignalSpy clicked(m_grid.get(), &DataGrid::titleClicked);
    for (const QString &field : clicks)
        clickTitle(field);
    QStringList actual;
    // Flattens the marks to "field asc|desc" in marking order, the same form as the data rows.
    for (const DataGrid::SortMark &mark : m_grid->sortMarks())
        actual.append(mark.field + (mark.descending ? QStringLiteral(" desc") : QStringLiteral(" asc")));
    QCOMPARE(actual, marks);
    // One signal per click, and the last one names the last field clicked.
    QCOMPARE(clicked.size(), clicks.size());
    QCOMPARE(clicked.last().at(0).toString(), clicks.last());
    // Marks alone never re-sort the query: the window does that.
    QCOMPARE(m_rows->sort(), QString());
    QCOMPARE(m_rows->text(QStringLiteral("Company")), QStringLiteral("Alpha"));
}

void TestDataGrid::sortMarksCanBeReadAndCleared()
{
    QSignalSpy changed(m_grid.get(), &DataGrid::sortMarksChanged);
    clickTitle(QStringLiteral("Qty"));
    clickTitle(QStringLiteral("Day"));
    clickTitle(QStringLiteral("Day"));
    // Each of the three clicks changes the marks, so each emits sortMarksChanged.
    QCOMPARE(changed.size(), 3);
    bool descending = false;
    // Places count from 1 in marking order: Qty 1, Day 2. The lower-case "day" still finds Day,
    // and the out-parameter reports its direction.
    QCOMPARE(m_grid->sortMarkPlace(QStringLiteral("day"), &descending), 2);
    QVERIFY(descending);
    // Place 0 means the field is unmarked; the direction pointer may be omitted.
    QCOMPARE(m_grid->sortMarkPlace(QStringLiteral("Company")), 0);
    // Grabbing renders the header offscreen, which runs its paint code for the marks.
    m_grid->horizontalHeader()->grab(); // paints the indicators and place numbers

    m_grid->clearSortMarks();
    QVERIFY(m_grid->sortMarks().isEmpty());
    // clearSortMarks emits one more change.
    QCOMPARE(changed.size(), 4);
    // A new set of columns starts without marks.
    clickTitle(QStringLiteral("City"));
    // Resetting the columns drops any marks, including City's.
    m_grid->clearColumns();
    QVERIFY(m_grid->sortMarks().isEmpty());
}

// --- footer

void TestDataGrid::footerShowsSumsOfMarkedColumns()
{
    // The footer only exists while at least one column is summed.
    QVERIFY(!m_grid->hasFooter());
    auto column = [&](const char *field) { return m_grid->columnOfField(QString::fromLatin1(field)); };
    m_grid->setSumColumn(column("Amount"), true);
    m_grid->setSumColumn(column("Price"), true);
    m_grid->setSumColumn(column("Qty"), true);
    // City is summed, but none of its text reads as a number.
    m_grid->setSumColumn(column("City"), true);
    QVERIFY(m_grid->hasFooter());
    // NULLs are skipped: 10.5 + 2.25 + 100 + 0.0001 + 7 + 1 + 2 = 122.7501.
    QCOMPARE(m_grid->footerText(column("Amount")), QStringLiteral("122.7501"));
    // 0.1 + 0.2 + 1.5 + 2 + 3.25 + 1 + 2 = 10.05, shown without binary noise.
    QCOMPARE(m_grid->footerText(column("Price")), QStringLiteral("10.05"));
    // 3 + 4 + 5 + 1 + 2 + 1 + 2 = 18.
    QCOMPARE(m_grid->footerText(column("Qty")), QStringLiteral("18"));
    QCOMPARE(m_grid->footerText(column("City")), QString()); // no text reads as a number
    QCOMPARE(m_grid->footerText(column("Company")), QString());        // not summed

    m_grid->setSumColumn(column("City"), false);
    QCOMPARE(m_grid->footerText(column("City")), QString());

    // The row says what it is in the leftmost shown column; moved or hidden, the next one
    // takes it, and a summed leftmost column keeps its sum.
    QHeaderView *titles = m_grid->horizontalHeader();
    // logicalIndex(0) is the column currently shown leftmost.
    const int first = titles->logicalIndex(0);
    QCOMPARE(m_grid->footerCaptionColumn(), first);
    QCOMPARE(DataGrid::FooterCaption, QStringLiteral("合计"));
    titles->moveSection(titles->visualIndex(column("Company")), 0);
    QCOMPARE(m_grid->footerCaptionColumn(), column("Company"));
    // The summed Qty is now leftmost and keeps its sum, so no column carries the caption (-1).
    titles->moveSection(titles->visualIndex(column("Qty")), 0);
    QCOMPARE(m_grid->footerCaptionColumn(), -1);
    // With Qty hidden, Company is the leftmost shown column again and takes the caption.
    titles->hideSection(column("Qty"));
    QCOMPARE(m_grid->footerCaptionColumn(), column("Company"));
}

void TestDataGrid::footerFollowsRowChanges()
{
    const int qty = m_grid->columnOfField(QStringLiteral("Qty"));
    m_grid->setSumColumn(qty, true);
    QCOMPARE(m_grid->footerText(qty), QStringLiteral("18"));

    // Alpha's Qty goes from 3 to 13, so the sum goes from 18 to 28 before the post.
    m_rows->setCurrentRow(0);
    m_rows->setValue(QStringLiteral("Qty"), 13);
    QCOMPARE(m_grid->footerText(qty), QStringLiteral("28")); // the pending edit counts
    m_rows->post();
    // The appended row adds 2, giving 30. Removing Beta then subtracts its 4, giving 26.
    m_rows->append();
    m_rows->setValue(QStringLiteral("Qty"), 2);
    m_rows->post();
    QCOMPARE(m_grid->footerText(qty), QStringLiteral("30"));
    m_rows->setCurrentRow(1);
    m_rows->remove();
    QCOMPARE(m_grid->footerText(qty), QStringLiteral("26"));
    // After the new query is opened, only Alpha (13) and Gamma (5) have Qty > 2, so the sum is 18.
    m_rows->setSql(QStringLiteral("select * from t_grid where Qty > 2"));
    m_rows->open();
    QCOMPARE(m_grid->footerText(qty), QStringLiteral("18"));
}

void TestDataGrid::footerSitsUnderTheRows()
{
    m_grid->setSumColumn(m_grid->columnOfField(QStringLiteral("Qty")), true);
    // Lets the grid lay out the footer before geometry is measured.
    QCoreApplication::processEvents();
    const QRect viewport = m_grid->viewport()->geometry();
    // The scroll bar's parent is used for geometry, and only when the bar is shown.
    const QRect scrollBar = m_grid->horizontalScrollBar()->isVisible()
                                ? m_grid->horizontalScrollBar()->parentWidget()->geometry()
                                : QRect();
    // The footer is the one direct child that sits right under the viewport.
    QWidget *strip = nullptr;
    // The last match wins. The test expects exactly one visible direct child whose top is one
    // pixel below the viewport.
    for (QWidget *child : m_grid->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisible() && child->geometry().top() == viewport.bottom() + 1 && child != m_grid->viewport())
            strip = child;
    QVERIFY(strip);
    QCOMPARE(strip->geometry().right(), viewport.right());
    // The strip starts left of the viewport by the row header's width, so it also runs under the
    // row indicators.
    QCOMPARE(strip->geometry().left(), viewport.left() - m_grid->verticalHeader()->width());
    if (scrollBar.isValid())
        QVERIFY(strip->geometry().bottom() < scrollBar.top());

    // The last row can still be scrolled fully into view above the footer.
    m_grid->resize(900, 120);
    QCoreApplication::processEvents();
    m_rows->last();
    // The footer must not cover the last row once the grid scrolls to it.
    QVERIFY(m_grid->viewport()->rect().contains(m_grid->visualRect(m_grid->currentIndex())));

    // Without summed columns the strip goes away and the rows take its place.
    m_grid->setSumColumn(m_grid->columnOfField(QStringLiteral("Qty")), false);
    QCoreApplication::processEvents();
    QVERIFY(!strip->isVisible());
    // The viewport grows down to where the strip's bottom was.
    QCOMPARE(m_grid->viewport()->geometry().bottom(), strip->geometry().bottom());
}

// --- ellipsis buttons

void TestDataGrid::ellipsisButtonEmitsRowAndField()
{
    const int city = m_grid->columnOfField(QStringLiteral("City"));
    const int company = m_grid->columnOfField(QStringLiteral("Company"));
    // Only marked columns get an ellipsis button, in every row.
    m_grid->setButtonColumn(city, true);
    QVERIFY(m_grid->hasButton(city));
    QVERIFY(!m_grid->hasButton(company));
    QSignalSpy clicked(m_grid.get(), &DataGrid::ellipsisClicked);

    // The button sits inside the cell's own rectangle.
    const QRect button = m_grid->ellipsisButtonRect(3, city);
    QVERIFY(m_grid->visualRect(m_grid->datasetModel()->index(3, city)).contains(button));
    // The click emits the row position and the field name, not the column index.
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, button.center());
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().at(0).toInt(), 3);
    QCOMPARE(clicked.first().at(1).toString(), QStringLiteral("City"));
    QCOMPARE(m_rows->currentRow(), 3); // the press made the row current

    // The text part of the cell and cells of other columns are ordinary cells.
    const QRect cell = m_grid->visualRect(m_grid->datasetModel()->index(5, city));
    // Five pixels in from the left is the text part of a button cell; the click only selects the
    // row.
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 5, cell.center().y()));
    const QRect other = m_grid->visualRect(m_grid->datasetModel()->index(6, company));
    // Four pixels in from the right of a column without a button is an ordinary click, even where
    // a button would sit.
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, QPoint(other.right() - 4, other.center().y()));
    // Neither click emitted, and the last one made row 6 current.
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(m_rows->currentRow(), 6);

    // Ctrl+Enter on a button cell does what the button does.
    m_grid->setCurrentIndex(m_grid->datasetModel()->index(1, city));
    // Ctrl+Return on a button cell emits for the current row, here row 1.
    QTest::keyClick(m_grid.get(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(clicked.size(), 2);
    QCOMPARE(clicked.last().at(0).toInt(), 1);
    // Grabbing the viewport renders the button cells offscreen.
    m_grid->viewport()->grab(); // the buttons paint
}

// --- columns

void TestDataGrid::configuredColumnsKeepOrderAndWidths()
{
    QVERIFY(!m_grid->hasConfiguredColumns());
    // With nothing configured, the columns are the dataset's fields in query order.
    QCOMPARE(m_grid->columnFields(), m_rows->fieldNames());

    // addColumn returns true when the column is accepted; the number is its width in pixels.
    QVERIFY(m_grid->addColumn(QStringLiteral("Company"), 150));
    QVERIFY(m_grid->addColumn(QStringLiteral("City"), 80));
    QVERIFY(m_grid->addColumn(QStringLiteral("Qty"), 40));
    QVERIFY(m_grid->hasConfiguredColumns());
    using CS = DataGrid::ColumnState;
    // columnOrder lists fields in shown order with their widths, and configuring columns keeps the
    // grid on the dataset's current row.
    QCOMPARE(m_grid->columnOrder(), QList<CS>({{"Company", 150}, {"City", 80}, {"Qty", 40}}));
    QCOMPARE(m_grid->currentIndex().row(), m_rows->currentRow());

    // The operator drags the third column to the front and widens the city.
    QHeaderView *titles = m_grid->horizontalHeader();
    // moveSection works on visual positions, so this moves Qty to the front.
    titles->moveSection(2, 0);
    // resizeSection takes a logical index, hence the lookup by field.
    titles->resizeSection(m_grid->columnOfField(QStringLiteral("City")), 120);
    QCOMPARE(m_grid->columnOrder(), QList<CS>({{"Qty", 40}, {"Company", 150}, {"City", 120}}));
    // columnFields keeps the order of addColumn, while columnOrder reflects the drag.
    QCOMPARE(m_grid->columnFields(), QStringList({"Company", "City", "Qty"})); // logical order

    // A new set of columns starts in its own order.
    m_grid->clearColumns();
    m_grid->addColumn(QStringLiteral("Day"), 90);
    m_grid->addColumn(QStringLiteral("Company"));
    // A column added without a width gets the header's default section size.
    QCOMPARE(m_grid->columnOrder(), QList<CS>({{"Day", 90}, {"Company", titles->defaultSectionSize()}}));
    m_grid->clearColumns();
    // Clearing returns to every dataset field, starting with id.
    QCOMPARE(m_grid->columnOrder().size(), m_rows->fieldCount());
    QCOMPARE(m_grid->columnOrder().first().field, QStringLiteral("id"));
}

void TestDataGrid::columnsSurviveReopen()
{
    m_grid->addColumn(QStringLiteral("City"), 70);
    m_grid->addColumn(QStringLiteral("Company"), 130);
    // Moves Company in front of City on screen, while City stays logical column 0.
    m_grid->horizontalHeader()->moveSection(1, 0);
    m_rows->setDisplayLabel(QStringLiteral("City"), QStringLiteral("城市"));

    // The same query opened with its fields in another order.
    m_rows->setSql(QStringLiteral("select Qty, Company, City, id from t_grid"));
    // The reopened query has a different field order, but configured columns are matched by field
    // name.
    m_rows->open();
    using CS = DataGrid::ColumnState;
    // Both the shown order and the widths survive the reopen.
    QCOMPARE(m_grid->columnOrder(), QList<CS>({{"Company", 130}, {"City", 70}}));
    // Logical column 0 is still City, with the first row's city and the display label set before
    // the reopen.
    QCOMPARE(m_grid->datasetModel()->index(0, 0).data().toString(), QStringLiteral("Beijing"));
    QCOMPARE(m_grid->datasetModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("城市"));
    // After reopening, the grid is back on row 0.
    QCOMPARE(m_grid->currentIndex().row(), 0);
}

void TestDataGrid::atMost51ConfiguredColumns()
{
    const QStringList fields = m_rows->fieldNames();
    int added = 0;
    // Sixty attempts cycle over the query's eight fields, so every name is offered several times
    // and the count alone decides acceptance.
    for (int i = 0; i < 60; ++i)
        added += m_grid->addColumn(fields.at(i % fields.size()), 20) ? 1 : 0;
    // Exactly MaxColumns are accepted, and the grid shows that many columns.
    QCOMPARE(added, DataGrid::MaxColumns);
    QCOMPARE(m_grid->gridColumnCount(), DataGrid::MaxColumns);
}

// Creates the widget application and runs every test slot, with init and cleanup around each.
QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
