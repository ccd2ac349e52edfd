#pragma once

#include "CellArena.h"
#include "DbError.h"
#include "PackedRow.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class Statement;

// One thread per dataset that runs its loads in turn. Starting a thread costs about half
// a millisecond here, more than reading a first screenful, so it is started once and kept
// waiting for the next load.
class LoadThread
{
public:
    LoadThread();
    ~LoadThread();
    // Runs the job on the thread; the previous job has finished (one load at a time).
    void run(std::function<void()> job);

private:
    void serve();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::function<void()> m_job;
    bool m_stopping = false;
    std::thread m_thread; // last: it starts serving once the members above exist
};

// A load running on a dataset's read connection, on its LoadThread. The thread packs rows
// exactly as open() does and keeps them here; the window thread takes them (take())
// whenever it is told that some arrived.
class RowLoader
{
public:
    // The rows a first screenful takes: read at once, before open() returns.
    static constexpr size_t FirstScreenRows = 100;

    // What take() hands over: rows in load order, and whether the load has ended (with
    // or without an error) or more rows wait already.
    struct Batch
    {
        std::vector<PackedRow> rows;
        bool done = false;
        bool more = false;
        std::optional<DbError> error;
    };

    // The statement is bound, and may be past a first screenful read in front.
    RowLoader(std::unique_ptr<Statement> statement, int columns);
    ~RowLoader();

    // Steps the statement to its end on the thread. rowsArrived is called there when rows
    // arrive that nobody has been told of yet; it must only post a call of take().
    void start(LoadThread &thread, bool firstScreenShown, std::function<void()> rowsArrived);
    // Waits until the load has ended, or until shownRows and the rows read make a first
    // screenful and foregroundDeadline has passed; frontDeadline at the latest in any case.
    void waitForFirstScreen(size_t shownRows, std::chrono::steady_clock::time_point frontDeadline,
                            std::chrono::steady_clock::time_point foregroundDeadline);
    // Waits until rows wait to be taken or the load has ended.
    void waitForRows();
    // Takes at most maxRows of the rows read so far.
    Batch take(size_t maxRows);
    // Asks the thread to stop at the next row; interrupting the connection stops a step.
    void cancel() { m_cancelled = true; }
    // Waits until the thread has let go of the load, then moves the cells of every row it
    // read into `cells`.
    void finish(CellArena &cells);
    qint64 heldBytes() const { return m_arena.bytes(); }

private:
    void run(bool firstScreenShown, const std::function<void()> &rowsArrived);
    void handOver(std::vector<PackedRow> &batch, bool last, const std::function<void()> &rowsArrived);

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<PackedRow> m_read; // rows read; those from m_taken on are not taken yet
    size_t m_taken = 0;
    bool m_done = false;     // every row is in m_read
    bool m_finished = false; // the thread no longer touches this load
    std::optional<DbError> m_error;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_told{false}; // a take() is already on its way
    CellArena m_arena;               // written by the thread only; handed over when it has finished
    std::unique_ptr<Statement> m_statement; // the list's statement, handed to the thread to step
    int m_columns;
};
