#include "platform/vfs.h"

#include "platform/dbimpl.h"

#include <sqlcipher/sqlite3.h>

#include <cstring>
#include <mutex>

namespace db {

namespace {

// Where the engine keeps the file's change counter (the header's bytes 24
// to 39: the counter and what follows it); it reads them each time it
// takes the file and, when they differ from what it read before, lets go
// of every page it has cached. Encrypted, they change at every commit all
// the same.
constexpr int kChangeCounterAt = 24;
constexpr int kChangeCounterBytes = 16;

// A file of the engine's: the system's own file behind it, and who watches
// it (the database file of a connection only).
struct WatchedFile {
    sqlite3_file base;
    sqlite3_file *real;
    FileWatcher *watcher;
    bool mainDb;
    // The database file's name as the engine opened it (the engine keeps
    // the string until the file is closed).
    const char *name;
    // The change counter as it was when the engine last let go of the file
    // (counterKept: read then), to tell a change by another connection
    // before the engine takes the file again.
    unsigned char counter[kChangeCounterBytes];
    bool counterKept;
};

// The system's file sits right after ours, 8-byte aligned.
constexpr int kRealAt = int((sizeof(WatchedFile) + 7) / 8 * 8);

sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_vfs {};

WatchedFile *watched(sqlite3_file *f)
{
    return reinterpret_cast<WatchedFile *>(f);
}

sqlite3_file *real(sqlite3_file *f)
{
    return watched(f)->real;
}

// The lock the system's file holds now, as the engine keeps it.
void tellLock(WatchedFile *w)
{
    if (!w->watcher)
        return;
    int level = SQLITE_LOCK_NONE;
    if (w->real->pMethods->xFileControl(w->real, SQLITE_FCNTL_LOCKSTATE, &level) != SQLITE_OK)
        return;
    w->watcher->fileLockChanged(level);
}

int xClose(sqlite3_file *f)
{
    WatchedFile *w = watched(f);
    const int rc = w->real->pMethods ? w->real->pMethods->xClose(w->real) : SQLITE_OK;
    w->watcher = nullptr;
    return rc;
}

int xRead(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    WatchedFile *w = watched(f);
    if (w->watcher)
        w->watcher->filePageRead();
    return w->real->pMethods->xRead(w->real, buffer, amount, offset);
}

int xWrite(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
{
    return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
}

int xTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    return real(f)->pMethods->xTruncate(real(f), size);
}

int xSync(sqlite3_file *f, int flags)
{
    return real(f)->pMethods->xSync(real(f), flags);
}

int xFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}

int xLock(sqlite3_file *f, int level)
{
    WatchedFile *w = watched(f);
    const int rc = w->real->pMethods->xLock(w->real, level);
    // The engine takes the file whole before it writes a page of a save
    // (at its commit, or to make room in its cache): the save's journal
    // is named on the file first, whoever runs the save.
    if (level == SQLITE_LOCK_EXCLUSIVE && rc == SQLITE_OK && w->mainDb && w->name)
        markSave(w->name);
    // A lock refused part-way (PENDING kept while readers finish) is a
    // lock held too.
    tellLock(w);
    return rc;
}

int xUnlock(sqlite3_file *f, int level)
{
    WatchedFile *w = watched(f);
    const int rc = w->real->pMethods->xUnlock(w->real, level);
    // The file let go of: its change counter as the engine leaves it, to
    // compare with before the engine takes the file again.
    if (level == SQLITE_LOCK_NONE && w->watcher && rc == SQLITE_OK)
        w->counterKept =
            w->real->pMethods->xRead(w->real, w->counter, kChangeCounterBytes, kChangeCounterAt) == SQLITE_OK;
    tellLock(w);
    return rc;
}

int xCheckReservedLock(sqlite3_file *f, int *out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}

int xFileControl(sqlite3_file *f, int op, void *arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}

int xSectorSize(sqlite3_file *f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}

int xDeviceCharacteristics(sqlite3_file *f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

int xShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **out)
{
    if (real(f)->pMethods->iVersion < 2)
        return SQLITE_IOERR;
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}

int xShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    if (real(f)->pMethods->iVersion < 2)
        return SQLITE_IOERR;
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}

void xShmBarrier(sqlite3_file *f)
{
    if (real(f)->pMethods->iVersion >= 2)
        real(f)->pMethods->xShmBarrier(real(f));
}

int xShmUnmap(sqlite3_file *f, int deleteFlag)
{
    if (real(f)->pMethods->iVersion < 2)
        return SQLITE_IOERR;
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}

int xFetch(sqlite3_file *f, sqlite3_int64 offset, int amount, void **out)
{
    if (real(f)->pMethods->iVersion < 3) {
        *out = nullptr;
        return SQLITE_OK;
    }
    WatchedFile *w = watched(f);
    if (w->watcher)
        w->watcher->filePageRead();
    return w->real->pMethods->xFetch(w->real, offset, amount, out);
}

int xUnfetch(sqlite3_file *f, sqlite3_int64 offset, void *p)
{
    if (real(f)->pMethods->iVersion < 3)
        return SQLITE_OK;
    return real(f)->pMethods->xUnfetch(real(f), offset, p);
}

const sqlite3_io_methods kMethods = {
    3,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    xFetch,
    xUnfetch,
};

int vfsOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    WatchedFile *w = watched(f);
    w->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(f) + kRealAt);
    w->watcher = nullptr;
    w->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    w->name = name;
    w->counterKept = false;
    w->base.pMethods = nullptr;
    w->real->pMethods = nullptr;
    const int rc = g_real->xOpen(g_real, name, w->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (w->real->pMethods)
            w->real->pMethods->xClose(w->real);
        return rc;
    }
    w->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    return g_real->xDelete(g_real, name, syncDir);
}

int vfsAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return g_real->xAccess(g_real, name, flags, out);
}

int vfsFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return g_real->xFullPathname(g_real, name, size, out);
}

void *vfsDlOpen(sqlite3_vfs *, const char *name)
{
    return g_real->xDlOpen(g_real, name);
}

void vfsDlError(sqlite3_vfs *, int size, char *out)
{
    g_real->xDlError(g_real, size, out);
}

void (*vfsDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void)
{
    return g_real->xDlSym(g_real, handle, symbol);
}

void vfsDlClose(sqlite3_vfs *, void *handle)
{
    g_real->xDlClose(g_real, handle);
}

int vfsRandomness(sqlite3_vfs *, int size, char *out)
{
    return g_real->xRandomness(g_real, size, out);
}

int vfsSleep(sqlite3_vfs *, int microseconds)
{
    return g_real->xSleep(g_real, microseconds);
}

int vfsCurrentTime(sqlite3_vfs *, double *out)
{
    return g_real->xCurrentTime(g_real, out);
}

int vfsGetLastError(sqlite3_vfs *, int size, char *out)
{
    return g_real->xGetLastError ? g_real->xGetLastError(g_real, size, out) : 0;
}

int vfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out)
{
    return g_real->xCurrentTimeInt64(g_real, out);
}

int vfsSetSystemCall(sqlite3_vfs *, const char *name, sqlite3_syscall_ptr call)
{
    return g_real->xSetSystemCall(g_real, name, call);
}

sqlite3_syscall_ptr vfsGetSystemCall(sqlite3_vfs *, const char *name)
{
    return g_real->xGetSystemCall(g_real, name);
}

const char *vfsNextSystemCall(sqlite3_vfs *, const char *name)
{
    return g_real->xNextSystemCall(g_real, name);
}

} // namespace

const char *watchedVfs()
{
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        sqlite3_initialize();
        g_real = sqlite3_vfs_find(nullptr);
        // The system's own VFS of the version this layer was written for:
        // every call it makes is handed on.
        if (!g_real || g_real->iVersion < 3)
            return;
        g_vfs.iVersion = 3;
        g_vfs.szOsFile = kRealAt + g_real->szOsFile;
        g_vfs.mxPathname = g_real->mxPathname;
        g_vfs.zName = "tovanel-watched";
        g_vfs.xOpen = vfsOpen;
        g_vfs.xDelete = vfsDelete;
        g_vfs.xAccess = vfsAccess;
        g_vfs.xFullPathname = vfsFullPathname;
        g_vfs.xDlOpen = vfsDlOpen;
        g_vfs.xDlError = vfsDlError;
        g_vfs.xDlSym = vfsDlSym;
        g_vfs.xDlClose = vfsDlClose;
        g_vfs.xRandomness = vfsRandomness;
        g_vfs.xSleep = vfsSleep;
        g_vfs.xCurrentTime = vfsCurrentTime;
        g_vfs.xGetLastError = vfsGetLastError;
        g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        g_vfs.xSetSystemCall = vfsSetSystemCall;
        g_vfs.xGetSystemCall = vfsGetSystemCall;
        g_vfs.xNextSystemCall = vfsNextSystemCall;
        registered = sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
    });
    return registered ? g_vfs.zName : nullptr;
}

namespace {

// The database file of `handle`, when it was opened through this layer.
WatchedFile *databaseFile(sqlite3 *handle)
{
    sqlite3_file *f = nullptr;
    if (!handle || sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f
        || f->pMethods != &kMethods || !watched(f)->mainDb)
        return nullptr;
    return watched(f);
}

} // namespace

bool watchFile(sqlite3 *handle, FileWatcher *watcher)
{
    WatchedFile *w = databaseFile(handle);
    if (!w)
        return false;
    w->watcher = watcher;
    if (watcher)
        tellLock(w);
    return true;
}

bool changedSinceHeld(sqlite3 *handle)
{
    WatchedFile *w = databaseFile(handle);
    unsigned char now[kChangeCounterBytes];
    if (!w || !w->counterKept
        || w->real->pMethods->xRead(w->real, now, kChangeCounterBytes, kChangeCounterAt) != SQLITE_OK)
        return false;
    return memcmp(now, w->counter, kChangeCounterBytes) != 0;
}

} // namespace db
