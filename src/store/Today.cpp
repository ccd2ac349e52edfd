/*
 * date() returns the file-wide overriding day when it is valid, else the system date; each
 * Override sets that day and restores the previous one when destroyed.
 */
#include "Today.h"

namespace {
QDate overridden; // invalid: the workstation's date
} // namespace

namespace Today {

QDate date()
{
    return overridden.isValid() ? overridden : QDate::currentDate();
}

Override::Override(const QDate &day) : m_previous(overridden)
{
    overridden = day;
}

Override::~Override()
{
    overridden = m_previous;
}

void Override::set(const QDate &day)
{
    overridden = day;
}

} // namespace Today
