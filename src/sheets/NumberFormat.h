#pragma once

#include <QString>

namespace SheetReading {

// What a number format shows.
struct NumberFormat
{
    enum Kind { General, Fixed, Percent, Date, DateTime, Time, Text } kind = General;
    int decimals = 0;
    bool grouped = false;
};

// The text a number shows in the format; dates by the workbook's date system.
QString shownNumber(double value, const NumberFormat &format, bool base1904);
// The kind of a format code ("yyyy-mm-dd", "0.00", "#,##0", "0%", "@" ...).
NumberFormat classify(const QString &code);
// The formats every spreadsheet file knows by number without writing them down.
NumberFormat builtinFormat(int id);

} // namespace SheetReading
