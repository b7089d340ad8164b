#pragma once
// The joins of a list's FROM, and the FROM of a read that starts at one of
// its tables and reaches every other one way, chosen here rather than by
// the planner.
//
// A part of a read in parts must cost what its own range holds: it starts
// at its table's range of keys and reaches each joined row by its key or
// through the index of the column it is joined by. Left free, the planner
// may prefer an index that serves a filter or a grouping and, for each row
// of the range, search that index for every row of the filter in the file:
// the cost of a part then grows with the file, and the whole read with its
// square. So each table of such a FROM is named with the one way to read
// it: NOT INDEXED where it is reached by its key (the rowid is still used),
// INDEXED BY the index led by its joined column otherwise, and CROSS JOIN
// keeps the order of the tables.

#include "platform/db.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>
#include <vector>

namespace lists {

// A table joined after the first of a FROM: `on` reaches its rows by their
// key or by an index on the joined column ("UCG_List.theNum = UCG.theNum").
struct Join {
    QString table;
    QString on;
};

// The two sides of a join's condition "A.x = B.y": their tables and
// columns; none for a condition of another shape.
struct Sides {
    QString table[2], column[2];
};
std::optional<Sides> sidesOf(const QString &on);
// Names of tables and columns compared as the engine compares them.
inline bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first table of `from`, and its joins after it, in order. A FROM of
// another shape (another kind of join) is refused (keyReadRefused).
QString firstTable(const QString &from);
QVector<Join> joinsOf(const QString &from);

// The column by which `from` joins `table` on that table's ID ("… INNER
// JOIN UCL ON UCG_List.theID = UCL.ID" gives "UCG_List.theID"; so does "UCL
// INNER JOIN UCG_List ON UCG_List.theID = UCL.ID", the table first); empty
// when it joins it otherwise or not at all.
QString joinKey(const QString &from, const QString &table);

// The columns of `table` that `text` names ("UCG.myDate" gives "myDate").
QStringList columnsOf(const QString &text, const QString &table);

// How `table`, joined by `on` to a table before it, is read: " NOT
// INDEXED" when `on` names its ID (its rows by key), else " INDEXED BY"
// the index led by the column `on` names, one holding every column of
// `used` where there is one (the rows then read from the index alone).
QString joinedAccess(const QString &table, const QString &on, const QStringList &used = {});

// The FROM of a grouping read in parts (groupread.h): `header` read by its
// key alone, then the joined tables in the order given, each read the one
// way joinedAccess says.
QString partFrom(const QString &header, const QVector<Join> &joins);

// `from` read from its table `root` (`rootAccess` after its name: " NOT
// INDEXED" to keep to a range of its keys, or " INDEXED BY" an index of a
// value and then the keys), every other table then joined to the tables
// before it by its own condition, each read the one way joinedAccess says
// (the columns of it that `text`, the rest of the statement, names); the
// tables of `left` are not joined. A table reached only through one of
// them, or not at all, is refused.
QString rootedFrom(const QString &from, const QString &root, const QString &rootAccess, const QStringList &left,
                   const QString &text);

// The IDs of a table of items or partners, each of them or those that a
// condition on the table's own columns keeps, read at once for a look-up
// in memory.
class IdSet {
public:
    static IdSet of(db::Connection &conn, const QString &table, const QString &condition = QString(),
                    const db::Params &params = {});
    bool contains(qint64 id) const;

private:
    static constexpr qint64 kBitsAtMost = qint64(1) << 26;
    std::vector<qint64> m_ids;   // in order
    std::vector<bool> m_bits;    // by ID, where the IDs are small enough
};

} // namespace lists
