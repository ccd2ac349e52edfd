#pragma once

#include <QString>
#include <QStringView>

// Normalised keys that find customers likely to be the same: two records whose keys are
// equal (and not empty) are shown to the clerk as possible duplicates. An empty key means
// there is nothing to match on.
namespace DuplicateKeys {

// A company name without width, blanks, case or legal form: "北京华信科技有限公司",
// "北京华信科技 股份有限公司" and "北京华信科技公司" all give "北京华信科技".
QString companyKey(QStringView name);

// A person's name without width, blanks or case.
QString personKey(QStringView name);

// The number a telephone number dials within China: digits only, without the country code
// (+86, 0086), without the area code of a fixed line (010-62345678 gives 62345678) and
// without an extension (转 801, ext 801, a dash group after a complete number). Empty when
// fewer than 7 digits remain.
QString phoneKey(QStringView phone);

// An e-mail address trimmed and in lower case; empty without an @.
QString emailKey(QStringView email);

} // namespace DuplicateKeys
