#pragma once
// The 查询 of a keyed list (Select::keyTable): the key of every row of the
// filtered list in the list's order, with its count and its totals, read in
// short parts.
//
// One statement over every line of years of documents holds the file for
// as long as it reads, and another copy's save waits that long. The keys
// are read instead by ranges of the ID of the part table (the document
// header of a list of lines or documents, the key table itself in a log or
// a list of items), partKeys() keys a part (keyranges.h): each part is the
// list's statement for the key, the summed columns and the order values,
// with " AND (<part table>.ID BETWEEN ? AND ?)" added to its filter, a
// short read of its own outside any transaction, so another copy's save
// waits for one part at most. Each part is planned from its key range: the
// part table is the first table of the list's FROM and is read by its ID
// alone (NOT INDEXED), whatever the filter, and the rest joins to it; a
// part never reads rows outside its range. Every row of the list has one
// row of the part table, so a document lies whole in one part: it counts
// with all its lines or, deleted before its part was read, not at all.
// Documents saved after the 查询 began come in no part.
//
// A filter that an index answers is read otherwise, in reads that cost
// what they find: the items or partners looked up by their own boxes (a
// code, a name, a type), and the list's rows of those items read through
// the index of the column that joins them, an item after the other in the
// order of their keys; the lines of up to kBoundItems items found group by
// group (foundread.h), then the documents that hold them read whole, a few
// hundred at a time; the documents of a few numbers typed (looked for in
// the index of the numbers); a list of the items, partners or stock rows
// themselves. A range of dates or an operation is read in the parts above,
// through their index; so are the lines of more than kBoundItems items,
// each line's item looked up in memory. Either way the rows, their order,
// the count and the totals are the same.
//
// A read (a part, one of the reads) that gives way to another copy's save
// goes on where it stopped, on the same index, after the last place it
// handed on (db::Connection::Resume: a document, for every read of a list
// of lines or documents; an item or a date and, among its rows, a key),
// never again from the beginning nor on another way. So a document lies
// whole on one side of every stop and of every end of a part: it counts
// with all its lines as the file held it when its turn came or, deleted
// then, not at all. Rows saved after the 查询 began (keys past the
// greatest it found) are left out, as one statement would leave them.
//
// Every way costs one pass over the rows it reads at most: each part
// reads its own range of keys and reaches every other row by its key or
// through the index of the column it is joined by, never by searching
// another index for each row of its range (joins.h); the filters that an
// index of the part table serves bound the ranges to the keys of the rows
// they find.
//
// The parts' rows are put in the list's order in memory, as ORDER BY puts
// them: by each term in turn (NULL first, then numbers by value, then texts
// as their column compares them: a text column of the schema without
// regard to the case of Latin letters), descending where the term says so,
// equal rows by their key. "记录：" is the number of keys; each total the
// sum of its column over the parts' rows, added up as whole
// ten-thousandths (sum.h), so it is the same however the rows fall into
// parts.

#include "lists/listdesc.h"

#include <QByteArray>

#include <functional>

namespace db { class Connection; }

namespace lists {

struct ListKeys {
    QVector<qint64> keys;   // in the list's order
    QVariantList totals;    // one per total; null when no row matched
};

// The keys of `s` under `where`, with `totals` (each the sum of a column of
// `s`). Statement errors are thrown; so is a file replaced under the
// connection (db::Connection::checkFile, before each part), and a
// description that cannot be read so (an order term that is no column of
// the schema, a part table that does not open its FROM).
ListKeys readKeys(db::Connection &conn, const Select &s, const Where &where, const QVector<Total> &totals);

// The value of a column for a title sort, as a row holds it: a number, a
// text (UTF-8, valid during the call that hands it on) or NULL.
struct SortValueOf {
    enum Kind { Null, Number, Text } kind = Null;
    double number = 0;
    QByteArray text;
    // A value read once for its item or partner: its place among those
    // values (the same for every row of that item), else -1.
    qint32 once = -1;
};

// Reads `expr`, a column of `s`, for every row of `s` under its fixed
// condition (the filter left out: the caller knows its rows by their
// keys), in the parts of the 查询, each part a short read of its own, and
// hands each row's key and value on. A column of an item or a partner that
// the list joins by its ID alone is read once for each item, not for each
// of its lines. For a list read in parts of documents or items
// (Select::partTable); a row no longer in the list is not handed on.
void readValues(db::Connection &conn, const Select &s, const QString &expr,
                const std::function<void(qint64 key, const SortValueOf &value)> &row);

// The statement of one part, for a look at its plan: the parameters of
// the filter (but those of a table checked in memory), the greatest key
// when the 查询 began where the parts are items, then the part's first and
// last key.
QString partSql(const Select &s, const Where &where, const QVector<Total> &totals);

// The statement of the one read of a filter, with its parameters: of the
// items or partners looked up, of the few numbers typed, or of a list of
// items, partners or stock rows; for any other filter, the one statement
// the engine would plan from it. findsByIndex: whether its plan reads the
// part and key tables through the filter's indexes only (never walking
// them).
struct FoundRead {
    QString sql;
    QVariantList params;
};
FoundRead foundRead(const Select &s, const Where &where, const QVector<Total> &totals);
bool findsByIndex(db::Connection &conn, const Select &s, const Where &where, const QVector<Total> &totals);

// Tests: read every list in parts, whatever its filter (`on`), or as
// planned.
bool partsOnly();
void setPartsOnly(bool on);

} // namespace lists
