#pragma once
// A grouped list read in parts: the statistics windows and the summaries.
//
// One statement over every line of years of documents holds the file for
// as long as it reads, and another copy's save waits that long for it. A
// Select with a `partTable` (a document header) is read instead by ranges
// of that table's ID, kPartKeys keys a part: each part is the list's own
// grouped statement with " AND (<partTable>.ID BETWEEN ? AND ?)" added to
// its filter, a short read of its own outside any transaction, so another
// copy's save waits for one part at most. Every row of the FROM has one
// row of that table, so each document lies whole in one part: it counts
// with all its lines or, deleted before its part was read, not at all.
//
// The parts' groups are merged in memory as the database groups: equal
// values of the grouping expression make one group, texts compared as its
// column compares them (a text column of the schema without regard to the
// case of Latin letters, anything else byte by byte), and the groups come
// in the order one GROUP BY statement gives them: NULL first, then numbers
// by value, then texts in that comparison's order. Each measure (every
// column after the first: a SUM or a COUNT) adds up its parts' sums: whole
// numbers exactly, others with the rounding of each addition carried on,
// NULL where nothing was summed, as SUM gives it. The totals are the sums
// of their columns over the groups (a COUNT's total 0 when no row
// matched), so the totals bar is the sum of the rows shown.
//
// A group whose texts differ only in the case of Latin letters shows the
// text of the last part that has it.

#include "lists/listdesc.h"

namespace db { class Connection; }

namespace lists {

struct Groups {
    QStringList aliases, captions;
    QVector<QVariantList> rows;   // in GROUP BY's order
    QVariantList totals;          // one per total
};

// Keys of `Select::partTable` one part reads at most.
constexpr int kPartKeys = 4000;
// The part size in use: kPartKeys unless a test made parts smaller, so
// that groups and documents span several of them (0 restores kPartKeys).
int partKeys();
void setPartKeys(int keys);

// The groups of `s` (a `groupBy`, optionally in two steps by `preKey`, no
// `orderBy`, a `partTable`) under `where`, with `totals`: each a SUM or
// COUNT of one of its columns, as that column sums. Statement errors are
// thrown.
Groups readGroups(db::Connection &conn, const Select &s, const Where &where, const QVector<Total> &totals);

} // namespace lists
