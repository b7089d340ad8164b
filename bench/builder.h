#pragma once
// The benchmark database: master data and five years of documents of every
// type, written with the real save code (docs::save), in the proportions of
// a small factory: sales and purchases most numerous, then orders,
// production, requisitions and completions, receipts, payments and
// expenses; a few returns, transfers, losses and outsourcing documents.
// Some products have a bill of materials (completions with bill deduction
// take their materials out); some documents are made from product orders
// and write their order-progress rows.

#include "documents/effects.h"
#include "shell/schema/registry.h"

#include <QVector>

class QRandomGenerator;
class QTextStream;
namespace db { class Connection; }

namespace bench {

struct Fixture {
    QVector<qint64> materials, products, suppliers, customers;
    QVector<qint64> billProducts;   // products with a bill of materials
};

// Builds master data and `documents` documents over five years from
// 2020-01-01, one transaction per day, reporting progress on `out`.
// Runs on the data module's connection (frmDM must be set).
Fixture buildDatabase(db::Connection &conn, int documents, QTextStream &out);

// The master-data keys of an existing benchmark database.
Fixture loadFixture(db::Connection &conn);

// A document of `type` dated on the work date, with `lines` distinct items
// on its (first) line table and, for production, `products` distinct
// products (-1: as many as the mix gives); header totals match the lines.
docs::NewDocument makeDocument(const Fixture &f, QRandomGenerator &rng, reg::Doc type, int lines, int products = -1);

} // namespace bench
