#pragma once

class Connection;

// For the length of a bulk write into a database file (an import, keying a whole table, a
// copy): the pages the work touches stay in memory, up to `megabytes`, until its commit
// writes each of them once, instead of being written, read back and decrypted again as the
// tables and their indexes outgrow the engine's small default cache. The cache goes back
// to its size before when the scope ends. Nothing changes on a server.
class LargePageCache
{
public:
    LargePageCache(Connection &connection, int megabytes);
    ~LargePageCache(); // gives the cache back if restore() was not called, without a word
    // Gives the cache back now, as one more statement of the work (throws DbError).
    void restore();
    LargePageCache(const LargePageCache &) = delete;
    LargePageCache &operator=(const LargePageCache &) = delete;

private:
    Connection &m_connection;
    bool m_changed = false;
    long long m_before = 0;
};
