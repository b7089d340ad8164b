#pragma once
// Changes to a saved document short of deleting it, and to the order
// progress rows: the single-line delete of a production and the removal of
// one progress row. Each runs inside the caller's transaction (one user
// action, dm::runAction) on the connection the window running the action
// hands it, and throws db::Error on a failing statement.

#include "platform/db.h"

#include <QtGlobal>

namespace docs {

// The two line tables of a production.
enum class ProductionSide { Materials = 0, Products = 1 };

enum class LineDeleteResult {
    Deleted,
    LastLine,          // a production keeps at least one line of each kind: nothing written
    DocumentDeleted,   // its production is no longer live: nothing written
    NotFound,          // no such line (removed meanwhile): nothing written
};

// Deletes one line of a production for good: its quantity goes back into
// (materials) or out of (products) the warehouse of the line's own
// production, one "生产删除" flow-log row records it, and the production's
// totals and the "生产" progress row of a product order, if any, are
// lowered by the line's quantity and amount.
LineDeleteResult removeProductionLine(db::Connection &conn, ProductionSide side, qint64 lineId);

// Removes one order progress row; the order and the linked document stay
// as they are. False when the row no longer exists.
bool removeProgressRow(db::Connection &conn, qint64 id);

} // namespace docs
