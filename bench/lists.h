#pragma once
// Timings of the list windows on a large database: the default one-month
// material purchase management query with its totals and lines, the
// unfiltered lists of all material purchases and of all their lines (time
// to rows and memory), and the Excel export of 50,000 rows.

class QTextStream;
namespace db { class Connection; }

// Runs on the data module's connection (frmDM must be set); uses
// rt.theWorkDate as the work date of the default dates.
void benchLists(db::Connection &conn, QTextStream &out);
