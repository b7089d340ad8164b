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
// The copy is this test program again with "--killed", killed by itself
// at a chosen write of its commit (through the system calls the engine's
// own layer makes). Each start is the program's own (shell::Shell) in the
// folder of a name, its box real and dismissed by a key.
#include "shell/datamodule/statements.h"
#include "shell/dbmessages.h"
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

#include <sys/stat.h>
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

// --killed <database> <write>|last: a copy that makes three saves of 600
// rows each, saying "saved N" as each is done; then a fourth that changes
// every row of the three and adds 600 more, says "committing", waits for
// a line on its input, and is killed inside its commit, right after the
// page write of the file that <write> counts, or ("last") once every page
// is written, saying "pages N" first.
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
    g_killAfter = at == "last" ? 0 : at.toInt();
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

// The first bytes of a file; empty when it cannot be read.
QByteArray head(const QString &path, int bytes = 8)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(bytes) : QByteArray();
}

bool writeHead(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.write(bytes) == bytes.size();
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
            QVERIFY2(s.box.contains(QStringLiteral("这些名字旁边都没有上次没有完成的保存，可以保留其中任意一个"))
                         && s.box.contains(QStringLiteral("其他名字：“%1”").arg(workingShown)),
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
// folder's name is linked to its file writes nothing more; a name the
// file was never opened through is not known, and the box says to delete
// no name but to open the file once through each; then either may be
// kept. Where both names hold an unfinished save, neither is taken back
// and the file is left as it is.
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
    const QString unknown = QStringLiteral("这个名字旁边没有上次没有完成的保存。另外 1 个名字不知道在哪里（本软件从没有通过那个名字"
                                           "打开过这个文件，或者这个文件所在的文件系统不能记下名字），上次没有完成的保存可能在那个名字旁边。"
                                           "请先不要删除任何名字：通过每个名字各打开一次");
    QVERIFY2(env.messages.last().startsWith(QStringLiteral("数据库文件“%1”还有别的名字（硬链接，共 2 个名字）").arg(workingShown))
                 && env.messages.last().contains(unknown),
             qPrintable(env.messages.last()));
    env.conn().close();

    // Started on the working name: the other is not known yet.
    Start s = startOn(env, working);
    QVERIFY2(s.fault.isEmpty() && s.box.contains(unknown), qPrintable(s.fault + s.box));
    QVERIFY(adviceOf(s.box, working).keep.isEmpty());
    // On the earlier folder's name, then the working one again: each knows
    // the other, and either may be kept.
    const QString eitherMay = QStringLiteral("这些名字旁边都没有上次没有完成的保存，可以保留其中任意一个。其他名字：“%1”。"
                                             "请关闭所有使用这个文件的本软件，删除其他名字后通过保留的名字重新打开.");
    s = startOn(env, earlier);
    QVERIFY2(s.fault.isEmpty() && s.box.endsWith(eitherMay.arg(workingShown)), qPrintable(s.fault + s.box));
    s = startOn(env, working);
    QVERIFY2(s.fault.isEmpty() && s.box.endsWith(eitherMay.arg(earlierShown)), qPrintable(s.fault + s.box));

    // Both journals made to hold a save: neither is taken back, the file
    // and its journals stay as they are, and no name is to be deleted.
    const QString journals[] = {working + QStringLiteral("-journal"), earlier + QStringLiteral("-journal")};
    for (const QString &j : journals)
        QVERIFY(writeHead(j, kJournalMagic));
    const QByteArray file = wholeFile(working);
    for (const QString &name : {working, earlier}) {
        s = startOn(env, name);
        QVERIFY2(s.fault.isEmpty()
                     && s.box.contains(QStringLiteral("几个名字旁边都有上次没有完成的保存（“%1”、“%2”），无法判断哪一个属于这个文件")
                                           .arg(QDir::toNativeSeparators(name),
                                                QDir::toNativeSeparators(name == working ? earlier : working)))
                     && s.box.contains(QStringLiteral("请不要删除任何名字")),
                 qPrintable(s.fault + s.box));
        QVERIFY(adviceOf(s.box, name).keep.isEmpty());
        QCOMPARE(wholeFile(working), file);
        for (const QString &j : journals)
            QCOMPARE(head(j), kJournalMagic);
    }
    for (const QString &j : journals)
        QVERIFY(writeHead(j, QByteArray(8, '\0')));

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

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--killed") == 0)
        return killed(argc, argv);
    QApplication app(argc, argv);
    TestFileNames test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filenames.moc"
