#pragma once
// What a 99-line purchase writes on a file just converted to this layout.
// A conversion makes the indexes this layout has and the one before it has
// not in one go, each page full: the first saves into them split those
// pages and write more than a save on a file in use; as the split pages
// fill again, a save writes what it wrote before.
//
// Measured on the bench's database copied into a folder of its own beside
// it (removed afterwards; the bench's file is left as it is): 20 purchases
// saved on the copied file first (what a save writes on the file in use),
// that file then brought back to the layout before this one (the indexes this
// layout has and that one has not dropped, that one's made, the file
// marked with it) and converted by the program's own conversion
// (schema::convertLayout), then purchases saved until the median of the
// last 20 is within a tenth of the median before the conversion:
//   99-line purchase on a file just converted from layout 5 (copied in …
//   s, converted in … s): the first 40 saves wrote a median of … pages
//   (limit …; the first five …), x… the … pages of a save before the
//   conversion; back within a tenth of them after … saves (limit …)

class QTextStream;
namespace db { class Connection; }
namespace bench { struct Fixture; }

// Runs beside the data module's connection (frmDM is the copied file's
// while it saves there).
void benchConverted(db::Connection &conn, const bench::Fixture &f, QTextStream &out);
