#pragma once

#include <QDate>

// The date the program takes for today. It is the workstation's own date; a test may
// set another for a while, to see what the program does after days have passed.
namespace Today {

QDate date();

// While one lives, date() answers its day; the day before comes back when it goes.
class Override
{
public:
    explicit Override(const QDate &day);
    ~Override();
    Override(const Override &) = delete;
    Override &operator=(const Override &) = delete;
    // Moves the overriding day (the next morning, a week later).
    void set(const QDate &day);

private:
    QDate m_previous;
};

} // namespace Today
