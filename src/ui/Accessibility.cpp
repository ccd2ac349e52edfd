/*
 * Fills in accessible names, which screen readers announce, from what the window already shows.
 * install puts one Namer on the application. Each time a window, or a widget placed directly in an
 * MDI sub-window, is shown, nameWidgets walks it. Inputs that a label leads to take the label's
 * caption, and their inner parts (a combo's line edit, a spin box's edits, a text edit's viewport)
 * take the same name. Item views take a caption found around them, and buttons without text take
 * their tool tip or action text. Every name goes through nameIfUnnamed, so names set in code win
 * and repeated showings change nothing.
 */
#include "Accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QGroupBox>
#include <QHeaderView>
#include <QStackedWidget>
#include <QTabWidget>
#include <QAction>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QToolButton>

namespace {

void nameIfUnnamed(QWidget *widget, const QString &name)
{
    // Null widgets and empty names are ignored, so callers may pass a non-editable combo's missing
    // line edit or a caption that plainCaption emptied.
    if (widget && widget->accessibleName().isEmpty() && !name.isEmpty())
        widget->setAccessibleName(name);
}

bool isInput(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QTextEdit *>(w)
        || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractButton *>(w);
}

// The input and the parts of it that take the focus. A label may lead to a compound
// input (a tick box with a date): its inputs take the label's name.
void nameInput(QWidget *input, const QString &name)
{
    // A buddy that is not an input itself, such as a container, hands the name to its direct
    // children that are inputs; the search goes down only this one level.
    if (!isInput(input)) {
        for (QWidget *part : input->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (isInput(part))
                nameInput(part, name);
        return;
    }
    nameIfUnnamed(input, name);
    if (auto *combo = qobject_cast<QComboBox *>(input))
        nameIfUnnamed(combo->lineEdit(), name);
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(input))
        for (QLineEdit *edit : spin->findChildren<QLineEdit *>())
            nameIfUnnamed(edit, name);
    else if (auto *text = qobject_cast<QTextEdit *>(input))
        nameIfUnnamed(text->viewport(), name);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(input))
        nameIfUnnamed(plain->viewport(), name);
}

class Namer : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed on the application, the filter sees the Show event of every widget.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            // Only windows and widgets placed directly in an MDI sub-window start a walk; the
            // widgets inside them are covered by that walk.
            if (widget->isWindow() || qobject_cast<QMdiSubWindow *>(widget->parentWidget()))
                Accessibility::nameWidgets(widget);
        }
        // The base result is returned, so the Show event always goes on to its widget.
        return QObject::eventFilter(watched, event);
    }
};

// What a grid, list or tree shows, read from around it when nobody named it: the label
// that leads to it, the page of a tab widget it fills (alone on that page), or the
// frame it lies in.
QString viewCaption(QAbstractItemView *view, QWidget *window)
{
    // A label whose buddy is the view names it first, before any tab page or frame is looked at.
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy() == view)
            return Accessibility::plainCaption(label->text());
    // Walks up from the view towards the window; the first tab page or titled group box met on the
    // way decides the caption.
    for (QWidget *up = view; up && up != window; up = up->parentWidget()) {
        QWidget *parent = up->parentWidget();
        if (auto *stack = qobject_cast<QStackedWidget *>(parent))
            if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget())) {
                // On a tab page, item views other than header views and combo popup lists are
                // counted. With one such view, or when the view is the page itself, the tab's text
                // names it; otherwise nothing names it and the walk stops here.
                const QList<QAbstractItemView *> views = up->findChildren<QAbstractItemView *>();
                int shown = 0;
                for (QAbstractItemView *other : views)
                    shown += !qobject_cast<QHeaderView *>(other) && !qobject_cast<QComboBox *>(other->parentWidget());
                if (shown == 1 || up == view)
                    return Accessibility::plainCaption(tabs->tabText(tabs->indexOf(up)));
                return {};
            }
        if (auto *group = qobject_cast<QGroupBox *>(parent))
            if (!group->title().isEmpty() && group->findChildren<QAbstractItemView *>().size() == 1)
                return Accessibility::plainCaption(group->title());
    }
    return {};
}

} // namespace

QString Accessibility::plainCaption(const QString &caption)
{
    QString text = caption;
    // A bracketed accelerator after the text is dropped whole: "Save(&S):" becomes "Save:".
    static const QRegularExpression accelerator(QStringLiteral("\\(&.\\)"));
    text.remove(accelerator);
    // "&&" is an escaped ampersand. It is parked as \x01 while every single '&' (an accelerator
    // mark) is removed, then turned back into one '&': "Tom && &Jerry" becomes "Tom & Jerry".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    text = text.trimmed();
    // Trailing ASCII colons and full-width colons, any number of them, are chopped: "Name::"
    // becomes "Name".
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))
        text.chop(1);
    // Trimmed again because chopping may expose blanks: "Name :" becomes "Name".
    return text.trimmed();
}

void Accessibility::nameWidgets(QWidget *window)
{
    if (!window)
        return;
    // Labels first: every buddy, and the inner parts of that buddy, take the label's caption.
    for (QLabel *label : window->findChildren<QLabel *>())
        if (QWidget *buddy = label->buddy())
            nameInput(buddy, plainCaption(label->text()));
    // Inputs named after the label given them on purpose: their inner parts follow.
    for (QWidget *widget : window->findChildren<QWidget *>())
        if (isInput(widget) && !widget->accessibleName().isEmpty())
            nameInput(widget, widget->accessibleName());
    // Header views and combo popup lists are skipped; only views the operator works in are named.
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>())
        if (!qobject_cast<QHeaderView *>(view) && !qobject_cast<QComboBox *>(view->parentWidget()))
            nameIfUnnamed(view, viewCaption(view, window));
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        // A button whose text still reads as something after plainCaption is skipped.
        if (!plainCaption(button->text()).isEmpty())
            continue;
        // Otherwise the tool tip names the button, and for a tool button without a tool tip, the
        // text of its default action does.
        QString name = plainCaption(button->toolTip());
        if (auto *tool = qobject_cast<QToolButton *>(button); tool && name.isEmpty() && tool->defaultAction())
            name = plainCaption(tool->defaultAction()->text());
        nameIfUnnamed(button, name);
    }
}

void Accessibility::install()
{
    static Namer *namer = nullptr;
    // The static pointer lets install run only once; without an application object there is
    // nothing to filter yet.
    if (namer || !qApp)
        return;
    // Parented to the application, the filter is deleted with it.
    namer = new Namer(qApp);
    qApp->installEventFilter(namer);
}
