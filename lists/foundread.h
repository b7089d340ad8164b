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
#include <vector>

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
//
// Lines of some items are found in the index of the lines' items by group
// (schema::itemRowsSql), which holds no document: a read of the lines
// themselves in the order of their keys would give way between two lines
// of one document, and a save between them (a delete, a document marked
// deleted and back) would leave it in part. So they are read in two
// steps: the search (`find`) walks the lines' keys a part at a time and
// gives each line found with the key of its document (it may stop
// anywhere: it only learns which documents hold lines of the items); then
// those documents are read whole (`sql`), kDocumentsBound at a time in the
// order of their keys, each with its lines of the items under the whole
// filter, and a stop, or the end of a part, falls only between two
// documents. A document counts with all its lines of the items, as the
// file held it when its turn came, or not at all.
struct LookupRead {
    QString sql;
    db::Params params;
    qsizetype from = -1;     // the parameter of the first item the read starts at (-1: none)
    qsizetype clause = -1;   // the parameters of the resume clause
    QVector<int> summed;
    int orderColumn = 0;
    // Lines of some items: the table whose ranges of keys the search walks
    // (empty: one read of `params`), and the search, its rows each line's
    // document key; its parameters for the part from `first` to `last`.
    // Each part searches its own groups, so a search that gives way pays
    // again at most the search of the rest of its part.
    QString table;
    QString find;
    db::Params findParams;
    qsizetype findClause = -1;
    db::Params findPart(qint64 first, qint64 last) const;
    // The parameters of `sql` for the documents keys[at] on, kDocumentsBound
    // of them at most (`documentsAt`: where their parameters start).
    qsizetype documentsAt = -1;
    db::Params documents(const std::vector<qint64> &keys, size_t at) const;
    // The statement of the items' IDs (`items`, its parameters
    // `itemsParams`), run once for the 查询 and handed to lookupRead as
    // `ids`: their IDs bound to the search and to the read.
    QString items;
    db::Params itemsParams;
};

// The keys of a part of the search for lines of some items: 16,000 keys,
// some 16 groups of 1,024 lines, a search of a few milliseconds with none of
// the file's pages at hand (partKeys() scales it, as it does the parts of
// every read).
int lookupPartKeys();
// The most items whose IDs the search for their lines binds. It costs a
// search in each group of lines for each item (200 items in groups of 256
// lines about half of what a reading of every line of the file costs, on a
// file of 330,000 purchase lines and 10,000 materials; in groups of 1,024
// lines, a quarter of the searches): for more, the list is read in
// parts of documents (listkeys.h), each line's item looked up in memory,
// which costs a reading of every line whatever the items.
constexpr int kBoundItems = 200;
// The most documents whose keys one statement of the read of lines of some
// items binds: with kBoundItems items well within the engine's 999
// parameters, and few enough that a statement is a short read.
constexpr int kDocumentsBound = 500;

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
