#pragma once

#include "report/PageSource.h"

#include <QString>
#include <memory>

namespace Report {

// A previewed document kept as it was laid out: each page's drawing (a QPicture, which
// replays the painter's calls, text as text) and its texts, with the title and the paper.
// Opened later it shows and prints exactly as then, without the database or the templates.
// The file format is documented in docs/report-format.md ("Prepared reports").
bool savePrepared(const PageSource &source, const QString &path, QString *error);
// nullptr and the reason in *error for a file that is not a prepared report or is damaged.
std::shared_ptr<const PageSource> openPrepared(const QString &path, QString *error);

} // namespace Report
