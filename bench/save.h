#pragma once
// Timing of 99-line saves through the real save code, as the entry form
// runs it (the stock test of the moment when the type tests stock, then
// docs::save, in one committed transaction), each against the same
// statements run bare through the SQLite interface on the same database in
// the same run: prepared once, values bound straight from the document,
// nothing else. The ratio of the two medians is the cost of our layers.

#include "documents/effects.h"

#include <functional>

class QTextStream;
namespace db { class Connection; }

namespace bench {

// The entry form's save of `d` inside the caller's transaction: the stock
// test of the type's tested side (entry::stock::require, while that side's
// negative-stock switch forbids issues beyond stock), then docs::save.
QString formSave(docs::NewDocument &d);

// Stocks the warehouse of `d`'s tested side up to what `d` takes of each
// item (committed, before any timing), so that its stock test passes.
void stockUp(db::Connection &conn, const docs::NewDocument &d);

// `make` returns a new document of `type` each time it is called; the bare
// statements follow the type's registry entry (lines, price update, stock
// moves with their log rows, partner balance, cash log; no conditional
// moves, no transfers, no order link). Runs on the data module's connection
// (frmDM must be set); the documents are committed. `what` names the save
// in the printed line.
void benchSave(db::Connection &conn, reg::Doc type, const std::function<docs::NewDocument()> &make,
               const QString &what, QTextStream &out);

} // namespace bench
