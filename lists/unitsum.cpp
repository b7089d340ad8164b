#include "lists/unitsum.h"

#include "shell/runtime.h"

#include <sqlcipher/sqlite3.h>

namespace lists {

QString unitsSum(const QString &expr)
{
    return QStringLiteral("SUM(CAST(ROUND((%1) * 10000) AS INTEGER))").arg(expr);
}

bool sumOverflowed(const db::Error &e)
{
    return e.code() == SQLITE_ERROR;
}

void readSummed(db::Connection &conn, const QString &summed, const QString &each, const db::Params &params,
                const std::function<void(const db::Row &)> &sumRow, const std::function<void()> &restart,
                const std::function<void(const db::Row &)> &eachRow)
{
    try {
        rt.theSQL = summed;
        conn.eachRow(summed, params, sumRow);
    } catch (const db::Error &e) {
        if (!sumOverflowed(e))
            throw;
        restart();
        rt.theSQL = each;
        conn.eachRow(each, params, eachRow);
    }
}

} // namespace lists
