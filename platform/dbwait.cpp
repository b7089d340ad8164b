#include "platform/dbimpl.h"

#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QRandomGenerator>
#include <QThread>

#include <chrono>
#include <thread>
#include <utility>

// Waits for a database file another copy of the program or another
// program holds: how long the file has been kept from an action, the
// engine's busy handler, who keeps the file, whether the wait goes on, and
// the notice of a long wait.

namespace db {

namespace {

std::function<void(const Waiting *)> g_waitNotice;
// The notice is told again this often while the wait goes on: the seconds
// it shows keep counting, and painting costs the wait little.
constexpr qint64 kNoticeEveryMs = 200;
// busyWait's pauses: in [kFirstPauseLeastMs, kFirstPauseMostMs) for the
// first kFirstPauses calls of a wait (a save is often done in a moment),
// the pauses of any retry (dbimpl.h) after them.
constexpr int kFirstPauses = 20;
constexpr int kFirstPauseLeastMs = 1;
constexpr int kFirstPauseMostMs = 5;

// The action under way on this thread: how many scopes of it are open; how
// long the file has been kept from it since it last got further (the
// waits since, in ms) and when the first of them began (clockMs; -1: none
// since). An event loop that waits for the user within it (aboutToBlock)
// starts the count again at its next statement (`afterUser`); the
// dispatcher of the thread is watched for that once.
struct ActionClock {
    int depth = 0;
    bool afterUser = false;
    qint64 keptMs = 0;
    qint64 keptSince = -1;
    QPointer<QAbstractEventDispatcher> watched;
    void startAgain()
    {
        afterUser = false;
        keptMs = 0;
        keptSince = -1;
    }
};
thread_local ActionClock t_action;

void watchLoops()
{
    QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!d || t_action.watched == d)
        return;
    t_action.watched = d;
    QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, d, [] {
        if (t_action.depth > 0)
            t_action.afterUser = true;
    });
}

// The action under way, its count started again when the user was waited
// for since its last statement.
ActionClock &actionClock()
{
    if (t_action.afterUser)
        t_action.startAgain();
    return t_action;
}

} // namespace

Action::Action()
{
    // An action within one under way (a statement, a scope of a window's
    // action) starts nothing, unless an event loop has waited for the user
    // since its last statement: then the count starts again.
    if (t_action.depth++ == 0 || t_action.afterUser)
        t_action.startAgain();
    if (t_action.depth == 1)
        watchLoops();
}

Action::~Action()
{
    if (--t_action.depth == 0)
        t_action.startAgain();
}

bool Action::underWay()
{
    return t_action.depth > 0;
}

qint64 Action::keptMs()
{
    return t_action.depth > 0 ? actionClock().keptMs : 0;
}

qint64 Action::keptSince()
{
    return t_action.depth > 0 ? actionClock().keptSince : -1;
}

void Action::kept(qint64 from, qint64 to)
{
    if (t_action.depth == 0)
        return;
    ActionClock &a = actionClock();
    if (a.keptSince < 0)
        a.keptSince = from;
    a.keptMs += qMax<qint64>(0, to - from);
}

void Action::progress()
{
    if (t_action.depth > 0) {
        t_action.keptMs = 0;
        t_action.keptSince = -1;
    }
}

qint64 Connection::deadline() const
{
    if (!Action::underWay())
        return 0;
    return clockMs() + m_busyTimeoutMs - Action::keptMs();
}

void Connection::madeProgress()
{
    if (!writing(nullptr))
        Action::progress();
}

void Connection::watchWait(qint64 deadline, bool turn, WaitLook::End end)
{
    if (!m_waitWatch)
        return;
    WaitLook look{.deadline = deadline, .keptSince = Action::keptSince(), .turn = turn, .end = end};
    if (end == WaitLook::End::Stalled && m_turn)
        look.stalledSince = m_turn->stalledSince();
    m_waitWatch(look);
}

// Waits for a file another copy of the program or another program holds.
// SQLite calls this each time it finds the file locked; returning 0 gives
// up. A connection that holds no lock of the file (a statement about to
// read, a transaction about to begin) queues for its turn and tries again
// when the copies ahead of it are done. One that holds a lock (its save
// commits and waits for readers to finish) or already has its turn waits
// in short, a little random pauses, for as long as the copies of the
// program that hold the file show signs of life, and for the whole wait
// when none of ours holds it (another program does). A copy converting the
// file puts the end of the wait off for as long as it lives (putOff).
int busyWait(void *connection, int count)
{
    auto *c = static_cast<Connection *>(connection);
    const qint64 now = clockMs();
    if (count == 0)
        c->m_busySince = c->m_busyMark = now;
    // The time since the last look of this wait, the file kept from the
    // action under way.
    Action::kept(c->m_busyMark, now);
    c->m_busyMark = now;
    // The deadline of the action under way (a save's for its turn, its
    // write lock and its commit together; a read's for the waits since its
    // last row); a call of the engine outside every statement, from its
    // first wait on.
    const qint64 action = c->m_deadline ? c->m_deadline : c->deadline();
    const qint64 end = action ? action : c->m_busySince + c->m_busyTimeoutMs;
    if (c->m_db && !(c->m_turn && c->m_turn->held()) && c->m_lockLevel == SQLITE_LOCK_NONE && now < c->putOff(end)) {
        bool timedOut = false;
        const bool turn = c->takeTurn(end, &timedOut);   // counts its own wait
        c->m_busyMark = clockMs();
        if (turn)
            return 1;
        if (timedOut) {
            c->m_lockedBy = c->queueHolder();
            return 0;
        }
    }
    const bool goOn = c->waitOn(end);
    if (c->m_lockedBy)
        c->noticeWait(*c->m_lockedBy);
    if (!goOn)
        return 0;
    const int ms = count < kFirstPauses ? QRandomGenerator::global()->bounded(kFirstPauseLeastMs, kFirstPauseMostMs)
                                       : QRandomGenerator::global()->bounded(kRetryLeastMs, kRetryMostMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    c->m_waitedMs += ms;
    const qint64 slept = clockMs();
    Action::kept(c->m_busyMark, slept);
    c->m_busyMark = slept;
    return 1;
}

void setWaitNotice(std::function<void(const Waiting *)> notice)
{
    g_waitNotice = std::move(notice);
}

void Connection::noticeWait(Holder who)
{
    const qint64 now = clockMs();
    if (m_waitSince < 0)
        m_waitSince = now;
    if (!g_waitNotice || now - m_waitSince < Waiting::kShowAfterMs
        || (m_noticeAt >= 0 && now - m_noticeAt < kNoticeEveryMs))
        return;
    m_noticeAt = now;
    const Waiting w{.who = who,
                    .save = writing(nullptr) && !m_toldAsRead,
                    .converting = m_turn && m_turn->holderConverting(),
                    .waitedMs = now - m_waitSince};
    g_waitNotice(&w);
}

void Connection::endWait()
{
    // begin() waits through several statements: its wait ends with it.
    if (m_deadline != 0)
        return;
    if (m_turn)
        m_turn->waiting(false);
    m_programLooks = 0;
    m_waitSince = -1;
    if (std::exchange(m_noticeAt, -1) >= 0 && g_waitNotice)
        g_waitNotice(nullptr);
}

namespace {

// Who keeps a connection holding `level` (a save, or a read: `saving`)
// waiting: a copy of the program, or another program. A lock to read or
// to begin a save is kept from it by a copy that writes; the lock of a
// commit (the connection writes already) by every copy that holds the
// file, readers too. The wait is over (`stalled`) once a copy it waits for
// has stalled; for a save, once any copy holding the file has: the save
// could not be committed past it.
struct Blocking {
    Holder who = Holder::Program;
    bool stalled = false;
    // A copy of the program was seen holding the file as it keeps such a
    // connection out (at a commit any holder, else a writer).
    bool seen = false;
};

Blocking blocking(TurnFile &turn, int level, bool saving)
{
    const TurnFile::Holders h = turn.holders();
    const bool commits = level >= SQLITE_LOCK_RESERVED;
    Blocking b;
    b.stalled = saving ? h.stalled : h.writerStalled;
    b.seen = commits ? h.count > 0 : h.writers > 0;
    // A copy that waits for another program holds the file only for that
    // program; one that works, or waits for another copy, for copies. A
    // copy waiting at its commit keeps reads out, and waits itself for
    // every reader.
    if (b.stalled || h.workingWriters > 0)
        b.who = Holder::Copy;
    else if (commits || h.writers > 0)
        b.who = h.working > 0 ? Holder::Copy : Holder::Program;
    else
        b.who = Holder::Program;
    return b;
}

} // namespace

bool Connection::waitOn(qint64 limit)
{
    TurnFile *turn = turnFile();
    if (!turn || !turn->usable()) {
        m_lockedBy = Holder::Unknown;
        const bool goOn = clockMs() < limit;
        watchWait(limit, false, goOn ? WaitLook::End::GoesOn : WaitLook::End::Deadline);
        return goOn;
    }
    turn->beat();
    turn->waiting(true);
    const Blocking b = blocking(*turn, m_lockLevel, writing(nullptr));
    // The engine found the file locked a moment before this look: a copy
    // that held it then may have let it go since, and this look finds no
    // copy of the program holding it. Another program keeps this wait
    // going once two looks in a row have found none: the file was still
    // locked after the first (the engine tried it again in between). Until
    // then whoever the look before found does (a copy, at the first).
    // Copies seen holding the file and all waiting for another program
    // have each found that program so themselves.
    const bool bare = b.who == Holder::Program && !b.seen;
    m_programLooks = bare ? m_programLooks + 1 : 0;
    const Holder who = bare && m_programLooks < 2 ? m_lockedBy.value_or(Holder::Copy) : b.who;
    turn->waitingForProgram(who == Holder::Program);
    m_lockedBy = who;
    const WaitLook::End end = b.stalled                      ? WaitLook::End::Stalled
                              : clockMs() < putOff(limit) ? WaitLook::End::GoesOn
                                                          : WaitLook::End::Deadline;
    watchWait(limit, false, end);
    return end == WaitLook::End::GoesOn;
}

Holder Connection::queueHolder()
{
    // The copies queued ahead kept this one out, unless they themselves
    // waited for another program meanwhile: then that program did. A copy
    // ahead that only waited for a copy (this one, say, which held the file
    // until it gave way to that copy's save, and whose wait flag stays up
    // until that copy next tries the file) is a copy keeping it. Who holds
    // the file at this one instant says little: a copy saving back to back
    // may be between two saves, one waiting for another program between
    // two tries. A last wait too short to tell (a read that held the file
    // up to its deadline waits a moment, before the copy ahead, just come
    // to its turn, has begun to wait for the file) leaves it to the wait
    // before it, with no progress between them.
    TurnFile *turn = turnFile();
    const bool sawWaits =
        m_queueSawWaits || (m_turnWaitedMs < 2 * kRetryMostMs && m_queueSawWaitsBefore);
    if (!turn || !turn->usable() || !(sawWaits || turn->othersWaitingForProgram()))
        return Holder::Copy;
    return blocking(*turn, m_lockLevel, writing(nullptr)).who;
}

Holder Connection::lockedBy()
{
    if (m_lockedBy)
        return *m_lockedBy;
    // Refused without a wait (where waiting could deadlock): who holds
    // the file now.
    TurnFile *turn = turnFile();
    if (!turn || !turn->usable())
        return Holder::Unknown;
    return blocking(*turn, m_lockLevel, writing(nullptr)).who;
}

} // namespace db
