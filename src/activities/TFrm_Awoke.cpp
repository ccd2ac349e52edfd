/*
 * Shows the operator two read-only lists: reminders due a chosen number of days from today, and
 * overdue reminders within a chosen span of days. Each list has its own query, kept apart from the
 * shared schedule list. Settings are read once, when the window is first shown. After that, the
 * tick box, the overdue span and closing the window each write their own setting back. The two
 * overdue buttons change the chosen schedules through Schedules and then reload both lists.
 * Printing goes through printHandler, which by default opens a scaled print preview.
 */
#include "TFrm_Awoke.h"
#include "ui_TFrm_Awoke.h"
#include "TFrm_Reschedule.h"
#include "main/GridColumns.h"
#include "store/Connection.h"
#include "store/Dataset.h"
#include "store/IniSettings.h"
#include "store/SettingKeys.h"
#include "store/Today.h"
#include "store/queries/Schedules.h"
#include "ui/DataGrid.h"
#include "ui/DatabaseHost.h"
#include "ui/Guarded.h"
#include "ui/Messages.h"
#include "ui/Session.h"

#include <QHeaderView>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QShowEvent>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>

TFrm_Awoke::TFrm_Awoke(Session *session, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrm_Awoke>()), m_session(session)
{
    ui->setupUi(this);
    m_reminders = new Dataset(m_session->connection(), this);
    m_reminders->setObjectName(QStringLiteral("Qry_Awoke"));
    ui->reminderGrid->setReadOnly(true);
    ui->reminderGrid->setDataset(m_reminders);
    m_overdue = new Dataset(m_session->connection(), this);
    m_overdue->setObjectName(QStringLiteral("Qry_Overdue"));
    ui->overdueGrid->setReadOnly(true);
    ui->overdueGrid->setDataset(m_overdue);
    for (QLabel *heading : {ui->dueHeading, ui->overdueHeading}) {
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
    }
    ui->listSplitter->setStretchFactor(0, 1);
    ui->listSplitter->setStretchFactor(1, 1);
    // The default asks through a modal TFrm_Reschedule and answers with a null date unless the
    // operator accepts, so reschedule treats cancelling and a null answer the same way.
    rescheduleDialog = [this](const QDate &today, const QString &what) {
        TFrm_Reschedule dialog(today, what, this);
        return dialog.exec() == QDialog::Accepted ? dialog.newDate() : QDate();
    };
    // Fits the widest day count the box is meant to hold, a sign and five digits, plus 16 pixels
    // of margin.
    ui->Edit_Day->setFixedWidth(ui->Edit_Day->fontMetrics().horizontalAdvance(QStringLiteral("-00000")) + 16);
    ui->Btn_Refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    ui->Btn_Print->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), style()->standardIcon(QStyle::SP_FileIcon)));
    ui->Btn_Exit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    printHandler = [this](DataGrid *grid) { printGrid(grid, this); };

    connect(ui->showAtStartCheck, &QCheckBox::toggled, this, &TFrm_Awoke::tickChanged);
    connect(ui->Btn_Refresh, &QPushButton::clicked, this, [this] {
        guarded(this, [this] {
            loadReminders();
            loadOverdue();
        });
    });
    connect(ui->overdueDaysSpin, &QSpinBox::valueChanged, this, &TFrm_Awoke::overdueDaysChanged);
    connect(ui->stopRemindingButton, &QPushButton::clicked, this, &TFrm_Awoke::stopReminding);
    connect(ui->rescheduleButton, &QPushButton::clicked, this, &TFrm_Awoke::reschedule);
    connect(ui->Btn_Print, &QPushButton::clicked, this, &TFrm_Awoke::print);
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &TFrm_Awoke::reject);
}

TFrm_Awoke::~TFrm_Awoke() = default;

// Showing the window again after it was hidden neither reloads the lists nor stops the timer
// again, because m_shown is set only once.
void TFrm_Awoke::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    guarded(this, [this] { showSteps(); });
}

void TFrm_Awoke::showSteps()
{
    // Shown once per start of the frame's timer: the timer opened it, or would open it again.
    m_session->stopReminderTimer();
    IniSettings &settings = m_session->settings();
    if (Setting::ShowReminders.read(settings) != 0)
        ui->showAtStartCheck->setChecked(false); // a change like the operator's: writes awoke = 1
    ui->Edit_Day->setText(Setting::ReminderDays.read(settings));
    {
        // Without the blocker, setting the value would fire overdueDaysChanged, which writes the
        // setting and runs a query before the lists are loaded below.
        const QSignalBlocker quiet(ui->overdueDaysSpin); // shown as stored, not written back
        const int days = Setting::OverdueReminderDays.read(settings);
        // A stored span below the spin box's minimum would be clamped without notice, so the
        // setting's default is shown instead.
        ui->overdueDaysSpin->setValue(days >= ui->overdueDaysSpin->minimum() ? days
                                                                              : Setting::OverdueReminderDays.defaultValue);
    }
    loadReminders();
    loadOverdue();
    // Only overdue reminders waiting: the operator starts on them.
    if (m_reminders->isEmpty() && !m_overdue->isEmpty())
        ui->overdueGrid->setFocus(Qt::OtherFocusReason);
}

void TFrm_Awoke::tickChanged(bool ticked)
{
    // The stored value is the reverse of the tick: ticked (show at start) writes 0, unticked
    // writes 1.
    guarded(this, [this, ticked] { Setting::ShowReminders.write(m_session->settings(), ticked ? 0 : 1); });
}

void TFrm_Awoke::loadReminders()
{
    bool number = false;
    // The heading is built from the trimmed number. For example, "3" gives "3 天后到期的提醒", "-2" gives
    // "2 天前到期的提醒", and text that is not a number gives a general heading. Whatever was typed is
    // still passed on to the query unchanged.
    const int days = ui->Edit_Day->text().trimmed().toInt(&number);
    if (!number)
        ui->dueHeading->setText(QStringLiteral("按天数到期的提醒"));
    else if (days == 0)
        ui->dueHeading->setText(QStringLiteral("今天到期的提醒"));
    else if (days > 0)
        ui->dueHeading->setText(QStringLiteral("%1 天后到期的提醒").arg(days));
    else
        ui->dueHeading->setText(QStringLiteral("%1 天前到期的提醒").arg(-qint64(days)));
    Schedules::openReminders(*m_reminders, m_session->operatorName(), ui->Edit_Day->text());
    GridColumns::applyColumns(m_session, ui->reminderGrid, m_reminders, QStringLiteral("Schedule"));
}

void TFrm_Awoke::loadOverdue()
{
    Schedules::openOverdueReminders(*m_overdue, m_session->operatorName(), ui->overdueDaysSpin->value());
    applyOverdueColumns();
    const int rows = m_overdue->recordCount();
    ui->overdueCountLabel->setText(rows == 0 ? QStringLiteral("（没有）") : QStringLiteral("（共 %1 条）").arg(rows));
    // Both buttons stay disabled on an empty list or a read-only database, so stopReminding and
    // reschedule are reached only with rows to act on.
    const bool canChange = rows > 0 && !m_session->database().isReadOnly();
    ui->stopRemindingButton->setEnabled(canChange);
    ui->rescheduleButton->setEnabled(canChange);
}

// The overdue list has no stored layout: how long overdue comes first, then what the
// reminder is about; the operator's name (always the own) and the tick (always set) are
// left out, as is the key.
void TFrm_Awoke::applyOverdueColumns()
{
    struct Column
    {
        const char *field;
        const char *title;
        int width;
    };
    // Together within the window's width, the customer's name given the most room.
    static const Column columns[] = {{"OverdueDays", "过期天数", 66}, {"AwokeDate", "提醒时间", 86},
                                     {"Company", "相关客户", 280},    {"Contact", "联系人", 70},
                                     {"Subject", "活动主题", 170},    {"Type", "活动类型", 66},
                                     {"StartDate", "联系时间", 86},   {"Memo", "活动描述", 120}};
    DataGrid *grid = ui->overdueGrid;
    grid->clearColumns();
    for (const Column &column : columns) {
        const QString field = QString::fromLatin1(column.field);
        // A field the overdue query does not return is skipped, so neither a column nor a label is
        // made for it.
        if (m_overdue->fieldIndex(field) < 0)
            continue;
        grid->addColumn(field, column.width);
        m_overdue->setDisplayLabel(field, QString::fromUtf8(column.title));
    }
    grid->refreshTitles();
}

void TFrm_Awoke::overdueDaysChanged(int days)
{
    guarded(this, [this, days] {
        // Every step of the spin box writes the setting and runs the overdue query again.
        Setting::OverdueReminderDays.write(m_session->settings(), days);
        loadOverdue();
    });
}

QList<qint64> TFrm_Awoke::chosenOverdue(QString *what) const
{
    // With no selection the current row is used; with neither, the list of keys is empty and both
    // callers stop.
    QList<int> rows = ui->overdueGrid->selectedRows();
    if (rows.isEmpty() && m_overdue->currentRow() >= 0)
        rows.append(m_overdue->currentRow());
    const int key = m_overdue->checkedFieldIndex(QStringLiteral("ScheduleID"));
    QList<qint64> ids;
    for (const int row : rows)
        ids.append(m_overdue->value(row, key).toLongLong());
    // A single row is described by its customer, subject, reminder date and days overdue. Several
    // rows are described only by their count.
    if (rows.size() == 1) {
        const int row = rows.first();
        const auto text = [&](const char *field) {
            return Dataset::displayText(m_overdue->value(row, m_overdue->checkedFieldIndex(QString::fromLatin1(field))));
        };
        *what = QStringLiteral("%1：%2（原定 %3 提醒，已过期 %4 天）")
                    .arg(text("Company"), text("Subject"), text("AwokeDate"), text("OverdueDays"));
    } else {
        *what = QStringLiteral("选中的 %1 条已过期的提醒").arg(rows.size());
    }
    return ids;
}

void TFrm_Awoke::stopReminding()
{
    guarded(this, [this] {
        QString what;
        const QList<qint64> ids = chosenOverdue(&what);
        if (ids.isEmpty())
            return;
        // The number returned by Schedules is compared with the number of keys asked for, so rows
        // that have gone can be reported.
        changed(Schedules::stopReminding(*m_session->connection(), m_session->operatorName(), ids), int(ids.size()));
    });
}

void TFrm_Awoke::reschedule()
{
    guarded(this, [this] {
        QString what;
        const QList<qint64> ids = chosenOverdue(&what);
        if (ids.isEmpty() || !rescheduleDialog)
            return;
        const QDate day = rescheduleDialog(Today::date(), what);
        // A null date means the operator cancelled, so no schedule changes.
        if (!day.isValid())
            return;
        changed(Schedules::moveReminder(*m_session->connection(), m_session->operatorName(), ids, day), int(ids.size()));
    });
}

void TFrm_Awoke::changed(int done, int asked)
{
    loadReminders();
    loadOverdue();
    // Focus goes back to the overdue list after the reload, so the operator can carry on there.
    ui->overdueGrid->setFocus(Qt::OtherFocusReason);
    // For example, 3 rows asked and 1 changed reports 2 rows left unchanged.
    if (done < asked)
        Messages::box(this,
                      QStringLiteral("有 %1 条提醒已被删除或已转给其他操作员，没有更改。").arg(asked - done),
                      QStringLiteral("提醒"), Msg::Icon::Information);
}

void TFrm_Awoke::print()
{
    guarded(this, [this] {
        // Only the due-reminder grid is printed; the overdue grid has no print path here.
        if (printHandler)
            printHandler(ui->reminderGrid);
    });
}

// The window always closes. A day count that is no whole number keeps the count stored
// before (1 when none is), and the operator is told so.
void TFrm_Awoke::reject()
{
    const QString text = ui->Edit_Day->text();
    bool ok = false;
    int day = text.trimmed().toInt(&ok);
    if (!ok) {
        // For example, typing "abc" with "5" stored keeps 5, shows the note and puts "5" back in
        // the box. With nothing usable stored, the count falls back to 1.
        const int stored = Setting::ReminderDays.read(m_session->settings()).trimmed().toInt(&ok);
        day = ok ? stored : 1;
        Messages::box(this, keptDayNote(text, day), QStringLiteral("提醒"), Msg::Icon::Information);
        ui->Edit_Day->setText(QString::number(day));
    }
    // A settings file that cannot be written is reported; the window still closes, or
    // the operator could never leave it.
    guarded(this, [this, day] { Setting::ReminderDays.write(m_session->settings(), QString::number(day)); });
    QDialog::reject();
}

QString TFrm_Awoke::keptDayNote(const QString &typed, int kept)
{
    // Blanks alone count as nothing typed, so they get the shorter note rather than the
    // invalid-number note.
    if (typed.trimmed().isEmpty())
        return QStringLiteral("没有填写提醒天数，仍按 %1 天提醒。").arg(kept);
    return QStringLiteral("“%1”不是有效的天数（应为整数），仍按 %2 天提醒。").arg(typed.trimmed()).arg(kept);
}

// ------------------------------------------------------------------ grid print preview

namespace {

struct PrintColumn
{
    int logical;
    int width;
};

// Paints the grid's title row and rows onto the printer's pages, the columns scaled
// together to the page width; the title row is repeated on every page.
void paintGrid(DataGrid *grid, QPrinter *printer)
{
    const QAbstractItemModel *model = grid->model();
    const QHeaderView *header = grid->horizontalHeader();
    QList<PrintColumn> columns;
    int totalWidth = 0;
    // Columns are taken in their on-screen order, but each keeps its logical index for reading the
    // model. Hidden and zero-width sections are left out.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical) || header->sectionSize(logical) <= 0)
            continue;
        columns.append({logical, header->sectionSize(logical)});
        totalWidth += header->sectionSize(logical);
    }
    QPainter painter(printer);
    // Returning here still gives the preview a valid, empty result when nothing is visible or the
    // printer cannot be painted on.
    if (columns.isEmpty() || !painter.isActive())
        return;
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    // Scales every column by one factor, so the columns fill the printable width. For example, 944
    // pixels of columns on a 4500-pixel page scales everything by about 4.77.
    const double scale = page.width() / totalWidth;
    // A row is at least the grid's default row height, or the font height plus 6 pixels if that is
    // larger, then scaled.
    const double rowHeight = std::max(grid->verticalHeader()->defaultSectionSize(), grid->fontMetrics().height() + 6) * scale;
    QFont font = grid->font();
    // The text is 80% of the scaled font height, so it fits inside the scaled row, but never below
    // 1 pixel.
    font.setPixelSize(std::max(1, int(grid->fontMetrics().height() * 0.8 * scale)));
    QFont bold = font;
    bold.setBold(true);
    const double padding = 3 * scale;

    auto paintRow = [&](double y, const std::function<QString(int logical)> &text, const QFont &f) {
        painter.setFont(f);
        double x = 0;
        for (const PrintColumn &column : columns) {
            const QRectF cell(x, y, column.width * scale, rowHeight);
            painter.drawRect(cell);
            // Text too long for its cell is cut off with an ellipsis instead of spilling into the
            // next column.
            painter.drawText(cell.adjusted(padding, 0, -padding, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(text(column.logical), Qt::ElideRight,
                                                              int(cell.width() - 2 * padding)));
            x += cell.width();
        }
    };
    auto titles = [&](int logical) { return model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString(); };

    // The line width grows with the scale, but never falls below 1.
    painter.setPen(QPen(Qt::black, std::max(1.0, scale / 2)));
    double y = 0;
    paintRow(y, titles, bold);
    y += rowHeight;
    for (int row = 0; row < model->rowCount(); ++row) {
        // Before a row would pass the bottom of the page, a new page is started and the title row
        // is painted again.
        if (y + rowHeight > page.height()) {
            printer->newPage();
            y = 0;
            paintRow(y, titles, bold);
            y += rowHeight;
        }
        paintRow(y, [&](int logical) { return model->index(row, logical).data(Qt::DisplayRole).toString(); }, font);
        y += rowHeight;
    }
}

} // namespace

void TFrm_Awoke::printGrid(DataGrid *grid, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    preview.setWindowTitle(QStringLiteral("打印预览"));
    // The preview asks for painting whenever it needs the pages again, so the grid must stay alive
    // while the preview is open.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [grid](QPrinter *target) { paintGrid(grid, target); });
    preview.exec();
}
