// How long an action waits, reads included: a 查询, a period report, a
// 统计, an export or a save is refused once the file has been kept from it
// for its whole wait: its waits with no progress between them (no row
// read, no part ended), however many statements it runs and however often
// it gives way to another copy's save, its own work never counted. The
// time a box waits for the user is not counted either.
//
// The other copies are this test program started again: "--queued" saves
// back to back, "--working" holds the file in a save it keeps at work. No
// test bounds how long a wait took: each checks what the waits ended on,
// as the connection tells the looks of its waits (Connection::setWaitWatch);
// the wait is shortened through the connection's own setting
// (Connection::setBusyTimeout), and the read's own work made longer than it
// by a pause at each row.
#include "lists/keyranges.h"
#include "platform/turns.h"
#include "reports/flowlogs.h"
#include "shell/dbmessages.h"
#include "tests/otherrun.h"
#include "tests/testkit.h"
#include "tests/waitwatch.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

const QString kKey = QStringLiteral("pcw571");

void say(const char *what)
{
    std::puts(what);
    std::fflush(stdout);
}

// --queued <database> <MS>: a copy saving back to back, one row of SW_CL
// each, each save waiting MS for the file at most; says "ready" once its
// first save has ended, saved or refused.
int queued(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    db::Connection conn;
    conn.setDatabase(QString::fromLocal8Bit(argv[2]), kKey);
    conn.setBusyTimeout(QByteArray(argv[3]).toInt());
    for (bool first = true;; first = false) {
        try {
            db::Transaction tx(conn);
            conn.exec(QStringLiteral("INSERT INTO SW_CL (theName, Remark) VALUES ('queued', '')"));
            tx.commit();
        } catch (const db::Error &) {
        }
        if (first)
            say("ready");
    }
}

// --working <database>: a copy at work on a save that keeps the file
// locked against reads too (written past what its cache keeps) until it is
// killed, giving its signs of life all along; says "holding" once it does.
int working(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    db::Connection conn;
    conn.setDatabase(QString::fromLocal8Bit(argv[2]), kKey);
    conn.exec(QStringLiteral("PRAGMA cache_size = 8"));
    db::Transaction tx(conn);
    conn.exec(QStringLiteral("INSERT INTO SW_CL (theName, Remark) VALUES ('working', '')"));
    conn.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                             "INSERT INTO UBB (theRun, myDate) SELECT -2, 'copy' FROM n"));
    int state = 0;
    sqlite3_file_control(conn.handle(), "main", SQLITE_FCNTL_LOCKSTATE, &state);
    if (state != SQLITE_LOCK_EXCLUSIVE)
        return 3;
    say("holding");
    for (;;) {
        conn.exec(QStringLiteral("UPDATE SW_CL SET Remark = '' WHERE theName = 'working'"));
        QThread::msleep(5);
    }
}

// 40 materials and `rows` rows of the material flow log.
constexpr int kLogRows = 20000;
void fillLog(db::Connection &c, int rows)
{
    db::Transaction t(c);
    const QString count = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    c.exec(count.arg(40) + QStringLiteral("INSERT INTO UCL (theNum, theName, theType, theUnit, theDel) "
                                          "SELECT printf('CL%06d', i), '材料' || i, '原料', '个', '否' FROM n"));
    c.exec(count.arg(rows)
           + QStringLiteral("INSERT INTO SCL_List (theDate, theType, theNum, theCK, CLID, ICount, OCount, thePrice, "
                            "WCount, UName) SELECT date('2023-01-01', '+' || (i % 700) || ' days'), '材料采购单', "
                            "'CG' || i, '材料仓库', 1 + i % 40, i % 7 + 0.25, i % 5, 1, i, '管理员' FROM n"));
    t.commit();
}

using testkit::Refusal;
using testkit::WaitsSeen;
using testkit::watchBoxes;

// The 查询 of the material flow log (through its window) in parts of 500
// keys, giving way as soon as another copy's save waits, with a pause of a
// millisecond at each row it hands on: its own work lasts longer than its
// wait (kWait) once it has handed on kWorkRows rows, and three times as
// long as it over kLongRows rows.
constexpr int kWait = 2000;
constexpr int kWorkRows = 3000;
constexpr int kLongRows = 6000;
static_assert(kWorkRows > kWait && kLongRows >= 3 * kWait && kWorkRows < kLogRows / 2,
              "the read works past its wait, and far beyond");

class SlowLog {
public:
    SlowLog(testkit::Env &env, int rows) : m_env(env)
    {
        fillLog(env.conn(), rows);
        lists::setPartKeys(500);
        db::Connection::setGiveWayAfterMs(0);
        env.conn().setBusyTimeout(kWait);
        m_log = std::make_unique<TfrmCL_List>();
        m_log->show();
    }
    ~SlowLog()
    {
        m_env.conn().setRowWatch({});
        db::Connection::setGiveWayAfterMs(-1);
        lists::setPartKeys(0);
    }
    SlowLog(const SlowLog &) = delete;
    SlowLog &operator=(const SlowLog &) = delete;
    // Each row a millisecond at least; `atRow` first, with the rows handed
    // on so far.
    void slowly(const std::function<void(qint64)> &atRow = {})
    {
        m_env.conn().setRowWatch([atRow](qint64 handed) {
            if (atRow)
                atRow(handed);
            QThread::msleep(1);
        });
    }
    TfrmCL_List &log() { return *m_log; }

private:
    testkit::Env &m_env;
    std::unique_ptr<TfrmCL_List> m_log;
};

} // namespace

class TestDeadline : public QObject {
    Q_OBJECT
private slots:
    void readWorkingPastItsWaitEnds();
    void readKeptFromTheFileIsRefused();
    void boxStartsTheCountAgain();
};

// Beside a copy saving back to back, the slow 查询 gives way again and
// again, each time waiting for one of that copy's saves; its own work goes
// on far past its wait, and it lists the whole log with no box: no wait
// gave up.
void TestDeadline::readWorkingPastItsWaitEnds()
{
    testkit::Env env(QStringLiteral("2024-06-30"));
    SlowLog slow(env, kLongRows);
    QVERIFY(QTest::qWaitForWindowExposed(&slow.log()));
    testkit::OtherRun copy(QStringList{QStringLiteral("--queued"), dm::databasePath(env.home()), QStringLiteral("200")},
                           "ready", false);
    QVERIFY(copy.ready());
    slow.slowly();
    WaitsSeen waits(env.conn());
    const quint64 gave = env.conn().gaveWay();
    slow.log().BitBtn1Click();
    const quint64 gaveWay = env.conn().gaveWay() - gave;
    qInfo("%llu times given way: %s", gaveWay, qPrintable(waits.shown()));
    QVERIFY2(env.messages.boxes.isEmpty(), qPrintable(env.messages.last()));
    QCOMPARE(slow.log().recordCount(), kLongRows);
    QVERIFY2(gaveWay >= 2, qPrintable(QString::number(gaveWay)));
    QVERIFY2(waits.looks >= qint64(gaveWay), qPrintable(waits.shown()));
    QCOMPARE(waits.ended(), QString());
}

// The slow 查询 works past its wait alone; then another copy's save comes
// and keeps the file, at work, for longer than the 查询 waits: the 查询
// gives way to it, and is refused once it has waited its whole wait for
// it, with a read's words naming a copy of the program, in a box dismissed
// by its key, the window keeping nothing of it; all its waits one run,
// ended there. The same 查询 lists the whole log once that copy is gone.
void TestDeadline::readKeptFromTheFileIsRefused()
{
    testkit::Env env(QStringLiteral("2024-06-30"));
    SlowLog slow(env, kLogRows);
    QVERIFY(QTest::qWaitForWindowExposed(&slow.log()));
    const QString path = dm::databasePath(env.home());
    {
        std::unique_ptr<testkit::OtherRun> holder;
        qint64 handedAtHolder = 0;
        slow.slowly([&](qint64 handed) {
            if (handed < kWorkRows || holder)
                return;
            handedAtHolder = handed;
            holder = std::make_unique<testkit::OtherRun>(QStringList{QStringLiteral("--working"), path}, "", false);
            // The rows go on once the copy is on the file (it takes its
            // place as it opens, before it queues its save behind this
            // read), however long a busy machine takes to start it.
            QDeadlineTimer until(testkit::kWaitMs);
            while (!env.conn().otherConnectionsOnFile().value_or(true) && !until.hasExpired())
                QThread::msleep(5);
        });
        WaitsSeen waits(env.conn());
        bool rowsAtBox = true;
        const Refusal seen = watchBoxes(env, [&] { slow.log().BitBtn1Click(); },
                                        [&] { rowsAtBox = slow.log().headerModel()->rowCount() > 0; });
        qInfo("refused after %lld ms, the holder come at row %lld: %s", seen.tookMs, handedAtHolder,
              qPrintable(waits.shown()));
        QVERIFY(holder);
        QCOMPARE(handedAtHolder, qint64(kWorkRows));
        QVERIFY2(seen.boxSays(env, shell::lockedMessage(db::Holder::Copy, false)), qPrintable(seen.shownText));
        QVERIFY(!rowsAtBox);
        QCOMPARE(waits.ended(), QStringLiteral("deadline"));
        QCOMPARE(waits.gaveUp.size(), 1);
    }
    env.conn().setRowWatch({});
    env.messages.clear();
    slow.log().BitBtn1Click();
    QVERIFY(env.messages.boxes.isEmpty());
    QCOMPARE(slow.log().recordCount(), kLogRows);
}

// The time a box waits for the user is no wait for the file, and the
// action's count starts again after it. Another program keeps the file
// from reads: a statement is refused once the action's waits reach its
// wait; the next statement of the same action gives up at the first look
// of its wait, while after a box (a real one, dismissed by its key) its
// first look goes on (the program then lets the file go, and it reads).
// Outside every action there is no count and no deadline.
void TestDeadline::boxStartsTheCountAgain()
{
    testkit::Env env;
    db::Connection &c = env.conn();
    c.setBusyTimeout(kWait);
    sqlite3 *program = nullptr;
    QCOMPARE(sqlite3_open_v2(qPrintable(dm::databasePath(env.home())), &program, SQLITE_OPEN_READWRITE, nullptr),
             SQLITE_OK);
    const auto close = qScopeGuard([&] { sqlite3_close(program); });
    const QByteArray key = kKey.toUtf8();
    sqlite3_key(program, key.constData(), int(key.size()));
    QCOMPARE(sqlite3_exec(program, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // What the first look of a file's wait found, for each statement.
    QStringList firstLooks;
    bool looked = false;
    c.setWaitWatch([&](const db::Connection::WaitLook &look) {
        if (look.turn || std::exchange(looked, true))
            return;
        firstLooks << (look.end == db::Connection::WaitLook::End::GoesOn ? QStringLiteral("goes on")
                                                                         : QStringLiteral("gives up"));
        if (firstLooks.size() == 3)
            sqlite3_exec(program, "ROLLBACK", nullptr, nullptr, nullptr);
    });
    const auto unwatch = qScopeGuard([&] { c.setWaitWatch({}); });
    QStringList ended;
    const auto read = [&] {
        looked = false;
        try {
            c.exec(QStringLiteral("SELECT COUNT(*) FROM SW_CL"));
            ended << QStringLiteral("read");
        } catch (const db::Error &e) {
            ended << (e.busy() ? QStringLiteral("refused") : e.engineText());
        }
    };
    testkit::RealBoxes boxes(env.messages);
    QVERIFY(ui::guarded(nullptr, [&] {
        read();
        read();
        ui::info(nullptr, QStringLiteral("请确认"));
        read();
    }));
    QCOMPARE(boxes.dismissed, 1);
    QCOMPARE(firstLooks, (QStringList{"goes on", "gives up", "goes on"}));
    QCOMPARE(ended, (QStringList{"refused", "refused", "read"}));
    QCOMPARE(c.deadline(), qint64(0));
    QCOMPARE(db::Action::keptMs(), qint64(0));
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--queued") == 0)
        return queued(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--working") == 0)
        return working(argc, argv);
    QApplication app(argc, argv);
    TestDeadline test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_deadline.moc"
