/*
 * Runs SearchKeys::catchUp in a QtConcurrent task on a connection of its own and reports the
 * result through a QFutureWatcher. Shared is owned jointly by the object and the task, and lets
 * stop() on the window's thread find and interrupt the task's connection under a mutex. m_underWay
 * stays true from start until ended, stop or waitForFinished deals with the run. A start that
 * arrives in the meantime is held in m_again and runs next.
 */
#include "BackgroundKeying.h"

#include "store/Connection.h"
#include "store/DbError.h"
#include "store/SearchKeys.h"

#include <QtConcurrent/QtConcurrentRun>
#include <mutex>

// What the worker and the window's thread both touch: the worker's connection, which
// stop() interrupts, and whether it was told to stop before it had one.
struct BackgroundKeying::Shared
{
    std::mutex mutex;
    Connection *connection = nullptr;
    bool stopped = false;
};

BackgroundKeying::BackgroundKeying(QObject *parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    connect(&m_watcher, &QFutureWatcher<qint64>::finished, this, &BackgroundKeying::ended);
}

BackgroundKeying::~BackgroundKeying()
{
    stop();
}

void BackgroundKeying::start(const QString &database)
{
    if (m_underWay) {
        // Only one follow-up is kept: a later start during the same run replaces the database
        // queued before it.
        m_again = database;
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->stopped = false;
    }
    m_underWay = true;
    emit started();
    const std::shared_ptr<Shared> shared = m_shared;
    // The task holds its own reference to Shared, so the mutex and flags stay valid for as long as
    // the task runs.
    m_watcher.setFuture(QtConcurrent::run([database, shared]() -> qint64 {
        qint64 keyed = -1;
        try {
            const std::unique_ptr<Connection> connection = Connection::open(database);
            {
                const std::lock_guard<std::mutex> lock(shared->mutex);
                // Checked under the same lock that publishes the connection. A stop before this
                // point makes the task give up, and a stop after it finds the connection to
                // interrupt.
                if (shared->stopped)
                    return -1;
                shared->connection = connection.get();
            }
            try {
                keyed = SearchKeys::catchUp(*connection);
            } catch (const DbError &error) {
                qWarning("owed search keys not made: %s", qPrintable(error.text()));
            }
            // Cleared before the unique_ptr destroys the connection at the end of this scope, so
            // stop never interrupts a connection that is already gone.
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->connection = nullptr;
        } catch (const DbError &error) {
            qWarning("owed search keys not made: %s", qPrintable(error.text()));
        }
        return keyed;
    }));
}

void BackgroundKeying::stop()
{
    m_again.clear();
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->stopped = true;
        if (m_shared->connection)
            m_shared->connection->interrupt();
    }
    // m_underWay is cleared after the wait, so when the watcher's finished signal arrives later,
    // ended finds nothing to handle and returns.
    m_watcher.waitForFinished();
    m_underWay = false;
}

void BackgroundKeying::waitForFinished()
{
    // This loops because ended may start the queued run, which sets m_underWay again.
    while (m_underWay) {
        m_watcher.waitForFinished();
        ended();
    }
}

void BackgroundKeying::ended()
{
    if (!m_underWay)
        return; // already handled by a wait, or stopped
    m_underWay = false;
    const qint64 keyed = m_watcher.result();
    // m_again is emptied before start so that the next ended does not run it a second time.
    // Listeners therefore get the follow-up's started before this run's finished.
    const QString again = std::exchange(m_again, QString());
    if (!again.isEmpty())
        start(again);
    emit finished(keyed);
}
