#pragma once
// The turn queue of the copies of the program that share one database file
// (see Connection::begin in db.h): the file beside the database that keeps
// it, and the clock the waits are measured on. Used by the connection only.
//
//   turns.cpp      the file, each copy's place and signs of life, the queue
//   turnflags.cpp  the flags a copy holds and the reading of other copies'
//   turnsaves.cpp  the saves told with the pages they wrote

#include "platform/vfs.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVector>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/types.h>

// Locks of an open file description: two connections of one process lock
// against each other, and closing another descriptor of the file drops none.
#ifndef F_OFD_SETLK
#define F_OFD_GETLK F_GETLK
#define F_OFD_SETLK F_SETLK
#endif

namespace db {

// The monotonic clock of waits and turns, in milliseconds.
qint64 clockMs();

// The file "<database>-turn" beside the file the engine opened (beside the
// file a link leads to, where the journal is too), on which the copies of
// the program take turns and show that they live:
//
// - A place per connection. Each connection holds the lock of one byte of
//   its own (kPlaceBase + place) while its turn file is open, and writes
//   its sign of life, a number that changes, into its lease (kLeaseBase +
//   kLeaseBytes × place) every kBeatMs while it runs statements and while
//   it waits. Besides, it says what it does by flags, one byte each per
//   place that it locks while it does it. While the engine holds a lock of the
//   database file for it (told by the file layer, vfs.h) it holds its hold
//   flag (kHoldBase + place), and while that lock lets it write (RESERVED
//   or more) its write flag (kWriteHoldBase + place) too: the other copies
//   find there which copies of the program hold the file, and which of
//   them keep others from reading it or beginning a save; when none does,
//   another program does. From the moment a save queues for its turn until
//   it is committed or undone it holds its save flag (kSaveBase + place):
//   a read of another copy that finds one held gives way
//   (Connection::eachRow). While it waits for a lock of the database file
//   another holds, it holds its wait flag (kWaitBase + place), and once it
//   has found the file locked twice in a row with no other copy of the
//   program at work on it, its flag of a wait for another program
//   (kProgramWaitBase + place): it is then no holder to be named in a box,
//   that program is.
//   While it converts the file to this build's layout (db::Conversion) it
//   holds its conversion flag (kConvertBase + place), whose byte holds the
//   layout it converts from: a copy waiting for it waits as long as it
//   gives signs of life, with words that say so, and a copy starting finds
//   it there before it opens the file (convertingFrom).
// - The queue: a ticket counter (kCounterBytes from kCounterBase), taken
//   under a lock of those bytes, and one lock byte per ticket (kSlotBase +
//   ticket % kSlots) that the ticket's copy holds while it waits and while
//   its turn lasts, with the place of that copy (kOwnerBase + kOwnerBytes ×
//   slot). A copy's turn comes when the byte of the ticket before its own
//   is free: that copy is done, or gone (a process's locks go with it). A copy whose
//   wait ran out goes on as the engine lets it and frees its byte when
//   done: the copies behind it then no longer wait for those before it.
//
// A copy that waits looks at the lease of the copies it waits for: the one
// queued before it and every copy of the program that holds the database
// file (a stopped holder is seen by each copy in the queue, not only by
// the one right behind it). A lease that stays the same for kQuietMs from
// the moment this connection first saw it tells a copy that has stalled
// (stopped, or hanging on its folder), whatever other copies do meanwhile. What was
// seen is kept for the connection's life: a wait for the turn and the
// wait at the commit of the same save count the same 2 s. A wait does not
// end at its deadline while a copy holding the file converts it and lives:
// its deadline is put off to its whole length after the last look that
// found that copy converting.
//
// - The saves told: the last kSavesKept saves of the copies that told the
//   pages they wrote (FileWatcher::fileSaved), each with the file's mark
//   before and after it. A save is told while the copy still holds the
//   database file to write, and read while a copy holds it to read: never
//   both at once. A copy taking the file again after others' saves lets go
//   of the pages those saves wrote only, when every one of them was told;
//   one not told (another program's, one of more pages than are told)
//   breaks the chain from the file it left to the file it finds, and the
//   pages it caches are checked one by one then.
//
// The file is opened without following a link and used only when it is a
// regular file with no other name; it is made readable and writable by its
// owner only, as the database is. Anything else in its place (a link, a
// folder, a fifo, a hard link to another file) is never written: fault()
// then says what is there.
class TurnFile {
public:
    enum class Result { Turn, TimedOut, Stalled, Unavailable };
    // What is in the place of the turn file when it is not one of ours: a
    // link, a folder, something other than a regular file (a fifo, a
    // device), a file that cannot be looked at, a file of more than one
    // name (a hard link to a file of the user's).
    enum class Fault { None, Link, Folder, NotRegular, Unreadable, OtherNames };
    // A sign of life every quarter of a second: often enough that a copy
    // that stalls is told from one that works within kQuietMs, seldom
    // enough to cost nothing.
    static constexpr int kBeatMs = 250;
    // A lease unchanged this long is a stalled copy: eight beats missed,
    // which a copy that lives misses only when its machine stops it.
    static constexpr int kQuietMs = 2000;
    // `path` is the turn file's own name.
    explicit TurnFile(const QByteArray &path);
    ~TurnFile();
    TurnFile(const TurnFile &) = delete;
    TurnFile &operator=(const TurnFile &) = delete;

    // The file can be used (opened, locked, with a place of this
    // connection's).
    bool usable() { return open(); }
    // The copy that converts the database whose turn file is at `path`
    // (looked at without taking a place or making the file): the layout
    // it converts from, 0 when no copy does.
    static int convertingFrom(const QByteArray &path);
    bool held() const { return m_slot >= 0; }
    // Takes the next ticket and waits until the copy before it is done, or
    // until `deadline` (clockMs; put off while a copy holding the file
    // converts it, see above), or until that copy, or a copy holding the
    // database file, shows no sign of life for kQuietMs. TimedOut and
    // Stalled keep the ticket (the copies behind still wait for this one),
    // unless none could be taken.
    // `waiting` is called at each look while it waits. For the first
    // `spinMs` of the wait the looks come without sleeping between them
    // (a turn expected to end in a moment, see Connection::takeTurn).
    Result take(qint64 deadline, qint64 *waitedMs, const std::function<void()> &waiting = {}, qint64 spinMs = 0);
    void release();
    // A save of this connection took the database file from `before` to
    // `after`, writing `pages`, sorted (see the saves told, above).
    void saved(const FileMark &before, const FileMark &after, const QVector<quint32> &pages);
    // The pages the saves told wrote as the file went from `from` to `to`:
    // false unless every save between them was told, and is still kept.
    bool savedBetween(const FileMark &from, const FileMark &to, QVector<quint32> &pages);

    // The tickets other copies (or other connections) took between this
    // one's last two: the turns that went before the turn taken last,
    // once this one had let its previous turn go (0 before its second).
    quint64 ticketsBetween() const { return m_ticketsBetween; }

    // What is in the place of the turn file when it is not one of ours (a
    // save is refused then); Fault::None when it is, or nothing is there.
    Fault fault() const { return m_fault; }

    // A sign of life of this connection, at most one every kBeatMs.
    void beat();
    // Signs of life every kBeatMs from a thread of their own, from
    // keepAlive(true) until as many keepAlive(false), whatever the
    // connection's own thread does meanwhile (a statement that makes no
    // progress calls for seconds, a commit the system takes seconds to
    // write to the disk). Once keepAlive(false) has returned, the thread
    // gives none until the next keepAlive(true); it waits for that, and
    // ends with the object. A stopped process stops that thread too: it is
    // still seen as stalled.
    void keepAlive(bool on);
    // This connection converts the file from layout `from` (0: no longer).
    void converting(int from);
    // This connection waits for a lock of the database file that another
    // holds (`on`), or got it (which ends its wait for another program
    // too).
    void waiting(bool on);
    // While it waits: whoever keeps it waiting is another program (`on`),
    // as two looks in a row found, or a copy of the program. A copy that
    // waits for another program holds the file only for that program, and
    // is no holder to be named.
    void waitingForProgram(bool on);
    // The engine's lock of the database file for this connection is now
    // `level` (SQLITE_LOCK_*).
    void hold(int level);
    // This connection's save is queued or under way (`on`), or over.
    void saving(bool on);
    // Another connection has its place on this file now; nothing when
    // nobody can tell: the file cannot be used, or its name names another
    // file now (the places of copies that opened that one are there).
    std::optional<bool> othersPlaced();
    // Another copy of the program has a save queued or under way: it holds
    // its save flag, or its lock of the database file lets it write.
    bool saveWaiting();
    // Another copy of the program waits for a lock of the database file
    // (its wait flag): a save at its commit waits so for every reader.
    bool othersWaitForFile();

    // The copies of the program (other connections) that hold a lock of the
    // database file now, and whether one of them has stalled; the same of
    // those among them that write (keep others from reading or from
    // beginning a save).
    struct Holders {
        int count = 0;
        bool stalled = false;
        int writers = 0;
        bool writerStalled = false;
        // Of those, the copies that keep the file for copies of the
        // program: that work, or wait for another copy (all but those that
        // wait for another program).
        int working = 0, workingWriters = 0;
        // The layout a holder that converts the file, with signs of life,
        // converts it from; 0 when none does.
        int convertingFrom = 0;
    };
    Holders holders();
    // Another connection waits for a lock of the database file that
    // another program holds (its flag of such a wait), whether or not it
    // holds the file.
    bool othersWaitingForProgram();
    // The last look at the holders (holders()) found one converting the
    // file with signs of life, and when a look last did (clockMs, -1:
    // never) and from which layout.
    bool holderConverting() const { return m_convertingNow; }
    // When this connection first saw unchanged the sign of life of the
    // copy the last look found stalled (clockMs; -1: none found yet).
    qint64 stalledSince() const { return m_stalledSince; }
    qint64 convertingSeenAt() const { return m_convertingAt; }
    int convertingSeenFrom() const { return m_convertingFrom; }

private:
    // The layout of the file: the ticket counter first, its bytes apart
    // from the rest; then the slots of the queue, the places, their leases
    // and their flags, one region each. The numbers it holds are written
    // little-endian, so copies on machines of either order read them alike.
    //
    // The counter: the next ticket, a number of 64 bits (one that never
    // wraps however many saves the file sees), locked whole while a copy
    // takes a ticket.
    static constexpr off_t kCounterBase = 0;
    static constexpr off_t kCounterBytes = 8;
    static constexpr off_t kSlotBase = 4096;
    // Tickets queued at once at most: far more than the copies that ever
    // share one file.
    static constexpr quint64 kSlots = 4096;
    // A slot's owner: the place of the copy holding the slot, plus one (0:
    // none written yet), a number of 32 bits, which holds every place.
    static constexpr off_t kOwnerBase = kSlotBase + off_t(kSlots);
    static constexpr off_t kOwnerBytes = 4;
    // Connections on one file at once at most (each takes a place): far
    // more than the copies that ever share one file.
    static constexpr int kPlaces = 1024;
    static constexpr off_t kPlaceBase = kOwnerBase + kOwnerBytes * off_t(kSlots);
    static constexpr off_t kHoldBase = kPlaceBase + kPlaces;
    // A place's lease: its sign of life, a count of 64 bits from a random
    // start, one more at every beat, so it never shows a value again.
    static constexpr off_t kLeaseBase = kHoldBase + kPlaces;
    static constexpr off_t kLeaseBytes = 8;
    static constexpr off_t kWriteHoldBase = kLeaseBase + kLeaseBytes * off_t(kPlaces);
    static constexpr off_t kSaveBase = kWriteHoldBase + kPlaces;
    static constexpr off_t kConvertBase = kSaveBase + kPlaces;
    static constexpr off_t kWaitBase = kConvertBase + kPlaces;
    static constexpr off_t kProgramWaitBase = kWaitBase + kPlaces;
    // The saves told: the number of saves ever told (kCounterBytes wide),
    // then a head for each of the last kSavesKept (the save's number plus
    // one, the marks before and after it, its count of pages and a sum of
    // all of these and of its pages), then the pages of each, at most
    // kSavePagesTold (vfs.h).
    static constexpr off_t kSavesBase = kProgramWaitBase + kPlaces;
    static constexpr quint64 kSavesKept = 1024;
    static constexpr off_t kSaveHeadBytes = 8 + 2 * off_t(sizeof(FileMark)) + 4 + 4;
    static constexpr off_t kSaveHeadsBase = kSavesBase + kCounterBytes;
    static constexpr off_t kSavePagesBase = kSaveHeadsBase + kSaveHeadBytes * off_t(kSavesKept);
    static_assert(kCounterBase + kCounterBytes <= kSlotBase, "the counter lies apart from the slots");
    static_assert(kCounterBytes == off_t(sizeof(quint64)) && kLeaseBytes == off_t(sizeof(quint64))
                      && kOwnerBytes == off_t(sizeof(quint32)),
                  "the numbers of the file are read and written at these widths");
    bool open();
    bool takePlace();
    void sync();
    // The next sign of life written into the lease; m_lifeLock held.
    void writeLife();
    // 0, or the error of a lock refused.
    int lock(short type, off_t start, off_t length);
    bool heldByAnother(off_t start, off_t length = 1);
    void heldPlaces(off_t from, off_t to, off_t base, QList<int> &places);
    // The place whose lease has not changed for kQuietMs since this
    // connection first saw it.
    bool stalled(int place);
    // The place of the copy that holds the ticket's slot (-1: unknown).
    int ownerOf(quint64 ticket);

    QByteArray m_path;
    // The file, and this connection's place in it (m_place): set by open()
    // only, on the connection's thread, while the file is not open yet, so
    // never while the thread of keepAlive() reads them (it starts on an
    // open file, and ends before the file is closed).
    int m_fd = -1;
    bool m_unavailable = false;
    Fault m_fault = Fault::None;
    off_t m_slot = -1;
    quint64 m_ticket = 0;   // the last ticket taken, plus one (0: none yet)
    quint64 m_ticketsBetween = 0;
    int m_place = -1;
    int m_holdLevel = 0;   // 0: no lock of the database file, 1: one to read, 2: one to write
    bool m_saving = false;   // the save flag held
    bool m_waiting = false;  // the wait flag held
    bool m_waitingForProgram = false;   // the flag of a wait for another program held
    // Shared with the thread of keepAlive(), under m_lifeLock: the value of
    // the last sign of life this copy gave, and when (clockMs).
    std::mutex m_lifeLock;
    quint64 m_life = 0;
    qint64 m_beatAt = -kBeatMs;
    // The thread of keepAlive(): it gives signs of life while m_keeping
    // (the keepAlive(true) not yet matched) is above 0, and ends once
    // m_keeperEnds (both under m_lifeLock).
    std::thread m_keeper;
    std::condition_variable m_keeperWake;
    int m_keeping = 0;
    bool m_keeperEnds = false;
    // The lease each place showed, and since when (clockMs).
    struct Seen {
        quint64 life = 0;
        qint64 since = 0;
    };
    QHash<int, Seen> m_seen;
    qint64 m_counterHeldSince = -1;   // clockMs when the counter was first found held, -1: not held
    qint64 m_stalledSince = -1;
    // What the looks at the holders found of a copy converting the file.
    bool m_convertingNow = false;
    qint64 m_convertingAt = -1;
    int m_convertingFrom = 0;
};

} // namespace db
