#pragma once
// The per-type tables of the documents (their words, lists, details and
// entry forms) are arrays of rows written with designated initializers, one
// row for each type they serve. This finds a type's row.

#include "shell/schema/registry.h"

#include <QtGlobal>
#include <cstddef>

namespace docs {

// The row of `doc` in `table`. Asking for a type the table has no row of is
// a fault of the caller: `where` and `what` name it in the assertion, and
// without assertions the first row answers.
template <class Row, std::size_t N>
const Row &typeRow(const Row (&table)[N], reg::Doc doc, const char *where, const char *what)
{
    for (const Row &r : table)
        if (r.doc == doc)
            return r;
    Q_ASSERT_X(false, where, what);
    Q_UNUSED(where);
    Q_UNUSED(what);
    return table[0];
}

} // namespace docs
