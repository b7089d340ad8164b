#include "platform/dbimpl.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// The names of the database file. A file of more than one name (hard
// links) has a journal and a turn file beside each name, and the engine
// looks only beside the name it opened: the name that must be kept is the
// one whose journal holds a save of this file left unfinished, whatever
// lies beside the others. The other names of a file cannot be found from
// one of them, so the file carries the names it was opened through itself,
// in an extended attribute: one attribute of the file, seen through every
// name of it; the folder of the name opened is looked through as well. A
// name is a directory entry: spellings that reach one entry (a folder
// reached through a link, "./" in a path) are one name.

namespace db {

namespace {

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

// The folder and the last part of a path.
QByteArray folderOf(const QByteArray &name)
{
    const qsizetype slash = name.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : name.left(slash);
}

QByteArray lastPart(const QByteArray &name)
{
    return name.mid(name.lastIndexOf('/') + 1);
}

// A directory entry: its folder (the folder itself, however its path is
// spelt) and its name in it.
struct Entry {
    dev_t dev = 0;
    ino_t ino = 0;
    QByteArray part;
    bool known = false;
    bool operator==(const Entry &o) const { return known && o.known && dev == o.dev && ino == o.ino && part == o.part; }
};

Entry entryOf(const QByteArray &name)
{
    Entry e;
    struct stat folder {};
    e.part = lastPart(name);
    if (e.part.isEmpty() || ::stat(folderOf(name).constData(), &folder) != 0)
        return e;
    e.dev = folder.st_dev;
    e.ino = folder.st_ino;
    e.known = true;
    return e;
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

// The other entries of the file in the folder of `name`.
QList<QByteArray> namesInFolder(const QByteArray &name, const struct stat &file)
{
    QList<QByteArray> found;
    const QByteArray folder = folderOf(name), part = lastPart(name);
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return found;
    while (const dirent *d = ::readdir(dir)) {
        const QByteArray entry(d->d_name);
        if (entry == "." || entry == ".." || entry == part)
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && sameFile(st, file))
            found << (folder == "/" ? folder : folder + '/') + entry;
    }
    ::closedir(dir);
    return found;
}

// The length of a whole UTF-8 sequence at `at`, 0 when there is none.
int utf8At(const QByteArray &bytes, qsizetype at)
{
    for (int length = 1; length <= 4 && at + length <= bytes.size(); ++length) {
        const QByteArray part = bytes.mid(at, length);
        const QString decoded = QString::fromUtf8(part);
        if (!decoded.contains(QChar::ReplacementCharacter) && decoded.toUtf8() == part)
            return length;
    }
    return 0;
}

} // namespace

QString shownName(const QByteArray &name)
{
    QString shown;
    for (qsizetype i = 0; i < name.size();) {
        if (const int length = utf8At(name, i); length > 0) {
            shown += QString::fromUtf8(name.mid(i, length));
            i += length;
        } else {
            shown += QStringLiteral("\\x") + QStringLiteral("%1").arg(uint(quint8(name.at(i))), 2, 16, QLatin1Char('0')).toUpper();
            ++i;
        }
    }
    return shown;
}

FileNames fileNames(const char *file, const JournalProof &proof)
{
    FileNames n;
    const QByteArray name(file);
    n.name = shownName(name);
    struct stat st {};
    if (::stat(file, &st) != 0)
        return n;
    n.count = qint64(st.st_nlink);
    if (n.count <= 1 && !proof.oneName)
        return n;
    const Journal here = journalBeside(name, st, proof);
    n.unfinished = here == Journal::Own;
    n.otherJournal = here == Journal::Other;
    n.keyWrong = here == Journal::KeyWrong;
    if (n.count <= 1)
        return n;
    // Each other entry once, however it is spelt: a name recorded through
    // a folder reached by a link is the entry this one is.
    QList<Entry> seen{entryOf(name)};
    QList<QByteArray> others;
    for (const QByteArray &other : recordedNames(name) + namesInFolder(name, st)) {
        const Entry e = entryOf(other);
        if (!nameIs(other, st) || seen.contains(e) || !e.known)
            continue;
        seen << e;
        others << other;
    }
    for (const QByteArray &other : std::as_const(others)) {
        const QString shown = shownName(other);
        n.others << shown;
        switch (journalBeside(other, st, proof)) {
        case Journal::Own: n.unfinishedOthers << shown; break;
        case Journal::Other: n.otherJournals << shown; break;
        case Journal::KeyWrong: n.keyWrong = true; break;
        case Journal::None: break;
        }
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
    // One spelling of each entry, the one first recorded.
    QList<QByteArray> kept;
    QList<Entry> entries;
    for (const QByteArray &n : recorded) {
        const Entry e = entryOf(n);
        if (!e.known || entries.contains(e) || !nameIs(n, st))
            continue;
        entries << e;
        kept << n;
    }
    const Entry self = entryOf(name);
    QByteArray current = name;
    if (const qsizetype at = entries.indexOf(self); at >= 0)
        current = kept.at(at);
    else
        kept << name;
    QByteArray value = kept.join('\0');
    while (kept.size() > 1 && (kept.size() > kNamesKept || value.size() > kNamesMostBytes)) {
        kept.removeAt(kept.first() == current ? 1 : 0);
        value = kept.join('\0');
    }
    if (kept == recorded || value.size() > kNamesMostBytes)
        return;
    // A file system without attributes, or a file this user may not
    // change, keeps no names: the other names are then not known.
    ::lsetxattr(name.constData(), kNamesAttribute, value.constData(), size_t(value.size()), 0);
}

} // namespace db
