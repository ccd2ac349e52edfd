#pragma once

#include "Spreadsheet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

// A spreadsheet read row by row: the import streams a file of any length through a
// reader that holds no more than the row it is at (and, for a zipped sheet, the part of
// the entry it has unpacked), so memory does not grow with the rows.

// One row as a reader gives it: its 1-based number in the sheet, its cells' shown texts
// and kinds as SheetData holds them, trailing empty cells dropped.
struct SheetRow
{
    int number = 0;
    QStringList cells;
    QByteArray kinds;

    QString text(int column) const { return column >= 1 && column <= cells.size() ? cells.at(column - 1) : QString(); }
};

// Gives the rows of the first (active) sheet in order, wholly blank rows left out. Throws
// SpreadsheetError, naming the file, for a file that cannot be read, at the point where
// the reading finds it (a damaged part may show only at its end).
class SheetReader
{
public:
    virtual ~SheetReader() = default;
    // The next row that holds any text; false past the last one.
    bool next(SheetRow &row);
    // The most rows the reader ever held ready at once (a bound the tests check).
    int mostRowsHeld() const { return m_mostHeld; }

protected:
    // The reader's own next row, blank or not, with trailing empty cells possibly left.
    virtual bool read(SheetRow &row) = 0;
    void held(int rows) { m_mostHeld = std::max(m_mostHeld, rows); }

private:
    qint64 m_cells = 0;
    int m_mostHeld = 1;
};

// Where the import's rows come from: a file read afresh for every pass, or a sheet
// already in memory (the tests' sheets). Copies share what they refer to.
class SheetSource
{
public:
    SheetSource() = default;
    SheetSource(const SheetData &sheet); // NOLINT: a sheet in memory stands for a source
    static SheetSource file(const QString &path);

    // A reader from the first row. Throws SpreadsheetError.
    std::unique_ptr<SheetReader> open() const;
    // The cells of row 1, the titles; empty for an empty sheet. Throws SpreadsheetError.
    QStringList firstRow() const;
    QString path() const { return m_path; }

private:
    QString m_path;
    std::shared_ptr<const SheetData> m_sheet;
};

namespace Spreadsheet {
// A reader of the file chosen as read() chooses it. Throws SpreadsheetError.
std::unique_ptr<SheetReader> openReader(const QString &path);
std::unique_ptr<SheetReader> openXlsxReader(const QString &path);
std::unique_ptr<SheetReader> openOdsReader(const QString &path);
std::unique_ptr<SheetReader> openXlsReader(const QString &path);
std::unique_ptr<SheetReader> openCsvReader(const QString &path);
// The whole of a reader's rows in a SheetData.
SheetData collect(SheetReader &reader);
// How much of an .xlsx's shared texts (in bytes, roughly) is held in memory before the
// rest go to a temporary file, read back through a cache of `pages` pages of pageBytes:
// 16 MB, 32 pages of 64 KB unless changed (the tests make them small).
void setSharedTextsHeld(qsizetype bytes, int pageBytes = 64 * 1024, int pages = 32);
} // namespace Spreadsheet
