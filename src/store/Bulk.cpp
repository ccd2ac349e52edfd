/*
 * Copies rows into and out of one table by one of two paths chosen in the constructors: with a
 * server connection (m_pg) through PgCopyIn or PgCopyOut, otherwise through one prepared INSERT
 * stepped per row or one SELECT. The writer counts rows in m_rows, which also names a refused row
 * in its error. finish() is what pushes the server path's waiting rows; on the file path each
 * add() has already written its row. The reader's value() returns blobs as bytes on the file path.
 */
#include "Bulk.h"
#include "Connection.h"
#include "DbError.h"
#include "PgEngine.h"

BulkWriter::BulkWriter(Connection &connection, const QString &table, const QStringList &columns,
                       std::function<QString(qint64 row)> describeRow)
    : m_table(table), m_describeRow(std::move(describeRow)), m_columns(int(columns.size()))
{
    if (connection.m_pg) {
        // The copy gets describeRow too, so a refusal it reports later can still name the row.
        m_copy = std::make_unique<PgCopyIn>(connection.m_pg, table, columns, m_describeRow);
        return;
    }
    QStringList names, marks;
    for (const QString &column : columns) {
        names.append(connection.quoteName(column));
        // Marks ?1..?n follow the columns' order, the order add() takes values in.
        marks.append(QStringLiteral("?%1").arg(marks.size() + 1));
    }
    m_insert = std::make_unique<Statement>(connection, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                           .arg(connection.quoteName(table), names.join(QLatin1Char(',')),
                                                                marks.join(QLatin1Char(','))));
}

BulkWriter::~BulkWriter() = default;

void BulkWriter::add(const QVariant *values)
{
    if (m_copy) {
        m_copy->add(values);
        // Counted at once, although the server may refuse this row at a later add() or at
        // finish().
        ++m_rows;
        return;
    }
    for (int c = 0; c < m_columns; ++c) {
        // A QByteArray is bound as a blob so it stays a blob on the file.
        if (values[c].typeId() == QMetaType::QByteArray)
            m_insert->bindBlob(c + 1, values[c].toByteArray());
        else
            m_insert->bind(c + 1, values[c]);
    }
    try {
        m_insert->step();
    } catch (const DbError &error) {
        // m_rows is the failing row's number from 0; the default text counts from 1, so m_rows 4
        // gives row 5.
        const QString which = m_describeRow ? m_describeRow(m_rows) : QStringLiteral("第 %1 行").arg(m_rows + 1);
        // The engine's error kind is kept, so callers can still tell errors apart.
        throw DbError(QStringLiteral("表 %1 中 %2 的行无法复制:\n%3").arg(m_table, which, error.text()), error.kind());
    }
    m_insert->reset();
    // Counted only after the step succeeds and the statement is reset for the next row.
    ++m_rows;
}

qint64 BulkWriter::finish()
{
    // On the file path nothing waits, since each add() already stepped.
    if (m_copy)
        m_copy->finish();
    return m_rows;
}

BulkReader::BulkReader(Connection &connection, const QString &table, const QStringList &columns)
{
    if (connection.m_pg) {
        m_copy = std::make_unique<PgCopyOut>(connection.m_pg, table, columns);
        return;
    }
    QStringList names;
    for (const QString &column : columns)
        names.append(connection.quoteName(column));
    m_select = std::make_unique<Statement>(connection, QStringLiteral("SELECT %1 FROM %2")
                                                           .arg(names.join(QLatin1Char(',')), connection.quoteName(table)));
}

BulkReader::~BulkReader() = default;

bool BulkReader::next()
{
    return m_copy ? m_copy->next() : m_select->step();
}

QVariant BulkReader::value(int column) const
{
    if (m_copy)
        return m_copy->value(column);
    // A blob as its bytes (a statement's value() reads it as text).
    if (m_select->columnType(column) == Statement::ColumnType::Blob) {
        const QByteArrayView bytes = m_select->textBytes(column);
        // The bytes are copied into an owned QByteArray.
        return QByteArray(bytes.data(), bytes.size());
    }
    return m_select->value(column);
}
