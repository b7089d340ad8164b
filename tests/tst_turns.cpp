// Copies take turns: while another copy of the program saves back to back,
// a save of this copy, a read, and a monthly report each get the file
// after a save or two of the other copy, never after many.
//
// The other copy is this test program started again with "--saver": one
// save after the other without a pause, each a transaction that marks
// itself with a row of SW_CL and rewrites 1,000 rows of UBB through a
// small cache, so that it holds the file for the whole save (it writes
// the file before its commit), as a large save does. Waits are counted in
// the other copy's saves (SW_CL rows), not in time: a machine of any speed
// gives the same counts. The bounds leave room for this process being
// kept from running for a save or two by a busy machine; without turns
// each of these waits lasts dozens of the other copy's saves.
//
// A copy that stalls (stopped, its folder hanging) while it holds its turn
// or the file keeps another copy's save at most about 2 s: the other copy
// is this program again with "--holder", stopped by itself once it holds
// what it was asked to (or at its first read of the file as it opens it).
// A copy that works that long is waited for; a copy stopped while it only
// waits holds nothing. However many copies queue behind a stopped holder,
// each of their saves ends about 2 s into the stop.
//
// No test bounds how long a wait took: each checks what the wait waited
// for, as the connection tells the looks of its waits
// (Connection::setWaitWatch): the run of waits it belonged to (one for
// the whole action, when it got no further between them), and whether it
// ended on a copy that had stalled (seen so since when) or at the deadline
// of that run, or got what it waited for.
#include "lists/groupread.h"
#include "lists/listkeys.h"
#include "lists/listquery.h"
#include "lists/sum.h"
#include "reports/flowlogs.h"
#include "shell/datamodule/statements.h"
#include "shell/dbmessages.h"
#include "statistics/statwindow.h"
#include "masterdata/mdmanage.h"
#include "reports/periodreport.h"
#include "tests/testkit.h"
#include "tests/otherrun.h"
#include "tests/waitwatch.h"
#include "tests/wholefile.h"
#include "shell/waitnotice.h"
#include "documents/detail/linedetail.h"
#include "platform/turns.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QDeadlineTimer>
#include <QThread>
#include <QtTest>
#include <QBackingStore>
#include <QComboBox>
#include <QPushButton>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

const QString kKey = QStringLiteral("pcw571");

// The connection of a copy a test runs to the file its command line names
// after the flag; false when the line holds fewer than `args` words.
bool copyConnection(int argc, char **argv, int args, db::Connection &conn)
{
    if (argc < args)
        return false;
    conn.setDatabase(QString::fromLocal8Bit(argv[2]), kKey);
    return true;
}

// --saver <database>
int saver(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    db::Connection conn;
    if (!copyConnection(argc, argv, 3, conn))
        return 2;
    conn.exec(QStringLiteral("PRAGMA cache_size = 8"));
    for (qint64 n = 1;; ++n) {
        db::Transaction tx(conn);
        conn.exec(QStringLiteral("INSERT INTO SW_CL (theName, Remark) VALUES ('copy', '')"));
        conn.exec(QStringLiteral("DELETE FROM UBB WHERE theRun = -1"));
        conn.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                                 "INSERT INTO UBB (theRun, myDate, CG1, CG2, CG3, XS1, XS2, XS3) "
                                 "SELECT -1, 'copy', i, i * 1.5, ?, i, i * 2.5, ? FROM n"),
                  {n, n * 0.5});
        tx.commit();
        if (n == 1) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}

void say(const char *what)
{
    std::puts(what);
    std::fflush(stdout);
}

// --queued <database>: a copy saving back to back, one row of SW_CL each,
// saying when each save ended and how: "saved AT -1" or "refused AT
// SINCE", AT the connection's clock as it ended, SINCE, when its wait
// ended on a copy that had stalled, since when it saw that copy's sign of
// life unchanged (-1 otherwise).
int queued(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    db::Connection conn;
    if (!copyConnection(argc, argv, 3, conn))
        return 2;
    qint64 stalledSince = -1;
    conn.setWaitWatch([&](const db::Connection::WaitLook &look) {
        if (look.end == db::Connection::WaitLook::End::Stalled)
            stalledSince = look.stalledSince;
    });
    for (bool first = true;; first = false) {
        bool saved = false;
        stalledSince = -1;
        try {
            db::Transaction tx(conn);
            conn.exec(QStringLiteral("INSERT INTO SW_CL (theName, Remark) VALUES ('queued', '')"));
            tx.commit();
            saved = true;
        } catch (const db::Error &) {
        }
        std::printf("%s %lld %lld\n", saved ? "saved" : "refused", db::clockMs(), stalledSince);
        if (first)
            std::puts("ready");
        std::fflush(stdout);
    }
}

// --asker <database>: short reads every few milliseconds, once it has
// opened the file ("asking"), until one waits for the file.
int asker(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    db::Connection conn;
    if (!copyConnection(argc, argv, 3, conn))
        return 2;
    conn.open();
    say("asking");
    for (;;) {
        conn.exec(QStringLiteral("SELECT COUNT(*) FROM SW_CL"));
        QThread::msleep(5);
    }
}

// --saving <database> <times>: a copy that saves `times` times, each save
// a new row of the material flow log and a purchase with its line, and
// holds its transaction open for a moment before each commit: a read of
// another copy meanwhile sees a save waiting. Says "saving" once its first
// save has begun.
int saving(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    db::Connection conn;
    if (!copyConnection(argc, argv, 4, conn))
        return 2;
    const int times = QByteArray(argv[3]).toInt();
    for (int n = 0; n < times; ++n) {
        db::Transaction tx(conn);
        conn.exec(QStringLiteral("INSERT INTO SCL_List (theDate, theType, theNum, theCK, CLID, ICount, OCount, thePrice, "
                                 "WCount, UName) VALUES ('2024-03-01', '材料采购单', 'CGsaving', '材料仓库', 1, 7, 0, 1, 0, "
                                 "'管理员')"));
        conn.exec(QStringLiteral("INSERT INTO UCG (theNum, myDate, theDate, UID, theCK, theJSR, theMoney, theDel) "
                                 "VALUES (?, '2024-03-01', '2024-03-01', 1, '材料仓库', '张三', 9, '否')"),
                  {QStringLiteral("CGS%1").arg(n)});
        conn.exec(QStringLiteral("INSERT INTO UCG_List (theNum, theBH, theID, theCount, thePrice, theMoney) "
                                 "VALUES (?, 1, 1, 3, 3, 9)"),
                  {QStringLiteral("CGS%1").arg(n)});
        if (n == 0)
            say("saving");
        QThread::msleep(150);
        tx.commit();
    }
    return 0;
}

// --second <database>: a copy that opens the file, says "ready", and
// saves one row of SW_CL ("second") once it reads a line on its input.
// It says how its save waited, each at most once, as it happens: "queued"
// once it waits in the queue behind a copy that holds its turn, "file"
// once it waits for the file to begin its save (its turn held), "stalled"
// once it passes a copy it took for stalled; then "saved" or "refused".
int second(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    db::Connection conn;
    if (!copyConnection(argc, argv, 3, conn))
        return 2;
    conn.open();
    say("ready");
    if (std::getchar() == EOF)
        return 3;
    int turnLooks = 0;
    bool queued = false, file = false, stalled = false, begun = false;
    conn.setWaitWatch([&](const db::Connection::WaitLook &look) {
        // The first look of a wait for the turn comes before the queue is
        // joined; a second one only while the copy waits in it.
        if (look.turn && ++turnLooks == 2 && !std::exchange(queued, true))
            say("queued");
        if (!look.turn && !begun && !std::exchange(file, true))
            say("file");
        if (look.end == db::Connection::WaitLook::End::Stalled && !std::exchange(stalled, true))
            say("stalled");
    });
    try {
        db::Transaction tx(conn);
        begun = true;
        conn.exec(QStringLiteral("INSERT INTO SW_CL (theName, Remark) VALUES ('second', '')"));
        tx.commit();
        say("saved");
    } catch (const db::Error &) {
        say("refused");
    }
    return 0;
}

// The engine's reads of its files, through the system calls its own layer
// makes: the first read of a whole page (the header read before any lock
// is a short one) stops this process, as a folder that stops answering.
using ReadCall = ssize_t (*)(int, void *, size_t);
using PreadCall = ssize_t (*)(int, void *, size_t, off_t);
ReadCall g_read = nullptr;
PreadCall g_pread = nullptr, g_pread64 = nullptr;

void stopAtPage(size_t bytes)
{
    static bool stopped = false;
    if (bytes < 1024 || std::exchange(stopped, true))
        return;
    say("holding");
    std::raise(SIGSTOP);
}

ssize_t stoppingRead(int fd, void *buf, size_t n)
{
    stopAtPage(n);
    return g_read(fd, buf, n);
}

ssize_t stoppingPread(int fd, void *buf, size_t n, off_t at)
{
    stopAtPage(n);
    return g_pread(fd, buf, n, at);
}

ssize_t stoppingPread64(int fd, void *buf, size_t n, off_t at)
{
    stopAtPage(n);
    return g_pread64(fd, buf, n, at);
}

void stopAtFirstPageRead()
{
    sqlite3_initialize();
    sqlite3_vfs *sys = sqlite3_vfs_find("unix");
    g_read = reinterpret_cast<ReadCall>(sys->xGetSystemCall(sys, "read"));
    g_pread = reinterpret_cast<PreadCall>(sys->xGetSystemCall(sys, "pread"));
    g_pread64 = reinterpret_cast<PreadCall>(sys->xGetSystemCall(sys, "pread64"));
    if (g_read)
        sys->xSetSystemCall(sys, "read", reinterpret_cast<sqlite3_syscall_ptr>(stoppingRead));
    if (g_pread)
        sys->xSetSystemCall(sys, "pread", reinterpret_cast<sqlite3_syscall_ptr>(stoppingPread));
    if (g_pread64)
        sys->xSetSystemCall(sys, "pread64", reinterpret_cast<sqlite3_syscall_ptr>(stoppingPread64));
}

// The files of the engine, from the call on, on a disk that takes `ms` to
// write each of them through (each sync): registered as the system's
// default before the connection's own layer, which then goes through it.
void slowDisk(int ms)
{
    static int s_ms = 0;
    static sqlite3_vfs s_vfs;
    static sqlite3_io_methods s_methods;
    static const sqlite3_io_methods *s_real = nullptr;
    s_ms = ms;
    sqlite3_initialize();
    sqlite3_vfs *real = sqlite3_vfs_find(nullptr);
    s_vfs = *real;
    s_vfs.zName = "slow-disk";
    s_vfs.pAppData = real;
    s_vfs.xOpen = [](sqlite3_vfs *vfs, const char *name, sqlite3_file *f, int flags, int *out) {
        auto *system = static_cast<sqlite3_vfs *>(vfs->pAppData);
        const int rc = system->xOpen(system, name, f, flags, out);
        if (rc == SQLITE_OK && f->pMethods) {
            if (!s_real) {
                s_real = f->pMethods;
                s_methods = *s_real;
                s_methods.xSync = [](sqlite3_file *file, int syncFlags) {
                    QThread::msleep(s_ms);
                    return s_real->xSync(file, syncFlags);
                };
            }
            if (f->pMethods == s_real)
                f->pMethods = &s_methods;
        }
        return rc;
    };
    sqlite3_vfs_register(&s_vfs, 1);
}

// --holder <database> turn|read|file|writing|working|spilling|opening|slowdisk:
// holds its turn between two statements of a long action ("turn"), its
// turn and the file in a read ("read", as a 查询 that met a save), or the
// file in a save ("file"; "writing": past what the save's cache keeps, the
// file locked against readers too), and stops itself there; or holds the
// file in a save that works for 4 s (2 s of short statements, then one
// statement of 2 s) and commits it ("spilling": locked against readers
// too, the 4 s once it is told, SIGUSR1, until then short statements); or
// stops at its first read of a page of the file as it opens it
// ("opening"); or saves on a disk that takes two and a half seconds for
// each sync, longer than a copy that lives shows no sign of life
// ("slowdisk"); or saves and waits at its commit for whoever holds the
// file ("committing"), and stops itself once it has waited a second
// ("stopping": its wait still flagged, the file still locked).
int holder(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    db::Connection conn;
    if (!copyConnection(argc, argv, 4, conn))
        return 2;
    const QByteArray mode = argv[3];
    if (mode == "opening")
        stopAtFirstPageRead();
    if (mode == "slowdisk")
        slowDisk(2500);
    conn.open();
    if (mode == "opening")
        return 0;
    if (mode == "turn" || mode == "read" || mode == "reading") {
        const db::TurnScope scope(conn);
        std::optional<db::ReadTransaction> read;
        if (mode != "turn")
            read.emplace(conn);
        // A statement would let a turn held outside a read go once held a
        // tenth of a second (TurnScope::kTurnMs), which a busy machine may
        // take: "turn" holds it from before its first statement.
        if (mode != "turn")
            conn.exec(QStringLiteral("SELECT COUNT(*) FROM SW_CL"));
        say("holding");
        if (mode != "reading") {
            std::raise(SIGSTOP);
            return 0;
        }
        // "reading MS": keeps its turn and the file MS milliseconds, reading.
        QElapsedTimer reading;
        reading.start();
        while (reading.elapsed() < QByteArray(argc > 4 ? argv[4] : "0").toLongLong()) {
            conn.exec(QStringLiteral("SELECT COUNT(*) FROM SW_CL"));
            QThread::msleep(5);
        }
        return 0;
    }
    if (mode == "slowdisk") {
        db::Transaction tx(conn);
        conn.exec(QStringLiteral("INSERT INTO SW_CL (theName, Remark) VALUES ('slowdisk', '')"));
        say("holding");
        tx.commit();
        return 0;
    }
    if (mode == "committing" || mode == "stopping") {
        // Saves, and says "waiting" once its commit has waited a second
        // for the file; "stopping" then stops there, its wait flagged.
        const bool stops = mode == "stopping";
        db::setWaitNotice([stops](const db::Waiting *w) {
            static bool told = false;
            if (w && !std::exchange(told, true)) {
                say("waiting");
                if (stops)
                    std::raise(SIGSTOP);
            }
        });
        db::Transaction tx(conn);
        conn.exec(QStringLiteral("INSERT INTO SW_CL (theName, Remark) VALUES ('committing', '')"));
        say("holding");
        tx.commit();
        return 0;
    }
    QElapsedTimer working;
    sqlite3_create_function(
        conn.handle(), "elapsed_ms", 0, SQLITE_UTF8, &working,
        [](sqlite3_context *ctx, int, sqlite3_value **) {
            sqlite3_result_int64(ctx, static_cast<QElapsedTimer *>(sqlite3_user_data(ctx))->elapsed());
        },
        nullptr, nullptr);
    const bool exclusive = mode == "writing" || mode == "spilling";
    if (exclusive)
        conn.exec(QStringLiteral("PRAGMA cache_size = 8"));
    db::Transaction tx(conn);
    conn.exec(QStringLiteral("INSERT INTO SW_CL (theName, Remark) VALUES (?, '')"),
              {QString::fromLatin1(mode == "spilling" ? "working" : mode)});
    if (exclusive) {
        conn.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                                 "INSERT INTO UBB (theRun, myDate) SELECT -2, 'copy' FROM n"));
        int state = 0;
        sqlite3_file_control(conn.handle(), "main", SQLITE_FCNTL_LOCKSTATE, &state);
        if (state != SQLITE_LOCK_EXCLUSIVE)
            return 3;
    }
    say("holding");
    if (mode == "file" || mode == "writing") {
        std::raise(SIGSTOP);
        return 0;
    }
    // "spilling" works on until it is told to go on (SIGUSR1), then 4 s.
    static volatile std::sig_atomic_t told = 0;
    if (mode == "spilling") {
        std::signal(SIGUSR1, [](int) { told = 1; });
        while (!told) {
            conn.exec(QStringLiteral("UPDATE SW_CL SET Remark = '' WHERE theName = 'working'"));
            QThread::msleep(5);
        }
    }
    working.start();
    while (working.elapsed() < 2000)
        conn.exec(QStringLiteral("UPDATE SW_CL SET Remark = '' WHERE theName = 'working'"));
    conn.exec(QStringLiteral("SELECT COUNT(*) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                             "WHERE elapsed_ms() < 4000) SELECT i FROM n)"));
    tx.commit();
    say("done");
    return 0;
}

// --program <database> read MS|keep|write|exclusive: another program on
// the file (the database shell, a backup script), through the engine
// alone: a read of MS milliseconds, a read kept until it is killed, a save
// begun and kept (copies still read), or the file kept locked against
// every other reader and writer. "write told": the save is kept until a
// line comes on its input, then rolled back ("done").
int program(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(argv[2], &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 2;
    const QByteArray key = kKey.toUtf8(), mode = argv[3];
    sqlite3_key(handle, key.constData(), int(key.size()));
    const char *begin = mode == "exclusive" ? "BEGIN EXCLUSIVE" : mode == "write" ? "BEGIN IMMEDIATE" : "BEGIN";
    if (sqlite3_exec(handle, begin, nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(handle, "SELECT COUNT(*) FROM SW_CL", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 3;
    if (mode == "write"
        && sqlite3_exec(handle, "INSERT INTO SW_CL (theName, Remark) VALUES ('program', '')", nullptr, nullptr, nullptr)
               != SQLITE_OK)
        return 3;
    say("holding");
    if (mode == "write" && argc > 4 && qstrcmp(argv[4], "told") == 0) {
        if (std::getchar() == EOF)
            return 3;
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(handle);
        say("done");
        return 0;
    }
    if (mode == "read") {
        QThread::msleep(QByteArray(argc > 4 ? argv[4] : "0").toULong());
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(handle);
        say("done");
        return 0;
    }
    for (;;)
        ::pause();
}

// --reader <database>: a copy that reads without a pause until it is
// killed, each read holding the file some tens of milliseconds.
int reader(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    db::Connection conn;
    if (!copyConnection(argc, argv, 3, conn))
        return 2;
    for (bool first = true;; first = false) {
        conn.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                                 "SELECT COUNT(*) FROM n, SW_CL WHERE SW_CL.ID = n.i % 2"));
        if (first)
            say("reading");
    }
}

using testkit::Refusal;
using testkit::WaitsSeen;
using testkit::watchBoxes;

// A save of this copy (dm::runAction, one row of SW_SP): how long it took
// to be saved, or to be refused (its box shown and dismissed).
Refusal saveMine(testkit::Env &env)
{
    return watchBoxes(env, std::function<bool()>([&] {
                          return dm::runAction(nullptr, [&] {
                              dm::myESQL(env.conn(), QStringLiteral("INSERT INTO SW_SP (theName, Remark) VALUES (?, '')"),
                                              {QStringLiteral("mine")});
                          });
                      }));
}

// The other copy, saving from its start to stop().
class Copy {
public:
    explicit Copy(testkit::Env &env)
    {
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--saver"), dm::databasePath(env.home())});
        m_process.waitForStarted();
        QByteArray out;
        while (!out.contains("ready") && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(10000);
            out += m_process.readAllStandardOutput();
        }
    }
    ~Copy() { stop(); }
    bool saving() const { return m_process.state() == QProcess::Running; }
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QProcess m_process;
};

// The saves the other copy has committed (SW_CL rows; the fresh file has
// none of its own beyond those every read compares against).
qint64 copySaves(db::Connection &conn)
{
    db::Query q(conn);
    q.open(QStringLiteral("SELECT MAX(ID) FROM SW_CL"));
    return q.value(0, 0).toLongLong();
}

// Runs `body` while the other copy saves: what went wrong, or nothing (a
// statement refused at the end of its wait, the copy not saving all
// along).
QString besideCopy(testkit::Env &env, const std::function<void(const Copy &)> &body)
{
    Copy copy(env);
    if (!copy.saving())
        return QStringLiteral("the other copy does not save");
    try {
        body(copy);
    } catch (const db::Error &e) {
        return shell::errorText(e);
    }
    return copy.saving() ? QString() : QStringLiteral("the other copy stopped");
}

QString list(const QList<qint64> &values)
{
    QStringList s;
    for (qint64 v : values)
        s << QString::number(v);
    return s.join(QLatin1Char(' '));
}

} // namespace

class TestTurns : public QObject {
    Q_OBJECT
private slots:
    void saveGetsTheNextTurn();
    void readGetsTheNextTurn();
    void monthlyReportTakesTurns();
    void stalledCopy_data();
    void stalledCopy();
    void readMeetsALockedFile_data();
    void readMeetsALockedFile();
    void linkedDatabaseOneQueue();
    void stoppedHolderSeenByEveryCopy_data();
    void stoppedHolderSeenByEveryCopy();
    void waitingCopyStoppedHoldsNothing();
    void oneWaitNamesWhoHolds_data();
    void oneWaitNamesWhoHolds();
    void copyWaitingForACopyIsNoProgram();
    void readGivesWayAndGoesOn_data();
    void readGivesWayAndGoesOn();
    void longActionPausesForAQueuedSave();
    void saveKeepsItsTurnWhileRefusedTheFile();
};

// Each of eight saves of this copy gets the file after at most the save
// the other copy was making and the one it had queued for.
void TestTurns::saveGetsTheNextTurn()
{
    testkit::Env env;
    QList<qint64> waited;
    const QString failed = besideCopy(env, [&](const Copy &) {
        for (int i = 0; i < 8; ++i) {
            const qint64 asked = copySaves(env.conn());
            db::Transaction tx(env.conn());
            waited << copySaves(env.conn()) - asked;
            env.conn().exec(QStringLiteral("INSERT INTO SW_SP (theName, Remark) VALUES ('mine', '')"));
            tx.commit();
        }
    });
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    qInfo("the other copy's saves while a save waited: %s", qPrintable(list(waited)));
    QVERIFY2(*std::max_element(waited.begin(), waited.end()) <= 3, qPrintable(list(waited)));
    QCOMPARE(env.count(QStringLiteral("SW_SP"), QStringLiteral("theName = 'mine'")), 8);
}

// Reads one after the other: between two of them the other copy saves
// once or twice, however long its saves hold the file.
void TestTurns::readGetsTheNextTurn()
{
    testkit::Env env;
    QList<qint64> between;
    const QString failed = besideCopy(env, [&](const Copy &copy) {
        const qint64 first = copySaves(env.conn());
        // Until the other copy has saved 12 times.
        for (qint64 last = first; last - first < 12 && copy.saving();) {
            const qint64 now = copySaves(env.conn());
            if (now != last)
                between << now - last;
            last = now;
        }
    });
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    qInfo("the other copy's saves between two reads: %s", qPrintable(list(between)));
    QVERIFY2(*std::max_element(between.begin(), between.end()) <= 3, qPrintable(list(between)));
}

// A monthly report read and written in many short parts beside the saving
// copy: it keeps its turn from part to part for a while, so the other copy
// saves at most once for every two statements of the report, and the
// report's figures are those of the documents.
void TestTurns::monthlyReportTakesTurns()
{
    testkit::Env env(QStringLiteral("2024-06-30"));
    // 600 sales of 2024, one every few days, straight into the header table.
    env.conn().exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 599) "
        "INSERT INTO UXS (theNum, theDate, myDate, theDel, theCount, theMoney, theSJ, theYE, theJSR) "
        "SELECT 'XS' || i, '2024-01-01', date('2024-01-01', '+' || (i % 182) || ' days'), '否', 1, 2.5, 1, 1.5, '' FROM n"));
    lists::setPartKeys(20);   // 30 parts of the sales
    const auto keys = qScopeGuard([] { lists::setPartKeys(0); });
    period::Criteria c;
    c.from = QDate(2024, 1, 1);
    c.to = QDate(2024, 12, 31);
    c.ticked[6] = true;   // 销售
    const quint64 statements = env.conn().statementCount();
    qint64 saves = 0;
    const QString failed = besideCopy(env, [&](const Copy &) {
        const qint64 asked = copySaves(env.conn());
        period::write(env.conn(), period::collect(env.conn(), period::Kind::Month, c), 77);
        saves = copySaves(env.conn()) - asked;
    });
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const quint64 ran = env.conn().statementCount() - statements;
    qInfo("%lld saves of the other copy during a report of %llu statements", saves, ran);
    QVERIFY2(ran >= 30, qPrintable(QString::number(ran)));
    QVERIFY2(saves <= qint64(ran / 2), qPrintable(QStringLiteral("%1 saves of the other copy, %2 statements").arg(saves).arg(ran)));
    QCOMPARE(env.scalar(QStringLiteral("SELECT SUM(XS1) FROM UBB WHERE theRun = 77")), QStringLiteral("600"));
    QCOMPARE(env.scalar(QStringLiteral("SELECT SUM(XS3) FROM UBB WHERE theRun = 77")), QStringLiteral("1500"));
    QCOMPARE(env.count(QStringLiteral("UBB"), QStringLiteral("theRun = 77")), 12);
}

void TestTurns::stalledCopy_data()
{
    // Who holds what: "connection" (another connection of this process
    // that keeps the file and does nothing more), "copy MODE" (--holder),
    // "program MODE [MS]" (--program).
    QTest::addColumn<QString>("holder");
    QTest::addColumn<bool>("thirdReads");   // a third copy reads all along
    QTest::addColumn<int>("timeoutMs");     // the save's wait, 0: the default 30 s
    QTest::addColumn<QString>("refused");   // the box's words; empty: saved
    // What the save's waits ended on (WaitsSeen::ended): "stalled", the
    // 2 s of quiet of a stopped copy, seen once for the whole save (a copy
    // stopped in a read keeps it waiting 2 s once, not once for its turn
    // and again at the commit); "deadline", the end of the save's waits
    // together; empty: the holder let the file go.
    QTest::addColumn<QString>("ended");
    const QString copy = shell::kFileInUse, program = shell::lockedMessage(db::Holder::Program, true);
    QTest::newRow("another connection keeps the file") << "connection" << false << 0 << copy << "stalled";
    QTest::newRow("a stopped copy keeps its turn") << "copy turn" << false << 0 << QString() << "stalled";
    QTest::newRow("a stopped copy keeps its turn, a third copy reads")
        << "copy turn" << true << 0 << QString() << "stalled";
    QTest::newRow("a stopped copy keeps the file") << "copy file" << false << 0 << copy << "stalled";
    QTest::newRow("a stopped copy keeps the file, a third copy reads") << "copy file" << true << 0 << copy << "stalled";
    QTest::newRow("a copy stopped in a read keeps its turn and the file") << "copy read" << false << 0 << copy << "stalled";
    QTest::newRow("a copy stopped in a read, a third copy reads") << "copy read" << true << 0 << copy << "stalled";
    QTest::newRow("a copy works on the file for 4 s") << "copy working" << false << 0 << QString() << "";
    QTest::newRow("a copy's save takes seconds to reach the disk") << "copy slowdisk" << false << 0 << QString() << "";
    QTest::newRow("another program reads for 4 s") << "program read 4000" << false << 0 << QString() << "";
    QTest::newRow("another program keeps the file past the wait")
        << "program keep" << false << 3000 << program << "deadline";
    QTest::newRow("another program keeps a save open, a third copy reads")
        << "program write" << true << 3000 << program << "deadline";
    QTest::newRow("a copy stopped at its first read as it opens the file")
        << "copy opening" << false << 0 << copy << "stalled";
}

// A save of this copy (dm::runAction) beside a copy that holds its turn or
// the file, or another program that holds the file: past a stalled turn it
// saves after about 2 s, whatever a third copy does meanwhile; a file a
// stalled copy keeps fails it after about 2 s with the box a clerk reads
// (in Chinese only, the engine's text among the details, dismissed by its
// key) and nothing of it written; a copy that works, one whose save the
// disk takes seconds to write (no statement of it runs meanwhile), and
// another program, are waited for and both saves stand; another program that keeps the
// file past the wait is named in the box.
void TestTurns::stalledCopy()
{
    QFETCH(QString, holder);
    QFETCH(bool, thirdReads);
    QFETCH(int, timeoutMs);
    QFETCH(QString, refused);
    QFETCH(QString, ended);
    testkit::Env env;
    QCOMPARE(env.conn().busyTimeout(), db::Connection::kDefaultBusyTimeoutMs);
    if (timeoutMs)
        env.conn().setBusyTimeout(timeoutMs);
    const QString path = dm::databasePath(env.home());
    const QStringList words = holder.split(QLatin1Char(' '));
    db::Connection other;
    std::optional<testkit::OtherRun> copy, third;
    if (holder == QLatin1String("connection")) {
        other.setDatabase(path, kKey);
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        other.exec(QStringLiteral("INSERT INTO SW_CL (theName, Remark) VALUES ('connection', '')"));
    } else {
        const bool stops = words.first() == QLatin1String("copy") && words.at(1) != QLatin1String("working")
                           && words.at(1) != QLatin1String("slowdisk");
        copy.emplace(QStringList{QStringLiteral("--") + (words.first() == QLatin1String("copy") ? QStringLiteral("holder")
                                                                                                : QStringLiteral("program")),
                                 path} + words.mid(1),
                     "holding", stops);
        QVERIFY(copy->ready());
    }
    if (thirdReads) {
        third.emplace(QStringList{QStringLiteral("--reader"), path}, "reading", false);
        QVERIFY(third->ready());
    }

    std::optional<WaitsSeen> waits(std::in_place, env.conn());
    const Refusal seen = saveMine(env);
    qInfo("%s after %lld ms: %s", seen.saved ? "saved" : "refused", seen.tookMs, qPrintable(waits->shown()));
    QCOMPARE(seen.saved, refused.isEmpty());
    // It waited, in one run of waits (no progress between them: its turn,
    // its write lock and its commit), and ended on what it waited for.
    QVERIFY2(waits->looks > 0 && waits->runs.size() == 1, qPrintable(waits->shown()));
    QCOMPARE(waits->ended(), ended);
    waits.reset();
    QCOMPARE(env.conn().transactionDepth(), 0);
    QCOMPARE(env.count(QStringLiteral("SW_SP"), QStringLiteral("theName = 'mine'")), seen.saved ? 1 : 0);
    if (seen.saved)
        QVERIFY(env.messages.boxes.isEmpty());
    else
        QVERIFY2(seen.boxSays(env, refused), qPrintable(seen.shownText));
    if (holder == QLatin1String("copy working") || holder == QLatin1String("copy slowdisk")) {
        QVERIFY(copy->p.waitForFinished(30000));
        QCOMPARE(env.count(QStringLiteral("SW_CL"), QStringLiteral("theName = ?"), {words.at(1)}), 1);
    } else if (words.first() == QLatin1String("program") && words.at(1) == QLatin1String("read")) {
        QVERIFY(copy->p.waitForFinished(30000));
        QCOMPARE(copy->p.exitCode(), 0);
    } else if (holder == QLatin1String("connection")) {
        other.exec(QStringLiteral("ROLLBACK"));
    }
}

// A 查询 (of 材料管理, through its button) that meets a file kept locked
// says that the read could not finish and that nothing was changed, never
// that nothing was saved: after about 2 s past a stopped copy, and after
// its wait past another program, named in the box: the wait ends on the
// stalled copy, or at the 查询's deadline. Where the turn file cannot be
// used (a folder in its place), nobody can tell who holds the file, and
// the box names both. A second into the wait a notice over the
// window says who holds the file; by the time the box shows, what the
// 查询 before found is gone from the window (its rows, 记录 and Excel).
void TestTurns::readMeetsALockedFile_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<db::Holder>("who");
    QTest::addColumn<QString>("ended");   // what the wait ended on (WaitsSeen::ended)
    QTest::newRow("a copy stopped while it writes a large save") << "--holder writing" << 0 << db::Holder::Copy << "stalled";
    QTest::newRow("another program keeps the file past the wait")
        << "--program exclusive" << 3000 << db::Holder::Program << "deadline";
    QTest::newRow("another program keeps the file, no turn file")
        << "--program exclusive folder" << 3000 << db::Holder::Unknown << "deadline";
}

void TestTurns::readMeetsALockedFile()
{
    QFETCH(QString, holder);
    QFETCH(int, timeoutMs);
    QFETCH(db::Holder, who);
    QFETCH(QString, ended);
    const QString refused = shell::lockedMessage(who, false);
    QVERIFY(!refused.contains(QStringLiteral("保存")));
    testkit::Env env;
    env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"));
    const QStringList before = env.snapshot({QStringLiteral("UCL"), QStringLiteral("SW_CL")});
    if (timeoutMs)
        env.conn().setBusyTimeout(timeoutMs);
    const QString path = dm::databasePath(env.home());
    const QStringList args = holder.split(QLatin1Char(' '));
    if (args.contains(QStringLiteral("folder"))) {
        env.conn().close();
        QVERIFY(QFile::remove(path + QStringLiteral("-turn")));
        QVERIFY(QDir().mkdir(path + QStringLiteral("-turn")));
    }
    TfrmCL_M list;
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.BitBtn1Click();
    QCOMPARE(list.recordCount(), 1);
    QApplication::processEvents();   // the window painted with its rows
    QStringList notices;
    ui::setWaitNoticeWatch([&](QWidget *window, const QRect &rect, const QString &text) {
        // On the window, in its own backing store, painted over its rows.
        const auto *shown = dynamic_cast<const QImage *>(window->backingStore()->paintDevice());
        const QColor fill = window->palette().color(QPalette::ToolTipBase);
        const bool painted = window == &list && shown && shown->pixelColor(rect.topLeft() + QPoint(2, 2)) == fill;
        notices << (painted ? text : QStringLiteral("not on screen: ") + text);
    });
    const auto unwatch = qScopeGuard([] { ui::setWaitNoticeWatch({}); });
    {
        testkit::OtherRun copy(QStringList{args.first(), path, args.at(1)}, "holding",
                               args.first() == QLatin1String("--holder"));
        QVERIFY(copy.ready());
        QStringList totalsAtBox;
        bool rowsAtBox = true, excelAtBox = true;
        std::optional<WaitsSeen> waits(std::in_place, env.conn());
        const Refusal seen = watchBoxes(env, [&] { list.BitBtn1Click(); }, [&] {
            totalsAtBox = list.totalTexts();
            rowsAtBox = list.headerModel()->rowCount() > 0;
            excelAtBox = list.excelButton() && list.excelButton()->isEnabled();
        });
        qInfo("refused after %lld ms: %s", seen.tookMs, qPrintable(waits->shown()));
        QCOMPARE(waits->ended(), ended);
        waits.reset();
        QVERIFY2(seen.boxSays(env, refused), qPrintable(seen.shownText));
        QVERIFY2(!rowsAtBox && !excelAtBox && totalsAtBox.join(QString()).isEmpty(), qPrintable(totalsAtBox.join(QLatin1Char('|'))));
    }
    // Once a second of the wait had passed, and as it went on.
    QVERIFY2(!notices.isEmpty(), "no notice of the wait");
    for (const QString &n : std::as_const(notices))
        QVERIFY2(n.startsWith(QStringLiteral("数据库文件正被%1使用，这次读取正在等待它用完（已等待 ").arg(shell::holderWords(who))),
                 qPrintable(n));
    // Once the other is gone, the file holds what it held.
    QCOMPARE(env.snapshot({QStringLiteral("UCL"), QStringLiteral("SW_CL")}), before);
    env.messages.clear();
    list.BitBtn1Click();
    QVERIFY(env.messages.boxes.isEmpty());
    QCOMPARE(list.recordCount(), 1);
}

// Data/db.edb a link to the file elsewhere: this copy reaches the file by
// the link, another by its own name, and both take turns on one queue,
// beside the file itself (the engine keeps its journal there too). A copy
// working on the file for 4 s is waited for, not taken for stalled.
void TestTurns::linkedDatabaseOneQueue()
{
    testkit::Env env;
    const QString link = dm::databasePath(env.home());
    const QString real = env.home() + QStringLiteral("elsewhere/books.edb");
    env.conn().close();
    QVERIFY(QDir().mkpath(env.home() + QStringLiteral("elsewhere")));
    QVERIFY(QFile::rename(link, real));
    QFile::remove(link + QStringLiteral("-journal"));
    QFile::remove(link + QStringLiteral("-turn"));
    QVERIFY(QFile::link(QStringLiteral("../elsewhere/books.edb"), link));
    QCOMPARE(env.count(QStringLiteral("SW_CL")), 1);   // read through the link

    testkit::OtherRun copy(QStringList{QStringLiteral("--holder"), real, QStringLiteral("working")}, "holding", false);
    QVERIFY(copy.ready());
    std::optional<WaitsSeen> waits(std::in_place, env.conn());
    const Refusal seen = saveMine(env);
    qInfo("%s after %lld ms: %s", seen.saved ? "saved" : "refused", seen.tookMs, qPrintable(waits->shown()));
    QVERIFY2(seen.saved, qPrintable(seen.shownText));
    // It waited for the copy at work, which it took for neither stalled nor
    // too long.
    QVERIFY2(waits->looks > 0 && waits->ended().isEmpty(), qPrintable(waits->shown()));
    waits.reset();
    QVERIFY(copy.p.waitForFinished(30000));
    QCOMPARE(env.count(QStringLiteral("SW_CL"), QStringLiteral("theName = 'working'")), 1);
    QCOMPARE(env.count(QStringLiteral("SW_SP"), QStringLiteral("theName = 'mine'")), 1);
    // One queue, beside the file; nothing made beside the link.
    QVERIFY(QFileInfo(real + QStringLiteral("-turn")).isFile());
    QVERIFY(!QFileInfo(real + QStringLiteral("-turn")).isSymLink());
    QCOMPARE(testkit::entries(env.home() + QStringLiteral("Data")), QStringList{QStringLiteral("db.edb")});
    QVERIFY(QFileInfo(link).isSymLink());
}

void TestTurns::stoppedHolderSeenByEveryCopy_data()
{
    QTest::addColumn<int>("copies");   // saving back to back, the holder besides
    QTest::addColumn<QString>("holds");
    QTest::newRow("three copies, a holder stopped in a save") << 3 << "file";
    QTest::newRow("four copies, a holder stopped in a save") << 4 << "file";
    QTest::newRow("eight copies, a holder stopped in a save") << 8 << "file";
    QTest::newRow("four copies, a holder stopped in a read") << 4 << "read";
}

// Copies save back to back; another copy gets its turn among them, holds
// the file and stops there. Every copy, whatever its place in the queue,
// sees the stopped holder itself: its save that waits ends (here refused)
// on that copy's stall, whose 2 s it counts from its own first sight of
// it, before any copy's save ended, not from the end of the wait of the
// copy queued before it.
void TestTurns::stoppedHolderSeenByEveryCopy()
{
    QFETCH(int, copies);
    QFETCH(QString, holds);
    testkit::Env env;
    const QString path = dm::databasePath(env.home());
    env.conn().close();
    std::vector<std::unique_ptr<testkit::OtherRun>> savers;
    for (int i = 0; i < copies; ++i) {
        savers.push_back(std::make_unique<testkit::OtherRun>(QStringList{QStringLiteral("--queued"), path}, "ready", false));
        QVERIFY(savers.back()->ready());
    }
    testkit::OtherRun holder(QStringList{QStringLiteral("--holder"), path, holds}, "holding", true);
    QVERIFY(holder.ready());
    const qint64 stop = db::clockMs();
    // Each copy's first save that ends after the stop (a moment after it,
    // so as to be one that met it): until each has ended one, or
    // testkit::kWaitMs.
    QElapsedTimer waited;
    waited.start();
    struct Ended {
        QByteArray how;
        qint64 at = -1, since = -1;
    };
    std::vector<Ended> ended(savers.size());
    std::vector<QByteArray> said(savers.size());
    const auto pending = [&] {
        return std::any_of(ended.begin(), ended.end(), [](const Ended &e) { return e.at < 0; });
    };
    while (waited.elapsed() < testkit::kWaitMs && pending()) {
        for (size_t i = 0; i < savers.size(); ++i) {
            QProcess &p = savers.at(i)->p;
            p.waitForReadyRead(20);
            said[i] += p.readAllStandardOutput();
            if (ended[i].at >= 0)
                continue;
            for (const QByteArray &line : said[i].split('\n')) {
                const QList<QByteArray> words = line.split(' ');
                if (words.size() == 3 && words.at(1).toLongLong() > stop + 200) {
                    ended[i] = {words.at(0), words.at(1).toLongLong(), words.at(2).toLongLong()};
                    break;
                }
            }
        }
    }
    QStringList shown;
    qint64 firstEnd = std::numeric_limits<qint64>::max();
    for (const Ended &e : ended) {
        shown << QStringLiteral("%1 at %2 (stalled since %3)").arg(QString::fromLatin1(e.how)).arg(e.at - stop).arg(e.since - stop);
        if (e.at >= 0)
            firstEnd = qMin(firstEnd, e.at);
    }
    qInfo("saves ended, in ms from the stop: %s", qPrintable(shown.join(QStringLiteral(", "))));
    // Each refused on the stopped holder, seen stalled since before any of
    // them ended: no copy waits for the wait of another.
    for (const Ended &e : ended)
        QVERIFY2(e.how == "refused" && e.since >= 0 && e.since < firstEnd, qPrintable(shown.join(QStringLiteral(", "))));
}

// A copy stopped while it only waits for the file holds none of it: a save
// of this copy behind it waits for the copy that works on the file (4 s,
// the file locked against readers too) and is saved, instead of giving up
// after 2 s on the stopped one, whose read waits in the middle of its
// statement.
void TestTurns::waitingCopyStoppedHoldsNothing()
{
    testkit::Env env;
    const QString path = dm::databasePath(env.home());
    testkit::OtherRun waiting(QStringList{QStringLiteral("--asker"), path}, "asking", false);
    QVERIFY(waiting.ready());
    testkit::OtherRun writer(QStringList{QStringLiteral("--holder"), path, QStringLiteral("spilling")}, "holding", false);
    QVERIFY(writer.ready());
    QThread::msleep(300);   // a read of the other copy waits for the writer by now
    ::kill(pid_t(waiting.p.processId()), SIGSTOP);
    ::kill(pid_t(writer.p.processId()), SIGUSR1);
    std::optional<WaitsSeen> waits(std::in_place, env.conn());
    const Refusal seen = saveMine(env);
    qInfo("%s after %lld ms: %s", seen.saved ? "saved" : "refused", seen.tookMs, qPrintable(waits->shown()));
    QVERIFY2(seen.saved, qPrintable(seen.shownText));
    // Past the stopped copy's turn, its wait for the file ended on the
    // writer's end, not on the stopped copy.
    QVERIFY2(waits->looks > 0 && waits->fileGaveUp() == 0, qPrintable(waits->shown()));
    waits.reset();
    QVERIFY(writer.p.waitForFinished(30000));
    QCOMPARE(env.count(QStringLiteral("SW_CL"), QStringLiteral("theName = 'working'")), 1);
    QCOMPARE(env.count(QStringLiteral("SW_SP"), QStringLiteral("theName = 'mine'")), 1);
}

// Who is named when a wait runs out, and how long an action waits in all.
// A copy that itself waits for the file (at its commit, for another
// program's read) is no holder: a read and a save of this copy behind it
// name the other program. A copy at work on its save is named. The waits
// of an action with no progress between them count together: a save's for
// its turn behind another copy and for its commit, not that time for
// each.
void TestTurns::oneWaitNamesWhoHolds_data()
{
    QTest::addColumn<QStringList>("others");   // the other runs, in order: their arguments, the word each says
    QTest::addColumn<bool>("save");
    QTest::addColumn<db::Holder>("who");
    const QStringList programReads{"--program keep holding"};
    const QStringList copyWaits = programReads + QStringList{"--holder committing waiting"};
    QTest::newRow("a read behind a copy waiting at its commit for another program")
        << copyWaits << false << db::Holder::Program;
    QTest::newRow("a save behind a copy waiting at its commit for another program")
        << copyWaits << true << db::Holder::Program;
    QTest::newRow("a save behind a copy at work on its save")
        << QStringList{"--holder working holding"} << true << db::Holder::Copy;
    // 1.5 s behind the copy that has its turn, then the commit waits for
    // the program: the rest of the save's wait, not a wait more.
    QTest::newRow("a save behind another copy's turn, its commit behind another program")
        << programReads + QStringList{"--holder reading holding 1500"} << true << db::Holder::Program;
}

void TestTurns::oneWaitNamesWhoHolds()
{
    QFETCH(QStringList, others);
    QFETCH(bool, save);
    QFETCH(db::Holder, who);
    testkit::Env env;
    env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"));
    const QString path = dm::databasePath(env.home());
    env.conn().setBusyTimeout(3000);
    TfrmCL_M list;   // its lookups read before the others come
    std::vector<std::unique_ptr<testkit::OtherRun>> runs;
    for (const QString &o : std::as_const(others)) {
        QStringList args = o.split(QLatin1Char(' '));
        const QByteArray word = args.takeAt(2).toUtf8();
        args.insert(1, path);
        runs.push_back(std::make_unique<testkit::OtherRun>(args, word, false));
        QVERIFY2(runs.back()->ready(), qPrintable(o));
    }
    Refusal seen;
    std::optional<WaitsSeen> waits(std::in_place, env.conn());
    const qint64 before = db::clockMs();
    if (save) {
        seen = saveMine(env);
    } else {
        seen = watchBoxes(env, [&] { list.BitBtn1Click(); });
    }
    qInfo("refused after %lld ms: %s", seen.tookMs, qPrintable(waits->shown()));
    QVERIFY2(seen.boxSays(env, shell::lockedMessage(who, save)),
             qPrintable(QStringLiteral("%1 boxes, %2 dismissed: %3 | %4")
                            .arg(env.messages.boxes.size())
                            .arg(seen.dismissed)
                            .arg(seen.shownText, seen.shownDetails)));
    // Every wait of the action one run, with no progress between them,
    // refused once they came to the whole wait: never sooner than that
    // after it began.
    QCOMPARE(waits->ended(), QStringLiteral("deadline"));
    QVERIFY2(waits->runs.size() == 1 && waits->gaveUp.first().keptSince == waits->runs.first()
                 && waits->gaveUp.first().deadline >= before + 3000,
             qPrintable(waits->shown()));
}

// A copy waiting at its commit for a copy of the program waits for no
// other program, also once that copy has let the file go and the waiting
// copy has not yet tried it again (stopped here before it could, as a
// busy machine may keep it from running for a while): its wait is still
// flagged, and a 查询 queued behind it that runs out of time names a copy,
// not another program. The 查询 runs out of time before the stopped copy
// could be taken for stalled.
void TestTurns::copyWaitingForACopyIsNoProgram()
{
    testkit::Env env;
    env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"));
    const QString path = dm::databasePath(env.home());
    env.conn().setBusyTimeout(1000);
    TfrmCL_M list;   // its lookups read before the others come
    // Another connection of the program reads, and holds the file.
    db::Connection reader;
    reader.setDatabase(path, kKey);
    reader.exec(QStringLiteral("BEGIN"));
    reader.exec(QStringLiteral("SELECT COUNT(*) FROM SW_CL"));
    testkit::OtherRun copy(QStringList{QStringLiteral("--holder"), path, QStringLiteral("stopping")}, "waiting", true);
    QVERIFY(copy.ready());
    reader.exec(QStringLiteral("COMMIT"));
    std::optional<WaitsSeen> waits(std::in_place, env.conn());
    const Refusal seen = watchBoxes(env, [&] { list.BitBtn1Click(); });
    qInfo("refused after %lld ms: %s", seen.tookMs, qPrintable(waits->shown()));
    QVERIFY2(seen.boxSays(env, shell::lockedMessage(db::Holder::Copy, false)), qPrintable(seen.shownText));
    QCOMPARE(waits->ended(), QStringLiteral("deadline"));
}

namespace {

// The books the reads below go over: 40 materials, 20 suppliers; 20,000
// rows of the material flow log, a quarter of them of material 1, over two
// years and two warehouses; 3,000 purchases over the same two years, about
// four a day, with their lines, all lines of a purchase of one document
// and date.
void fillBooks(db::Connection &c)
{
    db::Transaction t(c);
    const QString count = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    c.exec(count.arg(40) + QStringLiteral("INSERT INTO UCL (theNum, theName, theType, theUnit, theDel) "
                                          "SELECT printf('CL%06d', i), '材料' || i, '原料', '个', '否' FROM n"));
    c.exec(count.arg(20) + QStringLiteral("INSERT INTO SUnits (theName, thePY, theType, theDel) "
                                          "SELECT '单位' || i, 'DW' || i, '供应商', '否' FROM n"));
    c.exec(count.arg(20000)
           + QStringLiteral("INSERT INTO SCL_List (theDate, theType, theNum, theCK, CLID, ICount, OCount, thePrice, "
                            "WCount, UName) SELECT date('2023-01-01', '+' || (i % 700) || ' days'), "
                            "CASE WHEN i % 3 = 0 THEN '材料领用单' ELSE '材料采购单' END, 'CG' || i, "
                            "CASE WHEN i % 2 = 0 THEN '材料仓库' ELSE '辅料仓库' END, "
                            "CASE WHEN i % 4 = 0 THEN 1 ELSE 2 + i % 39 END, i % 7 + 0.25, i % 5, 1, i, '管理员' FROM n"));
    c.exec(count.arg(3000)
           + QStringLiteral("INSERT INTO UCG (theNum, myDate, theDate, UID, theCK, theJSR, theMoney, theDel) "
                            "SELECT printf('CG24%08d', i), date('2023-01-01', '+' || (i % 700) || ' days'), "
                            "date('2023-01-01', '+' || (i % 700) || ' days'), 1 + i % 20, '材料仓库', '张三', 10, '否' FROM n"));
    // Three lines to a purchase; those of the first day, where a read by
    // date begins, 99 each (as many as a document has at most).
    c.exec(count.arg(3000)
           + QStringLiteral(", b(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM b WHERE k < 98) "
                            "INSERT INTO UCG_List (theNum, theBH, theID, theCount, thePrice, theMoney) "
                            "SELECT printf('CG24%08d', i), k, 1 + (i + k) % 40, (i + k) % 9 + 0.5, 2, ((i + k) % 9 + 0.5) * 2 "
                            "FROM n INNER JOIN b ON b.k < CASE WHEN i % 700 = 0 THEN 99 ELSE 3 END"));
    t.commit();
}

} // namespace

// A read that meets another copy's save stops before its next row, lets
// the save through and goes on from the row after the last one it read:
// the rows, their order and the totals are those of one statement over
// the file as it was when the read began (the rows the other copy saves
// meanwhile, of the same material and kind, come with the next 查询), and
// the read gave way at least once. The other copy is another process; the
// read here gives way as soon as it sees the save (no time of its own
// first), so that it meets it whatever the machine's speed. The lines of a
// document, read by date and document, share one position (the last two
// columns a read that gives way goes on after): the read stops only before
// the first line of another document, and goes on after the last it
// handed on, none lost or doubled.
void TestTurns::readGivesWayAndGoesOn_data()
{
    QTest::addColumn<QString>("read");
    QTest::newRow("one material's flow log") << "item";
    QTest::newRow("the whole material flow log") << "log";
    QTest::newRow("the material flow log of a warehouse") << "warehouse";
    QTest::newRow("a year of the material flow log") << "year";
    QTest::newRow("材料采购统计 by 供应商") << "statistics";
    QTest::newRow("材料采购明细 of a year, lines by date and document") << "lines";
}

void TestTurns::readGivesWayAndGoesOn()
{
    QFETCH(QString, read);
    testkit::Env env(QStringLiteral("2024-06-30"));
    fillBooks(env.conn());
    const auto restore = qScopeGuard([] {
        db::Connection::setGiveWayAfterMs(-1);
        lists::setPartKeys(0);
    });
    lists::setPartKeys(500);

    // The read, and what one statement finds.
    std::function<QStringList()> run;
    // A list's keys and totals, read as its window reads them.
    const auto keysRead = [&env](const lists::ListDesc &d, const lists::Where &where) {
        return [&env, d, where] {
            const lists::ListKeys keys = lists::readKeys(env.conn(), d.list, where, d.totals);
            QStringList shown;
            for (const qint64 k : keys.keys)
                shown << QString::number(k);
            for (const QVariant &t : keys.totals)
                shown << lists::totalText(t);
            return shown;
        };
    };
    QStringList expected;
    std::optional<stats::StatWindow> stat;
    if (read == QLatin1String("statistics")) {
        stat.emplace(*stats::member(QStringLiteral("TfrmTJ_CG")));
        stat->groupCombo()->setEditText(QStringLiteral("供应商"));
        run = [&] {
            stat->BitBtn1Click();
            QStringList shown;
            const auto *m = stat->headerModel();
            for (int r = 0; r < m->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < m->columnCount(); ++c)
                    cells << m->data(m->index(r, c)).toString();
                shown << cells.join(QLatin1Char('|'));
            }
            return shown << stat->totalTexts();
        };
    } else if (read == QLatin1String("lines")) {
        // Through the index of the purchases' dates: each line's position
        // is its document's date and key, three lines to each.
        const lists::ListDesc d = detail::partnerDetail(reg::Doc::CG);
        QVector<lists::FilterValue> values(d.filters.size());
        for (int f = 0; f < d.filters.size(); ++f)
            if (d.filters.at(f).input == lists::Input::DateRange) {
                values[f].ticked = true;
                values[f].from = QDate(2023, 1, 1);
                values[f].to = QDate(2023, 12, 31);
            }
        const lists::Where where = lists::buildWhere(d.filters, values);
        QVERIFY(!where.sql.isEmpty());
        run = keysRead(d, where);
        const QString lines = QStringLiteral(
            "FROM UCG INNER JOIN SUnits ON UCG.UID = SUnits.ID INNER JOIN UCG_List ON UCG_List.theNum = UCG.theNum "
            "INNER JOIN UCL ON UCG_List.theID = UCL.ID WHERE UCG.theDel = '否' AND UCG.myDate BETWEEN '2023-01-01' AND "
            "'2023-12-31'");
        expected = env.rows(QStringLiteral("SELECT UCG_List.ID %1 ORDER BY UCG.theNum DESC, UCG_List.theBH").arg(lines));
        QVERIFY(expected.size() > 3000);
        lists::Sum count, money;
        db::Query q(env.conn());
        q.open(QStringLiteral("SELECT UCG_List.theCount, UCG_List.theMoney %1").arg(lines));
        for (const QVariantList &r : q.rows()) {
            count.add(r.at(0));
            money.add(r.at(1));
        }
        expected << lists::totalText(count.value()) << lists::totalText(money.value());
    } else {
        const lists::ListDesc d = reports::flowLog(reports::Log::Material);
        lists::Where where;
        QString condition = QStringLiteral("1 = 1");
        if (read == QLatin1String("item")) {
            where = reports::itemLogFilter(reports::Log::Material, 1);
            condition = QStringLiteral("SCL_List.CLID = 1");
        } else if (read != QLatin1String("log")) {
            QVector<lists::FilterValue> values(d.filters.size());
            for (int f = 0; f < d.filters.size(); ++f) {
                const lists::Filter &filter = d.filters.at(f);
                if (read == QLatin1String("warehouse") && filter.columns.value(0) == QLatin1String("SCL_List.theCK")) {
                    values[f].ticked = true;
                    values[f].text = QStringLiteral("材料仓库");
                } else if (read == QLatin1String("year") && filter.input == lists::Input::DateRange) {
                    values[f].ticked = true;
                    values[f].from = QDate(2023, 1, 1);
                    values[f].to = QDate(2023, 12, 31);
                }
            }
            where = lists::buildWhere(d.filters, values);
            condition = read == QLatin1String("warehouse") ? QStringLiteral("SCL_List.theCK = '材料仓库'")
                                                            : QStringLiteral("SCL_List.theDate BETWEEN '2023-01-01' AND '2023-12-31'");
        }
        QVERIFY(!where.sql.isEmpty() || read == QLatin1String("log"));
        run = keysRead(d, where);
        expected = env.rows(QStringLiteral("SELECT SCL_List.ID FROM SCL_List INNER JOIN UCL ON UCL.ID = SCL_List.CLID "
                                           "WHERE UCL.theDel = '否' AND %1 ORDER BY SCL_List.ID DESC").arg(condition));
        QVERIFY(expected.size() > 1000);
        lists::Sum in, out;
        db::Query q(env.conn());
        q.open(QStringLiteral("SELECT SCL_List.ICount, SCL_List.OCount FROM SCL_List INNER JOIN UCL ON UCL.ID = SCL_List.CLID "
                              "WHERE UCL.theDel = '否' AND %1").arg(condition));
        for (const QVariantList &r : q.rows()) {
            in.add(r.at(0));
            out.add(r.at(1));
        }
        expected << lists::totalText(in.value()) << lists::totalText(out.value());
    }
    if (read == QLatin1String("statistics")) {
        // The groups of the 统计 alone (equal to one GROUP BY's, as the
        // statistics' own tests show): one for each supplier.
        expected = run();
        QVERIFY2(stat->recordCount() == 20, qPrintable(expected.join(QLatin1Char('\n'))));
    } else {
        QCOMPARE(run(), expected);
    }

    // Again, the other copy beginning its saves once the read has handed
    // on a hundred rows (two saves, one after the other).
    db::Connection::setGiveWayAfterMs(0);
    std::unique_ptr<testkit::OtherRun> copy;
    const quint64 gave = env.conn().gaveWay();
    env.conn().setRowWatch([&](qint64 handed) {
        if (handed == 100 && !copy) {
            copy = std::make_unique<testkit::OtherRun>(
                QStringList{QStringLiteral("--saving"), dm::databasePath(env.home()), QStringLiteral("2")}, "saving",
                false);
            // The rows go on once the copy is on the file (it takes its
            // place as it opens, before it queues its save behind this
            // read), however long a busy machine takes to start it.
            QDeadlineTimer until(testkit::kWaitMs);
            while (!env.conn().otherConnectionsOnFile().value_or(true) && !until.hasExpired())
                QThread::msleep(5);
        }
        // Slowly, until the read has met the save: a fast read could end
        // before the copy's save queues.
        if (copy && env.conn().gaveWay() == gave)
            QThread::msleep(1);
    });
    const auto unwatch = qScopeGuard([&] { env.conn().setRowWatch({}); });
    QCOMPARE(run(), expected);
    QVERIFY2(copy && copy->ready(), "the other copy did not save");
    QVERIFY2(env.conn().gaveWay() > gave, "the read did not meet the save");
    QCOMPARE(copy->said(), (QList<QByteArray>{"saving"}));
    QCOMPARE(env.count(QStringLiteral("UCG"), QStringLiteral("theNum LIKE 'CGS%'")), 2);
}

namespace {

// The words another run said, a line each, once it has ended: the word it
// was ready with, those the test read meanwhile (`read`), and the rest.
QList<QByteArray> saidLines(testkit::OtherRun &run, const QByteArray &read)
{
    QList<QByteArray> lines = run.said();
    if (lines == QList<QByteArray>{"not finished"} || lines.isEmpty())
        return lines;
    QList<QByteArray> between = read.split('\n');
    between.removeAll(QByteArray());
    for (qsizetype i = 0; i < between.size(); ++i)
        lines.insert(1 + i, between.at(i));
    return lines;
}

} // namespace

// A long action (a report's reads, many short statements in one TurnScope)
// keeps its turn from read to read while it has held it for less than a
// read holds the file; then, at a pause between two reads for work that
// needs no file (the report's repaint), a save another copy queued
// meanwhile takes the turn at once: the other copy waits in the queue and
// saves, and never has to take the report's copy for stalled, however long
// the report then goes without a statement.
void TestTurns::longActionPausesForAQueuedSave()
{
    testkit::Env env;
    const QString path = dm::databasePath(env.home());
    testkit::OtherRun copy(QStringList{QStringLiteral("--second"), path}, "ready", false);
    QVERIFY(copy.ready());
    const auto restore = qScopeGuard([] { db::Connection::setGiveWayAfterMs(-1); });
    db::Connection::setGiveWayAfterMs(std::numeric_limits<int>::max());
    QByteArray said;
    {
        db::TurnScope turns(env.conn());
        const QString read = QStringLiteral("SELECT COUNT(*) FROM SW_CL");
        env.conn().exec(read);
        copy.p.write("go\n");
        QVERIFY(copy.p.waitForBytesWritten(testkit::kWaitMs));
        // Reads keep the turn (and show that this copy lives) until the
        // other copy waits in the queue behind it.
        QDeadlineTimer until(testkit::kWaitMs);
        while (!said.contains('\n') && copy.p.state() == QProcess::Running && !until.hasExpired()) {
            env.conn().exec(read);
            copy.p.waitForReadyRead(5);
            said += copy.p.readAllStandardOutput();
        }
        QCOMPARE(said, QByteArray("queued\n"));
        QCOMPARE(env.count(QStringLiteral("SW_CL"), QStringLiteral("theName = 'second'")), 0);
        // Held long enough now: the pause lets the turn go, and the other
        // copy's save is done before the report reads again.
        db::Connection::setGiveWayAfterMs(0);
        turns.pause();
        QCOMPARE(saidLines(copy, said), (QList<QByteArray>{"ready", "queued", "saved"}));
    }
    QCOMPARE(env.count(QStringLiteral("SW_CL"), QStringLiteral("theName = 'second'")), 1);
}

// A save begun while its connection still reads (its read lock held) is
// refused by the engine at once while another program keeps the file to
// write, since waiting there could deadlock; it tries again and again
// until that program lets the file go, and keeps its turn all the while:
// another copy's save asked meanwhile waits in the queue behind it, and
// comes after it, instead of taking the turn and racing it for the file.
void TestTurns::saveKeepsItsTurnWhileRefusedTheFile()
{
    testkit::Env env;
    const QString path = dm::databasePath(env.home());
    env.conn().setBusyTimeout(testkit::kWaitMs);
    testkit::OtherRun program(QStringList{QStringLiteral("--program"), path, QStringLiteral("write"), QStringLiteral("told")},
                              "holding", false);
    QVERIFY(program.ready());
    testkit::OtherRun copy(QStringList{QStringLiteral("--second"), path}, "ready", false);
    QVERIFY(copy.ready());
    // At the save's looks while it waits for the file: the other copy is
    // told to save, and once it has said how it waits, the program lets
    // the file go.
    QByteArray said;
    bool asked = false, letGo = false;
    env.conn().setWaitWatch([&](const db::Connection::WaitLook &look) {
        if (look.turn || letGo)
            return;
        if (!std::exchange(asked, true)) {
            copy.p.write("go\n");
            copy.p.waitForBytesWritten(testkit::kWaitMs);
            return;
        }
        copy.p.waitForReadyRead(1);
        said += copy.p.readAllStandardOutput();
        if (said.contains('\n')) {
            program.p.write("\n");
            program.p.waitForBytesWritten(testkit::kWaitMs);
            letGo = true;
        }
    });
    const auto unwatch = qScopeGuard([&] { env.conn().setWaitWatch({}); });
    bool saved = false;
    env.conn().eachRow(QStringLiteral("SELECT ID FROM SW_CL LIMIT 1"), {}, [&](const db::Row &) {
        db::Transaction tx(env.conn());
        env.conn().exec(QStringLiteral("INSERT INTO SW_CL (theName, Remark) VALUES ('mine', '')"));
        tx.commit();
        saved = true;
    });
    QVERIFY(saved && asked && letGo);
    QCOMPARE(saidLines(copy, said), (QList<QByteArray>{"ready", "queued", "saved"}));
    QCOMPARE(program.said(), (QList<QByteArray>{"holding", "done"}));
    QCOMPARE(env.rows(QStringLiteral("SELECT theName FROM SW_CL WHERE theName IN ('mine', 'second', 'program') ORDER BY ID")),
             (QStringList{"mine", "second"}));
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--saver") == 0)
        return saver(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--holder") == 0)
        return holder(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--program") == 0)
        return program(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--reader") == 0)
        return reader(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--queued") == 0)
        return queued(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--asker") == 0)
        return asker(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--saving") == 0)
        return saving(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--second") == 0)
        return second(argc, argv);
    QApplication app(argc, argv);
    TestTurns test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_turns.moc"
