/*
 * Wraps Qt's own QFileDialog for choosing a file to open, a file to save and a folder, and
 * rewrites part of what its detail view shows. prepare() forces the non-native dialog and puts a
 * proxy model over the dialog's file system model. The proxy replaces the kind, size and date
 * texts and the size column's title, and prepare() also widens the date column. Each public picker
 * builds a dialog, sets its mode and goes through chosen(). chosen() runs prepare() and exec() and
 * returns the first selected path, or an empty string on cancel.
 */
#include "FileDialogs.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace {

// The columns of the file system model behind the dialog.
enum Column { NameColumn = 0, SizeColumn = 1, KindColumn = 2, DateColumn = 3 };

// Root directories are shown as drives. A link whose target is gone (QFileInfo::exists() follows
// links) is shown as a shortcut. Any other file is named by its suffix: "report.xlsx" gives "xlsx
// 文件", and a file without a suffix gives "文件".
QString kindOf(const QFileInfo &info)
{
    if (info.isDir())
        return info.isRoot() ? QStringLiteral("驱动器") : QStringLiteral("文件夹");
    if (info.isSymLink() && !info.exists())
        return QStringLiteral("快捷方式");
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("文件") : QStringLiteral("%1 文件").arg(suffix);
}

// "1 字节", "12.5 KB": Qt writes "bytes" in English.
QString sizeOf(qint64 bytes)
{
    // Below 1024 bytes the count is written with the Chinese unit. From 1024 up, QLocale writes
    // one decimal in 1024-based units: 12800 gives 12.5 KB.
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// Passes the dialog's file system model through unchanged except for the kind and the
// date of each entry and the size column's title.
class ChineseEntries : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        // The name column and every non-display role pass through unchanged, so names and icons
        // stay as the file system model gives them.
        if (role == Qt::DisplayRole && index.column() != NameColumn) {
            // When the source is not a QFileSystemModel, the proxy just passes the source data
            // through.
            if (const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel())) {
                const QFileInfo info = files->fileInfo(mapToSource(index));
                if (index.column() == KindColumn)
                    return kindOf(info);
                // Folders get an empty size cell.
                if (index.column() == SizeColumn)
                    return info.isDir() ? QString() : sizeOf(info.size());
                // The only column left here is the date column. An entry whose modification time
                // is invalid gets an empty cell.
                const QDateTime modified = info.lastModified();
                return modified.isValid() ? QLocale().toString(modified, QLocale::ShortFormat) : QString();
            }
        }
        return QIdentityProxyModel::data(index, role);
    }

    // Qt's translations call the size 体积 (volume); a file's size is 大小.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && section == SizeColumn && role == Qt::DisplayRole)
            return QStringLiteral("大小");
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

int run(QFileDialog &dialog)
{
    FileDialogs::prepare(dialog);
    return dialog.exec();
}

QString chosen(QFileDialog &dialog)
{
    if (run(dialog) != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace

void FileDialogs::prepare(QFileDialog &dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Only one proxy is installed. A dialog that already has one, for example after a second
    // prepare() call, keeps it. The dialog is the proxy's parent and owns it.
    if (!dialog.proxyModel())
        dialog.setProxyModel(new ChineseEntries(&dialog));
    // The date column fits a whole date and time, not an elided one.
    if (auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        // The sample time uses two-digit month, day, hour and minute, so it is as wide as any date
        // the column shows.
        const QString sample = QLocale().toString(QDateTime(QDate(2026, 12, 30), QTime(23, 59)), QLocale::ShortFormat);
        // The wanted width is the sample's width plus four average characters of padding. The
        // column is only ever widened, never narrowed.
        const int wanted = details->fontMetrics().horizontalAdvance(sample) + details->fontMetrics().averageCharWidth() * 4;
        if (details->header()->sectionSize(DateColumn) < wanted)
            details->header()->resizeSection(DateColumn, wanted);
    }
}

QString FileDialogs::kind(const QString &path)
{
    return kindOf(QFileInfo(path));
}

QString FileDialogs::openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile accepts only a file that already exists.
    dialog.setFileMode(QFileDialog::ExistingFile);
    return chosen(dialog);
}

QString FileDialogs::saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a name that does not exist yet, which a save needs.
    dialog.setFileMode(QFileDialog::AnyFile);
    return chosen(dialog);
}

QString FileDialogs::folderName(QWidget *parent, const QString &caption, const QString &dir)
{
    QFileDialog dialog(parent, caption, dir);
    dialog.setFileMode(QFileDialog::Directory);
    // Directory mode returns a folder, and ShowDirsOnly hides the files in the list.
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return chosen(dialog);
}
