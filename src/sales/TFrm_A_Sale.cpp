/*
 * A sales analysis window. showSales passes the date, operator, customer and goods filters to
 * Sales::openAnalysis on the session's shared analysis dataset. The read-only grid shows that
 * dataset, and a SalesSummary of the same rows feeds the chart and the total label, so all three
 * agree after each refresh. Grid printing and spreadsheet export work from the grid. The chart
 * buttons render the chart to a fixed 1600×1000 image, then fit it to the printed page or save it
 * as a PNG file.
 */
#include "TFrm_A_Sale.h"
#include "ui_TFrm_A_Sale.h"
#include "SalesChart.h"
#include "SalesSummary.h"
#include "TFrm_SelectGoods.h"
#include "areas/SalesArea.h"
#include "store/Dataset.h"
#include "store/Connection.h"
#include "ui/Session.h"
#include "main/GridColumns.h"
#include "main/GridExport.h"
#include "printing/GridPrint.h"
#include "store/queries/Operators.h"
#include "store/queries/Sales.h"
#include "ui/Guarded.h"
#include "ui/Messages.h"
#include "ui/Platform.h"
#include "ui/Session.h"
#include "ui/WaitCursor.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>

namespace {
// Key under which the grid's column layout is applied.
const QString Layout = QStringLiteral("R_SaleDetail");
} // namespace

TFrm_A_Sale::TFrm_A_Sale(Session *session)
    : QWidget(nullptr), ui(std::make_unique<Ui::TFrm_A_Sale>()), m_session(session)
{
    ui->setupUi(this);
    // The window deletes itself when closed, so it is only reached through the session's child
    // handling.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    ui->showButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    ui->showButton->setDefault(true);
    ui->salesGrid->setReadOnly(true);
    // The grid shows the session's analysis dataset directly, so reopening that dataset in
    // showSales is what changes the rows.
    ui->salesGrid->setDataset(m_session->sales().analysis());
    m_chart = new SalesChart(ui->Page_Chart);
    m_chart->setObjectName(QStringLiteral("SalesChart"));
    // replaceWidget only takes the placeholder out of the layout, so it is deleted explicitly on
    // the next line.
    ui->chartLayout->replaceWidget(ui->ChartArea, m_chart);
    delete ui->ChartArea;
    // Layout item 1 gets all the spare stretch.
    ui->chartLayout->setStretch(1, 1);

    QAction *pickGoods = ui->Edit_GoodsCode->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                                       QLineEdit::TrailingPosition);
    pickGoods->setObjectName(QStringLiteral("Btn_GoodsCode"));
    pickGoods->setToolTip(QStringLiteral("选择商品"));
    connect(pickGoods, &QAction::triggered, this, &TFrm_A_Sale::chooseGoods);
    connect(ui->Combo_Cust, &PopupCombo::aboutToPopup, this, &TFrm_A_Sale::fillCustomers);
    connect(ui->showButton, &QPushButton::clicked, this, &TFrm_A_Sale::showSales);
    connect(ui->Btn_Print, &QPushButton::clicked, this, &TFrm_A_Sale::print);
    connect(ui->excelButton, &QPushButton::clicked, this, &TFrm_A_Sale::exportToSpreadsheet);
    connect(ui->Btn_PrintChart, &QPushButton::clicked, this, &TFrm_A_Sale::printChart);
    connect(ui->Btn_SaveChart, &QPushButton::clicked, this, &TFrm_A_Sale::saveChart);
    // A header click re-sorts the shared analysis dataset through GridColumns.
    connect(ui->salesGrid, &DataGrid::titleClicked, this, [this] {
        guarded(this, [this] { GridColumns::applySort(ui->salesGrid, m_session->sales().analysis()); });
    });

    const QDate today = QDate::currentDate();
    // The default range runs from the first of the current month to today: on the 15th of a month,
    // days 1 to 15.
    ui->fromDateEdit->setDate(QDate(today.year(), today.month(), 1));
    ui->toDateEdit->setDate(today);
    guarded(this, [this] {
        Dataset operators(m_session->connection());
        Operators::openActive(operators);
        for (int row = 0; row < operators.recordCount(); ++row)
            ui->Combo_User->addItem(operators.value(row, 1).toString());
        // No operator is preselected, so the first showSales passes an empty operator name.
        ui->Combo_User->setCurrentIndex(-1);
        ui->Combo_User->setEditText(QString());
    });
}

TFrm_A_Sale::~TFrm_A_Sale() = default;

void TFrm_A_Sale::fillCustomers()
{
    guarded(this, [this] {
        WaitCursor wait;
        // clear also wipes the edit text, so the typed text is saved first, used to narrow the
        // company list, then put back.
        const QString typed = ui->Combo_Cust->currentText();
        ui->Combo_Cust->clear();
        ui->Combo_Cust->addItems(Sales::customerCompanies(m_session->connection(), typed));
        ui->Combo_Cust->setEditText(typed);
    });
}

void TFrm_A_Sale::chooseGoods()
{
    TFrm_SelectGoods picker(m_session, this);
    picker.setMode(TFrm_SelectGoods::ForAnalysis);
    if (picker.exec() == QDialog::Accepted)
        ui->Edit_GoodsCode->setText(picker.chosenCode());
}

void TFrm_A_Sale::showSales()
{
    guarded(this, [this] {
        WaitCursor wait;
        Sales::Filter filter;
        filter.from = ui->fromDateEdit->date();
        filter.to = ui->toDateEdit->date();
        filter.operatorName = ui->Combo_User->currentText();
        filter.customer = ui->Combo_Cust->currentText();
        filter.goodsCode = ui->Edit_GoodsCode->text();
        Sales::openAnalysis(*m_session->sales().analysis(), filter);
        // Sort marks from the previous rows are cleared before the saved column layout is applied
        // to the new ones.
        ui->salesGrid->clearSortMarks();
        GridColumns::applyColumns(m_session, ui->salesGrid, m_session->sales().analysis(), Layout);
        // The summary is taken from the same freshly opened rows as the grid.
        const SalesSummary summary = SalesSummary::of(*m_session->sales().analysis());
        m_chart->setSummary(summary);
        // The total is shown with two decimals: 1234.5 reads 1234.50.
        ui->Label_Total->setText(QStringLiteral("共 %1 条销售明细，销售金额合计 %2")
                                     .arg(m_session->sales().analysis()->recordCount())
                                     .arg(QString::number(summary.total, 'f', 2)));
    });
}

void TFrm_A_Sale::print()
{
    GridPrint::Options options;
    options.stretchRows = true; // rows grow to their text, columns keep their proportions
    guarded(this, [&] { GridPrint::preview(this, ui->salesGrid, QStringLiteral("销售分析"), options); });
}

void TFrm_A_Sale::exportToSpreadsheet()
{
    GridExport::exportGrid(this, ui->salesGrid, QStringLiteral("销售分析"));
}

void TFrm_A_Sale::printChart()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印销售图表"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter(&printer);
    const QRect page = painter.viewport();
    // The chart is rendered at a fixed size and scaled up to the page: 1600×1000 on a 9000×6000
    // viewport becomes 9000×5625, placed at the top-left corner.
    const QImage image = m_chart->picture(QSize(1600, 1000));
    const QSize fitted = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(page.topLeft(), fitted), image);
}

void TFrm_A_Sale::saveChart()
{
    const QString file = Platform::saveFileName(this, QStringLiteral("导出销售图表"),
        QDir::homePath() + QStringLiteral("/销售图表.png"), QStringLiteral("PNG 图片 (*.png)"));
    if (file.isEmpty())
        return;
    // The image's save result alone decides which message is shown.
    if (m_chart->picture(QSize(1600, 1000)).save(file, "PNG"))
        Messages::box(this, QStringLiteral("销售图表已保存到 %1").arg(QDir::toNativeSeparators(file)), Msg::ProgramTitle,
                      Msg::Icon::Information);
    else
        Messages::box(this, QStringLiteral("无法保存图片 %1").arg(QDir::toNativeSeparators(file)), Msg::ProgramTitle,
                      Msg::Icon::Warning);
}

