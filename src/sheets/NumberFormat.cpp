/*
 * Turns spreadsheet number format codes and built-in format ids into a NumberFormat, and renders a
 * numeric cell value as text under that format. classify and builtinFormat produce the
 * NumberFormat; shownNumber consumes it, using fixedNumber for the fixed and percent kinds and
 * fromSerial for date and time serials. Every other kind falls back to Spreadsheet::generalNumber.
 */
#include "NumberFormat.h"
#include "Spreadsheet.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace {

using SheetReading::NumberFormat;

// Formats the magnitude with fixed decimals, puts a comma every three digits left of the point
// when grouped, then restores the sign. Example: -1234567.891 with 2 decimals gives "1234567.89",
// commas at 4 then 1 give "1,234,567.89", and the result is "-1,234,567.89".
QString fixedNumber(double value, int decimals, bool grouped)
{
    QString text = QString::number(std::fabs(value), 'f', decimals);
    if (grouped) {
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        // Inserting from right to left keeps the earlier positions valid, because an insert only
        // moves the characters after it.
        for (qsizetype i = (point < 0 ? text.size() : point) - 3; i > 0; i -= 3)
            text.insert(i, QLatin1Char(','));
    }
    // The minus sign is added only when a nonzero digit survives rounding, so -0.004 with 2
    // decimals shows "0.00", not "-0.00".
    const bool negative = value < 0 && text.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative ? QLatin1Char('-') + text : text;
}

QDateTime fromSerial(double serial, bool base1904)
{
    // Day 0 of the 1900 system is 1899-12-30 from day 61 on (the system counts a
    // 29 February 1900 that never was); before that the days start a day later.
    QDate base = base1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // Example: serial 1 gives 1899-12-31 plus one day, which is 1900-01-01.
    if (!base1904 && serial < 61)
        base = base.addDays(1);
    const double days = std::floor(serial);
    // The fractional day becomes rounded milliseconds; 0.5 gives 43200000 ms, which is noon. floor
    // also makes the fraction nonnegative for negative serials.
    const qint64 ms = qint64(std::llround((serial - days) * 86400000.0));
    return QDateTime(base.addDays(qint64(days)), QTime(0, 0)).addMSecs(ms);
}

} // namespace

namespace SheetReading {

// Percent multiplies by 100 and never groups. Date, DateTime and Time each take a different part
// of the same converted QDateTime. General and Text both reach the default branch.
QString shownNumber(double value, const NumberFormat &format, bool base1904)
{
    switch (format.kind) {
    case NumberFormat::Fixed:
        return fixedNumber(value, format.decimals, format.grouped);
    case NumberFormat::Percent:
        return fixedNumber(value * 100, format.decimals, false) + QLatin1Char('%');
    case NumberFormat::Date:
        return fromSerial(value, base1904).date().toString(QStringLiteral("yyyy-MM-dd"));
    case NumberFormat::DateTime:
        return fromSerial(value, base1904).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case NumberFormat::Time:
        return fromSerial(value, base1904).time().toString(QStringLiteral("hh:mm:ss"));
    default:
        return Spreadsheet::generalNumber(value);
    }
}

// Reduces the code to the lowercase characters of its first section outside quotes and brackets,
// then tests for letters. 'y' or 'd', or 'm' without 'h', means a date, so "mm" next to "hh"
// counts as minutes. 'h' or 's' means a time, and both together mean a date-time. Otherwise a '0'
// or '#' makes it numeric. Example: "#,##0.00" gives Fixed with 2 decimals, grouped.
NumberFormat classify(const QString &code)
{
    NumberFormat format;
    // Only the first section (positive numbers) counts; quoted text, escapes and
    // [colour]/[locale] parts are no format letters.
    QString plain;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            quoted = c != QLatin1Char('"');
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // The character after each of these is skipped, so "\d" or "_)" adds no format letter.
            ++i;
        } else if (c == QLatin1Char('[')) {
            ++bracket;
        } else if (c == QLatin1Char(']')) {
            // Clamped at zero, so a stray ']' cannot leave the depth negative and hide later text.
            bracket = std::max(0, bracket - 1);
        } else if (c == QLatin1Char(';') && bracket == 0) {
            break;
        } else if (bracket == 0) {
            plain.append(c.toLower());
        }
    }
    // Only a section that is exactly "@" means Text.
    if (plain == QLatin1String("@"))
        return {NumberFormat::Text};
    const bool hasDate = plain.contains(QLatin1Char('y')) || plain.contains(QLatin1Char('d'))
                         || (plain.contains(QLatin1Char('m')) && !plain.contains(QLatin1Char('h')));
    const bool hasTime = plain.contains(QLatin1Char('h')) || plain.contains(QLatin1Char('s'));
    if (hasDate)
        return {hasTime ? NumberFormat::DateTime : NumberFormat::Date};
    if (hasTime)
        return {NumberFormat::Time};
    if (plain.contains(QLatin1Char('0')) || plain.contains(QLatin1Char('#'))) {
        const qsizetype point = plain.indexOf(QLatin1Char('.'));
        // decimals counts only the '0's directly after the point: "0.0#" gives 1 and "#.##" gives
        // 0.
        if (point >= 0)
            while (point + 1 + format.decimals < plain.size()
                   && (plain.at(point + 1 + format.decimals) == QLatin1Char('0')))
                ++format.decimals;
        format.grouped = plain.contains(QLatin1Char(','));
        format.kind = plain.contains(QLatin1Char('%')) ? NumberFormat::Percent : NumberFormat::Fixed;
    }
    // A code with no date, time or digit letters keeps the default General kind.
    return format;
}

// Ids that are not listed return the default General format.
NumberFormat builtinFormat(int id)
{
    switch (id) {
    case 1: return {NumberFormat::Fixed, 0, false};
    case 2: return {NumberFormat::Fixed, 2, false};
    case 3: return {NumberFormat::Fixed, 0, true};
    case 4: return {NumberFormat::Fixed, 2, true};
    case 9: return {NumberFormat::Percent, 0, false};
    case 10: return {NumberFormat::Percent, 2, false};
    case 14: case 15: case 16: case 17:
    case 27: case 28: case 29: case 30: case 31: case 34: case 35: case 36:
    case 50: case 51: case 52: case 53: case 54: case 57: case 58:
        return {NumberFormat::Date};
    case 22: return {NumberFormat::DateTime};
    case 18: case 19: case 20: case 21: case 45: case 46: case 47:
    case 32: case 33: case 55: case 56:
        return {NumberFormat::Time};
    case 49: return {NumberFormat::Text};
    default: return {};
    }
}
} // namespace SheetReading
