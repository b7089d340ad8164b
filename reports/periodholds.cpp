#include "reports/periodholds.h"

#include "platform/db.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <atomic>
#include <limits>
#include <optional>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace period {

namespace {

std::atomic<bool> g_folderHolds{true};

// The runs of this program that its own clean-up never takes out: those
// held now, and the keys newRunKey made.
QMutex g_ownLock;
QSet<qint64> g_own;

void own(qint64 run, bool on)
{
    const QMutexLocker locked(&g_ownLock);
    if (on)
        g_own.insert(run);
    else
        g_own.remove(run);
}

bool owned(qint64 run)
{
    const QMutexLocker locked(&g_ownLock);
    return g_own.contains(run);
}

// A positive key, random over 62 bits (as earlier builds made them all).
qint64 unheldKey()
{
    qint64 key = 0;
    while (key <= 0)
        key = qint64(QRandomGenerator::system()->generate64() >> 2);
    return key;
}

// Each key of this build names the folder the database lay in when its run
// began, by a tag of 21 bits drawn from the folder's device and inode: a
// run is taken for left over only by a look at the folder it began in (its
// lock there, or the turn file beside the file there). Where the file lies
// in another folder now (moved, its folder renamed and replaced), nothing
// proves the run dead, and its rows stay.
constexpr int kTagBits = 21;
constexpr quint64 kTagMask = (quint64(1) << kTagBits) - 1;
constexpr int kHeldRandomBits = 61 - kTagBits;
constexpr int kUnheldRandomBits = 62 - kTagBits;
constexpr qint64 kTaggedUnheldFirst = qint64(1) << 62;

quint64 tagOf(const struct stat &folder)
{
    // splitmix64 of the two: the same tag in every process.
    quint64 z = quint64(folder.st_dev) * 0x9E3779B97F4A7C15ull ^ quint64(folder.st_ino);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return (z ^ (z >> 31)) & kTagMask;
}

// The tag of the folder the database file lies in now (beside the file a
// link leads to); none when it cannot be told.
std::optional<quint64> folderTag(const db::Connection &conn)
{
    const QFileInfo file(QFileInfo(conn.path()).canonicalFilePath());
    struct stat folder {};
    if (file.fileName().isEmpty() || ::stat(QFile::encodeName(file.absolutePath()).constData(), &folder) != 0)
        return std::nullopt;
    return tagOf(folder);
}

// A key of no lock, of this build: above kTaggedUnheldFirst, with the tag.
qint64 taggedUnheldKey(quint64 tag)
{
    const quint64 random = QRandomGenerator::system()->generate64() & ((quint64(1) << kUnheldRandomBits) - 1);
    return kTaggedUnheldFirst + qint64((tag << kUnheldRandomBits) | random);
}

// The tag a run's key carries; none for a key of earlier builds.
std::optional<quint64> tagOfRun(qint64 run)
{
    if (run >= kTaggedUnheldFirst)
        return quint64(run - kTaggedUnheldFirst) >> kUnheldRandomBits;
    if (run >= kHeldFirst && run <= kHeldLast)
        return quint64(-run - (qint64(1) << 61)) >> kHeldRandomBits;
    return std::nullopt;
}

// The file systems whose locks of a folder every copy that shares the
// file sees: the local ones. On a network file system the locks of a
// folder are kept on each machine alone (those of its regular files go to
// the server); one not named here is taken for such a one.
bool localFileSystem(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (quint64(quint32(fs.f_type))) {
    case EXT4_SUPER_MAGIC:       // ext2, ext3, ext4
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case MSDOS_SUPER_MAGIC:      // vfat
    case EXFAT_SUPER_MAGIC:
    case 0x2FC12FC1:             // zfs
        return true;
    default:
        return false;
    }
}

// A description of its own of the folder that holds the database file
// (beside the file a link leads to, where the engine keeps its journal),
// checked to hold it under its name; -1 where the folder cannot hold runs:
// it cannot be opened, holds another file by that name, or lies on a file
// system whose locks of a folder other machines do not see.
int openFolder(const db::Connection &conn)
{
    if (!g_folderHolds)
        return -1;
    const QFileInfo file(QFileInfo(conn.path()).canonicalFilePath());
    if (file.fileName().isEmpty())
        return -1;
    const QByteArray folder = QFile::encodeName(file.absolutePath());
    const QByteArray name = QFile::encodeName(file.fileName());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat inFolder {}, named {};
    if (!localFileSystem(fd) || ::fstatat(fd, name.constData(), &inFolder, AT_SYMLINK_NOFOLLOW) != 0
        || ::stat(QFile::encodeName(conn.path()).constData(), &named) != 0 || !S_ISREG(inFolder.st_mode)
        || inFolder.st_dev != named.st_dev || inFolder.st_ino != named.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool heldRange(qint64 run)
{
    return run >= kHeldFirst && run <= kHeldLast;
}

struct flock byteOf(qint64 run, short type)
{
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = off_t(-run);
    l.l_len = 1;
    return l;
}

} // namespace

qint64 newRunKey()
{
    const qint64 key = unheldKey();
    own(key, true);
    return key;
}

void setFolderHolds(bool usable)
{
    g_folderHolds = usable;
}

RunHold::RunHold(db::Connection &conn) : m_fd(openFolder(conn))
{
    struct stat folder {};
    if (m_fd >= 0 && ::fstat(m_fd, &folder) == 0) {
        // A key of the held range: -key runs over [2^61, 2^62 - 1], the
        // folder's tag first. Read locks of one byte do not exclude each
        // other (a folder opens for reading only): keys drawn at random
        // from 2^40 for each folder are what keeps two runs apart.
        const quint64 random = QRandomGenerator::system()->generate64() & ((quint64(1) << kHeldRandomBits) - 1);
        m_key = -((qint64(1) << 61) + qint64((tagOf(folder) << kHeldRandomBits) | random));
        struct flock l = byteOf(m_key, F_RDLCK);
        if (::fcntl(m_fd, F_OFD_SETLK, &l) != 0)
            release();   // no locks of a folder here
    } else if (m_fd >= 0) {
        release();
    }
    if (m_fd < 0) {
        const std::optional<quint64> tag = folderTag(conn);
        m_key = tag ? taggedUnheldKey(*tag) : unheldKey();
    }
    own(m_key, true);
}

RunHold::RunHold(RunHold &&other) noexcept
    : m_key(std::exchange(other.m_key, 0)), m_fd(std::exchange(other.m_fd, -1))
{
}

RunHold &RunHold::operator=(RunHold &&other) noexcept
{
    if (this != &other) {
        release();
        m_key = std::exchange(other.m_key, 0);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

RunHold::~RunHold()
{
    release();
}

// Closing the description lets its lock go.
void RunHold::release()
{
    if (m_key != 0)
        own(m_key, false);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

QVector<qint64> leftOverRuns(db::Connection &conn, int most)
{
    QVector<qint64> out, ifAlone;
    const int folder = openFolder(conn);
    const std::optional<quint64> here = folderTag(conn);
    const auto closed = qScopeGuard([folder] {
        if (folder >= 0)
            ::close(folder);
    });
    // The runs one after the other, each one descent of the index of the
    // runs however many rows the runs before it have.
    const QString next = QStringLiteral("SELECT theRun FROM UBB WHERE (theRun > ?) ORDER BY theRun LIMIT 1");
    qint64 after = std::numeric_limits<qint64>::min();
    while (out.size() < most) {
        std::optional<qint64> run;
        conn.eachRow(next, {after}, [&](const db::Row &r) { run = r.integer(0); });
        if (!run)
            break;
        after = *run;
        if (owned(*run))
            continue;
        // A run of this build that began in another folder: no look here
        // tells whether its copy lives.
        if (const std::optional<quint64> tag = tagOfRun(*run); tag && (!here || *tag != *here))
            continue;
        if (folder >= 0 && heldRange(*run)) {
            struct flock l = byteOf(*run, F_WRLCK);
            if (::fcntl(folder, F_OFD_GETLK, &l) == 0) {
                if (l.l_type == F_UNLCK)
                    out << *run;
                continue;
            }
        }
        if (ifAlone.size() < most)
            ifAlone << *run;
    }
    // Each of these runs was found before this look: a copy that made it and
    // lives had its place on the turn file then, and has it still.
    if (!ifAlone.isEmpty() && out.size() < most && conn.otherConnectionsOnFile() == false)
        out += ifAlone.mid(0, most - out.size());
    return out;
}

} // namespace period
