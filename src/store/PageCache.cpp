/*
 * Enlarges SQLite's page cache for one scope and puts the size read before back; on another
 * engine, or when that size cannot be read, nothing changes and restore does nothing.
 */
#include "PageCache.h"

#include "Connection.h"

LargePageCache::LargePageCache(Connection &connection, int megabytes) : m_connection(connection)
{
    if (connection.engine() != SqlEngine::Sqlite)
        return;
    Statement size(connection, QStringLiteral("PRAGMA cache_size"));
    if (!size.step())
        return;
    m_before = size.columnInt64(0);
    connection.exec(QStringLiteral("PRAGMA cache_size = %1").arg(-qint64(megabytes) * 1024)); // negative: in KiB
    m_changed = true;
}

LargePageCache::~LargePageCache()
{
    try {
        restore();
    } catch (...) { // a connection that failed meanwhile: nothing to give back
    }
}

void LargePageCache::restore()
{
    if (!m_changed)
        return;
    // Cleared before the statement runs, so a failing restore is not run again by the destructor.
    m_changed = false;
    m_connection.exec(QStringLiteral("PRAGMA cache_size = %1").arg(m_before));
}
