#include "PrintFont.h"

#include <QFontDatabase>

namespace Report {

QString printFamily(const QString &family)
{
    static const QString replacement = QStringLiteral("WenQuanYi Zen Hei");
    const bool sharedGlyphs = family.startsWith(QLatin1String("Noto Sans CJK"), Qt::CaseInsensitive)
                              || family.startsWith(QLatin1String("Noto Serif CJK"), Qt::CaseInsensitive);
    if (sharedGlyphs && QFontDatabase::hasFamily(replacement))
        return replacement;
    return family;
}

QFont printFont(const QString &family, double pointSize, bool bold, bool italic)
{
    QFont font(printFamily(family));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    // Text is laid out at the paper's true size, not snapped to screen pixels.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace Report
