#pragma once
// The keyed cursor of a list window: the grid over what a 查询 found.
//
// setList reads the key of every row of the filtered list in the list's
// order, with the list's totals, in short parts (listkeys.h); the count is
// the number of keys, and the grid has that many rows from the start: its
// scroll bar spans the whole list, and End, PgDn or a drag of the scroll
// bar go straight to any row. A key is the ID of the list's key table
// (Select::keyTable: a line, a header, a stock or log row), which the
// database never gives again. The rows' values are read by key as the grid
// shows them, a block of kBlockRows rows at a time, each block one short
// statement: a jump to the end reads the last block only. So the rows of the
// grid, their order, "记录：" and the totals are those the 查询 found,
// whatever other copies write afterwards.
//
// The grid keeps the kBlocksKept blocks it used last (blockcache.h) and lets
// older ones go: the list holds its keys (8 bytes a row, 4 more once
// title-sorted) and at most kBlocksKept * kBlockRows rows, whatever its
// length and however it is scrolled. A row is read when the grid shows it,
// as it stands then: a row changed since the 查询 shows its new values in
// its place, and a row shown again after its block was let go shows the
// record as it is now. A row no longer in the list when it is read (its
// document marked deleted, its line or stock row removed, its item marked
// deleted) still takes its place, as kGone in its first shown column and
// nothing else, in grey: no row shows twice, and none drops out unseen.
//
// A title sort (sort) orders the same keys: the column's values are read by
// key, a range of keys at a time (or, for most of a list read in parts of
// its documents or items, in those parts: listkeys.h readValues), and
// sorted in memory, as QueryModel::sort
// orders loaded rows (NULL first, numbers by value, texts in the order of
// db::localeSortKeys, equal values in the list's own order; descending
// reverses all but the ties). Rows gone since the 查询 come last; the
// sorted rows are read again as the grid shows them.
//
// forEachRow (the export) walks every row in the grid's order: the blocks
// the grid holds at that moment as it holds them, the others (not shown
// yet, or let go) read by key as they stand then, a few blocks to a read,
// none of them kept.
//
// Every read first checks that the file is still the one the connection
// opened (db::Connection::checkFile), as a 查询 does. A block that fails to
// read while the grid paints (or while an action reads the current row) is
// recorded (failure()) and told by readFailed once the painting is over;
// the grid reads no further block until the next 查询.

#include "lists/gridmodel.h"
#include "lists/blockcache.h"

#include <vector>

namespace lists {

// How a title sort reads its values, for tests: 0 as the list's size
// suggests, 1 always in the parts of the 查询, -1 always by key.
void setSortReadsInParts(int mode);

class ListCursor : public GridModel {
    Q_OBJECT
public:
    explicit ListCursor(QObject *parent = nullptr);

    // Rows read at a time (kGridBlockRows), and blocks kept: however the
    // grid is scrolled, it holds 10,000 rows at most.
    static constexpr int kBlockRows = kGridBlockRows;
    static constexpr int kBlocksKept = 50;
    // The first shown cell of a row no longer in the list.
    static inline const QString kGone = QStringLiteral("（已删除）");

    void setList(db::Connection &conn, const Select &select, const Where &where,
                 const QVector<Total> &totals = {}) override;
    qint64 count() const override { return m_keys.size(); }
    // Reads the row's block when the grid does not hold it.
    bool isGone(int row) const override;
    // Rows of the blocks held.
    qint64 heldRows() const override { return m_blocks.heldRows(); }
    void clear() override;
    // The error of the block that could not be read; empty when none failed
    // since the 查询.
    QString failure() const { return m_failure; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void forEachRow(const std::function<void(const QVariantList &)> &row) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A search of the grid's own (typing in it) looks at the rows held
    // only: it never reads the rest of a long list.
    QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;

protected:
    const QVariantList *rowValues(int row) const override;

private:
    // The keys of a listing in the grid's order.
    struct Keys {
        QVector<qint64> keys;     // in the list's order
        QVector<qint32> order;    // the grid's order as positions in keys; empty: the list's
        qint64 at(qsizetype pos) const { return keys.at(order.isEmpty() ? pos : order.at(pos)); }
    };
    // Rows `from` to `from + n - 1` of `keys` as they stand now, a block at
    // a time; `gone` gets a flag per row.
    QVector<QVariantList> read(const Keys &keys, qsizetype from, qsizetype n, std::vector<bool> *gone) const;
    BlockCache::Block readBlock(qint64 index) const;
    // Whether a title sort of `rows` rows reads its values in the parts of
    // the 查询: a list read in parts of documents or items that holds more
    // than a quarter of its key table's rows; a shorter one reads its rows
    // by key.
    bool readsInParts(qsizetype rows) const;
    // The block holding row `row`: read when the grid does not hold it
    // (null when it cannot be read, or while match() looks at held rows).
    const BlockCache::Block *blockOf(int row) const;
    // Reads the first block of the grid's order (throws) and shows it.
    void showFirstBlock(bool newColumns);
    QVariantList goneRow() const;

    db::Connection *m_conn = nullptr;
    Select m_select;
    QString m_key;              // the key expression ("UXS_List.ID")
    QString m_keyFrom;          // the FROM of the reads by key
    QVector<qint64> m_keys;     // every row's key, in the list's order
    QVector<qint32> m_order;    // the grid's order as positions in m_keys; empty: the list's
    mutable BlockCache m_blocks;
    quint64 m_listing = 0;            // counts the listings (a 查询, a sort, a clear)
    mutable QString m_failure;        // a block failed: the grid reads no further
    mutable bool m_peeking = false;   // match(): held rows only
    int m_goneColumn = 0;
};

} // namespace lists
