/*
 * Writes a dataset's edits back to its base table: INSERT, UPDATE and DELETE text is built from
 * connection-quoted names, and every value is bound as a numbered ?n parameter. Insert leaves out
 * the key and null values. Update writes only changed fields after re-reading the row and checking
 * it against the values the edit started from. For tables SearchKeys marks as keyed, each write
 * also updates the row's search keys, and History records updates of recorded tables. Each write
 * joins the caller's transaction when one is open; otherwise insert and update open, commit or
 * roll back their own.
 */
#include "BaseTableWriter.h"
#include "Connection.h"
#include "DbError.h"
#include "FieldValue.h"
#include "SearchKeys.h"
#include "History.h"

namespace {

QString goneMessage()
{
    // Used when the row is no longer there: the re-read finds no row, or the update changes none.
    return QStringLiteral("要修改的记录已不存在,可能已被其他用户删除。");
}

} // namespace

BaseTableWriter::BaseTableWriter(Connection &connection, const QString &table, const std::vector<FieldDef> &fields,
                                 int storedFieldCount, int keyField)
    : m_connection(connection), m_table(table), m_fields(fields), m_storedFieldCount(storedFieldCount),
      m_keyField(keyField)
{
}

QString BaseTableWriter::quotedField(int field) const
{
    // field indexes m_fields; the connection quotes the name so it can be placed in the
    // statement's text.
    return m_connection.quoteName(m_fields[size_t(field)].name);
}

qlonglong BaseTableWriter::insert(const QList<QVariant> &values)
{
    QStringList names, marks;
    QList<QVariant> bound;
    // Only fields below m_storedFieldCount are columns that are written.
    for (int i = 0; i < m_storedFieldCount; ++i) {
        // The key is left for the table to assign, and a null value is left out so the column's
        // default applies instead.
        if (i == m_keyField || values.at(i).isNull())
            continue;
        names.append(quotedField(i));
        // Marks are numbered by bound values, not field indexes: with key 0, field 1 null and
        // fields 2 and 3 set, fields 2 and 3 get ?1 and ?2.
        marks.append(QStringLiteral("?%1").arg(bound.size() + 1));
        bound.append(values.at(i));
    }
    // When every field was skipped, the column list would be empty, so DEFAULT VALUES is used.
    const QString sql = names.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_connection.quoteName(m_table))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(m_connection.quoteName(m_table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    const auto insertRow = [&] {
        Statement statement(m_connection, sql);
        for (int i = 0; i < bound.size(); ++i)
            statement.bind(i + 1, bound.at(i));
        statement.step();
        // The new key is read right after the insert step on the same connection.
        return qlonglong(m_connection.lastInsertId());
    };
    if (!SearchKeys::isKeyed(m_table))
        return insertRow();
    // The row and its search keys are stored together or not at all.
    qlonglong key = 0;
    const auto insertKeyed = [&] {
        key = insertRow();
        SearchKeys::rowWritten(m_connection, m_table, key);
    };
    if (m_connection.inTransaction()) {
        // Inside the caller's transaction its own commit or rollback covers both the row and its
        // keys.
        insertKeyed();
        return key;
    }
    m_connection.begin();
    try {
        insertKeyed();
        m_connection.commit();
    } catch (...) {
        // Rolls back, then rethrows the original error to the caller.
        m_connection.rollback();
        throw;
    }
    return key;
}

bool BaseTableWriter::readStoredRow(const QVariant &key, QList<QVariant> *values)
{
    QStringList names;
    for (int i = 0; i < m_storedFieldCount; ++i)
        names.append(quotedField(i));
    Statement statement(m_connection, QStringLiteral("SELECT %1 FROM %2 WHERE %3=?1")
                                          .arg(names.join(QLatin1Char(',')), m_connection.quoteName(m_table),
                                               quotedField(m_keyField)));
    statement.bind(1, key);
    // False when no row has the key.
    if (!statement.step())
        return false;
    values->resize(m_storedFieldCount);
    for (int i = 0; i < m_storedFieldCount; ++i)
        (*values)[i] = FieldValue::typed(m_fields[size_t(i)].kind, FieldValue::fromEngine(statement, i));
    return true;
}

void BaseTableWriter::update(const QList<QVariant> &original, const QList<QVariant> &values,
                             QList<QVariant> *storedNow)
{
    QStringList sets;
    QList<QVariant> bound;
    QList<int> changed;
    for (int i = 0; i < m_storedFieldCount; ++i) {
        if (i == m_keyField)
            continue;
        // Unchanged fields are skipped only with an original; an empty original writes every
        // non-key field.
        if (!original.isEmpty() && FieldValue::same(original.at(i), values.at(i)))
            continue;
        sets.append(QStringLiteral("%1=?%2").arg(quotedField(i)).arg(bound.size() + 1));
        bound.append(values.at(i));
        changed.append(i);
    }
    // Nothing changed: no transaction is opened and no read, search-key or history write happens.
    if (sets.isEmpty())
        return;
    // Another workstation may have saved the same row since it was read here. The change
    // goes through only when every field it changes still holds the value read; otherwise
    // it is refused and the row shows what is stored now, so nobody's save is silently
    // overwritten. Fields this edit leaves alone keep whatever the other saved. The check
    // and the update run in one transaction, so no save can come in between.
    const bool ownTransaction = !m_connection.inTransaction();
    if (ownTransaction)
        m_connection.begin();
    try {
        QList<QVariant> stored;
        if (!readStoredRow(values.at(m_keyField), &stored))
            throw DbError(goneMessage());
        if (!original.isEmpty()) {
            for (int i : changed) {
                // Only changed fields are checked: if this edit changes field 2 and another
                // workstation changed field 3, the update goes ahead and field 3 keeps the other's
                // value.
                if (!FieldValue::same(stored.at(i), original.at(i))) {
                    *storedNow = stored;
                    throw DbError(staleRowMessage(), DbError::Kind::StaleRow);
                }
            }
        }
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3=?%4")
                                .arg(m_connection.quoteName(m_table), sets.join(QLatin1Char(',')),
                                     quotedField(m_keyField))
                                .arg(bound.size() + 1);
        Statement statement(m_connection, sql);
        for (int i = 0; i < bound.size(); ++i)
            statement.bind(i + 1, bound.at(i));
        statement.bind(int(bound.size()) + 1, values.at(m_keyField));
        statement.step();
        // No row matched the key, so the row is treated as gone.
        if (m_connection.changes() == 0)
            throw DbError(goneMessage());
        SearchKeys::rowWritten(m_connection, m_table, values.at(m_keyField));
        if (History::isRecorded(m_table)) {
            QStringList names;
            for (int i = 0; i < m_storedFieldCount; ++i)
                names.append(m_fields.at(size_t(i)).name);
            // History gets the row as it was before this update, the new values and the changed
            // field indexes.
            History::recordRow(m_connection, m_table, names, stored, values, changed);
        }
        if (ownTransaction)
            m_connection.commit();
    } catch (...) {
        if (ownTransaction)
            m_connection.rollback();
        throw;
    }
}

QString BaseTableWriter::staleRowMessage()
{
    // Static, so callers can show the same text.
    return QStringLiteral("该记录已被其他用户修改,您的修改没有保存。\n现在显示的是该记录当前保存的内容,请核对后重新修改。");
}

void BaseTableWriter::remove(const QVariant &key)
{
    // Unlike update, no transaction is opened and no changed-row count is checked; search keys for
    // the key are removed after the delete.
    Statement statement(m_connection, QStringLiteral("DELETE FROM %1 WHERE %2=?1")
                                          .arg(m_connection.quoteName(m_table), quotedField(m_keyField)));
    statement.bind(1, key);
    statement.step();
    SearchKeys::rowRemoved(m_connection, m_table, key);
}
