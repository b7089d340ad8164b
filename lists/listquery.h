#pragma once
// The statements of a list description, without any window: the filter
// clause of the ticked pairs, the list, the totals and the lines. Windows,
// tests and the benchmark share these.

#include "lists/listdesc.h"
#include "platform/tablemodel.h"

namespace db { class Connection; }

namespace lists {

// What one filter pair holds when "查询" reads it.
struct FilterValue {
    bool ticked = false;
    QString text;          // edit text or the combo's shown text
    QDate from, to;        // DateRange; Date uses `from`
    int choice = -1;       // Choice: the chosen index, -1 none
};

// One clause per ticked pair, in the description's order, each beginning
// " AND (". A ticked edit left empty matches every non-null value; a ticked
// combo with nothing chosen compares with the empty text.
Where buildWhere(const QVector<Filter> &filters, const QVector<FilterValue> &values);

QString selectSql(const Select &s, const Where &where);
// The totals over the same FROM, WHERE and filter, without GROUP BY and
// ORDER BY; each figure under the alias of its list column.
QString totalsSql(const Select &s, const QVector<Total> &totals, const Where &where);

// Runs the list statement into `model` and gives it the captions.
void runList(db::Connection &conn, const Select &s, const Where &where, db::QueryModel &model);
// The totals over the same rows by a statement of their own; one value per
// total (null when no row matched). The sum of a column is exact (its
// values added as whole ten-thousandths, as sum.h adds them; when those
// leave the engine's 64 bits, row by row here); a total of an aggregate
// of its own is that aggregate's figure to four decimals.
QVariantList runTotals(db::Connection &conn, const Select &s, const QVector<Total> &totals, const Where &where);
// Sum as the totals bar shows it: "0" when empty.
QString totalText(const QVariant &v);

} // namespace lists
