#include "platform/dbimpl.h"

#include <QFile>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// The names of the database file. A file of more than one name (hard
// links) has a journal and a turn file beside each name, and the engine
// looks only beside the name it opened: the name that must be kept is the
// one whose journal holds a save left unfinished, whatever lies beside the
// others. The other names of a file cannot be found from one of them, so
// the file carries the names it was opened through itself, in an extended
// attribute: one attribute of the file, seen through every name of it.

namespace db {

namespace {

// The bytes a journal that holds a save begins with; a journal the engine
// is done with has them zeroed.
constexpr char kJournalMagic[] = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";
constexpr int kJournalMagicBytes = 8;

// The attribute of the names the file was opened through, each a whole
// path as the engine names it, apart by a zero byte, in the order first
// opened. A few are kept, within what every file system with attributes
// holds for one.
constexpr char kNamesAttribute[] = "user.tovanel.names";
constexpr int kNamesKept = 8;
constexpr int kNamesMostBytes = 3000;

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file a name is, itself: a link is not the file it leads to.
bool nameIs(const QByteArray &name, const struct stat &file)
{
    struct stat st {};
    return ::lstat(name.constData(), &st) == 0 && sameFile(st, file);
}

// Whether the journal beside `name` holds a save left unfinished: a
// regular file (never read through a link, never the database file
// itself, whose locks closing it would drop), whose header is that of a
// save the engine takes back as it next reads the file through that name.
bool unfinishedBeside(const QByteArray &name, const struct stat &file)
{
    const QByteArray journal = name + "-journal";
    struct stat st {};
    if (::lstat(journal.constData(), &st) != 0 || !S_ISREG(st.st_mode) || sameFile(st, file))
        return false;
    const int fd = ::open(journal.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    char head[kJournalMagicBytes] = {};
    struct stat opened {};
    const bool read = ::fstat(fd, &opened) == 0 && sameFile(opened, st)
                      && ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head);
    ::close(fd);
    return read && std::memcmp(head, kJournalMagic, kJournalMagicBytes) == 0;
}

// The names recorded on the file at `name` (read without opening it: a
// descriptor of the file closed would drop the engine's locks on it).
// None where the file system keeps no attributes.
QList<QByteArray> recordedNames(const QByteArray &name)
{
    QByteArray value(4096, '\0');
    const ssize_t got = ::lgetxattr(name.constData(), kNamesAttribute, value.data(), size_t(value.size()));
    if (got <= 0)
        return {};
    value.truncate(got);
    QList<QByteArray> names = value.split('\0');
    names.removeAll(QByteArray());
    return names;
}

} // namespace

FileNames fileNames(const char *file)
{
    FileNames n;
    const QByteArray name(file);
    n.name = QFile::decodeName(name);
    struct stat st {};
    if (::stat(file, &st) != 0)
        return n;
    n.count = qint64(st.st_nlink);
    if (n.count <= 1)
        return n;
    n.unfinished = unfinishedBeside(name, st);
    for (const QByteArray &other : recordedNames(name)) {
        const QString decoded = QFile::decodeName(other);
        if (other == name || n.others.contains(decoded) || !nameIs(other, st))
            continue;
        n.others << decoded;
        if (unfinishedBeside(other, st))
            n.unfinishedOthers << decoded;
    }
    return n;
}

void recordName(const char *file)
{
    const QByteArray name(file);
    struct stat st {};
    if (::lstat(file, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    const QList<QByteArray> recorded = recordedNames(name);
    QList<QByteArray> kept;
    for (const QByteArray &n : recorded)
        if (!kept.contains(n) && (n == name || nameIs(n, st)))
            kept << n;
    if (!kept.contains(name))
        kept << name;
    QByteArray value = kept.join('\0');
    while (kept.size() > 1 && (kept.size() > kNamesKept || value.size() > kNamesMostBytes)) {
        kept.removeAt(kept.first() == name ? 1 : 0);
        value = kept.join('\0');
    }
    if (kept == recorded || value.size() > kNamesMostBytes)
        return;
    // A file system without attributes, or a file this user may not
    // change, keeps no names: the other names are then not known.
    ::lsetxattr(name.constData(), kNamesAttribute, value.constData(), size_t(value.size()), 0);
}

} // namespace db
