// A database file of two names (a hard link) is not opened, and the box
// says which name to keep: the one whose journal holds a save left
// unfinished, never the one that merely has a journal and a turn file
// beside it. The case at hand: a program folder used before keeps its
// journal (zeroed) and its turn file for good, and its db.edb is replaced
// by a hard link to the working file; a copy working through the first
// name is killed inside its commit. Each name's box is followed as a clerk
// follows it (the names it says to delete deleted, the program started in
// the folder of the name it says to keep): the file opens whole, with
// every save that said it was done and without the one that was killed.
//
//
// A journal is played back only into its own file: the file's own journal
// is taken back (a copy killed before, inside and at the end of its
// commit's page writes); an earlier file's journal beside a name that is
// now a link to the working file, or beside a copy of it put back, is
// never played in. A name is a directory entry: two spellings of one
// (a shared Data folder reached through links) are one name, and a second
// name in Data/ is found and named. A file moved under a copy inside its
// save (a link left at its name, another file there, nothing) is written
// to no more.
//
// The copy is this test program again with "--killed", killed by itself
// at a chosen write of its commit (through the system calls the engine's
// own layer makes). Each start is the program's own (shell::Shell) in the
// folder of a name, its box real and dismissed by a key.
#include "shell/datamodule/statements.h"
#include "shell/dbmessages.h"
#include "tests/otherrun.h"
#include "tests/testkit.h"
#include "platform/db.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"
#include "shell/startup.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <functional>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const QString kKey = QStringLiteral("pcw571");
const QByteArray kJournalMagic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);

void say(const QByteArray &what)
{
    std::puts(what.constData());
    std::fflush(stdout);
}

// The engine's writes, through the system calls its own layer makes: once
// armed, the writes to the database file are counted, and the process is
// killed right after the one g_killAfter names; with g_killAfter 0, as the
// engine first writes its journal after the file's pages (to mark the
// journal done): every page of the commit written, the journal still
// whole.
using WriteCall = ssize_t (*)(int, const void *, size_t);
using PwriteCall = ssize_t (*)(int, const void *, size_t, off_t);
WriteCall g_write = nullptr;
PwriteCall g_pwrite = nullptr, g_pwrite64 = nullptr;
struct stat g_database {}, g_journal {};
bool g_armed = false;
int g_killAfter = 0, g_written = 0;

bool writesTo(int fd, const struct stat &file)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino;
}

void beforeWrite(int fd)
{
    if (g_armed && g_killAfter < 0 && writesTo(fd, g_database))
        std::raise(SIGKILL);
    if (g_armed && g_killAfter == 0 && g_written > 0 && writesTo(fd, g_journal)) {
        say("pages " + QByteArray::number(g_written));
        std::raise(SIGKILL);
    }
}

void afterWrite(int fd)
{
    if (g_armed && writesTo(fd, g_database) && ++g_written == g_killAfter)
        std::raise(SIGKILL);
}

ssize_t killingWrite(int fd, const void *buf, size_t n)
{
    beforeWrite(fd);
    const ssize_t written = g_write(fd, buf, n);
    afterWrite(fd);
    return written;
}

ssize_t killingPwrite(int fd, const void *buf, size_t n, off_t at)
{
    beforeWrite(fd);
    const ssize_t written = g_pwrite(fd, buf, n, at);
    afterWrite(fd);
    return written;
}

ssize_t killingPwrite64(int fd, const void *buf, size_t n, off_t at)
{
    beforeWrite(fd);
    const ssize_t written = g_pwrite64(fd, buf, n, at);
    afterWrite(fd);
    return written;
}

void killInCommit()
{
    sqlite3_initialize();
    sqlite3_vfs *sys = sqlite3_vfs_find("unix");
    g_write = reinterpret_cast<WriteCall>(sys->xGetSystemCall(sys, "write"));
    g_pwrite = reinterpret_cast<PwriteCall>(sys->xGetSystemCall(sys, "pwrite"));
    g_pwrite64 = reinterpret_cast<PwriteCall>(sys->xGetSystemCall(sys, "pwrite64"));
    if (g_write)
        sys->xSetSystemCall(sys, "write", reinterpret_cast<sqlite3_syscall_ptr>(killingWrite));
    if (g_pwrite)
        sys->xSetSystemCall(sys, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(killingPwrite));
    if (g_pwrite64)
        sys->xSetSystemCall(sys, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(killingPwrite64));
}

// The 600 rows of SW_CL one save adds, named "save N", each remark
// "save N/<row>/" and 36 x.
void addRows(db::Connection &conn, int save)
{
    conn.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                             "INSERT INTO SW_CL (theName, Remark) "
                             "SELECT ?1, ?1 || '/' || i || '/' || replace(hex(zeroblob(18)), '0', 'x') FROM n"),
              {QStringLiteral("save %1").arg(save)});
}

// --killed <database> <write>|last|none: a copy that makes three saves of
// 600 rows each, saying "saved N" as each is done; then a fourth that
// changes every row of the three and adds 600 more, says "committing",
// waits for a line on its input, and is killed inside its commit, right
// after the page write of the file that <write> counts, or ("last") once
// every page is written, saying "pages N" first, or ("none") as it is
// about to write the first page: its journal whole, the file untouched.
int killed(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    db::Connection conn;
    conn.setDatabase(QString::fromLocal8Bit(argv[2]), kKey);
    for (int n = 1; n <= 3; ++n) {
        db::Transaction tx(conn);
        addRows(conn, n);
        tx.commit();
        say("saved " + QByteArray::number(n));
    }
    const QByteArray database(argv[2]), at(argv[3]);
    if (::stat(database.constData(), &g_database) != 0 || ::stat((database + "-journal").constData(), &g_journal) != 0)
        return 3;
    g_killAfter = at == "last" ? 0 : at == "none" ? -1 : at.toInt();
    killInCommit();
    db::Transaction tx(conn);
    conn.exec(QStringLiteral("UPDATE SW_CL SET Remark = replace(Remark, 'x', 'y') WHERE theName LIKE 'save %'"));
    addRows(conn, 4);
    say("committing");
    char line[8];
    if (!std::fgets(line, sizeof line, stdin))
        return 3;
    g_armed = true;
    tx.commit();
    say("not killed");
    return 4;
}

// --moving <database>: a copy that saves once ("saved"), waits for a line,
// begins a save and says "inside", waits for a line, commits, then tries
// one more save; it says of each save "committed" or the box's words.
int moving(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    db::Connection conn;
    conn.setDatabase(QString::fromLocal8Bit(argv[2]), kKey);
    const auto insert = [&](const char *name) {
        conn.exec(QStringLiteral("INSERT INTO SW_SP (theName, Remark) VALUES (?, '')"), {QString::fromLatin1(name)});
    };
    {
        db::Transaction tx(conn);
        insert("before");
        tx.commit();
    }
    say("saved");
    char line[8];
    if (!std::fgets(line, sizeof line, stdin))
        return 3;
    try {
        db::Transaction tx(conn);
        insert("inside");
        say("inside");
        if (!std::fgets(line, sizeof line, stdin))
            return 3;
        tx.commit();
        say("committed");
    } catch (const db::Error &e) {
        say(shell::errorText(e).toUtf8());
    }
    try {
        db::Transaction tx(conn);
        insert("after");
        tx.commit();
        say("committed");
    } catch (const db::Error &e) {
        say(shell::errorText(e).toUtf8());
    }
    return 0;
}

// The first bytes of a file; empty when it cannot be read.
QByteArray head(const QString &path, int bytes = 8)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(bytes) : QByteArray();
}

QByteArray wholeFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString folderOf(const QString &database)
{
    return QFileInfo(database).absolutePath().chopped(QStringLiteral("/Data").size());
}

bool hardLink(const QString &from, const QString &to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// A program folder used before: its own database file, and beside it the
// journal (zeroed: kept for good between saves) and the turn file its
// saves left there.
class EarlierFolder {
public:
    explicit EarlierFolder(const QString &source)
    {
        if (!QDir(m_dir.path()).mkdir(QStringLiteral("Data")) || !QFile::copy(source, database()))
            return;
        db::Connection c;
        c.setDatabase(database(), kKey);
        db::Transaction tx(c);
        c.exec(QStringLiteral("INSERT INTO SW_SP (theName, Remark) VALUES ('earlier', '')"));
        tx.commit();
        c.close();
        m_made = head(database() + QStringLiteral("-journal")) == QByteArray(8, '\0')
                 && QFileInfo::exists(database() + QStringLiteral("-turn"));
    }
    bool made() const { return m_made; }
    QString database() const { return m_dir.filePath(QStringLiteral("Data/db.edb")); }
    // Its db.edb replaced by a hard link to `working`.
    bool linkTo(const QString &working) { return QFile::remove(database()) && hardLink(working, database()); }

private:
    QTemporaryDir m_dir;
    bool m_made = false;
};

// What a start of the program showed: whether it started (up to its login
// dialog), and the text of its one error box when it did not.
struct Start {
    bool started = false;
    QString box;
    QString fault;   // more or other boxes than that
};

// The program started in the folder of `database` as a clerk starts it,
// its boxes real, each dismissed by its key.
Start startOn(testkit::Env &env, const QString &database)
{
    const QByteArray home = qgetenv("TOVANEL_HOME");
    qputenv("TOVANEL_HOME", folderOf(database).toUtf8());
    env.messages.clear();
    rt = RunTime{};
    Start s;
    int dismissed = 0;
    {
        testkit::RealBoxes boxes(env.messages);
        shell::Shell shell;
        s.started = shell.start();
        dismissed = boxes.dismissed;
    }
    qputenv("TOVANEL_HOME", home);
    const int expected = s.started ? 0 : 1;
    if (env.messages.boxes.size() != expected || dismissed != expected
        || (!s.started && env.messages.boxes.first().kind != ui::BoxKind::Error))
        s.fault = QStringLiteral("%1 boxes, %2 dismissed: %3")
                      .arg(env.messages.boxes.size())
                      .arg(dismissed)
                      .arg(env.messages.texts().join(QLatin1Char('\n')));
    else if (!s.started)
        s.box = env.messages.last();
    return s;
}

// What a box of a file of two names says to do, read from its words: the
// name to keep (the one it names, else the name it was opened through),
// and the names to delete (those it lists, and the name it was opened
// through when another is to be kept). Nothing to keep when it says to
// delete no name yet.
struct Advice {
    QString keep;
    QStringList remove;
};

Advice adviceOf(const QString &box, const QString &openedThrough)
{
    Advice a;
    static const QRegularExpression keepOther(QStringLiteral("请保留“([^”]+)”"));
    static const QRegularExpression others(QStringLiteral("其他名字：((?:“[^”]+”、?)+)"));
    static const QRegularExpression quoted(QStringLiteral("“([^”]+)”"));
    if (box.contains(QStringLiteral("请先不要删除任何名字")) || box.contains(QStringLiteral("请不要删除任何名字")))
        return a;
    if (const auto m = keepOther.match(box); m.hasMatch()) {
        a.keep = QDir::fromNativeSeparators(m.captured(1));
        a.remove << openedThrough;
    } else if (box.contains(QStringLiteral("请保留这个名字")) || box.contains(QStringLiteral("可以保留其中任意一个"))) {
        a.keep = openedThrough;
    }
    if (const auto m = others.match(box); m.hasMatch())
        for (auto it = quoted.globalMatch(m.captured(1)); it.hasNext();)
            a.remove << QDir::fromNativeSeparators(it.next().captured(1));
    a.remove.removeAll(a.keep);
    return a;
}

// Every row of a statement through `conn`, its cells joined with "|".
QStringList rowsOf(db::Connection &conn, const QString &sql)
{
    db::Query q(conn);
    q.open(sql);
    QStringList rows;
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < q.columnCount(); ++c)
            cells << q.text(r, c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// What the file at `database` holds of the killed copy's saves: the
// engine's check of the whole file, then each save as its name, its rows,
// and those of them as that save wrote them. The refusal when the file
// cannot be read.
QStringList savesIn(const QString &database)
{
    db::Connection conn;
    conn.setDatabase(database, kKey);
    try {
        QStringList found = rowsOf(conn, QStringLiteral("PRAGMA integrity_check"));
        found << rowsOf(conn, QStringLiteral("SELECT theName, COUNT(*), "
                                             "SUM(Remark LIKE theName || '/%/' || replace(hex(zeroblob(18)), '0', 'x')) "
                                             "FROM SW_CL WHERE theName LIKE 'save %' GROUP BY theName ORDER BY theName"));
        return found;
    } catch (const db::Error &e) {
        return {shell::errorText(e)};
    }
}

// A copy (this test program with --killed) on `database`, killed inside
// its fourth save's commit at `at`: what it said, and whether it was
// killed there. `meanwhile` runs while it waits to commit.
bool killedCopy(const QString &database, const QString &at, QByteArray *said,
                const std::function<bool()> &meanwhile = {})
{
    QProcess copy;
    copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--killed"), database, at});
    while (!said->contains("committing") && copy.state() != QProcess::NotRunning && copy.waitForReadyRead(testkit::kWaitMs))
        *said += copy.readAllStandardOutput();
    if (!said->contains("saved 3\ncommitting") || (meanwhile && !meanwhile()))
        return false;
    copy.write("\n");
    if (!copy.waitForFinished(testkit::kWaitMs))
        return false;
    *said += copy.readAllStandardOutput();
    return !said->contains("not killed") && copy.exitStatus() == QProcess::CrashExit;
}

// Saves `n` of SW_SP through a connection of its own on `database`.
void saveItems(const QString &database, const QStringList &names)
{
    db::Connection c;
    c.setDatabase(database, kKey);
    for (const QString &n : names) {
        db::Transaction tx(c);
        c.exec(QStringLiteral("INSERT INTO SW_SP (theName, Remark) VALUES (?, '')"), {n});
        tx.commit();
    }
}

const QStringList kSavesDone{QStringLiteral("ok"), QStringLiteral("save 1|600|600"), QStringLiteral("save 2|600|600"),
                             QStringLiteral("save 3|600|600")};

} // namespace

class TestFileNames : public QObject {
    Q_OBJECT
    QTemporaryDir m_runtime;

private slots:
    void initTestCase()
    {
        // The single-instance guard of the starts lives in the runtime
        // folder: apart from any copy of the program on this desktop.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    }
    void unfinishedSaveBesideOneName_data();
    void unfinishedSaveBesideOneName();
    void noUnfinishedSave();
    void ownJournalTakenBack_data();
    void ownJournalTakenBack();
    void otherFileJournal_data();
    void otherFileJournal();
    void spellingsOfOneEntry();
    void secondNameFound_data();
    void secondNameFound();
    void fileMovedUnderCopy_data();
    void fileMovedUnderCopy();
};

void TestFileNames::unfinishedSaveBesideOneName_data()
{
    QTest::addColumn<QString>("killedAt");       // the page write of the commit, or "last"
    QTest::addColumn<QStringList>("openedOn");   // the names the program is started on, in turn
    const QStringList orders[] = {{QStringLiteral("earlier")},
                                  {QStringLiteral("earlier"), QStringLiteral("working")},
                                  {QStringLiteral("working"), QStringLiteral("earlier")}};
    for (const char *at : {"1", "30", "last"})
        for (const QStringList &order : orders)
            QTest::addRow("killed after page write %s, started on %s", at, qPrintable(order.join(QStringLiteral(", "))))
                << QString::fromLatin1(at) << order;
    QTest::newRow("killed after page write 1, its journal beside both names") << QStringLiteral("1")
                                                                             << QStringList{QStringLiteral("both")};
}

// The copy is killed after the first page write of its commit, after one
// in the middle, and after the last: opened through the earlier folder's
// name first, the file is not read and the box names the working name,
// whole, as the one to keep; opened through the working name, the save is
// taken back and the box says to keep this name; opened then through the
// earlier folder's name, no name holds an unfinished save and either may
// be kept. The advice of the last box shown is followed.
void TestFileNames::unfinishedSaveBesideOneName()
{
    QFETCH(QString, killedAt);
    QFETCH(QStringList, openedOn);
    testkit::Env env;
    const QString working = dm::databasePath(env.home());
    env.conn().close();
    EarlierFolder earlierFolder(working);
    QVERIFY(earlierFolder.made());
    const QString earlier = earlierFolder.database();

    QProcess copy;
    copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--killed"), working, killedAt});
    QByteArray said;
    while (!said.contains("committing") && copy.state() != QProcess::NotRunning && copy.waitForReadyRead(testkit::kWaitMs))
        said += copy.readAllStandardOutput();
    QVERIFY2(said.contains("saved 3\ncommitting"), said.constData());
    // The earlier folder's db.edb becomes a second name of the file while
    // the copy is at work on its save, which it then commits.
    QVERIFY(earlierFolder.linkTo(working));
    copy.write("\n");
    QVERIFY(copy.waitForFinished(testkit::kWaitMs));
    said += copy.readAllStandardOutput();
    QVERIFY2(!said.contains("not killed"), said.constData());
    QCOMPARE(copy.exitStatus(), QProcess::CrashExit);
    if (killedAt == QLatin1String("last")) {
        // Every page written: the page write in the middle is well inside.
        const qint64 pages = said.mid(said.indexOf("pages ") + 6).trimmed().toLongLong();
        qInfo("the commit wrote %lld pages", pages);
        QVERIFY2(pages > 60, said.constData());
    }
    QCOMPARE(head(working + QStringLiteral("-journal")), kJournalMagic);
    QCOMPARE(head(earlier + QStringLiteral("-journal")), QByteArray(8, '\0'));
    const QByteArray killedFile = wholeFile(working);

    if (openedOn == QStringList{QStringLiteral("both")}) {
        // The file's own journal beside both names: neither is taken back,
        // the file and the journals stay as they are, no name is to be
        // deleted.
        QVERIFY(!startOn(env, earlier).started);   // known on the file since
        QCOMPARE(wholeFile(working), killedFile);
        QVERIFY(QFile::remove(earlier + QStringLiteral("-journal")));
        QVERIFY(QFile::copy(working + QStringLiteral("-journal"), earlier + QStringLiteral("-journal")));
        const QByteArray journal = wholeFile(working + QStringLiteral("-journal"));
        for (const QString &name : {working, earlier}) {
            const Start s = startOn(env, name);
            QVERIFY2(s.fault.isEmpty()
                         && s.box.contains(QStringLiteral("几个名字旁边都有上次没有完成的保存（“%1”、“%2”），无法判断哪一个属于这个文件")
                                               .arg(QDir::toNativeSeparators(name),
                                                    QDir::toNativeSeparators(name == working ? earlier : working)))
                         && s.box.contains(QStringLiteral("请不要删除任何名字")),
                     qPrintable(s.fault + s.box));
            QVERIFY(adviceOf(s.box, name).keep.isEmpty());
            QCOMPARE(wholeFile(working), killedFile);
            QCOMPARE(wholeFile(working + QStringLiteral("-journal")), journal);
            QCOMPARE(wholeFile(earlier + QStringLiteral("-journal")), journal);
        }
        return;
    }

    const QString workingShown = QDir::toNativeSeparators(working), earlierShown = QDir::toNativeSeparators(earlier);
    const QString twoNames = QStringLiteral("还有别的名字（硬链接，共 2 个名字）");
    const QString takenBack = QStringLiteral("上次没有完成的保存已经通过这个名字撤销");
    Advice advice;
    for (const QString &on : std::as_const(openedOn)) {
        const QString name = on == QLatin1String("working") ? working : earlier;
        const Start s = startOn(env, name);
        QVERIFY2(s.fault.isEmpty(), qPrintable(s.fault));
        QVERIFY2(!s.started && s.box.startsWith(QStringLiteral("无法打开数据库“%1”：数据库文件“%1”%2")
                                                    .arg(QDir::toNativeSeparators(name), twoNames)),
                 qPrintable(s.box));
        const bool workingTakenBack = head(working + QStringLiteral("-journal")) != kJournalMagic;
        if (name == earlier && !workingTakenBack) {
            // Not read at all: the unfinished save is still there to take back.
            QVERIFY2(s.box.contains(QStringLiteral("上次没有完成的保存在另一个名字“%1”旁边的 db.edb-journal 里，"
                                                   "只能通过那个名字撤销").arg(workingShown))
                         && s.box.contains(QStringLiteral("请保留“%1”，在通过它打开这个文件之前不要删除它").arg(workingShown))
                         && !s.box.contains(takenBack),
                     qPrintable(s.box));
            QCOMPARE(wholeFile(working), killedFile);
        } else if (name == working) {
            QVERIFY(workingTakenBack);
            QVERIFY2(s.box.contains(takenBack) && s.box.contains(QStringLiteral("请保留这个名字")), qPrintable(s.box));
            // The earlier name is known once the program was started on it.
            const QString other = openedOn.first() == QLatin1String("earlier")
                                      ? QStringLiteral("其他名字：“%1”").arg(earlierShown)
                                      : QStringLiteral("另外 1 个名字不知道在哪里");
            QVERIFY2(s.box.contains(other), qPrintable(s.box));
        } else {
            QVERIFY2(s.box.contains(QStringLiteral("这些名字旁边都没有这个文件上次没有完成的保存"))
                         && s.box.contains(QStringLiteral("其他名字：“%1”").arg(workingShown))
                         && s.box.contains(QStringLiteral("请保留这个名字")),
                     qPrintable(s.box));
        }
        advice = adviceOf(s.box, name);
    }
    // The clerk does as the last box says.
    const QString expectedKeep = openedOn.last() == QLatin1String("working") || openedOn.size() == 1 ? working : earlier;
    QCOMPARE(advice.keep, expectedKeep);
    QCOMPARE(advice.remove, QStringList{expectedKeep == working ? earlier : working});
    QVERIFY(QFile::remove(advice.remove.first()));
    const Start kept = startOn(env, advice.keep);
    QVERIFY2(kept.fault.isEmpty() && kept.started, qPrintable(kept.fault + kept.box));
    QCOMPARE(savesIn(advice.keep), kSavesDone);
}

// No name holds an unfinished save. A copy at work when the earlier
// folder's name is linked to its file saves nothing while it lasts; a name
// the file was never opened through is not known, and the box says to
// start the program once in another program folder whose name it may be,
// else to keep the name opened; once each is known, the box through
// either says to keep that one.
void TestFileNames::noUnfinishedSave()
{
    testkit::Env env;
    const QString working = dm::databasePath(env.home());
    EarlierFolder earlierFolder(working);
    QVERIFY(earlierFolder.made());
    const QString earlier = earlierFolder.database();
    const QString workingShown = QDir::toNativeSeparators(working), earlierShown = QDir::toNativeSeparators(earlier);
    auto save = [&](const QString &what) {
        return dm::runAction(nullptr, [&] {
            dm::myESQL(env.conn(), QStringLiteral("INSERT INTO SW_SP (theName, Remark) VALUES (?, '')"), {what});
        });
    };
    QVERIFY(save(QStringLiteral("done")));

    // The copy at work: its next save is refused, nothing of it kept.
    QVERIFY(earlierFolder.linkTo(working));
    env.messages.clear();
    QVERIFY(!save(QStringLiteral("refused")));
    const QString unknown =
        QStringLiteral("这个名字旁边没有这个文件上次没有完成的保存。另外 1 个名字不知道在哪里（本软件从没有通过那个名字"
                       "打开过这个文件，或者这个文件所在的文件系统不能记下名字）。不知道在哪里的名字如果是另一个程序文件夹里的 "
                       "Data%1db.edb，上次没有完成的保存可能在它旁边：请先关闭所有使用这个文件的本软件，在那个程序文件夹里"
                       "启动一次本软件，它会撤销这样的保存并说明要保留那个名字。否则请保留这个名字")
            .arg(QDir::separator());
    QVERIFY2(env.messages.last().startsWith(QStringLiteral("数据库文件“%1”还有别的名字（硬链接，共 2 个名字）").arg(workingShown))
                 && env.messages.last().contains(unknown),
             qPrintable(env.messages.last()));
    // The second name gone, the copy saves again; back, it saves nothing.
    QVERIFY(QFile::remove(earlier));
    QVERIFY(save(QStringLiteral("again")));
    QVERIFY(hardLink(working, earlier));
    QVERIFY(!save(QStringLiteral("refused")));
    env.conn().close();

    // Started on the working name: the other is not known yet.
    Start s = startOn(env, working);
    QVERIFY2(s.fault.isEmpty() && s.box.contains(unknown), qPrintable(s.fault + s.box));
    QCOMPARE(adviceOf(s.box, working).keep, working);
    // On the earlier folder's name, then the working one again: each knows
    // the other, and either may be kept.
    const QString eitherMay = QStringLiteral("这些名字旁边都没有这个文件上次没有完成的保存。其他名字：“%1”。"
                                             "请保留这个名字（本软件通过它打开这个文件）：关闭所有使用这个文件的本软件，"
                                             "删除其他名字后重新打开.");
    s = startOn(env, earlier);
    QVERIFY2(s.fault.isEmpty() && s.box.endsWith(eitherMay.arg(workingShown)), qPrintable(s.fault + s.box));
    s = startOn(env, working);
    QVERIFY2(s.fault.isEmpty() && s.box.endsWith(eitherMay.arg(earlierShown)), qPrintable(s.fault + s.box));

    // The earlier folder's name kept, as its box allows.
    s = startOn(env, earlier);
    const Advice advice = adviceOf(s.box, earlier);
    QCOMPARE(advice.keep, earlier);
    QCOMPARE(advice.remove, QStringList{working});
    QVERIFY(QFile::remove(working));
    s = startOn(env, earlier);
    QVERIFY2(s.fault.isEmpty() && s.started, qPrintable(s.fault + s.box));
    db::Connection kept;
    kept.setDatabase(earlier, kKey);
    QCOMPARE(rowsOf(kept, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
    QCOMPARE(rowsOf(kept, QStringLiteral("SELECT theName FROM SW_SP WHERE theName IN ('done', 'refused', 'earlier')")),
             QStringList{QStringLiteral("done")});
}


void TestFileNames::ownJournalTakenBack_data()
{
    QTest::addColumn<QString>("killedAt");
    for (const char *at : {"none", "1", "last"})
        QTest::newRow(at) << QString::fromLatin1(at);
}

// A copy killed inside its commit before it wrote a page, after its first
// page write (the file's first page, its change counter one up), and
// after its last: the journal beside the file is the file's own, and the
// next start takes it back: every save that said it was done, none of the
// killed one.
void TestFileNames::ownJournalTakenBack()
{
    QFETCH(QString, killedAt);
    testkit::Env env;
    const QString working = dm::databasePath(env.home());
    env.conn().close();
    QByteArray said;
    QVERIFY2(killedCopy(working, killedAt, &said), said.constData());
    QCOMPARE(head(working + QStringLiteral("-journal")), kJournalMagic);
    const Start s = startOn(env, working);
    QVERIFY2(s.fault.isEmpty() && s.started, qPrintable(s.fault + s.box));
    QVERIFY(head(working + QStringLiteral("-journal")) != kJournalMagic);
    QCOMPARE(savesIn(working), kSavesDone);
}

void TestFileNames::otherFileJournal_data()
{
    QTest::addColumn<QString>("killedAt");
    QTest::addColumn<bool>("linked");   // the name made a hard link to the working file, else a copy of it put back
    for (const char *at : {"none", "1"}) {
        QTest::addRow("killed at %s, name linked to the working file", at) << QString::fromLatin1(at) << true;
        QTest::addRow("killed at %s, a copy put back at the name", at) << QString::fromLatin1(at) << false;
    }
}

// An earlier program folder (its file a copy of the working one: the same
// salt) whose copy was killed inside a commit keeps that file's journal
// beside its name; its db.edb is then a hard link to the working file
// (which saved on meanwhile), or a copy of the working file put back over
// it. Started there, the program plays nothing into the file and reads
// nothing of it: the box says the journal is not this file's, and what to
// keep. Followed, the file opens whole with every save it had.
void TestFileNames::otherFileJournal()
{
    QFETCH(QString, killedAt);
    QFETCH(bool, linked);
    testkit::Env env;
    const QString working = dm::databasePath(env.home());
    env.conn().close();
    EarlierFolder earlierFolder(working);
    QVERIFY(earlierFolder.made());
    const QString earlier = earlierFolder.database();
    QByteArray said;
    QVERIFY2(killedCopy(earlier, killedAt, &said), said.constData());
    QCOMPARE(head(earlier + QStringLiteral("-journal")), kJournalMagic);
    saveItems(working, {QStringLiteral("working 1"), QStringLiteral("working 2")});
    if (linked) {
        QVERIFY(earlierFolder.linkTo(working));
    } else {
        QVERIFY(QFile::remove(earlier));
        QVERIFY(QFile::copy(working, earlier));
    }
    const QByteArray file = wholeFile(earlier);
    const QString journal = earlier + QStringLiteral("-journal");
    const QByteArray journalBytes = wholeFile(journal);

    const Start s = startOn(env, earlier);
    QVERIFY2(s.fault.isEmpty() && !s.started, qPrintable(s.fault + s.box));
    QCOMPARE(wholeFile(earlier), file);
    QCOMPARE(wholeFile(journal), journalBytes);
    const QString earlierShown = QDir::toNativeSeparators(earlier), workingShown = QDir::toNativeSeparators(working);
    QString kept;
    if (linked) {
        QVERIFY2(s.box.contains(QStringLiteral("“%1”旁边的日志文件（db.edb-journal）不是这个数据库文件的").arg(earlierShown))
                     && !s.box.contains(QStringLiteral("撤销，"))
                     && s.box.contains(QStringLiteral("请保留“%1”").arg(workingShown)),
                 qPrintable(s.box));
        const Advice advice = adviceOf(s.box, earlier);
        QCOMPARE(advice.keep, working);
        QCOMPARE(advice.remove, QStringList{earlier});
        QVERIFY(QFile::remove(earlier));
        QVERIFY(QFile::remove(journal));
        kept = working;
    } else {
        QCOMPARE(s.box, QStringLiteral("无法打开数据库“%1”：数据库文件旁的日志文件“%1-journal”不是这个数据库文件的：里面是别的文件"
                                       "上次没有完成的保存（例如这个名字原来的文件留下的），或者它是一个链接、不是普通文件。"
                                       "用它撤销会损坏数据库，所以本软件没有撤销它，也没有读取数据库。请关闭所有使用这个文件的本软件，"
                                       "把“%1-journal”移到别的文件夹后重新打开.")
                            .arg(earlierShown));
        QVERIFY(QFile::rename(journal, env.home() + QStringLiteral("moved-journal")));
        kept = earlier;
    }
    const Start again = startOn(env, kept);
    QVERIFY2(again.fault.isEmpty() && again.started, qPrintable(again.fault + again.box));
    QCOMPARE(savesIn(kept), QStringList{QStringLiteral("ok")});
    db::Connection c;
    c.setDatabase(kept, kKey);
    QCOMPARE(rowsOf(c, QStringLiteral("SELECT theName FROM SW_SP WHERE theName LIKE 'working %' OR theName = 'earlier' "
                                      "ORDER BY theName")),
             (QStringList{QStringLiteral("working 1"), QStringLiteral("working 2")}));
}

// Two program folders share one Data folder through links; the file has a
// second name in a backup folder. The two spellings are one name: the box
// through one never names the other as a name to delete (it names the
// backup's name once the file was opened through it), and an unfinished
// save left through one spelling is taken back through the other.
void TestFileNames::spellingsOfOneEntry()
{
    testkit::Env env;
    const QString working = dm::databasePath(env.home());
    env.conn().close();
    QTemporaryDir shared, first, second, backup;
    const QString data = shared.filePath(QStringLiteral("Data"));
    QVERIFY(QDir().rename(env.home() + QStringLiteral("Data"), data));
    QVERIFY(QFile::link(data, first.filePath(QStringLiteral("Data"))));
    QVERIFY(QFile::link(data, second.filePath(QStringLiteral("Data"))));
    const QString one = first.filePath(QStringLiteral("Data/db.edb")), other = second.filePath(QStringLiteral("Data/db.edb"));
    QByteArray said;
    QVERIFY2(killedCopy(other, QStringLiteral("1"), &said), said.constData());
    // As an earlier build recorded them: each spelling on its own.
    const QByteArray both = QFile::encodeName(one) + '\0' + QFile::encodeName(other);
    QCOMPARE(::setxattr(QFile::encodeName(one).constData(), "user.tovanel.names", both.constData(), size_t(both.size()), 0), 0);
    QVERIFY(QDir(backup.path()).mkdir(QStringLiteral("Data")));
    const QString backupName = backup.filePath(QStringLiteral("Data/db.edb"));
    QVERIFY(hardLink(one, backupName));

    Start s = startOn(env, one);
    QVERIFY2(s.fault.isEmpty() && !s.started, qPrintable(s.fault + s.box));
    QVERIFY2(s.box.contains(QStringLiteral("上次没有完成的保存已经通过这个名字撤销"))
                 && s.box.contains(QStringLiteral("另外 1 个名字不知道在哪里（本软件从没有通过那个名字打开过这个文件，"
                                                  "或者这个文件所在的文件系统不能记下名字）"))
                 && !s.box.contains(QDir::toNativeSeparators(other)) && !s.box.contains(QStringLiteral("从备份恢复")),
             qPrintable(s.box));
    QCOMPARE(adviceOf(s.box, one).keep, one);
    // Through the backup's name, then the other spelling: the box names the
    // backup's name, never the entry the program works through.
    s = startOn(env, backupName);
    QVERIFY(!s.started);
    s = startOn(env, other);
    QVERIFY2(s.fault.isEmpty() && !s.started && s.box.contains(QStringLiteral("其他名字：“%1”").arg(QDir::toNativeSeparators(backupName)))
                 && !s.box.contains(QDir::toNativeSeparators(one)),
             qPrintable(s.fault + s.box));
    const Advice advice = adviceOf(s.box, other);
    QCOMPARE(advice.keep, other);
    QCOMPARE(advice.remove, QStringList{backupName});
    QVERIFY(QFile::remove(backupName));
    s = startOn(env, one);
    QVERIFY2(s.fault.isEmpty() && s.started, qPrintable(s.fault + s.box));
    QCOMPARE(savesIn(other), kSavesDone);
}

void TestFileNames::secondNameFound_data()
{
    QTest::addColumn<bool>("sameFolder");
    QTest::addColumn<QByteArray>("part");   // the second name in Data, as bytes
    QTest::addColumn<QString>("shown");     // ... as the box shows it
    QTest::newRow("a second name in Data") << true << QByteArray("other.edb") << QStringLiteral("other.edb");
    QTest::newRow("a second name in Data, bytes no UTF-8") << true << QByteArray("P\xff" "3.edb")
                                                           << QStringLiteral("P\\xFF3.edb");
    QTest::newRow("a recorded name no longer the file") << false << QByteArray() << QString();
}

// A second name in Data/ is found without the file ever being opened
// through it: the box names it as the one to delete (bytes that are no
// UTF-8 as \xNN), and the name the program opens as the one to keep. A name recorded once that is no
// longer the file (its link deleted; the file has another name now,
// never opened through) is named no more: the box says one name is not
// known.
void TestFileNames::secondNameFound()
{
    QFETCH(bool, sameFolder);
    QFETCH(QByteArray, part);
    QFETCH(QString, shown);
    testkit::Env env;
    const QString working = dm::databasePath(env.home());
    env.conn().close();
    QTemporaryDir elsewhere;
    QString second;
    const QByteArray secondBytes = QFile::encodeName(env.home()) + "Data/" + part;
    std::unique_ptr<EarlierFolder> earlierFolder;
    if (sameFolder) {
        second = env.home() + QStringLiteral("Data/") + shown;
        QCOMPARE(::link(QFile::encodeName(working).constData(), secondBytes.constData()), 0);
    } else {
        earlierFolder = std::make_unique<EarlierFolder>(working);
        QVERIFY(earlierFolder->made());
        QVERIFY(earlierFolder->linkTo(working));
        QVERIFY(!startOn(env, earlierFolder->database()).started);   // recorded
        QVERIFY(QFile::remove(earlierFolder->database()));
        QVERIFY(hardLink(working, elsewhere.filePath(QStringLiteral("db.edb"))));
        second = earlierFolder->database();
    }
    const Start s = startOn(env, working);
    QVERIFY2(s.fault.isEmpty() && !s.started, qPrintable(s.fault + s.box));
    const QString secondShown = QDir::toNativeSeparators(second);
    if (sameFolder) {
        QVERIFY2(s.box.endsWith(QStringLiteral("这些名字旁边都没有这个文件上次没有完成的保存。其他名字：“%1”。"
                                               "请保留这个名字（本软件通过它打开这个文件）：关闭所有使用这个文件的本软件，"
                                               "删除其他名字后重新打开.")
                                    .arg(secondShown)),
                 qPrintable(s.box));
        const Advice advice = adviceOf(s.box, working);
        QCOMPARE(advice.keep, working);
        QCOMPARE(advice.remove, QStringList{second});
        QCOMPARE(::unlink(secondBytes.constData()), 0);
        const Start again = startOn(env, working);
        QVERIFY2(again.fault.isEmpty() && again.started, qPrintable(again.fault + again.box));
    } else {
        QVERIFY2(!s.box.contains(secondShown) && s.box.contains(QStringLiteral("另外 1 个名字不知道在哪里"))
                     && s.box.contains(QStringLiteral("find / -xdev -samefile “%1”").arg(QDir::toNativeSeparators(working))),
                 qPrintable(s.box));
    }
}


void TestFileNames::fileMovedUnderCopy_data()
{
    QTest::addColumn<QString>("how");
    for (const char *how : {"moved, a link left at its name", "another file put at its name", "removed"})
        QTest::newRow(how) << QString::fromLatin1(how);
}

// While a copy is inside a save, its file is moved to another folder and a
// symbolic link left at its name (or another file put there, or nothing):
// the copy commits nothing and saves nothing more, with the moved-file
// box; the file, opened through its name now, is whole without them.
void TestFileNames::fileMovedUnderCopy()
{
    QFETCH(QString, how);
    testkit::Env env;
    const QString working = dm::databasePath(env.home());
    env.conn().close();
    testkit::OtherRun copy({QStringLiteral("--moving"), working}, "saved", false);
    QVERIFY(copy.ready());
    copy.p.write("\n");
    QByteArray said;
    while (!said.contains("inside") && copy.p.waitForReadyRead(testkit::kWaitMs))
        said += copy.p.readAllStandardOutput();
    QVERIFY2(said.contains("inside"), said.constData());
    QTemporaryDir elsewhere;
    const QString moved = elsewhere.filePath(QStringLiteral("db.edb"));
    QVERIFY(::rename(QFile::encodeName(working).constData(), QFile::encodeName(moved).constData()) == 0);
    if (how.startsWith(QLatin1String("moved")))
        QVERIFY(QFile::link(moved, working));
    else if (how.startsWith(QLatin1String("another")))
        QVERIFY(QFile::copy(moved, working));
    copy.p.write("\n");
    const QList<QByteArray> words = copy.said();
    const QByteArray replaced = shell::kFileReplaced.toUtf8();
    QCOMPARE(words, (QList<QByteArray>{"saved", replaced, replaced}));
    db::Connection c;
    c.setDatabase(moved, kKey);
    QCOMPARE(rowsOf(c, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
    QCOMPARE(rowsOf(c, QStringLiteral("SELECT theName FROM SW_SP WHERE theName IN ('before', 'inside', 'after')")),
             QStringList{QStringLiteral("before")});
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--killed") == 0)
        return killed(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--moving") == 0)
        return moving(argc, argv);
    QApplication app(argc, argv);
    TestFileNames test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filenames.moc"
