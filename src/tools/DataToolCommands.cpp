/*
 * Registers the data-tool commands with the session and carries out the two that need no window of
 * their own: compacting the database and opening another one. Each handler is a lambda holding the
 * raw session pointer, so the session must outlive its handlers. Both compacting and opening call
 * closeChildWindows before the connection is closed or swapped. A DbError raised while
 * reconnecting or switching is shown in an error report and not let out of the command.
 */
#include "DataToolCommands.h"
#include "TFrm_Backup.h"
#include "TFrm_ClearData.h"
#include "TFrm_DatabaseKey.h"
#include "TFrm_Import.h"
#include "TFrm_OpenDatabase.h"
#include "TFrm_Recycle.h"
#include "store/Connection.h"
#include "store/IniSettings.h"
#include "ui/Session.h"
#include "store/Connection.h"
#include "store/DbError.h"
#include "store/ProgramDir.h"
#include "store/SettingKeys.h"
#include "store/queries/Maintenance.h"
#include "ui/Commands.h"
#include "ui/Messages.h"
#include "ui/Platform.h"
#include "ui/Session.h"
#include "ui/WaitCursor.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>

// Closes the MDI child windows of the session's dialog parent, newest first, by walking the
// creation order backwards. It does nothing when there is no frame or the frame has no QMdiArea.
void closeChildWindows(Session *session)
{
    QWidget *frame = session->dialogParent();
    auto *area = frame ? frame->findChild<QMdiArea *>() : nullptr;
    if (!area)
        return;
    // The list is taken once, as a value, so windows that leave the area while being closed do not
    // disturb the walk.
    QList<QMdiSubWindow *> windows = area->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        (*it)->close();
}

// Returns whether the compaction succeeded. It closes the child windows and the connection,
// compacts, reports the result, and then reopens the path that was open, in its earlier read-only
// mode. A failed reopen is reported but does not change the return value.
bool compactDatabase(Session *session)
{
    QWidget *parent = session->dialogParent();
    closeChildWindows(session);
    DatabaseHost *database = &session->database();
    const QString current = database->databasePath();
    // On a server the server's database is tidied (VACUUM ANALYZE); otherwise always the
    // local file, also when the program works on another one.
    const QString local = Connection::isServerLocation(current) ? current
                                                                : ProgramDir::databaseFile();
    // Read before the connection closes so that reconnecting restores the same mode.
    const bool readOnly = database->isReadOnly();
    database->closeConnection();
    bool compacted = false;
    {
        // A range of 0..0 shows a busy bar, and the null cancel text hides the cancel button.
        // Minimum duration 0 and setValue(0) show the dialog at once, and processEvents lets it
        // paint before the blocking compaction.
        QProgressDialog bar(QStringLiteral("正在压缩数据库…"), QString(), 0, 0, parent);
        bar.setObjectName(QStringLiteral("CompactProgress"));
        bar.setWindowTitle(QStringLiteral("压缩和修复数据库"));
        bar.setWindowModality(Qt::WindowModal);
        bar.setMinimumDuration(0);
        bar.setValue(0);
        QApplication::processEvents();
        WaitCursor wait;
        compacted = Maintenance::compactFile(local);
    }
    Messages::plain(parent, compacted ? QStringLiteral("压缩数据库成功!") : QStringLiteral("压缩数据库失败!"));
    try {
        // Runs whether or not compaction succeeded, so the program is always back on the database
        // it had.
        database->switchDatabase(current, readOnly);
    } catch (const DbError &error) {
        Messages::errorReport(parent, error.text());
    }
    return compacted;
}

// Returns true only when the chosen database is open and has been remembered. A cancelled choice,
// a failed switch or a DbError returns false and leaves the windows and the setting as they were.
bool openDatabase(Session *session)
{
    QWidget *parent = session->dialogParent();
    DatabaseHost *database = &session->database();
    TFrm_OpenDatabase choice(database->databasePath(), parent);
    if (choice.exec() != QDialog::Accepted)
        return false;
    const QString path = choice.location();
    try {
        WaitCursor wait;
        if (!database->switchDatabaseAskingKey(path, parent))
            return false;
    } catch (const DbError &error) {
        Messages::errorReport(parent, error.text());
        return false;
    }
    // The windows open on the previous database go once the new one is open: a choice
    // cancelled or failing leaves them as they were.
    closeChildWindows(session);
    // Written only after a successful switch, so DBConn never names a database that failed to
    // open.
    Setting::DBConn.write(database->settings(), path);
    return true;
}

// Each handler builds its window on the stack and runs it modally, so the window lives only for
// the length of the command.
void installDataToolCommands(Session *session)
{
    session->setHandler(QString::fromLatin1(Cmd::ImportCustomers), [session] { TFrm_Import::importCommand(session); });
    session->setHandler(QString::fromLatin1(Cmd::M_Backup), [session] {
        TFrm_Backup window(session, session->dialogParent());
        window.exec();
    });
    session->setHandler(QString::fromLatin1(Cmd::M_ClearData), [session] {
        TFrm_ClearData window(session, session->dialogParent());
        window.exec();
    });
    session->setHandler(QString::fromLatin1(Cmd::M_CompactDB), [session] { compactDatabase(session); });
    session->setHandler(QString::fromLatin1(Cmd::RecycleBin), [session] {
        TFrm_Recycle dialog(session, session->dialogParent());
        dialog.exec();
    });
    session->setHandler(QString::fromLatin1(Cmd::OpenDatabase), [session] { openDatabase(session); });
    session->setHandler(QString::fromLatin1(Cmd::ChangeDatabaseKey), [session] { TFrm_DatabaseKey::command(session); });
}
