/*
 * Sorts a dataset's rows in memory by a list of (field, descending) keys read from a sort text.
 * parse turns the text into field indexes; order takes each key's column out of the dataset once
 * as a SortColumn, then stable-sorts a vector of row positions by comparing those columns in key
 * order. A column compares by collation rank if it holds only strings and nulls, as doubles if it
 * holds only numbers and nulls, and by QVariant otherwise. textRanks makes one collation key per
 * distinct text, so no collation key is built during the sort itself.
 */
#include "RowSort.h"
#include "Dataset.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <algorithm>

namespace {

// One key's values, taken out of the rows once before sorting. Text compares by the rank
// of its collation key among the column's distinct texts, numbers as doubles: no QVariant
// and no collation key is compared per comparison.
struct SortColumn
{
    // Kept only for columns that are neither text nor numeric; takeColumn empties it otherwise, so
    // compare reads it only on its last path.
    std::vector<QVariant> values;
    std::vector<int> ranks; // text: equal ranks for texts the collation holds equal
    std::vector<double> numbers;
    std::vector<bool> nulls;
    bool text = false;
    bool numeric = true;
    bool descending = false;

    int compare(size_t a, size_t b) const
    {
        // Nulls are tested first: a null is less than any value, and two nulls are equal. For
        // example, nullA true and nullB false gives 0 - 1 = -1, so with an ascending key nulls
        // come first and with a descending one they come last.
        const bool nullA = nulls[a], nullB = nulls[b];
        if (nullA || nullB)
            return int(!nullA) - int(!nullB);
        if (text)
            return ranks[a] < ranks[b] ? -1 : ranks[a] > ranks[b] ? 1 : 0;
        if (numeric)
            return numbers[a] < numbers[b] ? -1 : numbers[a] > numbers[b] ? 1 : 0;
        // Results that are unordered count as equal, and the stable sort then keeps those rows in
        // their present order.
        const QPartialOrdering o = QVariant::compare(values[a], values[b]);
        return o == QPartialOrdering::Less ? -1 : o == QPartialOrdering::Greater ? 1 : 0;
    }
};

// Each row's rank among the distinct texts: a column repeats its texts (a customer on
// every line of its bills), so each distinct text gets its collation key once.
std::vector<int> textRanks(const std::vector<QVariant> &values, const std::vector<bool> &nulls, const QCollator &collator)
{
    // The first pass maps each non-null row to the index of its distinct text. Null rows keep 0 in
    // rowText, which is never read for them.
    QHash<QString, int> distinct;
    std::vector<int> rowText(values.size(), 0);
    std::vector<QString> texts;
    for (size_t i = 0; i < values.size(); ++i) {
        if (nulls[i])
            continue;
        const QString text = values[i].toString();
        const auto found = distinct.constFind(text);
        if (found != distinct.cend()) {
            rowText[i] = *found;
            continue;
        }
        rowText[i] = int(texts.size());
        distinct.insert(text, int(texts.size()));
        texts.push_back(text);
    }
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const QString &text : texts)
        keys.push_back(collator.sortKey(text));
    std::vector<int> byKey(texts.size());
    for (size_t i = 0; i < byKey.size(); ++i)
        byKey[i] = int(i);
    // This sorts text indexes by collation key rather than sorting the texts themselves, so each
    // key is compared without being rebuilt.
    std::sort(byKey.begin(), byKey.end(), [&keys](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    std::vector<int> rankOfText(texts.size());
    int rank = 0;
    for (size_t i = 0; i < byKey.size(); ++i) {
        // The rank only steps up where neighbouring keys differ, so ranks are dense and texts the
        // collator holds equal share one. For example, with case ignored, "abc", "Abc" and "b" get
        // ranks 0, 0 and 1.
        if (i > 0 && keys[size_t(byKey[i - 1])].compare(keys[size_t(byKey[i])]) != 0)
            ++rank;
        rankOfText[size_t(byKey[i])] = rank;
    }
    std::vector<int> ranks(values.size(), 0);
    for (size_t i = 0; i < values.size(); ++i)
        if (!nulls[i])
            ranks[i] = rankOfText[size_t(rowText[i])];
    return ranks;
}

SortColumn takeColumn(const Dataset &dataset, int field, bool descending, const QCollator &collator)
{
    const size_t rows = size_t(dataset.recordCount());
    SortColumn column;
    column.descending = descending;
    const FieldKind kind = dataset.fieldDef(field).kind;
    // Only these field kinds can start as text. A column of any other kind stays non-text, because
    // the test below can only clear the flag.
    column.text = kind == FieldKind::Text || kind == FieldKind::Memo || kind == FieldKind::Unknown;
    column.values.reserve(rows);
    column.nulls.reserve(rows);
    for (size_t i = 0; i < rows; ++i) {
        QVariant v = dataset.value(int(i), field);
        // One non-null value that is not a string ends text comparison, so a Text field holding a
        // number falls back to numeric or QVariant comparison.
        if (v.typeId() != QMetaType::QString)
            column.text = column.text && v.isNull();
        const int type = v.typeId();
        column.numeric = column.numeric
                         && (v.isNull() || type == QMetaType::Double || type == QMetaType::LongLong
                             || type == QMetaType::Int);
        column.nulls.push_back(v.isNull());
        column.values.push_back(std::move(v));
    }
    // The text test comes first because a text column of nulls and strings may not pass the
    // numeric test, while a column of nulls alone passes both. The QVariants are freed once ranks
    // or doubles have been taken from them.
    if (column.text) {
        column.numeric = false;
        column.ranks = textRanks(column.values, column.nulls, collator);
        column.values = {};
    } else if (column.numeric) {
        column.numbers.reserve(rows);
        for (const QVariant &v : column.values)
            column.numbers.push_back(v.toDouble());
        column.values = {};
    }
    return column;
}

} // namespace

namespace RowSort {

// Commas separate keys and empty parts are skipped. A last word of "asc" or "desc", in any case,
// sets the order only when the part has more than one word, so a lone "desc" is a field name. Any
// other last word is put back, so names with spaces stay whole. For example, "  Company DESC ,
// City" gives Company descending, then City ascending.
Keys parse(const QString &sortText, const Dataset &dataset)
{
    Keys keys;
    for (const QString &part : sortText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QStringList words = part.simplified().split(QLatin1Char(' '));
        bool descending = false;
        if (words.size() > 1) {
            const QString order = words.takeLast().toLower();
            descending = order == QLatin1String("desc");
            if (!descending && order != QLatin1String("asc"))
                words.append(order);
        }
        // A part of blanks alone simplifies to an empty string, and split then yields one empty
        // word.
        if (words.isEmpty() || words.first().isEmpty())
            continue;
        QString name = words.join(QLatin1Char(' '));
        // Brackets around a name are dropped before the field lookup.
        if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
            name = name.mid(1, name.size() - 2);
        keys.append({dataset.checkedFieldIndex(name), descending});
    }
    return keys;
}

std::vector<size_t> order(const Dataset &dataset, const Keys &keys)
{
    std::vector<size_t> order(size_t(dataset.recordCount()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<SortColumn> columns;
    for (const auto &[field, descending] : keys)
        columns.push_back(takeColumn(dataset, field, descending, collator));
    // The first key that differs decides the order, and descending flips only a nonzero result.
    // Returning false when all keys tie keeps the ordering strict.
    std::stable_sort(order.begin(), order.end(), [&columns](size_t a, size_t b) {
        for (const SortColumn &c : columns) {
            const int cmp = c.compare(a, b);
            if (cmp != 0)
                return c.descending ? cmp > 0 : cmp < 0;
        }
        return false;
    });
    return order;
}

} // namespace RowSort
