#include "platform/turns.h"

#include <sqlcipher/sqlite3.h>

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>
#include <chrono>
#include <cerrno>
#include <thread>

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

TurnFile::TurnFile(const QString &databasePath)
    : m_path(QFile::encodeName(databasePath + QStringLiteral("-turn"))), m_life(QRandomGenerator::system()->generate64())
{
}

TurnFile::~TurnFile()
{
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
    // Where it cannot be made (a folder that may not be written to), the
    // engine's own waiting decides.
    m_unavailable = m_fd < 0;
    return !m_unavailable;
}

void TurnFile::beat()
{
    if (!open())
        return;
    uchar bytes[8];
    qToLittleEndian<quint64>(++m_life, bytes);
    (void)!::pwrite(m_fd, bytes, sizeof bytes, kLife);
}

bool TurnFile::quiet()
{
    if (!open())
        return false;
    uchar bytes[8] = {};
    const quint64 life = ::pread(m_fd, bytes, sizeof bytes, kLife) == ssize_t(sizeof bytes)
                             ? qFromLittleEndian<quint64>(bytes)
                             : 0;
    const qint64 now = clockMs();
    // A value of this copy's own is no other copy's sign of life.
    if (!m_watching || (life != m_seen && life != m_life)) {
        m_watching = true;
        m_seen = life;
        m_seenSince = now;
    }
    return now - m_seenSince >= kQuietMs;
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

bool TurnFile::heldByAnother(off_t start)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    return ::fcntl(m_fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

TurnFile::Result TurnFile::take(qint64 deadline, qint64 *waitedMs)
{
    Q_ASSERT(!held());
    *waitedMs = 0;
    if (!open())
        return Result::Unavailable;
    const qint64 start = clockMs();
    using std::chrono::microseconds;
    // The counter, held for a moment by whichever copy takes a ticket.
    for (;;) {
        const int refused = lock(F_WRLCK, 0, 8);
        if (refused == 0)
            break;
        if (refused != EAGAIN && refused != EACCES && refused != EINTR) {
            m_unavailable = true;   // no locks on this file system
            return Result::Unavailable;
        }
        if (clockMs() >= deadline || quiet()) {
            *waitedMs = clockMs() - start;
            return clockMs() >= deadline ? Result::TimedOut : Result::Stalled;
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
        qToLittleEndian<quint64>(ticket + 1, bytes);
        if (::pwrite(m_fd, bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
            lock(F_UNLCK, m_slot, 1);
            m_slot = -1;
        }
    }
    lock(F_UNLCK, 0, 8);
    if (!held()) {
        m_unavailable = true;
        return Result::Unavailable;
    }
    const off_t before = kSlotBase + off_t((ticket + kSlots - 1) % kSlots);
    for (int polls = 0; heldByAnother(before); ++polls) {
        if (clockMs() >= deadline || quiet()) {
            *waitedMs = clockMs() - start;
            return clockMs() >= deadline ? Result::TimedOut : Result::Stalled;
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

namespace {

int lockState(sqlite3 *handle)
{
    int state = SQLITE_LOCK_NONE;
    sqlite3_file_control(handle, "main", SQLITE_FCNTL_LOCKSTATE, &state);
    return state;
}

} // namespace

// Waits for a file another copy of the program is writing. SQLite calls
// this each time it finds the file locked; returning 0 gives up. A
// connection that holds no lock of the file (a statement about to read,
// a transaction about to begin) queues for its turn and tries again when
// the copies ahead of it are done. One that holds a lock (its save
// commits and waits for readers to finish) or already has its turn waits
// in short, a little random steps.
int busyWait(void *connection, int count)
{
    auto *c = static_cast<Connection *>(connection);
    const qint64 now = clockMs();
    if (count == 0) {
        c->m_busySince = now;
        if (!c->m_deadline)
            c->watchOthers();
    }
    const qint64 limit = c->m_deadline ? c->m_deadline : c->m_busySince + c->m_busyTimeoutMs;
    if (now >= limit || c->quiet())
        return 0;
    if (c->m_db && !(c->m_turn && c->m_turn->held()) && lockState(c->m_db) == SQLITE_LOCK_NONE && c->takeTurn(limit))
        return 1;
    const int ms = count < 20 ? QRandomGenerator::global()->bounded(1, 5) : QRandomGenerator::global()->bounded(2, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    c->m_waitedMs += ms;
    return 1;
}

int progressBeat(void *connection)
{
    auto *c = static_cast<Connection *>(connection);
    c->beat();
    // A read within a budget that has spent it is interrupted.
    return c->budgetSpent() ? 1 : 0;
}

bool Connection::takeTurn(qint64 deadline)
{
    if (!m_turn)
        m_turn = std::make_unique<TurnFile>(m_path);
    if (m_turn->held())
        return true;
    qint64 waited = 0;
    const TurnFile::Result r = m_turn->take(deadline, &waited);
    m_waitedMs += waited;
    if (m_turn->held())
        m_turnSince = clockMs();
    if (r == TurnFile::Result::Turn)
        ++m_turnsTaken;
    return r == TurnFile::Result::Turn;
}

void Connection::beat()
{
    // Not while begin() waits: a wait is no work.
    const qint64 now = clockMs();
    if (now - m_beatAt < TurnFile::kBeatMs || m_path.isEmpty() || m_deadline != 0)
        return;
    m_beatAt = now;
    if (!m_turn)
        m_turn = std::make_unique<TurnFile>(m_path);
    m_turn->beat();
}

void Connection::watchOthers()
{
    if (!m_turn && !m_path.isEmpty())
        m_turn = std::make_unique<TurnFile>(m_path);
    if (m_turn)
        m_turn->watch();
}

bool Connection::quiet()
{
    return m_turn && m_turn->quiet();
}

void Connection::passTurn()
{
    if (!m_turn || !m_turn->held())
        return;
    // Inside a transaction, or while begin() waits for the write lock.
    if (m_depth > 0 || m_deadline != 0 || (m_db && !sqlite3_get_autocommit(m_db)))
        return;
    if (m_turnScopes > 0 && clockMs() - m_turnSince < TurnScope::kTurnMs)
        return;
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
        if (m_conn.m_db && m_conn.m_depth == 0 && sqlite3_get_autocommit(m_conn.m_db)) {
            m_conn.watchOthers();
            m_conn.takeTurn(clockMs() + m_conn.m_busyTimeoutMs);
        }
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

} // namespace db
