#pragma once
// Modifying a saved order in place (the product order window's 修改): the
// header rewritten, the lines replaced, the partner balance kept true.
// Runs inside the caller's transaction (one user action), like save().

#include "documents/effects.h"

namespace docs {

// Rewrites the live order `number` of doc.type (an order type) from `doc`:
//   - the header columns of doc.header, except theNum, theDate, theDel and
//     UName, which keep what was stored, and theSJ, the money received so
//     far (the deposit and every receipt since), which is read as stored now;
//   - theYE := the new total (theMoney) - that stored theSJ; theDX from the
//     new total;
//   - the lines replaced by doc.lines[0], numbered theBH 1..n;
//   - the partner balance moves by the change of theYE: the same partner by
//     the difference; a new partner takes the new theYE and the old one is
//     given back the old theYE.
// No stock, no price, no cash-log row and no order-progress row is touched.
// A number that names no live order is refused (ui::Refusal: "商品订单
// DD2401050001 已删除，不能修改！") before anything is written.
void modify(NewDocument &doc, const QString &number);

// The refusal text of modifying an order that is no longer live.
QString deletedOrderText(const reg::DocType &type, const QString &number);

} // namespace docs
