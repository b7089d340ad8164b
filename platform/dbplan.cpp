#include "platform/db.h"
#include "platform/turns.h"

#include <sqlcipher/sqlite3.h>


// The reads a list plans: how the engine would run a statement, and the
// work each read did.

namespace db {

void Connection::watchWork(void *statement, const QString &sql)
{
    if (!m_workWatch)
        return;
    auto *st = static_cast<sqlite3_stmt *>(statement);
    Work w;
    w.instructions = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
    w.fullScanSteps = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
    w.sorts = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_SORT, 1);
    w.autoIndexRows = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_AUTOINDEX, 1);
    w.pages = m_pagesRead - m_pagesAtStatement;
    if (!sql.isEmpty())   // else only the counts of an earlier run let go
        m_workWatch(sql, w);
}

QStringList Connection::plan(const QString &sql, const Params &params)
{
    QStringList out;
    eachRow(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params,
            [&](const Row &r) { out << QString::fromUtf8(r.utf8(r.size() - 1)); });
    return out;
}

} // namespace db
