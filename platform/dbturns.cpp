#include "platform/dbimpl.h"

#include <algorithm>

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QFileInfo>

#include <utility>

// The connection's turns on the turn file: taken, kept through a long
// action (TurnScope), let go, and how long a turn or a read holds the file
// before it lets it go for a save that waits; its signs of life; and a
// conversion of the file's layout (Conversion) as the other copies see it.

namespace db {

namespace {

// How long a read holds the file before it gives way (tests may set it).
int g_giveWayAfterMs = GiveWay::kAfterMs;

} // namespace

int progressBeat(void *connection)
{
    auto *c = static_cast<Connection *>(connection);
    c->beat();
    c->tellWorking();
    c->lookForSaves();
    return 0;
}

void Connection::tellWorking()
{
    if (!m_working)
        return;
    const qint64 now = clockMs();
    if (now - m_workingAt < TurnFile::kBeatMs)
        return;
    m_workingAt = now;
    m_working();
}

qint64 Connection::putOff(qint64 limit) const
{
    const qint64 seen = m_turn ? m_turn->convertingSeenAt() : -1;
    return seen < 0 ? limit : qMax(limit, seen + m_busyTimeoutMs);
}

int Connection::conversionUnderWay() const
{
    if (m_turnPath.isEmpty()) {
        // Not open yet: the turn file is beside the file the engine will
        // open, the one a link leads to.
        const QString file = QFileInfo(m_path).canonicalFilePath();
        return file.isEmpty() ? 0 : TurnFile::convertingFrom(QFile::encodeName(file) + "-turn");
    }
    return TurnFile::convertingFrom(m_turnPath);
}

int Connection::conversionSeen() const
{
    return m_turn && m_turn->convertingSeenAt() >= 0 ? m_turn->convertingSeenFrom() : 0;
}

TurnFile *Connection::turnFile()
{
    if (!m_turn && !m_turnPath.isEmpty())
        m_turn = std::make_unique<TurnFile>(m_turnPath);
    return m_turn.get();
}

std::optional<bool> Connection::otherConnectionsOnFile()
{
    TurnFile *turn = turnFile();
    return turn ? turn->othersPlaced() : std::nullopt;
}

bool Connection::takeTurn(qint64 deadline, bool *timedOut)
{
    if (timedOut)
        *timedOut = false;
    TurnFile *turn = turnFile();
    if (!turn)
        return false;
    if (turn->held())
        return true;
    qint64 waited = 0;
    // Queued behind copies of the program: a wait of the action under way.
    const qint64 asked = clockMs();
    Action::kept(asked, asked);
    watchWait(deadline, true);
    m_queueSawWaitsBefore = Action::keptSince() >= 0 && Action::keptSince() == m_queueKeptSince && m_queueSawWaits;
    m_queueKeptSince = Action::keptSince();
    m_queueSawWaits = false;
    // Right after the turn went to another copy's save, the turn comes back
    // once that save is done, a few milliseconds later: the wait looks for
    // it awake (TurnFile::take). A process that sleeps each time it lets
    // a save go, scores of times a second, gets about half a processor on
    // a machine whose processors other processes keep busy, and a read
    // beside a copy saving back to back took twice its time alone so.
    const qint64 spinMs = m_letGoForSave ? kSpinForSaveMs : 0;
    const TurnFile::Result r = turn->take(deadline, &waited, [this, deadline, turn] {
        watchWait(deadline, true);
        noticeWait(Holder::Copy);
        // Whether the copies ahead wait for another program, for the
        // words of a turn that never came (queueHolder).
        if (!m_queueSawWaits && turn->othersWaitingForProgram())
            m_queueSawWaits = true;
    }, spinMs);
    Action::kept(asked, clockMs());
    m_waitedMs += waited;
    m_turnWaitedMs = waited;
    if (turn->held())
        m_turnSince = clockMs();
    if (r == TurnFile::Result::Turn) {
        ++m_turnsTaken;
        // After a turn let go for a save: how long each turn that went
        // before this one took, for the hold of this one (holdMs).
        if (m_letGoForSave) {
            m_turnsAhead = qMax<qint64>(1, qint64(turn->ticketsBetween()));
            std::copy_backward(m_turnMs.begin(), m_turnMs.end() - 1, m_turnMs.end());
            m_turnMs[0] = waited / m_turnsAhead;
            m_turnsSeen = qMin<int>(m_turnsSeen + 1, int(m_turnMs.size()));
        } else {
            m_turnsSeen = 0;
        }
    } else if (r == TurnFile::Result::Stalled)
        watchWait(deadline, true, WaitLook::End::Stalled);
    else if (r == TurnFile::Result::TimedOut)
        watchWait(deadline, true, WaitLook::End::Deadline);
    m_letGoForSave = false;
    if (timedOut)
        *timedOut = r == TurnFile::Result::TimedOut;
    return r == TurnFile::Result::Turn;
}

void Connection::beat()
{
    if (TurnFile *turn = turnFile())
        turn->beat();
}

void Connection::passTurn()
{
    if (!m_turn || !m_turn->held())
        return;
    // Inside a transaction, or while begin() waits for the write lock.
    if (!mayLetGo())
        return;
    // A long action keeps its turn for a while, a shorter while when
    // another copy's save waits for it: the save goes once the action has
    // held the file for its hold, or sooner once a statement twice as long
    // as the one just ended would keep the save waiting past what a save
    // waits for a read (a part that cannot stop midway, some longer than
    // others, does not keep the save waiting for most of its length too).
    // Short parts fill the hold: each save costs the action its commit,
    // and one save after every part of a few hundredths of a second would
    // make it take twice its time alone.
    if (m_turnScopes > 0) {
        const qint64 now = clockMs();
        const qint64 held = now - m_turnSince;
        const qint64 statement = now - qMax(m_statementAt, m_turnSince);
        const qint64 hold = holdMs();
        const bool saveGoes = (held >= hold || held + 2 * statement >= qMax<qint64>(hold, GiveWay::kSaveWaitsMs))
                              && m_turn->saveWaiting();
        if (!saveGoes && (held < hold || held < TurnScope::kTurnMs))
            return;
        m_letGoForSave = saveGoes;
    } else {
        m_letGoForSave = false;
    }
    m_turn->release();
}

double Connection::partShare()
{
    m_partBeside = m_letGoForSave && m_turn && !m_turn->held() && m_lockLevel == SQLITE_LOCK_NONE
                   && m_turn->saveWaiting();
    return m_partBeside ? m_besideShare : 1.0;
}

bool Connection::mayLetGo() const
{
    return m_depth == 0 && (!m_db || sqlite3_get_autocommit(m_db)) && m_deadline == 0;
}

void Connection::setGiveWayAfterMs(int ms)
{
    g_giveWayAfterMs = ms < 0 ? GiveWay::kAfterMs : ms;
}

int Connection::giveWayAfterMs()
{
    return g_giveWayAfterMs;
}

qint64 Connection::holdMs() const
{
    if (!m_turn || !m_turn->held())
        return giveWayAfterMs();
    if (m_turnsSeen == 0)
        return qMax<qint64>(giveWayAfterMs(), qMin<qint64>(m_turnWaitedMs, GiveWay::kSaveWaitsMs));
    // The least of the last few: one save slow to sync does not lengthen
    // the next hold, saves that all take long do.
    const qint64 each = *std::min_element(m_turnMs.begin(), m_turnMs.begin() + m_turnsSeen);
    return GiveWay::holdAfter(giveWayAfterMs(), each, m_turnsAhead);
}

bool Connection::heldLongEnough() const
{
    return clockMs() - m_turnSince >= holdMs();
}

void Connection::releaseTurn()
{
    if (!m_turn || !m_turn->held())
        return;
    m_letGoForSave = m_turn->saveWaiting();
    m_turn->release();
}

// ----------------------------------------------------------------- TurnScope

TurnScope::TurnScope(Connection &conn) : m_conn(conn)
{
    if (m_conn.m_turnScopes++ == 0) {
        // The action queues once, at its start: another copy's saves then
        // wait for the action's turn instead of writing between its
        // statements, each write making it read again what it had read.
        if (m_conn.m_db && m_conn.mayLetGo())
            m_conn.takeTurn(m_conn.deadline());
        // An event loop about to wait (a box, a dialog): no copy waits for
        // the user, the turn goes. Outside a transaction only: none is open
        // while a box shows.
        if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance())
            m_idle = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, d, [c = &m_conn] {
                if (c->mayLetGo())
                    c->releaseTurn();
            });
    }
}

void TurnScope::pause()
{
    Connection &c = m_conn;
    // A turn held for less than a read holds the file before it gives way
    // goes on through the work: letting it go at every repaint of a short
    // report would make the report wait for one save of the other copy a
    // statement, each save making it read its pages again.
    if (c.m_turn && c.m_turn->held() && c.mayLetGo() && c.m_turn->saveWaiting()
        && c.heldLongEnough())
        c.releaseTurn();
}

TurnScope::~TurnScope()
{
    QObject::disconnect(m_idle);
    --m_conn.m_turnScopes;
    m_conn.passTurn();
}

// ---------------------------------------------------------------- Conversion

Conversion::Conversion(Connection &conn) : m_conn(conn)
{
    m_conn.m_toldAsRead = true;
}

void Conversion::start(int from, std::function<void()> working)
{
    m_conn.m_working = std::move(working);
    m_conn.m_workingAt = clockMs();
    if (TurnFile *turn = m_conn.turnFile()) {
        turn->converting(from);
        turn->keepAlive(true);
        m_started = true;
    }
}

Conversion::~Conversion()
{
    if (m_started && m_conn.m_turn) {
        m_conn.m_turn->keepAlive(false);
        m_conn.m_turn->converting(0);
    }
    m_conn.m_working = {};
    m_conn.m_toldAsRead = false;
}

} // namespace db
