#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// The file and folder pickers. They are Qt's own dialog, never the desktop's (which speaks
// the desktop's language): Qt's dialog takes its buttons, labels and column titles from
// the Chinese translations that ChineseLocale installs. Texts the translations lack or
// get wrong are put right here: the kind of each entry ("文件夹", "xlsx 文件"; Qt 6 asks
// for them under a name the translations do not have), the size column's title (大小, not
// 体积) and the modification date, which Qt writes in the system's locale and which is
// shown in the program's Chinese one ("2026/12/11 09:30").
namespace FileDialogs {

// Makes a file dialog show the Chinese texts above; the dialogs below are made so.
void prepare(QFileDialog &dialog);

// The kind shown for a file or folder.
QString kind(const QString &path);

QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QString folderName(QWidget *parent, const QString &caption, const QString &dir);

} // namespace FileDialogs
