#pragma once
// Timing of the sales side's saves on a large database: a 99-line product
// sale through the real save code (the stock test of the moment with
// negative stock forbidden, then docs::save, in one committed transaction,
// as the entry form's save runs them) against the same statements bare
// (bench/save.cpp), and the modify of a 99-line product order
// (docs::modify).

#include "bench/builder.h"

class QRandomGenerator;
class QTextStream;
namespace db { class Connection; }

// Runs on the data module's connection (frmDM must be set); the documents
// it saves, and the stock they need, stay in the database.
void benchSalesSave(db::Connection &conn, const bench::Fixture &f, QRandomGenerator &rng, QTextStream &out);
