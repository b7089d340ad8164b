#pragma once
// The engine's files reached through a thin layer of ours over the
// system's own (an SQLite VFS that hands every call on): it tells the
// connection that opened the database file which lock the engine holds on
// it at every change, and each page the engine reads from it. The
// connection flags its hold of the file by that (turns.h), not by guesses
// around its statements, and bounds a read by the pages it reads.

#include <QVector>
#include <QtGlobal>

#include <array>

struct sqlite3;

namespace db {

// The bytes of the database file's header that change with every save (its
// change counter, and after it; encrypted, at random): they tell one state
// of the file from every other.
using FileMark = std::array<unsigned char, 16>;

// The most pages a save tells it wrote; one that wrote more tells nothing,
// and the pages the other copies cache are checked one by one after it.
constexpr qsizetype kSavePagesTold = 512;

class FileWatcher {
public:
    // The engine's lock on the database file is now `level` (SQLITE_LOCK_*).
    virtual void fileLockChanged(int level) = 0;
    // The engine read a page (or the header) of the database file.
    virtual void filePageRead() = 0;
    // A save of this connection changed the file from `before` to `after`,
    // writing `pages` (numbered from 1) and no other: told while the engine
    // still holds the file for it, before any other connection may read.
    virtual void fileSaved(const FileMark &before, const FileMark &after, const QVector<quint32> &pages) = 0;
    // The pages the saves of other connections wrote as the file went from
    // `from` to `to`, when each of those saves was told (fileSaved); false
    // when not known.
    virtual bool pagesSavedBetween(const FileMark &from, const FileMark &to, QVector<quint32> &pages) = 0;

protected:
    ~FileWatcher() = default;
};

// The name of the layer, to open a database through it; registered once,
// over the system's default. Null where it could not be registered.
const char *watchedVfs();

// Lets `watcher` (or nobody, when null) see the database file of `handle`,
// opened through watchedVfs(). False when the file was not.
bool watchFile(sqlite3 *handle, FileWatcher *watcher);

// Whether another connection has changed the database file of `handle`
// (its change counter) since its engine last let go of the file: then the
// engine's first look at the file will throw away every page it has
// cached. False when not known (a file not opened through watchedVfs(),
// never held yet).
bool changedSinceHeld(sqlite3 *handle);

// The pages of an encrypted file a connection caches stay across another
// connection's saves. Where every save since the connection last held the
// file told the pages it wrote (FileWatcher::fileSaved, kept on the turn
// file), those pages go as the file is taken and the others stay, unread.
// Otherwise each is checked as the engine first uses it again: the last
// bytes of an encrypted page are written afresh, at random, with every
// write of it, so a page whose last bytes on the file are those it was read
// from is the page the engine holds; any other goes and is read again.
// Either way only the pages a save wrote are read again, where the engine
// lets every page go. `on` for the database file of `handle` (an encrypted
// one only: the last bytes of a plain page tell nothing).
void checkPages(sqlite3 *handle, bool on);
// Whether the pages of `handle`'s file are checked so (asked for, the cache
// under the engine ours, and its pages seen): then stale pages need not be
// let go before the file is taken.
bool pagesChecked(sqlite3 *handle);
struct PageCheckCounts {
    quint64 takesChecked = 0;   // takes of the file after another connection's change, pages kept
    quint64 takesListed = 0;    // of those, takes where the saves told their pages (none checked)
    quint64 pagesKept = 0;      // pages checked and kept
    quint64 pagesDropped = 0;   // pages checked and read again, or let go as a save told
};
PageCheckCounts pageCheckCounts(sqlite3 *handle);
// Tests and the bench: whether pages are checked at all in this process
// (true unless said otherwise); off, every page goes after another
// connection's change, as the engine does by itself.
void setPageChecks(bool on);
// Tests: whether the saves of this process tell the pages they wrote (true
// unless said otherwise); off, they are as another program's saves.
void setSavesTold(bool on);

} // namespace db
