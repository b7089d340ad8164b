#pragma once
// The rows a grid has shown, kept to a bound. A grid over a long list (a
// list window's cursor, a period report's run) reads its rows a block at a
// time as it shows them: block `index` holds the rows from `index *
// blockRows()` on. The cache keeps at most `blocksKept()` blocks; reading one
// more lets go of the block used least recently, and a row of a block let go
// is read again when the grid shows it again. So scrolling through a list
// of any length holds a few thousand rows at most.
//
// The cache reads nothing itself: block() is given the reader of its owner,
// and a reader that throws leaves the cache as it was.

#include <QVariantList>
#include <QVector>

#include <functional>
#include <map>
#include <vector>

namespace lists {

// The rows a grid over a long list reads at a time (a list window's
// cursor, a period report's run), the one block size of the program's
// grids: a few screens of a tall grid, so that a grid's first look, and a
// jump to any row, is one short read of one block; each of its rows may
// cost a page or two of a file whose cache is stale (the rows of one item's
// log lie apart), so more would make each look slower, fewer would read a
// tall grid's screen in several reads.
constexpr int kGridBlockRows = 200;

class BlockCache {
public:
    struct Block {
        QVector<QVariantList> rows;
        // Per row: no longer there when it was read (a cursor's row gone
        // since its 查询); empty when the owner has no such rows.
        std::vector<bool> gone;
    };
    using Reader = std::function<Block(qint64 index)>;

    BlockCache(int blockRows, int blocksKept);

    int blockRows() const { return m_blockRows; }
    int blocksKept() const { return m_blocksKept; }

    // Block `index`, read by `read` when the cache does not hold it; the
    // block used least recently is let go when one more would exceed the
    // bound. The block stays valid until the next block() or clear().
    const Block &block(qint64 index, const Reader &read);
    // Block `index` when held, without reading or marking it used.
    const Block *held(qint64 index) const;
    void clear();

    // Rows of the blocks held.
    qint64 heldRows() const;

private:
    struct Kept {
        Block block;
        quint64 used = 0;
    };
    int m_blockRows;
    int m_blocksKept;
    std::map<qint64, Kept> m_blocks;
    quint64 m_clock = 0;
};

} // namespace lists
