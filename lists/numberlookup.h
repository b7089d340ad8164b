#pragma once
// A document number typed whole or in part in a list's "单号" pair, looked
// for by its place in the shape of the program's numbers (prefix, yymmdd,
// four digits) in the index of the numbers, and among the numbers of
// another shape in an index of their own: the numbers found are exactly
// those LIKE '%typed%' finds.

#include "lists/listdesc.h"

namespace db { class Connection; }

namespace lists {

// The header table of a clause of a "单号" pair, "<table>.theNum LIKE …";
// empty for any other clause.
QString numberTable(const QString &clause);

// The filter with each document number typed looked up first, where its
// numbers are few: the clause then names them ("<table>.theNum IN (?, …)").
// `none` is set when a number typed is held by no number at all, `many`
// when one is held by more numbers than a short list (its clause is kept).
Where numbersLookedUp(db::Connection &conn, const Where &where, bool *none, bool *many);

} // namespace lists
