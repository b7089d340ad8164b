// One deadline for every action, reads included: a 查询, a period report,
// a 统计, an export or a save waits for the database file against one
// deadline, set once as it starts, however many statements it runs and
// however often it gives way to another copy's save; once that has passed
// it is refused, in a read's words for a read. The time a box waits for
// the user is not counted.
//
// The other copy and the other program are this test program started
// again: "--queued" saves back to back, "--program" keeps a save of its own
// open through the engine alone. No test bounds how long a wait took: each
// checks the deadline the waits waited against and what they ended on, as
// the connection tells the looks of its waits (Connection::setWaitWatch).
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
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <optional>
#include <stdexcept>

#include <unistd.h>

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

// --program <database>: another program on the file (the database shell,
// a backup script), through the engine alone, that keeps a save of its own
// open until it is killed: copies of the program still read the file, and
// none of their saves begins.
int program(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(argv[2], &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 2;
    const QByteArray key = kKey.toUtf8();
    sqlite3_key(handle, key.constData(), int(key.size()));
    if (sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(handle, "INSERT INTO SW_CL (theName, Remark) VALUES ('program', '')", nullptr, nullptr, nullptr)
               != SQLITE_OK)
        return 3;
    say("holding");
    for (;;)
        ::pause();
}

// 40 materials and 20,000 rows of the material flow log.
void fillLog(db::Connection &c)
{
    db::Transaction t(c);
    const QString count = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    c.exec(count.arg(40) + QStringLiteral("INSERT INTO UCL (theNum, theName, theType, theUnit, theDel) "
                                          "SELECT printf('CL%06d', i), '材料' || i, '原料', '个', '否' FROM n"));
    c.exec(count.arg(20000)
           + QStringLiteral("INSERT INTO SCL_List (theDate, theType, theNum, theCK, CLID, ICount, OCount, thePrice, "
                            "WCount, UName) SELECT date('2023-01-01', '+' || (i % 700) || ' days'), '材料采购单', "
                            "'CG' || i, '材料仓库', 1 + i % 40, i % 7 + 0.25, i % 5, 1, i, '管理员' FROM n"));
    t.commit();
}

using testkit::Refusal;
using testkit::WaitsSeen;
using testkit::watchBoxes;

} // namespace

class TestDeadline : public QObject {
    Q_OBJECT
private slots:
    void readWaitsAgainstOneDeadline_data();
    void readWaitsAgainstOneDeadline();
    void boxWithinAnActionStartsItAgain();
};

// A 查询 in parts (the material flow log, through its window) that gives
// way again and again to another copy's saves: every wait of the 查询, for
// its turn after each give-way and for the file, waits against the one
// deadline it set as it began, the same after every give-way; once that
// has passed, its next wait ends there and the 查询 is refused with a
// read's words naming who kept it waiting, in a box dismissed by its key,
// the window keeping nothing of it: the other program, when the copy's
// saves themselves wait for one that keeps a save of its own open; the
// other copy, when it saves without pause (the file then held by nobody
// for a moment between two of its saves). The read is slow (a millisecond
// a row): it cannot finish before its deadline, on any machine.
void TestDeadline::readWaitsAgainstOneDeadline_data()
{
    QTest::addColumn<bool>("program");
    QTest::newRow("behind a copy waiting for another program") << true;
    QTest::newRow("behind a copy saving without pause") << false;
}

void TestDeadline::readWaitsAgainstOneDeadline()
{
    QFETCH(bool, program);
    testkit::Env env(QStringLiteral("2024-06-30"));
    fillLog(env.conn());
    const auto restore = qScopeGuard([&] {
        db::Connection::setGiveWayAfterMs(-1);
        lists::setPartKeys(0);
        env.conn().setRowWatch({});
    });
    lists::setPartKeys(500);
    db::Connection::setGiveWayAfterMs(0);
    constexpr int kWait = 3000;
    env.conn().setBusyTimeout(kWait);
    TfrmCL_List log;
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    const QString path = dm::databasePath(env.home());
    const int saves = env.count(QStringLiteral("SW_CL"));
    {
        std::optional<testkit::OtherRun> other;
        if (program) {
            other.emplace(QStringList{QStringLiteral("--program"), path}, "holding", false);
            QVERIFY(other->ready());
        }
        // Its saves each wait a fifth of a second for the program.
        testkit::OtherRun copy(QStringList{QStringLiteral("--queued"), path, QStringLiteral("200")}, "ready", false);
        QVERIFY(copy.ready());

        qint64 atStart = 0;   // the 查询's deadline as it handed on its first row, if it did
        std::optional<WaitsSeen> waits(std::in_place, env.conn());
        env.conn().setRowWatch([&](qint64) {
            if (!atStart)
                atStart = env.conn().deadline();
            // A wait against a deadline of its own: the 查询 ends here
            // rather than go on through its slow rows.
            if (waits->deadlines.size() > 1)
                throw std::runtime_error("a wait against a second deadline");
            QThread::msleep(1);
        });
        const quint64 gave = env.conn().gaveWay();
        const qint64 before = db::clockMs();
        bool rowsAtBox = true;
        const Refusal seen = watchBoxes(env, [&] { log.BitBtn1Click(); },
                                        [&] { rowsAtBox = log.headerModel()->rowCount() > 0; });
        const quint64 gaveWay = env.conn().gaveWay() - gave;
        qInfo("refused after %lld ms, %llu times given way: %s", seen.tookMs, gaveWay, qPrintable(waits->shown()));
        QVERIFY2(seen.boxSays(env, shell::lockedMessage(program ? db::Holder::Program : db::Holder::Copy, false)),
                 qPrintable(seen.shownText));
        QVERIFY(!rowsAtBox);
        // Set as it began, before its first row, and the one every wait
        // waited against, after each give-way too, ending there.
        // (It may have been refused before its first row, on a busy machine.)
        QVERIFY2(gaveWay >= 2, qPrintable(QString::number(gaveWay)));
        QVERIFY2(waits->deadlines.size() == 1, qPrintable(waits->shown()));
        const qint64 deadline = waits->deadlines.first();
        QVERIFY2(deadline >= before + kWait, qPrintable(QString::number(deadline - before)));
        QVERIFY2(!atStart || atStart == deadline, qPrintable(QString::number(atStart - deadline)));
        QVERIFY2(waits->looks >= qint64(gaveWay), qPrintable(waits->shown()));
        QCOMPARE(waits->ended(), QStringLiteral("deadline"));
        if (program)
            QCOMPARE(env.count(QStringLiteral("SW_CL"), QStringLiteral("theName = 'queued'")), 0);
    }
    // The program and the copy gone, the same 查询 lists the whole log.
    env.conn().setRowWatch({});
    env.messages.clear();
    log.BitBtn1Click();
    QVERIFY(env.messages.boxes.isEmpty());
    QCOMPARE(log.recordCount(), 20000);
    if (program)
        QCOMPARE(env.count(QStringLiteral("SW_CL")), saves);
}

// The time a box waits for the user is no wait for the file: an action
// that shows one (a real box, dismissed by its key) takes its start again
// with its next statement after it, while without a box every statement
// of it keeps the deadline of its start; outside every action there is
// none.
void TestDeadline::boxWithinAnActionStartsItAgain()
{
    testkit::Env env;
    db::Connection &c = env.conn();
    qint64 first = 0, again = 0, afterBox = 0;
    testkit::RealBoxes boxes(env.messages);
    QVERIFY(ui::guarded(nullptr, [&] {
        c.exec(QStringLiteral("SELECT COUNT(*) FROM SW_CL"));
        first = c.deadline();
        QThread::msleep(2);
        c.exec(QStringLiteral("SELECT COUNT(*) FROM SW_SP"));
        again = c.deadline();
        ui::info(nullptr, QStringLiteral("请确认"));
        c.exec(QStringLiteral("SELECT COUNT(*) FROM SW_CL"));
        afterBox = c.deadline();
    }));
    QCOMPARE(boxes.dismissed, 1);
    QVERIFY(first > 0);
    QCOMPARE(again, first);
    QVERIFY2(afterBox > first, qPrintable(QStringLiteral("%1 %2").arg(first).arg(afterBox)));
    QCOMPARE(c.deadline(), qint64(0));
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--queued") == 0)
        return queued(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--program") == 0)
        return program(argc, argv);
    QApplication app(argc, argv);
    TestDeadline test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_deadline.moc"
