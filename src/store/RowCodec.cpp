/*
 * Packs row values into a compact byte string and reads single cells back out. Both packers write
 * each cell as a tag byte plus payload. packStatementRow takes its cells from a statement's
 * current row; pack takes them from QVariants. The packed row stores neither a cell count nor a
 * length. cell() therefore walks from the row start, skipping earlier cells, and the caller must
 * pass an index below the row's column count.
 */
#include "RowCodec.h"
#include "Connection.h"

#include <QDate>
#include <cstring>

namespace {

// Tags 0 to 3 are fixed; any tag of 4 or more is short text whose byte length is the tag minus 4.
enum CellTag : quint8 { TagNull = 0, TagInt = 1, TagDouble = 2, TagText = 3, TagShortText = 4 };
// 251, so the largest short-text tag (4 + 251) still fits in one byte.
constexpr int ShortTextMax = 255 - TagShortText;

// Low 7 bits first, with the high bit set on every byte but the last: 300 becomes 0xAC 0x02.
void putVarint(std::string &out, quint64 v)
{
    while (v >= 0x80) {
        out.push_back(char((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}

// Advances the caller's pointer past the varint, which is how skipCell and readCell step over it.
quint64 getVarint(const char *&p)
{
    quint64 v = 0;
    int shift = 0;
    for (;;) {
        const auto byte = quint8(*p++);
        v |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return v;
        shift += 7;
    }
}

// Interleaves signs so small magnitudes stay short: 0→0, -1→1, 1→2, -2→3.
quint64 zigzag(qint64 v) { return (quint64(v) << 1) ^ quint64(v >> 63); }
// Undoes zigzag: 3 gives 1 XOR -1, which is -2.
qint64 unzigzag(quint64 v) { return qint64(v >> 1) ^ -qint64(v & 1); }

void putInt(std::string &out, qint64 v)
{
    out.push_back(char(TagInt));
    putVarint(out, zigzag(v));
}

void putDouble(std::string &out, double v)
{
    out.push_back(char(TagDouble));
    // The double's raw bytes in host byte order, readable back only in the same process layout.
    out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

void putText(std::string &out, const char *text, int bytes)
{
    // A 10-byte text gets tag 14 followed by its bytes; a 300-byte text gets tag 3, the varint
    // 0xAC 0x02, then its bytes.
    if (bytes <= ShortTextMax) {
        out.push_back(char(TagShortText + bytes));
    } else {
        out.push_back(char(TagText));
        putVarint(out, quint64(bytes));
    }
    out.append(text, size_t(bytes));
}

// Points p past one cell.
void skipCell(const char *&p)
{
    const auto tag = quint8(*p++);
    switch (tag) {
    case TagNull:
        break;
    case TagInt:
        getVarint(p);
        break;
    case TagDouble:
        p += sizeof(double);
        break;
    case TagText: {
        const quint64 n = getVarint(p);
        p += n;
        break;
    }
    default:
        p += tag - TagShortText;
        break;
    }
}

QVariant readCell(const char *p)
{
    const auto tag = quint8(*p++);
    switch (tag) {
    case TagNull:
        return {};
    case TagInt:
        return qlonglong(unzigzag(getVarint(p)));
    case TagDouble: {
        double v;
        // Copied out because the payload sits at an arbitrary, possibly unaligned, offset.
        memcpy(&v, p, sizeof v);
        return v;
    }
    case TagText: {
        const quint64 n = getVarint(p);
        return QString::fromUtf8(p, qsizetype(n));
    }
    default:
        return QString::fromUtf8(p, tag - TagShortText);
    }
}

} // namespace

namespace RowCodec {

void packStatementRow(const Statement &statement, int columns, std::string &out)
{
    // Cleared first so one scratch string can be reused for every row.
    out.clear();
    for (int i = 0; i < columns; ++i) {
        switch (statement.columnType(i)) {
        case Statement::ColumnType::Null:
            out.push_back(char(TagNull));
            break;
        case Statement::ColumnType::Integer:
            putInt(out, statement.columnInt64(i));
            break;
        case Statement::ColumnType::Float:
            putDouble(out, statement.columnDouble(i));
            break;
        // Any other column type is stored as its text bytes and reads back as a QString.
        default: {
            const QByteArrayView text = statement.textBytes(i);
            putText(out, text.data(), int(text.size()));
        }
        }
    }
}

QByteArray pack(const QList<QVariant> &values, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        const QVariant &v = values.at(i);
        // Checked before the type, so a null integer or date packs as TagNull, not as 0 or empty
        // text.
        if (v.isNull()) {
            out.push_back(char(TagNull));
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
            // Yes/no packs as an integer, so cell() returns 1 or 0, not a bool.
            putInt(out, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
            putInt(out, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            putDouble(out, v.toDouble());
            break;
        default: {
            const QByteArray utf8 = v.typeId() == QMetaType::QDate
                                        ? v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8()
                                        : v.toString().toUtf8();
            putText(out, utf8.constData(), int(utf8.size()));
        }
        }
    }
    return QByteArray(out.data(), qsizetype(out.size()));
}

QVariant cell(const char *cells, int index)
{
    const char *p = cells;
    // Reading cell n costs n skips, since cells have varying widths.
    for (int i = 0; i < index; ++i)
        skipCell(p);
    return readCell(p);
}

} // namespace RowCodec
