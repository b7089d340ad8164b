#pragma once
// Timings of the lists and line details of the stock documents and of
// production, and of the order progress window (TfrmDD_JD, its myRef timed
// on an order with 1,000 progress rows), on a large database. The
// documents they need are made first through docs::save when the database
// holds too few: a few thousand of every stock type and of production,
// enough material requisitions for a detail of over 250,000 lines, and one
// product order with 1,000 documents made from it.

class QTextStream;
namespace db { class Connection; }

// Runs on the data module's connection (frmDM must be set); rt.theWorkDate
// is the work date of the default dates.
void benchStockLists(db::Connection &conn, QTextStream &out);
