#pragma once
// What the files of the connection share among themselves, and no caller
// sees: the statement cache, the engine's calls every statement makes the
// same way, what the checks at open find (the names of the database file,
// what is wrong with it) and the words of that, and the engine's hooks
// into the connection.
//
//   db.cpp           the connection, its transactions
//   dbopen.cpp       opening and making the file, the checks at open
//   dbnames.cpp      the names of the file, where an unfinished save lies
//   dbstatement.cpp  statements, their values, Row and Query
//   dbread.cpp       the long read that gives way to a waiting save
//   dbgiveway.cpp    ... its state: when it looks for a save, what it found
//   dbturns.cpp      the connection's turns, TurnScope, Conversion
//   dbwait.cpp       waits for a file another holds, and their notice
//   dbfilewatch.cpp  the file layer's news, stale cached pages
//   dbplan.cpp       a statement's plan, the work of each read
//   dbvalues.cpp     rounding, stored values as text
//   dberror.cpp      Error, the engine's refusals in words
//   dbwords.cpp      the words of what the checks found

#include "platform/db.h"
#include "platform/turns.h"

#include <sqlcipher/sqlite3.h>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>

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
QByteArray fileHead(sqlite3 *handle);

// The names of the database file (hard links), and where a save left
// unfinished lies: a journal beside a name whose header is that of a save
// (not zeroed), which the engine takes back as it next reads the file
// through that name, and only through it. The other names are those the
// file was opened through before and still has (recorded on the file by
// recordName); a name never opened through is not known (dbnames.cpp).
struct FileNames {
    qint64 count = 1;
    QString name;             // the name the engine opened
    bool unfinished = false;  // beside this name
    bool takenBack = false;   // ... and taken back as the file was opened through it
    QStringList others;            // the other names known, whole paths
    QStringList unfinishedOthers;  // those of them with an unfinished save beside them
    qint64 unknown() const { return std::max<qint64>(0, count - 1 - others.size()); }
};
FileNames fileNames(const char *file);
// Records the name `file` (as the engine names it) on the file, when it is
// not there yet, and lets go of names that are no longer this file.
void recordName(const char *file);

// What the checks at open found wrong with the file at the path.
enum class OpenFault {
    NotSet,           // no file was set for the connection
    Missing,          // no file is at the path
    Empty,            // an empty file, or one without tables: no database of ours
    NoKey,            // the key is empty
    KeyRefused,       // the engine took no key (the detail: its text)
    WrongKey,         // a wrong key, or a file that is no database
    FolderReadOnly,   // an unfinished save to take back, in a folder that may not be written to
};
// What making a new file found wrong: a file is at the path, the key is
// empty, or the system or the engine refused (the detail: their words).
enum class CreateFault { Exists, NoKey, Failed };

// The words of the refusals the checks find (dbwords.cpp): an open of the
// file at `path` refused for `fault`, or for the words `why` (the engine's
// refusal, a file of two names); a new file not made; a file of more than
// one name, which name to keep; something other than a turn file of ours
// beside the database (`path`), what it is.
QString openRefusal(const QString &path, OpenFault fault, const QString &detail = QString());
QString openRefusal(const QString &path, const QString &why);
QString createRefusal(const QString &path, CreateFault fault, const QString &detail = QString());
QString namesRefusal(const FileNames &names);
QString turnFileRefusal(const QByteArray &path, TurnFile::Fault fault);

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

// Ends a statement: the turn goes, unless the connection keeps it.
// Starts a statement with a sign of life of the connection (at most one
// every TurnFile::kBeatMs). A statement outside every action is one: its
// waits end at its own deadline.
struct StatementDone {
    const Action action;
    Connection &c;
    explicit StatementDone(Connection &conn) : c(conn) { c.startStatement(); }
    ~StatementDone()
    {
        c.passTurn();
        c.endWait();
    }
    StatementDone(const StatementDone &) = delete;
    StatementDone &operator=(const StatementDone &) = delete;
};

} // namespace db
