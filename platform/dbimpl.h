#pragma once
// What the files of the connection share among themselves, and no caller
// sees: the statement cache, the engine's calls every statement makes the
// same way, what the checks at open find (the names of the database file),
// and the engine's hooks into the connection.
//
//   db.cpp           the connection, its transactions
//   dbopen.cpp       opening and making the file, the checks at open
//   dbnames.cpp      the names of the file, where an unfinished save lies
//   dbstatement.cpp  statements, their values, Row and Query
//   dbread.cpp       the long read that gives way to a waiting save
//   dbgiveway.cpp    ... its state: when it looks for a save, what it found
//   dbturns.cpp      the connection's turns, how long it holds the file,
//                    TurnScope, Conversion
//   dbwait.cpp       waits for a file another holds, and their notice
//   dbfilewatch.cpp  the file layer's news, stale cached pages
//   dbplan.cpp       a statement's plan, the work of each read
//   dbvalues.cpp     rounding, stored values as text
//   dberror.cpp      Error, the fault it carries

#include "platform/db.h"
#include "platform/dbfault.h"
#include "platform/turns.h"

#include <sqlcipher/sqlite3.h>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <functional>

struct stat;

namespace db {

// Prepared statements are kept per connection and reused by SQL text, so a
// document save that runs the same INSERT for 99 lines prepares it once.
struct StatementCache {
    // The statements kept, past which the cache starts anew: more than the
    // statements of any one window, far fewer than would hold memory.
    static constexpr int kKept = 256;
    // The statements of reads kept: a list's reads are a few statements
    // run again and again.
    static constexpr int kReadsKept = 64;
    QHash<QString, sqlite3_stmt *> map;
    // The statements of eachRow, kept apart: one is taken out while its
    // rows are handed on, and put back once done.
    QHash<QString, sqlite3_stmt *> reads;
    void clear()
    {
        for (auto *st : std::as_const(map))
            sqlite3_finalize(st);
        map.clear();
        for (auto *st : std::as_const(reads))
            sqlite3_finalize(st);
        reads.clear();
    }
    sqlite3_stmt *takeRead(const QString &sql) { return reads.take(sql); }
    void putRead(const QString &sql, sqlite3_stmt *st)
    {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (reads.size() >= kReadsKept || reads.contains(sql)) {
            sqlite3_finalize(st);
            return;
        }
        reads.insert(sql, st);
    }
};

// The engine's own text of its last error on `handle` (English).
QString errmsg(sqlite3 *handle);
// The engine found the file (or a table) locked.
bool locked(int rc);
// For an INSERT the engine refused with SQLITE_FULL: the table it names,
// when that table's keys are used up (its last key, or the engine's count
// of its keys, at 2^63-1); empty when they are not (the disk is full).
// Reads the table's last key through `handle`.
QString keysUsedUp(sqlite3 *handle, const QString &sql);

// The statement `sql`, prepared or taken from the cache, reset. Throws
// Error as the connection words the engine's refusal (`writing`: the
// statement belongs to a save).
sqlite3_stmt *prepare(Connection &c, StatementCache &cache, sqlite3 *handle, const QString &sql, bool writing);
// Binds `params` to the statement; throws Error when their number is not
// the statement's.
void bindAll(sqlite3 *handle, sqlite3_stmt *st, const Params &params, const QString &sql);
// The value of column `i` of the row at hand.
QVariant columnValue(sqlite3_stmt *st, int i);

// The first bytes of the open database file as they are on disk now (its
// encryption salt), read through the engine's own handle of the file.
// Empty when they cannot be read.
QByteArray fileHead(sqlite3 *handle, int bytes = 16);

// The page key of a file of salt `salt` (its first 16 bytes) for the
// database key `key`, as the engine draws it (dbjournal.cpp): by 64,000
// rounds of PBKDF2 from a passphrase, or `key` itself when given raw as
// x'<64 hex digits>'. Empty when it cannot be drawn (no salt of 16 bytes:
// a file too short to hold one). The last one drawn is
// kept: the names of one file, and each connection opened on it, share it.
QByteArray pageKey(const QString &key, const QByteArray &salt);

// Whose a journal beside a name of the database file is (dbjournal.cpp):
// none there, or nothing in it the engine would change the file by; this
// file's; not this file's (another file's, or a link or another thing in
// its place); or not known, the file's first page not decrypting with the
// key.
enum class Journal { None, Own, Other, KeyWrong };
// What tells the file's own journal: the file's first bytes as they are
// on disk now, read through the engine's handle (see fileHead), and its key.
struct JournalProof {
    std::function<QByteArray(int bytes)> head;
    QString key;
    bool oneName = true;   // looked at also when the file has one name
};
Journal journalBeside(const QByteArray &name, const struct stat &file, const JournalProof &proof);
// The proof for the database file of `handle`, opened with `key`.
JournalProof journalProof(sqlite3 *handle, const QString &key);
// Marks on the database file `file` (as the engine names it) the save its
// journal holds now, about to be written to the file: the journal's nonce,
// in an extended attribute of the file (dbjournal.cpp). The engine's file
// layer calls it as the engine takes the file whole (vfs.cpp).
void markSave(const char *file);

// The names of the database file (FileNames, dbfault.h) as they are now.
FileNames fileNames(const char *file, const JournalProof &proof);
// A name as the clerk can find it: bytes that are no UTF-8 as \xNN.
QString shownName(const QByteArray &name);
// Records the name `file` (as the engine names it) on the file, when it is
// not there yet, and lets go of names that are no longer this file.
void recordName(const char *file);

// A wait for a locked file tries again after a pause of a few ms, a random
// one in [kRetryLeastMs, kRetryMostMs): copies that found the file locked
// together do not try again together, and none waits much past the moment
// the file is free.
constexpr int kRetryLeastMs = 2;
constexpr int kRetryMostMs = 20;

// The engine's busy handler of a connection (sqlite3_busy_handler): waits
// for a file another copy holds, queueing for the turn where it may.
int busyWait(void *connection, int count);
// The engine's progress handler of a connection: a long statement gives
// its signs of life as it runs.
int progressBeat(void *connection);

// One statement, from its start to its end. It starts with a sign of life
// of the connection (at most one every TurnFile::kBeatMs), and is an
// action of its own when none is under way (Action). Ended without an
// error outside a save, it is progress of the action under way. It ends
// letting the turn go, unless the connection keeps it, and ending its wait.
struct StatementDone {
    const Action action;
    Connection &c;
    const int exceptions = std::uncaught_exceptions();
    explicit StatementDone(Connection &conn) : c(conn) { c.startStatement(); }
    ~StatementDone()
    {
        if (std::uncaught_exceptions() == exceptions)
            c.madeProgress();
        c.passTurn();
        c.endWait();
    }
    StatementDone(const StatementDone &) = delete;
    StatementDone &operator=(const StatementDone &) = delete;
};

} // namespace db
