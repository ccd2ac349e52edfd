/*
 * Shows the pages of a Report::PageSource in a scrollable dialog with paging, zoom, text search,
 * printing, and export to PDF, PNG, text formats and a prepared file that can be reopened later
 * without the database. PageView renders one page into an image at the current dpi and keeps it
 * until the page or dpi changes. refresh is the single path to the screen: it sets the buttons and
 * page box, works out the dpi from the zoom mode and the scroll area's room, and hands both to
 * PageView. find fills m_hits with page numbers and millimetre rectangles, which PageView marks
 * and findNext scrolls to. Printing and every export draw from the PageSource through Report
 * functions, not from the on-screen image.
 */
#include "TFrm_Preview.h"
#include "store/OutputFile.h"

#include "report/PageSource.h"
#include "ui/WaitCursor.h"
#include "report/PreparedReport.h"
#include "report/PageExport.h"
#include <QShortcut>
#include <QMenu>
#include <QLineEdit>
#include "ui/Messages.h"
#include "ui/Platform.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

// The page on screen, drawn once per page and zoom.
class TFrm_Preview::PageView : public QWidget
{
public:
    explicit PageView(TFrm_Preview *owner) : QWidget(owner), m_owner(owner)
    {
        setObjectName(QStringLiteral("PageView"));
    }

    // Returns early when page and dpi are unchanged, so the cached image survives the many refresh
    // calls from resize events. A 210 mm wide page at 96 dpi gives 210 × 96 / 25.4 ≈ 793.7,
    // rounded to 794, plus 24 for the borders: 818 px.
    void setPage(int page, double dpi)
    {
        if (page == m_page && qFuzzyCompare(dpi, m_dpi))
            return;
        m_page = page;
        m_dpi = dpi;
        // Dropping the image makes the next paint render the page again at the new page or dpi.
        m_image = QImage();
        const QSizeF mm = m_owner->m_source->pageSize();
        setFixedSize(int(std::lround(mm.width() * dpi / 25.4)) + 2 * border,
                     int(std::lround(mm.height() * dpi / 25.4)) + 2 * border);
        update();
    }
    const QImage &image()
    {
        // Rendered lazily on the first paint after setPage, and counted in the owner's
        // m_pagesDrawn each time.
        if (m_image.isNull()) {
            const QSizeF mm = m_owner->m_source->pageSize();
            m_image = QImage(int(std::lround(mm.width() * m_dpi / 25.4)), int(std::lround(mm.height() * m_dpi / 25.4)),
                             QImage::Format_RGB32);
            // Dots per metre are dpi / 0.0254, so 96 dpi becomes about 3780.
            m_image.setDotsPerMeterX(int(std::lround(m_dpi / 0.0254)));
            m_image.setDotsPerMeterY(int(std::lround(m_dpi / 0.0254)));
            m_image.fill(Qt::white);
            QPainter painter(&m_image);
            m_owner->m_source->paintPage(painter, m_page);
            ++m_owner->m_pagesDrawn;
        }
        return m_image;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(128, 128, 128));
        // A darker rectangle offset by 3 px behind the page, drawn before the page image so that
        // only its edge shows.
        painter.fillRect(QRect(border + 3, border + 3, width() - 2 * border, height() - 2 * border), QColor(60, 60, 60));
        painter.drawImage(QPoint(border, border), image());
        // The text found last, marked where it stands on this page.
        const auto &hit = m_owner->m_hits.value(m_owner->m_hit);
        if (m_owner->m_hit >= 0 && hit.first == m_page) {
            const double perMm = m_dpi / 25.4;
            const QRectF mark(border + hit.second.x() * perMm, border + hit.second.y() * perMm,
                              hit.second.width() * perMm, hit.second.height() * perMm);
            painter.fillRect(mark, QColor(255, 220, 0, 90));
            painter.setPen(QPen(QColor(230, 120, 0), 2));
            painter.drawRect(mark);
        }
    }

public:
    // Where a rectangle of the page (mm) lies in the view.
    QRect viewRect(const QRectF &mm) const
    {
        // The same millimetre-to-pixel mapping as the mark in paintEvent, so findNext scrolls to
        // the exact place that gets highlighted.
        const double perMm = m_dpi / 25.4;
        return QRectF(border + mm.x() * perMm, border + mm.y() * perMm, mm.width() * perMm, mm.height() * perMm).toRect();
    }

private:
    // pageDpi subtracts 2 × 12 from the room on the same assumption, so the two must change
    // together.
    static constexpr int border = 12;
    TFrm_Preview *m_owner;
    int m_page = -1;
    double m_dpi = 0;
    QImage m_image;
};

TFrm_Preview::TFrm_Preview(std::shared_ptr<const Report::PageSource> source, QWidget *parent)
    : QDialog(parent), m_source(std::move(source))
{
    setObjectName(QStringLiteral("TFrm_Preview"));
    setWindowTitle(QStringLiteral("打印预览 - %1").arg(m_source->documentTitle()));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    // Auto-default is switched off so Return in the find or page box does not press a dialog
    // button.
    auto button = [this](const char *name, const QString &caption, QStyle::StandardPixmap icon) {
        auto *b = new QPushButton(style()->standardIcon(icon), caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    Btn_First = button("Btn_First", QStringLiteral("首页"), QStyle::SP_MediaSkipBackward);
    Btn_Prior = button("Btn_Prior", QStringLiteral("上一页"), QStyle::SP_MediaSeekBackward);
    Btn_Next = button("Btn_Next", QStringLiteral("下一页"), QStyle::SP_MediaSeekForward);
    Btn_Last = button("Btn_Last", QStringLiteral("末页"), QStyle::SP_MediaSkipForward);
    Btn_Print = button("Btn_Print", QStringLiteral("打印(&P)"), QStyle::SP_FileIcon);
    Btn_Pdf = button("Btn_Pdf", QStringLiteral("导出PDF(&F)"), QStyle::SP_DialogSaveButton);
    Btn_Png = button("Btn_Png", QStringLiteral("导出图片(&I)"), QStyle::SP_DialogSaveButton);
    Btn_Close = button("Btn_Close", QStringLiteral("关闭(&Q)"), QStyle::SP_DialogCloseButton);
    Btn_Save = button("Btn_Save", QStringLiteral("另存为(&S)"), QStyle::SP_DialogSaveButton);
    auto *saveMenu = new QMenu(Btn_Save);
    saveMenu->setObjectName(QStringLiteral("Menu_Save"));
    // Each entry of the Save-as menu runs its work through a queued-free connection owned by the
    // dialog, so entries die with it.
    const auto saveEntry = [this, saveMenu](const char *name, const QString &caption, std::function<void()> work) {
        QAction *entry = saveMenu->addAction(caption);
        entry->setObjectName(QString::fromLatin1(name));
        connect(entry, &QAction::triggered, this, std::move(work));
    };
    saveEntry("Save_Prepared", QStringLiteral("预览文件(&K)…"), [this] { savePrepared(); });
    saveEntry("Save_Rtf", QStringLiteral("RTF文档(&R)…"), [this] { exportTexts(Report::TextFormat::Rtf); });
    saveEntry("Save_Csv", QStringLiteral("CSV文件,分号分隔(&C)…"), [this] { exportTexts(Report::TextFormat::Csv); });
    saveEntry("Save_Html", QStringLiteral("网页(&H)…"), [this] { exportTexts(Report::TextFormat::Html); });
    saveEntry("Save_Text", QStringLiteral("文本文件(&T)…"), [this] { exportTexts(Report::TextFormat::Plain); });
    Btn_Save->setMenu(saveMenu);
    Btn_Open = button("Btn_Open", QStringLiteral("打开(&O)"), QStyle::SP_DialogOpenButton);
    Btn_Help = button("Btn_Help", QStringLiteral("帮助(&H)"), QStyle::SP_DialogHelpButton);

    Edit_Find = new QLineEdit(this);
    Edit_Find->setObjectName(QStringLiteral("Edit_Find"));
    Edit_Find->setClearButtonEnabled(true);
    Edit_Find->setPlaceholderText(QStringLiteral("要查找的文字,回车或 F3 找下一处"));
    auto *findLabel = new QLabel(QStringLiteral("查找(&D)："), this);
    findLabel->setBuddy(Edit_Find);
    Btn_Find = button("Btn_Find", QStringLiteral("查找下一处"), QStyle::SP_FileDialogContentsView);
    Label_Found = new QLabel(this);
    Label_Found->setObjectName(QStringLiteral("Label_Found"));

    Edit_Page = new QSpinBox(this);
    Edit_Page->setObjectName(QStringLiteral("Edit_Page"));
    // At least 1, so a source with no pages still gives the page box a valid range.
    Edit_Page->setRange(1, std::max(1, m_source->pageCount()));
    auto *pageLabel = new QLabel(QStringLiteral("页码(&G)："), this);
    pageLabel->setBuddy(Edit_Page);
    Label_Count = new QLabel(QStringLiteral("共 %1 页").arg(m_source->pageCount()), this);
    Label_Count->setObjectName(QStringLiteral("Label_Count"));

    Combo_Zoom = new QComboBox(this);
    Combo_Zoom->setObjectName(QStringLiteral("Combo_Zoom"));
    Combo_Zoom->addItems({QStringLiteral("整页"), QStringLiteral("页宽"), QStringLiteral("50%"), QStringLiteral("75%"),
                          QStringLiteral("100%"), QStringLiteral("150%"), QStringLiteral("200%")});
    // Fit to width is the default; a zoom remembered from an earlier preview replaces it further
    // down.
    Combo_Zoom->setCurrentIndex(1);
    auto *zoomLabel = new QLabel(QStringLiteral("缩放(&Z)："), this);
    zoomLabel->setBuddy(Combo_Zoom);

    auto *bar = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{Btn_First, Btn_Prior, pageLabel, Edit_Page, Label_Count, Btn_Next,
                                                       Btn_Last, zoomLabel, Combo_Zoom})
        bar->addWidget(w);
    bar->addStretch();
    for (QWidget *w : std::initializer_list<QWidget *>{Btn_Print, Btn_Pdf, Btn_Png, Btn_Close})
        bar->addWidget(w);
    // The second row: finding, and keeping the pages in other forms.
    auto *findBar = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{findLabel, Edit_Find, Btn_Find, Label_Found})
        findBar->addWidget(w);
    findBar->addStretch();
    for (QWidget *w : std::initializer_list<QWidget *>{Btn_Save, Btn_Open, Btn_Help})
        findBar->addWidget(w);

    m_view = new PageView(this);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    ScrollBox->setBackgroundRole(QPalette::Dark);
    ScrollBox->setWidget(m_view);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(findBar);
    layout->addWidget(ScrollBox, 1);

    connect(Btn_First, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(Btn_Prior, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(Btn_Next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(Btn_Last, &QPushButton::clicked, this, [this] { showPage(m_source->pageCount() - 1); });
    // Only the operator's edits arrive here; refresh blocks this box's signals when it writes the
    // page number.
    connect(Edit_Page, &QSpinBox::valueChanged, this, [this](int value) { showPage(value - 1); });
    connect(Combo_Zoom, &QComboBox::currentIndexChanged, this, &TFrm_Preview::zoomChosen);
    connect(Btn_Print, &QPushButton::clicked, this, &TFrm_Preview::print);
    connect(Btn_Pdf, &QPushButton::clicked, this, &TFrm_Preview::exportPdf);
    connect(Btn_Png, &QPushButton::clicked, this, &TFrm_Preview::exportPng);
    connect(Btn_Close, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_Open, &QPushButton::clicked, this, [this] { openPrepared(this); });
    connect(Btn_Help, &QPushButton::clicked, this, &TFrm_Preview::showHelp);
    connect(Btn_Find, &QPushButton::clicked, this, &TFrm_Preview::findNext);
    connect(Edit_Find, &QLineEdit::returnPressed, this, &TFrm_Preview::findNext);
    // Any edit of the search text drops the hits and the mark, so the next findNext searches the
    // pages again.
    connect(Edit_Find, &QLineEdit::textChanged, this, [this] {
        m_hits.clear();
        m_hit = -1;
        m_searched.clear();
        Label_Found->clear();
        m_view->update();
    });
    auto *findAgain = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(findAgain, &QShortcut::activated, this, &TFrm_Preview::findNext);
    auto *findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        Edit_Find->setFocus();
        Edit_Find->selectAll();
    });

    // The page is laid out again whenever the room for it changes: the zoom to the page's
    // width or whole page is computed from the scroll area as it is, not before it is shown.
    ScrollBox->viewport()->installEventFilter(this);
    // Both the frame and its viewport are watched, so a resize of either refits the page.
    ScrollBox->installEventFilter(this);

    if (QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->availableSize() * 0.8);
    // A zoom chosen in an earlier preview of this run is kept.
    const int remembered = Combo_Zoom->findText(rememberedZoom());
    // Changing the index fires zoomChosen, which sets the mode and refreshes; the test skips that
    // when the remembered zoom is already the default.
    if (remembered >= 0 && remembered != Combo_Zoom->currentIndex())
        Combo_Zoom->setCurrentIndex(remembered);
    refresh();
}

// A function-local static, shared by every preview opened in this process.
QString &TFrm_Preview::rememberedZoom()
{
    static QString zoom = QStringLiteral("页宽");
    return zoom;
}

bool TFrm_Preview::eventFilter(QObject *watched, QEvent *event)
{
    // A percentage zoom does not depend on the room, so only the fitted modes are refitted on
    // resize.
    if ((watched == ScrollBox || watched == ScrollBox->viewport()) && event->type() == QEvent::Resize
        && m_zoom != Zoom::Percent)
        refresh();
    // Ctrl with the wheel zooms, as in every document viewer; the wheel alone scrolls.
    if (watched == ScrollBox->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            if (wheel->angleDelta().y() != 0)
                zoomStep(wheel->angleDelta().y() > 0 ? 1 : -1);
            // Consuming Ctrl+wheel keeps the scroll area from also scrolling the page.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Walks the percentages from index 2, assumed ascending: up takes the first above the shown zoom,
// down keeps the last below it. A fitted page shown at 87% goes to 100% or 75%; at 200% going up
// finds nothing and the zoom stays. The 0.5 margin keeps a rounded 100.3% from stepping to 100%.
void TFrm_Preview::zoomStep(int direction)
{
    // From the zoom shown now to the next percentage of the list, up or down.
    const double shown = pageDpi() / logicalDpiX() * 100.0;
    int chosen = -1;
    for (int i = 2; i < Combo_Zoom->count(); ++i) {
        const int percent = Combo_Zoom->itemText(i).chopped(1).toInt();
        if (direction > 0 && percent > shown + 0.5) {
            chosen = i;
            break;
        }
        if (direction < 0 && percent < shown - 0.5)
            chosen = i;
    }
    if (chosen >= 0)
        Combo_Zoom->setCurrentIndex(chosen);
}

TFrm_Preview::~TFrm_Preview() = default;

void TFrm_Preview::showPage(int page)
{
    // Clamped to the valid pages; a source without pages still shows page 0.
    page = std::clamp(page, 0, std::max(0, m_source->pageCount() - 1));
    m_page = page;
    refresh();
}

void TFrm_Preview::setZoom(Zoom zoom, int percent)
{
    m_zoom = zoom;
    m_percent = percent;
    refresh();
}

void TFrm_Preview::zoomChosen(int index)
{
    // Stored before the mode changes, so the next preview opens at this zoom.
    rememberedZoom() = Combo_Zoom->itemText(index);
    if (index == 0)
        setZoom(Zoom::FitPage);
    else if (index == 1)
        setZoom(Zoom::FitWidth);
    else
        setZoom(Zoom::Percent, Combo_Zoom->itemText(index).chopped(1).toInt());
}

double TFrm_Preview::pageDpi() const
{
    const QSizeF mm = m_source->pageSize();
    // The scroll area inside its frame, less the page's border: the same whether a scroll
    // bar shows or not, so that fitting never makes a scroll bar come and go.
    const QSize room = ScrollBox->contentsRect().size() - QSize(2 * 12 + 4, 2 * 12 + 4);
    switch (m_zoom) {
    case Zoom::FitPage:
        return std::max(10.0, std::min(room.width() / mm.width(), room.height() / mm.height()) * 25.4);
    case Zoom::FitWidth:
        // Fitting the width takes off the scroll bar's width, since a page that fills the width is
        // taller than the room and brings up the vertical bar.
        return std::max(10.0, (room.width() - ScrollBox->verticalScrollBar()->sizeHint().width()) / mm.width() * 25.4);
    case Zoom::Percent:
        break;
    }
    // A percentage is relative to the screen's logical dpi, so 100% shows the page at its true
    // size for that dpi.
    return logicalDpiX() * m_percent / 100.0;
}

void TFrm_Preview::refresh()
{
    // First and Prior need more than one page and a page before this one; Next and Last only need
    // a page after it.
    const bool many = m_source->pageCount() > 1;
    Btn_First->setEnabled(many && m_page > 0);
    Btn_Prior->setEnabled(many && m_page > 0);
    Btn_Next->setEnabled(m_page + 1 < m_source->pageCount());
    Btn_Last->setEnabled(m_page + 1 < m_source->pageCount());
    {
        // Without the blocker, setting the value would call showPage and refresh again.
        const QSignalBlocker block(Edit_Page);
        Edit_Page->setValue(m_page + 1);
    }
    m_view->setPage(m_page, pageDpi());
}


void TFrm_Preview::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Key_Equal is taken as well as Key_Plus, so Ctrl with the unshifted key where plus shares
        // the equals key also zooms in.
        if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal) {
            zoomStep(1);
            return;
        }
        if (event->key() == Qt::Key_Minus) {
            zoomStep(-1);
            return;
        }
    }
    // PageUp and PageDown go through showPage, which clamps at the first and last page.
    switch (event->key()) {
    case Qt::Key_PageDown: showPage(m_page + 1); return;
    case Qt::Key_PageUp: showPage(m_page - 1); return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) { showPage(0); return; }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) { showPage(m_source->pageCount() - 1); return; }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

// The paper size is always given upright with the orientation apart: a 297 × 210 page becomes 210
// × 297 in landscape. No margins, and setFromTo(0, 0) starts with no page range set.
void TFrm_Preview::preparePrinter(const Report::PageSource &source, QPrinter &printer)
{
    const QSizeF mm = source.pageSize();
    const bool landscape = mm.width() > mm.height();
    const QSizeF portrait = landscape ? mm.transposed() : mm;
    printer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    // Positions are true to the millimetre from the paper's corner, not from the printable area.
    printer.setFullPage(true);
    printer.setDocName(source.documentTitle());
    printer.setFromTo(0, 0);
}

// A fromPage of 0 means no range was chosen. The end is clamped to the last page: a range of 2 to
// 5 on three pages prints indexes 1 and 2. Throws when the painter cannot start, which print
// catches.
void TFrm_Preview::printPages(const Report::PageSource &source, QPrinter &printer)
{
    int first = 0, last = source.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = std::min(last, printer.toPage() - 1);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("printer");
    for (int page = first; page <= last; ++page) {
        // A new sheet is started between pages only, never before the first.
        if (page > first)
            printer.newPage();
        source.paintPage(painter, page);
    }
    painter.end();
}

void TFrm_Preview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(*m_source, printer);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    dialog.setWindowTitle(QStringLiteral("打印"));
    // The dialog counts from 1, while printPages subtracts 1 to get page indexes.
    dialog.setMinMax(1, std::max(1, m_source->pageCount()));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        printPages(*m_source, printer);
    } catch (const std::exception &) {
        Messages::box(this, QStringLiteral("无法开始打印，请检查打印机。"), QStringLiteral("警告"), Msg::Icon::Information);
    }
}

void TFrm_Preview::exportPdf()
{
    const QString path = Platform::saveFileName(this, QStringLiteral("导出PDF"),
                                                          QDir::home().filePath(m_source->documentTitle() + QStringLiteral(".pdf")),
                                                          QStringLiteral("PDF文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    QProgressDialog progress(QStringLiteral("正在导出PDF…"), QStringLiteral("取消"), 0, m_source->pageCount(), this);
    progress.setObjectName(QStringLiteral("ExportProgress"));
    progress.setWindowTitle(QStringLiteral("导出PDF"));
    progress.setMinimumDuration(500);
    QString error;
    // Into a temporary file renamed over the chosen one when complete: a cancelled or
    // failed export leaves an earlier file of that name whole.
    OutputFile target(path);
    // The progress callback returns false on cancel; the temporary file is committed over the
    // chosen one only when the export succeeded.
    const bool done = Report::exportPdf(*m_source, target.temporaryPath(), &error, [&progress](int page) {
        progress.setValue(page);
        return !progress.wasCanceled();
    }) && target.commit(&error);
    progress.setValue(m_source->pageCount());
    reportExport(done, path, error);
}

// Used by the PDF and text exports; on failure the message is whatever error text the export left.
void TFrm_Preview::reportExport(bool done, const QString &path, const QString &error)
{
    if (done)
        Messages::box(this, QStringLiteral("已导出到“%1”。").arg(QDir::toNativeSeparators(path)), QStringLiteral("成功"),
                      Msg::Icon::Information);
    else
        Messages::box(this, error, QStringLiteral("警告"), Msg::Icon::Information);
}

void TFrm_Preview::exportPng()
{
    const QString path = Platform::saveFileName(this, QStringLiteral("导出图片"),
                                                          QDir::home().filePath(m_source->documentTitle() + QStringLiteral(".png")),
                                                          QStringLiteral("PNG图片 (*.png)"));
    if (path.isEmpty())
        return;
    // One picture per page: name.png for a single page, name-1.png, name-2.png... otherwise.
    const int pages = m_source->pageCount();
    const QFileInfo info(path);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
    QProgressDialog progress(QStringLiteral("正在导出图片…"), QStringLiteral("取消"), 0, pages, this);
    progress.setObjectName(QStringLiteral("ExportProgress"));
    progress.setWindowTitle(QStringLiteral("导出图片"));
    progress.setMinimumDuration(500);
    QString error;
    for (int page = 0; page < pages; ++page) {
        progress.setValue(page);
        if (progress.wasCanceled()) {
            // A cancel sets its own message, so the empty-error test below also catches it.
            error = QStringLiteral("导出已取消");
            break;
        }
        const QString file = pages == 1 ? path : QStringLiteral("%1-%2.png").arg(stem).arg(page + 1);
        if (!Report::exportPng(*m_source, page, file, &error))
            break;
    }
    progress.setValue(pages);
    // The message names all pages and the folder, and shows only when no page failed and nothing
    // was cancelled.
    if (error.isEmpty())
        Messages::box(this, QStringLiteral("已导出 %1 页到“%2”。").arg(pages).arg(QDir::toNativeSeparators(info.absolutePath())),
                      QStringLiteral("成功"), Msg::Icon::Information);
    else
        Messages::box(this, error, QStringLiteral("警告"), Msg::Icon::Information);
}

// Each placed text object is matched on its own, case-insensitively, so a phrase split over two
// objects is not found. Returns the number of hits; an empty text clears them and returns 0.
int TFrm_Preview::find(const QString &text)
{
    // Every place of the text, page by page, top to bottom: a text object holding it.
    m_hits.clear();
    m_hit = -1;
    m_searched = text;
    if (text.isEmpty())
        return 0;
    for (int page = 0; page < m_source->pageCount(); ++page)
        for (const QList<Report::PageText> &line : Report::pageLines(*m_source, page))
            for (const Report::PageText &placed : line)
                if (placed.text.contains(text, Qt::CaseInsensitive))
                    m_hits.append({page, placed.rect});
    return int(m_hits.size());
}

void TFrm_Preview::findNext()
{
    const QString text = Edit_Find->text().trimmed();
    if (text.isEmpty()) {
        Edit_Find->setFocus();
        return;
    }
    // A search runs only when the text differs from the last one; otherwise this just steps to the
    // next hit.
    if (text != m_searched)
        find(text);
    if (m_hits.isEmpty()) {
        Label_Found->clear();
        Messages::box(this, QStringLiteral("没有找到“%1”。").arg(text), QStringLiteral("查找"), Msg::Icon::Information);
        return;
    }
    // Wraps around: from -1 it goes to 0, and after the third of three hits back to the first.
    m_hit = (m_hit + 1) % int(m_hits.size());
    Label_Found->setText(QStringLiteral("第 %1 处 / 共 %2 处").arg(m_hit + 1).arg(m_hits.size()));
    // showPage comes first so the view has the hit's page and dpi before its place is worked out.
    showPage(m_hits[m_hit].first);
    m_view->update();
    // Scrolls so the hit's centre is in view with 50 px of margin across and 80 px down.
    ScrollBox->ensureVisible(m_view->viewRect(m_hits[m_hit].second).center().x(),
                             m_view->viewRect(m_hits[m_hit].second).center().y(), 50, 80);
}

void TFrm_Preview::exportTexts(Report::TextFormat format)
{
    // The default file name is the document title with the extension and filter of the chosen
    // format.
    const QString path = Platform::saveFileName(this, QStringLiteral("另存为"),
                                                QDir::home().filePath(m_source->documentTitle() + Report::extensionOf(format)),
                                                Report::filterOf(format));
    if (path.isEmpty())
        return;
    QString error;
    bool done = false;
    {
        WaitCursor wait;
        done = Report::exportTexts(*m_source, format, path, &error);
    }
    reportExport(done, path, error);
}

void TFrm_Preview::savePrepared()
{
    const QString path = Platform::saveFileName(this, QStringLiteral("保存预览文件"),
                                                QDir::home().filePath(m_source->documentTitle() + QStringLiteral(".kprp")),
                                                QStringLiteral("预览文件 (*.kprp)"));
    if (path.isEmpty())
        return;
    QString error;
    bool done = false;
    {
        WaitCursor wait;
        // The wait cursor is lifted before any message box appears.
        done = Report::savePrepared(*m_source, path, &error);
    }
    if (done)
        Messages::box(this, QStringLiteral("已保存到“%1”。\n以后可在预览中用“打开”查看和打印,不需要数据库。")
                                .arg(QDir::toNativeSeparators(path)),
                      QStringLiteral("成功"), Msg::Icon::Information);
    else
        Messages::box(this, error, QStringLiteral("警告"), Msg::Icon::Information);
}

// Takes its own parent so it can be used without a preview open; a nested preview is shown
// modally. False when the operator cancels or the file cannot be opened.
bool TFrm_Preview::openPrepared(QWidget *parent)
{
    const QString path = Platform::openFileName(parent, QStringLiteral("打开预览文件"), QDir::homePath(),
                                                QStringLiteral("预览文件 (*.kprp)"));
    if (path.isEmpty())
        return false;
    QString error;
    std::shared_ptr<const Report::PageSource> pages = Report::openPrepared(path, &error);
    if (!pages) {
        Messages::box(parent, error, QStringLiteral("警告"), Msg::Icon::Information);
        return false;
    }
    TFrm_Preview preview(pages, parent);
    preview.exec();
    return true;
}

void TFrm_Preview::showHelp()
{
    // The help text lists the same keys handled in keyPressEvent, the wheel filter and the
    // shortcuts set in the constructor.
    Messages::box(this,
                  QStringLiteral("翻页: PageUp / PageDown,Ctrl+Home 首页,Ctrl+End 末页\n"
                                 "缩放: Ctrl+加号 / Ctrl+减号,或按住 Ctrl 滚动鼠标滚轮\n"
                                 "查找: Ctrl+F 到查找框,回车或 F3 找下一处\n"
                                 "另存为: 预览文件(以后用“打开”查看和打印,不需要数据库)、RTF、CSV(分号分隔)、网页、文本;"
                                 "导出PDF和图片另有按钮"),
                  QStringLiteral("预览帮助"), Msg::Icon::Information);
}
