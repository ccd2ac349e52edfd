/*
 * Shows the whole text of a disabled or read-only line edit as its tooltip when that text is wider
 * than the edit. One filter on the application sees every tooltip event, lets it pass unless the
 * widget qualifies, and measures overflow by rebuilding the frame option the edit is painted with.
 */
#include "LongTextTips.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

namespace {

bool cutOff(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    // The frame width changes the contents rectangle that subElementRect returns, so a frameless
    // edit must report zero.
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect text = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QString shown = edit->displayText();
    // A couple of pixels are the input's own margins around the text.
    return edit->fontMetrics().horizontalAdvance(shown) > text.width() - 4;
}

class TipFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto *edit = qobject_cast<QLineEdit *>(watched);
        // Editable inputs, inputs with a tip of their own and hidden or masked text are left to
        // normal tooltip handling.
        if (!edit || (edit->isEnabled() && !edit->isReadOnly()) || !edit->toolTip().isEmpty()
            || edit->echoMode() != QLineEdit::Normal || !cutOff(edit))
            return false;
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), edit->text(), edit);
        return true;
    }
};

} // namespace

void LongTextTips::install()
{
    static TipFilter *filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new TipFilter(qApp);
    qApp->installEventFilter(filter);
}
