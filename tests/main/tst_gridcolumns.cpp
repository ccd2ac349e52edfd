// Grid column layouts from T_FieldShow, the re-sort by title marks and the saving of
// column order and widths, on the delivered database through the data module.
#include "TestQueries.h"
#include "TestProgram.h"
#include "StandInSession.h"
#include "data/TFrm_Data.h"
#include "main/GridColumns.h"
#include "store/Connection.h"
#include "store/Dataset.h"
#include "store/DbError.h"
#include "ui/DataGrid.h"
#include "ui/DatasetModel.h"
#include "ui/Guarded.h"
#include "ui/Messages.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// One row of an expected grid layout: the dataset field, its column title and its width in pixels.
struct Shown
{
    QString field;
    QString title;
    int width;
};

// The shown rows of the delivered "Custom" layout, in ShowID order.
const QList<Shown> CustomLayout = {
    {"CustCode", "客户编号", 70},  {"Company", "公司名称", 200},  {"Category", "客户类别", 70},
    {"CustType", "客户类型", 80},  {"CustLevel", "客户级别", 80}, {"MainContact", "联系人", 70},
    {"tel", "电话", 110},          {"Mobile", "手机", 110},       {"fax", "传真", 110},
    {"email", "电子信箱", 150},    {"url", "网址", 150},          {"address", "通讯地址", 200},
    {"postcode", "邮编", 60},      {"city", "城市", 70},          {"province", "省份", 80},
    {"country", "国家", 60},       {"CustFrom", "客户来源", 80},  {"F_User", "业务员", 70},
    {"AddDate", "添加日期", 90},
};

// Company, city, in load (CustID) order.
const QList<QPair<QString, QString>> Customers = {
    {"Zhongxing", "Beijing"}, {"Anda", "Shanghai"}, {"zhongxing", "Anshan"},
    {"Meilin", "Chengdu"},    {"Anda", "Beijing"},  {"Meilin", "Anshan"},
};

} // namespace

class TestGridColumns : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void applyColumnsShowsTheCustomLayout();
    void layoutWithoutShownRowsKeepsDefaultColumns();
    void columnsFollowShowIdOrder();
    void missingFieldStopsAtThatRow();
    void sumsAndButtonsFromTheLayout();
    void quotesInNamesAreDoubled();
    void atMost51Columns();

    void sortText_data();
    void sortText();
    void applySortOrdersLoadedRows();
    void titleClicksThenApplySort();
    void applySortLeavesClosedQueryAlone();

    void saveColumnsWritesOrderAndWidths();
    void saveColumnsNotify_data();
    void saveColumnsNotify();

private:
    void addLayoutRow(const QString &layout, const QString &field, const QString &name, int width, int showId,
                      int show = 1, int sum = 0, int button = 0);
    QHash<QString, QPair<int, int>> savedRows(const QString &layout); // field -> (ShowID, Width)
    QStringList companiesAndCities() const;

    std::unique_ptr<TestProgram> m_program;
    ScriptedMessages m_messages;
    std::unique_ptr<TFrm_Data> m_data;
    std::unique_ptr<StandInSession> m_session;
    std::unique_ptr<DataGrid> m_grid;
};

void TestGridColumns::init()
{
    m_program = std::make_unique<TestProgram>();
    m_messages = ScriptedMessages();
    Messages::install(&m_messages);
    m_data = std::make_unique<TFrm_Data>();
    m_session = std::make_unique<StandInSession>(*m_data);
    QVERIFY(m_data->connectOK());
    // Each customer's CustCode is its 1-based position in Customers. `indexOf` finds the right
    // index because no (company, city) pair appears twice.
    for (const auto &[company, city] : Customers)
        m_data->connection()->exec(QStringLiteral("INSERT INTO custom (CustCode, Company, city) VALUES (%1, '%2', '%3')")
                                       .arg(Customers.indexOf({company, city}) + 1)
                                       .arg(company, city));
    // Loads the six rows in CustID order. This is the load order that `companiesAndCities` reports
    // until a sort is applied.
    runQuery(m_data->customers().list(), QStringLiteral("select * from custom"));
    m_grid = std::make_unique<DataGrid>();
    m_grid->resize(1000, 300);
    m_grid->show();
    // The grid must be shown and exposed, so that header section positions and mouse clicks map to
    // real pixels.
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
}

void TestGridColumns::cleanup()
{
    // The grid holds the customers dataset owned by the data module, so it is destroyed first.
    m_grid.reset();
    m_session.reset();
    m_data.reset();
    m_program.reset();
    Messages::install(nullptr);
}

void TestGridColumns::addLayoutRow(const QString &layout, const QString &field, const QString &name, int width,
                                   int showId, int show, int sum, int button)
{
    // Only the layout name has its quotes doubled, so a layout such as O'Neil can be inserted.
    // Field and title are inserted as given.
    QString escaped = layout;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    // `show` = 1 puts the row in the layout, `sum` = 1 gives the column a footer total and
    // `button` = 1 gives its cells an ellipsis button.
    m_data->connection()->exec(
        QStringLiteral("INSERT INTO T_FieldShow (TableName, Field, Name, Width, ShowID, show, SumField, ShowButton)"
                       " VALUES ('%1', '%2', '%3', %4, %5, %6, %7, %8)")
            .arg(escaped, field, name)
            .arg(width)
            .arg(showId)
            .arg(show)
            .arg(sum)
            .arg(button));
}

// Reads every T_FieldShow row of the layout, shown or not, so tests can check which ShowID and
// Width `saveColumns` stored.
QHash<QString, QPair<int, int>> TestGridColumns::savedRows(const QString &layout)
{
    Dataset rows(m_data->connection());
    QString escaped = layout;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    rows.setSql(QStringLiteral("select Field, ShowID, Width from T_FieldShow where TableName='%1'").arg(escaped));
    rows.open();
    QHash<QString, QPair<int, int>> result;
    for (int row = 0; row < rows.recordCount(); ++row)
        result.insert(rows.value(row, 0).toString(), {rows.value(row, 1).toInt(), rows.value(row, 2).toInt()});
    return result;
}

QStringList TestGridColumns::companiesAndCities() const
{
    // Rows are read in the dataset's current order, as "Company/city", which lets the sort tests
    // compare whole orderings.
    Dataset *cust = m_data->customers().list();
    QStringList rows;
    for (int row = 0; row < cust->recordCount(); ++row)
        rows.append(cust->value(row, cust->fieldIndex(QStringLiteral("Company"))).toString() + QLatin1Char('/')
                    + cust->value(row, cust->fieldIndex(QStringLiteral("city"))).toString());
    return rows;
}

// --- applyColumns

void TestGridColumns::applyColumnsShowsTheCustomLayout()
{
    // The grid is bound to the dataset. The shown rows of the layout, in ShowID order, set each
    // column's field, width and title, and the title also becomes the dataset field's display
    // label.
    GridColumns::applyColumns(m_session.get(), m_grid.get(), m_data->customers().list(), QStringLiteral("Custom"));

    QCOMPARE(m_grid->dataset(), m_data->customers().list());
    QVERIFY(m_grid->hasConfiguredColumns());
    const QList<DataGrid::ColumnState> order = m_grid->columnOrder();
    QCOMPARE(order.size(), CustomLayout.size());
    DatasetModel *model = m_grid->datasetModel();
    for (int i = 0; i < CustomLayout.size(); ++i) {
        QCOMPARE(order.at(i).field, CustomLayout.at(i).field);
        QCOMPARE(order.at(i).width, CustomLayout.at(i).width);
        QCOMPARE(model->headerData(i, Qt::Horizontal).toString(), CustomLayout.at(i).title);
        QCOMPARE(m_data->customers().list()->displayLabel(m_data->customers().list()->fieldIndex(CustomLayout.at(i).field)),
                 CustomLayout.at(i).title);
    }
    // The layout is read through the company module's `layouts()` query, with the layout name as
    // its `:Layout` parameter.
    QCOMPARE(m_data->company().layouts()->sql(),
             QStringLiteral("select * from T_FieldShow where show=1 and TableName=:Layout order by ShowID"));
    QCOMPARE(m_data->company().layouts()->parameter(QStringLiteral("Layout")).toString(), QStringLiteral("Custom"));
    QVERIFY(!m_grid->hasFooter());
    for (int column = 0; column < m_grid->gridColumnCount(); ++column)
        QVERIFY(!m_grid->hasButton(column));
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Zhongxing"));

    // Titles stay when the query is run again (a search, a refresh).
    runQuery(m_data->customers().list(), QStringLiteral("select * from custom where Company like 'A%'"));
    // Re-running the query keeps titles, column order and widths. Only the two companies starting
    // with A remain.
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("公司名称"));
    QCOMPARE(m_grid->columnOrder(), order);
}

void TestGridColumns::layoutWithoutShownRowsKeepsDefaultColumns()
{
    GridColumns::applyColumns(m_session.get(), m_grid.get(), m_data->customers().list(), QStringLiteral("Custom"));
    // Custom is applied first, so both loops below start from a configured grid. The Hidden row
    // has `show` = 0, so Hidden has no shown rows, exactly like a layout that does not exist.
    addLayoutRow(QStringLiteral("Hidden"), QStringLiteral("Company"), QStringLiteral("公司"), 99, 0, 0);

    for (const QString &layout : {QStringLiteral("NoSuchLayout"), QStringLiteral("Hidden")}) {
        GridColumns::applyColumns(m_session.get(), m_grid.get(), m_data->customers().list(), layout);
        QVERIFY2(!m_grid->hasConfiguredColumns(), qPrintable(layout));
        // Without shown rows the grid falls back to one column for every dataset field, in dataset
        // order.
        QCOMPARE(m_grid->columnFields(), m_data->customers().list()->fieldNames());
        QCOMPARE(m_grid->gridColumnCount(), m_data->customers().list()->fieldCount());
    }
}

void TestGridColumns::columnsFollowShowIdOrder()
{
    addLayoutRow(QStringLiteral("Order3"), QStringLiteral("city"), QStringLiteral("城市"), 61, 2);
    addLayoutRow(QStringLiteral("Order3"), QStringLiteral("Company"), QStringLiteral("公司"), 62, 0);
    addLayoutRow(QStringLiteral("Order3"), QStringLiteral("fax"), QStringLiteral("传真"), 64, 3, 0); // not shown
    addLayoutRow(QStringLiteral("Order3"), QStringLiteral("tel"), QStringLiteral("电话"), 63, 1);

    // The name is given as "order3" while the rows were stored as "Order3", and the rows are still
    // expected to apply. The fax row is not shown, so only three columns come back, ordered by
    // ShowID 0, 1, 2 rather than by insert order.
    GridColumns::applyColumns(m_session.get(), m_grid.get(), m_data->customers().list(), QStringLiteral("order3"));
    using CS = DataGrid::ColumnState;
    QCOMPARE(m_grid->columnOrder(), QList<CS>({{"Company", 62}, {"tel", 63}, {"city", 61}}));
    QCOMPARE(m_grid->datasetModel()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("城市"));
}

void TestGridColumns::missingFieldStopsAtThatRow()
{
    addLayoutRow(QStringLiteral("Bad"), QStringLiteral("Company"), QStringLiteral("公司"), 120, 0);
    addLayoutRow(QStringLiteral("Bad"), QStringLiteral("NoSuchField"), QStringLiteral("没有"), 50, 1);
    // This city row asks for a footer sum. It is never reached, which is why no footer is expected
    // below.
    addLayoutRow(QStringLiteral("Bad"), QStringLiteral("city"), QStringLiteral("城市"), 80, 2, 1, 1);

    Dataset *cust = m_data->customers().list();
    QString error;
    try {
        // Applying stops at the first row whose field the dataset lacks and throws a `DbError`
        // that names that field.
        GridColumns::applyColumns(m_session.get(), m_grid.get(), cust, QStringLiteral("Bad"));
    } catch (const DbError &e) {
        error = e.text();
    }
    QVERIFY2(error.contains(QStringLiteral("NoSuchField")), qPrintable(error));
    // Rows before the bad one are applied, the bad one's column is there, the rest is not.
    QCOMPARE(m_grid->columnFields(), QStringList({"Company", "NoSuchField"}));
    QCOMPARE(cust->displayLabel(cust->fieldIndex(QStringLiteral("Company"))), QStringLiteral("公司"));
    QCOMPARE(cust->displayLabel(cust->fieldIndex(QStringLiteral("city"))), QStringLiteral("city"));
    QVERIFY(!m_grid->hasFooter());
    QCOMPARE(m_grid->datasetModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("公司"));

    // Run as a command handler, the error reaches the default error report.
    QVERIFY(!guarded(m_grid.get(), [&] {
        // `guarded` catches the error, returns false and shows it once as an ErrorReport, with the
        // same text as the caught `DbError`.
        GridColumns::applyColumns(m_session.get(), m_grid.get(), cust, QStringLiteral("Bad"));
    }));
    QCOMPARE(m_messages.shown.size(), 1);
    QCOMPARE(m_messages.last().kind, Msg::Kind::ErrorReport);
    QCOMPARE(m_messages.last().text, error);
}

void TestGridColumns::sumsAndButtonsFromTheLayout()
{
    QObject billEditor; // bill-line amounts are calculated while a bill editor exists
    m_data->sales().setBillEditor(&billEditor);
    Dataset *lines = m_data->sales().editedBillLines();
    lines->open();
    GridColumns::applyColumns(m_session.get(), m_grid.get(), lines, QStringLiteral("BillDetail"));
    QCOMPARE(m_grid->columnFields(), QStringList({"GoodsCode", "GoodsName", "GoodsUnit", "Units", "Number",
                                                  "SalePrice", "Discount", "money"}));

    // Two lines: 2 × 3.5 × 1 = 7 and 1.5 × 10 × 0.9 = 13.5. The Number footer is 2 + 1.5 = 3.5,
    // and the money footer is 7 + 13.5 = 20.5.
    const struct { const char *code; double number, price, discount; } bill[] = {
        {"G01", 2, 3.5, 1}, {"G02", 1.5, 10, 0.9}};
    for (const auto &line : bill) {
        lines->append();
        lines->setValue(QStringLiteral("GoodsCode"), QString::fromLatin1(line.code));
        lines->setValue(QStringLiteral("Number"), line.number);
        lines->setValue(QStringLiteral("SalePrice"), line.price);
        lines->setValue(QStringLiteral("Discount"), line.discount);
        lines->post();
    }
    auto column = [&](const char *field) { return m_grid->columnOfField(QString::fromLatin1(field)); };
    QVERIFY(m_grid->hasFooter());
    QCOMPARE(m_grid->footerText(column("Number")), QStringLiteral("3.5"));
    QCOMPARE(m_grid->footerText(column("money")), QStringLiteral("20.5"));
    // SalePrice has no sum in the layout, so its footer stays empty even though a footer exists.
    QCOMPARE(m_grid->footerText(column("SalePrice")), QString());

    QVERIFY(m_grid->hasButton(column("GoodsCode")));
    QVERIFY(!m_grid->hasButton(column("GoodsName")));
    QSignalSpy clicked(m_grid.get(), &DataGrid::ellipsisClicked);
    // Clicks the centre of the ellipsis button in row 1 of the GoodsCode column. The signal must
    // carry that row and the field name.
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, m_grid->ellipsisButtonRect(1, column("GoodsCode")).center());
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().at(0).toInt(), 1);
    QCOMPARE(clicked.first().at(1).toString(), QStringLiteral("GoodsCode"));
    // Drops the two appended lines, so the shared bill dataset is left unchanged.
    lines->cancelUpdates();
}

void TestGridColumns::quotesInNamesAreDoubled()
{
    const QString layout = QStringLiteral("O'Neil");
    addLayoutRow(layout, QStringLiteral("Company"), QStringLiteral("公司"), 111, 0);
    addLayoutRow(layout, QStringLiteral("city"), QStringLiteral("城市"), 77, 1);
    GridColumns::applyColumns(m_session.get(), m_grid.get(), m_data->customers().list(), layout);
    QCOMPARE(m_grid->columnFields(), QStringList({"Company", "city"}));
    QCOMPARE(m_data->company().layouts()->parameter(QStringLiteral("Layout")).toString(), layout);

    // Dragging city in front of Company must save city with ShowID 0 and Company with ShowID 1.
    // The widths are unchanged.
    m_grid->horizontalHeader()->moveSection(1, 0);
    GridColumns::saveColumns(m_session.get(), m_grid.get(), layout, 0);
    QCOMPARE(savedRows(layout).value(QStringLiteral("city")), qMakePair(0, 77));
    QCOMPARE(savedRows(layout).value(QStringLiteral("Company")), qMakePair(1, 111));
}

void TestGridColumns::atMost51Columns()
{
    const QStringList fields = m_data->customers().list()->fieldNames();
    // 60 shown rows cycle through the dataset's fields, which is more than the grid may show. Only
    // `GridColumns::MaxColumns` columns are expected.
    for (int i = 0; i < 60; ++i)
        addLayoutRow(QStringLiteral("Wide"), fields.at(i % fields.size()), QStringLiteral("第%1列").arg(i), 30, i);
    GridColumns::applyColumns(m_session.get(), m_grid.get(), m_data->customers().list(), QStringLiteral("Wide"));
    QCOMPARE(m_grid->gridColumnCount(), GridColumns::MaxColumns);
}

// --- applySort

void TestGridColumns::sortText_data()
{
    QTest::addColumn<QStringList>("marks"); // "field" ascending, "-field" descending
    QTest::addColumn<QString>("expected");

    // The format the tests pin down: two leading spaces, then ", " between marks. A descending
    // mark adds " DESC ", so a separator after it reads " , ", for example "  Company DESC ,
    // City".
    QTest::newRow("no marks") << QStringList{} << QString();
    QTest::newRow("one ascending") << QStringList{"City"} << QStringLiteral("  City");
    QTest::newRow("descending then ascending") << QStringList{"-Company", "City"}
                                               << QStringLiteral("  Company DESC , City");
    QTest::newRow("last descending") << QStringList{"City", "-Company"} << QStringLiteral("  City, Company DESC ");
    QTest::newRow("three") << QStringList{"a", "-b", "c"} << QStringLiteral("  a, b DESC , c");
}

void TestGridColumns::sortText()
{
    QFETCH(QStringList, marks);
    QFETCH(QString, expected);
    QList<DataGrid::SortMark> list;
    for (const QString &mark : marks)
        list.append({mark.startsWith(QLatin1Char('-')) ? mark.mid(1) : mark, mark.startsWith(QLatin1Char('-'))});
    QCOMPARE(GridColumns::sortText(list), expected);
}

void TestGridColumns::applySortOrdersLoadedRows()
{
    Dataset *cust = m_data->customers().list();
    m_grid->setDataset(cust);
    const QStringList loadOrder = companiesAndCities();
    // A row added after loading must not be seen by a re-sort.
    m_data->connection()->exec(QStringLiteral("INSERT INTO custom (CustCode, Company, city) VALUES (99, 'Zz', 'Zz')"));

    // Each mark pairs a field with a descending flag. Company descending, then City ascending,
    // gives zhongxing before Zhongxing (lower case sorts above upper case in this order), and
    // Anshan before Chengdu within Meilin. The row inserted after loading is not among the six
    // reordered rows.
    m_grid->setSortMarks({{QStringLiteral("Company"), true}, {QStringLiteral("City"), false}});
    GridColumns::applySort(m_grid.get(), cust);
    QCOMPARE(cust->sort(), QStringLiteral("  Company DESC , City"));
    QCOMPARE(companiesAndCities(), QStringList({"zhongxing/Anshan", "Zhongxing/Beijing", "Meilin/Anshan",
                                                "Meilin/Chengdu", "Anda/Beijing", "Anda/Shanghai"}));
    QCOMPARE(m_grid->datasetModel()->index(0, m_grid->columnOfField(QStringLiteral("city"))).data().toString(),
             QStringLiteral("Anshan"));

    // With no marks, the sort text is empty and the rows return to load order.
    m_grid->clearSortMarks();
    GridColumns::applySort(m_grid.get(), cust);
    QCOMPARE(cust->sort(), QString());
    QCOMPARE(companiesAndCities(), loadOrder);
}

void TestGridColumns::titleClicksThenApplySort()
{
    Dataset *cust = m_data->customers().list();
    GridColumns::applyColumns(m_session.get(), m_grid.get(), cust, QStringLiteral("Custom"));
    // The window re-sorts on every title click.
    connect(m_grid.get(), &DataGrid::titleClicked, this, [&] { GridColumns::applySort(m_grid.get(), cust); });
    // Each title click moves a mark from none to ascending, then descending, then removed, and
    // `applySort` rebuilds the order from the marks.
    QHeaderView *titles = m_grid->horizontalHeader();
    auto click = [&](const char *field) {
        const int column = m_grid->columnOfField(QString::fromLatin1(field));
        // Each click lands 10 pixels inside the section's left edge, halfway down the header.
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(column) + 10, titles->height() / 2));
    };
    click("Company");
    click("Company");
    click("city");
    // Company was clicked twice, so it is descending, and city was clicked once, so it is
    // ascending.
    QCOMPARE(cust->sort(), QStringLiteral("  Company DESC , city"));
    QCOMPARE(companiesAndCities().first(), QStringLiteral("zhongxing/Anshan"));
    QCOMPARE(companiesAndCities().last(), QStringLiteral("Anda/Shanghai"));

    click("Company"); // removes the company mark
    QCOMPARE(cust->sort(), QStringLiteral("  city"));
    QCOMPARE(companiesAndCities().first().section(QLatin1Char('/'), 1), QStringLiteral("Anshan"));
}

void TestGridColumns::applySortLeavesClosedQueryAlone()
{
    Dataset *cust = m_data->customers().list();
    m_grid->setDataset(cust);
    m_grid->setSortMarks({{QStringLiteral("Company"), true}});
    cust->close();
    // A closed dataset gets no sort text. After reopening, all six rows come back in load order.
    GridColumns::applySort(m_grid.get(), cust);
    QCOMPARE(cust->sort(), QString());
    cust->open();
    QCOMPARE(cust->recordCount(), Customers.size());
    QCOMPARE(companiesAndCities().first(), QStringLiteral("Zhongxing/Beijing"));
}

// --- saveColumns

void TestGridColumns::saveColumnsWritesOrderAndWidths()
{
    GridColumns::applyColumns(m_session.get(), m_grid.get(), m_data->customers().list(), QStringLiteral("Custom"));
    QHeaderView *titles = m_grid->horizontalHeader();
    // Category moves from the third place to the front. The width is set on Company's logical
    // column, wherever that column now sits.
    titles->moveSection(2, 0); // the third column (Category) to the front
    titles->resizeSection(m_grid->columnOfField(QStringLiteral("Company")), 222);

    // Each shown column's visual position is written as ShowID, with its current width. Category
    // gets 0, CustCode 1 and Company 2 with its new width of 222.
    GridColumns::saveColumns(m_session.get(), m_grid.get(), QStringLiteral("Custom"), 0);
    const auto saved = savedRows(QStringLiteral("Custom"));
    QCOMPARE(saved.value(QStringLiteral("Category")), qMakePair(0, 70));
    QCOMPARE(saved.value(QStringLiteral("CustCode")), qMakePair(1, 70));
    QCOMPARE(saved.value(QStringLiteral("Company")), qMakePair(2, 222));
    QCOMPARE(saved.value(QStringLiteral("CustType")), qMakePair(3, 80));
    QCOMPARE(saved.value(QStringLiteral("AddDate")), qMakePair(18, 90));
    // Rows not shown in the layout, such as income and CustID, keep the ShowID and Width already
    // stored.
    QCOMPARE(saved.value(QStringLiteral("income")), qMakePair(19, 80)); // shown 0: untouched
    QCOMPARE(saved.value(QStringLiteral("CustID")), qMakePair(24, 60));

    // The next applyColumns shows the saved order and widths.
    GridColumns::applyColumns(m_session.get(), m_grid.get(), m_data->customers().list(), QStringLiteral("Custom"));
    // Reapplying the layout shows the saved order and widths.
    const QList<DataGrid::ColumnState> order = m_grid->columnOrder();
    QCOMPARE(order.at(0), (DataGrid::ColumnState{"Category", 70}));
    QCOMPARE(order.at(1), (DataGrid::ColumnState{"CustCode", 70}));
    QCOMPARE(order.at(2), (DataGrid::ColumnState{"Company", 222}));

    // Columns without a row in the layout update nothing.
    GridColumns::applyColumns(m_session.get(), m_grid.get(), m_data->customers().list(), QStringLiteral("Empty"));
    GridColumns::saveColumns(m_session.get(), m_grid.get(), QStringLiteral("Empty"), 0);
    QVERIFY(savedRows(QStringLiteral("Empty")).isEmpty());
}

void TestGridColumns::saveColumnsNotify_data()
{
    QTest::addColumn<int>("notify");
    QTest::addColumn<bool>("confirmed");
    // With notify 1, saving shows one Confirm message that has only an Ok button and an
    // Information icon. With notify 0, nothing is shown.
    QTest::newRow("notify 1 confirms") << 1 << true;
    QTest::newRow("notify 0 is silent") << 0 << false;
}

void TestGridColumns::saveColumnsNotify()
{
    QFETCH(int, notify);
    QFETCH(bool, confirmed);
    GridColumns::applyColumns(m_session.get(), m_grid.get(), m_data->customers().list(), QStringLiteral("Custom"));
    GridColumns::saveColumns(m_session.get(), m_grid.get(), QStringLiteral("Custom"), notify);
    QCOMPARE(m_messages.shown.size(), confirmed ? 1 : 0);
    if (confirmed) {
        const Msg::Record &shown = m_messages.last();
        QCOMPARE(shown.kind, Msg::Kind::Confirm);
        QCOMPARE(shown.text, QStringLiteral("列属性已成功保存!"));
        QCOMPARE(shown.title, QStringLiteral("提示"));
        QCOMPARE(shown.icon, Msg::Icon::Information); // a success asks nothing
        QCOMPARE(shown.buttons, Msg::Buttons::Ok);
    }
}

QTEST_MAIN(TestGridColumns)
#include "tst_gridcolumns.moc"
