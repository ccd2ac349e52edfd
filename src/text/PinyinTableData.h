#pragma once

#include <cstddef>
#include <cstdint>

// The Mandarin readings of Han characters as the build generates them from the Unihan
// database (kehu-pinyin-table, src/text/tools/pinyin_table.cpp). Each character points to a
// set of up to three toneless readings; the sets and syllables are pooled, so the table
// costs two bytes per character of the main CJK blocks.
namespace PinyinTable::Data {

// A toneless syllable, lower case a–z, ü written v ("zhuang", "lv").
struct Syllable {
    char text[7];
    std::uint8_t length;
};

// Up to three readings as indexes into syllables, the primary reading first; 0 ends the list.
struct ReadingSet {
    std::uint16_t syllable[3];
};

// A block of code points indexed directly: directSets[offset + (c - first)].
struct DirectBlock {
    char32_t first, last;
    std::uint32_t offset;
};

extern const Syllable syllables[];      // [0] is empty
extern const ReadingSet readingSets[];  // [0] is "no readings"
extern const DirectBlock directBlocks[];
extern const std::size_t directBlockCount;
extern const std::uint16_t directSets[];
// Characters outside the direct blocks, by ascending code point, with their reading sets.
extern const char32_t otherCodePoints[];
extern const std::uint16_t otherSets[];
extern const std::size_t otherCount;

} // namespace PinyinTable::Data
