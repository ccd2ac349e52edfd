#include "FieldValue.h"
#include "Connection.h"
#include "DbError.h"
#include "SqlDialect.h"

#include <QDate>
#include <cmath>

namespace {

double roundCurrency(double v)
{
    // nearbyint rounds half to even in the default rounding mode.
    return std::nearbyint(v * 10000.0) / 10000.0;
}

// Dates are read from UTF-16 text (values) and from the engine's UTF-8 bytes alike.
inline int codeOf(QChar c) { return c.unicode(); }
inline int codeOf(char c) { return static_cast<unsigned char>(c); }

// The date of text that begins with exactly yyyy-MM-dd (ten ASCII characters); an invalid
// date for any other text.
template <typename Text>
QDate strictLeadingDate(Text text)
{
    if (text.size() < 10 || codeOf(text[4]) != '-' || codeOf(text[7]) != '-')
        return {};
    int parts[8];
    const int at[8] = {0, 1, 2, 3, 5, 6, 8, 9};
    for (int k = 0; k < 8; ++k) {
        const int c = codeOf(text[at[k]]);
        if (c < '0' || c > '9')
            return {};
        parts[k] = c - '0';
    }
    return QDate(parts[0] * 1000 + parts[1] * 100 + parts[2] * 10 + parts[3], parts[4] * 10 + parts[5],
                 parts[6] * 10 + parts[7]);
}

// The date yyyy-MM-dd that text begins with. The common stored form is read directly:
// QDate::fromString's general parser costs more than all the rest of reading a list
// with a date column. Any other form goes to that parser, so the result is the same.
QDate leadingDate(QStringView text)
{
    const QDate strict = strictLeadingDate(text);
    if (strict.isValid())
        return strict;
    return QDate::fromString(text.left(10).toString(), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

namespace FieldValue {

FieldKind kindOf(const QString &declared)
{
    const QString t = declared.toUpper();
    if (t.isEmpty())
        return FieldKind::Unknown;
    if (t.contains(QLatin1String("DATETEXT")))
        return FieldKind::Date;
    if (t.contains(QLatin1String("BOOL")))
        return FieldKind::Boolean;
    if (t.contains(QLatin1String("CURRENCY")))
        return FieldKind::Currency;
    if (t.contains(QLatin1String("LONGTEXT")))
        return FieldKind::Memo;
    if (t.contains(QLatin1String("INT")))
        return FieldKind::Integer;
    if (t.contains(QLatin1String("DOUB")) || t.contains(QLatin1String("REAL"))
        || t.contains(QLatin1String("FLOA")))
        return FieldKind::Double;
    return FieldKind::Text;
}

bool same(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

QVariant fromEngine(const Statement &statement, int column)
{
    switch (statement.columnType(column)) {
    case Statement::ColumnType::Null:
        return {};
    case Statement::ColumnType::Integer:
        return qlonglong(statement.columnInt64(column));
    case Statement::ColumnType::Float:
        return statement.columnDouble(column);
    default: {
        const QByteArrayView text = statement.textBytes(column);
        return QString::fromUtf8(text.data(), text.size());
    }
    }
}

QVariant typed(FieldKind kind, const QVariant &raw)
{
    if (raw.isNull())
        return raw;
    switch (kind) {
    case FieldKind::Boolean:
        return raw.toLongLong() != 0;
    case FieldKind::Date: {
        const QString text = raw.toString();
        const QDate date = leadingDate(QStringView(text));
        return date.isValid() ? QVariant(date) : raw;
    }
    case FieldKind::Double:
    case FieldKind::Currency:
        return raw.typeId() == QMetaType::QString ? raw : QVariant(raw.toDouble());
    case FieldKind::Text:
    case FieldKind::Memo:
        return raw.toString();
    default:
        return raw;
    }
}

QVariant coerced(const FieldDef &def, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    const bool isText = value.typeId() == QMetaType::QString;
    const QString text = isText ? value.toString().trimmed() : QString();
    if (isText && text.isEmpty() && def.kind != FieldKind::Text && def.kind != FieldKind::Memo
        && def.kind != FieldKind::Unknown)
        return {};
    bool ok = true;
    switch (def.kind) {
    case FieldKind::Integer: {
        const qlonglong v = isText ? text.toLongLong(&ok) : value.toLongLong(&ok);
        if (!ok)
            throw DbError(QStringLiteral("'%1' 不是字段 %2 的有效整数").arg(value.toString(), def.name));
        return v;
    }
    case FieldKind::Double:
    case FieldKind::Currency: {
        double v = isText ? text.toDouble(&ok) : value.toDouble(&ok);
        if (!ok)
            throw DbError(QStringLiteral("'%1' 不是字段 %2 的有效数值").arg(value.toString(), def.name));
        return def.kind == FieldKind::Currency ? roundCurrency(v) : v;
    }
    case FieldKind::Date: {
        if (value.typeId() == QMetaType::QDate)
            return value;
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date();
        const QDate d = QDate::fromString(SqlDialect::normalizeDate(value.toString()).left(10),
                                          QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            throw DbError(QStringLiteral("'%1' 不是字段 %2 的有效日期").arg(value.toString(), def.name));
        return d;
    }
    case FieldKind::Boolean:
        if (isText)
            return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1")
                   || text == QLatin1String("-1");
        return value.toBool();
    case FieldKind::Text:
    case FieldKind::Memo: {
        // An empty text is stored as no value, as the desktop database did, so that
        // "like '%%'" passes over it.
        const QString s = value.toString();
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    default:
        return value;
    }
}

bool startsWithDate(QByteArrayView text)
{
    return strictLeadingDate(text).isValid();
}

} // namespace FieldValue
