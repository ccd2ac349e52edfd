#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <cstddef>
#include <memory>
#include <vector>

// Packed rows live in large blocks rather than one allocation per row: a million rows
// then cost their cells and a 16-byte record each. Blocks are freed all at once when
// the rows go (close, open); a changed row is packed anew and its old cells stay
// until then.
class CellArena
{
public:
    const char *store(const char *data, size_t size);
    const char *store(const QByteArray &bytes) { return store(bytes.constData(), size_t(bytes.size())); }
    void clear();
    void adopt(CellArena &other); // takes over the other arena's blocks
    qint64 bytes() const { return m_bytes; }

private:
    // Frees a block as it was allocated: a mapping of its own, or the heap.
    struct Release
    {
        size_t mappedBytes = 0;
        void operator()(char *block) const;
    };
    using Block = std::unique_ptr<char[], Release>;
    static Block allocate(size_t bytes, bool huge);

    std::vector<Block> m_blocks;
    char *m_free = nullptr;
    size_t m_left = 0;
    qint64 m_bytes = 0; // block bytes allocated
};
