#include "platform/dbgiveway.h"
#include "platform/db.h"
#include "platform/turns.h"

// When a read that may give way looks for a waiting save, and what it found
// (see dbread.cpp for the read itself).

namespace db {

namespace {

// A read that may give way looks at the turn file for a waiting save at
// most once in this long: often enough that the save waits no longer for
// it, seldom enough that the looks cost nothing beside the read.
constexpr qint64 kLookEveryMs = 1;

} // namespace

GiveWay::Read::Read(GiveWay &giveWay, bool on) : m_giveWay(giveWay), m_on(on)
{
    m_giveWay.m_on = on;
    m_giveWay.m_mayStopSoon = m_giveWay.m_saveWaits = false;
}

GiveWay::Read::~Read()
{
    m_giveWay.m_on = m_giveWay.m_mayStopSoon = m_giveWay.m_saveWaits = false;
}

void GiveWay::Read::handedOn(qint64 handed) const
{
    if (!m_on)
        return;
    // A row handed on: the action the read belongs to got further (it is
    // no save: a read that may give way runs outside one).
    Action::progress();
    if (m_giveWay.m_rowWatch)
        m_giveWay.m_rowWatch(handed);
}

qint64 GiveWay::holdAfter(qint64 leastMs, qint64 eachMs, qint64 turnsAhead)
{
    const qint64 n = qMax<qint64>(1, turnsAhead);
    const qint64 want = 3 * n * eachMs / 2;
    const qint64 most = qMax<qint64>(kSaveWaitsMs, 2 * eachMs) - (n - 1) * eachMs;
    return qMax(leastMs, qMin(want, most));
}

void GiveWay::fileTaken(qint64 holdMs)
{
    m_heldSince = clockMs();
    m_holdMs = holdMs;
}

void GiveWay::look(TurnFile &turn)
{
    if (!m_on || m_saveWaits)
        return;
    const qint64 now = clockMs();
    if (now < m_nextLook || now - m_heldSince < m_holdMs)
        return;
    // From now on the read keeps the position of each row it hands on,
    // and stops once a save waits.
    m_mayStopSoon = true;
    m_nextLook = now + kLookEveryMs;
    m_saveWaits = turn.saveWaiting();
}

void GiveWay::goOn()
{
    m_saveWaits = false;
    m_on = false;
}

void GiveWay::stop()
{
    m_saveWaits = m_mayStopSoon = false;
    ++m_count;
}

} // namespace db
