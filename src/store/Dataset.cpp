/*
 * Holds the result of one program-dialect select as rows packed into an arena, and lets views
 * browse, sort, locate and edit them through a current row. open() turns the SQL into the
 * connection's engine form and prepares it, reusing the statement while the SQL stays the same. It
 * binds parameters from the dataset's own values or a linked master's current row, packs every
 * stepped row, and emits stateChanged, reset and currentRowChanged. Each row keeps its load
 * position in origin, which sorting uses to restore that order and to keep the current row.
 * streamRows, streamText and execute run the SQL on a statement of their own after close() and
 * keep no rows.
 */
#include "Dataset.h"
#include "Connection.h"
#include "DbError.h"
#include "FieldValue.h"
#include "RowCodec.h"
#include "RowLoader.h"
#include "RowSort.h"
#include "SqlDialect.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

Dataset::Dataset(Connection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

Dataset::~Dataset()
{
    // Any load still in progress is cancelled before the members it fills are destroyed.
    cancelLoad();
}

void Dataset::setConnection(Connection *connection)
{
    close();
    // The prepared statement and the read connection belong to the old connection, so both go, and
    // the next open() prepares anew.
    m_statement.reset();
    m_readConnection.reset();
    m_connection = connection;
}

void Dataset::setSql(const QString &programSql)
{
    // The prepared statement is kept, but the next open() re-prepares because m_preparedSql no
    // longer matches; every parameter is forgotten.
    close();
    m_sql = programSql;
    m_parameters.clear();
}

void Dataset::setParameter(const QString &name, const QVariant &value)
{
    // Keys are stored without the colon and in lower case, so ':CustCode', 'custcode' and
    // 'CUSTCODE' name one parameter, as parameterValues() looks them up.
    QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    m_parameters.insert(key.toLower(), value);
}

QVariant Dataset::parameter(const QString &name) const
{
    QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    return m_parameters.value(key.toLower());
}

void Dataset::setState(State state)
{
    // Emits only on a real change, so setting the same state again stays silent.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void Dataset::close()
{
    // Cancelling comes before the Inactive check, so it happens even on a dataset that already
    // counts as closed.
    cancelLoad();
    if (m_state == State::Inactive)
        return;
    m_rows.clear();
    // Asks the deque to give its memory back instead of keeping it for the next open.
    m_rows.shrink_to_fit();
    m_arena.clear();
    m_buffer.clear();
    m_original.clear();
    m_deletedKeys.clear();
    m_current = -1;
    m_bof = m_eof = true;
    m_sortText.clear();
    m_sortFields.clear();
    setState(State::Inactive);
    emit reset();
    emit currentRowChanged(-1);
}

void Dataset::prepareFields(Statement &statement)
{
    QHash<QString, QString> labels; // keep display labels set earlier for the same fields
    for (const FieldDef &f : m_fields)
        if (f.displayLabel != f.name)
            labels.insert(f.name.toLower(), f.displayLabel);
    m_fields.clear();
    m_fieldByName.clear();
    const int n = statement.columnCount();
    for (int i = 0; i < n; ++i) {
        FieldDef def;
        def.name = statement.columnName(i);
        def.kind = FieldValue::kindOf(statement.declaredType(i));
        // A label that differed from its name comes back for a column or calculated field of the
        // same name, compared without case, after a re-prepare.
        def.displayLabel = labels.value(def.name.toLower(), def.name);
        // When two columns share a name, the later one wins in m_fieldByName, while both stay in
        // m_fields.
        m_fieldByName.insert(def.name.toLower(), int(m_fields.size()));
        m_fields.push_back(def);
    }
    // Stored fields are indices 0..n-1. Calculated fields follow from n on, which value() relies
    // on to find each one's calculation at field - m_storedFieldCount.
    m_storedFieldCount = n;
    for (const Calculated &c : std::as_const(m_calculations)) {
        FieldDef def;
        def.name = c.name;
        def.kind = c.kind;
        def.displayLabel = labels.value(c.name.toLower(), c.name);
        def.calculated = true;
        m_fieldByName.insert(def.name.toLower(), int(m_fields.size()));
        m_fields.push_back(def);
    }
}

QList<QVariant> Dataset::parameterValues(Statement &statement)
{
    const int n = statement.parameterCount();
    // Recorded for masterMoved(): a statement without parameters is not reopened when the master
    // moves.
    m_hasParameters = n > 0;
    QList<QVariant> values;
    for (int i = 1; i <= n; ++i) {
        QVariant value;
        const QString name = statement.parameterName(i);
        const auto own = m_parameters.constFind(name.toLower());
        // A setParameter() value wins; else a linked master with a current row gives its field of
        // that name (throwing DbError if it has none); else the parameter binds as a null
        // QVariant.
        if (own != m_parameters.constEnd())
            value = *own;
        else if (m_master && m_linked && m_master->currentRow() >= 0)
            value = m_master->value(name);
        values.append(value);
    }
    return values;
}

void Dataset::bindParameters(Statement &statement)
{
    const QList<QVariant> values = parameterValues(statement);
    // Statement parameters are numbered from 1, the values from 0.
    for (int i = 0; i < values.size(); ++i)
        statement.bind(i + 1, values.at(i));
}

void Dataset::detectBaseTable()
{
    m_baseTable.clear();
    m_keyField = -1;
    // Only "select * from <table> [where ...] [order by ...]" is written back; joins,
    // column lists, aggregates and views give read-only rows.
    static const QRegularExpression plainSelect(
        QStringLiteral("^\\s*select\\s+(?:top\\s+\\d+\\s+)?\\*\\s+from\\s+(?:\\[([^\\]]+)\\]|(\\w+))\\s*(?:$|;|where\\b|order\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = plainSelect.match(m_sql);
    if (!match.hasMatch())
        return;
    // Capture 1 is a bracketed name, capture 2 a bare word: 'select * from [Order Items] where …'
    // gives Order Items, 'select top 10 * from Cust order by Name' gives Cust.
    const QString table = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    if (!m_connection->isTable(table))
        return;
    for (const ColumnInfo &column : m_connection->tableColumns(table)) {
        // Only the first primary-key column reported is marked as the key.
        if (column.primaryKey) {
            m_keyField = fieldIndex(column.name);
            break;
        }
    }
    // Without a key field the base table stays empty and the rows are read-only.
    if (m_keyField < 0)
        return;
    m_fields[size_t(m_keyField)].key = true;
    m_baseTable = table;
}

void Dataset::open()
{
    if (!m_connection)
        throw DbError(QStringLiteral("没有打开的数据库连接"));
    cancelLoad();
    if (m_state != State::Inactive) {
        m_state = State::Inactive; // quietly: the reset below tells the views
        m_rows.clear();
    }
    m_arena.clear();
    m_sortText.clear();
    m_sortFields.clear();
    m_deletedKeys.clear();
    m_buffer.clear();

    // Re-preparing is what rebuilds the field list; addCalculatedField() drops m_statement so that
    // a new field forces it.
    const bool prepared = m_statement && m_preparedSql == m_sql;
    if (prepared) {
        m_statement->reset();
    } else {
        m_statement.reset();
        m_statement = std::make_unique<Statement>(*m_connection, SqlDialect::toEngineList(m_sql, m_connection->engine()));
        m_preparedSql = m_sql;
        prepareFields(*m_statement);
    }
    Statement &statement = *m_statement;
    // Inside a transaction of this connection the rows are always read here on this thread;
    // otherwise a background dataset returns once openInBackground() takes the load, told whether
    // the fields are new.
    if (m_background && !m_connection->inTransaction() && openInBackground(!prepared))
        return;
    bindParameters(statement);
    // Whatever happens while stepping, the statement lets go of the file afterwards.
    struct ResetAtEnd
    {
        Statement &statement;
        ~ResetAtEnd() { statement.reset(); }
    } resetAtEnd{statement};

    // Rows gather in a local deque and replace m_rows only after the last step, so a step that
    // throws puts no partial result in m_rows.
    std::deque<Row> rows;
    std::string scratch;
    const int n = m_storedFieldCount;
    int origin = 0;
    while (statement.step()) {
        // scratch is reused for every row; only the arena copy is kept, and Row holds a reference
        // to it.
        RowCodec::packStatementRow(statement, n, scratch);
        Row row;
        row.cells = m_arena.store(scratch.data(), scratch.size());
        // origin numbers rows 0, 1, 2… in load order; applySort() uses it to restore that order
        // and to find the current row again.
        row.origin = origin++;
        rows.push_back(std::move(row));
    }
    m_rows = std::move(rows);
    // The next unused number, e.g. 120 after 120 rows.
    m_nextOrigin = origin;
    if (!prepared)
        detectBaseTable();
    becomeOpen();
}

// The rows are in: the first one is current and the views are told.
void Dataset::becomeOpen()
{
    // An empty result has no current row and both bof and eof true; otherwise row 0 is current,
    // bof true, eof false.
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    // Set directly, and stateChanged is emitted every time, because open() may have made the state
    // Inactive without telling anyone.
    m_state = State::Browse;
    emit stateChanged(m_state);
    emit reset();
    emitCurrent();
}


void Dataset::streamRows(const std::function<void()> &fieldsKnown,
                         const std::function<void(const QList<QVariant> &)> &row)
{
    if (!m_connection)
        throw DbError(QStringLiteral("没有打开的数据库连接"));
    close();
    Statement statement(*m_connection, SqlDialect::toEngineList(m_sql, m_connection->engine()));
    prepareFields(statement);
    // The field list now describes this statement, so the next open() must prepare again.
    m_statement.reset(); // the kept statement's fields no longer match
    m_preparedSql.clear();
    bindParameters(statement);
    // Called once, after the fields and parameters are set and before the first row, so the caller
    // can read field names and labels.
    fieldsKnown();
    const int n = m_storedFieldCount;
    // One list is refilled for each row and passed by reference: a caller that keeps a row copies
    // it. Calculated fields are left out.
    QList<QVariant> values(n);
    while (statement.step()) {
        for (int i = 0; i < n; ++i)
            values[i] = typedValue(i, FieldValue::fromEngine(statement, i));
        row(values);
    }
}

void Dataset::streamText(const std::function<void()> &fieldsKnown,
                         const std::function<void(const QByteArrayView *cells, int count)> &row)
{
    if (!m_connection)
        throw DbError(QStringLiteral("没有打开的数据库连接"));
    close();
    Statement statement(*m_connection, SqlDialect::toEngineList(m_sql, m_connection->engine()));
    prepareFields(statement);
    m_statement.reset();
    m_preparedSql.clear();
    bindParameters(statement);
    fieldsKnown();
    const int n = m_storedFieldCount;
    // The views given to row() point into the statement's text, digits or converted, all
    // overwritten on the next row: they hold only during the call.
    std::vector<QByteArrayView> cells(static_cast<size_t>(n));
    std::vector<QByteArray> converted(static_cast<size_t>(n));
    std::vector<std::array<char, 24>> digits(static_cast<size_t>(n));
    while (statement.step()) {
        for (int i = 0; i < n; ++i) {
            const FieldKind kind = m_fields[size_t(i)].kind;
            const Statement::ColumnType type = statement.columnType(i);
            // The common cells need no conversion: text shows as it is stored (a date or a
            // yes/no field excepted), a whole number as its digits. The rest goes the way
            // of value() and displayText().
            if (type == Statement::ColumnType::Null) {
                // A NULL cell is a default-constructed view.
                cells[size_t(i)] = {};
            } else if (type == Statement::ColumnType::Text && kind != FieldKind::Boolean && kind != FieldKind::Date) {
                cells[size_t(i)] = statement.textBytes(i);
            } else if (type == Statement::ColumnType::Text && kind == FieldKind::Date
                       && FieldValue::startsWithDate(statement.textBytes(i))) {
                // Text in the yyyy-MM-dd hh:mm:ss form is cut to its first ten bytes; text in a
                // Date field that does not start with a date takes the last branch.
                cells[size_t(i)] = statement.textBytes(i).first(10);
            } else if (type == Statement::ColumnType::Integer && kind != FieldKind::Boolean
                       && kind != FieldKind::Double && kind != FieldKind::Currency) {
                // A whole number in any kind but Boolean, Double or Currency is written as digits;
                // 24 bytes hold any qint64 (at most 20 characters with the sign), e.g. -42 as the
                // three bytes '-42'.
                char *first = digits[size_t(i)].data();
                const auto end = std::to_chars(first, first + digits[size_t(i)].size(), statement.columnInt64(i)).ptr;
                cells[size_t(i)] = QByteArrayView(first, end - first);
            } else {
                // Everything else is typed and formatted as displayText() does; converted keeps
                // the UTF-8 bytes alive until the next row.
                converted[size_t(i)] = displayText(typedValue(i, FieldValue::fromEngine(statement, i))).toUtf8();
                cells[size_t(i)] = converted[size_t(i)];
            }
        }
        row(cells.data(), n);
    }
}

int Dataset::execute()
{
    if (!m_connection)
        throw DbError(QStringLiteral("没有打开的数据库连接"));
    close();
    Statement statement(*m_connection, SqlDialect::toEngineList(m_sql, m_connection->engine()));
    bindParameters(statement);
    // Rows are stepped through to the end and thrown away, so a statement that returns rows still
    // runs to completion.
    while (statement.step()) {
    }
    return m_connection->changes();
}

void Dataset::refresh()
{
    // The position, its key and the sort text are saved first because open() clears the sort and
    // moves to row 0.
    const int row = m_current;
    const QVariant key = (m_keyField >= 0 && row >= 0) ? value(row, m_keyField) : QVariant();
    const QString sortText = m_sortText;
    open();
    if (!sortText.isEmpty())
        setSort(sortText);
    if (m_rows.empty())
        return;
    // The old row is found again by its key; failing that, the old position is clamped, e.g. row 7
    // of a result that now has 5 rows becomes row 4.
    if (!key.isNull() && m_keyField >= 0 && locate(m_fields[size_t(m_keyField)].name, key))
        return;
    setCurrentRow(std::clamp(row, 0, recordCount() - 1));
}

void Dataset::emitCurrent()
{
    emit currentRowChanged(m_current);
}

void Dataset::setCurrentRow(int row)
{
    if (m_state == State::Inactive)
        return;
    // In Edit or Insert, moving away first posts the pending changes; staying on the same row
    // keeps the edit and leaves bof and eof as they were.
    if (m_state == State::Edit || m_state == State::Insert) {
        if (row == m_current)
            return;
        post();
    }
    if (m_rows.empty()) {
        m_bof = m_eof = true;
        return;
    }
    row = std::clamp(row, 0, recordCount() - 1);
    // Cleared even when the row does not change, e.g. after next() set eof at the last row.
    m_bof = m_eof = false;
    if (row == m_current)
        return;
    m_current = row;
    emitCurrent();
}

void Dataset::next()
{
    // At the last row, or on an empty dataset where m_current is -1, next() stays put, posting a
    // pending edit and setting eof.
    if (m_current >= recordCount() - 1) {
        if (m_state == State::Edit || m_state == State::Insert)
            post();
        m_eof = true;
        return;
    }
    setCurrentRow(m_current + 1);
}

void Dataset::prior()
{
    // At the first row only bof is set; unlike next(), no edit is posted.
    if (m_current <= 0) {
        m_bof = true;
        return;
    }
    setCurrentRow(m_current - 1);
}

bool Dataset::locate(const QString &field, const QVariant &value)
{
    // The search needs every row, so a background load is waited for.
    waitForLoaded();
    const int f = checkedFieldIndex(field);
    // Text matches without case and never a NULL cell; any other value matches by
    // FieldValue::same() or equal text, so 5 finds a cell holding '5'. The first match from the
    // top wins.
    const bool text = value.typeId() == QMetaType::QString;
    for (int row = 0; row < recordCount(); ++row) {
        const QVariant v = this->value(row, f);
        const bool equal = text ? (!v.isNull() && v.toString().compare(value.toString(), Qt::CaseInsensitive) == 0)
                                : FieldValue::same(v, value) || (!v.isNull() && v.toString() == value.toString());
        if (equal) {
            setCurrentRow(row);
            return true;
        }
    }
    return false;
}

int Dataset::fieldIndex(const QString &name) const
{
    return m_fieldByName.value(name.toLower(), -1);
}

int Dataset::checkedFieldIndex(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(QStringLiteral("%1: 字段 '%2' 不存在").arg(objectName(), name));
    return index;
}

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (const FieldDef &f : m_fields)
        names.append(f.name);
    return names;
}

void Dataset::setDisplayLabel(const QString &field, const QString &label)
{
    const int f = checkedFieldIndex(field);
    m_fields[size_t(f)].displayLabel = label;
}

QString Dataset::displayLabel(int field) const
{
    return m_fields.at(size_t(field)).displayLabel;
}

QVariant Dataset::storedValue(const Row &row, int field) const
{
    return typedValue(field, RowCodec::cell(row.cells, field));
}

QVariant Dataset::typedValue(int field, const QVariant &raw) const
{
    return FieldValue::typed(m_fields[size_t(field)].kind, raw);
}

QVariant Dataset::value(int row, int field) const
{
    // An out-of-range row or field gives an invalid QVariant instead of throwing.
    if (row < 0 || row >= recordCount() || field < 0 || field >= fieldCount())
        return {};
    const FieldDef &def = m_fields[size_t(field)];
    // Calculated values are computed on every read from this dataset and the row; they are never
    // stored.
    if (def.calculated)
        return m_calculations.at(field - m_storedFieldCount).calculation(*this, row);
    // While the current row is edited or inserted, its values come from m_buffer, not the packed
    // row.
    if (row == m_current && (m_state == State::Edit || m_state == State::Insert))
        return m_buffer.value(field);
    return storedValue(m_rows[size_t(row)], field);
}

QVariant Dataset::value(const QString &field) const
{
    // Unknown field names throw DbError; with no current row (-1) the result is an invalid
    // QVariant.
    return value(m_current, checkedFieldIndex(field));
}

QString Dataset::displayText(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // 15 significant digits turn 0.1 + 0.2 into '0.3'.
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

namespace {
QString trimmedDecimals(QString text)
{
    // Trailing zeros are dropped only after a decimal point, then a bare point: '12.5000' gives
    // '12.5', '3.0000' gives '3', '-0.0000' gives '-0' and so '0'; '100' keeps its zeros.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}
} // namespace

QString Dataset::gridText(FieldKind kind, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::Bool:
        // Grids show 是 or 否, where displayText() gives True or False.
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        if (!std::isfinite(v))
            return QString::number(v);
        // Currency shows at most four decimals: 12.5 becomes '12.5000', then '12.5'.
        if (kind == FieldKind::Currency)
            return trimmedDecimals(QString::number(v, 'f', 4));
        // Other whole doubles below 1e15 in magnitude show as plain digits, e.g. 3.0 as '3'.
        if (v == std::floor(v) && std::fabs(v) < 1e15)
            return QString::number(qint64(v));
        return trimmedDecimals(QString::number(v, 'g', 15));
    }
    default:
        return value.toString();
    }
}

QString Dataset::text(const QString &field) const { return displayText(value(field)); }
qint64 Dataset::integer(const QString &field) const { return value(field).toLongLong(); }
double Dataset::number(const QString &field) const { return value(field).toDouble(); }
bool Dataset::boolean(const QString &field) const { return value(field).toBool(); }
bool Dataset::isNull(const QString &field) const { return value(field).isNull(); }

QDate Dataset::date(const QString &field) const
{
    const QVariant v = value(field);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    // Text is normalized by SqlDialect and its first ten characters read as yyyy-MM-dd; text that
    // does not parse gives an invalid QDate.
    return QDate::fromString(SqlDialect::normalizeDate(v.toString()).left(10), QStringLiteral("yyyy-MM-dd"));
}

QList<QVariant> Dataset::unpack(const Row &row) const
{
    QList<QVariant> values;
    // Only stored fields, in field order; calculated ones are left out.
    values.reserve(m_storedFieldCount);
    for (int i = 0; i < m_storedFieldCount; ++i)
        values.append(storedValue(row, i));
    return values;
}

void Dataset::addCalculatedField(const QString &name, FieldKind kind, Calculation calculation)
{
    // The next open() then prepares again and prepareFields() appends the field; until then
    // fieldNames() does not list it.
    m_statement.reset(); // the field list changes with the next open
    m_calculations.append({name, kind, std::move(calculation)});
}

void Dataset::setMaster(Dataset *master)
{
    // Every connection from the old master to this dataset is removed, not only currentRowChanged.
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    if (master)
        connect(master, &Dataset::currentRowChanged, this, &Dataset::masterMoved);
}

void Dataset::link()
{
    m_linked = true;
}

void Dataset::unlink()
{
    m_linked = false;
}

void Dataset::masterMoved()
{
    // A detail reopens only when linked, open, and its statement had parameters at the last bind.
    if (m_linked && m_hasParameters && m_state != State::Inactive)
        open();
}

void Dataset::setSort(const QString &sortText)
{
    waitForLoaded();
    // Keys are parsed before anything is stored, so a parse that throws leaves the previous sort
    // in place.
    const RowSort::Keys keys = RowSort::parse(sortText, *this);
    m_sortText = sortText;
    m_sortFields = keys;
    // Nothing is sorted on an inactive dataset, and open() clears the saved sort text.
    if (m_state != State::Inactive)
        applySort();
}

void Dataset::applySort()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // The current row is remembered by origin, since its index changes with the order.
    const int current = m_current >= 0 ? m_rows[size_t(m_current)].origin : -1;
    std::vector<size_t> order;
    // No sort keys mean load order, restored by sorting on origin.
    if (m_sortFields.isEmpty()) {
        order.resize(m_rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(),
                  [this](size_t a, size_t b) { return m_rows[a].origin < m_rows[b].origin; });
    } else {
        order = RowSort::order(*this, m_sortFields);
    }
    std::deque<Row> sorted;
    for (size_t i : order)
        sorted.push_back(std::move(m_rows[i]));
    m_rows = std::move(sorted);
    // With no current row the saved origin is -1, which no row has, so m_current stays -1.
    m_current = -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].origin == current)
            m_current = int(i);
    emit reset();
    emitCurrent();
}

qint64 Dataset::heldBytes() const
{
    // Counts the arena, the loader's buffers while a loader exists, and sizeof(Row) for each row.
    return m_arena.bytes() + (m_loader ? m_loader->heldBytes() : 0) + qint64(m_rows.size() * sizeof(Row));
}

