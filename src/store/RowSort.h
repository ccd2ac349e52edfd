#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <vector>

class Dataset;

// The in-memory order of a dataset's rows by some of its fields: text by the Chinese
// collation (pinyin order) without regard to case, numbers as numbers, empty values first.
namespace RowSort {

using Keys = QList<QPair<int, bool>>; // field, descending

// The keys of a sort text such as "  Company DESC , City"; throws DbError for a field the
// dataset lacks.
Keys parse(const QString &sortText, const Dataset &dataset);
// The dataset's rows in sorted order, as their present positions; rows that compare
// equal keep their order.
std::vector<size_t> order(const Dataset &dataset, const Keys &keys);

} // namespace RowSort
