#pragma once
// The models of the list grids.
//
// GridModel is what a list window asks of the model of its header grid,
// whichever kind it is: the rows of a 查询 with their count and totals,
// rows gone since the 查询, and the sort indicator of the title sorting. Two
// kinds:
//
// - ListCursor (listcursor.h), the keyed cursor of a list over documents,
//   lines, logs or items (Select::keyTable): the keys of the whole list
//   read with the count and totals, the rows read by key as the grid shows
//   them;
// - LoadedRows, rows read at once: a grouping (a 统计, in parts of
//   documents, groupread.h), the line grids below the header grid, and the
//   grids of dialogs (runList fills them).

#include "lists/groupread.h"
#include "lists/listquery.h"
#include "platform/tablemodel.h"

namespace db { class Connection; }

namespace lists {

class GridModel : public db::QueryModel {
    Q_OBJECT
public:
    using db::QueryModel::QueryModel;

    // The rows of `select` under `where`, with `totals` over the same rows
    // (statement errors are thrown, leaving the model empty; so is a file
    // replaced under the connection, db::Connection::checkFile).
    virtual void setList(db::Connection &conn, const Select &select, const Where &where,
                         const QVector<Total> &totals = {}) = 0;
    // The rows of the list ("记录："), read or not.
    virtual qint64 count() const { return rowCount(); }
    // One value per total of setList (null when no row matched).
    const QVariantList &totals() const { return m_totals; }
    // Row `row` was no longer there when it was read.
    virtual bool isGone(int row) const;
    // Rows whose values the model holds.
    virtual qint64 heldRows() const { return rowCount(); }
    void clear() override;

    // The sort indicator of the title sorting, the sorted column's title:
    // red bold ascending, blue bold descending; on one column at most.
    enum class SortIndicator { None, Ascending, Descending };
    void setSortIndicator(int column, SortIndicator indicator);
    SortIndicator sortIndicator() const { return m_sortIndicator; }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // Rows asked for while the grid paints could not be read (the text of
    // the error). Sent once the painting is over, once until the next
    // 查询: the window shows it then.
    void readFailed(const QString &text);

protected:
    QVariantList m_totals;

private:
    int m_sortColumn = -1;
    SortIndicator m_sortIndicator = SortIndicator::None;
};

// Rows read at once and sorted where they are held.
class LoadedRows : public GridModel {
    Q_OBJECT
public:
    using GridModel::GridModel;

    // A grouping over documents (`partTable`) is read in parts, its totals
    // the sums of its groups (groupread.h); any other list by one
    // statement. A total of a column, or of a grouping's own aggregate of
    // its column, is the sum of that column over the rows read, added up
    // as whole ten-thousandths (sum.h); any other aggregate comes from a
    // statement of its own (runTotals).
    void setList(db::Connection &conn, const Select &select, const Where &where,
                 const QVector<Total> &totals = {}) override;
    void clear() override;

    // A grouping's rows stay as its read held them (GroupRows) until a
    // title sort or a clear; each row's values made as they are asked for.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void forEachRow(const std::function<void(const QVariantList &)> &row) const override;

protected:
    const QVariantList *rowValues(int row) const override;

private:
    // clear(), and the memory of the groups shown, when no copy shares
    // them, for the next read's groups.
    std::shared_ptr<GroupRows::Held> clearKeepingRoom();

    bool m_grouped = false;          // the rows are m_groups'
    GroupRows m_groups;
    mutable QVariantList m_row;      // the values of row m_rowAt of m_groups
    mutable qsizetype m_rowAt = -1;
};

} // namespace lists
