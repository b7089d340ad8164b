#pragma once
// Timing of a 99-line material purchase, and of a 99-line product sale with
// its stock test, saved through the real save code (in one committed
// transaction), each against the same statements
// run bare through the SQLite interface on the same database in the same
// run: prepared once, values bound straight from the document, nothing
// else. The ratio of the two medians is the cost of our layers.

#include "documents/effects.h"

#include <functional>

class QTextStream;
namespace db { class Connection; }

// `make` returns a new 99-line document of `type` each time it is called
// (a material purchase or a product sale; the bare statements of other
// types are not written). `ours` runs inside the timed transaction in place
// of docs::save alone (the sale's stock test, then docs::save). Runs on the
// data module's connection (frmDM must be set); the documents are committed.
void benchSave(db::Connection &conn, reg::Doc type, const std::function<docs::NewDocument()> &make, QTextStream &out,
               const std::function<void(docs::NewDocument &)> &ours = {});
