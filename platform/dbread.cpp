#include "platform/dbimpl.h"

#include <QByteArrayView>

#include <vector>

// The one read that may stop and go on (eachRow with a Resume): it gives
// way to a save another copy has queued once it has held the file for a
// while, and goes on after the last row it handed on; between two stops it
// always gets further.

namespace db {

bool Connection::saveOfAnotherWaits()
{
    TurnFile *turn = turnFile();
    return turn && turn->saveWaiting();
}

void Connection::lookForSaves()
{
    if (m_turn && m_lockLevel != SQLITE_LOCK_NONE)
        m_giveWay.look(*m_turn);
}

void Connection::giveWay(const QString &sql)
{
    // A turn this read holds (its own, or the one of a long action) goes
    // first: the save queued behind it takes it; then this read queues
    // behind the saves that wait, until the one deadline of the action it
    // belongs to, set once at its start: a read that gives way again and
    // again waits no longer in all than one that waits once.
    releaseTurn();
    bool timedOut = false;
    takeTurn(deadline(), &timedOut);
    if (!timedOut)
        return;
    // The deadline has passed while the saves ahead of it went: the read
    // could not finish, in the words of whoever kept the queue waiting.
    m_lockedBy = queueHolder();
    engineError(SQLITE_BUSY, QString::fromUtf8(sqlite3_errstr(SQLITE_BUSY)), sql, false);
}

qint64 Connection::each(const QString &sql, const Params &params, const std::function<void(const QVariantList &)> &row)
{
    QVariantList values;
    return eachRow(sql, params, [&](const Row &r) {
        values.clear();
        for (int i = 0; i < r.size(); ++i)
            values.append(r.value(i));
        row(values);
    });
}

qint64 Connection::eachRow(const QString &sql, const Params &params, const std::function<void(const Row &)> &row)
{
    return eachRow(sql, params, row, Resume{0, {}});
}

namespace {

// The position of a row (its last columns), as the last row handed on had
// it, compared with the row at hand without copying its values.
class Position {
public:
    explicit Position(int columns) : m_values(size_t(qMax(columns, 0))) {}
    bool empty() const { return m_values.empty(); }
    bool same(sqlite3_stmt *st) const
    {
        // The last column first: it changes most often (a row's key after
        // its document's or its item's).
        const int first = sqlite3_column_count(st) - int(m_values.size());
        for (size_t i = m_values.size(); i-- > 0;) {
            const int c = first + int(i);
            const Value &v = m_values[i];
            const int type = sqlite3_column_type(st, c);
            if (type != v.type)
                return false;
            switch (type) {
            case SQLITE_INTEGER:
                if (sqlite3_column_int64(st, c) != v.integer)
                    return false;
                break;
            case SQLITE_FLOAT:
                if (sqlite3_column_double(st, c) != v.real)
                    return false;
                break;
            case SQLITE_NULL:
                break;
            default:
                if (QByteArrayView(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c))
                    != QByteArrayView(v.bytes))
                    return false;
            }
        }
        return true;
    }
    void take(sqlite3_stmt *st)
    {
        const int first = sqlite3_column_count(st) - int(m_values.size());
        for (size_t i = 0; i < m_values.size(); ++i) {
            const int c = first + int(i);
            Value &v = m_values[i];
            v.type = sqlite3_column_type(st, c);
            if (v.type == SQLITE_INTEGER)
                v.integer = sqlite3_column_int64(st, c);
            else if (v.type == SQLITE_FLOAT)
                v.real = sqlite3_column_double(st, c);
            else if (v.type != SQLITE_NULL)
                v.bytes = QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
        }
    }
    QVariantList values() const
    {
        QVariantList out;
        for (const Value &v : m_values) {
            switch (v.type) {
            case SQLITE_INTEGER: out << QVariant(qlonglong(v.integer)); break;
            case SQLITE_FLOAT: out << QVariant(v.real); break;
            case SQLITE_TEXT: out << QVariant(QString::fromUtf8(v.bytes)); break;
            case SQLITE_BLOB: out << QVariant(v.bytes); break;
            default: out << QVariant(); break;
            }
        }
        return out;
    }

private:
    struct Value {
        int type = SQLITE_NULL;
        qint64 integer = 0;
        double real = 0;
        QByteArray bytes;
    };
    std::vector<Value> m_values;
};

// Another statement of the connection is running (holds the file).
bool otherStatementRuns(sqlite3 *handle, sqlite3_stmt *own)
{
    for (sqlite3_stmt *st = sqlite3_next_stmt(handle, nullptr); st; st = sqlite3_next_stmt(handle, st))
        if (st != own && sqlite3_stmt_busy(st))
            return true;
    return false;
}

} // namespace

qint64 Connection::eachRow(const QString &sql, const Params &params, const std::function<void(const Row &)> &row,
                           const Resume &resume)
{
    ensureOpen();
    const StatementDone done{*this};
    // A statement of its own, taken out of the cache while it is open and
    // its rows are handed on (a list's parts run the same statements again
    // and again).
    sqlite3_stmt *st = m_cache->takeRead(sql);
    if (!st) {
        const QByteArray text = sql.toUtf8();
        if (const int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &st, nullptr); rc != SQLITE_OK)
            engineError(rc, errmsg(m_db), sql, writing(nullptr));
        if (!st)
            throw Error(Fault{.cause = Fault::Cause::EmptyStatement}, sql);
    }
    struct Owner {
        StatementCache &cache;
        const QString &sql;
        sqlite3_stmt *st;
        ~Owner() { cache.putRead(sql, st); }
    } owner{*m_cache, sql, st};
    if (m_workWatch)
        watchWork(st, QString());   // its earlier runs' counts let go
    bindAll(m_db, st, params, sql);
    ++m_statements;
    // Only a read of its own, where the file may be let go, stops.
    const bool mayStop = resume.after && resume.columns > 0 && resume.columns <= sqlite3_column_count(st)
                         && mayLetGo() && sqlite3_stmt_readonly(st);
    const GiveWay::Read reading(m_giveWay, mayStop);
    // The position of the last row handed on, kept once the read may stop
    // (it has held the file long enough): before that, no row needs it.
    Position last(mayStop ? resume.columns : 0);
    bool kept = false;
    Params from = params;   // where the statement last started
    const Row r(st);
    qint64 handed = 0, count = 0;   // rows handed on in all, and since the statement last started
    bool restarted = false;         // the statement started again after a stop
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        // It stops before its first row, or before the first row of a new
        // position once it has handed on a row since it last started: never
        // twice at one place. A stop before the first row after a restart
        // would start it again where it stood, and a read whose first row
        // lies further than a stop's worth of work away would never get
        // there.
        if (m_giveWay.saveWaits() && ((count == 0 && !restarted) || (kept && !last.same(st)))) {
            if (otherStatementRuns(m_db, st)) {
                // Another statement holds the file: this one goes on.
                m_giveWay.goOn();
            } else {
                // Before the first row of a new position: the file goes,
                // the waiting save is done, and the statement starts again
                // after the last row handed on.
                m_giveWay.stop();
                sqlite3_reset(st);
                giveWay(sql);
                // The saves made its cached pages stale: they go before it
                // takes the file again, not while it holds it.
                letStalePagesGo();
                if (kept)
                    resume.after(last.values(), from);
                sqlite3_clear_bindings(st);
                bindAll(m_db, st, from, sql);
                ++m_statements;
                kept = false;
                count = 0;
                restarted = true;
                continue;
            }
        }
        row(r);
        ++count;
        ++handed;
        reading.handedOn(handed);
        if (m_giveWay.mayStopSoon() && (!kept || !last.same(st))) {
            last.take(st);
            kept = true;
        }
    }
    watchWork(st, sql);
    if (rc != SQLITE_DONE)
        engineError(rc, errmsg(m_db), sql, writing(st));
    return handed;
}

} // namespace db
