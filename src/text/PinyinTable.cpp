/*
 * Maps a Han code point to its pooled reading set, first through a direct index into directSets
 * for the main blocks, then by binary search of the sorted otherCodePoints, and reads syllable
 * texts from that set.
 */
#include "text/PinyinTable.h"

#include <algorithm>

using namespace PinyinTable::Data;

const ReadingSet *PinyinTable::readingsOf(char32_t codePoint)
{
    std::uint16_t set = 0;
    bool direct = false;
    for (std::size_t b = 0; b < directBlockCount && !direct; ++b) {
        const DirectBlock &block = directBlocks[b];
        if (codePoint >= block.first && codePoint <= block.last) {
            set = directSets[block.offset + (codePoint - block.first)];
            direct = true;
        }
    }
    // Code points below the smallest listed one, such as all ASCII, skip the search.
    if (!direct && otherCount > 0 && codePoint >= otherCodePoints[0]) {
        const char32_t *end = otherCodePoints + otherCount;
        const char32_t *found = std::lower_bound(otherCodePoints, end, codePoint);
        if (found != end && *found == codePoint)
            set = otherSets[found - otherCodePoints];
    }
    // Set 0 means no readings, so an unlisted character and one mapped to 0 both give nullptr.
    return set == 0 ? nullptr : &readingSets[set];
}

int PinyinTable::readingCount(const ReadingSet &set)
{
    int count = 0;
    // Zero ends the list early; three readings fill the array with no terminator, hence the bound.
    while (count < 3 && set.syllable[count] != 0)
        ++count;
    return count;
}

QLatin1StringView PinyinTable::reading(const ReadingSet &set, int index)
{
    const Syllable &syllable = syllables[set.syllable[index]];
    return QLatin1StringView(syllable.text, syllable.length);
}
