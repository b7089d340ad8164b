#pragma once
// The one read of a filter that an index answers (listkeys.h): the items
// or partners looked up by their own boxes, the documents of a few numbers
// typed, a list of the items themselves; one statement that costs what it
// finds.

#include "lists/keyorder.h"
#include "lists/listdesc.h"
#include "platform/db.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace lists {

// The columns of a part of the 查询: the key, the summed columns (`summed`
// gets their places) and the order values (from `orderColumn` on).
QVector<Column> partColumns(const Select &s, const QVector<Total> &totals, const QVector<Term> &terms,
                            QVector<int> *summed, int *orderColumn);

// The statement of the whole filtered list as one read, planned from its
// filter, with the columns of a part, the tables in the order the filter's
// indexes suggest.
QString foundStatement(const Select &s, const Where &where, const QVector<Total> &totals, const QVector<Term> &terms,
                       QVector<int> *summed, int *orderColumn);

// A filter that looks up items or partners by their own boxes (a code, a
// name, a type): the list's rows of the items found, read through the
// index of the column that joins them, an item at a time in the order of
// their keys. The read costs what it finds, whatever the years the file
// holds, and goes on where it stopped when it gives way to a save.
struct LookupRead {
    QString sql;
    db::Params params;
    qsizetype from = -1;     // the parameter of the first item the read starts at
    qsizetype clause = -1;   // the parameters of the resume clause
    QVector<int> summed;
    int orderColumn = 0;
    // Lines of some items, found group by group: the table whose ranges of
    // keys the read walks a part at a time (empty: one read of `params`),
    // and the parameters of the part from `first` to `last`. Each part
    // searches its own groups, so a read that gives way pays again at most
    // the search of the rest of its part, never that of the whole file.
    QString table;
    db::Params part(qint64 first, qint64 last) const;
    // The statement of the items' IDs (`items`, its parameters
    // `itemsParams`), which a read in parts runs once beforehand and hands
    // to lookupRead as `ids`: their IDs bound to each part.
    QString items;
    db::Params itemsParams;
};

// The keys of a part of a read of lines of some items: sixty-four groups of
// lines, a search of a few milliseconds with none of the file's pages at
// hand (partKeys() scales it, as it does the parts of every read).
int lookupPartKeys();
// The most items whose IDs a read of their lines binds to each part.
constexpr int kBoundItems = 200;

std::optional<LookupRead> lookupRead(const Select &s, const Where &where, const QVector<Total> &totals,
                                     const QVector<Term> &terms, const QVector<qint64> *ids = nullptr);

// Whether the plan of the whole filtered list reaches its rows through
// the indexes of the filter: it may walk the items, the partners and the
// stock rows (as many as the business has items, whatever the years) and
// the index of a table's document numbers (a number typed in part is
// looked for there), never a table of the documents, their lines or the
// logs, which grow with the years. (Engines before 3.36 write "SCAN TABLE
// x", later ones "SCAN x".)
bool planFindsByIndex(const QStringList &plan);

} // namespace lists
