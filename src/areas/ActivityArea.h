#pragma once

#include <QObject>

class Dataset;

// Contact activities and the work diary: the schedule and diary lists that the customer
// browser shows for the current customer and the activity windows page through.
class ActivityArea : public QObject
{
    Q_OBJECT
public:
    // Both lists follow the customer list's current row through :CustCode.
    ActivityArea(Dataset *customers, QObject *parent = nullptr);

    Dataset *schedules() const { return m_schedules; } // Qry_Schedule
    Dataset *diary() const { return m_diary; }         // Qry_Daily

    void close();

private:
    Dataset *m_schedules;
    Dataset *m_diary;
};
