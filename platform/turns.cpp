#include "platform/turns.h"

#include "platform/vfs.h"

#include <sqlcipher/sqlite3.h>

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>
#include <chrono>
#include <cerrno>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Locks of an open file description: two connections of one process lock
// against each other, and closing another descriptor of the file drops none.
#ifndef F_OFD_SETLK
#define F_OFD_GETLK F_GETLK
#define F_OFD_SETLK F_SETLK
#endif

namespace db {

qint64 clockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TurnFile::TurnFile(const QByteArray &path) : m_path(path), m_life(QRandomGenerator::system()->generate64()) {}

TurnFile::~TurnFile()
{
    keepAlive(false);
    // Closing the file lets every lock of this connection go: its place,
    // its hold of the file and its ticket.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TurnFile::open()
{
    if (m_fd >= 0)
        return true;
    if (m_unavailable)
        return false;
    // Never through a link: one put in its place would have the counter
    // written into whatever it points to, or make a file where it points.
    // Not inherited by a program this one starts: a child holding the
    // description would hold its locks. Made for its owner only, as the
    // database is. O_NONBLOCK: a fifo or a device in its place must not
    // hang the open.
    const int fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    const int err = fd < 0 ? errno : 0;
    QString what;
    struct stat st {};
    if (fd < 0) {
        if (err == ELOOP)
            what = QStringLiteral("是一个链接");
        else if (err == EISDIR)
            what = QStringLiteral("是一个文件夹");
        else if (err == ENXIO || err == ENODEV || err == ETXTBSY || err == EWOULDBLOCK)
            what = QStringLiteral("不是普通文件");
    } else if (::fstat(fd, &st) != 0) {
        what = QStringLiteral("无法读取");
    } else if (!S_ISREG(st.st_mode)) {
        what = S_ISDIR(st.st_mode) ? QStringLiteral("是一个文件夹") : QStringLiteral("不是普通文件");
    } else if (st.st_nlink != 1) {
        // A hard link to a file of the user's: writing it would change that.
        what = QStringLiteral("还有别的名字（硬链接）");
    }
    if (!what.isEmpty()) {
        if (fd >= 0)
            ::close(fd);
        // Tried again at the next save: once it is removed, turns are kept.
        m_refusal = QStringLiteral("数据库旁的轮候文件“%1”%2，本软件不使用它，这次没有保存任何内容。请删除它后再试")
                        .arg(QDir::toNativeSeparators(QFile::decodeName(m_path)), what);
        return false;
    }
    m_refusal.clear();
    m_fd = fd;
    // Where it cannot be made (a folder that may not be written to) or
    // locked, the engine's own waiting decides.
    if (m_fd >= 0 && !takePlace()) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_unavailable = m_fd < 0;
    return !m_unavailable;
}

// A free place, from a random one on: its byte locked for as long as the
// file is open, and a first sign of life in its lease.
bool TurnFile::takePlace()
{
    const int first = int(QRandomGenerator::global()->bounded(kPlaces));
    for (int i = 0; i < kPlaces; ++i) {
        const int place = (first + i) % kPlaces;
        const int refused = lock(F_WRLCK, kPlaceBase + place, 1);
        if (refused == 0) {
            m_place = place;
            const std::lock_guard life(m_lifeLock);
            writeLife();
            return true;
        }
        if (refused != EAGAIN && refused != EACCES && refused != EINTR)
            return false;   // no locks on this file system
    }
    return false;   // every place taken: the engine's own waiting decides
}

// A lock taken (here the place's own, taken again) is where a network file
// system's client writes out what was written to the file and reads it
// anew: a lease is written before and read after one, so that copies on
// two machines see each other's signs of life. It keeps no other copy
// waiting.
void TurnFile::sync()
{
    lock(F_WRLCK, kPlaceBase + m_place, 1);
}

void TurnFile::writeLife()
{
    uchar bytes[8];
    qToLittleEndian<quint64>(++m_life, bytes);
    (void)!::pwrite(m_fd, bytes, sizeof bytes, kLeaseBase + 8 * off_t(m_place));
    sync();
}

void TurnFile::beat()
{
    {
        const std::lock_guard life(m_lifeLock);
        const qint64 now = clockMs();
        if (now - m_beatAt < kBeatMs)
            return;
        m_beatAt = now;
        if (m_fd >= 0) {
            writeLife();
            return;
        }
    }
    // Not open yet: the place it takes comes with a first sign of life.
    open();
}

void TurnFile::keepAlive(bool on)
{
    if (!on) {
        if (!m_keeper.joinable())
            return;
        {
            const std::lock_guard life(m_lifeLock);
            m_keeping = false;
        }
        m_keeperWake.notify_all();
        m_keeper.join();
        return;
    }
    if (m_keeper.joinable() || !open())
        return;
    m_keeping = true;
    m_keeper = std::thread([this] {
        std::unique_lock life(m_lifeLock);
        while (m_keeping) {
            // A sign of life kBeatMs after the last one, whichever thread
            // gave it.
            const qint64 now = clockMs();
            if (now - m_beatAt >= kBeatMs) {
                m_beatAt = now;
                writeLife();
            }
            const qint64 next = m_beatAt + kBeatMs - clockMs();
            m_keeperWake.wait_for(life, std::chrono::milliseconds(qMax<qint64>(next, 1)));
        }
    });
}

void TurnFile::converting(int from)
{
    if (!open())
        return;
    if (from > 0) {
        // What it converts from first, then the mark: whoever finds the
        // mark reads the layout beside it.
        const uchar layout = uchar(from);
        (void)!::pwrite(m_fd, &layout, 1, kConvertBase + m_place);
        lock(F_RDLCK, kConvertBase + m_place, 1);
    } else {
        lock(F_UNLCK, kConvertBase + m_place, 1);
    }
}

int TurnFile::convertingFrom(const QByteArray &path)
{
    // Opened to look only: not made, never through a link, nothing locked.
    // Closing it lets go of no lock of this process's: the turn files'
    // locks belong to their own open descriptions.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return 0;
    int from = 0;
    struct stat st {};
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kConvertBase;
    fl.l_len = kPlaces;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) {
        uchar layout = 0;
        if (::pread(fd, &layout, 1, qMax<off_t>(fl.l_start, kConvertBase)) == 1)
            from = layout;
        from = qMax(from, 1);   // marked: converting, from a layout it could not say
    }
    ::close(fd);
    return from;
}

void TurnFile::hold(int level)
{
    const int to = level >= SQLITE_LOCK_RESERVED ? 2 : level >= SQLITE_LOCK_SHARED ? 1 : 0;
    if (to == m_holdLevel || !open())
        return;
    // The write mark comes after the read mark and goes before it: a copy
    // marked a writer is always marked a holder.
    if (to < 2 && m_holdLevel == 2)
        lock(F_UNLCK, kWriteHoldBase + m_place, 1);
    if ((to > 0) != (m_holdLevel > 0))
        lock(to > 0 ? F_RDLCK : F_UNLCK, kHoldBase + m_place, 1);
    if (to == 2)
        lock(F_RDLCK, kWriteHoldBase + m_place, 1);
    m_holdLevel = to;
}

void TurnFile::saving(bool on)
{
    if (on == m_saving || !open())
        return;
    lock(on ? F_RDLCK : F_UNLCK, kSaveBase + m_place, 1);
    m_saving = on;
}

void TurnFile::waiting(bool on)
{
    if (on == m_waiting || (on && !open()) || m_fd < 0)
        return;
    lock(on ? F_RDLCK : F_UNLCK, kWaitBase + m_place, 1);
    m_waiting = on;
}

bool TurnFile::saveWaiting()
{
    if (m_fd < 0)
        return false;
    // Locks of this connection's own description are not reported: only
    // another connection's marks are found.
    return heldByAnother(kSaveBase, kPlaces) || heldByAnother(kWriteHoldBase, kPlaces);
}

bool TurnFile::stalled(int place)
{
    uchar bytes[8] = {};
    const quint64 life = ::pread(m_fd, bytes, sizeof bytes, kLeaseBase + 8 * off_t(place)) == ssize_t(sizeof bytes)
                             ? qFromLittleEndian<quint64>(bytes)
                             : 0;
    const qint64 now = clockMs();
    auto it = m_seen.find(place);
    if (it == m_seen.end() || it->life != life)
        it = m_seen.insert(place, Seen{life, now});
    return now - it->since >= kQuietMs;
}

// The places in [from, to) of the hold bytes from `base` that other
// connections lock.
void TurnFile::heldPlaces(off_t from, off_t to, off_t base, QList<int> &places)
{
    if (from >= to)
        return;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = from;
    fl.l_len = to - from;
    if (::fcntl(m_fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK)
        return;
    const off_t first = qMax(fl.l_start, from);
    const off_t end = fl.l_len == 0 ? to : qMin(to, fl.l_start + fl.l_len);
    for (off_t b = first; b < end; ++b)
        places.append(int(b - base));
    heldPlaces(from, first, base, places);
    heldPlaces(end, to, base, places);
}

TurnFile::Holders TurnFile::holders()
{
    Holders h;
    if (!usable())
        return h;
    // Every holder's lease is looked at each time: a copy that waits for a
    // writer, itself kept waiting by a reader that has stopped, knows that
    // reader for stalled as soon as the writer does, not 2 s after the
    // writer has given up.
    QList<int> places, writing, converting, waits;
    heldPlaces(kHoldBase, kHoldBase + kPlaces, kHoldBase, places);
    heldPlaces(kWriteHoldBase, kWriteHoldBase + kPlaces, kWriteHoldBase, writing);
    if (!places.isEmpty()) {
        heldPlaces(kConvertBase, kConvertBase + kPlaces, kConvertBase, converting);
        heldPlaces(kWaitBase, kWaitBase + kPlaces, kWaitBase, waits);
        sync();
    }
    for (int place : std::as_const(places)) {
        const bool quiet = stalled(place);
        const bool works = !waits.contains(place);
        h.stalled = h.stalled || quiet;
        h.working += works ? 1 : 0;
        if (writing.contains(place)) {
            ++h.writers;
            h.workingWriters += works ? 1 : 0;
            h.writerStalled = h.writerStalled || quiet;
        }
        uchar from = 0;
        if (!quiet && converting.contains(place))
            h.convertingFrom = ::pread(m_fd, &from, 1, kConvertBase + place) == 1 && from > 0 ? from : 1;
    }
    h.count = int(places.size());
    m_convertingNow = h.convertingFrom > 0;
    if (m_convertingNow) {
        m_convertingAt = clockMs();
        m_convertingFrom = h.convertingFrom;
    }
    return h;
}

int TurnFile::ownerOf(quint64 ticket)
{
    uchar bytes[4] = {};
    if (::pread(m_fd, bytes, sizeof bytes, kOwnerBase + 4 * off_t(ticket % kSlots)) != ssize_t(sizeof bytes))
        return -1;
    const quint32 owner = qFromLittleEndian<quint32>(bytes);
    return owner >= 1 && owner <= quint32(kPlaces) ? int(owner) - 1 : -1;
}

int TurnFile::lock(short type, off_t start, off_t length)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    return ::fcntl(m_fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

bool TurnFile::heldByAnother(off_t start, off_t length)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    return ::fcntl(m_fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

TurnFile::Result TurnFile::take(qint64 deadline, qint64 *waitedMs, const std::function<void()> &waiting)
{
    Q_ASSERT(!held());
    *waitedMs = 0;
    if (!usable())
        return Result::Unavailable;
    const qint64 start = clockMs();
    // While a copy holding the file converts it and lives, the wait does not
    // end: its end is put off to its whole length after the last look that
    // found that copy converting.
    const qint64 span = deadline - start;
    const auto over = [&](qint64 now) {
        return now >= deadline && (m_convertingAt < 0 || now >= m_convertingAt + span);
    };
    using std::chrono::microseconds;
    // The counter, held for a moment by whichever copy takes a ticket: one
    // that keeps it for kQuietMs (from when this connection first found it
    // held) has stalled taking it.
    for (;;) {
        const int refused = lock(F_WRLCK, 0, 8);
        if (refused == 0) {
            m_counterHeldSince = -1;
            break;
        }
        if (refused != EAGAIN && refused != EACCES && refused != EINTR) {
            m_unavailable = true;   // no locks on this file system
            return Result::Unavailable;
        }
        beat();
        if (waiting)
            waiting();
        const qint64 now = clockMs();
        if (m_counterHeldSince < 0)
            m_counterHeldSince = now;
        if (over(now) || now - m_counterHeldSince >= kQuietMs) {
            *waitedMs = now - start;
            return over(now) ? Result::TimedOut : Result::Stalled;
        }
        std::this_thread::sleep_for(microseconds(100));
    }
    quint64 ticket = 0;
    uchar bytes[8];
    if (::pread(m_fd, bytes, sizeof bytes, 0) == ssize_t(sizeof bytes))
        ticket = qFromLittleEndian<quint64>(bytes);
    // The ticket's byte is free unless a copy queued kSlots tickets ago
    // still waits; then the next one serves.
    quint64 tries = 0;
    while (lock(F_WRLCK, kSlotBase + off_t(ticket % kSlots), 1) != 0 && ++tries < kSlots)
        ++ticket;
    if (tries < kSlots) {
        m_slot = kSlotBase + off_t(ticket % kSlots);
        uchar owner[4];
        qToLittleEndian<quint32>(quint32(m_place + 1), owner);
        qToLittleEndian<quint64>(ticket + 1, bytes);
        if (::pwrite(m_fd, owner, sizeof owner, kOwnerBase + 4 * off_t(ticket % kSlots)) != ssize_t(sizeof owner)
            || ::pwrite(m_fd, bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
            lock(F_UNLCK, m_slot, 1);
            m_slot = -1;
        }
    }
    lock(F_UNLCK, 0, 8);
    if (!held()) {
        m_unavailable = true;
        return Result::Unavailable;
    }
    const quint64 previous = ticket + kSlots - 1;
    const off_t before = kSlotBase + off_t(previous % kSlots);
    const int owner = ownerOf(previous);
    for (int polls = 0; heldByAnother(before); ++polls) {
        beat();
        // The copy ahead is watched by its own lease: other copies working
        // meanwhile do not hide that it has stopped. So is every copy that
        // holds the file, whatever the place of this one in the queue: the
        // copy ahead may be waiting for a holder that has stopped, alive
        // all the while. They are looked at before the wait is told, which
        // then says whether one of them converts the file.
        const bool look = polls % 8 == 0;
        if (owner >= 0 && look)
            sync();
        const bool ownerStalled = owner >= 0 && owner != m_place && stalled(owner);
        const bool holderStalled = look && holders().stalled;
        if (waiting && look)
            waiting();
        const qint64 now = clockMs();
        if (over(now) || ownerStalled || holderStalled) {
            *waitedMs = now - start;
            return over(now) ? Result::TimedOut : Result::Stalled;
        }
        std::this_thread::sleep_for(microseconds(polls < 50 ? 200 : 1000));
    }
    *waitedMs = clockMs() - start;
    return Result::Turn;
}

void TurnFile::release()
{
    if (!held())
        return;
    lock(F_UNLCK, m_slot, 1);
    m_slot = -1;
}

// Waits for a file another copy of the program or another program holds.
// SQLite calls this each time it finds the file locked; returning 0 gives
// up. A connection that holds no lock of the file (a statement about to
// read, a transaction about to begin) queues for its turn and tries again
// when the copies ahead of it are done. One that holds a lock (its save
// commits and waits for readers to finish) or already has its turn waits
// in short, a little random steps, for as long as the copies of the
// program that hold the file show signs of life, and for the whole wait
// when none of ours holds it (another program does). A copy converting the
// file puts the end of the wait off for as long as it lives (putOff).
int busyWait(void *connection, int count)
{
    auto *c = static_cast<Connection *>(connection);
    const qint64 now = clockMs();
    if (count == 0)
        c->m_busySince = now;
    // A save waits its one time in all (for its turn, its write lock and
    // its commit); a statement outside a save, from its first wait on.
    const qint64 limit = c->putOff(c->m_deadline ? c->m_deadline
                                   : c->m_actionEnd ? c->m_actionEnd
                                                    : c->m_busySince + c->m_busyTimeoutMs);
    if (c->m_db && !(c->m_turn && c->m_turn->held()) && c->m_lockLevel == SQLITE_LOCK_NONE && now < limit
        && c->takeTurn(limit))
        return 1;
    const bool goOn = c->waitOn(limit);
    if (c->m_lockedBy)
        c->noticeWait(*c->m_lockedBy);
    if (!goOn)
        return 0;
    const int ms = count < 20 ? QRandomGenerator::global()->bounded(1, 5) : QRandomGenerator::global()->bounded(2, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    c->m_waitedMs += ms;
    return 1;
}

int progressBeat(void *connection)
{
    auto *c = static_cast<Connection *>(connection);
    c->beat();
    c->tellWorking();
    c->lookForSaves();
    return 0;
}

namespace {
int g_giveWayAfterMs = Connection::kGiveWayAfterMs;
} // namespace

void Connection::setGiveWayAfterMs(int ms)
{
    g_giveWayAfterMs = ms < 0 ? kGiveWayAfterMs : ms;
}

int Connection::giveWayAfterMs()
{
    return g_giveWayAfterMs;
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

void Connection::lookForSaves()
{
    if (!m_mayGiveWay || m_saveWaits || !m_turn || m_lockLevel == SQLITE_LOCK_NONE)
        return;
    const qint64 now = clockMs();
    if (now < m_nextLook || now - m_heldSince < g_giveWayAfterMs)
        return;
    // From now on the read keeps the position of each row it hands on,
    // and stops once a save waits.
    m_mayStopSoon = true;
    m_nextLook = now + 1;
    m_saveWaits = m_turn->saveWaiting();
}

void Connection::giveWay()
{
    m_saveWaits = m_mayStopSoon = false;
    ++m_gaveWay;
    // A turn this read holds (its own, or the one of a long action) goes
    // first: the save queued behind it takes it; then this read queues
    // behind the saves that wait.
    releaseTurn();
    takeTurn(clockMs() + m_busyTimeoutMs);
}

TurnFile *Connection::turnFile()
{
    if (!m_turn && !m_turnPath.isEmpty())
        m_turn = std::make_unique<TurnFile>(m_turnPath);
    return m_turn.get();
}

bool Connection::takeTurn(qint64 deadline)
{
    TurnFile *turn = turnFile();
    if (!turn)
        return false;
    if (turn->held())
        return true;
    qint64 waited = 0;
    // Queued behind copies of the program.
    const TurnFile::Result r = turn->take(deadline, &waited, [this] { noticeWait(Holder::Copy); });
    m_waitedMs += waited;
    if (turn->held())
        m_turnSince = clockMs();
    if (r == TurnFile::Result::Turn)
        ++m_turnsTaken;
    return r == TurnFile::Result::Turn;
}

namespace {
std::function<void(const Waiting *)> g_waitNotice;
} // namespace

void setWaitNotice(std::function<void(const Waiting *)> notice)
{
    g_waitNotice = std::move(notice);
}

void Connection::noticeWait(Holder who)
{
    const qint64 now = clockMs();
    if (m_waitSince < 0)
        m_waitSince = now;
    if (!g_waitNotice || now - m_waitSince < Waiting::kShowAfterMs || (m_noticeAt >= 0 && now - m_noticeAt < 200))
        return;
    m_noticeAt = now;
    const Waiting w{.who = who,
                    .save = writing(nullptr) && !m_converting,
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
    m_waitSince = -1;
    if (std::exchange(m_noticeAt, -1) >= 0 && g_waitNotice)
        g_waitNotice(nullptr);
}

void Connection::beat()
{
    if (TurnFile *turn = turnFile())
        turn->beat();
}

void Connection::startStatement()
{
    m_lockedBy.reset();
    // Another copy has changed the file since this connection last held
    // it: once it holds the file again the engine throws away every page
    // it has cached, which for a full cache takes long enough (a quarter
    // of a second on a busy machine) to keep another copy's save waiting.
    // The stale pages go now, before the file is taken.
    if (m_lockLevel == SQLITE_LOCK_NONE && changedSinceHeld(m_db))
        sqlite3_db_release_memory(m_db);
    m_pagesAtStatement = m_pagesRead;
    if (TurnFile *turn = turnFile())
        turn->beat();
}

void Connection::fileLockChanged(int level)
{
    if (m_lockLevel == SQLITE_LOCK_NONE && level != SQLITE_LOCK_NONE) {
        m_heldSince = clockMs();
        int used = 0, highest = 0;
        if (m_db && sqlite3_db_status(m_db, SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0) == SQLITE_OK)
            m_cacheAtHold = used;
    }
    // A lock got (not the pending one, taken on the way to the lock of a
    // commit): a wait for it is over.
    if (level > m_lockLevel && level != SQLITE_LOCK_PENDING && m_turn)
        m_turn->waiting(false);
    m_lockLevel = level;
    if (TurnFile *turn = turnFile())
        turn->hold(level);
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
};

Blocking blocking(TurnFile &turn, int level, bool saving)
{
    const TurnFile::Holders h = turn.holders();
    const bool commits = level >= SQLITE_LOCK_RESERVED;
    Blocking b;
    b.stalled = saving ? h.stalled : h.writerStalled;
    // A copy that waits for the file holds it only for whoever keeps it
    // waiting: a copy at work, or else another program. A copy waiting at
    // its commit keeps reads out, and waits itself for every reader.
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
        return clockMs() < limit;
    }
    turn->beat();
    turn->waiting(true);
    const Blocking b = blocking(*turn, m_lockLevel, writing(nullptr));
    m_lockedBy = b.who;
    return clockMs() < putOff(limit) && !b.stalled;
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

void Connection::passTurn()
{
    if (!m_turn || !m_turn->held())
        return;
    // Inside a transaction, or while begin() waits for the write lock.
    if (m_depth > 0 || m_deadline != 0 || (m_db && !sqlite3_get_autocommit(m_db)))
        return;
    // A long action keeps its turn for a while, a shorter while when
    // another copy's save waits for it.
    if (m_turnScopes > 0) {
        const qint64 held = clockMs() - m_turnSince;
        if (held < g_giveWayAfterMs || (held < TurnScope::kTurnMs && !m_turn->saveWaiting()))
            return;
    }
    m_turn->release();
}

void Connection::releaseTurn()
{
    if (m_turn)
        m_turn->release();
}

// ----------------------------------------------------------------- TurnScope

TurnScope::TurnScope(Connection &conn) : m_conn(conn)
{
    if (m_conn.m_turnScopes++ == 0) {
        // The action queues once, at its start: another copy's saves then
        // wait for the action's turn instead of writing between its steps,
        // each write making it read again what it had read.
        if (m_conn.m_db && m_conn.m_depth == 0 && sqlite3_get_autocommit(m_conn.m_db))
            m_conn.takeTurn(clockMs() + m_conn.m_busyTimeoutMs);
        // An event loop about to wait (a box, a dialog): no copy waits for
        // the user, the turn goes. Outside a transaction only: none is open
        // while a box shows.
        if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance())
            m_idle = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, d, [c = &m_conn] {
                if (c->m_depth == 0 && (!c->m_db || sqlite3_get_autocommit(c->m_db)))
                    c->releaseTurn();
            });
    }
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
    m_conn.m_converting = true;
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
    m_conn.m_converting = false;
}

} // namespace db
