#pragma once

#include "FieldDef.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <vector>

class Connection;
class Statement;

// Writes a dataset's edits back to its base table, each row found by its autonumber key.
// Values are bound; only the table's and fields' names, quoted by the connection, go
// into the statements' text.
class BaseTableWriter
{
public:
    BaseTableWriter(Connection &connection, const QString &table, const std::vector<FieldDef> &fields,
                    int storedFieldCount, int keyField);

    // Inserts the row's values but its key, and returns the key the table gave it.
    qlonglong insert(const QList<QVariant> &values);
    // Writes the fields whose values differ from `original` (every field when it is empty).
    // With an original, the update is refused (DbError of kind StaleRow) when another
    // workstation changed one of those fields since; `storedNow` then holds the row as
    // it is stored now.
    void update(const QList<QVariant> &original, const QList<QVariant> &values, QList<QVariant> *storedNow);
    void remove(const QVariant &key);

    static QString staleRowMessage();

private:
    bool readStoredRow(const QVariant &key, QList<QVariant> *values);
    QString quotedField(int field) const;

    Connection &m_connection;
    QString m_table;
    const std::vector<FieldDef> &m_fields;
    int m_storedFieldCount;
    int m_keyField;
};
