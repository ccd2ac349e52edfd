/*
 * Writes what a grid shows into a new .xlsx file and opens it. shownColumns reads the grid's
 * header for the visible columns in visual order. writeWorkbook looks up each column's dataset
 * field and kind once, then writes the titles into row 1 and the rows below it through
 * WorkbookWriter, calling a progress callback that can cancel. exportPath picks a free file name
 * in the export folder. exportGrid runs them in order: it waits for the rows to finish loading,
 * makes the folder, adds a progress dialog for long lists, writes the file, and on success opens
 * the file or offers to open its folder.
 */
#include "GridExport.h"
#include "sheets/WorkbookWriter.h"
#include "store/Dataset.h"
#include "store/ProgramDir.h"
#include "ui/DataGrid.h"
#include "ui/DatasetModel.h"
#include "ui/Messages.h"
#include "ui/Platform.h"
#include "ui/WaitCursor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QProgressDialog>
#include <cmath>
#include <stdexcept>

namespace {

// Exports of more rows than this show a progress bar.
constexpr int ProgressRows = 2000;
// Progress is reported every 500 rows: rows 0, 500, 1000 and so on.
constexpr int ProgressStep = 500;

} // namespace

namespace GridExport {

QList<Column> shownColumns(const DataGrid *grid)
{
    QList<Column> columns;
    const QHeaderView *titles = grid->horizontalHeader();
    const QAbstractItemModel *model = grid->model();
    for (int visual = 0; visual < titles->count(); ++visual) {
        // The header maps a visual position to the model column. A column with width 0 is left out
        // just as a hidden one is.
        const int logical = titles->logicalIndex(visual);
        if (titles->isSectionHidden(logical) || titles->sectionSize(logical) <= 0)
            continue;
        columns.append({grid->columnField(logical), model->headerData(logical, Qt::Horizontal).toString(),
                        titles->sectionSize(logical)});
    }
    return columns;
}

bool writeWorkbook(const QString &path, const Dataset &rows, const QList<Column> &columns,
                   const std::function<bool(int)> &progress)
{
    QList<int> fields;
    QList<FieldKind> kinds;
    for (const Column &column : columns) {
        // A closed dataset, or a field the dataset lacks, gives -1. That column gets its title and
        // no cells.
        const int field = rows.isOpen() ? rows.fieldIndex(column.field) : -1;
        fields.append(field);
        kinds.append(field >= 0 ? rows.fieldDef(field).kind : FieldKind::Unknown);
    }
    WorkbookWriter book(path);
    for (int c = 0; c < columns.size(); ++c)
        book.title(c, columns.at(c).title, columns.at(c).widthPixels);
    const int count = rows.isOpen() ? rows.recordCount() : 0;
    for (int r = 0; r < count; ++r) {
        // The check runs before row r is written, so a cancel at r = 500 leaves rows 0 to 499 in
        // the writer, which discard() then drops.
        if (progress && r % ProgressStep == 0 && !progress(r)) {
            book.discard();
            return false;
        }
        for (int c = 0; c < columns.size(); ++c) {
            if (fields.at(c) >= 0)
                book.cell(r + 1, c, kinds.at(c), rows.value(r, fields.at(c)));
        }
    }
    // This last call lets the bar reach the full count. Its answer is not used, because every row
    // is already written.
    if (progress)
        progress(count);
    // This exception is caught in exportGrid, which shows its text to the operator.
    if (!book.close())
        throw std::runtime_error(book.error().toStdString());
    return true;
}

QString exportPath(const QString &name)
{
    QString base = name;
    // A name is kept to what every file system accepts.
    static const QString Forbidden = QStringLiteral("\\/:*?\"<>|");
    // Each path separator, wildcard, quote, pipe or control character becomes "_", so "A/B:C"
    // becomes "A_B_C".
    for (QChar &c : base)
        if (Forbidden.contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    // A name that is empty, or only blanks, falls back to a fixed text.
    if (base.trimmed().isEmpty())
        base = QStringLiteral("导出");
    const QString directory = ProgramDir::exportFolder();
    const QString stem = directory + QLatin1Char('/') + base + QLatin1Char('_')
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    QString path = stem + QStringLiteral(".xlsx");
    // Counting starts at 2: stem.xlsx, then stem_2.xlsx, stem_3.xlsx, until a name is free.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("_%1.xlsx").arg(n);
    return path;
}

QString exportGrid(QWidget *parent, DataGrid *grid, const QString &name)
{
    Dataset *const source = grid ? grid->dataset() : nullptr;
    // A long list may still be arriving in the background: the file gets every row.
    if (source && source->isLoading()) {
        WaitCursor wait;
        source->waitForLoaded();
    }
    const Dataset *rows = source;
    if (!rows) {
        Messages::box(parent, QStringLiteral("没有可导出的数据。"), QStringLiteral("提醒"), Msg::Icon::Information);
        return {};
    }
    const QString directory = ProgramDir::exportFolder();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(directory)) {
        Messages::box(parent, QStringLiteral("无法创建目录 \"%1\"。").arg(QDir::toNativeSeparators(directory)),
                      QStringLiteral("警告"), Msg::Icon::Warning);
        return {};
    }
    const QString path = exportPath(name);
    const int count = rows->isOpen() ? rows->recordCount() : 0;

    std::unique_ptr<QProgressDialog> bar;
    // Only lists above 2000 rows get a bar. The 300 ms minimum duration keeps it hidden when the
    // export finishes sooner.
    if (count > ProgressRows) {
        bar = std::make_unique<QProgressDialog>(QStringLiteral("正在导出 %1 行数据…").arg(count),
                                                QStringLiteral("取消"), 0, count, parent);
        bar->setObjectName(QStringLiteral("ExportProgress"));
        bar->setWindowTitle(QStringLiteral("导出到Excel"));
        bar->setWindowModality(Qt::WindowModal);
        bar->setMinimumDuration(300);
    }
    bool finished = false;
    try {
        WaitCursor wait;
        grid->setUpdatesEnabled(false);
        // Without a bar the callback always answers true, so shorter exports cannot be cancelled.
        finished = writeWorkbook(path, *rows, shownColumns(grid), [&bar](int done) {
            if (!bar)
                return true;
            bar->setValue(done);
            return !bar->wasCanceled();
        });
        grid->setUpdatesEnabled(true);
    } catch (const std::exception &error) {
        // Updates are turned back on both here and in the normal path, so a failed write never
        // leaves the grid frozen.
        grid->setUpdatesEnabled(true);
        // The bar is closed before the warning, so the warning does not open over it.
        bar.reset();
        Messages::box(parent, QStringLiteral("导出失败!\n") + QString::fromStdString(error.what()),
                      QStringLiteral("警告"), Msg::Icon::Warning);
        return {};
    }
    bar.reset();
    // A cancelled export returns empty without any message.
    if (!finished)
        return {};
    // The export succeeded: without a program for the file the operator is told once where
    // it is (no failure warning first) and may open its folder instead.
    if (!Platform::tryOpenDocument(parent, path)
        && Messages::box(parent, noViewerText(path), QStringLiteral("提示"), Msg::Icon::Information, Msg::Buttons::YesNo)
               == Msg::Answer::Yes)
        Platform::tryOpenDocument(parent, QFileInfo(path).absolutePath());
    // The path is returned even when no program opened the file.
    return path;
}

QString noViewerText(const QString &path)
{
    return QStringLiteral("数据已导出到文件:\n%1\n\n本机没有可以打开 .xlsx 文件的程序。要打开文件所在的文件夹吗?")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace GridExport
