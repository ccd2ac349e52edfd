#pragma once

#include "text/PinyinTableData.h"

#include <QLatin1StringView>

// Lookup in the generated pinyin table: O(1) for the main CJK blocks, a binary search for the
// rest, no allocation.
namespace PinyinTable {

// The reading set of a character, or nullptr when the table gives it no reading.
const Data::ReadingSet *readingsOf(char32_t codePoint);

// How many readings a set holds (1 to 3).
int readingCount(const Data::ReadingSet &set);

// The toneless text of reading `index` of a set ("zhang").
QLatin1StringView reading(const Data::ReadingSet &set, int index);

} // namespace PinyinTable
