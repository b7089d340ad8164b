#include "platform/vfs.h"

#include "platform/dbimpl.h"

#include <sqlcipher/sqlite3.h>

#include <QHash>

#include <algorithm>

#include <array>
#include <atomic>
#include <cstdint>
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
    // The check of its cached pages (the database file only; null else).
    struct PageCheck *check;
};

// What the engine reads of a page and what tells its version apart: the
// last bytes of an encrypted page lie in the space the encryption keeps at
// its end (its random initialisation vector and the code that proves the
// page whole), written afresh, at random, each time the page is written.
// Equal, they are the bytes the page was read from; the page as cached is
// the page on the file.
constexpr int kTagBytes = 16;
// The most pages written by a connection whose tags it keeps (about 2 MB).
constexpr qsizetype kOwnTagsKept = 65536;

// The cache of one connection's pages (the engine's own page cache, under
// it): each page carries, after the engine's own extra space, the tag of
// the bytes it was read from and the check it last passed.
struct PageTag {
    quint64 checked;   // the check (CheckedCache::epoch) it last passed
    bool valid;        // read from the file by this connection: tag holds
    unsigned char tag[kTagBytes];
};

struct CheckedCache {
    sqlite3_pcache *inner;
    int szPage;
    int tagAt;                  // offset of the PageTag in a page's extra space
    struct WatchedFile *file;   // the database file whose pages it holds, once seen
    // Bumped at each take of the file after another connection's change: a
    // page is checked at its first use since (no page is in use as the file
    // is taken; every page taken from the cache after carries this).
    quint64 epoch;
    quint64 validFrom;          // tags checked before this tell nothing
};

// A database file's cached pages kept across another connection's saves:
// rather than let every page go when the file's change counter has moved
// (what the engine does by itself), the engine is told that nothing
// changed, and each page is checked as the engine first uses it again:
// its tag read from the file, kept when equal, dropped (and read again)
// when not. A stop beside another copy's save then reads again only the
// pages that save wrote, where every page read is decrypted once more.
struct PageCheck {
    bool on = false;              // the connection asked for it (an encrypted file)
    CheckedCache *cache = nullptr;
    int level = SQLITE_LOCK_NONE; // the lock held, as last told
    bool wroteThisHold = false;   // this handle wrote (or took a writer's lock) since it took the file
    // The pages this handle wrote since it last read them, with the tags it
    // wrote: the engine's copy of such a page is the one it wrote (after a
    // commit, and after a save undone, whose journal was written back).
    QHash<unsigned, std::array<unsigned char, kTagBytes>> ownTags;
    // This handle wrote what is no whole page, or more pages than are kept
    // above: at the next check every tag is taken as telling nothing.
    bool wrote = false;
    // The save under way on this handle: the file as it was when the
    // engine first took a lock to write (saveFromKept: read then), and the
    // pages it has written since (saveUntold: some not known, none told).
    FileMark saveFrom{};
    bool saveFromKept = false;
    QVector<quint32> savePages;
    bool saveUntold = false;
    PageCheckCounts counts;
};

std::atomic<bool> g_pageChecks{true};
std::atomic<bool> g_savesTold{true};

// The engine's own page cache, under ours.
sqlite3_pcache_methods2 g_innerCache {};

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
    if (w->check) {
        if (w->check->cache)
            w->check->cache->file = nullptr;
        delete w->check;
        w->check = nullptr;
    }
    return rc;
}

// The page the engine last took from a checked cache on this thread: the
// page it reads from the file next, when it reads into that page's buffer.
struct LastFetch {
    CheckedCache *cache = nullptr;
    void *buffer = nullptr;
    void *extra = nullptr;
    unsigned key = 0;
};
thread_local LastFetch t_lastFetch;

PageTag *tagOf(const CheckedCache *c, void *extra)
{
    return reinterpret_cast<PageTag *>(static_cast<char *>(extra) + c->tagAt);
}

// The engine checks the file's change counter as it takes the file. When
// another connection has changed the file since this one let go of it, and
// every page it caches carries its tag, the counter it last saw is what it
// is told: it keeps its pages, and each is checked as it is used again.
// Never while this handle writes or has written in this hold (a journal
// played back as the file is taken): the engine's pages are then its own
// and it judges them itself.
void checkVersion(WatchedFile *w, void *buffer)
{
    PageCheck *p = w->check;
    if (!p || !p->on || !g_pageChecks.load(std::memory_order_relaxed) || !p->cache || !w->counterKept
        || p->wroteThisHold || p->level != SQLITE_LOCK_SHARED)
        return;
    if (memcmp(buffer, w->counter, kChangeCounterBytes) == 0)
        return;
    ++p->counts.takesChecked;
    // Every save since told the pages it wrote: those go, the others stay
    // unchecked (the file has changed nowhere else).
    FileMark from, to;
    memcpy(from.data(), w->counter, kChangeCounterBytes);
    memcpy(to.data(), buffer, kChangeCounterBytes);
    if (QVector<quint32> pages; !p->wrote && w->watcher && w->watcher->pagesSavedBetween(from, to, pages)) {
        CheckedCache *c = p->cache;
        pages.append(1);   // the header's page, whatever was told
        for (const quint32 key : std::as_const(pages)) {
            p->ownTags.remove(key);
            if (sqlite3_pcache_page *page = g_innerCache.xFetch(c->inner, key, 0)) {
                g_innerCache.xUnpin(c->inner, page, 1);
                ++p->counts.pagesDropped;
            }
        }
        memcpy(buffer, w->counter, kChangeCounterBytes);
        ++p->counts.takesListed;
        return;
    }
    memcpy(buffer, w->counter, kChangeCounterBytes);
    ++p->cache->epoch;
    if (p->wrote) {
        p->cache->validFrom = p->cache->epoch;
        p->wrote = false;
        p->ownTags.clear();
    }
}

// Whether page `key`, cached with `t`, is still the page on the file.
bool stillOnFile(WatchedFile *w, const CheckedCache *c, unsigned key, const PageTag *t)
{
    PageCheck *p = w->check;
    if (t->checked < c->validFrom)
        return false;
    const auto own = p->ownTags.constFind(key);
    if (own == p->ownTags.cend() && !t->valid)
        return false;
    const unsigned char *tag = own != p->ownTags.cend() ? own->data() : t->tag;
    unsigned char now[kTagBytes];
    const sqlite3_int64 at = sqlite3_int64(key) * c->szPage - kTagBytes;
    return w->real->pMethods->xRead(w->real, now, kTagBytes, at) == SQLITE_OK && memcmp(now, tag, kTagBytes) == 0;
}

int xRead(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    WatchedFile *w = watched(f);
    if (w->watcher)
        w->watcher->filePageRead();
    const int rc = w->real->pMethods->xRead(w->real, buffer, amount, offset);
    if (!w->check || rc != SQLITE_OK)
        return rc;
    if (offset == kChangeCounterAt && amount == kChangeCounterBytes) {
        checkVersion(w, buffer);
        return rc;
    }
    // A page read into the cache's page the engine took last: its tag, as
    // read, before the engine decrypts it in place.
    const LastFetch last = t_lastFetch;
    if (last.buffer != buffer || !last.cache || amount != last.cache->szPage || amount < kTagBytes
        || offset != sqlite3_int64(last.key - 1) * amount)
        return rc;
    t_lastFetch.buffer = nullptr;
    PageCheck *p = w->check;
    if (p->cache != last.cache) {
        if (p->cache)
            p->cache->file = nullptr;
        if (last.cache->file && last.cache->file != w)
            last.cache->file->check->cache = nullptr;
        p->cache = last.cache;
        last.cache->file = w;
    }
    PageTag *t = tagOf(last.cache, last.extra);
    memcpy(t->tag, static_cast<const unsigned char *>(buffer) + amount - kTagBytes, kTagBytes);
    t->valid = true;
    t->checked = last.cache->epoch;
    p->ownTags.remove(last.key);
    return rc;
}

int xWrite(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
{
    WatchedFile *w = watched(f);
    if (PageCheck *p = w->check) {
        // The engine's copy of a page it writes is the one it writes: its
        // tag is the written page's last bytes.
        p->wroteThisHold = true;
        const int size = p->cache ? p->cache->szPage : amount;
        if (p->cache && amount == size && offset % amount == 0 && p->savePages.size() < kSavePagesTold)
            p->savePages.append(quint32(offset / amount + 1));
        else
            p->saveUntold = true;
        if (amount == size && amount >= kTagBytes && offset % amount == 0 && p->ownTags.size() < kOwnTagsKept) {
            std::array<unsigned char, kTagBytes> &tag = p->ownTags[unsigned(offset / amount + 1)];
            memcpy(tag.data(), static_cast<const unsigned char *>(buffer) + amount - kTagBytes, kTagBytes);
        } else {
            p->wrote = true;
            p->ownTags.clear();
        }
    }
    return w->real->pMethods->xWrite(w->real, buffer, amount, offset);
}

int xTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    WatchedFile *w = watched(f);
    if (PageCheck *p = w->check) {
        p->wroteThisHold = true;
        p->wrote = true;
        p->saveUntold = true;
    }
    return w->real->pMethods->xTruncate(w->real, size);
}

int xSync(sqlite3_file *f, int flags)
{
    return real(f)->pMethods->xSync(real(f), flags);
}

int xFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}

// The lock the system's file holds now, for the page check.
void keepLevel(WatchedFile *w)
{
    if (!w->check)
        return;
    int level = SQLITE_LOCK_NONE;
    if (w->real->pMethods->xFileControl(w->real, SQLITE_FCNTL_LOCKSTATE, &level) != SQLITE_OK)
        level = SQLITE_LOCK_EXCLUSIVE;   // not known: as if writing
    if (w->check->level == SQLITE_LOCK_NONE && level != SQLITE_LOCK_NONE)
        w->check->wroteThisHold = false;   // a new hold
    if (level >= SQLITE_LOCK_RESERVED)
        w->check->wroteThisHold = true;
    w->check->level = level;
}

// The file's mark (its change counter) as it is on the file now.
bool readMark(WatchedFile *w, unsigned char *mark)
{
    return w->real->pMethods->xRead(w->real, mark, kChangeCounterBytes, kChangeCounterAt) == SQLITE_OK;
}

// A save of this handle begins: nobody else writes the file from the
// moment it holds a lock to write until it lets go of it.
void saveBegins(WatchedFile *w)
{
    PageCheck *p = w->check;
    if (!p || p->saveFromKept || p->level < SQLITE_LOCK_RESERVED)
        return;
    p->saveFromKept = readMark(w, p->saveFrom.data());
    p->savePages.clear();
    p->saveUntold = false;
}

// The save of this handle is over, the engine still holding the file: what
// it changed is told, when every page it wrote is known, before any other
// connection may take the file.
void saveEnds(WatchedFile *w)
{
    PageCheck *p = w->check;
    if (!p || !p->saveFromKept)
        return;
    p->saveFromKept = false;
    FileMark after;
    if (!p->saveUntold && w->watcher && g_savesTold.load(std::memory_order_relaxed) && readMark(w, after.data())
        && after != p->saveFrom) {
        std::sort(p->savePages.begin(), p->savePages.end());
        p->savePages.erase(std::unique(p->savePages.begin(), p->savePages.end()), p->savePages.end());
        w->watcher->fileSaved(p->saveFrom, after, p->savePages);
    }
    p->savePages.clear();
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
    keepLevel(w);
    if (rc == SQLITE_OK)
        saveBegins(w);
    // A lock refused part-way (PENDING kept while readers finish) is a
    // lock held too.
    tellLock(w);
    return rc;
}

int xUnlock(sqlite3_file *f, int level)
{
    WatchedFile *w = watched(f);
    if (level < SQLITE_LOCK_RESERVED)
        saveEnds(w);
    // The file about to be let go of: its change counter as the engine
    // leaves it, read while it still holds it (nobody writes meanwhile), to
    // compare with before the engine takes the file again.
    bool kept = false;
    if (level == SQLITE_LOCK_NONE && w->watcher)
        kept = (!w->check || w->check->level != SQLITE_LOCK_NONE) && readMark(w, w->counter);
    const int rc = w->real->pMethods->xUnlock(w->real, level);
    if (level == SQLITE_LOCK_NONE && w->watcher)
        w->counterKept = kept && rc == SQLITE_OK;
    keepLevel(w);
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
    w->check = nullptr;
    w->base.pMethods = nullptr;
    w->real->pMethods = nullptr;
    const int rc = g_real->xOpen(g_real, name, w->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (w->real->pMethods)
            w->real->pMethods->xClose(w->real);
        return rc;
    }
    w->base.pMethods = &kMethods;
    if (w->mainDb)
        w->check = new PageCheck;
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

sqlite3_pcache_methods2 g_checkedCache {};

CheckedCache *checked(sqlite3_pcache *p)
{
    return reinterpret_cast<CheckedCache *>(p);
}

int cacheInit(void *)
{
    return g_innerCache.xInit ? g_innerCache.xInit(g_innerCache.pArg) : SQLITE_OK;
}

void cacheShutdown(void *)
{
    if (g_innerCache.xShutdown)
        g_innerCache.xShutdown(g_innerCache.pArg);
}

sqlite3_pcache *cacheCreate(int szPage, int szExtra, int purgeable)
{
    auto *c = new CheckedCache{nullptr, szPage, (szExtra + 7) / 8 * 8, nullptr, 1, 1};
    c->inner = g_innerCache.xCreate(szPage, c->tagAt + int(sizeof(PageTag)), purgeable);
    if (!c->inner) {
        delete c;
        return nullptr;
    }
    return reinterpret_cast<sqlite3_pcache *>(c);
}

void cacheCachesize(sqlite3_pcache *p, int n)
{
    g_innerCache.xCachesize(checked(p)->inner, n);
}

int cachePagecount(sqlite3_pcache *p)
{
    return g_innerCache.xPagecount(checked(p)->inner);
}

sqlite3_pcache_page *cacheFetch(sqlite3_pcache *p, unsigned key, int create)
{
    CheckedCache *c = checked(p);
    sqlite3_pcache_page *page = g_innerCache.xFetch(c->inner, key, create);
    if (!page)
        return nullptr;
    // A page new to the cache (the engine has not yet made it its own:
    // the first pointer of its extra space is null) carries no tag yet.
    if (!*static_cast<void **>(page->pExtra)) {
        PageTag *t = tagOf(c, page->pExtra);
        t->valid = false;
        t->checked = c->epoch;
    } else if (WatchedFile *w = c->file; w && w->check->on) {
        PageTag *t = tagOf(c, page->pExtra);
        PageCheck *check = w->check;
        if (t->checked != c->epoch) {
            // First used since another connection changed the file: the
            // page goes unless its tag is still the file's. No page of the
            // cache is in use then (each is checked at its first use after
            // the file was taken), so it may go.
            if (stillOnFile(w, c, key, t)) {
                if (const auto own = check->ownTags.constFind(key); own != check->ownTags.cend()) {
                    memcpy(t->tag, own->data(), kTagBytes);
                    t->valid = true;
                    check->ownTags.erase(own);
                }
                t->checked = c->epoch;
                ++check->counts.pagesKept;
            } else {
                ++check->counts.pagesDropped;
                g_innerCache.xUnpin(c->inner, page, 1);
                page = g_innerCache.xFetch(c->inner, key, create);
                if (!page)
                    return nullptr;
                tagOf(c, page->pExtra)->valid = false;
                tagOf(c, page->pExtra)->checked = c->epoch;
            }
        }
    }
    t_lastFetch = {c, page->pBuf, page->pExtra, key};
    return page;
}

void cacheUnpin(sqlite3_pcache *p, sqlite3_pcache_page *page, int discard)
{
    g_innerCache.xUnpin(checked(p)->inner, page, discard);
}

void cacheRekey(sqlite3_pcache *p, sqlite3_pcache_page *page, unsigned oldKey, unsigned newKey)
{
    CheckedCache *c = checked(p);
    tagOf(c, page->pExtra)->valid = false;
    g_innerCache.xRekey(c->inner, page, oldKey, newKey);
}

void cacheTruncate(sqlite3_pcache *p, unsigned limit)
{
    g_innerCache.xTruncate(checked(p)->inner, limit);
}

void cacheDestroy(sqlite3_pcache *p)
{
    CheckedCache *c = checked(p);
    if (c->file)
        c->file->check->cache = nullptr;
    if (t_lastFetch.cache == c)
        t_lastFetch = {};
    g_innerCache.xDestroy(c->inner);
    delete c;
}

void cacheShrink(sqlite3_pcache *p)
{
    if (g_innerCache.xShrink)
        g_innerCache.xShrink(checked(p)->inner);
}

// Our page cache over the engine's own, set before the engine starts (it
// cannot be set later: then pages are never checked, and go as before).
void checkCachedPages()
{
    if (sqlite3_config(SQLITE_CONFIG_GETPCACHE2, &g_innerCache) != SQLITE_OK || !g_innerCache.xCreate
        || !g_innerCache.xFetch)
        return;
    g_checkedCache.iVersion = 1;
    g_checkedCache.pArg = nullptr;
    g_checkedCache.xInit = cacheInit;
    g_checkedCache.xShutdown = cacheShutdown;
    g_checkedCache.xCreate = cacheCreate;
    g_checkedCache.xCachesize = cacheCachesize;
    g_checkedCache.xPagecount = cachePagecount;
    g_checkedCache.xFetch = cacheFetch;
    g_checkedCache.xUnpin = cacheUnpin;
    g_checkedCache.xRekey = cacheRekey;
    g_checkedCache.xTruncate = cacheTruncate;
    g_checkedCache.xDestroy = cacheDestroy;
    g_checkedCache.xShrink = cacheShrink;
    if (sqlite3_config(SQLITE_CONFIG_PCACHE2, &g_checkedCache) != SQLITE_OK)
        g_innerCache = {};
}

} // namespace

const char *watchedVfs()
{
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        checkCachedPages();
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

void checkPages(sqlite3 *handle, bool on)
{
    if (WatchedFile *w = databaseFile(handle); w && w->check)
        w->check->on = on && g_innerCache.xFetch;
}

bool pagesChecked(sqlite3 *handle)
{
    const WatchedFile *w = databaseFile(handle);
    return w && w->check && w->check->on && w->check->cache && g_pageChecks.load(std::memory_order_relaxed);
}

PageCheckCounts pageCheckCounts(sqlite3 *handle)
{
    const WatchedFile *w = databaseFile(handle);
    return w && w->check ? w->check->counts : PageCheckCounts{};
}

void setPageChecks(bool on)
{
    g_pageChecks.store(on, std::memory_order_relaxed);
}

void setSavesTold(bool on)
{
    g_savesTold.store(on, std::memory_order_relaxed);
}

bool changedSinceHeld(sqlite3 *handle)
{
    WatchedFile *w = databaseFile(handle);
    unsigned char now[kChangeCounterBytes];
    if (!w || !w->counterKept || !readMark(w, now))
        return false;
    return memcmp(now, w->counter, kChangeCounterBytes) != 0;
}

} // namespace db
