#pragma once

#include <QDate>
#include <functional>

// The day the program believes it is. Everything that acts "once a day" or names a file
// after the day asks here rather than QDate::currentDate(), so that a test can make the
// program live through several days (or the first start of one) in a second.
namespace Clock {

QDate today();
// A test's clock; an empty function goes back to the system's. Not for use while
// another thread reads the clock.
void setToday(std::function<QDate()> today);

} // namespace Clock
