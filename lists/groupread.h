#pragma once
// A grouped list read in parts: the statistics windows and the summaries.
//
// One statement over every line of years of documents holds the file for
// as long as it reads, and another copy's save waits that long for it. A
// Select with a `partTable` (a document header) is read instead by ranges
// of that table's ID, kPartKeys keys a part: each part is one statement
// over the documents whose ID lies in the range, a short read of its own
// outside any transaction, so another copy's save waits for one part at
// most. Every row of the FROM has one row of that table, so each document
// lies whole in one part: it counts with all its lines or, deleted before
// its part was read, not at all.
//
// A part is planned from its key range, whatever the grouping: its FROM
// (partFrom) begins with the header, which the planner may read by its
// rowid alone, and joins every other table after it in an order the
// planner keeps, each reached by its key (the lines by their document's
// number). Left free, the planner would rather serve a GROUP BY or a date
// criterion through an index and read every line or header of the file in
// every part: the cost would grow with the square of the history.
//
// A part sorts nothing: the groups are made here, in memory. Where the
// part's key (the grouping, or `preKey`) is a value of the document itself
// (its number, a date, month or year, the warehouse, handler or partner)
// and the documents have lines, the part's statement sums each document's
// lines, the documents coming in the order of their keys; otherwise the
// part reads its rows one by one (a document's own row, or lines keyed by
// their item). A GROUP BY of the grouping in the part would sort the
// part's rows by it, which costs more than grouping them here.
//
// Each measure (every column after the first) is a SUM or a COUNT. A SUM
// adds its values as whole ten-thousandths (money and quantities have at
// most four decimals), in the part's statement and here, so the figure is
// exact and the same however the documents fall into parts, and the same
// as any other path that adds those values (lists/sum.h). A part whose sum
// of ten-thousandths for one document leaves the engine's 64-bit integers
// (|sum| > 9.2 * 10^14, some nine thousand lines of the largest amount a
// field takes) is read again line by line and added up here, exactly as
// well. A COUNT adds whole numbers.
//
// The rows of the parts are grouped as the database groups: equal values
// make one group, texts compared as the grouping column's description says
// (Column::collation), and the groups come in the order one GROUP BY
// statement gives them: NULL first, then numbers by value, then texts in
// that comparison's order. A grouping whose comparison is not known is
// refused. Grouped by a column of a partner or an item (`preKey`), the
// parts group by the record's key, and the shown values (names, codes,
// units) are read once, by key or by ranges of keys, when the last part is
// in: a record renamed while the parts are read makes one group under its
// name of that moment, and records of one name make one group, as one
// GROUP BY by name gives; a record gone by then drops out, as the join of
// one statement would drop it. The totals are the sums of their columns
// over the groups (a COUNT's total 0 when no row matched), so the totals
// bar is the sum of the rows shown.
//
// A group whose texts differ only in the case of Latin letters shows the
// text of the last part, document or record that has it.

#include "lists/joins.h"
#include "lists/keyranges.h"
#include "lists/listdesc.h"
#include "lists/unitsum.h"

#include <functional>
#include <memory>

namespace db { class Connection; class Error; }

namespace lists {

// The groups of a read in GROUP BY's order, held as the read added them
// up (each group's value and sums side by side, in a few blocks of
// memory): a row's values are made when they are asked for. A grouping of
// tens of thousands of groups (by document number, by item) then costs no
// allocation of its own per row, neither as it is read nor as the next
// 查询 lets it go, however scattered the program's memory has grown.
// Copies share the groups.
class GroupRows {
public:
    // What a read holds (groupread.cpp); none: no groups.
    struct Held;
    explicit GroupRows(std::shared_ptr<Held> held = {}) : m_held(std::move(held)) {}

    qsizetype size() const;
    // Row `i`'s values: the grouping's value, then each measure's sum.
    QVariantList at(qsizetype i) const;
    // The same into `row`, its room used again when no copy shares it.
    void fill(qsizetype i, QVariantList *row) const;

    // The room of groups no copy shares any more, let go for another read
    // (readGroups' `spare`); none when they are still shared.
    std::shared_ptr<Held> release();

private:
    std::shared_ptr<Held> m_held;
};

struct Groups {
    QStringList aliases, captions;
    GroupRows rows;        // in GROUP BY's order
    QVariantList totals;   // one per total
};

// Runs after each part has been read and merged (tests: another copy's
// change between two parts); an empty function removes it.
void setAfterPart(std::function<void()> hook);

// How the schema compares the values of a column: a text column without
// regard to the case of Latin letters, a number by value; Unknown for a
// column the schema does not describe.
Collation collationOf(const QString &table, const QString &column);

// The statement of one part of `s` under `where`, over the documents whose
// partTable ID lies between the two parameters that follow where.params:
// the part's key (`preKey` where there is one, else the grouping) with
// each SUM summing whole ten-thousandths of each document, or with the
// measures' values of each row.
QString partSql(const Select &s, const Where &where);
// The statements reading, after the parts, the grouping's values of a
// `preKey` grouping: for up to kNameKeys keys (as many parameters), or for
// the keys between two parameters where the keys lie close together (at
// least one in eight of a range of at most kPartKeys keys); each in the
// order of the keys.
constexpr int kNameKeys = 100;
enum class Names { ByKey, Range };
QString namesSql(const Select &s, Names names);

// The groups of `s` (a `groupBy` whose first column is that grouping with
// a known collation, optionally in two stages by `preKey`, no `orderBy`, a
// `partTable` at the head of a partFrom) under `where`, with `totals`:
// each a SUM or COUNT of one of its columns, as that column sums.
// Statement errors, and a grouping that cannot be read so, are thrown.
// The memory of `spare` (the groups of an earlier read no copy shares,
// GroupRows::release) holds the new groups: a window's 查询 after 查询
// writes its groups where the last ones lay, with no new memory to be
// mapped and filled for them.
Groups readGroups(db::Connection &conn, const Select &s, const Where &where, const QVector<Total> &totals,
                  std::shared_ptr<GroupRows::Held> spare = {});

} // namespace lists
