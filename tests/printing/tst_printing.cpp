// The printing windows driven as an operator would: the print dialog of labels, envelopes
// and customer sheets on the customer list, the preview, the bill print, grid printing and
// the designer, on a small fixture of customers with and without contacts.
#include "ModalDialogs.h"
#include "WindowFixture.h"
#include "customers/TFrm_Custom.h"
#include "printing/GridPrint.h"
#include "printing/ReportPrint.h"
#include "printing/TFrm_Designer.h"
#include "printing/TFrm_P_LabelGB.h"
#include "printing/TFrm_Preview.h"
#include "report/GridPages.h"
#include "report/PageExport.h"
#include "report/PreparedReport.h"
#include "store/queries/ReportRows.h"
#include "report/ReportRenderer.h"
#include "report/ReportValues.h"
#include "store/Connection.h"
#include "store/ProgramDir.h"
#include "store/queries/Maintenance.h"
#include "tools/TFrm_Backup.h"
#include "tools/TFrm_ClearData.h"
#include "ui/Commands.h"
#include "ui/DataGrid.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QUndoStack>
#include <QWheelEvent>
#include <QtTest>

using namespace Report;

namespace {

// The texts of one object on every page of a prepared report, page by page.
QStringList textsOf(const ReportRenderer &renderer, const QString &object)
{
    QStringList texts;
    // Pages in order and, within a page, objects in the order the renderer placed them, so for a
    // band printed once per row the list lines up with the printed rows.
    for (int page = 0; page < renderer.pageCount(); ++page)
        for (const PlacedObject &placed : renderer.objects(page))
            if (placed.object->name == object)
                texts.append(placed.text);
    return texts;
}

const ReportPrint::Prepared *preparedOf(QWidget *preview)
{
    // Null when the widget is not a preview or its source is not a prepared report, such as grid
    // pages; callers check with QVERIFY before using it.
    auto *window = qobject_cast<TFrm_Preview *>(preview);
    return window ? dynamic_cast<const ReportPrint::Prepared *>(&window->source()) : nullptr;
}

int pdfPages(const QString &path)
{
    // Counts pages as the /MediaBox entries in the raw bytes; if the file cannot be opened the
    // read is empty and the result is 0.
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return int(file.readAll().count("/MediaBox"));
}

} // namespace

class TestPrinting : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dialogKinds_data();
    void dialogKinds();
    void recipientModeRelabels();
    void printsCustomers_data();
    void printsCustomers();
    void longDefaultRecipientIsCut();
    void nothingToPrintIsSaid_data();
    void nothingToPrintIsSaid();
    void damagedTemplateIsSaid();
    void labelSheetStartsAtChosenLabel();
    void customerCodesOfAnyKind_data();
    void customerCodesOfAnyKind();
    void previewPrintsThroughSystemDialog();
    void senderAfterDatabaseWork_data();
    void senderAfterDatabaseWork();

    void billPrintWithUnsavedLines();
    void previewNavigatesAndDrawsOnlyShownPages();
    void previewExports();
    void previewOpensAtPageWidthAndKeepsZoom();
    void previewFindsSavesAndExports();
    void gridPrintFollowsTheGrid();

    void designCommandsOpenTheirReports_data();
    void designCommandsOpenTheirReports();
    void designerMovesResizesUndoesAndSaves();
    void designerObjectsByKeyboard();
    void designerAddsAndEditsObjects();
    void designerStartsEmptyWithoutTemplate();
    void designerBandsAndPictures();

    void screenshots();

private:
    TFrm_Custom *openBrowser();
    void selectCustomers(TFrm_Custom *browser, const QList<int> &rows);
    // Opens the print dialog of a command, lets act set it up, presses 打印 and hands the
    // preview that opens (nullptr when none) to check.
    void printWith(const char *command, const std::function<void(QWidget *)> &act,
                   const std::function<void(QWidget *)> &check);

    // Holds the program, data module, main window, platform and message recorder for one test;
    // init recreates it and cleanup destroys it.
    std::unique_ptr<WindowFixture> m_fixture;
    // Borrowed from the fixture, valid only between init and cleanup.
    TFrm_Data *m_data = nullptr;
    TFrm_Main *m_main = nullptr;
};

void TestPrinting::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_data = m_fixture->data.get();
    m_main = m_fixture->main.get();
    // Templates are placed in the program folder so the print dialogs and the designer have files
    // to load and overwrite.
    m_fixture->deliverReportTemplates();
    Connection *c = m_data->connection();
    // Three customers cover the recipient cases: 1 has a main contact and two contact records, 2
    // has neither, and 3 has a main contact but no contact records and a quote in its name.
    c->exec(QStringLiteral(
        "insert into custom (CustCode, Company, province, city, address, postcode, MainContact, F_User) values "
        "(1, '华信科技', '北京市', '', '海淀区中关村大街1号', '100080', '王经理', 'Admin'), "
        "(2, '东方贸易', '上海市', '', '浦东新区世纪大道2号', '200120', '', 'Admin'), "
        "(3, 'O''Neil Trading', '天津市', '', '和平区南京路3号', '300000', '李总', 'Admin')"));
    c->exec(QStringLiteral("insert into contact (CustCode, Company, ContactName, F_User) values "
                           "(1,'华信科技','王经理','Admin'), (1,'华信科技','赵会计','Admin')"));
    // The sender on every envelope comes from the info row, and the refresh makes the already open
    // dataset see the new values.
    c->exec(QStringLiteral("update info set Company='星光贸易有限公司', Address='广州市天河路100号', Postcode='510000'"));
    m_data->company().info()->refresh();
    m_fixture->login(QStringLiteral("Admin"), true, 0);
}

void TestPrinting::cleanup()
{
    m_fixture.reset();
}

TFrm_Custom *TestPrinting::openBrowser()
{
    // Opens the customer browser through the same handler the menu uses and returns the main
    // window's first TFrm_Custom child, or null if none opened.
    m_main->runHandler(QStringLiteral("Cust_CustContact"));
    return m_main->findChild<TFrm_Custom *>();
}

void TestPrinting::selectCustomers(TFrm_Custom *browser, const QList<int> &rows)
{
    auto *grid = child<DataGrid>(browser, "Grid_Cust");
    // The new selection replaces any earlier one; rows are model rows, selected whole so the
    // dialog's selected range picks them up.
    grid->clearSelection();
    for (int row : rows)
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TestPrinting::printWith(const char *command, const std::function<void(QWidget *)> &act,
                             const std::function<void(QWidget *)> &check)
{
    // Set only once the outer callback has run, so the final QVERIFY fails when the command opened
    // no modal dialog.
    bool checked = false;
    whenModal([this, command] { m_main->runHandler(QString::fromLatin1(command)); },
              [&](QWidget *dialog) {
                  // act may be empty; tests that print with the dialog's defaults pass {}.
                  if (act)
                      act(dialog);
                  // Print is clicked inside its own whenModal so a preview opened modally is
                  // caught; when none opens, the inner callback never runs.
                  const QString opened = whenModal([dialog] { child<QPushButton>(dialog, "Btn_Print")->click(); },
                                                   [&](QWidget *preview) {
                                                       checked = true;
                                                       check(preview);
                                                   });
                  // check runs exactly once: with the preview, or with nullptr when printing
                  // opened none.
                  if (!checked)
                      check(nullptr);
                  checked = true;
                  Q_UNUSED(opened);
              });
    // A QVERIFY inside the lambdas only leaves the lambda; this one ends the test if the dialog
    // never opened.
    QVERIFY(checked);
}

void TestPrinting::dialogKinds_data()
{
    // N42 is a second command for the label dialog; only labels show the first-label box, and the
    // customer sheet captions its contact choice differently.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<bool>("firstLabel");
    QTest::addColumn<QString>("recipient"); // the caption of the contact choice
    QTest::newRow("labels") << "P_Label" << "信封标签打印" << "信封标签打印" << true << "收信人(&N)：";
    QTest::newRow("labels from the menu") << "N42" << "信封标签打印" << "信封标签打印" << true << "收信人(&N)：";
    QTest::newRow("envelopes") << "P_Envelop" << "信封打印" << "信封打印" << false << "收信人(&N)：";
    QTest::newRow("customer sheets") << "P_CustBasic" << "客户基本资料打印" << "客户基本资料打印" << false << "联系人(&N)：";
}

void TestPrinting::dialogKinds()
{
    QFETCH(QString, command);
    QFETCH(QString, caption);
    QFETCH(QString, heading);
    QFETCH(bool, firstLabel);
    QFETCH(QString, recipient);
    QString shownHeading, name, type, range, recipientShown;
    bool labelShown = false;
    // Every widget value is read inside the callback, while the modal dialog still exists;
    // captionWhenModal returns the dialog's caption afterwards.
    const QString opened = captionWhenModal([&] { m_main->runHandler(command); }, [&](QWidget *dialog) {
        shownHeading = child<QLabel>(dialog, "lbl")->text();
        recipientShown = child<QLabel>(dialog, "recipientLabel")->text();
        name = child<QLineEdit>(dialog, "Edit_Name")->text();
        type = child<QComboBox>(dialog, "Combo_Type")->currentText();
        range = child<QRadioButton>(dialog, "Radio_Selected")->isChecked() ? QStringLiteral("selected") : QString();
        labelShown = child<QSpinBox>(dialog, "Edit_FirstLabel")->isVisibleTo(dialog);
        QCOMPARE(child<QPushButton>(dialog, "Btn_Print")->text(), QStringLiteral("打印(&P)"));
        QCOMPARE(child<QPushButton>(dialog, "Btn_Set")->text(), QStringLiteral("设计(&D)"));
        QCOMPARE(child<QPushButton>(dialog, "Btn_Close")->text(), QStringLiteral("关闭(&Q)"));
        QVERIFY(child<QPushButton>(dialog, "Btn_Print")->isDefault());
    });
    QCOMPARE(opened, caption);
    QCOMPARE(shownHeading, heading);
    // The defaults every print dialog opens with: the fallback name, the main-contact mode and the
    // selected-customers range.
    QCOMPARE(name, QStringLiteral("负责人"));
    QCOMPARE(type, QStringLiteral("主联系人"));
    QCOMPARE(range, QStringLiteral("selected"));
    QCOMPARE(labelShown, firstLabel);
    QCOMPARE(recipientShown, recipient);
}

void TestPrinting::recipientModeRelabels()
{
    // Built directly rather than through a command, so the relabelling can be driven through
    // Combo_Type alone.
    TFrm_P_LabelGB dialog(m_main, {}, m_main);
    auto *label = child<QLabel>(&dialog, "defaultContactLabel");
    QCOMPARE(label->text(), QStringLiteral("无主联系人时显示:"));
    child<QComboBox>(&dialog, "Combo_Type")->setCurrentIndex(1);
    QCOMPARE(label->text(), QStringLiteral("无联系人时显示"));
    child<QComboBox>(&dialog, "Combo_Type")->setCurrentIndex(0);
    QCOMPARE(label->text(), QStringLiteral("无主联系人时显示"));
    // The label's buddy stays the name edit whichever text it shows.
    QCOMPARE(label->buddy(), child<QLineEdit>(&dialog, "Edit_Name"));
}

void TestPrinting::printsCustomers_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("mode");          // 0 main contact, 1 all contacts
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QStringList>("texts"); // per printed row
    // In mode 0, customer 2 has no main contact and prints the dialog's default name; envelopes
    // join name and suffix with two spaces.
    QTest::newRow("envelopes, main contact, three selected")
        << "P_Envelop" << 0 << false << "Memo_Contact"
        << QStringList{"王经理  收", "负责人  收", "李总  收"};
    // In every-contact mode, customer 1 prints once per contact record, while 2 and 3, with no
    // contact records, print the default name once each, so customer 3's main contact is not used.
    QTest::newRow("envelopes, every contact")
        << "P_Envelop" << 1 << true << "Memo_Contact"
        << QStringList{"王经理  收", "赵会计  收", "负责人  收", "负责人  收"};
    // Labels put a single space before the suffix.
    QTest::newRow("labels, main contact") << "P_Label" << 0 << true << "Memo_Contact"
                                          << QStringList{"王经理 收", "负责人 收", "李总 收"};
    // The customer sheet prints the bare name, without a suffix, into Memo_contact_name.
    QTest::newRow("customer sheets ask contact_name")
        << "P_CustBasic" << 0 << false << "Memo_contact_name" << QStringList{"王经理", "负责人", "李总"};
    // The apostrophe in customer 3's name must reach the page as it is stored.
    QTest::newRow("envelope company with a quote") << "P_Envelop" << 0 << false << "Memo_Company"
                                                   << QStringList{"华信科技", "东方贸易", "O'Neil Trading"};
}

void TestPrinting::printsCustomers()
{
    QFETCH(QString, command);
    QFETCH(int, mode);
    QFETCH(bool, all);
    QFETCH(QString, object);
    QFETCH(QStringList, texts);
    TFrm_Custom *browser = openBrowser();
    QVERIFY(browser);
    // All three customers are selected, so the selected and all ranges cover the same customers
    // here and only the mode changes the number of rows.
    selectCustomers(browser, {0, 1, 2});
    QStringList printed;
    printWith(command.toLatin1().constData(), [&](QWidget *dialog) {
        child<QComboBox>(dialog, "Combo_Type")->setCurrentIndex(mode);
        child<QRadioButton>(dialog, all ? "Radio_All" : "Radio_Selected")->setChecked(true);
    }, [&](QWidget *preview) {
        const ReportPrint::Prepared *prepared = preparedOf(preview);
        QVERIFY(prepared);
        printed = textsOf(prepared->renderer(), object);
    });
    QCOMPARE(printed, texts);
    // A successful print raises no message.
    QVERIFY(m_fixture->messages.shown.isEmpty());
}

void TestPrinting::longDefaultRecipientIsCut()
{
    openBrowser();
    QStringList printed;
    printWith("P_Envelop", [](QWidget *dialog) {
        // Twelve characters are typed and the envelope keeps the first ten.
        child<QLineEdit>(dialog, "Edit_Name")->setText(QStringLiteral("一二三四五六七八九十甲乙"));
        child<QRadioButton>(dialog, "Radio_All")->setChecked(true);
    }, [&](QWidget *preview) {
        printed = textsOf(preparedOf(preview)->renderer(), QStringLiteral("Memo_Contact"));
    });
    // value(1) is customer 2's envelope, the one with no main contact that prints the default
    // name; value() gives an empty string if fewer rows printed.
    QCOMPARE(printed.value(1), QStringLiteral("一二三四五六七八九十  收"));
}

void TestPrinting::nothingToPrintIsSaid_data()
{
    QTest::addColumn<bool>("browser");
    QTest::addColumn<bool>("empty");
    QTest::newRow("no customer list open") << false << false;
    QTest::newRow("empty customer list") << true << true;
}

void TestPrinting::nothingToPrintIsSaid()
{
    QFETCH(bool, browser);
    QFETCH(bool, empty);
    // Both cases leave the command with no customers: one with no browser open, one with a browser
    // over an empty table.
    if (empty)
        m_data->connection()->exec(QStringLiteral("delete from custom"));
    if (browser)
        openBrowser();
    // Starts true so the test passes only if check ran and saw no preview.
    bool previewOpened = true;
    printWith("P_Envelop", {}, [&](QWidget *preview) { previewOpened = preview != nullptr; });
    QVERIFY(!previewOpened);
    QCOMPARE(m_fixture->messages.texts(),
             QStringList{QStringLiteral("没有可打印的客户，请先打开客户列表并选择要打印的客户。")});
    QCOMPARE(m_fixture->messages.last().title, QStringLiteral("警告"));
    // No report query is left open after the refusal.
    QVERIFY(!m_data->company().reportRows()->isOpen());
}

void TestPrinting::damagedTemplateIsSaid()
{
    QFile file(m_fixture->program.dir() + QStringLiteral("Reports/fr_Envelop.frf"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The elements are never closed, so the template cannot be read.
    file.write("<report><band kind=\"masterdata\"><text name=\"x\">");
    file.close();
    // Reloaded so the template in memory is the damaged file, not the one delivered in init.
    m_data->company().report(QStringLiteral("fr_Envelop"))->load(m_fixture->program.dir());
    openBrowser();
    bool previewOpened = true;
    printWith("P_Envelop", {}, [&](QWidget *preview) { previewOpened = preview != nullptr; });
    QVERIFY(!previewOpened);
    QCOMPARE(m_fixture->messages.shown.size(), 1);
    // Only the start of the message is compared: it names the template by its path relative to the
    // program folder.
    QVERIFY2(m_fixture->messages.last().text.startsWith(QStringLiteral("报表模板“Reports/fr_Envelop.frf”已损坏")),
             qPrintable(m_fixture->messages.last().text));
}

void TestPrinting::labelSheetStartsAtChosenLabel()
{
    openBrowser();
    QList<QPointF> places;
    int pages = 0;
    printWith("P_Label", [](QWidget *dialog) {
        // A sheet holds 24 labels, so 23 is the second-last position.
        QCOMPARE(child<QSpinBox>(dialog, "Edit_FirstLabel")->maximum(), 24);
        child<QSpinBox>(dialog, "Edit_FirstLabel")->setValue(23);
        child<QRadioButton>(dialog, "Radio_All")->setChecked(true);
    }, [&](QWidget *preview) {
        const ReportRenderer &renderer = preparedOf(preview)->renderer();
        pages = renderer.pageCount();
        // Each placement is taken relative to the object's own place in the template, giving the
        // corner of its label cell; page * 1000 keeps the pages apart in one list.
        for (int page = 0; page < pages; ++page)
            for (const PlacedObject &o : renderer.objects(page))
                if (o.object->name == u"Memo_Company")
                    places.append(o.rect.topLeft() - o.object->rect.topLeft() + QPointF(page * 1000, 0));
    });
    // Labels 23 and 24 of the first sheet, then the first label of a new sheet.
    QCOMPARE(pages, 2);
    // Three columns 70 apart and rows 36 apart below a 4.5 offset: label 23 is index 22, row 22 /
    // 3 = 7 and column 22 % 3 = 1, so (70, 4.5 + 7 * 36); label 24 is column 2; the third customer
    // starts the next sheet at (0, 4.5) plus the page offset.
    QCOMPARE(places, (QList<QPointF>{QPointF(70, 4.5 + 7 * 36), QPointF(140, 4.5 + 7 * 36), QPointF(1000, 4.5)}));
}

void TestPrinting::customerCodesOfAnyKind_data()
{
    QTest::addColumn<QVariantList>("codes");
    QTest::addColumn<bool>("everyContact");
    QTest::addColumn<int>("rows");
    // Each row gives the codes passed in, whether every contact is wanted and the rows expected,
    // against init's customers 1 to 3 and the two text-code customers the test adds.
    QTest::newRow("numbers") << QVariantList{1, 3} << false << 2;
    QTest::newRow("numbers as text") << QVariantList{QStringLiteral("2"), QStringLiteral("3")} << false << 2;
    QTest::newRow("a code with a quote") << QVariantList{QStringLiteral("A'7"), 1} << false << 2;
    QTest::newRow("a code that only looks like a number") << QVariantList{QStringLiteral("07")} << false << 1;
    // Customer 1 gives one row per contact and customer 2, with no contact records, one row, so 3.
    QTest::newRow("every contact") << QVariantList{1, 2} << true << 3;
    QVariantList many;
    // 5000 numeric codes are more than one statement can bind; the matches are 1, 2, 3 and the
    // '07' customer stored as 7, while the text code A'7 is not in the list.
    for (int code = 1; code <= 5000; ++code)
        many.append(code);
    QTest::newRow("more codes than the engine binds") << many << false << 4; // 1, 2, 3 and 7
}

void TestPrinting::customerCodesOfAnyKind()
{
    // Skipped on the server fixture for the reason given.
    SKIP_ON_SERVER(*m_fixture, "text codes in the number column");
    QFETCH(QVariantList, codes);
    QFETCH(bool, everyContact);
    QFETCH(int, rows);
    // Codes kept as text by an import: matched as stored, never put into the statement.
    m_data->connection()->exec(QStringLiteral("insert into custom (CustCode, Company) values ('A''7', '文本编号'), ('07', '零七')")); // '07' is stored as 7
    Dataset query(m_data->connection());
    // openCustomers reports whether it opened the dataset; with an empty code list it must report
    // failure rather than query for nothing.
    QVERIFY(ReportRows::openCustomers(query, codes, everyContact));
    QCOMPARE(query.recordCount(), rows);
    QVERIFY(!ReportRows::openCustomers(query, {}, everyContact));
}

void TestPrinting::previewPrintsThroughSystemDialog()
{
    // Every reference resolves to the same text, so the envelope lays out one page with no
    // database rows behind it.
    struct OneRow : ReportValues
    {
        int rowCount() const override { return 1; }
        std::optional<QVariant> value(const QString &, int) const override { return QVariant(QStringLiteral("x")); }
    } values;
    auto renderer = std::make_shared<ReportRenderer>(*m_data->company().report(QStringLiteral("fr_Envelop"))->document(nullptr), &values);
    QPrinter printer(QPrinter::HighResolution);
    // preparePrinter takes paper, orientation and full-page mode from the report; a DL envelope is
    // 220 x 110 mm, so a landscape full rect of that size shows all three were applied.
    TFrm_Preview::preparePrinter(*renderer, printer);
    // The envelope is landscape DL, placed from the paper's corner.
    QVERIFY(printer.fullPage());
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
    QCOMPARE(printer.pageLayout().fullRect(QPageLayout::Millimeter).size().toSize(), QSize(220, 110));
    TFrm_Preview preview(renderer, m_main);
    // Print on the preview opens the system print dialog modally, and captionWhenModal returns
    // that dialog's caption.
    QCOMPARE(captionWhenModal([&] { child<QPushButton>(&preview, "Btn_Print")->click(); }), QStringLiteral("打印"));
    QVERIFY(m_fixture->messages.shown.isEmpty());
}

void TestPrinting::senderAfterDatabaseWork_data()
{
    QTest::addColumn<QString>("work");
    // One row for each kind of database work that replaces or reopens the connection.
    for (const char *work : {"compaction", "restore", "clearing", "switch"})
        QTest::newRow(work) << QString::fromLatin1(work);
}

// Whatever replaced or reopened the database, the next envelope still carries the sender.
void TestPrinting::senderAfterDatabaseWork()
{
    QFETCH(QString, work);
    TFrm_Main *main = m_main;
    QTemporaryDir folder;
    if (work == QLatin1String("compaction")) {
        // Each branch checks its own success message, so a failed step cannot pass for a sender
        // problem.
        main->runHandler(QString::fromLatin1(Cmd::M_CompactDB));
        QCOMPARE(m_fixture->messages.last().text, QStringLiteral("压缩数据库成功!"));
    } else if (work == QLatin1String("restore")) {
        TFrm_Backup window(main, main);
        window.show();
        // A backup is first made in the temporary folder so there is a file at row 0 for the
        // restore to use.
        window.setFolder(folder.path());
        child<QPushButton>(&window, "Btn_Back")->click();
        child<QListWidget>(&window, "backupFileList")->setCurrentRow(0);
        m_fixture->messages.answer(Msg::Answer::Yes);
        child<QPushButton>(&window, "Btn_Store")->click();
        QCOMPARE(m_fixture->messages.last().text, QStringLiteral("数据恢复成功!"));
    } else if (work == QLatin1String("clearing")) {
        TFrm_ClearData window(main, main);
        auto *list = child<QListWidget>(&window, "CLB_Data");
        // Every table is unchecked before the clearing is confirmed, and the work is still
        // reported as done.
        for (int row = 0; row < list->count(); ++row)
            list->item(row)->setCheckState(Qt::Unchecked);
        m_fixture->messages.answer(Msg::Answer::Yes);
        child<QPushButton>(&window, "Btn_OK")->click();
        QCOMPARE(m_fixture->messages.last().text, QStringLiteral("数据初始化成功!"));
    } else {
        // A copy of the current database in the temporary folder becomes the active one.
        const QString copy = folder.filePath(QStringLiteral("Other.mdb"));
        QVERIFY(QFile::copy(m_fixture->program.databasePath(), copy));
        m_data->switchDatabase(copy);
    }
    m_fixture->messages.shown.clear();
    TFrm_Custom *browser = openBrowser();
    QVERIFY(browser);
    selectCustomers(browser, {0});
    QStringList sender;
    printWith("P_Envelop", {}, [&](QWidget *preview) {
        const ReportPrint::Prepared *prepared = preparedOf(preview);
        QVERIFY(prepared);
        sender = textsOf(prepared->renderer(), QStringLiteral("Memo_SenderAddress"))
                 + textsOf(prepared->renderer(), QStringLiteral("Memo_SenderPost"));
    });
    // Address and company joined by two spaces, then the postcode line, all from the info row
    // written in init.
    QCOMPARE(sender, (QStringList{"广州市天河路100号  星光贸易有限公司", "邮政编码：510000"}));
}

void TestPrinting::billPrintWithUnsavedLines()
{
    // A stored line and two lines still in the editor's cache, as the bill editor holds them.
    Connection *c = m_data->connection();
    // A bill header for customer 3 and one stored line of 2 at 100 with discount 1, amount 200.
    c->exec(QStringLiteral("insert into T_Bill (BillCode, BillDate, CustCode, CustName, F_User) values "
                           "('FH202603090001', '2026-03-09', 3, 'O''Neil Trading', 'Admin')"));
    c->exec(QStringLiteral("insert into T_BillDetail (BillCode, GoodsCode, GoodsName, Units, Number, SalePrice, Discount, SaleMoney) "
                           "values ('FH202603090001', 'G1', '打印纸', '箱', 2, 100, 1, 200)"));
    QObject editor;
    // The bill editor is set before editedBillLines is asked for; those lines are then the rows
    // the bill report prints.
    m_data->sales().setBillEditor(&editor);
    Dataset *lines = m_data->sales().editedBillLines();
    // Closed before its statement and parameter change, then reopened on the stored line.
    lines->close();
    lines->setSql(QStringLiteral("select * from T_BillDetail where BillCode=:BillCode"));
    lines->setParameter(QStringLiteral("BillCode"), QStringLiteral("FH202603090001"));
    lines->open();
    // Two lines are appended and posted into the dataset's cache with no amount set: 3 x 12.5 x
    // 0.9 = 33.75 and 1 x 45 x 1 = 45, which the report has to work out itself.
    for (const auto &[name, number, price, discount] :
         {std::tuple{"墨盒", 3.0, 12.5, 0.9}, std::tuple{"订书机", 1.0, 45.0, 1.0}}) {
        lines->append();
        lines->setValue(QStringLiteral("BillCode"), QStringLiteral("FH202603090001"));
        lines->setValue(QStringLiteral("GoodsName"), QString::fromUtf8(name));
        lines->setValue(QStringLiteral("Number"), number);
        lines->setValue(QStringLiteral("SalePrice"), price);
        lines->setValue(QStringLiteral("Discount"), discount);
        lines->post();
    }
    // The customer row is handed to the report under the name Custom and feeds the buyer fields.
    Dataset customer(m_data->connection());
    customer.setSql(QStringLiteral("select * from Custom where Company=:Company"));
    customer.setParameter(QStringLiteral("Company"), QStringLiteral("O'Neil Trading"));
    customer.open();

    // An envelope printed before must not leave its contact name on the bill.
    ReportPrint::Request envelope;
    envelope.reportName = QStringLiteral("fr_Envelop");
    envelope.contact.fillContact = true;

    QStringList amounts, sum, words, buyer, contact;
    const QString opened = whenModal([&] {
        // The fourth argument maps a dataset name to the customer dataset; the fifth sets
        // Memo_BigMoney's text directly.
        ReportPrint::preview(m_main, m_main, QStringLiteral("fr_Bills"), lines,
                             {{QStringLiteral("Custom"), &customer}},
                             {{QStringLiteral("Memo_BigMoney"), QStringLiteral("贰佰元整")}});
    }, [&](QWidget *preview) {
        const ReportPrint::Prepared *prepared = preparedOf(preview);
        amounts = textsOf(prepared->renderer(), QStringLiteral("Memo_D9"));
        sum = textsOf(prepared->renderer(), QStringLiteral("Memo_Sum"));
        words = textsOf(prepared->renderer(), QStringLiteral("Memo_BigMoney"));
        buyer = textsOf(prepared->renderer(), QStringLiteral("Memo_CustLabel"));
        // Checks whether the report's values answer contactname for row 0; no answer means no
        // contact name reached the bill.
        contact.append(prepared->values().value(QStringLiteral("contactname"), 0) ? QStringLiteral("answered")
                                                                                 : QStringLiteral("not answered"));
    });
    QCOMPARE(opened, QStringLiteral("TFrm_Preview"));
    // 200 from the stored line plus 33.75 and 45 from the cache, summed to 278.75 below.
    QCOMPARE(amounts, (QStringList{"200.00", "33.75", "45.00"}));
    QCOMPARE(sum, QStringList{QStringLiteral("278.75")});
    QCOMPARE(words, QStringList{QStringLiteral("贰佰元整")}); // the capital total the editor gives
    QCOMPARE(buyer, QStringList{QStringLiteral("客户名称：O'Neil Trading")});
    QCOMPARE(contact, QStringList{QStringLiteral("not answered")});
    QVERIFY(lines->hasPendingUpdates()); // printing wrote nothing
    // Only the stored line is in the table, because the cached lines are still pending.
    QCOMPARE(m_fixture->count(QStringLiteral("select count(*) from T_BillDetail")), 1);
}

void TestPrinting::previewNavigatesAndDrawsOnlyShownPages()
{
    // 10,000 labels: the preview opens on page 1 having drawn that page only.
    struct ManyRows : ReportValues
    {
        // 10,000 rows at 24 labels a page make 417 pages: 416 full pages hold 9,984 labels and the
        // last holds 16.
        int rowCount() const override { return 10000; }
        std::optional<QVariant> value(const QString &reference, int row) const override
        {
            // Each value names its reference and its 1-based row, so no two pages carry the same
            // texts.
            return QVariant(QStringLiteral("%1 %2").arg(reference).arg(row + 1));
        }
    } values;
    QString error;
    auto document = m_data->company().report(QStringLiteral("fr_EnveLabel"))->document(&error);
    QVERIFY(document);
    auto renderer = std::make_shared<ReportRenderer>(*document, &values);
    TFrm_Preview preview(renderer, m_main);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QCOMPARE(child<QLabel>(&preview, "Label_Count")->text(), QStringLiteral("共 417 页"));
    // Only the page on show has been drawn once the window is exposed.
    QCOMPARE(preview.pagesDrawn(), 1);
    QVERIFY(!child<QPushButton>(&preview, "Btn_Prior")->isEnabled());
    child<QPushButton>(&preview, "Btn_Last")->click();
    // currentPage is 0-based, so the last of 417 pages is 416 and Edit_Page's 100 is 99.
    QCOMPARE(preview.currentPage(), 416);
    QVERIFY(!child<QPushButton>(&preview, "Btn_Next")->isEnabled());
    child<QSpinBox>(&preview, "Edit_Page")->setValue(100);
    QCOMPARE(preview.currentPage(), 99);
    child<QPushButton>(&preview, "Btn_Prior")->click();
    QCOMPARE(preview.currentPage(), 98);
    QApplication::processEvents();
    // The pages shown so far are 1, 417, 100 and 99, so at most four draws means no other page was
    // laid out.
    QVERIFY2(preview.pagesDrawn() <= 4, qPrintable(QString::number(preview.pagesDrawn())));

    // Zoom: 100 % is the screen's own resolution; whole page fits the window.
    auto *zoom = child<QComboBox>(&preview, "Combo_Zoom");
    zoom->setCurrentText(QStringLiteral("100%"));
    // Zoom percentages scale the screen's logical DPI.
    QCOMPARE(preview.pageDpi(), double(preview.logicalDpiX()));
    zoom->setCurrentText(QStringLiteral("200%"));
    QCOMPARE(preview.pageDpi(), 2.0 * preview.logicalDpiX());
    zoom->setCurrentText(QStringLiteral("整页"));
    auto *view = child<QWidget>(&preview, "PageView");
    QApplication::processEvents();
    auto *scroll = child<QScrollArea>(&preview, "ScrollBox");
    // Whole page fits the viewport's height; page width fits its width and fills more than 80 % of
    // it.
    QVERIFY(view->height() <= scroll->viewport()->height());
    zoom->setCurrentText(QStringLiteral("页宽"));
    QVERIFY(view->width() <= scroll->viewport()->width());
    QVERIFY(view->width() > scroll->viewport()->width() * 0.8);
}

// The page fills the view's width when the preview opens, not a thumbnail computed before
// the view was laid out; Ctrl+plus/minus and Ctrl+wheel zoom; the zoom chosen is kept for
// the next preview.
void TestPrinting::previewOpensAtPageWidthAndKeepsZoom()
{
    struct OneRow : ReportValues
    {
        int rowCount() const override { return 1; }
        std::optional<QVariant> value(const QString &, int) const override { return QVariant(QStringLiteral("华信科技")); }
    } values;
    QString error;
    auto document = m_data->company().report(QStringLiteral("fr_Bills"))->document(&error);
    QVERIFY(document);
    auto renderer = std::make_shared<ReportRenderer>(*document, &values);
    {
        TFrm_Preview preview(renderer, m_main);
        preview.resize(1200, 700);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QApplication::processEvents();
        auto *view = child<QWidget>(&preview, "PageView");
        auto *scroll = child<QScrollArea>(&preview, "ScrollBox");
        // The page is fitted after the view is laid out, leaving at most 40 px of the viewport
        // unused.
        const int spare = scroll->viewport()->width() - view->width();
        QVERIFY2(spare >= 0 && spare <= 40, qPrintable(QStringLiteral("page %1 px in a view of %2 px")
                                                          .arg(view->width()).arg(scroll->viewport()->width())));
        // The window's minimum width fits a 1366-pixel screen.
        QVERIFY2(preview.minimumSizeHint().width() <= 1366, qPrintable(QString::number(preview.minimumSizeHint().width())));
        const double fitted = preview.pageDpi();
        // The fitted zoom is below 150 %, so Ctrl+plus steps to 150 %; Ctrl+minus then goes to 100
        // % and one wheel notch down (-120) to 75 %.
        QVERIFY2(fitted < 1.5 * preview.logicalDpiX(), qPrintable(QString::number(fitted)));
        QTest::keyClick(&preview, Qt::Key_Plus, Qt::ControlModifier);
        QVERIFY(preview.pageDpi() > fitted);
        QCOMPARE(child<QComboBox>(&preview, "Combo_Zoom")->currentText(), QStringLiteral("150%"));
        QTest::keyClick(&preview, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(child<QComboBox>(&preview, "Combo_Zoom")->currentText(), QStringLiteral("100%"));
        QWheelEvent wheel(QPointF(10, 10), scroll->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll->viewport(), &wheel);
        QCOMPARE(child<QComboBox>(&preview, "Combo_Zoom")->currentText(), QStringLiteral("75%"));
    }
    {
        // A new preview on the same renderer starts at 75 %, so the chosen zoom outlives the
        // window that chose it.
        TFrm_Preview again(renderer, m_main);
        QCOMPARE(child<QComboBox>(&again, "Combo_Zoom")->currentText(), QStringLiteral("75%"));
        child<QComboBox>(&again, "Combo_Zoom")->setCurrentText(QStringLiteral("页宽")); // as the other tests expect
    }
}

// A five-page list: find a text on page 3 (and the next place, and a text nowhere); keep
// the laid-out pages in a file and open it again without the database, drawn as before;
// export the texts as RTF, CSV, HTML and plain text and read each back.
void TestPrinting::previewFindsSavesAndExports()
{
    GridTable table;
    table.title = QStringLiteral("客户列表");
    table.headers = {QStringLiteral("编号"), QStringLiteral("公司名称"), QStringLiteral("电话")};
    // 190 rows fill five pages.
    table.rowCount = 190;
    table.cell = [](int row, int column) {
        if (column == 0)
            return QString::number(row + 1);
        if (column == 1)
            return row == 77 ? QStringLiteral("O'Neil; \"合伙\" 公司") : QStringLiteral("客户%1有限公司").arg(row + 1);
        // Phone numbers are 010-6234 followed by 5000 + row, so row 77's is 010-62345077.
        return QStringLiteral("010-6234%1").arg(5000 + row);
    };
    auto pages = std::make_shared<GridPages>(table, GridPrintOptions{});
    QCOMPARE(pages->pageCount(), 5);
    // rowsOnPage(2).first is the first row index on page 3, and one more is the number in that
    // row's company name.
    const int onPage3 = pages->rowsOnPage(2).first + 1; // a row of page 3
    TFrm_Preview preview(pages, m_main);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto *findBox = child<QLineEdit>(&preview, "Edit_Find");
    findBox->setText(QStringLiteral("客户%1有限").arg(onPage3));
    QTest::keyClick(findBox, Qt::Key_Return);
    QCOMPARE(preview.currentPage(), 2);
    // That company name occurs once, so the label shows match 1 of 1.
    QCOMPARE(child<QLabel>(&preview, "Label_Found")->text(), QStringLiteral("第 1 处 / 共 1 处"));
    // find returns the number of matches: every row but row 77 contains the text, 189 of 190.
    QCOMPARE(preview.find(QStringLiteral("有限公司")), 189);
    findBox->setText(QStringLiteral("没有这家"));
    child<QPushButton>(&preview, "Btn_Find")->click();
    QCOMPARE(m_fixture->messages.last().text, QStringLiteral("没有找到“没有这家”。"));

    // The laid-out pages kept, and shown again as they were.
    const QString kept = m_fixture->program.dir() + QStringLiteral("列表.kprp");
    // The fixture's platform answers the next file dialog with this path.
    m_fixture->platform.answer(kept);
    child<QAction>(&preview, "Save_Prepared")->trigger();
    QVERIFY2(m_fixture->messages.last().text.startsWith(QStringLiteral("已保存到")), qPrintable(m_fixture->messages.last().text));
    QString error;
    const auto reopened = Report::openPrepared(kept, &error);
    QVERIFY2(reopened, qPrintable(error));
    QCOMPARE(reopened->pageCount(), 5);
    QCOMPARE(reopened->pageSize(), pages->pageSize());
    QCOMPARE(reopened->documentTitle(), QStringLiteral("客户列表"));
    // The reopened pages need no database, and page 3 has as many text lines as the page it came
    // from.
    QCOMPARE(Report::pageLines(*reopened, 2).size(), Report::pageLines(*pages, 2).size());
    const auto drawn = [](const PageSource &source) {
        // A4 at 4 pixels per millimetre: 101.6 dpi is exactly 4 px/mm, given to the image as 4000
        // dots per metre.
        QImage image(210 * 4, 297 * 4, QImage::Format_RGB32);
        image.setDotsPerMeterX(int(101.6 / 0.0254));
        image.setDotsPerMeterY(int(101.6 / 0.0254));
        image.fill(Qt::white);
        QPainter painter(&image);
        // Page 3 of each source is drawn for the comparison.
        source.paintPage(painter, 2);
        return image;
    };
    const QImage before = drawn(*pages), after = drawn(*reopened);
    // The two pictures are written only when the screenshot folder is set.
    if (qEnvironmentVariableIsSet("KEHU_SCREENSHOTS")) {
        before.save(qEnvironmentVariable("KEHU_SCREENSHOTS") + QStringLiteral("/prepared_before.png"));
        after.save(qEnvironmentVariable("KEHU_SCREENSHOTS") + QStringLiteral("/prepared_after.png"));
    }
    // The same page, up to how glyphs fall on pixels: compared at a quarter of the size.
    const QImage small1 = before.scaled(before.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage small2 = after.scaled(after.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int differing = 0;
    for (int y = 0; y < small1.height(); ++y)
        for (int x = 0; x < small1.width(); ++x)
            differing += qAbs(qGray(small1.pixel(x, y)) - qGray(small2.pixel(x, y))) > 48;
    // Under 1 % of the 210 x 297 small pixels may differ by more than 48 grey levels.
    QVERIFY2(differing < small1.width() * small1.height() / 100, qPrintable(QString::number(differing)));
    QCOMPARE(whenModal([] { QVERIFY(!TFrm_Preview::openPrepared(nullptr)); }), QString()); // cancelled
    QFile damaged(m_fixture->program.dir() + QStringLiteral("坏.kprp"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("KEHU not a report");
    damaged.close();
    // A file with other content is refused, and the error says it is not a saved preview.
    QVERIFY(!Report::openPrepared(damaged.fileName(), &error));
    QVERIFY2(error.contains(QStringLiteral("不是本系统保存的预览文件")), qPrintable(error));

    // The texts in four formats, read back.
    const auto exported = [&](const char *entry, const QString &file) {
        // Each export answers the file dialog with a path in the program folder, triggers the menu
        // action and returns the bytes written, or empty if no file appeared.
        const QString path = m_fixture->program.dir() + file;
        m_fixture->platform.answer(path);
        child<QAction>(&preview, entry)->trigger();
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const QByteArray csvBytes = exported("Save_Csv", QStringLiteral("列表.csv"));
    // The CSV starts with a UTF-8 byte order mark, separates fields with semicolons and ends lines
    // with CRLF.
    QVERIFY(csvBytes.startsWith("\xEF\xBB\xBF"));
    const QStringList csvLines = QString::fromUtf8(csvBytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QVERIFY(csvLines.contains(QStringLiteral("编号;公司名称;电话")));
    // The field with a semicolon and quotes is quoted, and its own quotes are doubled.
    QVERIFY(csvLines.contains(QStringLiteral("78;\"O'Neil; \"\"合伙\"\" 公司\";010-62345077")));
    const QString html = QString::fromUtf8(exported("Save_Html", QStringLiteral("列表.html")));
    // One table per page, five in all.
    QCOMPARE(html.count(QStringLiteral("<table")), 5);
    // The apostrophe may be escaped or left as it is; the double quotes must be escaped.
    QVERIFY(html.contains(QStringLiteral("<tr><td>78</td><td>O&#x27;Neil; &quot;合伙&quot; 公司</td><td>010-62345077</td></tr>"))
            || html.contains(QStringLiteral("<tr><td>78</td><td>O'Neil; &quot;合伙&quot; 公司</td><td>010-62345077</td></tr>")));
    const QString text = QString::fromUtf8(exported("Save_Text", QStringLiteral("列表.txt")));
    // Form feeds separate the five pages, so there are four, and cells are separated by two
    // spaces.
    QCOMPARE(text.count(QChar(u'\f')), 4);
    QVERIFY(text.contains(QStringLiteral("78  O'Neil; \"合伙\" 公司  010-62345077\n")));
    const QByteArray rtf = exported("Save_Rtf", QStringLiteral("列表.rtf"));
    QVERIFY(rtf.startsWith("{\\rtf1"));
    QCOMPARE(rtf.count("\\page"), 4);
    // 公 is U+516C: \u20844? in RTF's signed 16-bit form.
    QVERIFY(rtf.contains("O'Neil; \"\\u21512?\\u20249?\" \\u20844?\\u21496?\\cell"));
    // Every row opened by \trowd is closed by \row.
    QCOMPARE(rtf.count("\\trowd"), rtf.count("\\row\n"));
    // Each cell's right edge at 1.3 times its place on the paper (twips).
    const QList<double> widths = pages->columnWidths(0);
    // The page margin plus the first column's width in millimetres, times 1440 / 25.4 twips per
    // millimetre, times 1.3.
    const int firstEdge = int(std::lround((GridPages::margin + widths[0]) * 1440 / 25.4 * 1.3));
    QVERIFY2(rtf.contains("\\cellx" + QByteArray::number(firstEdge) + "\n"), rtf.left(600).constData());
}

void TestPrinting::previewExports()
{
    openBrowser();
    const QString pdf = m_fixture->program.dir() + QStringLiteral("信封.pdf");
    const QString png = m_fixture->program.dir() + QStringLiteral("信封.png");
    // All three customers are printed, one envelope page each.
    printWith("P_Envelop", [](QWidget *dialog) { child<QRadioButton>(dialog, "Radio_All")->setChecked(true); },
              [&](QWidget *preview) {
                  m_fixture->platform.answer(pdf);
                  child<QPushButton>(preview, "Btn_Pdf")->click();
                  m_fixture->platform.answer(png);
                  child<QPushButton>(preview, "Btn_Png")->click();
                  m_fixture->platform.answer(QString()); // cancelled: nothing happens
                  child<QPushButton>(preview, "Btn_Pdf")->click();
                  // The database in use, chosen by mistake, is refused and stays as it is.
                  m_fixture->platform.answer(m_fixture->program.databasePath());
                  child<QPushButton>(preview, "Btn_Pdf")->click();
                  m_fixture->platform.answer(m_fixture->program.databasePath());
                  child<QPushButton>(preview, "Btn_Png")->click();
              });
    const QString refused = QStringLiteral("\"%1\" 是本系统的数据库文件,不能覆盖。请另选文件名。")
                                .arg(QDir::toNativeSeparators(m_fixture->program.databasePath()));
    // The refused exports left the database file intact.
    QCOMPARE(m_fixture->program.connect()->integrityProblems(), QStringList());
    // Three envelopes make a 3-page PDF.
    QCOMPARE(pdfPages(pdf), 3);
    for (int page = 1; page <= 3; ++page) {
        // The PNG export writes one file per page, numbered from 1 after the chosen name.
        const QImage image(m_fixture->program.dir() + QStringLiteral("信封-%1.png").arg(page));
        // 220 x 110 mm at 150 dpi: 220 / 25.4 * 150 = 1299.2 rounds to 1299, and 110 / 25.4 * 150
        // = 649.6 rounds to 650.
        QCOMPARE(image.size(), QSize(qRound(220 / 25.4 * 150), qRound(110 / 25.4 * 150)));
    }
    // The cancelled export adds no message; the PDF message names the file and the PNG message
    // names the folder.
    QCOMPARE(m_fixture->messages.texts(),
             (QStringList{QStringLiteral("已导出到“%1”。").arg(QDir::toNativeSeparators(pdf)),
                          QStringLiteral("已导出 3 页到“%1”。").arg(QDir::toNativeSeparators(QFileInfo(png).absolutePath())),
                          refused, refused}));
}

void TestPrinting::gridPrintFollowsTheGrid()
{
    TFrm_Custom *browser = openBrowser();
    auto *grid = child<DataGrid>(browser, "Grid_Cust");
    // Columns in model order: 0 CustCode, 1 Company, 2 postcode, 3 address.
    grid->clearColumns();
    grid->addColumn(QStringLiteral("CustCode"), 60);
    grid->addColumn(QStringLiteral("Company"), 200);
    grid->addColumn(QStringLiteral("postcode"), 80);
    grid->addColumn(QStringLiteral("address"), 100);
    grid->horizontalHeader()->moveSection(2, 0);     // postcode first on screen
    grid->horizontalHeader()->setSectionHidden(3, true);
    // The table follows the header's visual order and skips hidden sections: postcode, CustCode
    // and Company, with widths 80, 60 and 200.
    const GridTable table = GridPrint::table(grid, QStringLiteral("客户列表"));
    QCOMPARE(table.rowCount, 3);
    QCOMPARE(table.widths, (QList<double>{80, 60, 200}));
    QCOMPARE(table.headers.size(), 3);
    // cell(row, column) uses that printed order: column 2 is Company and row 2 is customer 3.
    QCOMPARE(table.cell(2, 2), QStringLiteral("O'Neil Trading"));
    // Column 0 is now postcode, so row 0 gives customer 1's 100080.
    QCOMPARE(table.cell(0, 0), QStringLiteral("100080"));
    QString opened = captionWhenModal([&] { GridPrint::preview(m_main, grid, QStringLiteral("客户列表")); });
    // The preview's caption carries the title passed in.
    QCOMPARE(opened, QStringLiteral("打印预览 - 客户列表"));
}

void TestPrinting::designCommandsOpenTheirReports_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("caption");
    // Each design command opens the designer on its own template file, named in the caption.
    QTest::newRow("envelope") << "N26" << "报表设计 - Reports/fr_Envelop.frf";
    QTest::newRow("labels") << "N53" << "报表设计 - Reports/fr_Label.frf";
    QTest::newRow("bill") << "N55" << "报表设计 - Reports/fr_Bills.frf";
}

void TestPrinting::designCommandsOpenTheirReports()
{
    QFETCH(QString, command);
    QFETCH(QString, caption);
    QCOMPARE(captionWhenModal([&] { m_main->runHandler(command); }), caption);
    // The print dialog's 设计 opens the designer of its own report.
    const QString fromDialog = captionWhenModal([this] { m_main->runHandler(QStringLiteral("P_CustBasic")); },
                                                [](QWidget *dialog) {
        // The designer's caption is checked while the print dialog is still open; the outer
        // caption is the dialog's own.
        QCOMPARE(captionWhenModal([dialog] { child<QPushButton>(dialog, "Btn_Set")->click(); }),
                 QStringLiteral("报表设计 - Reports/fr_CustBasic.frf"));
    });
    QCOMPARE(fromDialog, QStringLiteral("客户基本资料打印"));
}

void TestPrinting::designerMovesResizesUndoesAndSaves()
{
    ReportTemplate *report = m_data->company().report(QStringLiteral("fr_Bills"));
    TFrm_Designer designer(m_main, report, *report->document(nullptr), m_main);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    // The title's rect before any change, in the report's millimetres.
    const QRectF original = designer.document().object(QStringLiteral("Memo_Title"))->rect;
    designer.select(QStringLiteral("Memo_Title"));
    QCOMPARE(child<QLineEdit>(&designer, "Edit_ObjName")->text(), QStringLiteral("Memo_Title"));

    // Arrow keys move by half a millimetre, Shift+arrow resizes, Ctrl+arrow moves by a tenth.
    QGraphicsView *view = designer.view();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QRectF now = designer.document().object(QStringLiteral("Memo_Title"))->rect;
    // Two arrows move 0.5 each, Ctrl+Down moves 0.1, and Shift+Right widens by 0.5 without moving.
    QCOMPARE(now.topLeft(), original.topLeft() + QPointF(1, 0.1));
    QCOMPARE(now.size(), original.size() + QSizeF(0.5, 0));
    // The property panel's X follows the keyboard moves.
    QCOMPARE(child<QDoubleSpinBox>(&designer, "Edit_X")->value(), original.x() + 1);

    // Dragging with the mouse: 10 mm to the right, snapped to a tenth of a millimetre.
    QGraphicsItem *item = nullptr;
    // Scene items carry their object's name in data(0), which is how the title's item is found.
    for (QGraphicsItem *candidate : designer.scene()->items())
        if (candidate->data(0).toString() == u"Memo_Title")
            item = candidate;
    QVERIFY(item);
    const QPointF grip = item->sceneBoundingRect().center();
    const QPoint from = view->mapFromScene(grip);
    const QPoint to = view->mapFromScene(grip + QPointF(10, 0));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    // The move is sent with the left button held so the view treats it as a drag.
    QMouseEvent move(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    // The 10 dragged adds to the earlier 1, so x ends near original + 11; QTRY waits for the move
    // to land and allows 0.6 for snapping and pixel rounding.
    QTRY_VERIFY(std::abs(designer.document().object(QStringLiteral("Memo_Title"))->rect.x() - (original.x() + 11)) < 0.6);
    const QRectF dragged = designer.document().object(QStringLiteral("Memo_Title"))->rect;

    // Undo: the drag, then the key steps; redo brings the drag back.
    QUndoStack *undo = designer.undoStack();
    // The whole drag is one undo step: a single undo returns to the rect left by the key steps.
    undo->undo();
    QCOMPARE(designer.document().object(QStringLiteral("Memo_Title"))->rect, now);
    while (undo->canUndo())
        undo->undo();
    QCOMPARE(designer.document().object(QStringLiteral("Memo_Title"))->rect, original);
    while (undo->canRedo())
        undo->redo();
    QCOMPARE(designer.document().object(QStringLiteral("Memo_Title"))->rect, dragged);

    child<QPushButton>(&designer, "Btn_Save")->click();
    // Saving marks the undo stack clean, which drops the '*' from the title.
    QVERIFY(undo->isClean());
    QVERIFY(!designer.windowTitle().endsWith(u'*'));
    // It says where it saved, and it fits a 1366 x 768 screen.
    QVERIFY2(child<QLabel>(&designer, "Label_Saved")->text().startsWith(
                 QStringLiteral("已保存到 ") + QDir::toNativeSeparators(m_fixture->program.dir() + QStringLiteral("Reports/fr_Bills.frf"))),
             qPrintable(child<QLabel>(&designer, "Label_Saved")->text()));
    QVERIFY2(designer.minimumSizeHint().width() <= 1366 && designer.minimumSizeHint().height() <= 740,
             qPrintable(QStringLiteral("%1 x %2").arg(designer.minimumSizeHint().width()).arg(designer.minimumSizeHint().height())));
    // A fresh template object reads the saved file from disk, apart from the one the designer
    // holds.
    ReportTemplate loaded(QStringLiteral("fr_Bills"), QStringLiteral("Reports/fr_Bills.frf"), QStringLiteral("contactname"));
    QVERIFY(loaded.load(m_fixture->program.dir()));
    const auto reread = loaded.document(nullptr);
    QVERIFY(reread);
    QCOMPARE(reread->object(QStringLiteral("Memo_Title"))->rect, dragged);
    // Both documents serialise to the same bytes, so nothing was lost in the save.
    QCOMPARE(write(*reread), write(designer.document()));
    QVERIFY(m_fixture->messages.shown.isEmpty());
}

// Without a mouse: Tab on the canvas selects one object after another (top to bottom),
// a screen reader hears each one's name and text, and past the last Tab leaves the canvas.
void TestPrinting::designerObjectsByKeyboard()
{
    ReportTemplate *report = m_data->company().report(QStringLiteral("fr_Envelop"));
    TFrm_Designer designer(m_main, report, *report->document(nullptr), m_main);
    designer.show();
    QVERIFY(QTest::qWaitForWindowActive(&designer));
    QGraphicsView *view = designer.view();
    QCOMPARE(view->accessibleName(), QStringLiteral("报表设计区"));
    int objects = 0;
    // Items named in data(0) are report objects; other items on the scene are not counted.
    for (QGraphicsItem *item : designer.scene()->items())
        objects += !item->data(0).toString().isEmpty();
    QVERIFY(objects > 2);

    designer.scene()->clearSelection();
    view->setFocus();
    QStringList visited;
    // Tab has to visit objects from top to bottom, so no selected item's top may lie above the
    // previous one.
    double lastTop = -1e9;
    for (int i = 0; i < objects; ++i) {
        QTest::keyClick(view, Qt::Key_Tab);
        const QString name = designer.selectedName();
        QVERIFY(!name.isEmpty());
        const ReportObject *o = designer.document().object(name);
        // The view's accessible description is the object's name, followed by its text when it has
        // one.
        QCOMPARE(view->accessibleDescription(), o->text.isEmpty() ? name : name + QStringLiteral("：") + o->text);
        visited.append(name);
        QCOMPARE(QApplication::focusWidget(), view);
        for (QGraphicsItem *item : designer.scene()->selectedItems()) {
            QVERIFY(item->sceneBoundingRect().top() >= lastTop);
            lastTop = item->sceneBoundingRect().top();
        }
    }
    // Every object was visited exactly once.
    QCOMPARE(QSet<QString>(visited.cbegin(), visited.cend()).size(), objects);
    QTest::keyClick(view, Qt::Key_Backtab);
    // From the last object, Backtab goes back to the second-last.
    QCOMPARE(designer.selectedName(), visited.at(objects - 2));
    QTest::keyClick(view, Qt::Key_Tab);
    // One Tab reaches the last object again and the next leaves the canvas.
    QTest::keyClick(view, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != view);
}

void TestPrinting::designerAddsAndEditsObjects()
{
    ReportTemplate *report = m_data->company().report(QStringLiteral("fr_Envelop"));
    TFrm_Designer designer(m_main, report, *report->document(nullptr), m_main);
    // New objects go into the master data band.
    const int before = int(designer.document().band(BandKind::MasterData)->objects.size());
    child<QComboBox>(&designer, "Combo_Field")->setCurrentText(QStringLiteral("tel"));
    child<QPushButton>(&designer, "Btn_AddField")->click();
    // The new text object is named Memo1 and shows its field in brackets.
    QCOMPARE(designer.selectedName(), QStringLiteral("Memo1"));
    QCOMPARE(designer.document().object(QStringLiteral("Memo1"))->text, QStringLiteral("[tel]"));
    child<QPushButton>(&designer, "Btn_AddLine")->click();
    child<QPushButton>(&designer, "Btn_AddRect")->click();
    QCOMPARE(designer.document().band(BandKind::MasterData)->objects.size(), before + 3);

    // The property panel edits the selected object; a name in use is refused.
    designer.select(QStringLiteral("Memo1"));
    auto *text = child<QLineEdit>(&designer, "Edit_Text");
    text->setText(QStringLiteral("电话：[tel]"));
    // setText alone does not emit editingFinished, and that signal is when the designer applies
    // the edit.
    emit text->editingFinished();
    child<QDoubleSpinBox>(&designer, "Edit_FontSize")->setValue(14);
    QCOMPARE(designer.document().object(QStringLiteral("Memo1"))->text, QStringLiteral("电话：[tel]"));
    QCOMPARE(designer.document().object(QStringLiteral("Memo1"))->fontSize, 14.0);
    auto *name = child<QLineEdit>(&designer, "Edit_ObjName");
    name->setText(QStringLiteral("memo_contact"));
    emit name->editingFinished();
    // The envelope already holds Memo_Contact, so the name check ignores case; the edit falls back
    // to the old name.
    QCOMPARE(m_fixture->messages.texts(), QStringList{QStringLiteral("对象名称“memo_contact”已被使用!")});
    QCOMPARE(name->text(), QStringLiteral("Memo1"));

    // Delete, then undo brings the object back whole.
    child<QPushButton>(&designer, "Btn_Delete")->click();
    QVERIFY(!designer.document().object(QStringLiteral("Memo1")));
    designer.undoStack()->undo();
    QCOMPARE(designer.document().object(QStringLiteral("Memo1"))->text, QStringLiteral("电话：[tel]"));

    // Closing with changes asks; No leaves the template file as it was.
    const QByteArray file = report->layout();
    // The bytes captured just above are what the file must still hold after No.
    designer.show();
    m_fixture->messages.answer(Msg::Answer::No);
    designer.close();
    QCOMPARE(m_fixture->messages.last().text, QStringLiteral("报表格式已修改，是否保存？"));
    QFile stored(m_fixture->program.dir() + QStringLiteral("Reports/fr_Envelop.frf"));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), file);
}

void TestPrinting::designerStartsEmptyWithoutTemplate()
{
    // With the file gone and the template reloaded, the designer has no document from disk to
    // open.
    QFile::remove(m_fixture->program.dir() + QStringLiteral("Reports/fr_Bills.frf"));
    m_data->company().report(QStringLiteral("fr_Bills"))->load(m_fixture->program.dir());
    QString caption = captionWhenModal([this] { m_main->runHandler(QStringLiteral("N55")); }, [](QWidget *dialog) {
        auto *designer = qobject_cast<TFrm_Designer *>(dialog);
        // A missing template opens as a document with a single band.
        QCOMPARE(designer->document().bands.size(), 1);
        child<QPushButton>(designer, "Btn_AddText")->click();
        child<QPushButton>(designer, "Btn_Save")->click();
    });
    QCOMPARE(caption, QStringLiteral("报表设计 - Reports/fr_Bills.frf"));
    QVERIFY(m_fixture->messages.shown.isEmpty());
    QString error;
    const auto saved = m_data->company().report(QStringLiteral("fr_Bills"))->document(&error);
    QVERIFY2(saved, qPrintable(error));
    // The save wrote a new file that loads, holding the added text object with its default text.
    QCOMPARE(saved->object(QStringLiteral("Memo1"))->text, QStringLiteral("文本"));
}

void TestPrinting::designerBandsAndPictures()
{
    ReportTemplate *report = m_data->company().report(QStringLiteral("fr_Envelop"));
    TFrm_Designer designer(m_main, report, *report->document(nullptr), m_main);
    auto *band = child<QComboBox>(&designer, "Combo_Band");
    auto *height = child<QDoubleSpinBox>(&designer, "Edit_BandHeight");

    // A page footer is added by giving it a height; objects then go into it.
    band->setCurrentIndex(band->findText(QStringLiteral("页脚")));
    // A band missing from the document shows height 0.
    QCOMPARE(height->value(), 0.0);
    height->setValue(12);
    // The band height is applied on editingFinished.
    emit height->editingFinished();
    QVERIFY(designer.document().band(BandKind::PageFooter));
    QCOMPARE(designer.document().band(BandKind::PageFooter)->height, 12.0);

    // A picture is kept inside the template; its box keeps the picture's proportions.
    QImage logo(200, 100, QImage::Format_RGB32);
    logo.fill(Qt::red);
    const QString file = m_fixture->program.dir() + QStringLiteral("logo.png");
    QVERIFY(logo.save(file));
    m_fixture->platform.answer(file);
    child<QPushButton>(&designer, "Btn_AddPicture")->click();
    const ReportObject *picture = designer.document().object(QStringLiteral("Picture1"));
    QVERIFY(picture);
    QVERIFY(!picture->pictureData.isEmpty());
    // A 200 x 100 picture keeps its 2:1 shape in a 40 x 20 box.
    QCOMPARE(picture->rect.size(), QSizeF(40, 20));
    // The picture goes into the band chosen in Combo_Band, the footer.
    QVERIFY(designer.document().band(BandKind::PageFooter)->objects.size() == 1);
    designer.undoStack()->undo(); // one step takes the picture away again
    QVERIFY(!designer.document().object(QStringLiteral("Picture1")));
    designer.undoStack()->redo();

    // Height 0 removes the band; with objects in it the operator is asked first.
    m_fixture->messages.answer(Msg::Answer::No);
    height->setValue(0);
    emit height->editingFinished();
    QCOMPARE(m_fixture->messages.last().text, QStringLiteral("报表区“页脚”中的对象将一起删除，继续吗？"));
    QVERIFY(designer.document().band(BandKind::PageFooter));
    // Declining puts the spin box back to the band's height.
    QCOMPARE(height->value(), 12.0);
    m_fixture->messages.answer(Msg::Answer::Yes);
    height->setValue(0);
    emit height->editingFinished();
    QVERIFY(!designer.document().band(BandKind::PageFooter));

    // What the designer saves is read back the same, picture included.
    QVERIFY(designer.save());
    // The first save has no footer; undo brings the footer back with its picture, and the second
    // save is the one read back.
    designer.undoStack()->undo(); // the footer comes back; save again with the picture
    QVERIFY(designer.save());
    ReportTemplate loaded(QStringLiteral("fr_Envelop"), QStringLiteral("Reports/fr_Envelop.frf"), QStringLiteral("contactname"));
    QVERIFY(loaded.load(m_fixture->program.dir()));
    // The picture's bytes come through save and load unchanged.
    QCOMPARE(loaded.document(nullptr)->object(QStringLiteral("Picture1"))->pictureData,
             designer.document().object(QStringLiteral("Picture1"))->pictureData);
}

void TestPrinting::screenshots()
{
    // Screenshots are written only when the folder variable is set.
    const QString folder = qEnvironmentVariable("KEHU_SCREENSHOTS");
    if (folder.isEmpty())
        QSKIP("KEHU_SCREENSHOTS not set");
    QDir().mkpath(folder);
    TFrm_Custom *browser = openBrowser();
    selectCustomers(browser, {0, 1, 2});
    auto save = [&folder](QWidget *window, const QString &file) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QApplication::processEvents();
        QVERIFY(window->grab().save(QDir(folder).filePath(file)));
    };
    TFrm_P_LabelGB dialog(m_main, {}, m_main);
    dialog.setPrintKind(QStringLiteral("1"));
    save(&dialog, QStringLiteral("print_dialog.png"));
    for (const char *command : {"P_Envelop", "P_Label", "P_CustBasic"}) {
        printWith(command, [](QWidget *d) { child<QRadioButton>(d, "Radio_All")->setChecked(true); },
                  [&](QWidget *preview) {
                      preview->resize(1100, 800);
                      save(preview, QStringLiteral("preview_%1.png").arg(QString::fromLatin1(command)));
                      QString error;
                      // Each preview is resized to a fixed size before capture, and its prepared
                      // report is also exported as PDF; the export's result is not checked.
                      exportPdf(preparedOf(preview)->renderer(), QDir(folder).filePath(QStringLiteral("%1.pdf").arg(QString::fromLatin1(command))), &error);
                  });
    }
    // The customer list printed as a grid.
    {
        auto *grid = child<DataGrid>(browser, "Grid_Cust");
        GridPrint::Options options;
        options.stretchRows = true;
        GridPages pages(GridPrint::table(grid, QStringLiteral("客户列表")), options);
        QString failure;
        QVERIFY(exportPng(pages, 0, QDir(folder).filePath(QStringLiteral("grid.png")), &failure, 100));
    }
    // A bill of three lines as a picture of its page.
    Connection *c = m_data->connection();
    // Three lines for bill FH202603090001 are written straight into the table.
    c->exec(QStringLiteral("insert into T_BillDetail (BillCode, GoodsCode, GoodsName, GoodsUnit, Units, Number, SalePrice, Discount) "
                           "values ('FH202603090001', 'G001', 'A4复印纸', '70克', '箱', 5, 120, 1), "
                           "('FH202603090001', 'G002', '激光打印机墨盒', 'HP-88A', '个', 3, 12.5, 0.9), "
                           "('FH202603090001', 'G003', '订书机', '大号', '个', 2, 45, 1)"));
    QObject editor;
    m_data->sales().setBillEditor(&editor);
    Dataset *lines = m_data->sales().editedBillLines();
    lines->close();
    lines->setSql(QStringLiteral("select * from T_BillDetail"));
    lines->open();
    Dataset customer(m_data->connection());
    customer.setSql(QStringLiteral("select * from Custom where CustCode=1"));
    customer.open();
    ReportPrint::Request bill;
    bill.reportName = QStringLiteral("fr_Bills");
    bill.rows = lines;
    bill.named.insert(QStringLiteral("Custom"), &customer);
    // Memo_BigMoney's text is set by the request.
    bill.objectTexts.insert(QStringLiteral("Memo_BigMoney"), QStringLiteral("柒佰柒拾叁元柒角伍分"));
    QString error;
    // prepare lays out the bill without a preview window, so it can be exported to PNG and PDF.
    const auto prepared = ReportPrint::prepare(m_main, bill, &error);
    QVERIFY2(prepared, qPrintable(error));
    QVERIFY(exportPng(*prepared, 0, QDir(folder).filePath(QStringLiteral("bill.png")), &error, 100));
    QVERIFY(exportPdf(*prepared, QDir(folder).filePath(QStringLiteral("bill.pdf")), &error));

    ReportTemplate *report = m_data->company().report(QStringLiteral("fr_Bills"));
    TFrm_Designer designer(m_main, report, *report->document(nullptr), m_main);
    designer.resize(1280, 860);
    designer.select(QStringLiteral("Memo_Title"));
    save(&designer, QStringLiteral("designer.png"));
}

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
