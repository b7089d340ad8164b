#pragma once
// Timing of 99-line sales saves through the real save code, next to the
// 99-line purchase save under the same conditions: the product sale runs
// the stock test of the moment (negative stock forbidden) and docs::save in
// one committed transaction, as the entry form's save does; the modify of
// a 99-line product order runs docs::modify.

#include "bench/builder.h"

class QRandomGenerator;
class QTextStream;
namespace db { class Connection; }

// Runs on the data module's connection (frmDM must be set); the documents
// it saves stay in the database.
void benchSalesSave(db::Connection &conn, const bench::Fixture &f, QRandomGenerator &rng, QTextStream &out);
