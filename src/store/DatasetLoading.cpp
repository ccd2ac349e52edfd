#include "Dataset.h"
#include "Connection.h"
#include "DbError.h"
#include "RowCodec.h"
#include "RowLoader.h"
#include "SqlDialect.h"

#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <limits>
#include <string>

// Loading in the background: open() reads a long list's first screenful in front and
// leaves the rest to a RowLoader on the dataset's LoadThread, taking its rows in as they
// arrive.

namespace {

// How long open() waits for the whole of a background load (tests wait longer).
std::atomic<int> foregroundWaitMs{0};
// The longest the window thread reads or waits for a first screenful; then the list
// opens with what it has and the rest arrives.
std::atomic<int> firstScreenTimeMs{15};

} // namespace

void Dataset::setForegroundWaitMs(int ms)
{
    foregroundWaitMs = ms;
}

void Dataset::setFirstScreenTimeMs(int ms)
{
    firstScreenTimeMs = ms;
}

// The read connection is opened once and kept: opening an encrypted file costs the key
// derivation. Without one (a database that cannot be opened twice) loads stay in front.
Connection *Dataset::readConnection()
{
    if (m_readConnection && m_readConnection->path() == m_connection->path())
        return m_readConnection.get();
    m_readConnection.reset();
    try {
        m_readConnection = Connection::openReadOnly(m_connection->path());
    } catch (const DbError &) {
        return nullptr;
    }
    return m_readConnection.get();
}

// Prepares the list's statement on the read connection and reads its first screenful
// right here on the window thread: waking the load thread costs more than reading a
// screenful, and most lists are no longer. It gives up when the statement takes longer
// than `deadline` (a search still looking for its first matches), leaving the statement
// at its start for the load thread to read the whole list.
Dataset::FrontRead Dataset::readFirstScreen(Connection &reader, std::unique_ptr<Statement> &statement,
                                             std::chrono::steady_clock::time_point deadline)
{
    // A statement that cannot be prepared fails open() here, whatever the time.
    statement = std::make_unique<Statement>(reader, SqlDialect::toEngineList(m_sql, reader.engine()));
    bindParameters(*statement);
    if (!reader.limitStepsUntil(deadline))
        return FrontRead::NotTried; // the load thread steps the statement from the start
    struct Unlimit
    {
        Connection &reader;
        ~Unlimit() { reader.unlimitSteps(); }
    } unlimit{reader};
    std::string scratch;
    try {
        while (m_rows.size() < RowLoader::FirstScreenRows) {
            if (!statement->step()) {
                statement.reset();
                return FrontRead::Complete;
            }
            RowCodec::packStatementRow(*statement, m_storedFieldCount, scratch);
            Row row;
            row.cells = m_arena.store(scratch.data(), scratch.size());
            row.origin = m_nextOrigin++;
            m_rows.push_back(row);
        }
        return FrontRead::FirstScreen;
    } catch (const DbError &) {
        m_rows.clear();
        m_nextOrigin = 0;
        if (std::chrono::steady_clock::now() < deadline)
            throw; // a failure of the statement itself
        statement->reset(); // back to its start, which also drops its values
        bindParameters(*statement);
        return FrontRead::OutOfTime;
    }
}

bool Dataset::openInBackground(bool freshlyPrepared)
{
    Connection *reader = readConnection();
    if (!reader)
        return false;
    if (freshlyPrepared)
        detectBaseTable();
    m_rows.clear();
    m_nextOrigin = 0;

    const auto now = std::chrono::steady_clock::now();
    const auto frontDeadline = now + std::chrono::milliseconds(firstScreenTimeMs.load());
    std::unique_ptr<Statement> listStatement;
    const FrontRead front = readFirstScreen(*reader, listStatement, frontDeadline);
    if (front == FrontRead::Complete) {
        becomeOpen();
        return true;
    }

    // The statement is bound, and maybe past the first screen.
    m_loader = std::make_unique<RowLoader>(std::move(listStatement), m_storedFieldCount);
    if (!m_loadThread)
        m_loadThread = std::make_unique<LoadThread>();
    Dataset *self = this;
    m_loader->start(*m_loadThread, !m_rows.empty(), [self] {
        QMetaObject::invokeMethod(self, [self] { self->takeRows(); }, Qt::QueuedConnection);
    });

    // A list that has not shown its first screenful yet (a search, a server) gets the
    // rest of the front read's moment for it; foregroundWaitMs lets a caller wait longer
    // for the whole list.
    const auto foregroundDeadline = now + std::chrono::milliseconds(foregroundWaitMs.load());
    m_loader->waitForFirstScreen(m_rows.size(), frontDeadline, foregroundDeadline);
    takeRows(); // throws when the statement failed within the moment
    becomeOpen();
    return true;
}

void Dataset::takeRows()
{
    RowLoader *loader = m_loader.get();
    if (!loader)
        return;
    const bool opening = m_state == State::Inactive; // still inside openInBackground
    // One turn of the event loop takes at most this many rows, so that rows piling up
    // while the window was busy never hold it for long: the rest follow on the next turns.
    constexpr size_t MaxRowsPerTurn = 16384;
    RowLoader::Batch batch = loader->take(opening ? std::numeric_limits<size_t>::max() : MaxRowsPerTurn);
    if (batch.more)
        QMetaObject::invokeMethod(this, [this] { takeRows(); }, Qt::QueuedConnection);
    const int first = recordCount();
    for (Row &row : batch.rows) {
        row.origin = m_nextOrigin++;
        m_rows.push_back(std::move(row));
    }
    if (batch.done) {
        loader->finish(m_arena);
        m_loader.reset();
    }
    if (opening) {
        if (batch.error) {
            m_rows.clear();
            throw *batch.error;
        }
        return;
    }
    if (!batch.rows.empty()) {
        m_eof = false;
        emit rowsAppended(first, recordCount() - 1);
        if (m_current < 0) {
            m_current = 0;
            emitCurrent();
        }
    }
    if (batch.done) {
        if (batch.error)
            emit loadFailed(batch.error->text());
        else
            emit loadFinished();
    }
}

void Dataset::waitForLoaded()
{
    while (RowLoader *loader = m_loader.get()) {
        loader->waitForRows();
        takeRows();
    }
}

void Dataset::cancelLoad()
{
    if (!m_loader)
        return;
    m_loader->cancel();
    if (m_readConnection)
        m_readConnection->interrupt();
    m_loader->finish(m_arena); // the rows taken so far stay
    m_loader.reset();
}
