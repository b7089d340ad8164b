#pragma once
// Database connection and query layer over SQLCipher.
//
// One Connection per database file. Statements are full SQL texts with `?`
// placeholders; every value travels as a bound parameter. Results are read
// by column alias as text (empty for NULL), the way the forms show them.

#include <QByteArray>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

#include "platform/dbgiveway.h"
#include "platform/dbholder.h"
#include "platform/vfs.h"

namespace db { struct StatementCache; class TurnFile; }

namespace db {

struct Fault;

// A statement the database refused, or a file that could not be opened.
// What the connection found is a fact (fault(), platform/dbfault.h: a
// cause, the names and numbers involved), which the shell words for the
// clerk; a layer above throws its own sentence (message()). `code` is the
// engine's primary result code (SQLITE_BUSY, SQLITE_FULL, ...) when the
// engine refused, 0 for a refusal of our own. The engine's own text
// (English) and the statement are kept apart, for the details of the
// error box.
class Error : public std::runtime_error {
public:
    // A refusal in the sentence of a layer above.
    Error(const QString &message, const QString &sql = QString(), int code = 0,
          const QString &engineText = QString());
    // A refusal the connection found; the code and the engine's text are
    // the fault's.
    explicit Error(const Fault &fault, const QString &sql = QString());
    // The sentence of a layer above; empty for a fault of the connection.
    QString message() const { return m_message; }
    // What the connection found; null for a sentence of a layer above.
    const Fault *fault() const { return m_fault.get(); }
    int code() const { return m_code; }
    QString engineText() const { return m_engineText; }
    // The table an INSERT found without a key left (SQLITE_FULL with its
    // last key, or the engine's count of its keys, at 2^63-1); empty for
    // any other refusal.
    QString keysUsedUp() const;
    // What a maintainer reads below the message: the engine's text and the
    // statement; empty for a refusal of our own without a statement.
    QString details() const;
    // Another copy of the program held the file longer than we waited.
    bool busy() const;

private:
    QString m_message;
    std::shared_ptr<const Fault> m_fault;
    QString m_sql;
    int m_code = 0;
    QString m_engineText;
};

// A wait for the file that has lasted kShowAfterMs, as a connection tells
// it while it goes on (about five times a second), to whoever shows it to
// the user (setWaitNotice): who holds the file, whether a save or a read
// waits, whether the copy it waits for converts the file to this build's
// layout (see Conversion), and for how long so far. The wait runs inside
// a statement: the one told may paint, never let events through nor run a
// statement.
struct Waiting {
    // A second: a shorter wait passes before the user wonders about it.
    static constexpr int kShowAfterMs = 1000;
    Holder who = Holder::Unknown;
    bool save = false;
    bool converting = false;
    qint64 waitedMs = 0;
};
// The one told of every connection's long waits: with the wait while it
// goes on, with null once it is over (done, or given up). The program's
// windows register theirs as it starts (shell/waitnotice.h); without one
// a wait is told to nobody.
void setWaitNotice(std::function<void(const Waiting *)> notice);

using Params = QVariantList;

// The one rounding of amounts, prices and quantities (MONEY keeps four
// decimals): to the nearest 0.0001, a half away from zero, judged on the
// decimal the value stands for (1.00005 and 2.00005 both go up). Returns the
// double nearest to that four-decimal value, so a value rounded once stays
// unchanged when rounded again. Every double bound to a statement is rounded
// this way, and the SQL function round4(x) applies it inside statements
// (stock and balances moved by adding to the stored value).
double roundMoney(double value);

// A number bound exactly as it is, without that rounding: a value read from
// the database and compared with its own column again (where the next part
// of a list begins). Never a value to store.
struct Exact {
    double value = 0;
};

// Turns a stored value into the text a user sees: whole numbers bare,
// amounts and quantities rounded to four decimals with trailing zeros
// dropped, an exact figure (a sum, decimal.h) as its decimal, NULL as "".
QString valueToText(const QVariant &v);

// A row of a statement as Connection::eachRow hands it on: its values read
// in place, not copied; valid only during that call.
class Row {
public:
    enum class Kind { Null, Integer, Real, Text, Blob };
    int size() const;
    Kind kind(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    // A text as the file holds it (UTF-8), not copied: it lasts as long as
    // the call.
    QByteArray utf8(int column) const;
    QVariant value(int column) const;

private:
    friend class Connection;
    explicit Row(void *statement) : m_st(statement) {}
    void *m_st;
};

// One action of the user, a read or a save (a 查询 of a list in parts, a
// period report, a 统计, an export, a save): many statements, and one count
// of how long the file has been kept from it. Every wait of a connection
// within it (for its turns, its locks, its give-ways to other copies'
// saves, its commit) adds to that count, and every step it gets further
// (a row read, a read statement or a save ended) starts it again at 0: an
// action is refused as a file kept locked (Fault::Locked, naming who holds
// it) once its waits with no progress between them reach the connection's
// busyTimeout(), whatever number of statements it runs, however often it
// gives way, and however long its own work takes between its waits. A
// save gets no further before its commit: its wait for its turn, for the
// write lock and at its commit count together.
//
// Actions nest on a thread: the outermost one starts the count, one inside
// it adds nothing. A window's action is one through ui::guarded (and so
// dm::runAction), a long action of many short ones through TurnScope, a
// short read through ReadTransaction, a transaction begun outside any
// action through the transaction itself; a statement run outside all of
// them is an action of its own. While an event loop within an action
// waits for the user (a box, a dialog), no wait for the file runs: the
// action's next statement after it starts the count again.
class Action {
public:
    Action();
    ~Action();
    Action(const Action &) = delete;
    Action &operator=(const Action &) = delete;
    // An action is under way on this thread.
    static bool underWay();
    // How long the file has been kept from the action under way on this
    // thread since it last got further (its waits since, in ms), and when
    // the first of those waits began (clockMs; -1 when none has since).
    static qint64 keptMs();
    static qint64 keptSince();
    // The connection's: a wait of the action from `from` to `to` (clockMs);
    // the action got further, and the count starts again.
    static void kept(qint64 from, qint64 to);
    static void progress();
};

class Connection : private FileWatcher {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Where the file is and its key. The connection stays closed until the
    // first statement runs; the file is never created by opening.
    void setDatabase(const QString &path, const QString &key);
    // How long a statement waits for a file another copy of the program or
    // another program holds, before it fails as a file kept locked
    // (Fault::Locked). A wait ends sooner, after TurnFile::kQuietMs (2 s),
    // when a copy that holds the file shows no sign of life that long: it
    // is stopped or hangs (see "Copies take turns" at begin()). It lasts
    // longer while a copy holding the file converts it (Conversion): as
    // long as that copy lives, and the whole wait again after it.
    static constexpr int kDefaultBusyTimeoutMs = 30000;
    void setBusyTimeout(int ms) { m_busyTimeoutMs = ms; }
    int busyTimeout() const { return m_busyTimeoutMs; }
    // The deadline of a wait of this connection that starts now within the
    // action under way (Action): the moment (clockMs) the action will have
    // been kept from the file for busyTimeout() since it last got further,
    // if it waits all along; 0 when no action is under way.
    qint64 deadline() const;
    // A look of a wait of this connection for the file or for its turn
    // (`turn`), as a test sees it (setWaitWatch): the deadline it waits
    // against; since when the action has been kept from the file
    // (`keptSince`, clockMs: the start of its first wait since it last got
    // further; one for all its waits with no progress between them); and
    // whether the wait goes on, or ends without what it waited for: a copy
    // of the program it waits for has stalled (its sign of life unchanged
    // since `stalledSince`, clockMs, from when this connection first saw it
    // so), or the deadline has passed.
    struct WaitLook {
        enum class End { GoesOn, Stalled, Deadline };
        qint64 deadline = 0;
        qint64 keptSince = -1;
        bool turn = false;
        End end = End::GoesOn;
        qint64 stalledSince = -1;
    };
    // Tests: called at each look of a wait (the engine's busy handler, the
    // queue of turns, a read's give-way) and as a wait gives up; an empty
    // function removes it. A wait ends on what it waits for, and a test
    // checks that, never a clock of its own.
    void setWaitWatch(std::function<void(const WaitLook &)> watch) { m_waitWatch = std::move(watch); }
    QString path() const { return m_path; }
    bool isOpen() const { return m_db != nullptr; }
    void open();   // throws Error when missing, locked, damaged or wrong key
    void close();

    // Creates a new, empty encrypted file (used by the set-up tool and tests
    // only), readable and writable by its owner only. Fails when the file
    // exists.
    void create(const QString &path, const QString &key);

    // Runs a statement that returns no rows; returns the number of rows changed.
    int exec(const QString &sql, const Params &params = {});
    // Runs an INSERT and returns the key of the row it inserted (0 when it
    // inserted none).
    qint64 insert(const QString &sql, const Params &params = {});
    // Runs a query and hands its rows to `row` one at a time, in order,
    // keeping none: lists too long to hold. `row` must not run statements
    // of its own. Returns the number of rows.
    qint64 each(const QString &sql, const Params &params, const std::function<void(const QVariantList &)> &row);
    // The same with the row read in place (millions of rows of a few
    // numbers each).
    qint64 eachRow(const QString &sql, const Params &params, const std::function<void(const Row &)> &row);
    // Where a long read may stop and go on (the last form of eachRow). Its
    // rows come in the order of their position, the last `columns` values
    // of each row, the rows of one position one after the other; `after`
    // sets the parameters of the statement that starts with the rows after
    // `position`.
    //
    // While such a read runs, a save another copy has queued (or begun) is
    // seen within a millisecond or so, at the engine's progress calls and
    // page reads. Once the read has held the file for holdMs() (at least
    // GiveWay::kAfterMs, after a stop half again as long as the saves it
    // let go took), it stops before the next row of a new position, lets
    // the file go, queues for its turn behind the save, and goes on with
    // the statement `after` makes from the position of the last row handed
    // on: on the same index, from the next key, never again from the
    // beginning. So another copy's save waits for a read, whatever it
    // reads, about GiveWay::kSaveWaitsMs at most (or twice its own length,
    // when saves take longer), and beside saves the read still does twice
    // as much of its work as it waits. A read inside a transaction, or while another statement of the
    // connection holds the file, does not stop. Its waits for its turn after
    // a stop count as waits of the action it belongs to, each row it hands
    // on as that action's progress (Action): a read kept from the file for
    // busyTimeout() with no row between, while the saves ahead of it go, is
    // refused (Fault::Locked, for a read, naming who holds the file).
    struct Resume {
        int columns = 1;
        std::function<void(const QVariantList &position, Params &params)> after;
    };
    // How long a read holds the file before it gives way: at least
    // GiveWay::kAfterMs.
    static constexpr int kGiveWayAfterMs = GiveWay::kAfterMs;
    // Tests: a read gives way after `ms` instead (0: at once); less than 0
    // restores kGiveWayAfterMs.
    static void setGiveWayAfterMs(int ms);
    static int giveWayAfterMs();
    // How long the connection holds the file, or keeps the turn of a long
    // action, before it lets it go for a save that waits: after it gave
    // way to saves, half again as long as they took (GiveWay::holdAfter);
    // after another wait for its turn, as long as it waited, up to
    // GiveWay::kSaveWaitsMs; never less than giveWayAfterMs().
    qint64 holdMs() const;
    // The turn held has been held for holdMs(): it may go to a save that
    // waits.
    bool heldLongEnough() const;
    qint64 eachRow(const QString &sql, const Params &params, const std::function<void(const Row &)> &row,
                   const Resume &resume);
    // How the engine would run the statement: the detail of each line of
    // its EXPLAIN QUERY PLAN, outermost loop first ("SEARCH TABLE UCG USING
    // INDEX IX_UCG_myDate (myDate>? AND myDate<?)", "SCAN TABLE UCL").
    QStringList plan(const QString &sql, const Params &params = {});
    // Key of the row this connection inserted last, into any table.
    qint64 lastInsertId() const;
    // Key of the row this connection inserted last into `table` (0 when it
    // inserted none since it opened); rows other connections insert, and
    // rows this one inserts into other tables, do not change it.
    qint64 lastInsertId(const QString &table) const;

    // Transactions nest: the outermost level is a real transaction, inner
    // levels are savepoints. Prefer the Transaction scope object. The
    // outermost level takes the write lock first (BEGIN IMMEDIATE), waiting
    // while another copy writes: nothing has been written at that point, so
    // a busy file only delays the action and never leaves part of it.
    //
    // Copies take turns. A copy about to write queues for its turn on a
    // file beside the database ("<database>-turn", advisory locks) and
    // takes the write lock once the copies queued before it are done; a
    // statement that finds the file held by another copy's save queues the
    // same way. So the copy that saves back to back waits behind the others
    // that want the file, and none of them waits more than the turns of
    // the copies ahead of it (one each). A copy that ends or dies leaves
    // the queue with its locks. A copy running statements or waiting gives
    // a sign of life on its own place of the turn file every quarter of a
    // second; a wait, for the turn or for the engine's lock, that sees none
    // for 2 s from the copy it waits for (the one ahead in the queue, or a
    // copy holding the file) ends: past a stalled turn the save goes on,
    // and a file a stalled copy keeps locked fails the action with
    // Fault::Locked by another copy, nothing of it written. A copy converting the file to this
    // build's layout (Conversion) is waited for as long as it lives. A file
    // that no copy of ours holds (another program reads or writes it) is
    // waited for the whole wait.
    // Where the file cannot be made or locked (a folder that may not be
    // written to), the engine's own waiting decides as before. Where
    // something other than a turn file of ours is in its place (a link, a
    // folder, a file of another name), it is never written and every save
    // is refused with a sentence naming it. Writes by other programs are
    // not queued.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return m_depth; }
    // A long action (TurnScope) is under way: work of the event loop that
    // writes waits for its end, rather than lengthen the turn it keeps.
    bool longActionUnderWay() const { return m_turnScopes > 0; }

    // Number of statements run since the connection was made (benchmarks).
    quint64 statementCount() const { return m_statements; }
    // The work the engine did for one statement, as it counts it: the
    // instructions of its program it ran, the rows it stepped
    // through walking a table or an index from end to end (a full scan),
    // the sorts it made, and the rows it put into indexes of its own making
    // (automatic indexes).
    // Also the pages it read from the file (not found in the cache).
    struct Work {
        qint64 instructions = 0, fullScanSteps = 0, sorts = 0, autoIndexRows = 0, pages = 0;
    };
    // Called after each read (eachRow, each, Query::open)
    // with its statement and its work (tests bound the work of a list's
    // reads by these); an empty function removes it.
    void setWorkWatch(std::function<void(const QString &sql, const Work &work)> watch) { m_workWatch = std::move(watch); }
    // Time spent waiting for a file another copy held, in ms, since the
    // connection was made (the benchmark; tests that an action waited).
    qint64 waitedMs() const { return m_waitedMs; }
    // The times a read stopped for another copy's save and went on
    // (tests, benchmarks).
    quint64 gaveWay() const { return m_giveWay.count(); }
    // Tests: a save of another copy has queued or is under way now (its
    // flag on the turn file), so a read of this connection that may give
    // way stops before its next row of a new position.
    bool saveOfAnotherWaits();
    // Tests: called after each row a read that may give way hands on, with
    // the rows it has handed on so far; an empty function removes it.
    void setRowWatch(std::function<void(qint64 handed)> watch) { m_giveWay.setRowWatch(std::move(watch)); }
    // The memory the engine's cache of pages held when it last took the
    // file (tests: the pages another copy's change made stale are let go
    // before this connection holds the file, not while it does).
    qint64 cacheAtLastHold() const { return m_cacheAtHold; }
    // The memory the engine's cache of the file's pages holds now (the
    // bench tells it apart from what a window holds).
    qint64 cacheBytes() const;

    // The share of a part's keys the next part of a long action takes
    // (lists::forEachKeyRange), from 0 to 1. Right after the action let its
    // turn go for another copy's save, the next part runs beside that save
    // while it writes; the save, come to its commit, waits for that part.
    // So a part beside a save is about as long as the save: it shrinks by
    // half each time the save waited for it at its end, and grows by a
    // quarter each time it ended first, up to a whole part. Any other part
    // is whole (1).
    double partShare();
    // Tests: the share of the next part beside a save (partShare).
    double besideShare() const { return m_besideShare; }

    sqlite3 *handle();

    // The file at the path is no longer the file this connection opened: it
    // was moved away, deleted, renamed over or overwritten by another
    // database while the connection was open.
    bool fileReplaced() const;
    // Opens the connection when it is closed; throws Error (FileReplaced)
    // when the file at the path is no longer the one it opened. Reads from
    // such a connection would go on reading the old file without a word
    // (only writes fail), so a list checks before it reads.
    void checkFile();

    // Another connection (another copy of the program, or another
    // connection of this one) has its place on this connection's turn file
    // now; nothing when nobody can tell: the turn file cannot be used, or
    // its name no longer names the file this connection has open.
    std::optional<bool> otherConnectionsOnFile();

    // Turns taken so far (queued for and got, reads and writes), since the
    // connection was made (tests, benchmarks).
    quint64 turnsTaken() const { return m_turnsTaken; }

    // Another copy of the program converts the file to this build's layout
    // now (flagged on the turn file, see Conversion): the layout it converts
    // it from, 0 when none does. Looked at without opening the file, whose
    // first read may well wait for that conversion.
    int conversionUnderWay() const;
    // The layout another copy converted the file from, when a wait of this
    // connection (since it opened) found it converting the file; 0 when none
    // did.
    int conversionSeen() const;

    // The statement (or, when null, the one about to run) writes, or
    // belongs to a save.
    bool writing(sqlite3_stmt *statement) const;
    // Throws the error the engine gave (`rc`, its text) for the statement
    // `sql`, in words of the program: for a file found locked, a save that
    // wrote nothing (`writing`) or a read that could not finish.
    [[noreturn]] void engineError(int rc, const QString &text, const QString &sql, bool writing);

private:
    friend class Query;
    friend class TurnScope;
    friend class Conversion;
    friend class ToldAsRead;
    friend class ReadTransaction;
    friend int busyWait(void *connection, int count);
    friend struct StatementDone;
    friend int progressBeat(void *connection);
    void ensureOpen();
    // The turn file beside the file the engine opened (made once needed);
    // null while the connection is closed.
    TurnFile *turnFile();
    // A statement starts: a sign of life.
    void startStatement();
    // The pages another copy's change made stale, let go while this
    // connection does not hold the file (before a statement, and before a
    // read that gave way goes on).
    void letStalePagesGo();
    // The file layer's news (vfs.h): the lock of the file held now, flagged
    // on the turn file; a page read, a sign of life and a moment to look
    // for another copy's save.
    void fileLockChanged(int level) override;
    // Who kept this connection's turn from coming before its deadline.
    Holder queueHolder();
    void filePageRead() override;
    // The saves of copies of the program told on the turn file, with the
    // pages they wrote (vfs.h).
    void fileSaved(const FileMark &before, const FileMark &after, const QVector<quint32> &pages) override;
    bool pagesSavedBetween(const FileMark &from, const FileMark &to, QVector<quint32> &pages) override;
    // A sign of life on the turn file, at most one every kBeatMs.
    void beat();
    // One look of a wait for a file the engine found locked: a sign of
    // life, and who holds the file. False when the wait is over: `limit`
    // (clockMs, put off as putOff says) has passed or a copy holding the
    // file has stalled.
    bool waitOn(qint64 limit);
    // The end of a wait that would end at `limit`: while a copy holding the
    // file converts it and lives, a whole wait after the last look that
    // found it converting.
    qint64 putOff(qint64 limit) const;
    // At the engine's progress calls during a conversion: its `working`,
    // at most every TurnFile::kBeatMs.
    void tellWorking();
    // Who kept the file locked at the last wait of the statement running.
    Holder lockedBy();
    // A look of a wait, told to the wait notice once it has lasted long
    // enough; the end of the wait, told once the statement or begin() is
    // done with it.
    void noticeWait(Holder who);
    void endWait();
    // The turn: queue for it unless held, until `deadline`; false when
    // turns are not kept or the wait ended without it (`timedOut`: at the
    // deadline).
    bool takeTurn(qint64 deadline, bool *timedOut = nullptr);
    // A row read or a statement ended, outside a save: the action under
    // way got further (Action).
    void madeProgress();
    // A look of a wait (for the turn: `turn`), told to the wait watch.
    void watchWait(qint64 deadline, bool turn, WaitLook::End end = WaitLook::End::GoesOn);
    // After a statement or a transaction: the turn goes unless a TurnScope
    // keeps it (and has kept it for less than kTurnMs).
    void passTurn();
    void releaseTurn();
    // The one rule of letting the file or the turn go between statements
    // (a turn passed, a read stopped to give way, a long action's turn
    // given up for a box or for work without statements): no transaction
    // open, by this connection's count or the engine's, and outside the
    // wait of begin() for its turn and its write lock.
    bool mayLetGo() const;
    void attach(sqlite3 *handle, const QString &path, const QString &key, bool mayBeEmpty);

    static void insertHook(void *self, int op, const char *database, const char *table, long long rowid);

    sqlite3 *m_db = nullptr;
    std::unique_ptr<StatementCache> m_cache;
    // Last key inserted per table (the few tables an action writes).
    std::vector<std::pair<std::string, qint64>> m_inserted;
    QString m_path;
    QString m_key;
    QByteArray m_head;   // the file's first bytes (its encryption salt) when opened
    // The file's directory entry, its name as the engine opened it, when
    // known: the device and inode the name was then.
    bool m_entryKnown = false;
    quint64 m_entryDev = 0, m_entryIno = 0;
    int m_depth = 0;
    quint64 m_statements = 0;
    int m_busyTimeoutMs = kDefaultBusyTimeoutMs;
    qint64 m_busySince = 0;   // ms clock when the current wait began
    qint64 m_busyMark = 0;    // ms clock of the last look of that wait, counted as kept from the file
    qint64 m_deadline = 0;    // ms clock: the end of the wait of begin(), 0 outside it
    // The action of a transaction begun outside any (Action).
    std::optional<Action> m_action;
    std::function<void(const WaitLook &)> m_waitWatch;
    qint64 m_waitedMs = 0;
    QByteArray m_turnPath;   // the turn file's name, beside the file the engine opened
    std::unique_ptr<TurnFile> m_turn;
    qint64 m_turnSince = 0;   // ms clock when the turn held came
    qint64 m_statementAt = 0;   // ms clock when the last statement began
    // How long the last wait for a turn lasted (for the turn held, if any).
    qint64 m_turnWaitedMs = 0;
    // The turn held last went because a save of another copy waited for it
    // (releaseTurn).
    bool m_letGoForSave = false;
    // After the last waits that followed such a turn, up to three in a row:
    // how long each turn that went before took, and how many went before
    // the last (holdMs).
    std::array<qint64, 3> m_turnMs{};
    int m_turnsSeen = 0;
    qint64 m_turnsAhead = 1;
    // Who held the file at the last look of a wait, since the statement
    // running began (empty: no wait).
    std::optional<Holder> m_lockedBy;
    // The looks in a row of the waits of the statement running that found
    // no copy of the program holding the file (waitOn).
    int m_programLooks = 0;
    // A copy ahead waited for another program during the last wait for a
    // turn, and during the one before it within the same action (with no
    // progress between them: the same Action::keptSince, m_queueKeptSince).
    bool m_queueSawWaits = false;
    bool m_queueSawWaitsBefore = false;
    qint64 m_queueKeptSince = -1;
    // The engine's lock of the database file (SQLITE_LOCK_*), and the pages
    // it has read from it, since the connection opened.
    int m_lockLevel = 0;
    qint64 m_pagesRead = 0;
    qint64 m_cacheAtHold = 0;
    // The share of a part beside a save (partShare), and whether the part
    // now under way runs beside one: its end, as it lets the file go, tells
    // whether the save waited for it.
    double m_besideShare = kBesideShareFirst;
    bool m_partBeside = false;
    static constexpr double kBesideShareFirst = 0.5;
    static constexpr double kBesideShareLeast = 1.0 / 64;
    // How long a wait for the turn after one let go for a save looks for
    // it awake (takeTurn): longer than such a save takes, on a busy
    // machine too.
    static constexpr qint64 kSpinForSaveMs = 25;
    // The wait going on (clockMs when it began, -1: none), and when the
    // wait notice was last told of it (-1: not yet).
    qint64 m_waitSince = -1;
    qint64 m_noticeAt = -1;
    // The progress handler is called once every kBeatInstructions
    // instructions of the engine's program: a few thousand times a second
    // on a busy statement, often enough for its signs of life and its look
    // for waiting saves, seldom enough to cost nothing.
    static constexpr int kBeatInstructions = 1000;
    // The read that gives way (eachRow with Resume): whether one runs and
    // a save of another copy waits for it.
    GiveWay m_giveWay;
    // Called by the progress handler and at each page read: while the
    // connection holds the file, the read that may give way looks whether
    // a save of another copy waits.
    void lookForSaves();
    // The read (`sql`) has let the file go: the saves queued meanwhile go
    // first. Throws the read's refusal when its deadline passes meanwhile.
    void giveWay(const QString &sql);
    int m_turnScopes = 0;
    quint64 m_turnsTaken = 0;
    // Its waits and refusals are told as a read's, whatever it writes: a
    // conversion of the file runs (Conversion), or an action the clerk
    // asked as a read (ToldAsRead). Then what a conversion calls as it
    // works, and when it last did.
    bool m_toldAsRead = false;
    std::function<void()> m_working;
    qint64 m_workingAt = 0;
    std::function<void(const QString &, const Work &)> m_workWatch;
    void watchWork(void *statement, const QString &sql);
    qint64 m_pagesAtStatement = 0;   // m_pagesRead when the read watched began
};

// A long action of many short statements and transactions (a report read
// and written in parts): it queues for the file as it starts and keeps its
// turn from statement to statement for up to kTurnMs (Connection::holdMs()
// once another copy's save waits for it), so that it waits for another copy's
// save once a turn rather than once a statement (and another copy's writes
// do not come between its first statements, each making it read its pages
// again), and the other copy waits at most a turn and a statement for it.
// A box or dialog within it lets the turn go as soon as its event loop
// waits for the user. It is one action (Action): its statements, turns and
// transactions count their waits together.
class TurnScope {
public:
    // A tenth of a second: several statements of the action at one go,
    // and another copy's save still done before the user notices a wait.
    static constexpr int kTurnMs = 100;
    explicit TurnScope(Connection &conn);
    ~TurnScope();
    // Work without statements comes next (a repaint, figures worked out in
    // memory): the turn goes now if another copy's save waits for it and
    // the turn has been held for Connection::holdMs(), rather than keeping that
    // save waiting through work that needs no file. The next statement
    // queues for the file again.
    void pause();
    TurnScope(const TurnScope &) = delete;
    TurnScope &operator=(const TurnScope &) = delete;

private:
    const Action m_action;
    Connection &m_conn;
    QMetaObject::Connection m_idle;
};

// The conversion of the file to this build's layout as the program opens
// it (shell/schema/layout.cpp): one write transaction that takes many
// seconds on a large file, much of them inside single statements that make
// no progress calls and read no pages for seconds (an index build sorting
// its keys).
//
// While the scope lives, the connection's waits and refusals are told as
// a read's (the notice of a wait, the box of a file kept locked): the clerk
// only started the program, and nothing of his is saved. From start() on
// (the transaction holds the file to write, the steps are about to run)
// the connection is flagged on the turn file as converting the file, with
// the layout it converts from, and a thread of its own gives its signs of
// life every TurnFile::kBeatMs whatever the engine does: another copy
// waits for it as long as the conversion lasts, with words that say so,
// and still takes it for stalled about 2 s into a stop (a stopped process
// stops every thread of it) or a hang of its folder (the thread writes
// there too). `working` is called on the connection's thread as the steps
// run, at the engine's progress calls, at most once every kBeatMs: it may
// paint, never let events through nor run a statement. The scope ends
// after the transaction (its commit or its rollback): the thread is
// stopped and the flag taken away.
class Conversion {
public:
    explicit Conversion(Connection &conn);
    ~Conversion();
    Conversion(const Conversion &) = delete;
    Conversion &operator=(const Conversion &) = delete;
    void start(int from, std::function<void()> working = {});

private:
    Connection &m_conn;
    bool m_started = false;
};

// An action that writes only for a read the clerk asked for (the working
// rows of a period report): while the scope lives, the connection's waits
// and refusals are told as a read's, as a conversion's are (the notice of
// a wait, the box of a file kept locked): nothing of the clerk's is saved.
class ToldAsRead {
public:
    explicit ToldAsRead(Connection &conn) : m_conn(conn), m_was(conn.m_toldAsRead) { m_conn.m_toldAsRead = true; }
    ~ToldAsRead() { m_conn.m_toldAsRead = m_was; }
    ToldAsRead(const ToldAsRead &) = delete;
    ToldAsRead &operator=(const ToldAsRead &) = delete;

private:
    Connection &m_conn;
    bool m_was;
};

// A query component: SQL text, bound values, and the rows it returned.
// Rows are held in order; fields are read by alias (case-insensitive).
class Query {
public:
    explicit Query(Connection &conn);

    void setSQL(const QString &sql, const Params &params = {});

    void open();      // runs the statement and keeps its rows
    void close();

    // Convenience: setSQL + open.
    Query &open(const QString &sql, const Params &params = {});

    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int columnCount() const { return int(m_columns.size()); }
    QStringList columns() const { return m_columns; }
    int columnIndex(const QString &alias) const;   // -1 when absent

    // Cursor over the rows.
    void first() { m_pos = 0; }
    void next() { ++m_pos; }
    bool eof() const { return m_pos >= m_rows.size(); }
    int recNo() const { return int(m_pos); }
    void moveTo(int row) { m_pos = row; }

    // Field of the current row as text; "" for NULL, no row or an unknown alias.
    QString field(const QString &alias) const;
    QVariant value(const QString &alias) const;
    // Any row/column, by position.
    QString text(int row, int col) const;
    QVariant value(int row, int col) const;
    const QVector<QVariantList> &rows() const { return m_rows; }

private:
    Connection &m_conn;
    QString m_sql;
    Params m_params;
    QStringList m_columns;
    QVector<QVariantList> m_rows;
    qsizetype m_pos = 0;
};

// One short read: every statement inside sees the file as the first of
// them found it, whatever other copies commit meanwhile (a list's keys, its
// count and its totals). The engine's read lock is held until the scope
// ends and another copy's save waits for it, so it holds a few statements
// only. Inside a transaction it adds nothing (that one sees one state
// already). Opening it checks the file (Connection::checkFile). It is one
// action (Action): its statements count their waits together.
class ReadTransaction {
public:
    explicit ReadTransaction(Connection &conn);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    const Action m_action;
    Connection &m_conn;
    bool m_own = false;
};

// One user action that writes: everything inside commits together or not at
// all. Leaving the scope without commit() rolls back.
class Transaction {
public:
    explicit Transaction(Connection &conn);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &m_conn;
    bool m_done = false;
};

} // namespace db

Q_DECLARE_METATYPE(db::Exact)
