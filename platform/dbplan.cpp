#include "platform/db.h"
#include "platform/turns.h"

#include <sqlcipher/sqlite3.h>

#include <QScopeGuard>

// The reads a list plans: how the engine would run a statement, a read
// that gives up once it has done more work than its budget, and the work
// each read did.

namespace db {

namespace {
int g_withinMs = Connection::kWithinMs;
} // namespace

void Connection::setWithinMs(int ms)
{
    g_withinMs = qMax(0, ms);
}

bool Connection::eachRowWithin(const QString &sql, const Params &params, qint64 steps,
                               const std::function<void(const Row &)> &row)
{
    ensureOpen();
    // The progress handler (progressBeat) is called once every kBeatSteps
    // steps of the engine's program: the steps are a number of its calls,
    // and at each call the pages read and the clock are looked at too. A
    // wait for another copy's save runs no step and reads no page, and its
    // time is taken off the clock's.
    m_budget = ReadBudget{.beats = qMax<qint64>(0, steps / kBeatSteps),
                          .pagesUntil = m_pagesRead + kWithinPages,
                          .startedAt = clockMs(),
                          .waitedAtStart = m_waitedMs,
                          .ms = g_withinMs};
    const auto off = qScopeGuard([this] { m_budget.reset(); });
    try {
        eachRow(sql, params, row);
    } catch (const Error &e) {
        if (m_budget->spent && e.code() == SQLITE_INTERRUPT)
            return false;
        throw;
    }
    return true;
}

bool Connection::budgetSpent()
{
    if (!m_budget)
        return false;
    if (m_budget->beats <= 0 || m_pagesRead >= m_budget->pagesUntil
        || (m_budget->ms > 0
            && clockMs() - m_budget->startedAt - (m_waitedMs - m_budget->waitedAtStart) >= m_budget->ms))
        m_budget->spent = true;
    else
        --m_budget->beats;
    return m_budget->spent;
}

void Connection::watchWork(void *statement, const QString &sql)
{
    if (!m_workWatch)
        return;
    auto *st = static_cast<sqlite3_stmt *>(statement);
    Work w;
    w.steps = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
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
