/*
 * Holds blocks in a map keyed by block index, each stamped with a counter's value at its last use.
 * block() advances the counter on every hit or read, and eviction picks the smallest stamp.
 */
#include "lists/blockcache.h"

#include <QtGlobal>

namespace lists {

// Zero or negative arguments still give blocks of one row and room for one block.
BlockCache::BlockCache(int blockRows, int blocksKept) : m_blockRows(qMax(1, blockRows)), m_blocksKept(qMax(1, blocksKept)) {}

const BlockCache::Block &BlockCache::block(qint64 index, const Reader &read)
{
    auto it = m_blocks.find(index);
    if (it == m_blocks.end()) {
        // The read comes before any eviction, so a throwing reader leaves the map untouched.
        Block fresh = read(index);   // throws: nothing changed
        if (int(m_blocks.size()) >= m_blocksKept) {
            auto oldest = m_blocks.begin();
            // The scan covers at most blocksKept entries.
            for (auto p = m_blocks.begin(); p != m_blocks.end(); ++p)
                if (p->second.used < oldest->second.used)
                    oldest = p;
            m_blocks.erase(oldest);
        }
        // The stamp of 0 is overwritten on the next line.
        it = m_blocks.emplace(index, Kept{std::move(fresh), 0}).first;
    }
    it->second.used = ++m_clock;
    return it->second.block;
}

const BlockCache::Block *BlockCache::held(qint64 index) const
{
    const auto it = m_blocks.find(index);
    return it == m_blocks.end() ? nullptr : &it->second.block;
}

void BlockCache::clear()
{
    m_blocks.clear();
}

qint64 BlockCache::heldRows() const
{
    qint64 n = 0;
    for (const auto &[index, kept] : m_blocks)
        n += kept.block.rows.size();
    return n;
}

} // namespace lists
