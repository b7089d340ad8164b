#pragma once
// Item labels: 60 × 30 mm, one per item, with category, name, unit, price
// and the Code 39 bar code of the item code.

#include "platform/db.h"
#include "platform/report/layout.h"

class QWidget;

namespace print {

report::Layout labelLayout();
// Live items of `table` ("UCL" or "USP") matching `condition` (clauses beginning " AND (",
// values bound from `params`), one label page each, in key order.
report::Document fillLabels(db::Connection &conn, const QString &table, const QString &condition,
                            const db::Params &params);
// The label command: fills and previews; errors end in the standard error box.
void printLabels(const QString &table, const QString &condition, const db::Params &params, QWidget *parent = nullptr);

} // namespace print
