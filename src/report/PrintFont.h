#pragma once

#include <QFont>
#include <QString>

namespace Report {

// The font a report or a printed grid draws a text with. Noto Sans CJK (and Noto Serif
// CJK) share one glyph between a character and its look-alikes (乙 and the Kangxi radical ⼄,
// 户 and ⼾) and substitute digits after Latin letters, and Qt's PDF writer names only one
// character per glyph in the file's text map: a PDF printed with them reads back with
// radicals in place of 一 人 角 户 and without the digits of FH202612100001, so nobody can
// search it or copy out of it. Those families are drawn with WenQuanYi Zen Hei where it is
// installed: its glyphs are its own, and it holds Latin letters and digits too, so a mixed
// text such as 华信科技1 stays one word in the PDF (Droid Sans Fallback reads back right as
// well, but leaves Latin to another font, which splits bold mixed text into two words).
// Every other family is drawn as named.
QFont printFont(const QString &family, double pointSize, bool bold = false, bool italic = false);
// The family printFont draws for a family a template names.
QString printFamily(const QString &family);

} // namespace Report
