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

// The queue of the copies that want the file, kept on "<database>-turn":
// a ticket counter in its first 8 bytes, taken under a lock of those
// bytes, and one lock byte per ticket (kSlotBase + ticket % kSlots) that
// the ticket's copy holds while it waits and while its turn lasts. A
// copy's turn comes when the byte of the ticket before its own is free:
// that copy is done, or gone (a process's locks go with it). A copy whose
// wait ran out goes on as the engine lets it and frees its byte when done:
// the copies behind it then no longer wait for those before it.
class TurnFile {
public:
    enum class Result { Turn, TimedOut, Unavailable };
    explicit TurnFile(const QString &databasePath);
    ~TurnFile();
    TurnFile(const TurnFile &) = delete;
    TurnFile &operator=(const TurnFile &) = delete;

    bool held() const { return m_slot >= 0; }
    // Takes the next ticket and waits until the copy before it is done, or
    // until `deadline` (clockMs). TimedOut keeps the ticket (the copies
    // behind still wait for this one), unless none could be taken.
    Result take(qint64 deadline, qint64 *waitedMs);
    void release();

private:
    static constexpr off_t kSlotBase = 4096;
    static constexpr quint64 kSlots = 4096;
    bool open();
    // 0, or the error of a lock refused.
    int lock(short type, off_t start, off_t length);
    bool heldByAnother(off_t start);

    QByteArray m_path;
    int m_fd = -1;
    bool m_unavailable = false;
    off_t m_slot = -1;
};

// Ends a statement: the turn goes, unless the connection keeps it.
struct StatementDone {
    Connection &c;
    ~StatementDone() { c.passTurn(); }
};

} // namespace db
