#pragma once

#include <QString>
#include <QStringView>

// Pinyin search keys: a clerk types Latin letters to find 北京华信科技有限公司 by its
// initials (bjhx) or by whole syllables (beijinghuaxin, huaxin), in any case and anywhere in
// the name. The program stores searchKey(name) beside each name and matches it with
// `key like '%' || keywordForKey(keyword) || '%'` when isPinyinKeyword(keyword).
namespace Pinyin {

// The stored key of a name: variants separated by single spaces, each made only of a–z and
// 0–9. First the full syllables of the primary readings ("beijinghuaxinkejiyouxiangongsi"),
// then their initials ("bjhxkjyxgs"), then for characters with several readings a variant
// with one of them read otherwise (重庆: "zhongqing zq chongqing cq"). Latin letters and
// digits stand for themselves (full-width ones folded); anything else adds nothing. Empty
// when the name has no Han character with a reading and no letter or digit.
QString searchKey(QStringView name);

// Whether a keyword is searched in the pinyin keys: after trimming, it has a Latin letter
// and otherwise only Latin letters, digits, blanks and apostrophes (half- or full-width).
// A keyword with Chinese characters, or of digits only, is matched as plain text only.
bool isPinyinKeyword(QStringView keyword);

// The keyword as it is compared with a key: full-width folded, lower case, with blanks and
// apostrophes ("xi'an") removed. Only a–z and 0–9 remain, so the result never holds a
// like wildcard (% or _) and may go between the two % of a pattern as it is.
QString keywordForKey(QStringView keyword);

} // namespace Pinyin
