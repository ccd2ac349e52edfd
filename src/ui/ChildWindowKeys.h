#pragma once

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// The keys of a child window inside the frame.
//
// Esc closes the window when nothing inside took the key (an open cell editor, a pick
// list's popup or a grid cancelling its edit take it first). A grid whose rows are being
// edited or added is unsaved work: the operator is asked "放弃所做的修改吗？" (否 the
// default) and the edit is cancelled before the window goes.
//
// The frame's own menu entries (restore, move, close, ...) lose their keys: closing by key
// belongs to the main window's 关闭窗口 entry, and a second binding of the same key
// makes it ambiguous, so that neither would run.
namespace ChildWindowKeys {
void install(QMdiSubWindow *frame);
// F6 moves the focus between the frame's tool bar and the front child window: Tab stays
// inside a child window, so without it the tool bar could not be reached by key while
// one is open.
void switchPanesWithF6(QWidget *frame, QWidget *toolBar, QMdiArea *area);
}
