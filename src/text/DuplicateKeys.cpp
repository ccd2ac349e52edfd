#include "text/DuplicateKeys.h"

#include <array>

namespace {

// NFKC folds full-width forms ("ＡＢＣ", "（）") to their ordinary ones; then every blank
// (U+3000 and the no-break space included) goes and the rest is lower-cased.
QString foldedWithoutBlanks(QStringView text)
{
    const QString folded = text.toString().normalized(QString::NormalizationForm_KC);
    QString out;
    out.reserve(folded.size());
    for (const QChar c : folded)
        if (!c.isSpace())
            out.append(c);
    return out.toLower();
}

// Legal forms that say nothing about which company it is, longest first so that
// 股份有限公司 goes whole rather than leaving 股份.
constexpr std::array<QStringView, 5> LegalForms = {u"股份有限公司", u"有限责任公司", u"有限公司", u"公司", u"集团"};

bool chopLegalForm(QString &name)
{
    for (const QStringView form : LegalForms)
        if (name.endsWith(form)) {
            name.chop(form.size());
            return true;
        }
    return false;
}

} // namespace

QString DuplicateKeys::companyKey(QStringView name)
{
    QString key = foldedWithoutBlanks(name);
    while (chopLegalForm(key)) {
    }
    return key;
}

QString DuplicateKeys::personKey(QStringView name)
{
    return foldedWithoutBlanks(name);
}

QString DuplicateKeys::emailKey(QStringView email)
{
    const QString key = email.trimmed().toString().toLower();
    return key.contains(QLatin1Char('@')) ? key : QString();
}

// Telephone numbers as written in China. No phone-number library is among the program's
// dependencies, and only the mainland's rules are needed:
//  - a mobile number has 11 digits and starts with 1 (138 0013 8000);
//  - a fixed line is an area code and 7 or 8 digits; the area code starts with the trunk
//    prefix 0 and has 3 digits with it for Beijing (010) and 02x, 4 digits otherwise
//    (0571); written internationally the 0 is left out (+86 10 62345678);
//  - the country code 86 comes after + or 00; bare, it is taken only before a mobile number.
namespace {

constexpr qsizetype MinimumDigits = 7;

// The text before an extension word: "62345678转801", "62345678 ext. 801", "分机".
QStringView withoutExtensionWord(QStringView phone)
{
    qsizetype end = phone.size();
    for (const QStringView word : {QStringView(u"转"), QStringView(u"分机"), QStringView(u"ext")}) {
        const qsizetype at = phone.indexOf(word, 0, Qt::CaseInsensitive);
        if (at >= 0 && at < end)
            end = at;
    }
    return phone.first(end);
}

struct DialedDigits {
    QString digits;
    bool international = false;       // written after + or 00
    qsizetype lastDashGroupStart = -1; // digits before the last "-" group, where there is one
};

// The digits of a number as written (NFKC has folded full-width digits and +).
DialedDigits dialedDigits(QStringView phone)
{
    DialedDigits dialed;
    bool seenDigit = false;
    for (const QChar c : phone) {
        if (c.isDigit() && c.unicode() < 0x80) {
            dialed.digits.append(c);
            seenDigit = true;
        } else if (c == QLatin1Char('+') && !seenDigit) {
            dialed.international = true;
        } else if (c == QLatin1Char('-') && seenDigit) {
            dialed.lastDashGroupStart = dialed.digits.size();
        }
    }
    if (dialed.digits.startsWith(QLatin1String("00"))) {
        dialed.digits.remove(0, 2);
        dialed.lastDashGroupStart -= dialed.lastDashGroupStart >= 2 ? 2 : 0;
        dialed.international = true;
    }
    return dialed;
}

bool isMobile(QStringView digits)
{
    return digits.size() == 11 && digits.front() == QLatin1Char('1');
}

// The digits as dialled within China: the country code 86 removed and, for a fixed line
// written internationally, the trunk prefix 0 put back. A foreign number stays as written.
QString nationalNumber(const QString &digits, bool international)
{
    if (!international)
        return digits.size() == 13 && digits.startsWith(QLatin1String("86")) && isMobile(QStringView(digits).sliced(2))
                   ? digits.sliced(2)
                   : digits;
    if (!digits.startsWith(QLatin1String("86")))
        return digits;
    const QString national = digits.sliced(2);
    return isMobile(national) ? national : QLatin1Char('0') + national;
}

struct Subscriber {
    QString number;
    bool complete = false; // a mobile number, or a fixed line of 7 or 8 digits
};

// The number without its area code, and whether it is a whole number by itself.
Subscriber subscriberNumber(const QString &national)
{
    if (isMobile(national))
        return {national, true};
    if (!national.startsWith(QLatin1Char('0')))
        return {national, national.size() == 7 || national.size() == 8};
    // A mobile number with a trunk 0 put in front of it by habit (013800138000).
    if (isMobile(QStringView(national).sliced(1)))
        return {national.sliced(1), true};
    const qsizetype areaCode = national.startsWith(QLatin1String("010")) || national.startsWith(QLatin1String("02")) ? 3 : 4;
    const qsizetype local = national.size() - areaCode;
    if (local == 7 || local == 8)
        return {national.sliced(areaCode), true};
    return {national, false};
}

Subscriber subscriberOf(const QString &digits, bool international)
{
    return subscriberNumber(nationalNumber(digits, international));
}

} // namespace

QString DuplicateKeys::phoneKey(QStringView phone)
{
    const QString folded = phone.toString().normalized(QString::NormalizationForm_KC);
    const DialedDigits dialed = dialedDigits(withoutExtensionWord(folded));
    Subscriber subscriber = subscriberOf(dialed.digits, dialed.international);
    // "010-62345678-801": a last dash group after an otherwise complete number is an
    // extension; "010-6234-5678" is only a number written in groups.
    if (!subscriber.complete && dialed.lastDashGroupStart > 0) {
        const Subscriber withoutLastGroup = subscriberOf(dialed.digits.first(dialed.lastDashGroupStart), dialed.international);
        if (withoutLastGroup.complete)
            subscriber = withoutLastGroup;
    }
    return subscriber.number.size() >= MinimumDigits ? subscriber.number : QString();
}
