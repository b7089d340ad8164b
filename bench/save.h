#pragma once
// Timing of 99-line saves through the real save code, as the entry form
// runs it (the stock test of the moment when the type tests stock, then
// docs::save, in one committed transaction), each against the same
// statements run bare through the SQLite interface on the same database in
// the same run: prepared once, values bound straight from the document,
// nothing else. The ratio of the two medians is the cost of our layers.
// The same rows written bare on a minimal schema of the same size show
// what our schema costs (MinimalDatabase).

#include "documents/effects.h"

#include <functional>
#include <memory>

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

// The pages the connection has written to the file since the last call
// (each written to the journal first): what a save's indexes cost it,
// whatever the disk's speed.
qint64 pagesWritten(db::Connection &conn);

// The floor a save is measured against: a database file of its own, in a
// folder beside the bench's, holding the tables a document type writes
// (header, lines, items with their prices, stock, item flow log, partners,
// cash log) declared with only their keys (the row key and the stock's
// warehouse and item), a date index on the header, a number index on the
// lines and a date index on the flow log. It holds as many documents,
// lines and log rows as the bench's database, put in by bulk statements in
// the order the days went by, and the same items, partners and stock rows.
// It is opened like the bench's database (same key, same settings) but
// keeps the engine's own rollback journal (DELETE) whatever journal ours
// keeps, and is removed with this object.
class MinimalDatabase {
public:
    MinimalDatabase(db::Connection &bench, const QString &folder, reg::Doc type, QTextStream &out);
    ~MinimalDatabase();
    MinimalDatabase(const MinimalDatabase &) = delete;
    MinimalDatabase &operator=(const MinimalDatabase &) = delete;

    db::Connection &connection();
    // What it holds, for the printed line.
    QString description() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// `make` returns a new document of `type` each time it is called; the bare
// statements follow the type's registry entry (lines, price update, stock
// moves with their log rows, partner balance, cash log; no conditional
// moves, no transfers, no order link). Runs on the data module's connection
// (frmDM must be set); the documents are committed. `what` names the save
// in the printed line. With `minimal`, the same rows are also written by
// the bare statements on that database, interleaved, and a line gives
// their median and the ratio of the save's median to it.
void benchSave(db::Connection &conn, reg::Doc type, const std::function<docs::NewDocument()> &make,
               const QString &what, QTextStream &out, MinimalDatabase *minimal = nullptr);

} // namespace bench
