#include "CellArena.h"

#include <algorithm>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

// The pages of a million rows' cells cost more to fault in, 4 KB at a time, than reading
// the rows does. Once an arena is large its blocks are 2 MB, aligned and offered to the
// kernel as huge pages: one fault each instead of 512. Qt and the standard library have no
// allocation of that kind, hence the mapping by hand.
void CellArena::Release::operator()(char *block) const
{
#ifdef Q_OS_LINUX
    if (mappedBytes > 0) {
        munmap(block, mappedBytes);
        return;
    }
#endif
    delete[] block;
}

CellArena::Block CellArena::allocate(size_t bytes, bool huge)
{
#ifdef Q_OS_LINUX
    if (huge) {
        // Map twice the size and keep the aligned middle, so the block is one huge page.
        const size_t span = 2 * bytes;
        void *mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped != MAP_FAILED) {
            char *start = static_cast<char *>(mapped);
            char *aligned = reinterpret_cast<char *>((reinterpret_cast<quintptr>(start) + bytes - 1) & ~quintptr(bytes - 1));
            if (aligned > start)
                munmap(start, size_t(aligned - start));
            if (start + span > aligned + bytes)
                munmap(aligned + bytes, size_t(start + span - (aligned + bytes)));
            madvise(aligned, bytes, MADV_HUGEPAGE); // a hint: without huge pages the block still works
            return Block(aligned, Release{bytes});
        }
    }
#else
    Q_UNUSED(huge);
#endif
    // Not make_unique: that would zero the block, a pass over every byte for nothing.
    return Block(new char[bytes], Release{});
}

const char *CellArena::store(const char *data, size_t size)
{
    constexpr size_t SmallBlock = 256 * 1024, HugeBlock = 2 * 1024 * 1024;
    // A list keeps to small blocks up to this size, so that a half-filled huge block is a
    // small part of what it holds.
    constexpr qint64 HugeFrom = 32 * 1024 * 1024;
    if (size > m_left) {
        const bool huge = m_bytes >= HugeFrom && size <= HugeBlock;
        const size_t block = huge ? HugeBlock : std::max(SmallBlock, size);
        m_blocks.push_back(allocate(block, huge));
        m_bytes += qint64(block);
        m_free = m_blocks.back().get();
        m_left = block;
    }
    char *stored = m_free;
    if (size > 0)
        std::memcpy(stored, data, size);
    m_free += size;
    m_left -= size;
    return stored;
}

void CellArena::clear()
{
    m_bytes = 0;
    m_blocks.clear();
    m_free = nullptr;
    m_left = 0;
}

void CellArena::adopt(CellArena &other)
{
    for (auto &block : other.m_blocks)
        m_blocks.push_back(std::move(block));
    m_bytes += other.m_bytes;
    other.m_bytes = 0;
    other.m_blocks.clear();
    other.m_free = nullptr;
    other.m_left = 0;
}

