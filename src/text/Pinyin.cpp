#include "text/Pinyin.h"
#include "text/PinyinTable.h"

#include <QVarLengthArray>

#include <cstring>

using PinyinTable::Data::ReadingSet;

namespace {

// A key holds at most this many variants: the primary full and initials variants, the
// pair in which every polyphone takes its first alternate reading, then pairs for single
// alternate readings. Unihan's first reading is not always the one a place name is read
// with (重 zhòng, 长 zhǎng), and 重庆长江 needs both read otherwise at once: the all-alternate
// pair covers that. Other mixes of readings in one keyword are not covered.
constexpr int MaxVariants = 8;
// add()'s alternateAt for "every polyphone its first alternate".
constexpr qsizetype EveryAlternate = -2;

// Full-width ASCII forms (Ａ U+FF21, １ U+FF11, ＇ U+FF07) as their half-width letters. By
// hand rather than through NFKC, which would allocate a normalised copy of every name.
char32_t halfWidth(char32_t c)
{
    return c >= 0xFF01 && c <= 0xFF5E ? c - 0xFEE0 : c;
}

// The lower-case ASCII letter or digit a character stands for, or 0.
char letterOrDigit(char32_t c)
{
    c = halfWidth(c);
    if (c >= 'A' && c <= 'Z')
        return char(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return char(c);
    return 0;
}

// One character of a name that counts in its key: a Han character with its readings, or a
// Latin letter or digit.
struct KeyChar {
    const ReadingSet *readings; // nullptr for a letter or digit
    char letter;
};

using KeyChars = QVarLengthArray<KeyChar, 32>;

KeyChars keyCharsOf(QStringView name)
{
    KeyChars chars;
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = name[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < size && name[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), name[++i].unicode());
        if (const char letter = letterOrDigit(c))
            chars.append({nullptr, letter});
        else if (const ReadingSet *readings = PinyinTable::readingsOf(c))
            chars.append({readings, 0});
    }
    return chars;
}

// Writes the variants of a key into one Latin-1 buffer, dropping a variant equal to one
// already written.
class KeyWriter
{
public:
    explicit KeyWriter(const KeyChars &chars) : m_chars(chars) {}

    // Adds the variant in which the character at `alternateAt` takes reading `reading`
    // (-1: every character its primary reading; EveryAlternate: every polyphone its first
    // alternate); `initials` keeps the first letters only.
    // Initials of zh, ch and sh syllables are the single letters z, c and s, as clerks type
    // them (长沙 cs, 上海 sh).
    void add(qsizetype alternateAt, int reading, bool initials)
    {
        const qsizetype start = m_text.size() + (m_text.isEmpty() ? 0 : 1);
        if (!m_text.isEmpty())
            m_text.append(' ');
        for (qsizetype i = 0; i < m_chars.size(); ++i) {
            const KeyChar &c = m_chars[i];
            if (!c.readings) {
                m_text.append(c.letter);
                continue;
            }
            const int which = alternateAt == EveryAlternate ? (PinyinTable::readingCount(*c.readings) > 1 ? 1 : 0)
                                                            : (i == alternateAt ? reading : 0);
            const QLatin1StringView syllable = PinyinTable::reading(*c.readings, which);
            m_text.append(syllable.data(), initials ? 1 : syllable.size());
        }
        const qsizetype length = m_text.size() - start;
        if (isRepeat(start, length))
            m_text.resize(start == 0 ? 0 : start - 1);
        else
            m_variants.append({start, length});
    }

    int variantCount() const { return int(m_variants.size()); }
    QString text() const { return QString::fromLatin1(m_text.constData(), m_text.size()); }

private:
    struct Span {
        qsizetype start, length;
    };

    bool isRepeat(qsizetype start, qsizetype length) const
    {
        for (const Span &span : m_variants)
            if (span.length == length && std::memcmp(m_text.constData() + span.start, m_text.constData() + start, size_t(length)) == 0)
                return true;
        return false;
    }

    const KeyChars &m_chars;
    QVarLengthArray<char, 512> m_text;
    QVarLengthArray<Span, MaxVariants> m_variants;
};

} // namespace

QString Pinyin::searchKey(QStringView name)
{
    const KeyChars chars = keyCharsOf(name);
    if (chars.isEmpty())
        return {};
    KeyWriter key(chars);
    key.add(-1, 0, false);
    key.add(-1, 0, true);
    key.add(EveryAlternate, 1, false);
    key.add(EveryAlternate, 1, true);
    for (qsizetype i = 0; i < chars.size(); ++i) {
        if (!chars[i].readings)
            continue;
        const int readings = PinyinTable::readingCount(*chars[i].readings);
        for (int reading = 1; reading < readings; ++reading)
            for (const bool initials : {false, true}) {
                if (key.variantCount() >= MaxVariants)
                    return key.text();
                key.add(i, reading, initials);
            }
    }
    return key.text();
}

bool Pinyin::isPinyinKeyword(QStringView keyword)
{
    bool hasLetter = false;
    for (const QChar c : keyword.trimmed()) {
        const char letter = letterOrDigit(c.unicode());
        if (letter >= 'a' && letter <= 'z')
            hasLetter = true;
        else if (!letter && !c.isSpace() && halfWidth(c.unicode()) != U'\'')
            return false;
    }
    return hasLetter;
}

QString Pinyin::keywordForKey(QStringView keyword)
{
    QString key;
    key.reserve(keyword.size());
    for (const QChar c : keyword)
        if (const char letter = letterOrDigit(c.unicode()))
            key.append(QLatin1Char(letter));
    return key;
}
