#include "platform/turns.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <chrono>
#include <cerrno>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

// The turn file itself: its opening, each connection's place in it and
// signs of life, and the queue of turns. The flags are in turnflags.cpp.

namespace db {

namespace {

// How the queue looks for the byte of the ticket ahead of its own: at
// first every kFirstPollUs (a turn is often over in a moment), after
// kFirstPolls looks every kLaterPollUs (the copy ahead has a long one).
constexpr int kFirstPolls = 50;
constexpr int kFirstPollUs = 200;
constexpr int kLaterPollUs = 1000;
// The leases of the copy ahead and of the holders are read at every
// kLookEvery-th look only: reading them costs a lock on a network folder.
constexpr int kLookEvery = 8;
// The counter is held by another copy for a moment only: looked at again
// this soon.
constexpr int kCounterPollUs = 100;
// The keeper's thread never waits less than this: a beat due now is
// written at once, and the thread does not spin.
constexpr qint64 kKeeperLeastWaitMs = 1;

} // namespace

qint64 clockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TurnFile::TurnFile(const QByteArray &path) : m_path(path), m_life(QRandomGenerator::system()->generate64()) {}

TurnFile::~TurnFile()
{
    if (m_keeper.joinable()) {
        {
            const std::lock_guard life(m_lifeLock);
            m_keeperEnds = true;
        }
        m_keeperWake.notify_all();
        m_keeper.join();
    }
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
    Fault fault = Fault::None;
    struct stat st {};
    if (fd < 0) {
        if (err == ELOOP)
            fault = Fault::Link;
        else if (err == EISDIR)
            fault = Fault::Folder;
        else if (err == ENXIO || err == ENODEV || err == ETXTBSY || err == EWOULDBLOCK)
            fault = Fault::NotRegular;
    } else if (::fstat(fd, &st) != 0) {
        fault = Fault::Unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        fault = S_ISDIR(st.st_mode) ? Fault::Folder : Fault::NotRegular;
    } else if (st.st_nlink != 1) {
        // A hard link to a file of the user's: writing it would change that.
        fault = Fault::OtherNames;
    }
    // Looked at again at the next save: once it is removed, turns are kept.
    m_fault = fault;
    if (fault != Fault::None) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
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
    uchar bytes[kLeaseBytes];
    qToLittleEndian<quint64>(++m_life, bytes);
    (void)!::pwrite(m_fd, bytes, sizeof bytes, kLeaseBase + kLeaseBytes * off_t(m_place));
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
        // Under the lock the thread gives its signs of life by: none comes
        // after this.
        const std::lock_guard life(m_lifeLock);
        if (m_keeping > 0)
            --m_keeping;
        return;
    }
    // The thread starts on an open file only (see m_fd); a file that cannot
    // be opened shows no signs of life at all.
    if (!m_keeper.joinable() && !open())
        return;
    {
        const std::lock_guard life(m_lifeLock);
        ++m_keeping;
    }
    if (m_keeper.joinable()) {
        m_keeperWake.notify_all();
        return;
    }
    m_keeper = std::thread([this] {
        std::unique_lock life(m_lifeLock);
        while (!m_keeperEnds) {
            if (m_keeping == 0) {
                m_keeperWake.wait(life);
                continue;
            }
            // A sign of life kBeatMs after the last one, whichever thread
            // gave it.
            const qint64 now = clockMs();
            if (now - m_beatAt >= kBeatMs) {
                m_beatAt = now;
                writeLife();
            }
            const qint64 next = m_beatAt + kBeatMs - clockMs();
            m_keeperWake.wait_for(life, std::chrono::milliseconds(qMax(next, kKeeperLeastWaitMs)));
        }
    });
}

int TurnFile::ownerOf(quint64 ticket)
{
    uchar bytes[kOwnerBytes] = {};
    if (::pread(m_fd, bytes, sizeof bytes, kOwnerBase + kOwnerBytes * off_t(ticket % kSlots)) != ssize_t(sizeof bytes))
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

std::optional<bool> TurnFile::othersPlaced()
{
    if (!usable())
        return std::nullopt;
    struct stat named {}, mine {};
    if (::lstat(m_path.constData(), &named) != 0 || ::fstat(m_fd, &mine) != 0 || !S_ISREG(named.st_mode)
        || named.st_dev != mine.st_dev || named.st_ino != mine.st_ino)
        return std::nullopt;
    return heldByAnother(kPlaceBase, kPlaces);
}

TurnFile::Result TurnFile::take(qint64 deadline, qint64 *waitedMs, const std::function<void()> &waiting, qint64 spinMs)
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
        const int refused = lock(F_WRLCK, kCounterBase, kCounterBytes);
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
            if (!over(now))
                m_stalledSince = m_counterHeldSince;
            *waitedMs = now - start;
            return over(now) ? Result::TimedOut : Result::Stalled;
        }
        std::this_thread::sleep_for(microseconds(kCounterPollUs));
    }
    quint64 ticket = 0;
    uchar bytes[kCounterBytes];
    if (::pread(m_fd, bytes, sizeof bytes, kCounterBase) == ssize_t(sizeof bytes))
        ticket = qFromLittleEndian<quint64>(bytes);
    // The ticket's byte is free unless a copy queued kSlots tickets ago
    // still waits; then the next one serves.
    quint64 tries = 0;
    while (lock(F_WRLCK, kSlotBase + off_t(ticket % kSlots), 1) != 0 && ++tries < kSlots)
        ++ticket;
    if (tries < kSlots) {
        m_slot = kSlotBase + off_t(ticket % kSlots);
        m_ticketsBetween = m_ticket > 0 && ticket + 1 > m_ticket ? ticket - m_ticket : 0;
        m_ticket = ticket + 1;
        uchar owner[kOwnerBytes];
        qToLittleEndian<quint32>(quint32(m_place + 1), owner);
        qToLittleEndian<quint64>(ticket + 1, bytes);
        const off_t ownerAt = kOwnerBase + kOwnerBytes * off_t(ticket % kSlots);
        if (::pwrite(m_fd, owner, sizeof owner, ownerAt) != ssize_t(sizeof owner)
            || ::pwrite(m_fd, bytes, sizeof bytes, kCounterBase) != ssize_t(sizeof bytes)) {
            lock(F_UNLCK, m_slot, 1);
            m_slot = -1;
        }
    }
    lock(F_UNLCK, kCounterBase, kCounterBytes);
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
        const bool look = polls % kLookEvery == 0;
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
        const microseconds pause(polls < kFirstPolls ? kFirstPollUs : kLaterPollUs);
        if (now - start < spinMs) {
            // Awake through the pause: the process keeps its share of a
            // processor that other processes keep busy, which a process
            // sleeping many times a second loses.
            const auto until = std::chrono::steady_clock::now() + pause;
            while (std::chrono::steady_clock::now() < until) {
            }
        } else {
            std::this_thread::sleep_for(pause);
        }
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

} // namespace db
