#pragma once
// The turn queue of the copies of the program that share one database file
// (see Connection::begin in db.h): the file beside the database that keeps
// it, and the clock the waits are measured on. Used by the connection only.

#include "platform/db.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace db {

// The monotonic clock of waits and turns, in milliseconds.
qint64 clockMs();

// The engine's busy handler of a connection (sqlite3_busy_handler): waits
// for a file another copy holds, queueing for the turn where it may.
int busyWait(void *connection, int count);
// The engine's progress handler of a connection: a long statement gives
// its signs of life as it runs.
int progressBeat(void *connection);

// The queue of the copies that want the file, kept on "<database>-turn":
// a ticket counter in its first 8 bytes, taken under a lock of those
// bytes, and one lock byte per ticket (kSlotBase + ticket % kSlots) that
// the ticket's copy holds while it waits and while its turn lasts. A
// copy's turn comes when the byte of the ticket before its own is free:
// that copy is done, or gone (a process's locks go with it). A copy whose
// wait ran out goes on as the engine lets it and frees its byte when done:
// the copies behind it then no longer wait for those before it.
//
// Bytes 8 to 15 are the copies' sign of life: a copy running statements
// writes a new value there every kBeatMs. A copy that waits (for its turn
// or for the engine's lock) and sees no new value for kQuietMs takes the
// copy it waits for as stalled (stopped, or hanging on its folder) and
// waits no longer.
//
// The file is opened without following a link and used only when it is a
// regular file with no other name; it is made readable and writable by its
// owner only, as the database is. Anything else in its place (a link, a
// folder, a fifo, a hard link to another file) is never written:
// refusal() then says what is there.
class TurnFile {
public:
    enum class Result { Turn, TimedOut, Stalled, Unavailable };
    static constexpr int kBeatMs = 250;
    static constexpr int kQuietMs = 2000;
    explicit TurnFile(const QString &databasePath);
    ~TurnFile();
    TurnFile(const TurnFile &) = delete;
    TurnFile &operator=(const TurnFile &) = delete;

    bool held() const { return m_slot >= 0; }
    // Takes the next ticket and waits until the copy before it is done, or
    // until `deadline` (clockMs), or until the copies show no sign of life
    // (quiet()). TimedOut and Stalled keep the ticket (the copies behind
    // still wait for this one), unless none could be taken.
    Result take(qint64 deadline, qint64 *waitedMs);
    void release();

    // The sentence for a save refused because something other than a turn
    // file of ours is in its place; empty when there is none.
    QString refusal() const { return m_refusal; }

    // A sign of life of this copy.
    void beat();
    // A wait begins: quiet() counts from now.
    void watch() { m_watching = false; }
    // No copy has shown a sign of life for kQuietMs since watch() (false
    // where the file cannot be used: nothing tells then).
    bool quiet();

private:
    static constexpr off_t kSlotBase = 4096;
    static constexpr quint64 kSlots = 4096;
    static constexpr off_t kLife = 8;
    bool open();
    // 0, or the error of a lock refused.
    int lock(short type, off_t start, off_t length);
    bool heldByAnother(off_t start);

    QByteArray m_path;
    int m_fd = -1;
    bool m_unavailable = false;
    QString m_refusal;
    off_t m_slot = -1;
    quint64 m_life = 0;   // the value of the last sign of life this copy gave
    bool m_watching = false;
    quint64 m_seen = 0;       // the sign of life last seen while watching
    qint64 m_seenSince = 0;   // clockMs when it was first seen
};

// Ends a statement: the turn goes, unless the connection keeps it.
// Starts a statement with a sign of life of the connection (at most one
// every TurnFile::kBeatMs).
struct StatementDone {
    Connection &c;
    explicit StatementDone(Connection &conn) : c(conn) { c.beat(); }
    ~StatementDone() { c.passTurn(); }
    StatementDone(const StatementDone &) = delete;
    StatementDone &operator=(const StatementDone &) = delete;
};

} // namespace db
