#pragma once
// Sums of amounts and quantities in a statement, exactly. Every stored
// amount has at most four decimals (MONEY is written rounded), so a
// statement sums each value as whole ten-thousandths (unitsSum), which the
// engine adds exactly on 64 bits: every path (a list's totals, the parts
// of a grouping, a period report's cells) gives the same figure for the
// same values, however they fall into parts (sum.h adds the parts).
//
// The engine's 64 bits hold 9.2 * 10^14 at four decimals, some nine
// thousand lines of the largest amount a field takes. A statement whose
// sum leaves them, or that meets one value near them (a stock grown that
// large), fails (sumOverflowed); readSummed then reads the same rows one
// by one, their values as stored, to be added up here on 128 bits,
// exactly as well.

#include "platform/db.h"

#include <QString>

#include <functional>

namespace lists {

// The sum of `expr` in whole ten-thousandths, each value counted as
// sum.h's unitsOf counts it (a half away from zero): below kUnitsSplit (every
// figure a field takes) "CAST(ROUND((x) * 10000) AS INTEGER)", beyond it
// its whole part and its fraction apart. A value of 9 * 10^14 or more in
// magnitude (a stock or a balance grown past 9 * 10^14, a figure another
// tool wrote), whose ten-thousandths 64 bits may not hold, fails the
// statement as a sum beyond 64 bits does (sumOverflowed): its rows are then
// read one by one (readSummed) and added up exactly.
QString unitsSum(const QString &expr);

// Whether a statement that sums whole ten-thousandths (unitsSum, over the
// schema's own columns) failed as the engine fails a SUM whose whole
// numbers leave 64 bits: by the result code of a statement error,
// SQLITE_ERROR, not by the words of the engine's message. Such a statement
// has no other error of that code except one of its own text or of the
// file's tables (or a search text the engine refuses): its reader then
// reads the same rows one by one, and that read fails as well and tells
// that error.
bool sumOverflowed(const db::Error &e);

// Reads `summed`, whose sums are unitsSum's, handing its rows to
// `sumRow`. When its sums leave the engine's 64 bits, `restart` is called
// (what `sumRow` gathered is let go) and `each` is read instead, the same
// rows one by one with the values as stored, handed to `eachRow`. Both
// take `params`, and may give way to another copy's save and go on where
// they stopped as `resume` says (db::Connection::Resume; none when empty).
void readSummed(db::Connection &conn, const QString &summed, const QString &each, const db::Params &params,
                const std::function<void(const db::Row &)> &sumRow, const std::function<void()> &restart,
                const std::function<void(const db::Row &)> &eachRow, const db::Connection::Resume &resume = {});

} // namespace lists
