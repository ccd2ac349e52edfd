/*
 * Gives windows one way to reach the desktop: opening documents, web and mail addresses, starting
 * a calculator or text editor, the clipboard and file dialogs. Platform's free functions build the
 * URL or check the chosen path, then call service(). That is the real DesktopPlatform unless
 * another PlatformService has been installed. RecordingPlatform logs each call as a name plus its
 * arguments and returns a set result or queued file names. Failures on the real desktop become
 * warnings through Messages, so a scripted message service sees them too.
 */
#include "Platform.h"
#include "FileDialogs.h"
#include "Messages.h"
#include "store/OutputFile.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace {

void warn(QWidget *parent, const QString &text)
{
    Messages::box(parent, text, QStringLiteral("警告"), Msg::Icon::Warning, Msg::Buttons::Ok);
}

DesktopPlatform &desktop()
{
    static DesktopPlatform instance;
    return instance;
}

PlatformService *installed = nullptr;

} // namespace

// --- the real desktop

const QStringList &DesktopPlatform::calculatorPrograms()
{
    // Tried in this order; the first one found on the search paths is started.
    static const QStringList programs{
        QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),    QStringLiteral("galculator"),
        QStringLiteral("mate-calc"),        QStringLiteral("qalculate-gtk"), QStringLiteral("speedcrunch"),
        QStringLiteral("xcalc")};
    return programs;
}

const QStringList &DesktopPlatform::textEditorPrograms()
{
    static const QStringList programs{
        QStringLiteral("gedit"), QStringLiteral("gnome-text-editor"), QStringLiteral("mousepad"),
        QStringLiteral("kate"),  QStringLiteral("kwrite"),           QStringLiteral("xed"),
        QStringLiteral("pluma"), QStringLiteral("featherpad"),       QStringLiteral("leafpad")};
    return programs;
}

QString DesktopPlatform::findProgram(const QStringList &candidates, const QStringList &paths)
{
    for (const QString &name : candidates) {
        // With an empty paths list, findExecutable searches the system PATH; m_searchPaths limits
        // the search to the given directories when set.
        const QString found = QStandardPaths::findExecutable(name, paths);
        if (!found.isEmpty())
            return found;
    }
    // An empty string means no candidate was found; each caller checks for it before starting
    // anything.
    return {};
}

bool DesktopPlatform::openUrl(QWidget *parent, const QUrl &url)
{
    if (QDesktopServices::openUrl(url))
        return true;
    // Local files are shown by their native path, other URLs as text.
    warn(parent, QStringLiteral("无法打开 %1").arg(url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile())
                                                                 : url.toString()));
    return false;
}

bool DesktopPlatform::tryOpenUrl(QWidget *, const QUrl &url)
{
    // Unlike openUrl, this shows no warning; the caller decides what failure means.
    return QDesktopServices::openUrl(url);
}

bool DesktopPlatform::startProgram(QWidget *parent, const QString &program, const QStringList &arguments)
{
    // The program is started detached, so nothing waits for it and it keeps running after this
    // program exits.
    if (QProcess::startDetached(program, arguments))
        return true;
    warn(parent, QStringLiteral("无法启动程序 %1").arg(program));
    return false;
}

bool DesktopPlatform::startCalculator(QWidget *parent)
{
    const QString program = findProgram(calculatorPrograms(), m_searchPaths);
    if (program.isEmpty()) {
        // The warning lists every candidate, so the user knows what could be installed.
        warn(parent, QStringLiteral("没有找到计算器程序,请安装以下程序之一: %1")
                         .arg(calculatorPrograms().join(QStringLiteral(", "))));
        return false;
    }
    return startProgram(parent, program, {});
}

bool DesktopPlatform::startTextEditor(QWidget *parent, const QString &file)
{
    QString program = findProgram(textEditorPrograms(), m_searchPaths);
    // With a file to open, the desktop's handler for it will do as well.
    if (program.isEmpty() && !file.isEmpty())
        program = findProgram({QStringLiteral("xdg-open")}, m_searchPaths);
    if (program.isEmpty()) {
        warn(parent, QStringLiteral("没有找到文本编辑器,请安装以下程序之一: %1")
                         .arg(textEditorPrograms().join(QStringLiteral(", "))));
        return false;
    }
    // Without a file, no empty argument is passed and the editor starts with nothing open.
    return startProgram(parent, program, file.isEmpty() ? QStringList() : QStringList{file});
}

void DesktopPlatform::setClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString DesktopPlatform::clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

QString DesktopPlatform::openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return FileDialogs::openFileName(parent, caption, dir, filter);
}

QString DesktopPlatform::saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return FileDialogs::saveFileName(parent, caption, dir, filter);
}

QString DesktopPlatform::folderName(QWidget *parent, const QString &caption, const QString &dir)
{
    return FileDialogs::folderName(parent, caption, dir);
}

// --- the recording stand-in

bool RecordingPlatform::openUrl(QWidget *, const QUrl &url)
{
    // Nothing is opened; the call is only logged and returns succeed, so a test can make the
    // desktop fail.
    recorded.append({QStringLiteral("openUrl"), {url.toString()}});
    return succeed;
}

bool RecordingPlatform::startProgram(QWidget *, const QString &program, const QStringList &arguments)
{
    recorded.append({QStringLiteral("startProgram"), QStringList{program} + arguments});
    return succeed;
}

bool RecordingPlatform::startCalculator(QWidget *)
{
    recorded.append({QStringLiteral("calculator"), {}});
    return succeed;
}

bool RecordingPlatform::startTextEditor(QWidget *, const QString &file)
{
    recorded.append({QStringLiteral("textEditor"), file.isEmpty() ? QStringList() : QStringList{file}});
    return succeed;
}

QString RecordingPlatform::pick()
{
    // Each file dialog consumes the next queued pick. With none left it answers empty, as a
    // cancelled dialog does.
    return picks.isEmpty() ? QString() : picks.dequeue();
}

QString RecordingPlatform::openFileName(QWidget *, const QString &caption, const QString &dir, const QString &filter)
{
    recorded.append({QStringLiteral("openFile"), {caption, dir, filter}});
    return pick();
}

QString RecordingPlatform::saveFileName(QWidget *, const QString &caption, const QString &dir, const QString &filter)
{
    recorded.append({QStringLiteral("saveFile"), {caption, dir, filter}});
    return pick();
}

QString RecordingPlatform::folderName(QWidget *, const QString &caption, const QString &dir)
{
    recorded.append({QStringLiteral("folder"), {caption, dir}});
    return pick();
}

QStringList RecordingPlatform::calls() const
{
    QStringList result;
    for (const Call &call : recorded)
        result.append((QStringList{call.what} + call.arguments).join(QLatin1Char(' ')));
    return result;
}

// --- access

PlatformService &Platform::service()
{
    return installed ? *installed : desktop();
}

void Platform::install(PlatformService *service)
{
    installed = service;
}

bool Platform::openDocument(QWidget *parent, const QString &path)
{
    // A relative path is made absolute against the current directory first, so the file URL names
    // a full path.
    return service().openUrl(parent, QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool Platform::tryOpenDocument(QWidget *parent, const QString &path)
{
    return service().tryOpenUrl(parent, QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool Platform::openWebAddress(QWidget *parent, const QString &address)
{
    // fromUserInput accepts an address typed without a scheme and supplies one; surrounding blanks
    // are trimmed first.
    return service().openUrl(parent, QUrl::fromUserInput(address.trimmed()));
}

bool Platform::mailTo(QWidget *parent, const QString &address)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // The trimmed address becomes the path of a mailto URL; opening it is left to the desktop's
    // mail handler.
    url.setPath(address.trimmed());
    return service().openUrl(parent, url);
}

QString Platform::saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    const QString path = service().saveFileName(parent, caption, dir, filter);
    // An empty path means the dialog was cancelled and is passed back without checks.
    if (path.isEmpty())
        return path;
    // A refused path shows the refusal text as a warning and returns empty, so callers treat it
    // like a cancelled dialog and write nothing.
    const OutputFile::Refusal refused = OutputFile::refusal(path, QString(), true);
    if (refused == OutputFile::Refusal::None)
        return path;
    Messages::box(parent, OutputFile::refusalText(refused, path) + QStringLiteral("请另选文件名。"), caption,
                  Msg::Icon::Warning);
    return {};
}
