#pragma once
// Timing of a production with 99 material lines and 99 product lines saved
// as the production entry form saves it (the stock test of the materials
// with negative stock forbidden, then docs::save, in one committed
// transaction) against the same statements bare (bench/save.cpp).

#include "bench/builder.h"

class QRandomGenerator;
class QTextStream;
namespace db { class Connection; }

// Runs on the data module's connection (frmDM must be set); the documents
// it saves, and the material stock they need, stay in the database.
void benchProductionSave(db::Connection &conn, const bench::Fixture &f, QRandomGenerator &rng, QTextStream &out);
