/*
 * Editing of a Dataset. edit() and append() copy a row into m_buffer, keeping its prior values in
 * m_original. setValue() coerces values into that buffer, and post() writes it back through a
 * freshly built BaseTableWriter before repacking the row into the arena. With cached updates on,
 * rows are only marked Modified or Inserted and deleted keys collected, until applyUpdates()
 * writes them in one pass. Calls that change rows first wait for any background load.
 */
#include "Dataset.h"
#include "BaseTableWriter.h"
#include "Connection.h"
#include "DbError.h"
#include "FieldValue.h"
#include "RowCodec.h"

#include <QRegularExpression>
#include <algorithm>

// Editing: the buffer of the row being edited or inserted, its write-back through a
// BaseTableWriter, and cached updates that keep edits in memory until applied.

QByteArray Dataset::pack(const QList<QVariant> &values) const
{
    // Only the stored fields are packed, m_storedFieldCount of them, the same count the edit
    // buffer holds.
    return RowCodec::pack(values, m_storedFieldCount);
}

BaseTableWriter Dataset::writer() const
{
    return BaseTableWriter(*m_connection, m_baseTable, m_fields, m_storedFieldCount, m_keyField);
}

// Throws when the dataset is closed. An open edit or insert is posted first, so a post that fails
// stops the requested action too.
void Dataset::requireBrowse(const char *action)
{
    if (m_state == State::Inactive)
        throw DbError(QStringLiteral("%1: 数据集未打开,无法%2").arg(objectName(), QString::fromUtf8(action)));
    if (m_state == State::Edit || m_state == State::Insert)
        post();
}

void Dataset::append()
{
    waitForLoaded();
    requireBrowse("新增");
    if (isReadOnly())
        throw DbError(QStringLiteral("%1: 只读数据集不能新增记录").arg(objectName()));
    // The new row starts with one null value per stored field.
    m_buffer = QList<QVariant>(m_storedFieldCount);
    // A row added to a linked detail belongs to the master's current row.
    if (isLinked() && m_hasParameters && m_master->currentRow() >= 0) {
        // Each :Name in the statement that names a stored field takes the master's current value,
        // coerced to that field: with "where OrderId = :OrderId" the new row's OrderId is the
        // master's OrderId.
        static const QRegularExpression parameter(QStringLiteral(":(\\w+)"));
        auto it = parameter.globalMatch(m_sql);
        while (it.hasNext()) {
            const QString name = it.next().captured(1);
            const int f = fieldIndex(name);
            if (f >= 0 && f < m_storedFieldCount)
                m_buffer[f] = FieldValue::coerced(m_fields[size_t(f)], m_master->value(name));
        }
    }
    m_original = m_buffer;
    Row row;
    row.cells = m_arena.store(pack(m_buffer));
    // origin numbers rows in the order they arrived.
    row.origin = m_nextOrigin++;
    row.status = RowStatus::Inserted;
    m_rows.push_back(std::move(row));
    m_current = recordCount() - 1;
    m_bof = m_eof = false;
    // The state changes before rowInserted, so slots already see Insert.
    setState(State::Insert);
    emit rowInserted(m_current);
    emitCurrent();
}

void Dataset::edit()
{
    waitForLoaded();
    // Calling edit() again while editing or inserting keeps the buffer as it is.
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_state == State::Inactive || m_current < 0)
        throw DbError(QStringLiteral("%1: 没有可编辑的记录").arg(objectName()));
    if (isReadOnly())
        throw DbError(QStringLiteral("%1: 只读数据集不能修改").arg(objectName()));
    // m_original is the snapshot post() passes to update() alongside the edited values.
    m_original = unpack(m_rows[size_t(m_current)]);
    m_buffer = m_original;
    setState(State::Edit);
}

void Dataset::setValue(int field, const QVariant &value)
{
    if (field < 0 || field >= m_storedFieldCount)
        throw DbError(QStringLiteral("%1: 字段不能修改").arg(objectName()));
    // Setting a value while browsing starts an edit, so edit()'s refusals (no row, read-only)
    // apply here.
    if (m_state == State::Browse)
        edit();
    if (m_state != State::Edit && m_state != State::Insert)
        throw DbError(QStringLiteral("%1: 数据集不在编辑状态").arg(objectName()));
    m_buffer[field] = FieldValue::coerced(m_fields[size_t(field)], value);
    emit rowChanged(m_current);
}

void Dataset::setValue(const QString &field, const QVariant &value)
{
    setValue(checkedFieldIndex(field), value);
}

QString Dataset::staleRowMessage()
{
    return BaseTableWriter::staleRowMessage();
}

void Dataset::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    Row &row = m_rows[size_t(m_current)];
    if (m_state == State::Insert) {
        // The writer returns the new row's key, which fills the key field before the row is
        // repacked.
        if (!m_cached)
            m_buffer[m_keyField] = writer().insert(m_buffer);
    } else {
        if (!m_cached) {
            try {
                // On StaleRow the writer fills m_storedNow; the row then shows those values, the
                // state returns to browse and the error is rethrown.
                writer().update(m_original, m_buffer, &m_storedNow);
            } catch (const DbError &error) {
                if (error.kind() == DbError::Kind::StaleRow)
                    showStoredNow(row);
                throw;
            }
        } else if (row.status == RowStatus::Unchanged)
            row.status = RowStatus::Modified;
    }
    if (!m_cached)
        row.status = RowStatus::Unchanged;
    row.cells = m_arena.store(pack(m_buffer));
    m_buffer.clear();
    m_original.clear();
    setState(State::Browse);
    emit rowChanged(m_current);
}

void Dataset::showStoredNow(Row &row)
{
    row.cells = m_arena.store(pack(m_storedNow));
    m_storedNow.clear();
    m_buffer.clear();
    m_original.clear();
    setState(State::Browse);
    emit rowChanged(m_current);
}

void Dataset::cancel()
{
    // Leaving an edit keeps the row's packed cells, so the row shows its values from before the
    // edit.
    if (m_state == State::Edit) {
        m_buffer.clear();
        setState(State::Browse);
        emit rowChanged(m_current);
    } else if (m_state == State::Insert) {
        const int removed = m_current;
        // The unsaved row is dropped; with six rows, cancelling an insert at row 5 leaves five
        // rows and makes row 4 current.
        m_rows.erase(m_rows.begin() + removed);
        m_buffer.clear();
        setState(State::Browse);
        m_current = std::min(removed, recordCount() - 1);
        m_bof = m_eof = m_rows.empty();
        emit rowRemoved(removed);
        emitCurrent();
    }
}

void Dataset::remove()
{
    waitForLoaded();
    // An insert in progress was never written, so removing it only cancels it.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_state == State::Inactive || m_current < 0)
        throw DbError(QStringLiteral("%1: 没有可删除的记录").arg(objectName()));
    if (isReadOnly())
        throw DbError(QStringLiteral("%1: 只读数据集不能删除记录").arg(objectName()));
    const Row &row = m_rows[size_t(m_current)];
    const QVariant key = storedValue(row, m_keyField);
    if (!m_cached)
        writer().remove(key);
    else if (row.status != RowStatus::Inserted)
        m_deletedKeys.append(key);
    const int removed = m_current;
    m_rows.erase(m_rows.begin() + removed);
    m_current = std::min(removed, recordCount() - 1);
    m_bof = m_eof = m_rows.empty();
    emit rowRemoved(removed);
    emitCurrent();
}

void Dataset::setCachedUpdates(bool cached)
{
    m_cached = cached;
}

bool Dataset::hasPendingUpdates() const
{
    if (!m_deletedKeys.isEmpty() || m_state == State::Edit || m_state == State::Insert)
        return true;
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [](const Row &r) { return r.status != RowStatus::Unchanged; });
}

void Dataset::applyUpdates()
{
    waitForLoaded();
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // Without cached updates every change was already written, so nothing remains after posting.
    if (!m_cached || m_state == State::Inactive)
        return;
    // Written in one pass; keys of new rows are kept aside and taken over only when
    // every statement succeeded, so a rolled-back batch can be applied again.
    QList<QPair<size_t, QList<QVariant>>> written;
    BaseTableWriter rows = writer();
    for (const QVariant &key : std::as_const(m_deletedKeys))
        rows.remove(key);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        if (row.status == RowStatus::Unchanged)
            continue;
        QList<QVariant> values = unpack(row);
        if (row.status == RowStatus::Inserted)
            values[m_keyField] = rows.insert(values);
        else
            rows.update({}, values, &m_storedNow);
        written.append({i, values});
    }
    // Rows are repacked, with their new keys, and marked Unchanged only after every statement
    // above succeeded.
    for (const auto &[index, values] : written) {
        m_rows[index].cells = m_arena.store(pack(values));
        m_rows[index].status = RowStatus::Unchanged;
    }
    m_deletedKeys.clear();
    for (const auto &entry : written)
        emit rowChanged(int(entry.first));
}

void Dataset::cancelUpdates()
{
    // Pending cached changes are dropped by re-reading the rows from the database when the dataset
    // is open.
    cancel();
    m_deletedKeys.clear();
    if (m_state != State::Inactive)
        open();
}

