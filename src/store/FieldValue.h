#pragma once

#include "FieldDef.h"

#include <QByteArrayView>
#include <QVariant>

class Statement;

// Values as a field of each kind holds them: what a column's declared type makes of it,
// how a cell as read is typed and how a value given for a field is stored.
namespace FieldValue {

FieldKind kindOf(const QString &declared);
// Equal values, or both null.
bool same(const QVariant &a, const QVariant &b);
// A cell as read (from the engine or a packed row) typed by its field's kind: yes/no as
// bool, dates as QDate where the text begins with one, text as QString.
QVariant typed(FieldKind kind, const QVariant &raw);
// A value given for the field as the field stores it; throws DbError when it does not
// fit the field's kind.
QVariant coerced(const FieldDef &field, const QVariant &value);
// A column of the statement's current row as the engine holds it, before any kind applies.
QVariant fromEngine(const Statement &statement, int column);
// Whether the text begins with exactly yyyy-MM-dd, a valid date.
bool startsWithDate(QByteArrayView text);

} // namespace FieldValue
