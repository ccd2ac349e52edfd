#pragma once

#include "report/ReportModel.h"

#include <QFont>
#include <QRectF>
#include <QString>

class QPaintDevice;

namespace Report {

// How a template's text is drawn in its box, by the object's overflow rule: as designed
// when it fits; else (Fit) wrapped inside the box, then in a smaller font down to the
// object's smallest size; and only then cut, with "…" where the text goes on, so that
// nothing is ever cut off unseen.
struct TextFit
{
    QFont font;
    int flags = 0;        // alignment and wrapping for QPainter::drawText
    QString text;         // the text drawn: the whole text, or cut ending in "…"
    bool cut = false;
};

// box: the text's room in the device's units.
TextFit fitText(const QString &text, const QRectF &box, const ReportObject &object, const QPaintDevice *device);

} // namespace Report
