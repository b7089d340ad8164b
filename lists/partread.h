#pragma once
// How the 查询 of a keyed list (listkeys.h) reads its parts: each part a
// range of keys of the part table, read by one statement of its own that
// gives way to another copy's save and goes on where it stopped.

#include "lists/listdesc.h"
#include "lists/keyranges.h"
#include "platform/db.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace lists {

// The table whose ranges of keys the parts of `s` walk: its part table,
// or its key table where it names none.
QString partTableOf(const Select &s);

// A table of the items, partners or stock rows: as many rows as the
// business has items, whatever the years.
bool isMaster(const QString &table);

// The tables a piece of SQL names ("UCL.theName LIKE …" names UCL).
QStringList tablesNamed(const QString &text);

// A table a part does not join: an item or a partner joined by its ID
// alone, whose columns the part neither reads nor compares with another
// table's. Its rows that the conditions on its own columns keep (the
// item's name typed, a partner not deleted) are read once as the 查询
// begins; the part reads the joined key instead (`column`), and a row
// counts when that key is one of those IDs: a look-up in memory in place
// of one in the file for each of hundreds of thousands of lines.
struct Existence {
    QString table;
    int column = 0;
    QString condition;
    db::Params params;
};

// How a 查询, or the read of a column for a title sort, reads its parts.
struct PartRead {
    QString table;            // whose ranges of keys the parts walk
    QString sql;              // its parameters: `params`, then `bound` when set, then the range
    db::Params params;
    bool bound = false;       // "<key table>.ID <= ?": the greatest key when the 查询 began
    QString within;           // the rows of `table` the ranges span (a condition an index serves)
    db::Params withinParams;
    int keysAPart = 0;        // keys a part
    QVector<Existence> checked;
    QString root;             // the first table of the part's FROM
    QString sliceColumn;      // set: one read of the values of this column `within` keeps (a range),
    QString sliceIndex;       // through this index led by it
};

// Where a read goes on once it has given way to another copy's save
// (db::Connection::Resume): its rows come in the order of two values, the
// last two columns of each row, and the statement ends with the clause
// " AND (? = 0 OR <first> > ? OR <second> > ?)", whose parameters follow
// the one that starts the read (`from`, the first value's least). Read from
// the start the flag is 0; the read that goes on after a row starts at the
// row's first value, and among the rows of that value after its second.
QString resumeClause(const QString &first, const QString &second);
db::Params resumeParams();
db::Connection::Resume resumeFrom(qsizetype from, qsizetype clause);

// The one way a part reads its rows, for `columns` (the key first) of `s`
// under `where`. The part starts at its range of keys of its table (the
// part table: a document's header, an item; the key table itself): NOT
// INDEXED, or where the filter asks for one value of a column indexed
// alone (a flow log's operation), INDEXED BY that index, whose rows of a
// value lie in the order of their keys: a part then reads what it finds
// in its range. Every other table is joined the one way rootedFrom says,
// or checked in memory (Existence).
//
// A list of a log whose index of items (or partners) holds every column
// of the log the part names is read in ranges of the items, each item's
// rows from that index (the whole material log, from an index a third of
// its size). Where the part needs a column of the log that index does not
// hold (a filter by operation, warehouse, user or date, a title sort by
// one of these), the log is read in ranges of its own keys, in the order
// it lies in the file: reaching each row of a log from an index of items
// would read it a row at a time all over the file.
//
// A filter on the part table's own column that an index serves (a range of
// dates, an operation) makes one read of the rows it finds, through that
// index in its order (`within`): a year of a five-year log reads that
// year's rows, wherever they lie in the file. Ranges of keys serve the
// reads that walk a table: each of them bounds what one statement walks
// before its next row.
PartRead planParts(const Select &s, const Where &where, QVector<Column> columns);

// Walks the parts of `p`: `row` is handed each row of each part that the
// tables checked in memory keep; `part` is called before each part with
// the share of the ranges read so far.
void readParts(db::Connection &conn, const PartRead &p, const db::Params &bound,
               const std::function<void(double share)> &part, const std::function<void(const db::Row &)> &row);

} // namespace lists
