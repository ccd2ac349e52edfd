#pragma once

#include "report/PageSource.h"

#include <QString>

namespace Report {

// A previewed document's texts written as other programs read them. Texts whose middles lie
// within a few millimetres of one height are one line, read left to right; each line is a
// row of cells (a table row in RTF and HTML, a record in CSV, one line of plain text).
enum class TextFormat { Rtf, Csv, Html, Plain };

// The lines of a page, each a list of texts from left to right.
QList<QList<PageText>> pageLines(const PageSource &source, int page);

// Writes the whole document in the format into the file (replacing it whole: written to a
// temporary file renamed into place). RTF keeps each line as a table row at 1.3 times the
// page's width and its true height, a framed cell per text; CSV separates cells with ';';
// plain text separates cells by two blanks and pages by a form feed. False and the reason
// in *error on failure.
bool exportTexts(const PageSource &source, TextFormat format, const QString &path, QString *error);

// The file name extension and the file dialog's filter of a format.
QString extensionOf(TextFormat format);
QString filterOf(TextFormat format);

} // namespace Report
