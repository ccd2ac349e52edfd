#pragma once

#include <QString>

// The logical type of a field, taken from the column's declared type.
enum class FieldKind { Unknown, Integer, Double, Currency, Date, Boolean, Text, Memo };

struct FieldDef
{
    QString name;
    FieldKind kind = FieldKind::Unknown;
    QString displayLabel;
    bool calculated = false;
    bool key = false;
};
