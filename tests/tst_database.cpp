// The connection and query layer: opening the encrypted file, bound values,
// text rules the forms rely on, amounts, and all-or-nothing actions.
#include "documents/ledger/ledger.h"
#include "platform/dbfault.h"
#include "platform/decimal.h"
#include "platform/tablemodel.h"
#include "platform/textorder.h"
#include "platform/turns.h"
#include "shell/datamodule/statements.h"
#include "shell/dbmessages.h"
#include "shell/schema/schema.h"
#include "tests/testkit.h"
#include "tests/wholefile.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <numeric>
#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void openRefusesMissingWrongKeyAndDamagedFile();
    void emptyFileOrKeyIsRefusedPlainly();
    void keySettingComesFromEnvironmentOrIni();
    void openWaitsForACommitInProgress();
    void commonEngineErrorsInWords_data();
    void commonEngineErrorsInWords();
    void fileMovedOrReplacedUnderAnOpenConnection_data();
    void fileMovedOrReplacedUnderAnOpenConnection();
    void newFilesAreTheOwnersOnly();
    void turnFileNeverFollowed_data();
    void turnFileNeverFollowed();
    void journalStaysSmallAfterALargeAction();
    void cachedPagesStayAcrossAnotherCopysSave();
    void partBesideASaveAsLongAsTheSave();
    void keptPagesAreNeverStale_data();
    void keptPagesAreNeverStale();
    void quotesAndCaseInTexts();
    void amountsKeepDecimalsAndSumWithoutNoise();
    void exactFiguresDigitByDigit();
    void textLongerThanItsWidthIsRefused();
    void failedActionLeavesNothingBehind();
    void refusalShowsItsMessageAfterRollback();
    void nestedActionRollsBackOnlyItsPart();
    void modelSortsLoadedRows();
    void localeSortKeysOrderTextsAsTheGrids_data();
    void localeSortKeysOrderTextsAsTheGrids();
    void repeatedTextsReadBackExactly();
    void turnScopeLetsTheTurnGoWhileALoopWaits();
};

void TestDatabase::openRefusesMissingWrongKeyAndDamagedFile()
{
    testkit::Env env;
    const QString path = dm::databasePath(env.home());

    // The connection refuses with the fact, the file it concerns; the
    // shell words it.
    const QString none = env.home() + QStringLiteral("Data/none.edb");
    db::Connection missing;
    missing.setDatabase(none, QStringLiteral("pcw571"));
    try {
        missing.open();
        QFAIL("a missing file must not open");
    } catch (const db::Error &e) {
        QVERIFY(e.fault());
        QCOMPARE(e.fault()->cause, db::Fault::Cause::Missing);
        QCOMPARE(e.fault()->path, none);
        QCOMPARE(shell::errorText(e), QStringLiteral("找不到数据库文件“%1”").arg(QDir::toNativeSeparators(none)));
    }
    QVERIFY(!QFile::exists(none));   // never created by opening

    db::Connection wrong;
    wrong.setDatabase(path, QStringLiteral("not-the-key"));
    try {
        wrong.open();
        QFAIL("a wrong key must not open the database");
    } catch (const db::Error &e) {
        QVERIFY(e.fault());
        QCOMPARE(e.fault()->cause, db::Fault::Cause::WrongKey);
        QCOMPARE(e.fault()->stage, db::Fault::Stage::Open);
        QCOMPARE(e.code(), SQLITE_NOTADB);
        QCOMPARE(shell::errorText(e), QStringLiteral("无法打开数据库“%1”：密码不正确或不是有效的数据库文件")
                                        .arg(QDir::toNativeSeparators(path)));
    }

    db::Connection right;
    right.setDatabase(path, QStringLiteral("pcw571"));
    db::Query q(right);
    q.open(QStringLiteral("SELECT theName FROM SUser WHERE ID = 1"));
    QCOMPARE(q.field(QStringLiteral("theName")), QStringLiteral("管理员"));

    // The file on disk is encrypted: no plain SQLite header, no readable names.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(!bytes.startsWith("SQLite format 3"));
    QVERIFY(!bytes.contains(QStringLiteral("管理员").toUtf8()));

    const QString damaged = env.home() + QStringLiteral("Data/damaged.edb");
    QFile d(damaged);
    QVERIFY(d.open(QIODevice::WriteOnly));
    d.write(QByteArray(8192, 'x'));
    d.close();
    db::Connection bad;
    bad.setDatabase(damaged, QStringLiteral("pcw571"));
    QVERIFY_THROWS_EXCEPTION(db::Error, bad.open());
}

// A file of no bytes (or an encrypted file without tables) is no database
// of this program; an empty key is refused before anything is read. The
// file is left as it was.
void TestDatabase::emptyFileOrKeyIsRefusedPlainly()
{
    testkit::Env env;
    const QString zero = env.home() + QStringLiteral("Data/zero.edb");
    QFile z(zero);
    QVERIFY(z.open(QIODevice::WriteOnly));
    z.close();
    const QString bare = env.home() + QStringLiteral("Data/bare.edb");
    {
        db::Connection c;
        c.create(bare, QStringLiteral("pcw571"));
    }
    auto openError = [](const QString &path, const QString &key) {
        db::Connection c;
        c.setDatabase(path, key);
        try {
            c.open();
        } catch (const db::Error &e) {
            return shell::errorText(e);
        }
        return QStringLiteral("opened");
    };
    for (const QString &path : {zero, bare}) {
        const QString message = openError(path, QStringLiteral("pcw571"));
        QVERIFY2(message.contains(QStringLiteral("不是本软件的数据库文件")), qPrintable(message));
    }
    QCOMPARE(QFileInfo(zero).size(), 0);
    const QString message = openError(dm::databasePath(env.home()), QString());
    QVERIFY2(message.contains(QStringLiteral("数据库密码为空")), qPrintable(message));
    QVERIFY(!message.contains(QStringLiteral("not an error")));
}

void TestDatabase::keySettingComesFromEnvironmentOrIni()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    qunsetenv("TOVANEL_DB_KEY");
    QCOMPARE(dm::databaseKey(folder), QStringLiteral("pcw571"));
    QFile ini(folder + QStringLiteral("tovanel.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Database]\nKey=from-ini\n");
    ini.close();
    QCOMPARE(dm::databaseKey(folder), QStringLiteral("from-ini"));
    qputenv("TOVANEL_DB_KEY", "from-env");
    QCOMPARE(dm::databaseKey(folder), QStringLiteral("from-env"));
    // An empty setting counts as none.
    qputenv("TOVANEL_DB_KEY", "");
    QCOMPARE(dm::databaseKey(folder), QStringLiteral("from-ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[Database]\nKey=\n");
    ini.close();
    QCOMPARE(dm::databaseKey(folder), QStringLiteral("pcw571"));
    qunsetenv("TOVANEL_DB_KEY");
}

// A copy that starts while another commits waits for the commit instead of
// failing at once: the key check already reads the file.
void TestDatabase::openWaitsForACommitInProgress()
{
    testkit::Env env;
    const QString path = dm::databasePath(env.home());
    db::Connection writer;
    writer.setDatabase(path, QStringLiteral("pcw571"));
    writer.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    writer.exec(QStringLiteral("INSERT INTO SW_CL (theName, Remark) VALUES ('新库', '')"));
    std::thread commit([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        writer.exec(QStringLiteral("COMMIT"));
    });
    db::Connection reader;
    reader.setDatabase(path, QStringLiteral("pcw571"));
    QString error;
    try {
        reader.open();
    } catch (const db::Error &e) {
        error = shell::errorText(e);
    }
    commit.join();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(db::Query(reader).open(QStringLiteral("SELECT COUNT(*) AS n FROM SW_CL WHERE theName = '新库'")).field("n"),
             QStringLiteral("1"));
}

// A write action that meets a busy, full or read-only file, or a table
// whose keys another tool used up, fails whole and says so in words of the
// program; the engine's text is kept for the details of the box, never in
// the sentence.
void TestDatabase::commonEngineErrorsInWords_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("engine");
    QTest::newRow("another copy writes") << "busy" << shell::kFileInUse << "database is locked";
    QTest::newRow("disk full") << "full" << "磁盘已满，数据无法写入数据库" << "database or disk is full";
    // The engine's words are the same for a table whose keys are used up.
    QTest::newRow("keys used up") << "keys" << "数据库中报表数据的记录序号已经用到最大值，不能再新增，这次没有保存任何内容"
                                  << "database or disk is full";
    QTest::newRow("read-only file") << "readonly" << "数据库文件是只读的，数据无法写入"
                                    << "attempt to write a readonly database";
}

void TestDatabase::commonEngineErrorsInWords()
{
    QFETCH(QString, condition);
    QFETCH(QString, words);
    QFETCH(QString, engine);
    testkit::Env env;
    db::Connection other;
    other.setDatabase(dm::databasePath(env.home()), QStringLiteral("pcw571"));
    if (condition == QLatin1String("busy")) {
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        env.conn().setBusyTimeout(200);
    } else if (condition == QLatin1String("full")) {
        const QString pages = env.scalar(QStringLiteral("PRAGMA page_count"));
        env.conn().exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages.toInt()));
    } else if (condition == QLatin1String("keys")) {
        env.conn().exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('UBB', 9223372036854775807)"));
    } else {
        env.conn().exec(QStringLiteral("PRAGMA query_only = 1"));
    }
    const int before = env.count(QStringLiteral("UBB"));
    const qint64 waitedBefore = env.conn().waitedMs();
    const bool ok = dm::runAction(nullptr, [&] {
        for (int i = 0; i < 500; ++i)
            dm::myESQL(env.conn(), QStringLiteral("INSERT INTO UBB (myDate) VALUES (?)"), {QStringLiteral("2024-01-05")});
    });
    if (condition == QLatin1String("busy")) {
        QVERIFY(env.conn().waitedMs() > waitedBefore);   // it waited before giving up
        other.exec(QStringLiteral("ROLLBACK"));
    }
    QVERIFY(!ok);
    QCOMPARE(env.conn().transactionDepth(), 0);
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
    QCOMPARE(env.messages.last(), ui::errorText(words));
    QVERIFY2(env.messages.boxes.first().details.startsWith(engine + QLatin1Char('\n')),
             qPrintable(env.messages.boxes.first().details));
    env.conn().exec(QStringLiteral("PRAGMA query_only = 0"));
    QCOMPARE(env.count(QStringLiteral("UBB")), before);
}

// The file of a running copy moved away, deleted, or replaced by another
// database (renamed over it or copied into it): the next action that writes
// fails whole and says what happened, never "read-only" or "damaged".
void TestDatabase::fileMovedOrReplacedUnderAnOpenConnection_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("moved away") << "move";
    QTest::newRow("deleted") << "delete";
    QTest::newRow("another renamed over it") << "rename";
    QTest::newRow("another copied into it") << "overwrite";
}

void TestDatabase::fileMovedOrReplacedUnderAnOpenConnection()
{
    QFETCH(QString, how);
    testkit::Env env;
    const QString path = dm::databasePath(env.home());
    const int before = env.count(QStringLiteral("UBB"));   // the connection is open
    QVERIFY(!env.conn().fileReplaced());
    testkit::replaceDatabaseFile(env, how);
    QVERIFY(env.conn().fileReplaced());
    const bool ok = dm::runAction(nullptr, [&] {
        dm::myESQL(env.conn(), QStringLiteral("INSERT INTO UBB (myDate) VALUES (?)"), {QStringLiteral("2024-01-05")});
    });
    QVERIFY(!ok);
    QCOMPARE(env.conn().transactionDepth(), 0);
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
    QCOMPARE(env.messages.last(), ui::errorText(shell::kFileReplaced));
    QVERIFY(!env.messages.boxes.first().details.isEmpty());
    if (how == QLatin1String("rename") || how == QLatin1String("overwrite")) {
        // Nothing of the action reached the file now at the path.
        db::Connection now;
        now.setDatabase(path, QStringLiteral("pcw571"));
        QCOMPARE(db::Query(now).open(QStringLiteral("SELECT COUNT(*) AS n FROM UBB")).field("n").toInt(), before);
    }
}

// The database, its journal and a Data folder made for it are readable by
// their owner only: the default key is no secret.
void TestDatabase::newFilesAreTheOwnersOnly()
{
    testkit::Env env;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QString path = dm::databasePath(env.home());
    QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
    QVERIFY(QFileInfo(path).permissions() & QFileDevice::ReadOwner);
    QCOMPARE(QFileInfo(env.home() + QStringLiteral("Data")).permissions() & others, QFileDevice::Permissions());
    db::Transaction tx(env.conn());
    dm::myESQL(env.conn(), QStringLiteral("INSERT INTO UBB (myDate) VALUES ('2024-01-05')"));
    const QString journal = path + QStringLiteral("-journal");
    QVERIFY(QFile::exists(journal));
    QCOMPARE(QFileInfo(journal).permissions() & others, QFileDevice::Permissions());
    const QFileInfo turn(path + QStringLiteral("-turn"));
    QVERIFY(turn.isFile() && !turn.isSymLink());
    QCOMPARE(turn.permissions() & others, QFileDevice::Permissions());
}

void TestDatabase::turnFileNeverFollowed_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("said");
    QTest::newRow("a link to a file of the user's") << "link" << "是一个链接";
    QTest::newRow("a link to a missing path") << "dangling" << "是一个链接";
    QTest::newRow("a folder") << "folder" << "是一个文件夹";
    QTest::newRow("a fifo") << "fifo" << "不是普通文件";
    QTest::newRow("another name of a file of the user's") << "hard link" << "还有别的名字（硬链接）";
}

// Something other than a turn file of ours in the place of the turn file:
// it is never written through, nothing is made where a link points, and
// each save is refused with a box that names the turn file, nothing of it
// written. Once it is gone, saves go on and a new turn file is made.
void TestDatabase::turnFileNeverFollowed()
{
    QFETCH(QString, what);
    QFETCH(QString, said);
    testkit::Env env;
    const QString turn = dm::databasePath(env.home()) + QStringLiteral("-turn");
    const QString userFile = env.home() + QStringLiteral("notes.txt");
    const QString missing = env.home() + QStringLiteral("elsewhere/made-here");
    const QByteArray notes("the user's own notes, not a counter");
    {
        QFile f(userFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(notes);
    }
    QVERIFY(QDir().mkpath(env.home() + QStringLiteral("elsewhere")));
    env.conn().close();   // the turn file it had open goes
    QVERIFY(QFile::remove(turn));
    const QByteArray t = QFile::encodeName(turn);
    if (what == QLatin1String("link"))
        QVERIFY(QFile::link(userFile, turn));
    else if (what == QLatin1String("dangling"))
        QVERIFY(QFile::link(missing, turn));
    else if (what == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(turn));
    else if (what == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(t.constData(), 0600), 0);
    else
        QCOMPARE(::link(QFile::encodeName(userFile).constData(), t.constData()), 0);

    const int before = env.count(QStringLiteral("UBB"));
    const auto save = [&] {
        return dm::runAction(nullptr, [&] {
            dm::myESQL(env.conn(), QStringLiteral("INSERT INTO UBB (myDate) VALUES (?)"), {QStringLiteral("2024-01-05")});
        });
    };
    for (int i = 0; i < 2; ++i) {
        env.messages.clear();
        QVERIFY(!save());
        QCOMPARE(env.messages.boxes.size(), 1);
        QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
        QVERIFY2(env.messages.last().contains(QDir::toNativeSeparators(turn)), qPrintable(env.messages.last()));
        QVERIFY2(env.messages.last().contains(said), qPrintable(env.messages.last()));
        QVERIFY2(env.messages.last().contains(QStringLiteral("没有保存任何内容")), qPrintable(env.messages.last()));
        QCOMPARE(env.count(QStringLiteral("UBB")), before);
    }
    QCOMPARE(testkit::fileBytes(userFile), notes);
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(testkit::entries(env.home() + QStringLiteral("elsewhere")), QStringList());

    // Taken away: the next save makes the turn file and writes.
    if (what == QLatin1String("folder"))
        QVERIFY(QDir().rmdir(turn));
    else
        QVERIFY(QFile::remove(turn));
    env.messages.clear();
    QVERIFY(save());
    QVERIFY(env.messages.boxes.isEmpty());
    QCOMPARE(env.count(QStringLiteral("UBB")), before + 1);
    QVERIFY(QFileInfo(turn).isFile() && !QFileInfo(turn).isSymLink());
    QCOMPARE(testkit::fileBytes(userFile), notes);
}

// The journal is kept between actions, but an action that changed much
// (a clearing, an import) does not leave a journal of its size behind; what
// it committed stands for every copy that opens the file afterwards.
void TestDatabase::journalStaysSmallAfterALargeAction()
{
    testkit::Env env;
    const QString journal = dm::databasePath(env.home()) + QStringLiteral("-journal");
    QVERIFY(dm::runAction(nullptr, [&] {
        env.conn().exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO SUnits (theType, theName, thePro, thePhone, theAdd, Remark, theYS, theYF, thePY, theDel) "
            "SELECT '客户', '单位' || i, '', '', '', replace(hex(zeroblob(100)), '00', '备'), 0, 0, '', '否' FROM n"));
    }));
    QVERIFY(dm::runAction(nullptr, [&] { env.conn().exec(QStringLiteral("UPDATE SUnits SET theYS = 1")); }));
    QVERIFY(QFile::exists(journal));
    QVERIFY2(QFileInfo(journal).size() <= 8 * 1024 * 1024, qPrintable(QString::number(QFileInfo(journal).size())));

    db::Connection other;
    other.setDatabase(dm::databasePath(env.home()), dm::databaseKey(env.home()));
    db::Query q(other);
    q.open(QStringLiteral("SELECT COUNT(*), SUM(theYS) FROM SUnits"));
    QCOMPARE(q.text(0, 0) + QLatin1Char('|') + q.text(0, 1), QStringLiteral("30000|30000"));
}

namespace {

// Whether this process's saves tell the pages they wrote, for a test's
// length.
struct SavesTold {
    explicit SavesTold(bool on) { db::setSavesTold(on); }
    ~SavesTold() { db::setSavesTold(true); }
};

} // namespace

// A copy's cached pages stay across another copy's save: the pages that
// save wrote are read again, and no other (a read beside a copy saving back
// to back would otherwise read every page again after each of its saves).
// Where the save told its pages, they go as the file is taken and no page
// is checked; where it did not (another program's), each page is checked as
// it is used. The copy's own saves make nothing stale either. Seen by the
// cache the engine held as it took the file and by the pages read.
void TestDatabase::cachedPagesStayAcrossAnotherCopysSave()
{
    testkit::Env env;
    db::Connection &c = env.conn();
    c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                          "INSERT INTO SUnits (theType, theName, thePro, thePhone, theAdd, Remark, theYS, theYF, thePY, theDel) "
                          "SELECT '客户', '单位' || i, '', '', '', replace(hex(zeroblob(100)), '00', '备'), 0, 0, '', '否' FROM n"));
    qint64 pages = 0;
    c.setWorkWatch([&](const QString &, const db::Connection::Work &work) { pages += work.pages; });
    const auto readAll = [&] {
        pages = 0;
        db::Query q(c);
        q.open(QStringLiteral("SELECT COUNT(*), SUM(length(Remark)), SUM(theYS) FROM SUnits"));
        return q.text(0, 0) + QLatin1Char('|') + q.text(0, 1) + QLatin1Char('|') + q.text(0, 2);
    };
    QCOMPARE(readAll(), QStringLiteral("10000|1000000|0"));
    QCOMPARE(readAll(), QStringLiteral("10000|1000000|0"));
    // Every page cached: the engine reads only the file's change counter.
    constexpr qint64 kCounter = 1;
    QCOMPARE(pages, kCounter);
    constexpr qint64 kFull = 2'000'000;   // bytes of cached pages
    QVERIFY2(c.cacheAtLastHold() > kFull, qPrintable(QString::number(c.cacheAtLastHold())));

    int saves = 0;
    for (const char *who : {"this copy", "another copy", "this copy", "another copy", "another program"}) {
        const bool other = qstrcmp(who, "this copy") != 0;
        const bool told = qstrcmp(who, "another program") != 0;
        const SavesTold telling(told);
        db::Connection copy;
        db::Connection &saver = other ? copy : c;
        if (other)
            copy.setDatabase(dm::databasePath(env.home()), dm::databaseKey(env.home()));
        saver.exec(QStringLiteral("UPDATE SUnits SET theYS = theYS + 1 WHERE ID = (SELECT MIN(ID) FROM SUnits)"));
        ++saves;
        const db::PageCheckCounts before = db::pageCheckCounts(c.handle());
        QCOMPARE(readAll(), QStringLiteral("10000|1000000|%1").arg(saves));   // the file taken again after the save
        const db::PageCheckCounts after = db::pageCheckCounts(c.handle());
        const QString shown = QStringLiteral("saved by %1: %2 bytes cached as the file was taken, %3 pages read, %4 "
                                             "checked and kept, %5 read again, %6 takes by the pages told")
                                  .arg(QString::fromLatin1(who))
                                  .arg(c.cacheAtLastHold())
                                  .arg(pages)
                                  .arg(after.pagesKept - before.pagesKept)
                                  .arg(after.pagesDropped - before.pagesDropped)
                                  .arg(after.takesListed - before.takesListed);
        QVERIFY2(c.cacheAtLastHold() > kFull, qPrintable(shown));
        // The save wrote a page of the table, its index's and the file's
        // first: those are read again, a few more at most.
        QVERIFY2(pages < 20, qPrintable(shown));
        if (other && told)
            QVERIFY2(pages > kCounter && after.takesListed - before.takesListed == 1
                         && after.pagesKept == before.pagesKept,
                     qPrintable(shown));
        else if (other)
            QVERIFY2(pages > kCounter && after.takesListed == before.takesListed
                         && after.pagesKept - before.pagesKept > 1000,
                     qPrintable(shown));
        QCOMPARE(readAll(), QStringLiteral("10000|1000000|%1").arg(saves));
        QCOMPARE(pages, kCounter);
    }
    c.setWorkWatch({});
}

// Right after a long action let its turn go for another copy's save, its
// next part runs beside the save while it writes. A part the save had to
// wait for at its commit makes the next part beside a save half as long; a
// part that ended while the save still wrote, a quarter longer. Parts
// while the action holds its turn stay whole.
void TestDatabase::partBesideASaveAsLongAsTheSave()
{
    testkit::Env env;
    db::Connection &c = env.conn();
    db::Connection::setGiveWayAfterMs(0);
    const auto restore = qScopeGuard([] { db::Connection::setGiveWayAfterMs(-1); });
    const QString add = QStringLiteral("INSERT INTO SUnits (theType, theName, thePro, thePhone, theAdd, Remark, theYS, "
                                       "theYF, thePY, theDel) VALUES ('客户', ?, '', '', '', '', 0, 0, '', '否')");
    c.exec(add, {QStringLiteral("单位")});
    // The flags of the copies, as a copy of its own sees them.
    db::TurnFile flags(QFile::encodeName(dm::databasePath(env.home())) + "-turn");
    QVERIFY(flags.usable());
    const auto waitFor = [](const std::function<bool()> &done) {
        for (int i = 0; i < 20000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    };
    double share = c.besideShare();
    for (const bool saveWaitsForThePart : {true, false, true}) {
        const db::TurnScope scope(c);
        c.exec(QStringLiteral("SELECT 1"));   // the action holds its turn
        QCOMPARE(c.partShare(), 1.0);
        std::atomic<bool> reading = false, partDone = false;
        std::thread saver([&] {
            db::Connection other;
            other.setDatabase(dm::databasePath(env.home()), dm::databaseKey(env.home()));
            db::Transaction save(other);   // queued behind the action's turn
            // It writes while the part reads, or once it is read.
            waitFor([&] { return bool(saveWaitsForThePart ? reading : partDone); });
            other.exec(add, {QStringLiteral("新单位")});
            save.commit();   // waits for every reader
        });
        // A check that fails ends the test with the save let go and done.
        const auto joined = qScopeGuard([&] {
            reading = partDone = true;
            if (saver.joinable())
                saver.join();
        });
        QVERIFY(waitFor([&] { return c.saveOfAnotherWaits(); }));
        c.exec(QStringLiteral("SELECT 1"));   // held its while: the turn goes to the save as it ends
        QCOMPARE(c.partShare(), share);       // the part beside the save
        bool waited = false;
        c.eachRow(QStringLiteral("SELECT ID FROM SUnits"), {}, [&](const db::Row &) {
            reading = true;
            if (saveWaitsForThePart && !waited)
                waited = waitFor([&] { return flags.othersWaitForFile(); });
        });
        partDone = true;
        saver.join();
        QCOMPARE(waited, saveWaitsForThePart);
        share = saveWaitsForThePart ? share / 2 : share * 1.25;
        QCOMPARE(c.besideShare(), share);
    }
}

void TestDatabase::keptPagesAreNeverStale_data()
{
    QTest::addColumn<int>("told");   // 1: every save tells its pages, 0: none, -1: some
    QTest::newRow("every save told") << 1;
    QTest::newRow("no save told") << 0;
    QTest::newRow("some saves told") << -1;
}

// Whatever another copy changes (one row, many, new pages, pages freed,
// every page, the catalogue, the whole file rewritten smaller, more saves
// than the turn file keeps), a copy whose pages stay cached reads what the
// file holds, never a page as it was: after each change its reads, by the
// table and by an index, equal those of the copy that changed it. Its own
// changes between them too. So whether the saves told their pages, none
// did (another program's), or some did and some did not between two reads.
void TestDatabase::keptPagesAreNeverStale()
{
    QFETCH(int, told);
    const SavesTold telling(told != 0);
    testkit::Env env;
    db::Connection &c = env.conn();
    db::Connection other;
    other.setDatabase(dm::databasePath(env.home()), dm::databaseKey(env.home()));
    c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                          "INSERT INTO SUnits (theType, theName, thePro, thePhone, theAdd, Remark, theYS, theYF, thePY, theDel) "
                          "SELECT '客户', '单位' || i, '', '', '', substr(hex(randomblob(50)), 1, 10 + i % 90), i, 0, '', '否' FROM n"));
    const auto state = [](db::Connection &conn) {
        db::Query q(conn);
        q.open(QStringLiteral("SELECT COUNT(*), SUM(length(Remark)), SUM(theYS), SUM(theYF), "
                              "(SELECT group_concat(ID) FROM (SELECT ID FROM SUnits ORDER BY theName, ID LIMIT 50 OFFSET 100)), "
                              "(SELECT COUNT(*) FROM sqlite_master) FROM SUnits"));
        QStringList values;
        for (int i = 0; i < q.columnCount(); ++i)
            values << q.text(0, i);
        return values.join(QLatin1Char('|'));
    };
    QCOMPARE(state(c), state(other));
    const QString changes[] = {
        QStringLiteral("UPDATE SUnits SET theYS = theYS + 7 WHERE ID = (SELECT ID FROM SUnits ORDER BY random() LIMIT 1)"),
        QStringLiteral("UPDATE SUnits SET Remark = hex(randomblob(45)) WHERE ID IN (SELECT ID FROM SUnits "
                       "ORDER BY random() LIMIT 20)"),
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                       "INSERT INTO SUnits (theType, theName, thePro, thePhone, theAdd, Remark, theYS, theYF, thePY, theDel) "
                       "SELECT '供应商', '新单位' || hex(randomblob(4)), '', '', '', hex(randomblob(45)), i, 1, '', '否' FROM n"),
        QStringLiteral("DELETE FROM SUnits WHERE ID IN (SELECT ID FROM SUnits ORDER BY random() LIMIT 400)"),
        QStringLiteral("UPDATE SUnits SET theYF = theYF + 1"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS SUnits_YS ON SUnits (theYS)"),
        QStringLiteral("DROP INDEX IF EXISTS SUnits_YS"),
        QStringLiteral("VACUUM"),
    };
    constexpr int kChanges = int(sizeof(changes) / sizeof(changes[0]));
    QRandomGenerator rng(75);
    for (int step = 0; step < 120; ++step) {
        // One change or two of another copy, now and then one of this copy's
        // own, then this copy's read (some steps read nothing in between).
        const int k = int(rng.bounded(kChanges + 2));
        db::Connection &by = k == kChanges + 1 ? c : other;
        const QString &sql = changes[k >= kChanges ? 1 : k];
        if (told < 0)
            db::setSavesTold(rng.bounded(3) != 0);
        by.exec(sql);
        // Once, more saves than the turn file keeps.
        if (step == 60)
            for (int i = 0; i < 1030; ++i)
                other.exec(changes[0]);
        if (rng.bounded(4) == 0)
            continue;
        const QString theirs = state(other);
        QVERIFY2(state(c) == theirs, qPrintable(QStringLiteral("step %1 after %2").arg(step).arg(sql)));
    }
    // Each way was taken: by the pages the saves told, and page by page.
    const db::PageCheckCounts counts = db::pageCheckCounts(c.handle());
    const QString shown = QStringLiteral("%1 takes checked, %2 by the pages told, %3 pages kept, %4 read again")
                              .arg(counts.takesChecked)
                              .arg(counts.takesListed)
                              .arg(counts.pagesKept)
                              .arg(counts.pagesDropped);
    QVERIFY2(counts.takesChecked > counts.takesListed && counts.pagesDropped > 0, qPrintable(shown));
    QVERIFY2(told == 0 ? counts.takesListed == 0 && counts.pagesKept > 0 : counts.takesListed > 0, qPrintable(shown));
}

void TestDatabase::quotesAndCaseInTexts()
{
    testkit::Env env;
    const QString name = QStringLiteral("O'Brien \"钢\"材; DROP TABLE UCL --");
    const qint64 id = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), name);
    env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000002"), QStringLiteral("Steel Bar"));

    db::Query q(env.conn());
    q.open(QStringLiteral("SELECT ID, theName FROM UCL WHERE theName = ?"), {name});
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.field(QStringLiteral("theName")), name);
    QCOMPARE(q.field(QStringLiteral("id")), QString::number(id));   // aliases ignore case

    // Equality and LIKE on names ignore the case of Latin letters.
    QCOMPARE(env.count(QStringLiteral("UCL"), QStringLiteral("theName = ?"), {QStringLiteral("STEEL bar")}), 1);
    QCOMPARE(env.count(QStringLiteral("UCL"), QStringLiteral("theName LIKE '%' || ? || '%'"), {QStringLiteral("eel B")}), 1);
    QCOMPARE(env.count(QStringLiteral("UCL"), QStringLiteral("theName LIKE '%' || ? || '%'"), {QStringLiteral("o'b")}), 1);

    // NULL and missing fields read as empty text.
    q.open(QStringLiteral("SELECT NULL AS x"));
    QCOMPARE(q.field(QStringLiteral("x")), QString());
    QCOMPARE(q.field(QStringLiteral("nosuch")), QString());
    q.open(QStringLiteral("SELECT ID FROM UCL WHERE ID < 0"));
    QVERIFY(q.eof());
    QCOMPARE(q.field(QStringLiteral("ID")), QString());
}

void TestDatabase::amountsKeepDecimalsAndSumWithoutNoise()
{
    testkit::Env env;
    const qint64 a = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("A"));
    for (double v : {0.1, 0.2, 1234.5678, -0.0001})
        ledger::mySaveKC_CL(env.conn(), QStringLiteral("W"), a, v);
    db::Query q(env.conn());
    q.open(QStringLiteral("SELECT theCount FROM UCL_KC"));
    QCOMPARE(q.field(QStringLiteral("theCount")), QStringLiteral("1234.8677"));

    // Ten lines of 0.1 sum to exactly 1, 0.1 + 0.2 shows as 0.3.
    for (int i = 0; i < 10; ++i)
        ledger::SA_List(env.conn(), QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("现金"), 1, 0.1, 0.2);
    q.open(QStringLiteral("SELECT SUM(IMoney) AS i, SUM(OMoney) AS o, SUM(IMoney) + SUM(OMoney) / 10 AS s FROM SA_List"));
    QCOMPARE(q.field(QStringLiteral("i")), QStringLiteral("1"));
    QCOMPARE(q.field(QStringLiteral("o")), QStringLiteral("2"));
    QCOMPARE(q.field(QStringLiteral("s")), QStringLiteral("1.2"));
    QCOMPARE(db::valueToText(QVariant(12.0)), QStringLiteral("12"));
    QCOMPARE(db::valueToText(QVariant(-0.00001)), QStringLiteral("0"));
}

// A sum of whole ten-thousandths is written digit by digit, whatever its
// size, as every window and sheet shows it; a title sort orders such sums
// by value where their doubles are one; a statement is given the number
// nearest it. Doubles are compared by their exact texts (the shortest that
// reads back as the same double): QCOMPARE of two doubles takes any two
// within about 12 digits of each other as equal.
void TestDatabase::exactFiguresDigitByDigit()
{
    const auto exact = [](double d) { return QString::number(d, 'g', QLocale::FloatingPointShortest); };
    const __int128 least = -(__int128(1) << 126) - (__int128(1) << 126);   // the most negative value
    const struct {
        __int128 units;
        const char *text;
        int digits;
    } cases[] = {
        {0, "0", 0},
        {5, "0.0005", 1},
        {-5000, "-0.5", 1},
        {120000, "12", 2},
        {59999999999999940, "5999999999999.994", 16},     // 60 of 99999999999.9999
        {999999999999999000, "99999999999999.9", 15},     // 1000 of 99999999999.9999
        {123456789012347000, "12345678901234.7", 15},     // 1000 of 12345678901.2347
        {__int128(1) << 100, "126765060022822940149670320.5376", 31},
        {least, "-17014118346046923173168730371588410.5728", 39},
    };
    for (const auto &c : cases) {
        const QVariant v = db::decimalValue(c.units);
        QCOMPARE(db::valueToText(v), QString::fromLatin1(c.text));
        QCOMPARE(v.toString(), QString::fromLatin1(c.text));
        QCOMPARE(db::significantDigits(v.toString()), c.digits);
        QCOMPARE(exact(v.toDouble()), exact(QString::fromLatin1(c.text).toDouble()));   // the nearest double
    }
    QCOMPARE(exact(db::decimalValue(59999999999999940).toDouble()), QStringLiteral("5999999999999.994"));

    // Three sums one double holds, a whole number and a double: by value.
    const QVector<__int128> close{59999999999999941, 59999999999999939, 59999999999999940};
    QCOMPARE(exact(db::decimalValue(close.at(0)).toDouble()), exact(db::decimalValue(close.at(1)).toDouble()));
    db::QueryModel m;
    QVector<QVariantList> rows;
    for (const __int128 u : close)
        rows << QVariantList{db::decimalValue(u)};
    rows << QVariantList{qlonglong(5999999999999)} << QVariantList{QVariant()} << QVariantList{1.5}
         << QVariantList{db::decimalValue(-5000)};
    m.setRows({"s"}, {"金额"}, rows);
    const auto shown = [&] {
        QStringList t;
        for (int r = 0; r < m.rowCount(); ++r)
            t << m.text(r, "s");
        return t.join(' ');
    };
    m.sort(0, Qt::AscendingOrder);
    QCOMPARE(shown(), QStringLiteral(" -0.5 1.5 5999999999999 5999999999999.9939 5999999999999.994 5999999999999.9941"));
    m.sort(0, Qt::DescendingOrder);
    QCOMPARE(shown(), QStringLiteral("5999999999999.9941 5999999999999.994 5999999999999.9939 5999999999999 1.5 -0.5 "));

    // Bound: a whole figure as an integer, any other as the double nearest it.
    testkit::Env env;
    const QVariant whole = db::decimalValue(__int128(929999999999070) * 10000);
    QCOMPARE(env.scalar("SELECT typeof(?) || ' ' || ?", {whole, whole}), QStringLiteral("integer 929999999999070"));
    db::Query q(env.conn());
    q.open(QStringLiteral("SELECT ? AS x"), {db::decimalValue(59999999999999940)});
    const QVariant bound = q.rows().value(0).value(0);
    QCOMPARE(bound.typeId(), QMetaType::Double);
    QCOMPARE(exact(bound.toDouble()), QStringLiteral("5999999999999.994"));
}

void TestDatabase::textLongerThanItsWidthIsRefused()
{
    testkit::Env env;
    // Twelve characters fit a warehouse name, thirteen do not.
    env.conn().exec(QStringLiteral("INSERT INTO SW_CL (theName, Remark) VALUES (?, '')"), {QString(12, QChar(0x4ed3))});
    try {
        env.conn().exec(QStringLiteral("INSERT INTO SW_CL (theName, Remark) VALUES (?, '')"), {QString(13, QLatin1Char('a'))});
        QFAIL("thirteen letters were taken");
    } catch (const db::Error &e) {
        QCOMPARE(shell::errorText(e), QStringLiteral("数据不符合数据库的规定"));
        QVERIFY2(e.engineText().startsWith(QLatin1String("CHECK constraint failed")), qPrintable(e.engineText()));
    }
}

void TestDatabase::failedActionLeavesNothingBehind()
{
    testkit::Env env;
    const qint64 item = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("A"));
    const bool ok = dm::runAction(nullptr, [&] {
        ledger::mySaveKC_CL(env.conn(), QStringLiteral("材料仓库"), item, 10);
        ledger::SCL_List(env.conn(), QStringLiteral("材料采购单"), QStringLiteral("CG2401050001"), QStringLiteral("材料仓库"), item, 10, 0, 1);
        dm::myESQL(env.conn(), QStringLiteral("INSERT INTO NoSuchTable VALUES (1)"));
    });
    QVERIFY(!ok);
    QCOMPARE(env.count(QStringLiteral("UCL_KC")), 0);
    QCOMPARE(env.count(QStringLiteral("SCL_List")), 0);
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
    QCOMPARE(env.messages.boxes.first().caption, QStringLiteral("Tovanel生产管理软件"));
    QCOMPARE(env.messages.last(), QStringLiteral("数据库语句执行出错."));
    QCOMPARE(env.messages.boxes.first().details, QStringLiteral("no such table: NoSuchTable\nINSERT INTO NoSuchTable VALUES (1)"));

    // The connection is usable afterwards and a good action commits.
    QVERIFY(dm::runAction(nullptr, [&] { ledger::mySaveKC_CL(env.conn(), QStringLiteral("材料仓库"), item, 5); }));
    QCOMPARE(env.scalar(QStringLiteral("SELECT theCount FROM UCL_KC")), QStringLiteral("5"));
    QCOMPARE(env.conn().transactionDepth(), 0);
}

void TestDatabase::refusalShowsItsMessageAfterRollback()
{
    testkit::Env env;
    const qint64 item = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("A"));
    // The box must be shown with no transaction open: another copy of the
    // program on the same file would otherwise wait for the user.
    struct DepthSink : testkit::MessageRecorder {
        db::Connection *c = nullptr;
        QList<int> depths;
        void shown(const ui::Box &box) override
        {
            depths << c->transactionDepth();
            MessageRecorder::shown(box);
        }
    } sink;
    sink.c = &env.conn();
    ui::setMessageSink(&sink);
    const bool ok = dm::runAction(nullptr, [&] {
        ledger::mySaveKC_CL(env.conn(), QStringLiteral("材料仓库"), item, 10);
        throw ui::Refusal(QStringLiteral("A 库存数量不足！"));
    });
    ui::setMessageSink(&env.messages);
    QVERIFY(!ok);
    QCOMPARE(env.count(QStringLiteral("UCL_KC")), 0);
    QCOMPARE(sink.boxes.size(), 1);
    QCOMPARE(sink.boxes.first().kind, ui::BoxKind::Information);
    QCOMPARE(sink.boxes.first().text, QStringLiteral("A 库存数量不足！"));
    QCOMPARE(sink.depths, QList<int>{0});
}

void TestDatabase::nestedActionRollsBackOnlyItsPart()
{
    testkit::Env env;
    db::Transaction outer(env.conn());
    ledger::mySaveKC_CL(env.conn(), QStringLiteral("A"), 1, 1);
    {
        db::Transaction inner(env.conn());
        ledger::mySaveKC_CL(env.conn(), QStringLiteral("B"), 1, 1);
    }   // not committed: rolled back
    outer.commit();
    QCOMPARE(env.count(QStringLiteral("UCL_KC")), 1);
    QCOMPARE(env.scalar(QStringLiteral("SELECT theCK FROM UCL_KC")), QStringLiteral("A"));
}

void TestDatabase::modelSortsLoadedRows()
{
    testkit::Env env;
    for (auto [code, price] : {std::pair{"CL000001", 9.5}, {"CL000002", 10.0}, {"CL000003", 100.25}})
        env.addItem(QStringLiteral("UCL"), QString::fromLatin1(code), QString::fromLatin1(code), price);
    db::Query q(env.conn());
    q.open(QStringLiteral("SELECT theNum, thePrice FROM UCL ORDER BY theNum"));
    db::QueryModel m;
    m.setQuery(q);
    m.setCaption(QStringLiteral("thePrice"), QStringLiteral("单价"));
    QCOMPARE(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("单价"));
    m.sort(1, Qt::DescendingOrder);   // numbers sort as numbers, not as texts
    QCOMPARE(m.text(0, QStringLiteral("thePrice")), QStringLiteral("100.25"));
    QCOMPARE(m.text(2, QStringLiteral("thePrice")), QStringLiteral("9.5"));
    m.sort(0, Qt::AscendingOrder);
    QCOMPARE(m.data(m.index(0, 0)).toString(), QStringLiteral("CL000001"));
}

// A title sort orders texts exactly as the grids compare them
// (QString::localeAwareCompare) under the current locale: the byte keys it
// compares give that order, equal texts in their order.
void TestDatabase::localeSortKeysOrderTextsAsTheGrids_data()
{
    QTest::addColumn<QString>("locale");
    for (const char *l : {"C", "zh_CN", "zh_TW", "en_US", "de_DE", "sv_SE", "ja_JP"})
        QTest::newRow(l) << QString::fromLatin1(l);
}

void TestDatabase::localeSortKeysOrderTextsAsTheGrids()
{
    QFETCH(QString, locale);
    const QLocale was;
    QLocale::setDefault(QLocale(locale));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(was); });
    const QStringList words{"钢板", "螺丝", "冷轧钢板", "张三", "中", "长", "重", "行", "阿", "Bolt", "bolt", "BOLT", "ab", "aB",
                            "Ab", "10", "9", "2", "01", "a1", "a10", "é", "e\u0301", "e", "Ω", "ω", "ß", "ss", "", " ", "  ",
                            "x-y", "xy", "'", "\U00020000", "\uE000", "\uFFFD", "Ⅱ", "２", "カ", "か", "한", "ÿ", "z"};
    QStringList texts = words;
    for (int i = 0; i < words.size(); ++i)
        texts << words.at(i) + words.at((i * 7) % words.size()) << words.at((i * 5) % words.size()) + words.at(i);
    QStringList want = texts;
    std::stable_sort(want.begin(), want.end(),
                     [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
    const QVector<QByteArray> keys = db::localeSortKeys(QVector<QString>(texts.cbegin(), texts.cend()));
    QVector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys.at(a) < keys.at(b); });
    QStringList byKey;
    for (int i : order)
        byKey << texts.at(i);
    QCOMPARE(byKey, want);
}

// Long lists share repeated texts; every value still reads back as stored,
// past the pooled texts too, with NULL, empty and numeric cells in between.
void TestDatabase::repeatedTextsReadBackExactly()
{
    testkit::Env env;
    db::Query q(env.conn());
    q.open(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < 599) "
                          "SELECT printf('单%d', x / 2) AS a, "
                          "CASE x % 4 WHEN 0 THEN NULL WHEN 1 THEN '' WHEN 2 THEN '甲' ELSE 7 END AS b "
                          "FROM n ORDER BY x"));
    QCOMPARE(q.recordCount(), 600);
    for (int x = 0; x < 600; ++x) {
        QCOMPARE(q.text(x, 0), QStringLiteral("单%1").arg(x / 2));
        const QVariant b = q.value(x, 1);
        switch (x % 4) {
        case 0: QVERIFY(b.isNull()); break;
        case 1: QCOMPARE(b.toString(), QString()); break;
        case 2: QCOMPARE(b.toString(), QStringLiteral("甲")); break;
        default: QCOMPARE(b.typeId(), int(QMetaType::LongLong)); QCOMPARE(b.toInt(), 7);
        }
    }
    // The same text in consecutive rows is held once, beyond the pool too.
    QCOMPARE(q.value(598, 0).toString().constData(), q.value(599, 0).toString().constData());
    QCOMPARE(q.value(2, 1).toString().constData(), q.value(6, 1).toString().constData());
}

// A long action in a turn scope keeps its turn between its statements: a
// save of another copy waits for it (here until its own wait runs out).
// An event loop that waits for events within the scope (a box, a dialog)
// lets the turn go at once, and the other copy's save gets its turn.
void TestDatabase::turnScopeLetsTheTurnGoWhileALoopWaits()
{
    testkit::Env env;
    db::Connection other;
    other.setDatabase(dm::databasePath(env.home()), QStringLiteral("pcw571"));
    other.setBusyTimeout(500);
    // Whether the other copy's save got its turn before its wait ran out;
    // it saves either way (nobody holds the file).
    const auto otherGotItsTurn = [&] {
        const quint64 turns = other.turnsTaken();
        db::Transaction tx(other);
        other.exec(QStringLiteral("INSERT INTO SW_SP (theName, Remark) VALUES ('other', '')"));
        tx.commit();
        return other.turnsTaken() == turns + 1;
    };
    QVERIFY(otherGotItsTurn());
    // The turn of an empty transaction, kept by the scope (for kTurnMs, far
    // more than the transaction takes).
    const auto keepATurn = [&] {
        db::Transaction tx(env.conn());
        tx.commit();
    };
    {
        const db::TurnScope scope(env.conn());
        keepATurn();
        QVERIFY(!otherGotItsTurn());
    }
    {
        const db::TurnScope scope(env.conn());
        keepATurn();
        QEventLoop loop;
        bool got = false;
        QTimer::singleShot(50, &loop, [&] {
            got = otherGotItsTurn();
            loop.quit();
        });
        loop.exec();
        QVERIFY(got);
    }
    QVERIFY(otherGotItsTurn());
    QCOMPARE(env.count(QStringLiteral("SW_SP"), QStringLiteral("theName = 'other'")), 4);
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
