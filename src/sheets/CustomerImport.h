#pragma once

#include "SheetRows.h"
#include "Spreadsheet.h"
#include "store/queries/Duplicates.h"
#include "store/queries/Import.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

class Connection;

// The customer import without its windows: every data row of a sheet (row 2 on) becomes
// one new customer and one contact with the next customer codes, filled through the
// mapping of T_Import. The whole run is one transaction: it is stored completely or,
// on any failure or a cancel, not at all.
//
// The sheet is read as a stream (SheetSource), once for each step that needs every row
// (the summary, the duplicate check, the run), so that memory stays the same for a file of
// any length: what a step keeps per row is at most a few numbers, and the duplicate keys
// are held by the engine.
namespace CustomerImport {

// Per table the run takes at most this many mapped columns.
inline constexpr int MaxMappedColumns = 51;

// A run refused or failed; the text is for the operator and names the mapping, the
// spreadsheet row or the column that caused it. Nothing was stored.
class Failure : public std::runtime_error
{
public:
    explicit Failure(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// What one reading of the whole sheet tells the mapping window.
struct SheetSummary
{
    QStringList titles;        // the cells of row 1
    int dataRows = 0;          // rows 2 on that hold any text
    QList<bool> filledColumns; // for each column (from 1, at index column - 1): holds any text
};
// Reads the sheet once. Throws SpreadsheetError.
SheetSummary summarize(const SheetSource &sheet);

// The titles of the sheet's first row, one per column. Throws SpreadsheetError.
QStringList sheetTitles(const SheetSource &sheet);

// The title proposed for each mapping row (in the order given; empty: none). A column whose
// title equals a row's caption (FieldName) or column name (S_Field), trimmed and compared
// without regard to case or full- and half-width forms, is proposed for that row, captions
// before column names and each column for one row only. Only rows no title names take the
// i-th column for the i-th row, and only a column whose title names no row. A blank title,
// or one repeating an earlier column's (the run reads the first such column), is never
// proposed.
QStringList proposedTitles(const QList<Import::Mapping> &rows, const QStringList &titles);

// Stores the sheet's titles for the mapping window and, with proposeMapping, the
// proposed titles into the mapping rows; without it the saved mapping stays. One
// transaction. Throws DbError (and SpreadsheetError, reading the titles from a sheet).
void storeTitles(Connection &connection, const QStringList &titles, bool proposeMapping = true);
void storeTitles(Connection &connection, const SheetSource &sheet, bool proposeMapping = true);

// The data rows the run imports: rows 2 on that hold any text (wholly blank rows make no
// customer).
int dataRowCount(const SheetSource &sheet);

// Refuses a mapping that cannot run: a title that names no spreadsheet column, a target
// column its table does not have, more than MaxMappedColumns mapped columns of a table.
// Throws Failure; changes nothing.
void checkMapping(Connection &connection);

// Longest text a memo column (LONGTEXT) takes from a spreadsheet cell, in characters;
// other text columns take the length they are declared with (VARCHAR(100): 100).
inline constexpr int MaxMemoLength = 65536;

// What a run did besides storing rows.
struct Summary
{
    int imported = 0;
    int skippedEmpty = 0;    // data rows whose mapped cells were all empty
    int skippedDuplicates = 0;
    int filledIn = 0;        // rows written into the empty fields of stored customers
    QList<bool> filledColumns; // as SheetSummary::filledColumns, found by the run's reading
};

// Spreadsheet columns holding any text that no mapping row takes: they are not imported.
// Throws Failure like checkMapping.
int unmappedColumnCount(Connection &connection, const SheetSummary &summary);
int unmappedColumnCount(Connection &connection, const SheetSource &sheet);

// What the run writes where no mapped column fills the customer's operator (F_User, also
// the contact's) or date added (AddDate), so that the new customers show in the lists of
// an operator who sees only his own; an empty name or a null date leaves the column empty.
// A contact without an operator column of its own takes the customer's mapped one.
struct FillIns
{
    QString operatorName;
    QDate addedOn;
};

// What becomes of a sheet row that looks like a stored customer or an earlier row.
enum class DuplicateChoice { Import, Skip, FillEmpty };

// Sheet rows that look like stored customers or like each other (the same company name
// written otherwise, phone, e-mail): one group per stored customer, or per first row of
// rows alike. Rows are sheet row numbers (2 on).
struct DuplicateGroup
{
    QList<int> rows;
    QList<Duplicates::Customer> stored; // empty: the rows look only like each other
    QString company;                    // the first row's company name, for showing
};
// Reads no more than the mapping, the sheet and the stored keys; changes nothing. The
// rows' keys are compared in a temporary table of the engine (Duplicates::SheetKeys).
// Throws Failure (a sheet that cannot be read, with its reason).
QList<DuplicateGroup> duplicateGroups(Connection &connection, const SheetSource &sheet);

// Every mapped cell is checked as its row is read: a NUL character, a date column that
// holds no valid date, or a text longer than its column takes refuses the run, naming
// the spreadsheet row and column, and rolls back every row stored before it. The mapping
// is checked before the first row is read. A row whose mapped cells are all empty makes
// no customer. Dates are stored as yyyy-MM-dd.
//
// Runs the import. progress(done, total) is called now and then with the data rows read
// so far and dataRows (when not given, -1, and progress is wanted, the rows are counted
// by a reading of their own); returning false cancels (the transaction is rolled back and
// false comes back). Returns true when stored. Throws Failure, after rolling back (a
// sheet that cannot be read, with its reason).
//
// choices says what becomes of rows of duplicate groups (rows not named are imported):
// Skip stores nothing of the row; FillEmpty writes the row's values into the empty fields
// of the group's first stored customer instead of making a new one (a row of a group
// without stored customers is then imported).
//
// The new rows' search keys (pinyin, duplicate keys) are left owing: SearchKeys::catchUp
// makes them, which the window starts in the background once this returns.
bool run(Connection &connection, const SheetSource &sheet,
         const std::function<bool(int done, int total)> &progress = {}, Summary *summary = nullptr,
         const FillIns &fillIns = {}, const QHash<int, DuplicateChoice> &choices = {},
         const QList<DuplicateGroup> &groups = {}, int dataRows = -1);

} // namespace CustomerImport
