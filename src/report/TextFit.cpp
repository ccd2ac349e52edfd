/*
 * Works out how a template object's text is drawn in a box: with the designed font and flags when
 * it fits, otherwise, for Fit objects only, at sizes stepped down half a point at a time, trying
 * the designed flags and then word wrap at each size. When nothing fits, one elided line is
 * returned with cut set. All measuring uses font metrics of the target device, so box must be in
 * that device's units.
 */
#include "TextFit.h"
#include "PrintFont.h"

#include <QFontMetricsF>

namespace Report {

namespace {

constexpr double SizeStep = 0.5; // points

bool fits(const QFontMetricsF &metrics, const QRectF &box, int flags, const QString &text)
{
    // The box's own width bounds the wrapping, so the measured height shows whether wrapped text
    // runs out of the box.
    const QRectF needed = metrics.boundingRect(box, flags, text);
    // A hair of tolerance for rounding in the metrics.
    return needed.width() <= box.width() + 0.5 && needed.height() <= box.height() + 0.5;
}

} // namespace

TextFit fitText(const QString &text, const QRectF &box, const ReportObject &o, const QPaintDevice *device)
{
    const int designed = int(o.alignment) | (o.wordWrap ? int(Qt::TextWordWrap) : 0);
    TextFit fit{printFont(o.fontFamily, o.fontSize, o.bold, o.italic), designed, text, false};
    if (text.isEmpty())
        return fit;
    if (fits(QFontMetricsF(fit.font, device), box, designed, text))
        return fit;
    if (o.overflow == ReportObject::Overflow::Fit) {
        const int wrapped = int(o.alignment) | Qt::TextWordWrap;
        // A minimum above the designed size never enlarges the font. With size 10 and minimum 8
        // the loop tries 10, 9.5, 9, 8.5 and 8; the 1e-9 keeps float rounding from skipping the
        // last size.
        const double smallest = std::min(o.minFontSize, o.fontSize);
        for (double size = o.fontSize; size >= smallest - 1e-9; size -= SizeStep) {
            const QFont font = printFont(o.fontFamily, size, o.bold, o.italic);
            const QFontMetricsF metrics(font, device);
            for (const int flags : {designed, wrapped}) {
                if (fits(metrics, box, flags, text)) {
                    fit.font = font;
                    fit.flags = flags;
                    return fit;
                }
            }
        }
        // If the minimum is not reached in whole steps (10 down to 8.2 stops at 8.5), the cut line
        // still uses the minimum itself.
        fit.font = printFont(o.fontFamily, smallest, o.bold, o.italic);
    }
    // Still too long: one line, cut where the room ends, the cut marked.
    const QFontMetricsF metrics(fit.font, device);
    QString oneLine = text;
    // Newlines become spaces and the flags drop wrapping, so the elided text stays on one line;
    // non-Fit objects arrive here with their designed font.
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    fit.text = metrics.elidedText(oneLine, Qt::ElideRight, box.width());
    fit.flags = int(o.alignment);
    fit.cut = true;
    return fit;
}

} // namespace Report
