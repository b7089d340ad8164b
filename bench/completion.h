#pragma once
// Timing of the heaviest completion: 99 product lines whose products each
// have a bill of ten materials, saved with 减少商品材料库存 ticked (about a
// thousand material deductions with their flow-log rows), through the real
// save code, committed. The products and bills it needs are made once and
// kept in the database.

#include "bench/builder.h"

class QTextStream;
namespace db { class Connection; }

// Runs on the data module's connection (frmDM must be set) on the work date.
void benchCompletion(db::Connection &conn, const bench::Fixture &f, QTextStream &out);
