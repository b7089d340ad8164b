#include "platform/db.h"
#include "platform/turns.h"

#include <sqlcipher/sqlite3.h>

#include <QScopeGuard>

// The reads a list plans: how the engine would run a statement, and a read
// that gives up once it has run longer than its budget.

namespace db {

bool Connection::eachRowWithin(const QString &sql, const Params &params, int ms,
                               const std::function<void(const Row &)> &row)
{
    ensureOpen();
    // The progress handler (progressBeat) looks at the clock every thousand
    // steps of the engine's program; the time counts from its first look,
    // so a wait for another copy's save before the read began is no work
    // of the read's.
    m_budget = ReadBudget{.ms = ms};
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
    const qint64 now = clockMs();
    if (!m_budget->started) {
        m_budget->started = true;
        m_budget->until = now + m_budget->ms;
    }
    m_budget->spent = now >= m_budget->until;
    return m_budget->spent;
}

QStringList Connection::plan(const QString &sql, const Params &params)
{
    QStringList out;
    eachRow(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params,
            [&](const Row &r) { out << QString::fromUtf8(r.utf8(r.size() - 1)); });
    return out;
}

} // namespace db
