#include "platform/dbimpl.h"

// The file layer's news (vfs.h) and the stale-cache watch: the engine's
// lock of the file, flagged on the turn file; the pages it reads, signs of
// life; and the pages another copy's change made stale, let go before the
// connection takes the file again.

namespace db {

void Connection::startStatement()
{
    m_statementAt = clockMs();
    m_lockedBy.reset();
    letStalePagesGo();
    m_pagesAtStatement = m_pagesRead;
    if (TurnFile *turn = turnFile())
        turn->beat();
}

void Connection::letStalePagesGo()
{
    // Another copy has changed the file since this connection last held
    // it: once it holds the file again the engine throws away every page
    // it has cached, which for a full cache takes long enough (a quarter
    // of a second on a busy machine) to keep another copy's save waiting.
    // The stale pages go now, before the file is taken. Where the pages are
    // checked one by one as they are used again (vfs.h, pagesChecked) they
    // stay: only those the other copy wrote go, each as it is met.
    if (m_lockLevel == SQLITE_LOCK_NONE && !pagesChecked(m_db) && changedSinceHeld(m_db))
        sqlite3_db_release_memory(m_db);
}

void Connection::fileLockChanged(int level)
{
    // A part beside another copy's save lets the file go: the save, if it
    // waits for the file now, has waited for this part (it cannot have had
    // the file before this moment), and the next part beside a save is
    // shorter; if it still writes, the next one is longer.
    if (m_partBeside && level == SQLITE_LOCK_NONE && m_lockLevel != SQLITE_LOCK_NONE) {
        m_partBeside = false;
        if (m_turn && !m_turn->held())
            m_besideShare = m_turn->othersWaitForFile() ? qMax(kBesideShareLeast, m_besideShare / 2)
                                                        : qMin(1.0, m_besideShare * 1.25);
    }
    if (m_lockLevel == SQLITE_LOCK_NONE && level != SQLITE_LOCK_NONE) {
        m_giveWay.fileTaken(holdMs());
        if (m_db)
            m_cacheAtHold = cacheBytes();
    }
    // A lock got (not the pending one, taken on the way to the lock of a
    // commit): a wait for it is over.
    if (level > m_lockLevel && level != SQLITE_LOCK_PENDING && m_turn)
        m_turn->waiting(false);
    m_lockLevel = level;
    if (TurnFile *turn = turnFile())
        turn->hold(level);
}

qint64 Connection::cacheBytes() const
{
    int used = 0, highest = 0;
    if (!m_db || sqlite3_db_status(m_db, SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0) != SQLITE_OK)
        return 0;
    return used;
}

void Connection::filePageRead()
{
    ++m_pagesRead;
    // Reading pages is working: a statement that reads many between two
    // calls of the progress handler still shows that it lives, and looks
    // for saves that wait.
    if (m_turn) {
        m_turn->beat();
        lookForSaves();
    }
}

void Connection::fileSaved(const FileMark &before, const FileMark &after, const QVector<quint32> &pages)
{
    if (TurnFile *turn = turnFile())
        turn->saved(before, after, pages);
}

bool Connection::pagesSavedBetween(const FileMark &from, const FileMark &to, QVector<quint32> &pages)
{
    TurnFile *turn = turnFile();
    return turn && turn->savedBetween(from, to, pages);
}

} // namespace db
