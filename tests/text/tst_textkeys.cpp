/*
 * Tests the text keys used for customer search and duplicate checks. The Pinyin tests cover
 * turning a name into a search key and folding a clerk's keyword. The DuplicateKeys tests cover
 * reducing company names, person names, phone numbers and e-mail addresses to comparable keys.
 * Each `_data` slot adds rows whose values are streamed in the order of its `addColumn` calls, and
 * the matching slot fetches them by the same names. Two tests are exhaustive: one walks every
 * Unicode code point, and one reads the Unihan readings file through an external decompressor.
 */
#include "text/DuplicateKeys.h"
#include "text/Pinyin.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// QtTest runs each private slot in turn; a slot with a `_data` partner runs once per row.
class TestTextKeys : public QObject
{
    Q_OBJECT
private slots:
    void keywordFindsName_data();
    void keywordFindsName();
    void searchKey_data();
    void searchKey();
    void polyphonesKeepTheKeyShort();
    void everyCharacterKeysToLettersAndDigits();
    void everyHanWithAReadingHasAKey();
    void isPinyinKeyword_data();
    void isPinyinKeyword();
    void keywordForKey_data();
    void keywordForKey();
    void companyKey_data();
    void companyKey();
    void personKey_data();
    void personKey();
    void phoneKey_data();
    void phoneKey();
    void emailKey_data();
    void emailKey();
};

// A clerk's keyword against a stored name, as the customer search compares them.
void TestTextKeys::keywordFindsName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("found");
    const QString huaxin = QStringLiteral("北京华信科技有限公司");
    QTest::newRow("initials") << huaxin << "bjhx" << true;
    QTest::newRow("initials of the whole name") << huaxin << "bjhxkjyxgs" << true;
    QTest::newRow("full syllables") << huaxin << "beijinghuaxin" << true;
    QTest::newRow("inside the name") << huaxin << "huaxin" << true;
    QTest::newRow("upper case and blanks") << huaxin << "Hua Xin" << true;
    QTest::newRow("full-width keyword") << huaxin << "ＢＪＨＸ" << true;
    QTest::newRow("other name") << huaxin << "shanghai" << false;
    // The key of 北京 is "beijing bj", so "gbj" could match only by joining the g ending the first
    // variant to the "bj" after the blank; the blank between variants prevents this.
    QTest::newRow("not across two variants") << QStringLiteral("北京") << "gbj" << false;
    // The key does not wrap around, so a keyword starting at the end of the name and continuing
    // from its start is not found.
    QTest::newRow("not from the end round to the start") << huaxin << "gongsibeijing" << false;
    QTest::newRow("Latin letters with initials") << QStringLiteral("IBM中国") << "ibmzg" << true;
    QTest::newRow("Latin letters with syllables") << QStringLiteral("IBM中国") << "ibmzhongguo" << true;
    QTest::newRow("digit and brackets") << QStringLiteral("3M（中国）有限公司") << "3mzg" << true;
    QTest::newRow("digit and syllables") << QStringLiteral("3M（中国）有限公司") << "3mzhongguoyouxian" << true;
    QTest::newRow("full-width letter in the name") << QStringLiteral("Ａ公司") << "ags" << true;
    // 重 has two readings, and a match against either variant counts, in full syllables or
    // initials.
    QTest::newRow("重庆 chongqing") << QStringLiteral("重庆") << "chongqing" << true;
    QTest::newRow("重庆 zhongqing") << QStringLiteral("重庆") << "zhongqing" << true;
    QTest::newRow("重庆 cq") << QStringLiteral("重庆") << "cq" << true;
    QTest::newRow("重庆 zq") << QStringLiteral("重庆") << "zq" << true;
    QTest::newRow("长沙 changsha") << QStringLiteral("长沙") << "changsha" << true;
    QTest::newRow("长沙 cs") << QStringLiteral("长沙") << "cs" << true;
    QTest::newRow("厦门 xiamen") << QStringLiteral("厦门") << "xiamen" << true;
    QTest::newRow("厦门 xm") << QStringLiteral("厦门") << "xm" << true;
    QTest::newRow("银行 yinhang") << QStringLiteral("中国银行") << "yinhang" << true;
    QTest::newRow("银行 zgyh") << QStringLiteral("中国银行") << "zgyh" << true;
    QTest::newRow("zh initial is z") << QStringLiteral("中国") << "zg" << true;
    QTest::newRow("sh initial is s") << QStringLiteral("上海") << "sh" << true;
    QTest::newRow("ü as v") << QStringLiteral("吕女士") << "lvnv" << true;
    QTest::newRow("apostrophe between syllables") << QStringLiteral("西安") << "xi'an" << true;
}

void TestTextKeys::keywordFindsName()
{
    QFETCH(QString, name);
    QFETCH(QString, keyword);
    QFETCH(bool, found);
    // Every row's keyword must first pass isPinyinKeyword, so rejected keywords belong in
    // isPinyinKeyword_data, not here.
    QVERIFY(Pinyin::isPinyinKeyword(keyword));
    const QString key = Pinyin::searchKey(name);
    // Found means a plain substring test of the folded keyword against the whole key. For example,
    // "Hua Xin" folds to "huaxin", which lies inside the full-syllable variant.
    QCOMPARE(key.contains(Pinyin::keywordForKey(keyword)), found);
}

// Whole keys where their form matters: the order of the variants, what adds nothing.
void TestTextKeys::searchKey_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    // A name that yields no letters or digits gives an empty key, not a blank.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blanks and punctuation") << "  （）——！@#，。 " << "";
    QTest::newRow("kana and symbols") << "アイウ★々" << "";
    // When the initials variant would equal the full one, it is written once.
    QTest::newRow("Latin only, once") << "IBM" << "ibm";
    QTest::newRow("digits and punctuation") << "A-1 (2)" << "a12";
    // Variants are joined by single blanks: full syllables first, then initials.
    QTest::newRow("full syllables, then initials") << "北京" << "beijing bj";
    // Each alternate reading adds its own pair of variants after the customary pair.
    QTest::newRow("alternate reading of one character at a time")
        << "重庆" << "zhongqing zq chongqing cq";
    QTest::newRow("ü") << "吕" << "lv l";
    QTest::newRow("supplementary ideograph") << "\U00020000" << "he h";
    QTest::newRow("compatibility ideograph") << "\uF900" << "qi q";
    // Blanks inside the name vanish, and the Latin part is kept whole in both variants.
    QTest::newRow("blank between parts") << "华信 IBM" << "huaxinibm hxibm";
}

void TestTextKeys::searchKey()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QCOMPARE(Pinyin::searchKey(name), key);
}

// Every character has an alternate reading here: the key stops at eight variants and none
// repeats.
void TestTextKeys::polyphonesKeepTheKeyShort()
{
    // The key is split on single blanks; exactly 8 parts are required, and the set comparison
    // below fails if any part repeats.
    const QStringList variants = Pinyin::searchKey(QStringLiteral("长重行厦长重行厦")).split(QLatin1Char(' '));
    QCOMPARE(variants.size(), 8);
    QCOMPARE(QSet<QString>(variants.cbegin(), variants.cend()).size(), variants.size());
}

// Every code point, alone and between a letter and a Han character, gives a key of a–z, 0–9
// and single blanks between variants.
void TestTextKeys::everyCharacterKeysToLettersAndDigits()
{
    // The pattern accepts the empty key, or runs of a–z and 0–9 separated by single blanks, with
    // no leading or trailing blank.
    static const QRegularExpression keyForm(QStringLiteral("^([a-z0-9]+( [a-z0-9]+)*)?$"));
    // This covers all code points up to U+10FFFF; surrogates are skipped because they are not
    // characters on their own.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString alone = QString::fromUcs4(&c, 1);
        const QString key = Pinyin::searchKey(alone);
        if (!key.isEmpty() && !keyForm.match(key).hasMatch())
            QFAIL(qPrintable(QStringLiteral("U+%1 gives the key \"%2\"").arg(quint32(c), 4, 16, QLatin1Char('0')).arg(key)));
        // Wrapping the character between a letter and a Han character checks that it neither
        // breaks the joining of its neighbours nor leaves stray blanks.
        const QString between = Pinyin::searchKey(QStringLiteral("a") + alone + QStringLiteral("中"));
        if (!keyForm.match(between).hasMatch())
            QFAIL(qPrintable(QStringLiteral("a U+%1 中 gives the key \"%2\"").arg(quint32(c), 4, 16, QLatin1Char('0')).arg(between)));
    }
}

// Read from the Unihan file itself: each ideograph of the main block with a Mandarin reading
// has a key, beginning with the letter of its customary reading.
void TestTextKeys::everyHanWithAReadingHasAKey()
{
    QProcess bzip2;
    // The decompressor is run with -dc so that the readings file is written to standard output,
    // which is read once the process ends.
    bzip2.start(QStringLiteral(KEHU_BZIP2), {QStringLiteral("-dc"), QStringLiteral(KEHU_UNIHAN_READINGS)});
    // A timeout of -1 waits without limit.
    QVERIFY(bzip2.waitForFinished(-1));
    QCOMPARE(bzip2.exitCode(), 0);
    static const QRegularExpression readingLine(
        QStringLiteral("^U\\+([0-9A-F]{4,5})\\tk(Mandarin|TGHZ2013|HanyuPinyin|XHC1983)\\t(?:[^:\\n]*:)?(\\S+)"),
        QRegularExpression::MultilineOption);
    QMap<char32_t, QString> customary; // the first letter of kMandarin, where given
    auto lines = readingLine.globalMatch(QString::fromUtf8(bzip2.readAllStandardOutput()));
    while (lines.hasNext()) {
        const QRegularExpressionMatch line = lines.next();
        const char32_t c = line.captured(1).toUInt(nullptr, 16);
        // Only the main block U+4E00–U+9FFF is checked.
        if (c < 0x4E00 || c > 0x9FFF)
            continue;
        // NFD splits a toned vowel into its base letter and a combining mark, so left(1) gives the
        // plain letter: "ài" gives "a".
        const QString firstLetter = line.captured(3).normalized(QString::NormalizationForm_D).left(1);
        // kMandarin always sets the expected letter; other fields only register the character with
        // no expected letter. The result is therefore the same whatever order the lines come in.
        if (line.captured(2) == QLatin1String("kMandarin"))
            customary[c] = firstLetter;
        else if (!customary.contains(c))
            customary[c] = QString();
    }
    // This guards against an empty or unreadable file passing the loop below with nothing checked.
    QVERIFY(customary.size() > 20000);
    for (auto it = customary.cbegin(); it != customary.cend(); ++it) {
        const char32_t c = it.key();
        const QString key = Pinyin::searchKey(QString::fromUcs4(&c, 1));
        // The full-syllable variant comes first, so the key's first letter is that of the
        // customary reading.
        if (key.isEmpty() || (!it.value().isEmpty() && !key.startsWith(it.value())))
            QFAIL(qPrintable(QStringLiteral("U+%1 gives the key \"%2\", its reading begins with \"%3\"")
                                 .arg(quint32(c), 4, 16).arg(key, it.value())));
    }
}

void TestTextKeys::isPinyinKeyword_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("pinyin");
    QTest::newRow("initials") << "bjhx" << true;
    QTest::newRow("upper case, blanks around") << "  BJHX " << true;
    QTest::newRow("blanks between") << "bei jing" << true;
    // U+3000 counts as a blank, like an ASCII space.
    QTest::newRow("ideographic blank between") << "bei\u3000jing" << true;
    QTest::newRow("apostrophe") << "xi'an" << true;
    QTest::newRow("full-width apostrophe") << "xi＇an" << true;
    QTest::newRow("full-width letters") << "ｂｊｈｘ" << true;
    QTest::newRow("letters and digits") << "3m" << true;
    // Digits alone are rejected, although digits next to letters pass, as the "3m" row shows.
    QTest::newRow("digits only") << "123" << false;
    QTest::newRow("full-width digits only") << "１２３" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks only") << "   " << false;
    QTest::newRow("apostrophe only") << "'" << false;
    QTest::newRow("Chinese") << "北京" << false;
    QTest::newRow("letters and Chinese") << "bj北京" << false;
    QTest::newRow("percent") << "bj%" << false;
    QTest::newRow("underscore") << "b_j" << false;
    // Only letters, digits, blanks and apostrophes (in either width) are accepted, so a hyphen or
    // an accented letter rejects the keyword.
    QTest::newRow("hyphen") << "bei-jing" << false;
    QTest::newRow("accented letter") << "café" << false;
}

void TestTextKeys::isPinyinKeyword()
{
    QFETCH(QString, keyword);
    QFETCH(bool, pinyin);
    QCOMPARE(Pinyin::isPinyinKeyword(keyword), pinyin);
}

void TestTextKeys::keywordForKey_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("forKey");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("lower case") << "BJHX" << "bjhx";
    // Blanks and apostrophes are removed outright: " xi'an  shi " becomes "xianshi".
    QTest::newRow("blanks and apostrophes go") << " xi'an  shi " << "xianshi";
    // Full-width letters, digits, blank and apostrophe fold to ASCII before the same removals,
    // giving "bjhx1".
    QTest::newRow("full width folded") << "ｂｊ　ＨＸ＇１" << "bjhx1";
    // % and _ are dropped rather than passed on: "bj%_x" becomes "bjx".
    QTest::newRow("like wildcards never pass") << "bj%_x" << "bjx";
}

void TestTextKeys::keywordForKey()
{
    QFETCH(QString, keyword);
    QFETCH(QString, forKey);
    QCOMPARE(Pinyin::keywordForKey(keyword), forKey);
}

void TestTextKeys::companyKey_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("有限公司") << "北京华信科技有限公司" << "北京华信科技";
    // The longest legal form is removed whole, not just its trailing 公司.
    QTest::newRow("股份有限公司 whole") << "北京华信科技股份有限公司" << "北京华信科技";
    QTest::newRow("有限责任公司") << "北京华信科技有限责任公司" << "北京华信科技";
    QTest::newRow("公司") << "北京华信科技公司" << "北京华信科技";
    // Suffixes are stripped repeatedly: 有限公司 first, then the 集团 it leaves at the end.
    QTest::newRow("集团 then 有限公司") << "华信集团有限公司" << "华信";
    QTest::newRow("集团 only at the end") << "集团华信" << "集团华信";
    // Ordinary, ideographic and no-break blanks are all removed, wherever they are.
    QTest::newRow("blanks of every width") << " 北京 华信\u3000科技\u00A0有限公司 " << "北京华信科技";
    // Full-width brackets and letters fold to ASCII, and letters are lower-cased, while the Han
    // characters stay.
    QTest::newRow("full-width brackets and letters") << "ＩＢＭ（中国）有限公司" << "ibm(中国)";
    // 集团 inside brackets is not at the end once 有限公司 goes, so it stays.
    QTest::newRow("bracketed 集团 stays") << "华信（集团）有限公司" << "华信(集团)";
    // A name made only of legal forms reduces to the empty key.
    QTest::newRow("only a legal form") << "有限公司" << "";
    QTest::newRow("only legal forms") << "集团公司" << "";
}

void TestTextKeys::companyKey()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QCOMPARE(DuplicateKeys::companyKey(name), key);
}

void TestTextKeys::personKey_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blanks between") << "张 三" << "张三";
    QTest::newRow("ideographic blank") << "张\u3000三" << "张三";
    QTest::newRow("Latin name, any case and width") << "Ｊｏｈｎ Smith" << "johnsmith";
    // Person keys fold blanks, width and case but strip no company suffix.
    QTest::newRow("no suffix stripped") << "张公司" << "张公司";
}

void TestTextKeys::personKey()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QCOMPARE(DuplicateKeys::personKey(name), key);
}

void TestTextKeys::phoneKey_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("no digits") << "无" << "";
    // Five digits give no key, while seven are accepted below.
    QTest::newRow("too short") << "12345" << "";
    QTest::newRow("area code with dash") << "010-62345678" << "62345678";
    QTest::newRow("area code in brackets, blank inside") << "(010)6234 5678" << "62345678";
    // The country code 86 and the area code 10 are both dropped.
    QTest::newRow("international fixed line") << "+86 10 62345678" << "62345678";
    QTest::newRow("local number") << "62345678" << "62345678";
    QTest::newRow("seven-digit local number") << "6234567" << "6234567";
    QTest::newRow("four-digit area code") << "0571-8888 6666" << "88886666";
    QTest::newRow("02x area code") << "021-62345678" << "62345678";
    QTest::newRow("fixed line written in groups") << "010-6234-5678" << "62345678";
    QTest::newRow("international mobile") << "+86 138 0013 8000" << "13800138000";
    QTest::newRow("mobile") << "13800138000" << "13800138000";
    QTest::newRow("0086 mobile") << "0086-13800138000" << "13800138000";
    // A bare 86 is dropped when a mobile number follows it.
    QTest::newRow("bare 86 before a mobile") << "8613800138000" << "13800138000";
    QTest::newRow("mobile in groups") << "138-0013-8000" << "13800138000";
    QTest::newRow("mobile with trunk 0") << "013800138000" << "13800138000";
    QTest::newRow("full-width digits") << "１３８００１３８０００" << "13800138000";
    // An extension is cut whether it follows 转, "Ext." or a further dash.
    QTest::newRow("extension after 转") << "010-62345678转801" << "62345678";
    QTest::newRow("extension after ext") << "010-62345678 Ext. 801" << "62345678";
    QTest::newRow("extension after a dash") << "010-62345678-801" << "62345678";
    // A 400 number keeps its leading group, unlike an area code.
    QTest::newRow("service number kept whole") << "400-800-1234" << "4008001234";
}

void TestTextKeys::phoneKey()
{
    QFETCH(QString, phone);
    QFETCH(QString, key);
    QCOMPARE(DuplicateKeys::phoneKey(phone), key);
}

void TestTextKeys::emailKey_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("trimmed, lower case") << "  Zhang.San@Example.CN " << "zhang.san@example.cn";
    // An address without @ gives an empty key.
    QTest::newRow("no @") << "zhangsan.example.cn" << "";
}

void TestTextKeys::emailKey()
{
    QFETCH(QString, email);
    QFETCH(QString, key);
    QCOMPARE(DuplicateKeys::emailKey(email), key);
}

// This runs the tests without a GUI application; the moc include is needed because the Q_OBJECT
// class is declared in this file.
QTEST_GUILESS_MAIN(TestTextKeys)
#include "tst_textkeys.moc"
