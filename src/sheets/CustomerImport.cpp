#include "CustomerImport.h"
#include "store/Connection.h"
#include "store/DbError.h"
#include "store/PageCache.h"
#include "store/Schema.h"
#include "store/SearchKeys.h"
#include "store/SqlDialect.h"
#include "store/queries/Import.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <QSet>

namespace CustomerImport {

namespace {

// What a target column takes from a cell.
struct Target
{
    int maxLength = MaxMemoLength; // characters
    bool date = false;
};

struct Plan
{
    // The mapped columns first, in the order of their cells; then the filled-in ones.
    QStringList customColumns, contactColumns;
    QList<int> customCells, contactCells; // spreadsheet column of each mapped target
    QStringList customTitles, contactTitles;
    QList<Target> customTargets, contactTargets;
    // The values of the filled-in columns, the same for every row.
    QStringList customFilled, contactFilled;
};

// The column as the schema declares it: VARCHAR(n) takes n characters, DATETEXT a date,
// LONGTEXT (and anything else) up to MaxMemoLength.
Target targetOf(const QString &table, const QString &column)
{
    static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\((\\d+)\\)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    Target target;
    for (const SchemaTranslation::DeclaredColumn &declared : Schema::declaredColumns()) {
        if (declared.table.compare(table, Qt::CaseInsensitive) != 0
            || declared.column.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        const QRegularExpressionMatch match = varchar.match(declared.declaredType.trimmed());
        if (match.hasMatch())
            target.maxLength = match.captured(1).toInt();
        target.date = declared.declaredType.compare(QLatin1String("DATETEXT"), Qt::CaseInsensitive) == 0;
        break;
    }
    return target;
}

Plan plan(Connection &connection)
{
    const QHash<QString, int> titles = Import::titleColumns(connection);
    const QStringList customKnown = Import::columnsOf(connection, QStringLiteral("custom"));
    const QStringList contactKnown = Import::columnsOf(connection, QStringLiteral("contact"));
    Plan p;
    for (const Import::Mapping &m : Import::mappings(connection)) {
        if (!m.mapped())
            continue;
        const bool customer = m.table.compare(QLatin1String("custom"), Qt::CaseInsensitive) == 0;
        const bool contact = m.table.compare(QLatin1String("contact"), Qt::CaseInsensitive) == 0;
        if (!customer && !contact)
            continue;
        // The customer's Name is never taken from a spreadsheet.
        if (customer && m.target.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
            continue;
        const int column = titles.value(m.title.toLower(), 0);
        if (column <= 0)
            throw Failure(QStringLiteral("字段“%1”对应的Excel列“%2”在Excel文件中不存在,请重新选择。").arg(m.caption, m.title));
        if (!(customer ? customKnown : contactKnown).contains(m.target.toLower())
            || m.target.compare(QLatin1String("CustCode"), Qt::CaseInsensitive) == 0)
            throw Failure(QStringLiteral("字段“%1”的目标列“%2”在表 %3 中不存在。").arg(m.caption, m.target, m.table));
        (customer ? p.customColumns : p.contactColumns).append(m.target);
        (customer ? p.customCells : p.contactCells).append(column);
        (customer ? p.customTitles : p.contactTitles).append(m.title);
        (customer ? p.customTargets : p.contactTargets).append(targetOf(m.table, m.target));
    }
    if (p.customColumns.size() > MaxMappedColumns || p.contactColumns.size() > MaxMappedColumns)
        throw Failure(QStringLiteral("每个表最多可以映射 %1 个字段。").arg(MaxMappedColumns));
    return p;
}

// Column names compare without regard to case, as the engines do; -1 when not there.
int indexOfColumn(const QStringList &columns, const QString &column)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool hasColumn(const QStringList &columns, const QString &column)
{
    return indexOfColumn(columns, column) >= 0;
}

// A filled-in column goes after the mapped ones, only where no mapped column fills it.
void fillIn(QStringList &columns, QStringList &values, const QString &column, const QString &value)
{
    if (value.isEmpty() || hasColumn(columns, column))
        return;
    columns.append(column);
    values.append(value);
}

// A contact belongs to its customer's operator: without a contact column of its own for
// the operator, it takes the customer's mapped one.
void shareCustomerOperator(Plan &p)
{
    const QString user = QStringLiteral("F_User");
    const int customer = indexOfColumn(p.customColumns, user);
    if (customer < 0 || hasColumn(p.contactColumns, user))
        return;
    p.contactColumns.append(user);
    p.contactCells.append(p.customCells.at(customer));
    p.contactTitles.append(p.customTitles.at(customer));
    p.contactTargets.append(targetOf(QStringLiteral("contact"), user));
}

void addFillIns(Plan &p, const FillIns &fillIns)
{
    const QString addedOn = fillIns.addedOn.isValid() ? fillIns.addedOn.toString(Qt::ISODate) : QString();
    fillIn(p.customColumns, p.customFilled, QStringLiteral("F_User"), fillIns.operatorName);
    fillIn(p.customColumns, p.customFilled, QStringLiteral("AddDate"), addedOn);
    fillIn(p.contactColumns, p.contactFilled, QStringLiteral("F_User"), fillIns.operatorName);
}

// The key a title and a mapping row's caption or column name are compared by: trimmed,
// full-width letters, digits and blanks made half-width (NFKC), case folded.
QString titleKey(const QString &text)
{
    return text.normalized(QString::NormalizationForm_KC).trimmed().toCaseFolded();
}

// Columns whose title the run can read: not blank, and not a repeat of an earlier
// column's title as Import::titleColumns compares them (the run reads the first one).
QList<bool> readableColumns(const QStringList &titles)
{
    QList<bool> readable(titles.size(), false);
    QSet<QString> seen;
    for (int c = 0; c < titles.size(); ++c) {
        const QString lower = titles.at(c).toLower();
        readable[c] = !titles.at(c).trimmed().isEmpty() && !seen.contains(lower);
        seen.insert(lower);
    }
    return readable;
}

bool namesARow(const QString &key, const QList<Import::Mapping> &rows)
{
    for (const Import::Mapping &row : rows)
        if (titleKey(row.caption) == key || titleKey(row.target) == key)
            return true;
    return false;
}

// Each row still without a title takes the first free readable column whose title
// equals the row's field (its caption or its column name).
void matchTitles(const QList<Import::Mapping> &rows, const QStringList &titles, const QList<bool> &readable,
                 QString Import::Mapping::*field, QStringList &proposal, QList<bool> &taken)
{
    for (int r = 0; r < rows.size(); ++r) {
        const QString key = titleKey(rows.at(r).*field);
        if (!proposal.at(r).isEmpty() || key.isEmpty())
            continue;
        for (int c = 0; c < titles.size(); ++c) {
            if (readable.at(c) && !taken.at(c) && titleKey(titles.at(c)) == key) {
                proposal[r] = titles.at(c);
                taken[c] = true;
                break;
            }
        }
    }
}

// The cell as it is stored, or a Failure naming the row and the column.
QString checkedValue(const SheetRow &sheetRow, int column, const QString &title, const Target &target)
{
    const int row = sheetRow.number;
    QString text = sheetRow.text(column);
    const auto refuse = [&](const QString &why) {
        throw Failure(QStringLiteral("Excel第 %1 行“%2”列%3,没有导入任何数据。").arg(row).arg(title, why));
    };
    if (text.contains(QChar(u'\0')))
        refuse(QStringLiteral("含有空字符(NUL)"));
    if (target.date && !text.trimmed().isEmpty()) {
        const QString date = SqlDialect::normalizeDate(text);
        if (date.isEmpty())
            refuse(QStringLiteral("的“%1”不是有效的日期").arg(text.left(40)));
        text = date.left(10);
    }
    if (text.size() > target.maxLength)
        refuse(QStringLiteral("有 %1 个字符,超过了该字段最多的 %2 个字符").arg(text.size()).arg(target.maxLength));
    return text;
}

bool allEmpty(const QStringList &values)
{
    for (const QString &value : values)
        if (!value.trimmed().isEmpty())
            return false;
    return true;
}

// The values of one row for one table; the cells' texts checked.
void rowValues(const SheetRow &row, const QList<int> &cells, const QStringList &titles, const QList<Target> &targets,
               QStringList &values)
{
    values.clear();
    for (int i = 0; i < cells.size(); ++i)
        values.append(checkedValue(row, cells.at(i), titles.at(i), targets.at(i)));
}

// Runs a step over the sheet; a file that cannot be read fails the step with its reason.
template<typename F>
void readingSheet(F &&step)
{
    try {
        step();
    } catch (const SpreadsheetError &error) {
        throw Failure(error.text());
    }
}

} // namespace

namespace {

void markFilled(const SheetRow &row, QList<bool> &filled)
{
    if (filled.size() < row.cells.size())
        filled.resize(row.cells.size(), false);
    for (int c = 0; c < row.cells.size(); ++c)
        if (!filled.at(c) && !row.cells.at(c).trimmed().isEmpty())
            filled[c] = true;
}

} // namespace

SheetSummary summarize(const SheetSource &sheet)
{
    SheetSummary summary;
    const std::unique_ptr<SheetReader> reader = sheet.open();
    SheetRow row;
    while (reader->next(row)) {
        if (row.number == 1)
            summary.titles = row.cells;
        else
            ++summary.dataRows;
        markFilled(row, summary.filledColumns);
    }
    return summary;
}

QStringList sheetTitles(const SheetSource &sheet)
{
    return sheet.firstRow();
}

QStringList proposedTitles(const QList<Import::Mapping> &rows, const QStringList &titles)
{
    QStringList proposal(rows.size());
    QList<bool> taken(titles.size(), false);
    const QList<bool> readable = readableColumns(titles);
    matchTitles(rows, titles, readable, &Import::Mapping::caption, proposal, taken);
    matchTitles(rows, titles, readable, &Import::Mapping::target, proposal, taken);
    // The place of a column decides only for a sheet whose titles do not say what it holds.
    for (int i = 0; i < rows.size() && i < titles.size(); ++i)
        if (proposal.at(i).isEmpty() && readable.at(i) && !namesARow(titleKey(titles.at(i)), rows))
            proposal[i] = titles.at(i);
    return proposal;
}

void storeTitles(Connection &connection, const SheetSource &sheet, bool proposeMapping)
{
    storeTitles(connection, sheetTitles(sheet), proposeMapping);
}

void storeTitles(Connection &connection, const QStringList &titles, bool proposeMapping)
{
    QList<Import::Mapping> rows;
    if (proposeMapping) {
        rows = Import::mappings(connection);
        const QStringList proposal = proposedTitles(rows, titles);
        for (int r = 0; r < rows.size(); ++r)
            rows[r].title = proposal.at(r);
    }
    Import::storeTitles(connection, titles, rows);
}

int unmappedColumnCount(Connection &connection, const SheetSummary &summary)
{
    Plan p;
    try {
        p = plan(connection);
    } catch (const DbError &error) {
        throw Failure(QStringLiteral("导入失败,没有导入任何数据。\n%1").arg(error.text()));
    }
    QList<bool> unmapped = summary.filledColumns;
    for (const QList<int> *cells : {&p.customCells, &p.contactCells})
        for (int column : *cells)
            if (column >= 1 && column <= unmapped.size())
                unmapped[column - 1] = false;
    return int(unmapped.count(true));
}

int unmappedColumnCount(Connection &connection, const SheetSource &sheet)
{
    SheetSummary summary;
    readingSheet([&] { summary = summarize(sheet); });
    return unmappedColumnCount(connection, summary);
}

int dataRowCount(const SheetSource &sheet)
{
    return summarize(sheet).dataRows;
}

void checkMapping(Connection &connection)
{
    try {
        plan(connection);
    } catch (const DbError &error) {
        throw Failure(QStringLiteral("导入失败,没有导入任何数据。\n%1").arg(error.text()));
    }
}

namespace {

// The customer texts of a row that likely duplicates are found by.
Duplicates::Candidate candidateOf(const Plan &p, const QStringList &customValues)
{
    const auto value = [&](const char *column) {
        const int at = indexOfColumn(p.customColumns, QString::fromLatin1(column));
        return at >= 0 && at < customValues.size() ? customValues.at(at).trimmed() : QString();
    };
    return {value("Company"), value("MainContact"), value("tel"), value("Mobile"), value("email")};
}

} // namespace

QList<DuplicateGroup> duplicateGroups(Connection &connection, const SheetSource &sheet)
{
    Plan p;
    try {
        p = plan(connection);
    } catch (const DbError &error) {
        throw Failure(QStringLiteral("导入失败,没有导入任何数据。\n%1").arg(error.text()));
    }
    QList<DuplicateGroup> groups;
    try {
        // The first reading puts every data row's keys into the engine's table; the rows
        // alike are then found there, and only they are looked at again.
        Duplicates::SheetKeys keys(connection);
        readingSheet([&] {
            const std::unique_ptr<SheetReader> reader = sheet.open();
            SheetRow row;
            QStringList customValues;
            while (reader->next(row)) {
                if (row.number < 2)
                    continue;
                rowValues(row, p.customCells, p.customTitles, p.customTargets, customValues);
                keys.add(row.number, candidateOf(p, customValues));
            }
        });
        const QList<int> likeStored = keys.rowsLikeStored();
        const QHash<int, int> earlier = keys.earlierRows();
        QList<int> rows = likeStored;
        for (auto it = earlier.cbegin(); it != earlier.cend(); ++it)
            if (!std::binary_search(likeStored.cbegin(), likeStored.cend(), it.key()))
                rows.append(it.key());
        std::sort(rows.begin(), rows.end());

        QHash<qint64, int> groupOfStored; // CustID -> group
        QHash<int, int> groupOfRow;       // sheet row -> group
        for (int r : std::as_const(rows)) {
            const Duplicates::Candidate candidate = keys.candidate(r);
            const QList<Duplicates::Customer> stored = std::binary_search(likeStored.cbegin(), likeStored.cend(), r)
                                                           ? keys.storedCustomersLike(r, 5)
                                                           : QList<Duplicates::Customer>();
            const int earlierRow = earlier.value(r, -1);
            int group = -1;
            if (!stored.isEmpty())
                group = groupOfStored.value(stored.first().custId, -1);
            if (group < 0 && earlierRow >= 0)
                group = groupOfRow.value(earlierRow, -1);
            if (group < 0 && earlierRow >= 0) { // the earlier row had no group yet
                group = int(groups.size());
                groups.append({{earlierRow}, {}, keys.candidate(earlierRow).company});
                groupOfRow.insert(earlierRow, group);
            }
            if (group < 0 && !stored.isEmpty()) {
                group = int(groups.size());
                groups.append({{}, {}, candidate.company});
            }
            if (group < 0)
                continue;
            groups[group].rows.append(r);
            groupOfRow.insert(r, group);
            for (const Duplicates::Customer &customer : stored) {
                if (groupOfStored.contains(customer.custId))
                    continue;
                groupOfStored.insert(customer.custId, group);
                groups[group].stored.append(customer);
            }
        }
        keys.finish();
    } catch (const DbError &error) {
        throw Failure(QStringLiteral("导入失败,没有导入任何数据。\n%1").arg(error.text()));
    }
    return groups;
}

bool run(Connection &connection, const SheetSource &sheet, const std::function<bool(int, int)> &progress,
         Summary *summary, const FillIns &fillIns, const QHash<int, DuplicateChoice> &choices,
         const QList<DuplicateGroup> &groups, int dataRows)
{
    QHash<int, qint64> fillTarget; // sheet row -> the stored customer it fills
    for (const DuplicateGroup &group : groups)
        for (int r : group.rows)
            if (!group.stored.isEmpty())
                fillTarget.insert(r, group.stored.first().custId);
    int skippedDuplicates = 0, filledIn = 0, skipped = 0;
    Plan p;
    std::unique_ptr<Import::RowWriter> writer;
    std::unique_ptr<SheetReader> reader;
    qint64 code = 0;
    try {
        p = plan(connection);
        shareCustomerOperator(p);
        addFillIns(p, fillIns);
        code = Import::highestCustomerCode(connection);
    } catch (const DbError &error) {
        throw Failure(QStringLiteral("导入失败,没有导入任何数据。\n%1").arg(error.text()));
    }
    readingSheet([&] {
        if (progress && dataRows < 0)
            dataRows = dataRowCount(sheet);
        reader = sheet.open();
    });
    const int total = std::max(dataRows, 0);
    int done = 0, read = 0;
    SheetRow row;
    std::optional<LargePageCache> cache;
    connection.begin();
    try {
        const qint64 customersBefore = Import::highestKey(connection, QStringLiteral("CustID"), QStringLiteral("custom"));
        const qint64 contactsBefore = Import::highestKey(connection, QStringLiteral("ContactID"), QStringLiteral("contact"));
        // Enough for the indexes' pages most rows touch, while a long sheet's import still
        // takes memory that does not grow with its rows.
        cache.emplace(connection, 32);
        writer = std::make_unique<Import::RowWriter>(connection, p.customColumns, p.contactColumns);
        QStringList customValues, contactValues;
        QList<bool> filledColumns;
        while (reader->next(row)) {
            markFilled(row, filledColumns);
            if (row.number < 2)
                continue;
            if (progress && read % 200 == 0 && !progress(std::min(read, total), total)) {
                writer.reset();
                connection.rollback();
                return false;
            }
            ++read;
            rowValues(row, p.customCells, p.customTitles, p.customTargets, customValues);
            rowValues(row, p.contactCells, p.contactTitles, p.contactTargets, contactValues);
            if (allEmpty(customValues) && allEmpty(contactValues)) {
                ++skipped; // a row with text only in columns nobody mapped makes no customer
                continue;
            }
            const DuplicateChoice choice = choices.value(row.number, DuplicateChoice::Import);
            if (choice == DuplicateChoice::Skip) {
                ++skippedDuplicates;
                continue;
            }
            if (choice == DuplicateChoice::FillEmpty && fillTarget.contains(row.number)) {
                Import::fillEmptyFields(connection, fillTarget.value(row.number), p.customColumns, customValues);
                ++filledIn;
                continue;
            }
            customValues += p.customFilled;
            contactValues += p.contactFilled;
            writer->write(++code, customValues, contactValues, row.number);
            ++done;
        }
        writer->finish();
        row.number = 0;
        if (summary)
            summary->filledColumns = std::move(filledColumns);
        writer.reset();
        // The new rows' search keys are owed, written down with the rows: they are made after
        // the commit (SearchKeys::catchUp), so the clerk waits for the rows only.
        SearchKeys::rowsAddedKeyedLater(connection, SearchKeys::Keyed::Customers, customersBefore + 1);
        SearchKeys::rowsAddedKeyedLater(connection, SearchKeys::Keyed::Contacts, contactsBefore + 1);
        Import::recordImported(connection, customersBefore + 1, QStringLiteral("导入"));
        cache->restore();
        connection.commit();
    } catch (const DbError &error) {
        // A row a server refused may be told a few rows after it was written.
        if (writer && writer->failedRow() > 0)
            row.number = writer->failedRow();
        writer.reset();
        connection.rollback();
        if (row.number >= 2)
            throw Failure(QStringLiteral("导入Excel第 %1 行时出错,没有导入任何数据。\n%2").arg(row.number).arg(error.text()));
        throw Failure(QStringLiteral("导入失败,没有导入任何数据。\n%1").arg(error.text()));
    } catch (const SpreadsheetError &error) {
        writer.reset();
        connection.rollback();
        throw Failure(error.text());
    } catch (...) {
        writer.reset();
        connection.rollback();
        throw;
    }
    if (progress)
        progress(total, total);
    if (summary) {
        summary->imported = done;
        summary->skippedEmpty = skipped;
        summary->skippedDuplicates = skippedDuplicates;
        summary->filledIn = filledIn;
    }
    return true;
}

} // namespace CustomerImport
