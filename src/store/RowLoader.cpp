/*
 * Reads a statement's rows on a background thread and passes them in batches to the thread that
 * shows them. LoadThread is one worker that runs jobs one at a time. start() queues run() on it,
 * and run() packs each row into the loader's own arena and appends it to m_read under m_mutex. The
 * consumer waits with waitForFirstScreen() or waitForRows() and then calls take(). finish() must
 * come last: it blocks until run() has ended, then moves the arena's cells into the caller's
 * CellArena.
 */
#include "RowLoader.h"
#include "Connection.h"
#include "RowCodec.h"

#include <algorithm>
#include <string>

LoadThread::LoadThread() : m_thread([this] { serve(); }) {}

LoadThread::~LoadThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void LoadThread::run(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        // Only one job may be queued at a time; a new one can be queued while the previous one
        // runs, because serve() clears m_job before running it.
        Q_ASSERT(!m_job);
        m_job = std::move(job);
    }
    m_wake.notify_one();
}

void LoadThread::serve()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || m_job; });
            // Returns only when no job is waiting, so a job queued before stopping still runs.
            if (!m_job)
                return;
            job = std::move(m_job);
            m_job = nullptr;
        }
        // Runs outside the lock so run() can queue the next job meanwhile.
        job();
    }
}

RowLoader::RowLoader(std::unique_ptr<Statement> statement, int columns)
    : m_statement(std::move(statement)), m_columns(columns)
{
}

RowLoader::~RowLoader() = default;

// The dataset outlives the load: closing, re-opening and destroying it stop the load and
// wait until it has finished first.
void RowLoader::start(LoadThread &thread, bool firstScreenShown, std::function<void()> rowsArrived)
{
    thread.run([this, firstScreenShown, rowsArrived = std::move(rowsArrived)] { run(firstScreenShown, rowsArrived); });
}

void RowLoader::run(bool firstScreenShown, const std::function<void()> &rowsArrived)
{
    // A first screenful not yet shown is handed over as soon as it is read, other rows
    // in larger batches.
    constexpr size_t FirstBatch = FirstScreenRows, LaterBatch = 4096;
    std::vector<PackedRow> batch;
    // Moved into a local so it is destroyed on this thread before m_finished is set.
    std::unique_ptr<Statement> statement = std::move(m_statement);
    try {
        std::string scratch;
        // When the first screen is already shown, batches start at LaterBatch size at once.
        size_t handed = firstScreenShown ? FirstBatch : 0;
        while (!m_cancelled && statement->step()) {
            RowCodec::packStatementRow(*statement, m_columns, scratch);
            PackedRow row;
            row.cells = m_arena.store(scratch.data(), scratch.size());
            batch.push_back(std::move(row));
            // Not yet shown: the first hand-over comes after FirstScreenRows rows, then one every
            // 4096.
            if (batch.size() >= (handed == 0 ? FirstBatch : LaterBatch)) {
                handed += batch.size();
                handOver(batch, false, rowsArrived);
            }
        }
    } catch (const DbError &error) {
        // A cancelled load ends without reporting the error its interruption caused.
        if (!m_cancelled) {
            std::lock_guard lock(m_mutex);
            m_error = error;
        }
    }
    statement.reset(); // before m_finished: the read connection may go right after
    // Runs even with an empty batch, to set m_done and wake waiters.
    handOver(batch, true, rowsArrived);
    // The last touch: once m_finished is seen the load may be gone.
    std::lock_guard lock(m_mutex);
    m_finished = true;
    m_arrived.notify_all();
}

void RowLoader::handOver(std::vector<PackedRow> &batch, bool last, const std::function<void()> &rowsArrived)
{
    {
        std::lock_guard lock(m_mutex);
        for (PackedRow &row : batch)
            m_read.push_back(std::move(row));
        m_done = last;
    }
    batch.clear();
    m_arrived.notify_all();
    // The callback fires on the load thread, once per take() cycle, until take() empties the queue
    // and resets m_told.
    if (!m_told.exchange(true))
        rowsArrived();
}

void RowLoader::waitForFirstScreen(size_t shownRows, std::chrono::steady_clock::time_point frontDeadline,
                                   std::chrono::steady_clock::time_point foregroundDeadline)
{
    std::unique_lock lock(m_mutex);
    // Returns once the load is done, or once shown plus read rows fill a screen and the foreground
    // deadline has passed; it gives up at the later deadline. For example, 10 shown and 40 read
    // meet a 50-row screen.
    m_arrived.wait_until(lock, std::max(frontDeadline, foregroundDeadline), [&] {
        return m_done
            || (shownRows + m_read.size() >= FirstScreenRows
                && std::chrono::steady_clock::now() >= foregroundDeadline);
    });
}

void RowLoader::waitForRows()
{
    std::unique_lock lock(m_mutex);
    m_arrived.wait(lock, [this] { return m_done || m_read.size() > m_taken; });
}

RowLoader::Batch RowLoader::take(size_t maxRows)
{
    Batch batch;
    std::lock_guard lock(m_mutex);
    const size_t waiting = m_read.size() - m_taken;
    // A partial take leaves moved-from entries in m_read; m_taken skips them on later takes.
    if (waiting > maxRows) {
        const auto from = m_read.begin() + qsizetype(m_taken);
        batch.rows.assign(std::make_move_iterator(from), std::make_move_iterator(from + qsizetype(maxRows)));
        m_taken += maxRows;
        batch.more = true; // m_told stays set: the taker asks again itself
        return batch;
    }
    if (m_taken == 0) {
        // Nothing taken yet, so the whole vector is swapped instead of moving each row.
        batch.rows.swap(m_read);
    } else {
        batch.rows.assign(std::make_move_iterator(m_read.begin() + qsizetype(m_taken)),
                          std::make_move_iterator(m_read.end()));
        m_read.clear();
    }
    m_taken = 0;
    batch.done = m_done;
    batch.error = m_error;
    m_told = false;
    return batch;
}

void RowLoader::finish(CellArena &cells)
{
    {
        std::unique_lock lock(m_mutex);
        // The arena is adopted only after run() has stopped writing to it.
        m_arrived.wait(lock, [this] { return m_finished; });
    }
    cells.adopt(m_arena);
}
