#pragma once
// The engine's files reached through a thin layer of ours over the
// system's own (an SQLite VFS that hands every call on): it tells the
// connection that opened the database file which lock the engine holds on
// it at every change, and each page the engine reads from it. The
// connection flags its hold of the file by that (turns.h), not by guesses
// around its statements, and bounds a read by the pages it reads.

struct sqlite3;

namespace db {

class FileWatcher {
public:
    // The engine's lock on the database file is now `level` (SQLITE_LOCK_*).
    virtual void fileLockChanged(int level) = 0;
    // The engine read a page (or the header) of the database file.
    virtual void filePageRead() = 0;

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

} // namespace db
