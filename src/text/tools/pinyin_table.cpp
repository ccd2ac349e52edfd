// Build-time generator of the pinyin table: reads the Mandarin readings of the Unihan
// database (Unihan_Readings.txt.bz2 of Debian's unicode-data) and writes a C++ source with
// the toneless readings of every Han character that has any, in the compact form
// text/PinyinTableData.h declares.
//
// Usage: kehu-pinyin-table <bzip2> <Unihan_Readings.txt.bz2> <output.cpp>
//
// Unihan rather than ICU's Han-Latin transliterator: ICU gives one reading per character,
// and the wrong one for common place names (长沙 "zhang sha", 厦门 "sha men"), and it
// costs about 60 µs per name, too slow to key a million names.
#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

constexpr int MaxReadings = 3;

// The code-point blocks looked up through a direct index; every other character with
// readings goes into a sorted list.
struct Block { char32_t first, last; };
constexpr Block DirectBlocks[] = {{0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}};

// The fields of one character that the table uses, each as Unihan writes its values.
struct Fields {
    QString mandarin, tghz2013, hanyuPinyin, xhc1983;
};

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "kehu-pinyin-table: %s\n", qPrintable(message));
    std::exit(1);
}

QByteArray decompressed(const QString &bzip2, const QString &path)
{
    QProcess process;
    process.start(bzip2, {QStringLiteral("-dc"), path});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(QStringLiteral("%1 -dc %2 failed: %3").arg(bzip2, path, QString::fromLocal8Bit(process.readAllStandardError())));
    return process.readAllStandardOutput();
}

// "U+957F\tkTGHZ2013\t038.110:cháng 466.110:zhǎng" lines, by code point.
std::map<char32_t, Fields> readFields(const QByteArray &text)
{
    std::map<char32_t, Fields> fields;
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith("U+"))
            continue;
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() < 3)
            continue;
        bool ok = false;
        const char32_t codePoint = parts[0].mid(2).toUInt(&ok, 16);
        if (!ok)
            fail(QStringLiteral("bad code point in: %1").arg(QString::fromUtf8(line)));
        const QString value = QString::fromUtf8(parts[2]).trimmed();
        const QByteArray &field = parts[1];
        if (field == "kMandarin")
            fields[codePoint].mandarin = value;
        else if (field == "kTGHZ2013")
            fields[codePoint].tghz2013 = value;
        else if (field == "kHanyuPinyin")
            fields[codePoint].hanyuPinyin = value;
        else if (field == "kXHC1983")
            fields[codePoint].xhc1983 = value;
    }
    return fields;
}

// The readings of a dictionary field: "loc[,loc]:reading[,reading] …", in order.
QStringList dictionaryReadings(const QString &value)
{
    QStringList readings;
    for (const QString &entry : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        readings += entry.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    return readings;
}

// "lǚ" -> "lv", "zhǎng" -> "zhang", "ê̄" -> "e": tone marks and other diacritics go, ü is
// written v as Chinese input methods write it.
QByteArray toneless(const QString &reading)
{
    const QString decomposed = reading.normalized(QString::NormalizationForm_D);
    QByteArray out;
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        if (c == QLatin1Char('u') && i + 1 < decomposed.size() && decomposed.at(i + 1) == QChar(0x0308)) {
            out += 'v';
            ++i;
        } else if (c.isMark()) {
            continue;
        } else if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            out += char(c.unicode());
        } else {
            fail(QStringLiteral("unexpected letter %1 in reading %2").arg(c).arg(reading));
        }
    }
    if (out.isEmpty() || out.size() > 6)
        fail(QStringLiteral("unexpected reading %1").arg(reading));
    return out;
}

// The readings of one character, primary first: the customary reading (kMandarin; its first
// value is the mainland one), then the standard dictionary's (kTGHZ2013, which lists the
// standard polyphones such as 长 cháng/zhǎng); where neither is given, the first reading of
// the large dictionaries. Toneless, without repeats, at most three.
QList<QByteArray> readingsOf(const Fields &fields)
{
    QStringList candidates;
    if (!fields.mandarin.isEmpty())
        candidates += fields.mandarin.split(QLatin1Char(' '), Qt::SkipEmptyParts).first();
    candidates += dictionaryReadings(fields.tghz2013);
    if (candidates.isEmpty()) {
        const QStringList fallback = dictionaryReadings(fields.hanyuPinyin.isEmpty() ? fields.xhc1983 : fields.hanyuPinyin);
        if (!fallback.isEmpty())
            candidates += fallback.first();
    }
    QList<QByteArray> readings;
    for (const QString &candidate : candidates) {
        const QByteArray reading = toneless(candidate);
        if (!readings.contains(reading) && readings.size() < MaxReadings)
            readings += reading;
    }
    return readings;
}

// Interns syllables and reading sets; index 0 of both is "none".
class Pools
{
public:
    Pools() { m_syllables += QByteArray(); m_sets.push_back({0, 0, 0}); }

    int setOf(const QList<QByteArray> &readings)
    {
        std::array<int, MaxReadings> set = {0, 0, 0};
        for (int i = 0; i < readings.size(); ++i)
            set[size_t(i)] = syllableOf(readings.at(i));
        const auto found = m_setIndex.find(set);
        if (found != m_setIndex.end())
            return found->second;
        const int index = int(m_sets.size());
        m_sets.push_back(set);
        m_setIndex.emplace(set, index);
        if (index > 0xFFFF)
            fail(QStringLiteral("more reading sets than a 16-bit index holds"));
        return index;
    }

    const QList<QByteArray> &syllables() const { return m_syllables; }
    const std::vector<std::array<int, MaxReadings>> &sets() const { return m_sets; }

private:
    int syllableOf(const QByteArray &syllable)
    {
        const auto found = m_syllableIndex.constFind(syllable);
        if (found != m_syllableIndex.constEnd())
            return *found;
        m_syllables += syllable;
        return m_syllableIndex[syllable] = int(m_syllables.size() - 1);
    }

    QList<QByteArray> m_syllables;
    QHash<QByteArray, int> m_syllableIndex;
    std::vector<std::array<int, MaxReadings>> m_sets;
    std::map<std::array<int, MaxReadings>, int> m_setIndex;
};

// The reading set of every character with readings. A compatibility ideograph (豈 U+F900)
// that Unihan gives none reads as the unified ideograph it stands for.
std::map<char32_t, int> setsByCodePoint(const std::map<char32_t, Fields> &fields, Pools &pools)
{
    std::map<char32_t, int> sets;
    for (const auto &[codePoint, characterFields] : fields) {
        const QList<QByteArray> readings = readingsOf(characterFields);
        if (!readings.isEmpty())
            sets[codePoint] = pools.setOf(readings);
    }
    const auto compatibility = [&](char32_t first, char32_t last) {
        for (char32_t c = first; c <= last; ++c) {
            if (sets.count(c))
                continue;
            const QString unified = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_C);
            const char32_t target = unified.toUcs4().value(0);
            if (unified.toUcs4().size() == 1 && target != c && sets.count(target))
                sets[c] = sets[target];
        }
    };
    compatibility(0xF900, 0xFAFF);
    compatibility(0x2F800, 0x2FA1F);
    return sets;
}

bool inDirectBlock(char32_t c)
{
    for (const Block &block : DirectBlocks)
        if (c >= block.first && c <= block.last)
            return true;
    return false;
}

// Writes numbers as a C++ initializer list, a few to a line.
template<typename Numbers>
void writeNumbers(QTextStream &out, const Numbers &numbers, bool hex = false)
{
    int column = 0;
    for (const auto number : numbers) {
        out << (hex ? QStringLiteral("0x%1,").arg(qulonglong(number), 0, 16) : QStringLiteral("%1,").arg(qulonglong(number)));
        out << (++column % 16 == 0 ? "\n" : "");
    }
    out << "\n";
}

void writeTable(QTextStream &out, const Pools &pools, const std::map<char32_t, int> &sets)
{
    out << "// Generated at build time by kehu-pinyin-table from Unihan_Readings.txt. Do not edit.\n"
           "#include \"text/PinyinTableData.h\"\n\n"
           "namespace PinyinTable::Data {\n\n";

    out << "const Syllable syllables[] = {\n";
    for (const QByteArray &syllable : pools.syllables())
        out << "{\"" << syllable << "\"," << syllable.size() << "},\n";
    out << "};\n\n";

    out << "const ReadingSet readingSets[] = {\n";
    for (const auto &set : pools.sets())
        out << "{{" << set[0] << "," << set[1] << "," << set[2] << "}},\n";
    out << "};\n\n";

    std::vector<int> direct;
    out << "const DirectBlock directBlocks[] = {\n";
    for (const Block &block : DirectBlocks) {
        out << QStringLiteral("{0x%1, 0x%2, %3},\n").arg(quint32(block.first), 0, 16).arg(quint32(block.last), 0, 16).arg(direct.size());
        for (char32_t c = block.first; c <= block.last; ++c) {
            const auto found = sets.find(c);
            direct.push_back(found == sets.end() ? 0 : found->second);
        }
    }
    out << "};\n"
        << "const std::size_t directBlockCount = " << std::size(DirectBlocks) << ";\n\n";
    out << "const std::uint16_t directSets[] = {\n";
    writeNumbers(out, direct);
    out << "};\n\n";

    std::vector<char32_t> otherCodePoints;
    std::vector<int> otherSets;
    for (const auto &[codePoint, set] : sets)
        if (!inDirectBlock(codePoint)) {
            otherCodePoints.push_back(codePoint);
            otherSets.push_back(set);
        }
    out << "const char32_t otherCodePoints[] = {\n";
    writeNumbers(out, otherCodePoints, true);
    out << "};\n"
        << "const std::uint16_t otherSets[] = {\n";
    writeNumbers(out, otherSets);
    out << "};\n"
        << "const std::size_t otherCount = " << otherCodePoints.size() << ";\n\n"
        << "} // namespace PinyinTable::Data\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        fail(QStringLiteral("usage: kehu-pinyin-table <bzip2> <Unihan_Readings.txt.bz2> <output.cpp>"));

    const std::map<char32_t, Fields> fields = readFields(decompressed(args.at(1), args.at(2)));
    Pools pools;
    const std::map<char32_t, int> sets = setsByCodePoint(fields, pools);
    if (sets.size() < 20000)
        fail(QStringLiteral("only %1 characters with readings: not the Unihan readings file?").arg(sets.size()));

    QSaveFile file(args.at(3));
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write %1").arg(args.at(3)));
    QTextStream out(&file);
    writeTable(out, pools, sets);
    out.flush();
    if (!file.commit())
        fail(QStringLiteral("cannot write %1").arg(args.at(3)));
    std::printf("pinyin table: %zu characters, %lld syllables, %zu reading sets\n", sets.size(),
                qlonglong(pools.syllables().size()), pools.sets().size());
    return 0;
}
