#include "platform/dbimpl.h"

#include <QFile>
#include <QRandomGenerator>

#include <chrono>
#include <thread>

// The connection: made, closed, the keys it inserted, what the engine
// refused as the fault it is (the shell words it), and its transactions;
// dbimpl.h lists the files of the rest.

namespace db {

namespace {

// The details of a save refused because the file is no longer at its name.
const QString kNotAtItsName = QStringLiteral("the database file is no longer the entry it was opened through "
                                             "(moved, deleted, replaced, or a link now in its place)");

} // namespace


namespace {

// The end of a save: the system may take seconds to write it to the disk
// (a busy disk), in calls that give the connection no chance to show that
// it lives. Signs of life come from a thread of their own meanwhile: the
// copies waiting for this one wait on, rather than take it for stalled.
struct KeptAlive {
    TurnFile *turn;
    explicit KeptAlive(TurnFile *t) : turn(t)
    {
        if (turn)
            turn->keepAlive(true);
    }
    ~KeptAlive()
    {
        if (turn)
            turn->keepAlive(false);
    }
    KeptAlive(const KeptAlive &) = delete;
    KeptAlive &operator=(const KeptAlive &) = delete;
};

} // namespace

// ---------------------------------------------------------------- Connection

Connection::Connection() : m_cache(std::make_unique<StatementCache>()) {}

Connection::~Connection()
{
    close();
}

void Connection::setDatabase(const QString &path, const QString &key)
{
    close();
    m_path = path;
    m_key = key;
}

sqlite3 *Connection::handle()
{
    ensureOpen();
    return m_db;
}

void Connection::ensureOpen()
{
    if (!m_db)
        open();
}

void Connection::insertHook(void *self, int op, const char *, const char *table, long long rowid)
{
    if (op != SQLITE_INSERT)
        return;
    auto &inserted = static_cast<Connection *>(self)->m_inserted;
    for (auto &entry : inserted)
        if (entry.first == table) {
            entry.second = rowid;
            return;
        }
    inserted.emplace_back(table, rowid);
}

qint64 Connection::lastInsertId(const QString &table) const
{
    const QByteArray name = table.toUtf8();
    for (const auto &entry : m_inserted)
        if (sqlite3_stricmp(entry.first.c_str(), name.constData()) == 0)
            return entry.second;
    return 0;
}

qint64 Connection::lastInsertId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

void Connection::close()
{
    if (m_db)
        watchFile(m_db, nullptr);
    m_lockLevel = SQLITE_LOCK_NONE;
    m_turn.reset();
    m_turnPath.clear();
    m_cache->clear();
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    m_depth = 0;
    m_action.reset();
    m_inserted.clear();
}

bool Connection::writing(sqlite3_stmt *statement) const
{
    return m_depth > 0 || m_deadline != 0 || (statement && !sqlite3_stmt_readonly(statement));
}

// An error the engine gave for a statement. When the file at the
// connection's path is no longer the file it opened, that is the cause,
// whatever the engine made of it. A file found locked
// is told by who held it and by what was refused: a save wrote nothing, a
// read could not finish and changed nothing. A conversion of the file as
// the program opens it is told as a read: nothing of the clerk's is saved.
// A full file is told apart from a table whose keys are used up.
void Connection::engineError(int rc, const QString &text, const QString &sql, bool writing)
{
    const bool save = writing && !m_toldAsRead;
    if (fileReplaced())
        throw Error(Fault{.cause = Fault::Cause::FileReplaced, .code = rc, .engineText = text}, sql);
    if (locked(rc))
        throw Error(
            Fault{.cause = Fault::Cause::Locked, .save = save, .holder = lockedBy(), .code = rc, .engineText = text},
            sql);
    if ((rc & 0xff) == SQLITE_FULL)
        if (const QString table = keysUsedUp(m_db, sql); !table.isEmpty())
            throw Error(Fault{.cause = Fault::Cause::KeysUsedUp, .save = save, .code = rc, .engineText = text,
                              .table = table},
                        sql);
    throw Error(Fault{.cause = Fault::Cause::Engine, .code = rc, .engineText = text}, sql);
}

void Connection::begin()
{
    ensureOpen();
    if (m_depth == 0) {
        // The turn first, then the write lock, before anything is written,
        // so taking it can be tried again and again while another copy
        // writes. The engine waits through busyWait; should it refuse at
        // once (it does where waiting could deadlock), the attempt is
        // repeated here until the same time has passed. Past that time, or
        // where no turns are kept, the engine decides. The action itself
        // runs once: it may do more than write to the database.
        using namespace std::chrono;
        // A name the file took since it was opened: nothing is written
        // through this one.
        JournalProof proof = journalProof(m_db, m_key);
        proof.oneName = false;
        if (const FileNames names = fileNames(sqlite3_db_filename(m_db, "main"), proof); names.count > 1)
            throw Error(Fault{.cause = Fault::Cause::OtherNames, .names = names});
        // A file moved, or another put at its name: nothing more is written
        // to it, the journal would lie beside a name that is no longer the
        // file's.
        if (fileReplaced())
            throw Error(Fault{.cause = Fault::Cause::FileReplaced, .code = SQLITE_CANTOPEN, .engineText = kNotAtItsName});
        // The waits of the save count together: for its turn, the write
        // lock and its commit, with whatever waits of the action came since
        // it last got further. A transaction begun outside any action is
        // one.
        if (!Action::underWay())
            m_action.emplace();
        m_deadline = deadline();
        // Other copies' reads give way to this save from now on.
        if (TurnFile *turn = turnFile())
            turn->saving(true);
        try {
            takeTurn(m_deadline);
            // Something else in the place of the turn file: nothing is
            // written, the user is told what is there.
            if (m_turn && m_turn->fault() != TurnFile::Fault::None)
                throw Error(Fault{.cause = Fault::Cause::TurnFile, .path = QFile::decodeName(m_turnPath),
                                  .turnFault = m_turn->fault()});
            for (;;) {
                try {
                    exec(QStringLiteral("BEGIN IMMEDIATE"));
                    break;
                } catch (const Error &e) {
                    const qint64 refused = clockMs();
                    const bool goOn = e.busy() && waitOn(m_deadline);
                    if (m_lockedBy)
                        noticeWait(*m_lockedBy);
                    if (!goOn)
                        throw;
                    const int ms = QRandomGenerator::global()->bounded(kRetryLeastMs, kRetryMostMs);
                    std::this_thread::sleep_for(milliseconds(ms));
                    m_waitedMs += ms;
                    Action::kept(refused, clockMs());
                }
            }
        } catch (...) {
            m_deadline = 0;
            m_action.reset();
            if (m_turn)
                m_turn->saving(false);
            passTurn();
            endWait();
            throw;
        }
        m_deadline = 0;
        endWait();
    } else {
        exec(QStringLiteral("SAVEPOINT sp%1").arg(m_depth));
    }
    ++m_depth;
}

void Connection::commit()
{
    if (m_depth <= 0)
        throw Error(Fault{.cause = Fault::Cause::NoTransaction});
    if (m_depth == 1) {
        // The file moved while the save was made: it is not committed (its
        // journal lies beside the name it no longer has), and is taken back
        // with the transaction.
        if (fileReplaced())
            throw Error(Fault{.cause = Fault::Cause::FileReplaced, .code = SQLITE_CANTOPEN, .engineText = kNotAtItsName});
        const KeptAlive alive(m_turn.get());
        exec(QStringLiteral("COMMIT"));
    } else
        exec(QStringLiteral("RELEASE sp%1").arg(m_depth - 1));
    --m_depth;
    if (m_depth == 0) {
        // The save is done: the action under way got further.
        madeProgress();
        m_action.reset();
        if (m_turn)
            m_turn->saving(false);
    }
    passTurn();
}

void Connection::rollback()
{
    if (m_depth <= 0 || !m_db)
        return;
    --m_depth;
    if (m_depth == 0) {
        {
            const KeptAlive alive(m_turn.get());
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        m_action.reset();
        if (m_turn)
            m_turn->saving(false);
        passTurn();
    } else {
        QByteArray name = QStringLiteral("sp%1").arg(m_depth).toUtf8();
        sqlite3_exec(m_db, ("ROLLBACK TO " + name).constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, ("RELEASE " + name).constData(), nullptr, nullptr, nullptr);
    }
}

// ----------------------------------------------------------- ReadTransaction

ReadTransaction::ReadTransaction(Connection &conn) : m_conn(conn)
{
    m_conn.checkFile();
    if (m_conn.transactionDepth() == 0 && sqlite3_get_autocommit(m_conn.handle())) {
        // Deferred: the read lock comes with the first statement.
        m_conn.exec(QStringLiteral("BEGIN"));
        m_own = true;
    }
}

ReadTransaction::~ReadTransaction()
{
    // A read changes nothing: ending it only lets the lock go.
    if (!m_own || !m_conn.isOpen() || sqlite3_get_autocommit(m_conn.handle()))
        return;
    if (sqlite3_exec(m_conn.handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(m_conn.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    m_conn.passTurn();
}

// --------------------------------------------------------------- Transaction

Transaction::Transaction(Connection &conn) : m_conn(conn)
{
    m_conn.begin();
}

Transaction::~Transaction()
{
    if (!m_done)
        m_conn.rollback();
}

void Transaction::commit()
{
    m_conn.commit();
    m_done = true;
}

} // namespace db
