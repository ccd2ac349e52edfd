#pragma once

#include <QDate>
#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

class DataGrid;
class Dataset;
class Session;
namespace Ui { class TFrm_Awoke; }

// The contact activity reminders ("联系活动提醒"): the operator's own schedules that
// want a reminder and whose reminder date lies exactly the chosen number of days from
// today; beside them, under "已过期的提醒", those whose reminder date has passed (within
// a number of days), oldest first, with how many days overdue, so that a reminder whose
// day came while the program was closed is still seen. Shown modally, by the frame's
// reminder timer at start or from its menu; showing it stops that timer. It keeps three
// settings in Config.ini, section otherInfo: awoke (0 = pop up at start, 1 = not),
// written whenever the tick box changes; Day, the day count, written when the window
// closes; OverdueDays, how far back overdue reminders are listed, written when changed.
// The only changes it makes to schedules are the clerk's own, on an overdue reminder:
// 不再提醒 (no reminder any more) and 改期 (a new reminder date), each in a transaction.
// Today is Today::date().
class TFrm_Awoke : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Awoke(Session *session, QWidget *parent = nullptr);
    ~TFrm_Awoke() override;

    // The print preview of a grid: its columns as shown, scaled to the page width, page
    // margins in millimetres.
    static void printGrid(DataGrid *grid, QWidget *parent);

    // Loads the reminders for the day count in Edit_Day (on showing and Btn_Refresh).
    void loadReminders();
    // Loads the overdue reminders within the days of overdueDaysSpin (on showing,
    // Btn_Refresh, a change of the days, and after each change to a schedule).
    void loadOverdue();
    // The buttons of the overdue list, on its selected rows (the current one when none is
    // selected): no reminder any more, or a new reminder date asked with TFrm_Reschedule
    // (which rescheduleDialog shows; a test may answer it instead: a null date cancels).
    void stopReminding();
    void reschedule();
    std::function<QDate(const QDate &today, const QString &what)> rescheduleDialog;
    // Btn_Print; runs printHandler, the grid print preview unless a test replaces it.
    void print();
    std::function<void(DataGrid *)> printHandler;

    // Closing (Btn_Exit, Esc, the close box): the day count is written as Day. One that is
    // no whole number keeps the stored count (1 when there is none) with a note; the window
    // closes in every case.
    void reject() override;
    // The note for a day count that is no whole number: what was typed, what is kept.
    static QString keptDayNote(const QString &typed, int kept);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showSteps();
    void tickChanged(bool ticked);
    void overdueDaysChanged(int days);
    void applyOverdueColumns();
    // The keys of the overdue rows the buttons act on, and how the operator knows them.
    QList<qint64> chosenOverdue(QString *what) const;
    // After a change: both lists again; says when some rows had gone meanwhile.
    void changed(int done, int asked);

    std::unique_ptr<Ui::TFrm_Awoke> ui;
    Dataset *m_reminders; // Qry_Awoke: the window's own query, not the shared schedule list
    Dataset *m_overdue;   // Qry_Overdue: the overdue reminders, the window's own as well
    Session *m_session;
    bool m_shown = false;
};
