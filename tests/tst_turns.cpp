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
// what it was asked to. A copy that works that long is waited for.
#include "lists/groupread.h"
#include "reports/periodreport.h"
#include "tests/testkit.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>

namespace {

const QString kKey = QStringLiteral("pcw571");
// A wait that long fails the test: a few saves of the other copy take far
// less, even under the sanitizers on a busy machine.
constexpr int kRefusedAfterMs = 10000;

// --saver <database>
int saver(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    db::Connection conn;
    conn.setDatabase(QString::fromLocal8Bit(argv[2]), kKey);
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

// --holder <database> turn|file|working: holds its turn between two
// statements of a long action, or the file in a save, and stops itself
// there; or holds the file in a save that works for 4 s (2 s of short
// statements, then one statement of 2 s) and commits it.
int holder(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    db::Connection conn;
    conn.setDatabase(QString::fromLocal8Bit(argv[2]), kKey);
    conn.open();
    const QByteArray mode = argv[3];
    if (mode == "turn") {
        const db::TurnScope scope(conn);
        conn.exec(QStringLiteral("SELECT COUNT(*) FROM SW_CL"));
        say("holding");
        std::raise(SIGSTOP);
        return 0;
    }
    QElapsedTimer working;
    sqlite3_create_function(
        conn.handle(), "elapsed_ms", 0, SQLITE_UTF8, &working,
        [](sqlite3_context *ctx, int, sqlite3_value **) {
            sqlite3_result_int64(ctx, static_cast<QElapsedTimer *>(sqlite3_user_data(ctx))->elapsed());
        },
        nullptr, nullptr);
    db::Transaction tx(conn);
    conn.exec(QStringLiteral("INSERT INTO SW_CL (theName, Remark) VALUES (?, '')"), {QString::fromLatin1(mode)});
    say("holding");
    if (mode == "file") {
        std::raise(SIGSTOP);
        return 0;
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

// The state of a process: 'T' once it is stopped.
char processState(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray stat = f.readAll();
    const qsizetype end = stat.lastIndexOf(')');
    return end >= 0 && end + 2 < stat.size() ? stat.at(end + 2) : '?';
}

// The other copy, saving from its start to stop().
class Copy {
public:
    explicit Copy(testkit::Env &env)
    {
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--saver"), app::databasePath(env.home())});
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
// statement refused after kRefusedAfterMs, the copy not saving all along).
QString besideCopy(testkit::Env &env, const std::function<void(const Copy &)> &body)
{
    env.conn().setBusyTimeout(kRefusedAfterMs);
    Copy copy(env);
    if (!copy.saving())
        return QStringLiteral("the other copy does not save");
    try {
        body(copy);
    } catch (const db::Error &e) {
        return e.message();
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
    QTest::addColumn<QString>("holder");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("atLeastMs");
    QTest::addColumn<int>("atMostMs");
    // Bounds: the 2 s of quiet, and room for a busy machine, far below the
    // 30 s a wait may last while the copy ahead works.
    QTest::newRow("another connection keeps the file") << "connection" << false << 1900 << 6000;
    QTest::newRow("a stopped copy keeps its turn") << "turn" << true << 1900 << 6000;
    QTest::newRow("a stopped copy keeps the file") << "file" << false << 1900 << 6000;
    QTest::newRow("a copy works on the file for 4 s") << "working" << true << 3500 << 20000;
}

// A save of this copy (dm::runAction, the default wait of 30 s) beside a
// copy that holds its turn or the file: past a stalled turn it saves after
// about 2 s; a file a stalled holder keeps fails it after about 2 s with
// the box a clerk reads (in Chinese only, the engine's text among the
// details, dismissed by its key) and nothing of it written; a holder that
// works is waited for and both saves stand.
void TestTurns::stalledCopy()
{
    QFETCH(QString, holder);
    QFETCH(bool, saved);
    QFETCH(int, atLeastMs);
    QFETCH(int, atMostMs);
    testkit::Env env;
    QCOMPARE(env.conn().busyTimeout(), db::Connection::kDefaultBusyTimeoutMs);
    const QString path = app::databasePath(env.home());
    db::Connection other;
    QProcess copy;
    const auto stop = qScopeGuard([&] {
        if (copy.state() != QProcess::NotRunning) {
            copy.kill();
            copy.waitForFinished();
        }
    });
    if (holder == QLatin1String("connection")) {
        other.setDatabase(path, kKey);
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        other.exec(QStringLiteral("INSERT INTO SW_CL (theName, Remark) VALUES ('connection', '')"));
    } else {
        copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--holder"), path, holder});
        QVERIFY(copy.waitForStarted());
        QByteArray said;
        while (!said.contains("holding") && copy.state() == QProcess::Running) {
            copy.waitForReadyRead(10000);
            said += copy.readAllStandardOutput();
        }
        QVERIFY(said.contains("holding"));
        if (holder != QLatin1String("working")) {
            QElapsedTimer wait;
            wait.start();
            while (processState(copy.processId()) != 'T' && wait.elapsed() < 10000)
                QThread::msleep(1);
            QCOMPARE(processState(copy.processId()), 'T');
        }
    }

    // What the box on screen says, and its details.
    QString shownText, shownDetails;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); box && shownText.isEmpty()) {
            shownText = box->text();
            shownDetails = box->detailedText();
        }
    });
    watch.start(5);
    testkit::RealBoxes boxes(env.messages);
    QElapsedTimer waited;
    waited.start();
    qint64 savedAfter = 0;
    const bool ok = dm::runAction(nullptr, [&] {
        env.dm().myESQL(QStringLiteral("INSERT INTO SW_SP (theName, Remark) VALUES (?, '')"), {QStringLiteral("mine")});
        savedAfter = waited.elapsed();
    });
    const qint64 took = ok ? savedAfter : waited.elapsed();
    watch.stop();
    qInfo("%s after %lld ms", ok ? "saved" : "refused", took);
    QCOMPARE(ok, saved);
    QVERIFY2(took >= atLeastMs && took <= atMostMs, qPrintable(QString::number(took)));
    QCOMPARE(env.conn().transactionDepth(), 0);
    QCOMPARE(env.count(QStringLiteral("SW_SP"), QStringLiteral("theName = 'mine'")), saved ? 1 : 0);
    if (saved) {
        QVERIFY(env.messages.boxes.isEmpty());
    } else {
        QCOMPARE(env.messages.boxes.size(), 1);
        QCOMPARE(boxes.dismissed, 1);
        QCOMPARE(env.messages.last(), ui::errorText(db::kFileInUse));
        QCOMPARE(shownText, ui::errorText(db::kFileInUse));
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        QVERIFY2(!shownText.contains(latin), qPrintable(shownText));
        QVERIFY2(shownDetails.startsWith(QLatin1String("database is locked")), qPrintable(shownDetails));
    }
    if (holder == QLatin1String("working")) {
        QVERIFY(copy.waitForFinished(30000));
        QCOMPARE(env.count(QStringLiteral("SW_CL"), QStringLiteral("theName = 'working'")), 1);
    } else if (holder == QLatin1String("connection")) {
        other.exec(QStringLiteral("ROLLBACK"));
    }
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--saver") == 0)
        return saver(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--holder") == 0)
        return holder(argc, argv);
    QApplication app(argc, argv);
    TestTurns test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_turns.moc"
