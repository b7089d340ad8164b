#pragma once
// The grid model of the lists: a window onto a list of the database.
//
// A list of a description (setList) is read as the grid shows it: the
// first rows at once, further rows as the grid scrolls down
// (canFetchMore / fetchMore), so that a list of millions of rows shows its
// first rows as fast as one of a hundred. Each further part continues
// below the last row read, so parts never overlap, and rows written after
// the first part was read that would stand above it never slip in. The
// count and the sums of the whole list are statements of their own
// (listquery.h).
//
// The order is the list's ORDER BY, made total by the row key of the table
// it ends on (lines of one document and line number come in the order of
// their keys). A title sort
// (sort) is done by the database over the whole list: the column's values
// as QueryModel::sort orders loaded rows (NULL first, numbers by value,
// texts by QString::localeAwareCompare; a descending sort reverses that),
// rows of equal value in the list's own order. forEachRow walks every row
// of the list in the grid's order, whatever the grid has read.
//
// A grouped list, or one without an ORDER BY, is read at once and sorted on
// its loaded rows; so are the rows given by setQuery (the line grids).

#include "lists/listquery.h"
#include "platform/tablemodel.h"

namespace db { class Connection; }

namespace lists {

class GridModel : public db::QueryModel {
    Q_OBJECT
public:
    using db::QueryModel::QueryModel;

    // Rows read at a time; a sorted list reads as many more as it holds
    // already, for each further part is a statement over the whole list.
    static constexpr int kPageRows = 500;

    // The rows of `select` under `where` (statement errors are thrown,
    // leaving the model empty).
    void setList(db::Connection &conn, const Select &select, const Where &where);
    // True when the rows come as the grid asks for them; false for rows
    // read at once.
    bool isWindow() const { return m_conn != nullptr; }
    void clear() override;

    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void forEachRow(const std::function<void(const QVariantList &)> &row) const override;

    // Title marks of the title sorting: red bold ascending, blue bold
    // descending; one marked column at most.
    enum class Mark { None, Ascending, Descending };
    void setMark(int column, Mark mark);
    int markedColumn() const { return m_markCol; }
    Mark mark() const { return m_mark; }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // One term of an order: an expression, descending or not.
    struct Term {
        QString expr;
        bool desc = false;
    };

private:
    struct Part {
        QVector<QVariantList> rows;   // values of the list's columns
        QVariantList first, last;     // the order's values of the first and last row
    };
    bool sorted() const { return m_order.size() > m_natural.size(); }
    // Up to `limit` rows in `order` under `where`.
    Part read(const Where &where, const QVector<Term> &order, int limit) const;
    // Up to `limit` rows of the grid's order after the row of `key`.
    Part readAfter(const QVariantList &key, bool including, int limit) const;
    // The list narrowed by `condition`, from the first row of the list in
    // its own order on (a sorted order mixes the rows).
    Where sortedListing(const Where &condition) const;

    db::Connection *m_conn = nullptr;   // null: rows read at once
    Select m_select;
    Where m_where;
    QVector<Term> m_natural;   // the list's own order, made total
    bool m_firstRange = true;  // a range of its first term may come through an index
    QVector<Term> m_order;     // the grid's order: the natural one, or a column first
    QVariantList m_first;      // the natural order's values of the first row; empty: no rows
    QVariantList m_last;       // the grid order's values of the last row read
    bool m_atEnd = true;

    int m_markCol = -1;
    Mark m_mark = Mark::None;
};

} // namespace lists
