/*
 * A function-local static holds an optional test clock; without one, today() reads the system
 * date.
 */
#include "Clock.h"

namespace {
std::function<QDate()> &given()
{
    static std::function<QDate()> today;
    return today;
}
} // namespace

QDate Clock::today()
{
    return given() ? given()() : QDate::currentDate();
}

void Clock::setToday(std::function<QDate()> today)
{
    given() = std::move(today);
}
