#pragma once
// The read that gives way to another copy's save (Connection::eachRow with
// a Resume), as the connection that owns it keeps it: whether such a read
// runs, since when the connection has held the file, whether a save of
// another copy waits for the read, and how often reads gave way. The
// connection tells it when it takes the file and lets it look at the turn
// file as the engine works (its progress calls, its page reads); the read
// asks it, row by row, whether to keep its position and whether to stop.
// Whether a read may stop at all (outside a transaction, outside a wait)
// the connection decides as the read starts (Read).

#include <QtGlobal>

#include <functional>
#include <utility>

namespace db {

class TurnFile;

class GiveWay {
public:
    // The least a read holds the file before it gives way to a save that
    // waits: a save behind a read waits no longer than that on a quiet
    // machine, and each stop's own cost (the save's length, the pages the
    // save changed read again) stays a small part of the read's time.
    static constexpr int kAfterMs = 50;
    // A save waits for a read at most this long, or twice its own length
    // when that is longer (a disk slow to sync, a busy machine), counting
    // the saves queued before it.
    static constexpr int kSaveWaitsMs = 80;

    // How long a read holds the file after it gave way: half again as
    // long as the turns that went before it took (`turnsAhead`, each of
    // them `eachMs`, the least of the last few), so that it still does
    // twice as much of its work as it waits, however long the saves take;
    // within what the last save behind it may wait (kSaveWaitsMs), and at
    // least `leastMs`.
    static qint64 holdAfter(qint64 leastMs, qint64 eachMs, qint64 turnsAhead);

    // A read of the connection, while the scope lives: one that may give
    // way (`on`), or one that runs to its end whatever waits. No save
    // waits for it yet as it starts, and none once it is over.
    class Read {
    public:
        Read(GiveWay &giveWay, bool on);
        ~Read();
        Read(const Read &) = delete;
        Read &operator=(const Read &) = delete;
        // The read that may give way has handed on `handed` rows so far:
        // progress of the action it belongs to (Action), told to the row
        // watch.
        void handedOn(qint64 handed) const;

    private:
        GiveWay &m_giveWay;
        const bool m_on;
    };

    // The connection has taken the file (a lock of it, after none): the
    // time a read holds it counts from now, and it may stop once it has
    // held it for `holdMs` (Connection::holdMs).
    void fileTaken(qint64 holdMs);
    // While the connection holds the file, at the engine's progress calls
    // and page reads: once a read that may give way has held the file for
    // its hold, it keeps the position of each row it hands on from then
    // (mayStopSoon), and looks on `turn`, at most once a millisecond,
    // whether another copy's save waits.
    void look(TurnFile &turn);
    // A save of another copy waits for the read: it stops before its next
    // row of a new position.
    bool saveWaits() const { return m_saveWaits; }
    // The read has held the file long enough that it may stop: it keeps the
    // position of each row it hands on.
    bool mayStopSoon() const { return m_mayStopSoon; }
    // Another statement of the connection holds the file: the read runs to
    // its end without another look.
    void goOn();
    // The read stops for the save that waits (and goes on after it, with
    // looks again once it has held the file for its hold again).
    void stop();

    // The times a read stopped for another copy's save, since the
    // connection was made.
    quint64 count() const { return m_count; }
    // Tests: called after each row a read that may give way hands on, with
    // the rows it has handed on so far; an empty function removes it.
    void setRowWatch(std::function<void(qint64 handed)> watch) { m_rowWatch = std::move(watch); }

private:
    bool m_on = false;            // a read that may give way runs
    bool m_mayStopSoon = false;   // it has held the file for m_holdMs
    bool m_saveWaits = false;
    qint64 m_heldSince = 0;       // clockMs when the connection took the file
    qint64 m_holdMs = kAfterMs;   // how long it holds it before it may stop
    qint64 m_nextLook = 0;        // clockMs of the next look at the turn file
    quint64 m_count = 0;
    std::function<void(qint64)> m_rowWatch;
};

} // namespace db
