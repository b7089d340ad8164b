#pragma once
// Timing of a 99-line material purchase saved through the real save code
// (docs::save in one committed transaction), against the same statements
// run bare through the SQLite interface on the same database in the same
// run: prepared once, values bound straight from the document, nothing
// else. The ratio of the two medians is the cost of our layers.

#include "documents/effects.h"

#include <functional>

class QTextStream;
namespace db { class Connection; }

// `make` returns a new 99-line purchase each time it is called. Runs on the
// data module's connection (frmDM must be set); the documents are committed.
void benchSave(db::Connection &conn, const std::function<docs::NewDocument()> &make, QTextStream &out);
