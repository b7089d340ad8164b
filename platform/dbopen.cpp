#include "platform/dbimpl.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>

#include <sys/stat.h>

#include <algorithm>

// Opening the database file and making a new one: the checks at open (the
// key, an empty file, a file of more than one name), the connection's
// settings, and whether the file at the path is still the one opened.

namespace db {

namespace {

// The encryption salt, the first bytes of an encrypted file: another file
// put at the path has other ones.
constexpr int kSaltBytes = 16;

} // namespace

// The first bytes of the open database file as they are on disk now (its
// encryption salt, or its whole first page), read through the engine's own
// handle of the file: opening the file a second time and closing that
// would drop the engine's locks on it. Empty when they cannot be read.
QByteArray fileHead(sqlite3 *handle, int bytes)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        return {};
    QByteArray head(bytes, '\0');
    if (file->pMethods->xRead(file, head.data(), int(head.size()), 0) != SQLITE_OK)
        return {};
    return head;
}

JournalProof journalProof(sqlite3 *handle, const QString &key)
{
    return JournalProof{.head = [handle](int bytes) { return fileHead(handle, bytes); }, .key = key};
}

namespace {

// Whether another connection holds the file's write lock now (its journal
// is then its save at work, not one left unfinished).
bool reservedByAnother(sqlite3 *handle)
{
    sqlite3_file *file = nullptr;
    int reserved = 0;
    return sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file
           && file->pMethods && file->pMethods->xCheckReservedLock(file, &reserved) == SQLITE_OK && reserved;
}

} // namespace

namespace {

// A refused open of the file at `path`, with the engine's code and text
// when the engine refused.
[[noreturn]] void refuseOpen(const QString &path, Fault::Cause cause, int rc = 0, const QString &engineText = QString())
{
    throw Error(Fault{.cause = cause, .stage = Fault::Stage::Open, .code = rc, .engineText = engineText, .path = path});
}
// A new file at `path` not made.
[[noreturn]] void refuseCreate(const QString &path, Fault::Cause cause, int rc = 0, const QString &engineText = QString(),
                               const QString &detail = QString())
{
    throw Error(Fault{.cause = cause, .stage = Fault::Stage::Create, .code = rc, .engineText = engineText,
                      .path = path, .detail = detail});
}

// Sets the key and reads the catalogue, which tells a wrong key or a file
// that is no database of ours. An empty catalogue is refused too: an empty
// (or zero-length) file is no database of this program.
void applyKeyAndCheck(sqlite3 *handle, const QString &key, const QString &path, bool mayBeEmpty,
                      const std::function<Holder()> &holder)
{
    if (key.isEmpty())
        refuseOpen(path, Fault::Cause::NoKey);
    // The engine draws the page key from a passphrase as it first reads a
    // page, while it holds the file: 64,000 rounds that would keep every
    // other copy's save from its commit that long. The key is drawn here
    // instead, from the salt the engine's handle reads (no lock needed: a
    // file's salt never changes), and given raw. A file too short to hold
    // a salt (one being made) gets the passphrase.
    const QByteArray drawn = pageKey(key, fileHead(handle));
    QByteArray k = drawn.isEmpty() ? key.toUtf8() : "x'" + drawn.toHex() + "'";
    const int keyed = sqlite3_key(handle, k.constData(), int(k.size()));
    OPENSSL_cleanse(k.data(), size_t(k.size()));
    if (keyed != SQLITE_OK)
        throw Error(Fault{.cause = Fault::Cause::KeyRefused, .stage = Fault::Stage::Open, .path = path,
                          .detail = errmsg(handle)});
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(handle, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
    qint64 objects = 0;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            objects = sqlite3_column_int64(st, 0);
            rc = SQLITE_OK;
        }
    }
    const QString text = errmsg(handle);
    const int extended = sqlite3_extended_errcode(handle);
    sqlite3_finalize(st);
    if (rc == SQLITE_NOTADB)
        refuseOpen(path, Fault::Cause::WrongKey, rc, text);
    // A copy ended inside a save leaves its journal behind: the first read
    // takes the unfinished save back and then removes the journal, which
    // a folder that may not be written to refuses.
    if (extended == SQLITE_IOERR_DELETE)
        refuseOpen(path, Fault::Cause::FolderReadOnly, rc, text);
    if (rc != SQLITE_OK && locked(rc))
        throw Error(Fault{.cause = Fault::Cause::Locked, .stage = Fault::Stage::Open, .holder = holder(), .code = rc,
                          .engineText = text, .path = path});
    if (rc != SQLITE_OK)
        refuseOpen(path, Fault::Cause::Engine, rc, text);
    if (objects == 0 && !mayBeEmpty)
        refuseOpen(path, Fault::Cause::Empty, SQLITE_NOTADB);
}

// round4(x): roundMoney inside statements; NULL and texts pass unchanged
// (a text is then refused by the column it is written to).
void round4Function(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_numeric_type(argv[0])) {
    case SQLITE_FLOAT:
        sqlite3_result_double(ctx, roundMoney(sqlite3_value_double(argv[0])));
        break;
    default:
        sqlite3_result_value(ctx, argv[0]);
        break;
    }
}

void configure(sqlite3 *handle)
{
    sqlite3_create_function(handle, "round4", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, round4Function,
                            nullptr, nullptr);
    // The rollback journal stays in place between transactions (its header
    // zeroed at each commit) instead of being made and deleted for every
    // save: a commit costs a file creation and a deletion less. It is kept
    // at most 8 MB once a large action (an import, a clearing) is done. A
    // rollback journal, unlike a write-ahead log, works on a shared folder.
    sqlite3_exec(handle,
                 "PRAGMA foreign_keys = OFF; PRAGMA synchronous = FULL; PRAGMA temp_store = MEMORY; "
                 "PRAGMA journal_mode = PERSIST; PRAGMA journal_size_limit = 8388608;", nullptr, nullptr,
                 nullptr);
    // The pages kept at hand: a quarter of the file, at least 64 MB and at
    // most 256 MB. A report or a list over every year reads the same pages
    // run after run; once they no longer fit, each run reads and decrypts
    // every one of them again (the five-year 月报表 at 700,000 documents:
    // 1.4 s with 64 MB, 0.6 s with 256 MB). A small file never fills it:
    // only the pages read are held.
    constexpr qint64 kLeastCacheKB = 64 * 1024, kMostCacheKB = 256 * 1024;
    sqlite3_file *file = nullptr;
    sqlite3_int64 bytes = 0;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods || file->pMethods->xFileSize(file, &bytes) != SQLITE_OK)
        bytes = 0;
    const qint64 cacheKB = std::clamp<qint64>(bytes / 4 / 1024, kLeastCacheKB, kMostCacheKB);
    sqlite3_exec(handle, QStringLiteral("PRAGMA cache_size = -%1").arg(cacheKB).toUtf8().constData(), nullptr,
                 nullptr, nullptr);
    // Extended codes tell more than the primary ones: a file moved or
    // replaced under the open connection (SQLITE_READONLY_DBMOVED) among them.
    sqlite3_extended_result_codes(handle, 1);
}

} // namespace

void Connection::attach(sqlite3 *handle, const QString &path, const QString &key, bool mayBeEmpty)
{
    // The wait comes first: reading the catalogue to check the key already
    // needs the file, which another copy may be committing to right now.
    // The turn file goes beside the file the engine opened, where its
    // journal goes too: beside the file a link leads to, so that copies
    // reaching one file by two names take turns on one queue.
    m_turnPath = QByteArray(sqlite3_db_filename(handle, "main")) + "-turn";
    sqlite3_busy_handler(handle, busyWait, this);
    // The copy shows itself before its first read of the file: its place
    // and a sign of life on the turn file, then its hold of the file as
    // the engine locks it. A copy that hangs reading the catalogue (a
    // folder that stops answering) is then a stalled holder to the others,
    // not another program they wait for the whole wait.
    m_lockLevel = SQLITE_LOCK_NONE;
    if (TurnFile *turn = turnFile())
        turn->usable();
    watchFile(handle, this);
    try {
        applyKeyAndCheck(handle, key, path, mayBeEmpty, [this] { return lockedBy(); });
    } catch (...) {
        watchFile(handle, nullptr);
        sqlite3_close(handle);
        m_turn.reset();
        m_turnPath.clear();
        throw;
    }
    configure(handle);
    // An encrypted file's cached pages stay across other copies' saves,
    // each checked as it is used again (vfs.h).
    checkPages(handle, !key.isEmpty());
    m_db = handle;
    m_head = fileHead(handle);
    // The file's own entry, its name as the engine opened it: a copy whose
    // name is later a link, another file or nothing writes no more.
    m_entryKnown = false;
    struct stat named {};
    int moved = 1;
    if (::lstat(sqlite3_db_filename(handle, "main"), &named) == 0 && S_ISREG(named.st_mode)
        && sqlite3_file_control(handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && !moved) {
        m_entryKnown = true;
        m_entryDev = quint64(named.st_dev);
        m_entryIno = quint64(named.st_ino);
    }
    m_depth = 0;
    m_inserted.clear();
    sqlite3_update_hook(m_db, &Connection::insertHook, this);
    // A long statement gives signs of life as it runs (see TurnFile).
    sqlite3_progress_handler(m_db, kBeatInstructions, progressBeat, this);
}

void Connection::open()
{
    if (m_db)
        return;
    if (m_path.isEmpty())
        refuseOpen(m_path, Fault::Cause::NotSet);
    const QFileInfo file(m_path);
    if (!file.exists())
        refuseOpen(m_path, Fault::Cause::Missing);
    if (file.isFile() && file.size() == 0)
        refuseOpen(m_path, Fault::Cause::Empty, SQLITE_NOTADB);
    sqlite3 *handle = nullptr;
    // One thread uses a connection: the engine need not lock it around
    // every call (a list reads millions of values through such calls).
    int rc = sqlite3_open_v2(m_path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             watchedVfs());
    if (rc != SQLITE_OK) {
        QString msg = handle ? errmsg(handle) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(handle);
        refuseOpen(m_path, Fault::Cause::Engine, rc, msg);
    }
    // A journal beside the name is played back into the file as it is
    // first read: only the file's own is (dbjournal.cpp). One that is not
    // is left as it is, and the file is not read at all. A journal a copy
    // at work keeps (it holds the file's write lock) is its save, not one
    // left unfinished: looked at again once it is done.
    const QByteArray engineName(sqlite3_db_filename(handle, "main"));
    const JournalProof proof = journalProof(handle, m_key);
    FileNames names = fileNames(engineName.constData(), proof);
    if (names.count <= 1 && (names.otherJournal || names.keyWrong)) {
        if (reservedByAnother(handle))
            names.otherJournal = names.keyWrong = false;
        else
            names = fileNames(engineName.constData(), proof);
    }
    // A file of two names (a hard link) has a journal and a turn file for
    // each: a copy through one name neither waits for a copy through the
    // other nor finds the journal of its unfinished save, and the file is
    // damaged. Such a file is not opened. A symbolic link leads to the one
    // file and its one journal (the engine follows it). The name to keep
    // is the one a save of this file was left unfinished by (its journal
    // holds that save): through that name the file is opened once all the
    // same, which takes that save back, and then refused; through another
    // the file is not read at all. Where more than one name holds such a
    // save, none is taken back: which one is the last cannot be told. Each
    // name the file is opened through is recorded on it, so that the box of
    // a later open through another name can name it.
    if (names.count > 1) {
        recordName(engineName.constData());
        if (names.unfinished && names.unfinishedOthers.isEmpty() && !names.keyWrong) {
            attach(handle, m_path, m_key, false);
            // Taken back unless a copy at work on that save holds the file.
            JournalProof after = journalProof(m_db, m_key);
            names.takenBack = !fileNames(engineName.constData(), after).unfinished;
            close();
        } else {
            sqlite3_close(handle);
        }
        throw Error(Fault{.cause = Fault::Cause::OtherNames, .stage = Fault::Stage::Open, .path = m_path, .names = names});
    }
    if (names.keyWrong) {
        sqlite3_close(handle);
        refuseOpen(m_path, Fault::Cause::WrongKey, SQLITE_NOTADB);
    }
    if (names.otherJournal) {
        sqlite3_close(handle);
        throw Error(Fault{.cause = Fault::Cause::OtherJournal, .stage = Fault::Stage::Open, .path = m_path,
                          .detail = shownName(engineName + "-journal"), .names = names});
    }
    attach(handle, m_path, m_key, false);
    recordName(engineName.constData());
}

void Connection::create(const QString &path, const QString &key)
{
    close();
    if (QFileInfo::exists(path))
        refuseCreate(path, Fault::Cause::Exists);
    if (key.isEmpty())
        refuseCreate(path, Fault::Cause::NoKey);
    // The file is made here, for its owner only, before the engine opens it:
    // the engine would make it readable by every user of the machine. Its
    // journal takes the same permissions.
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            refuseCreate(path, Fault::Cause::NotMade, 0, QString(), f.errorString());
    }
    sqlite3 *handle = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, watchedVfs());
    if (rc != SQLITE_OK) {
        QString msg = handle ? errmsg(handle) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(handle);
        QFile::remove(path);
        refuseCreate(path, Fault::Cause::Engine, rc, msg);
    }
    try {
        attach(handle, path, key, true);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    m_path = path;
    m_key = key;
}

bool Connection::fileReplaced() const
{
    if (!m_db)
        return false;
    int moved = 0;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
        return true;
    // The engine's look follows a link: the name must still be the file's
    // own entry, not a link to where it was moved, another file, nothing.
    struct stat named {};
    if (m_entryKnown
        && (::lstat(sqlite3_db_filename(m_db, "main"), &named) != 0 || !S_ISREG(named.st_mode)
            || quint64(named.st_dev) != m_entryDev || quint64(named.st_ino) != m_entryIno))
        return true;
    return !m_head.isEmpty() && fileHead(m_db) != m_head;
}

void Connection::checkFile()
{
    ensureOpen();
    if (fileReplaced())
        throw Error(Fault{.cause = Fault::Cause::FileReplaced, .code = SQLITE_CANTOPEN});
}

} // namespace db
