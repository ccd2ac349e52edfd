#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>
#include <QVariant>

class Connection;
class Dataset;
class Statement;
class BulkWriter;

// Statements of the customer import: the spreadsheet's titles in T_Temp, the mapping in
// T_Import and the rows it writes to custom and contact.
namespace Import {

// A mapping row: which spreadsheet title (F_Field) fills which column (S_Field) of which
// table ("custom" or "contact"). A blank title means the row is not mapped.
struct Mapping
{
    qint64 id = 0;
    QString table;
    QString target;
    QString caption;
    QString title;
    bool mapped() const { return !title.trimmed().isEmpty(); }
};

// The text an unmapped row holds, as the delivered rows do.
inline const QString Unmapped = QStringLiteral(" ");

// Replaces the titles of T_Temp with these (CellID 1, 2, ...) and gives each of the mapping
// rows (by id) its title, a blank one leaving the row unmapped; rows not given keep theirs
// (an import with the mapping saved before gives none). One transaction: on failure
// nothing changed. Throws DbError.
void storeTitles(Connection &connection, const QStringList &titles, const QList<Mapping> &mapping);

// The mapping grid's rows and the titles for its pick list.
void openMapping(Dataset &query);
void openTitles(Dataset &query);

// Every mapping row in ImportID order.
QList<Mapping> mappings(Connection &connection);
// Spreadsheet column of each title of T_Temp, compared without regard to case; of two
// columns with the same title the first one.
QHash<QString, int> titleColumns(Connection &connection);
// The column names of a table of the import ("custom" or "contact"), lower case.
QStringList columnsOf(Connection &connection, const QString &table);
// The highest customer code; 0 without customers.
// Writes values into the fields of the stored customer that are empty (columns as mapped);
// its search keys follow. A customer deleted meanwhile is left alone.
void fillEmptyFields(Connection &connection, qint64 custId, const QStringList &columns, const QStringList &values);
// The largest value of an autonumber column (0 for an empty table).
// Writes the history line of every customer imported with keys from firstCustId on.
void recordImported(Connection &connection, qint64 firstCustId, const QString &how);
qint64 highestKey(Connection &connection, const QString &column, const QString &table);
qint64 highestCustomerCode(Connection &connection);

// Writes the imported rows: one customer and one contact per spreadsheet row, with the
// given columns (names checked against the tables) filled from the values in order. On a
// server the rows stream through COPY (no round trip per row); a row the server refuses
// may then be told only at a later write() or at finish(), and failedRow() says which
// spreadsheet row it was.
class RowWriter
{
public:
    RowWriter(Connection &connection, const QStringList &customColumns, const QStringList &contactColumns);
    ~RowWriter();
    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;

    // sheetRow: the spreadsheet row the values come from, for telling a refusal.
    void write(qint64 custCode, const QStringList &customValues, const QStringList &contactValues, int sheetRow = 0);
    // Writes what still waits; before the transaction commits.
    void finish();
    // The spreadsheet row of the row the engine refused; 0 when none was.
    int failedRow() const { return m_failedRow; }

private:
    std::vector<int> m_sheetRows;
    int m_failedRow = 0;
    std::unique_ptr<BulkWriter> m_customer, m_contact;
    std::vector<QVariant> m_values;
};

} // namespace Import
