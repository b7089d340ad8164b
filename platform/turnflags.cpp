#include "platform/turns.h"

#include <sqlcipher/sqlite3.h>

#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

// The flags a connection holds on the turn file to say what it does, and
// the reading of other copies' flags and leases: who holds the database
// file, whether one of them has stalled or converts the file, whether a
// save waits.

namespace db {

void TurnFile::converting(int from)
{
    if (!open())
        return;
    if (from > 0) {
        // What it converts from first, then the flag: whoever finds the
        // flag reads the layout beside it.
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
        from = qMax(from, 1);   // flagged: converting, from a layout it could not say
    }
    ::close(fd);
    return from;
}

void TurnFile::hold(int level)
{
    const int to = level >= SQLITE_LOCK_RESERVED ? 2 : level >= SQLITE_LOCK_SHARED ? 1 : 0;
    if (to == m_holdLevel || !open())
        return;
    // The write flag comes after the hold flag and goes before it: a copy
    // flagged a writer is always flagged a holder.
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
    if (!on)
        waitingForProgram(false);
    if (on == m_waiting || (on && !open()) || m_fd < 0)
        return;
    lock(on ? F_RDLCK : F_UNLCK, kWaitBase + m_place, 1);
    m_waiting = on;
}

void TurnFile::waitingForProgram(bool on)
{
    if (on == m_waitingForProgram || (on && !m_waiting) || m_fd < 0)
        return;
    lock(on ? F_RDLCK : F_UNLCK, kProgramWaitBase + m_place, 1);
    m_waitingForProgram = on;
}

bool TurnFile::saveWaiting()
{
    if (m_fd < 0)
        return false;
    // Locks of this connection's own description are not reported: only
    // another connection's flags are found.
    return heldByAnother(kSaveBase, kPlaces) || heldByAnother(kWriteHoldBase, kPlaces);
}

bool TurnFile::othersWaitForFile()
{
    return m_fd >= 0 && heldByAnother(kWaitBase, kPlaces);
}

bool TurnFile::stalled(int place)
{
    uchar bytes[kLeaseBytes] = {};
    const off_t leaseAt = kLeaseBase + kLeaseBytes * off_t(place);
    const quint64 life = ::pread(m_fd, bytes, sizeof bytes, leaseAt) == ssize_t(sizeof bytes)
                             ? qFromLittleEndian<quint64>(bytes)
                             : 0;
    const qint64 now = clockMs();
    auto it = m_seen.find(place);
    if (it == m_seen.end() || it->life != life)
        it = m_seen.insert(place, Seen{life, now});
    if (now - it->since < kQuietMs)
        return false;
    m_stalledSince = it->since;
    return true;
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

bool TurnFile::othersWaitingForProgram()
{
    QList<int> waits;
    if (usable())
        heldPlaces(kProgramWaitBase, kProgramWaitBase + kPlaces, kProgramWaitBase, waits);
    return !waits.isEmpty();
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
        heldPlaces(kProgramWaitBase, kProgramWaitBase + kPlaces, kProgramWaitBase, waits);
        sync();
    }
    for (int place : std::as_const(places)) {
        const bool quiet = stalled(place);
        // A copy that waits for another program keeps the file for it.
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

} // namespace db
