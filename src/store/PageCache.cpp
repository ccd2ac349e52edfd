#include "PageCache.h"

#include "Connection.h"

LargePageCache::LargePageCache(Connection &connection) : m_connection(connection)
{
    if (connection.engine() != SqlEngine::Sqlite)
        return;
    Statement size(connection, QStringLiteral("PRAGMA cache_size"));
    if (!size.step())
        return;
    m_before = size.columnInt64(0);
    connection.exec(QStringLiteral("PRAGMA cache_size = -262144"));
    m_changed = true;
}

LargePageCache::~LargePageCache()
{
    if (!m_changed)
        return;
    try {
        m_connection.exec(QStringLiteral("PRAGMA cache_size = %1").arg(m_before));
    } catch (...) { // a connection that failed meanwhile: nothing to give back
    }
}
