#include "lists/unitsum.h"

#include "lists/sum.h"

#include <sqlcipher/sqlite3.h>

namespace lists {

namespace {
// Values from here on may have more ten-thousandths than 64 bits hold.
constexpr const char *kUnitsLimit = "900000000000000";
} // namespace

QString unitsSum(const QString &expr)
{
    // Below kUnitsSplit (sum.h) x * 10000 holds every digit. Beyond, the
    // whole part and the fraction apart, as sum.h's unitsOf counts them:
    // the figure is spliced in as a literal, not bound, since this text goes
    // into statements whose parameters are their callers' own. A value whose
    // ten-thousandths may leave 64 bits would be cut to their limit by
    // CAST without a word: it fails the statement instead, with the error
    // of a SUM past 64 bits ("integer overflow"), which abs() raises for
    // the least 64-bit integer; the condition in its argument makes that a
    // value of the row, never a constant the engine might work out ahead.
    // A NULL gives NULL, which SUM passes over.
    const QString x = QStringLiteral("(%1)").arg(expr);
    return QStringLiteral("SUM(CASE WHEN abs(%1) < %3 THEN CAST(ROUND(%1 * 10000) AS INTEGER) "
                          "WHEN abs(%1) < %2 THEN CAST(%1 AS INTEGER) * 10000 "
                          "+ CAST(ROUND((%1 - CAST(%1 AS INTEGER)) * 10000) AS INTEGER) "
                          "ELSE abs(-9223372036854775807 - (abs(%1) >= %2)) END)")
        .arg(x, QLatin1String(kUnitsLimit), QString::number(kUnitsSplit));
}

bool sumOverflowed(const db::Error &e)
{
    return e.code() == SQLITE_ERROR;
}

void readSummed(db::Connection &conn, const QString &summed, const QString &each, const db::Params &params,
                const std::function<void(const db::Row &)> &sumRow, const std::function<void()> &restart,
                const std::function<void(const db::Row &)> &eachRow, const db::Connection::Resume &resume)
{
    try {
        conn.eachRow(summed, params, sumRow, resume);
    } catch (const db::Error &e) {
        if (!sumOverflowed(e))
            throw;
        restart();
        conn.eachRow(each, params, eachRow, resume);
    }
}

} // namespace lists
