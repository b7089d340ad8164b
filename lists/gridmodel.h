#pragma once
// The grid model of the lists: a cursor over what a 查询 found.
//
// setList reads, in one short read (db::ReadTransaction), the key of every
// row of the filtered list in the list's order, with the list's totals;
// the count is the number of keys, and the grid has that many rows from
// the start: its scroll bar spans the whole list, and End, PgDn or a drag
// of the scroll bar go straight to any row. The rows' values are read by
// key as the grid shows them, the part of kPageRows rows around a row at
// a time, each part one short statement: a jump to the end reads the last
// part only. So the rows of the grid, their order, "记录：" and the totals
// are those the 查询 found, whatever other copies write afterwards, and
// the list holds one key (8 bytes) per row besides the parts the grid has
// shown. A key is the row key of the table each row of the list is one
// row of (a line, a header, a stock or log row), which the database never
// gives again.
//
// A row is read when the grid first shows it, as it stands then: a row
// changed since the 查询 shows its new values in its place. A row no longer
// in the list when it is read (its document marked deleted, its line or
// stock row removed, its item marked deleted) still takes its place, as
// kGone in its first shown column and nothing else, in grey: no row shows
// twice, and none drops out unseen. A part the grid holds stays as read.
//
// A title sort (sort) orders the same keys: the column's values are read by
// key, a part at a time, and sorted in memory, as QueryModel::sort orders
// loaded rows (NULL first, numbers by value, texts in the order of
// db::localeSortKeys, equal values in the list's own order; descending
// reverses all but the ties). Rows gone since the 查询 come last; the
// sorted rows are read again as the grid shows them.
// forEachRow (the export) walks every row in the grid's order: the parts
// the grid holds as it holds them, the others read by key a part at a time.
//
// Every read first checks that the file is still the one the connection
// opened (db::Connection::checkFile), as a 查询 does. A part that fails to
// read while the grid paints shows its error once the painting is over,
// and the grid reads no further part until the next 查询.
//
// A grouped list, or one whose order names no table, is read at once and
// sorted on its loaded rows: a grouping over documents (a 统计) in parts
// of documents with its totals the sum of its groups (groupread.h), any
// other with its totals by a statement of their own; so are the rows
// given by setQuery (the line grids).

#include "lists/listquery.h"
#include "platform/tablemodel.h"

#include <map>
#include <vector>

namespace db { class Connection; }

namespace lists {

class GridModel : public db::QueryModel {
    Q_OBJECT
public:
    using db::QueryModel::QueryModel;

    // Rows read at a time.
    static constexpr int kPageRows = 500;
    // The first shown cell of a row no longer in the list.
    static inline const QString kGone = QStringLiteral("（已删除）");

    // The rows of `select` under `where`, with `totals` over the same rows
    // (statement errors are thrown, leaving the model empty; so is a file
    // replaced under the connection, db::Connection::checkFile).
    void setList(db::Connection &conn, const Select &select, const Where &where,
                 const QVector<Total> &totals = {});
    // True when the rows are read as the grid shows them; false for rows
    // read at once.
    bool isWindow() const { return m_conn != nullptr; }
    // The rows of the list ("记录："), read or not.
    qint64 count() const { return isWindow() ? m_keys.size() : rowCount(); }
    // One value per total of setList (null when no row matched).
    const QVariantList &totals() const { return m_totals; }
    // Row `row` was no longer in the list when it was read (reads its part
    // when the grid has not read it yet).
    bool isGone(int row) const;
    // Rows whose values the model holds (the parts read so far).
    qint64 heldRows() const;
    void clear() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void forEachRow(const std::function<void(const QVariantList &)> &row) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A search of the grid's own (typing in it) looks at the rows held
    // only: it never reads the rest of a long list.
    QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;

    // Title marks of the title sorting: red bold ascending, blue bold
    // descending; one marked column at most.
    enum class Mark { None, Ascending, Descending };
    void setMark(int column, Mark mark);
    int markedColumn() const { return m_markCol; }
    Mark mark() const { return m_mark; }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    const QVariantList *rowValues(int row) const override;

private:
    // A part of the grid's order: rows `index * kPageRows` on, as read.
    struct Part {
        QVector<QVariantList> rows;
        std::vector<bool> gone;
    };
    // The key of row `pos` of the grid's order.
    qint64 keyAt(qsizetype pos) const { return m_keys.at(m_order.isEmpty() ? pos : m_order.at(pos)); }
    // Rows `from` to `from + n - 1` of the grid's order as they stand now,
    // read a part at a time; `gone` gets a flag per row.
    QVector<QVariantList> read(qsizetype from, qsizetype n, std::vector<bool> *gone) const;
    // The part holding row `row`: read when the grid has not read it yet
    // (null when it cannot be read, or while match() looks at held rows).
    const Part *partOf(int row) const;
    // Reads the first part of the grid's order (throws) and shows it.
    void showFirstPart(bool newColumns);
    QVariantList goneRow() const;

    db::Connection *m_conn = nullptr;   // null: rows read at once
    Select m_select;
    QString m_key;              // the row key expression ("UXS_List.rowid")
    QVector<qint64> m_keys;     // every row's key, in the list's order
    QVector<qint32> m_order;    // the grid's order as positions in m_keys; empty: the list's
    mutable std::map<qint64, Part> m_parts;   // the parts read, by index
    mutable bool m_stopped = false;        // a part failed: the grid reads no further
    mutable bool m_peeking = false;        // match(): held rows only
    int m_goneColumn = 0;
    QVariantList m_totals;

    int m_markCol = -1;
    Mark m_mark = Mark::None;
};

} // namespace lists
