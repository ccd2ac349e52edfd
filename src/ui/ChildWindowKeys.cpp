/*
 * Gives MDI child windows their keyboard behaviour. install removes the shortcuts from the
 * sub-window frame's actions and puts a filter on the frame that closes it on a bare Esc. When any
 * DataGrid inside has a dataset in edit or insert state, the filter first asks and cancels those
 * edits. switchPanesWithF6 adds an F6 shortcut to the main frame that moves the focus between its
 * tool bar and the active child window.
 */
#include "ChildWindowKeys.h"

#include "ui/DataGrid.h"
#include "ui/Guarded.h"
#include "ui/Messages.h"
#include "ui/RecordEditor.h"
#include "store/Dataset.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QShortcut>
#include <QKeyEvent>
#include <QMdiSubWindow>

namespace {

// The grids of the window whose rows are being edited or added, each dataset once.
QList<Dataset *> editedRows(QWidget *window)
{
    QList<Dataset *> edited;
    // Several grids can show one dataset; collecting each dataset once keeps cancel from running
    // twice on it.
    for (DataGrid *grid : window->findChildren<DataGrid *>()) {
        Dataset *rows = grid->dataset();
        if (rows && (rows->state() == Dataset::State::Edit || rows->state() == Dataset::State::Insert)
            && !edited.contains(rows))
            edited.append(rows);
    }
    return edited;
}

class EscapeCloses : public QObject
{
public:
    explicit EscapeCloses(QMdiSubWindow *frame) : QObject(frame), m_frame(frame) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A key reaches the frame only when no widget inside used it.
        if (watched == m_frame && event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Only a bare Esc closes the window; Esc with any modifier goes on as usual.
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                closeWindow();
                // Consumed, so the key goes no further once the window has handled it.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void closeWindow()
    {
        QWidget *window = m_frame->widget();
        if (!window)
            return;
        const QList<Dataset *> edited = editedRows(window);
        if (!edited.isEmpty()) {
            // One question covers every edited dataset; any answer but Yes leaves the window open
            // with its edits.
            if (Messages::box(window, RecordEditor::discardQuestion(), QStringLiteral("询问"), Msg::Icon::Question,
                              Msg::Buttons::YesNoDefaultNo)
                != Msg::Answer::Yes)
                return;
            // Each cancel runs in its own guarded call, and the frame closes once all of them have
            // been tried.
            for (Dataset *rows : edited)
                guarded(window, [rows] { rows->cancel(); });
        }
        m_frame->close();
    }

    QMdiSubWindow *m_frame;
};

} // namespace

void ChildWindowKeys::install(QMdiSubWindow *frame)
{
    // Both the actions of the frame's children and the frame's own actions lose their keys.
    for (QAction *action : frame->findChildren<QAction *>())
        action->setShortcuts({});
    for (QAction *action : frame->actions())
        action->setShortcuts({});
    frame->installEventFilter(new EscapeCloses(frame));
}

void ChildWindowKeys::switchPanesWithF6(QWidget *frame, QWidget *toolBar, QMdiArea *area)
{
    // The shortcut belongs to the main frame, so F6 works whichever pane holds the focus.
    auto *key = new QShortcut(QKeySequence(Qt::Key_F6), frame);
    key->setObjectName(QStringLiteral("paneSwitch"));
    QObject::connect(key, &QShortcut::activated, frame, [toolBar, area] {
        QWidget *focus = QApplication::focusWidget();
        QMdiSubWindow *front = area->activeSubWindow();
        // When the focus is in the tool bar and a child window is in front, F6 goes back into that
        // child window.
        if (front && front->widget() && focus && toolBar->isAncestorOf(focus)) {
            // Back where the operator was in the child window.
            QWidget *window = front->widget();
            QWidget *last = window->focusWidget();
            // The child window's last focus widget is used if it still lies inside the window;
            // otherwise the focus goes to the next widget in its focus chain.
            if (last && window->isAncestorOf(last))
                last->setFocus(Qt::OtherFocusReason);
            else
                window->nextInFocusChain()->setFocus(Qt::TabFocusReason);
            return;
        }
        // Otherwise (focus in a child window, or no child window in front) the focus goes to the
        // first visible, enabled widget under the tool bar that takes Tab focus, in findChildren
        // order.
        for (QWidget *button : toolBar->findChildren<QWidget *>())
            if (button->isVisible() && button->isEnabled() && (button->focusPolicy() & Qt::TabFocus)) {
                button->setFocus(Qt::TabFocusReason);
                return;
            }
    });
}
