// The runs of the period reports' windows and the rows left over: a window's
// run is never taken for left over while the window lives, whatever is done
// to the file "<database>-runs" of earlier builds beside the database, and
// the rows of copies killed with a report open or while a report writes are
// taken out by another copy's next report; where no lock of the folder can
// hold runs, and for the runs of earlier builds, once no other copy is on
// the file; a report whose rows were taken out is never exported without
// them (other runs of this program: --window, --writing).
#include "documents/effects.h"
#include "reports/periodwindow.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"
#include "shell/dbmessages.h"
#include "shell/runtime.h"
#include "tests/fakecallers.h"
#include "tests/otherrun.h"
#include "tests/testkit.h"
#include "tests/periodkit.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

class TestPeriodHolds : public QObject {
    Q_OBJECT
private slots:
    void fileRemovedOrReplaced_data();
    void fileRemovedOrReplaced();
    void fileOfAnotherKind_data();
    void fileOfAnotherKind();
    void runsNoLockHolds_data();
    void runsNoLockHolds();
    void exportOfRowsTakenOut_data();
    void exportOfRowsTakenOut();
    void fileMovedUnderWindow_data();
    void fileMovedUnderWindow();
    void aloneNotTold();
};

namespace {

using period::Kind;

// Live sales of one line each, saved in one transaction.
void seedSales(testkit::Env &env, const QList<std::pair<QString, double>> &sales)
{
    const qint64 product = env.addItem("USP", "SP000001", "书桌", 1);
    const qint64 partner = env.addPartner("星辰商贸");
    db::Transaction tx(env.conn());
    for (const auto &[date, count] : sales) {
        docs::NewDocument d;
        d.type = reg::byCode(QStringLiteral("XS"));
        d.header = {{"myDate", date}, {"UID", partner}, {"theCK", "商品仓库"}, {"theJSR", "店小二"},
                    {"theCount", count}, {"theMoney", count * 5}, {"theSJ", 0}, {"theMW", "掌柜"},
                    {"theMT", "现金"}, {"Remark", ""}};
        d.lines[0] = {{product, 5.0, count, count * 5}};
        docs::save(frmDM->ADOConnection1, d);
    }
    tx.commit();
}

// Rows of a run as an earlier build, or a program other than this one, left
// them: `n` periods of zeros.
void plantRun(testkit::Env &env, qint64 run, int n)
{
    for (int i = 0; i < n; ++i)
        env.conn().exec("INSERT INTO UBB (theRun, myDate) VALUES (?, ?)", {run, QString::number(2000 + i)});
}

void say(const char *word)
{
    std::puts(word);
    std::fflush(stdout);
}

// A copy of the program run by the test program on the folder's database:
// its data module, its boxes recorded.
struct Copy {
    Copy(const char *home, bool unheld)
    {
        qputenv("TOVANEL_HOME", home);
        ui::setMessageSink(&boxes);
        dm = std::make_unique<TfrmDM>();
        frmDM = dm.get();
        shell::initRunTime(dm::programFolder());
        rt.theWorkDate = QStringLiteral("2024-03-31");
        period::setFolderHolds(!unheld);
    }
    testkit::MessageRecorder boxes;
    std::unique_ptr<TfrmDM> dm;
};

// --window <program folder> day|month|year [unheld]: another copy of the
// program with a report of that kind open on its default range, its run
// shown ("shown"), then its look for rows left over done ("clean"; "failed"
// for a box or nothing shown), its events handled until it is killed.
// "unheld": a copy whose database folder cannot hold runs.
int windowCopy(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    QApplication application(argc, argv);
    Copy copy(argv[2], argc > 4 && qstrcmp(argv[4], "unheld") == 0);
    const Kind kind = qstrcmp(argv[3], "day") == 0 ? Kind::Day : qstrcmp(argv[3], "year") == 0 ? Kind::Year : Kind::Month;
    const auto w = window(kind);
    w->BitBtn1Click();
    const bool shown = copy.boxes.boxes.isEmpty() && w->rows()->rowCount() > 0;
    say(shown ? "shown" : "failed");
    if (!shown)
        return 3;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (period::RunCleaner::of(*copy.dm).pending())
            return;
        look.stop();
        say(copy.boxes.boxes.isEmpty() ? "clean" : "failed");
    });
    look.start(10);
    return application.exec();
}

// --writing <program folder> [unheld]: another copy whose 日报表 of two
// years stops itself (SIGSTOP) as its rows' second part is about to go in,
// the first five hundred in, to be killed there.
int writingCopy(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    QApplication application(argc, argv);
    Copy copy(argv[2], argc > 3 && qstrcmp(argv[3], "unheld") == 0);
    TfrmBB_D w;
    w.DateTimePicker1->setDate(QDate(2022, 4, 1));
    static int parts = 0;
    sqlite3_trace_v2(
        copy.dm->ADOConnection1.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void *, void *, void *sql) {
            if (qstrncmp(static_cast<const char *>(sql), "WITH RECURSIVE p", 16) == 0 && ++parts == 2) {
                say("writing");
                std::raise(SIGSTOP);
            }
            return 0;
        },
        nullptr);
    w.BitBtn1Click();
    return 3;   // killed before
}

// One of those runs on the test's program folder ("--window day" and the
// like), ready once it shows its run and has looked for rows left over,
// or once it has stopped while it writes.
std::unique_ptr<testkit::OtherRun> otherRun(testkit::Env &env, const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '));
    const bool writing = words.first() == QLatin1String("--writing");
    return std::make_unique<testkit::OtherRun>(QStringList{words.first(), env.home()} + words.mid(1),
                                               writing ? "writing" : "clean", writing);
}

// The runs in UBB that are not in `known`.
QList<qint64> newRuns(testkit::Env &env, const QList<qint64> &known)
{
    QList<qint64> now = runsInUbb(env);
    for (qint64 r : known)
        now.removeOne(r);
    return now;
}

// Starts a copy ("--window day" and the like) and adds the run it made to
// `runs`; its run's key, 0 when it showed none.
qint64 started(testkit::Env &env, const QString &line, QList<qint64> &runs,
               std::vector<std::unique_ptr<testkit::OtherRun>> &copies)
{
    copies.push_back(otherRun(env, line));
    const QList<qint64> made = newRuns(env, runs);
    runs << made;
    return copies.back()->ready() && made.size() == 1 ? made.first() : 0;
}

void kill(testkit::OtherRun &copy)
{
    ::kill(pid_t(copy.p.processId()), SIGKILL);
    copy.p.waitForFinished();
}

// The months 2049-12 back to 2000-01, as the grid and the export list them.
QStringList months()
{
    QStringList months;
    for (QDate d(2049, 12, 1); d.year() >= 2000; d = d.addMonths(-1))
        months << d.toString(QStringLiteral("yyyy-MM"));
    return months;
}

// "key=XS3" of every grid row, read page by page.
QStringList grid(const period::ReportWindow &w)
{
    QStringList out;
    for (int r = 0; r < w.rows()->rowCount(); ++r)
        out << w.rows()->text(r, "myDate") + "=" + w.rows()->text(r, "XS3");
    return out;
}

// The same of an exported sheet (XS3 in column AH), and its 合计.
QStringList sheet(const xlsx::Sheet &s)
{
    QStringList out;
    for (int r = 2; r < s.lastRow; ++r)
        out << s.text(r, 1) + "=" + s.text(r, 33);
    return out << s.text(s.lastRow, 0) + "=" + s.text(s.lastRow, 33);
}

QStringList expected()
{
    QStringList rows;
    for (const QString &m : months())
        rows << m + "=" + (m == "2024-03" ? "10" : m == "2000-01" ? "15" : "0");
    return rows << "合计=25";
}

// A 月报表 of fifty years (600 months, pages of the grid and of the export
// over them) open in this copy; the file db.edb-runs, as an earlier build
// left it, is removed, replaced or made a link, a folder or a fifo (`how`)
// while another copy runs a 日报表, which is killed as its rows go in; then
// another copy's 年报表: the rows of the killed copy are gone, and the open
// window's grid and export are whole. Nothing is made or written where the
// file's place points, and no box shows. (A copy killed with its report
// shown: runsNoLockHolds.)
void openWindowKeepsItsRows(const QString &how)
{
    testkit::Env env("2024-03-31");
    seedSales(env, {{"2024-03-05", 2}, {"2000-01-20", 3}});
    TfrmBB_M w;
    w.DateTimePicker1->setDate(QDate(2000, 1, 1));
    w.DateTimePicker2->setDate(QDate(2049, 12, 31));
    w.BitBtn1Click();
    QCOMPARE(w.rows()->rowCount(), 600);
    QList<qint64> runs{w.runKey()};
    const QString file = env.home() + "Data/db.edb-runs";
    const QString target = env.home() + "elsewhere";
    {
        QFile earlier(file);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
    }
    const auto writing = otherRun(env, "--writing");
    QVERIFY(writing->ready());

    if (how != "replaced")
        QVERIFY(QFile::remove(file));
    if (how == "removed and made again" || how == "replaced") {
        QFile again(how == "replaced" ? file + ".new" : file);
        QVERIFY(again.open(QIODevice::WriteOnly));
        again.write("another", 7);
    }
    if (how == "replaced")
        QVERIFY(::rename(QFile::encodeName(file + ".new").constData(), QFile::encodeName(file).constData()) == 0);
    if (how == "a symbolic link") {
        QFile there(target);
        QVERIFY(there.open(QIODevice::WriteOnly));
        there.write("mine", 4);
    }
    if (how.endsWith("link"))
        QVERIFY(QFile::link(target, file));
    if (how == "a directory")
        QVERIFY(QDir().mkdir(file));
    if (how == "a fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);

    kill(*writing);
    const QList<qint64> dead = newRuns(env, runs);
    runs << dead;
    QCOMPARE(dead.size(), 1);
    QCOMPARE(ubbRows(env, dead.first()), 500);

    const auto year = otherRun(env, "--window year");
    QVERIFY(year->ready());
    QCOMPARE(ubbRows(env, dead.first()), 0);
    QCOMPARE(newRuns(env, runs).size(), 1);   // the 年报表's own
    QCOMPARE(ubbRows(env, w.runKey()), 600);
    QCOMPARE(grid(w), expected().mid(0, 600));
    QDir().mkpath(env.home() + "Export");
    const QString path = env.home() + "Export/months.xlsx";
    QCOMPARE(w.myExcel(path), lists::ExportResult::Written);
    QCOMPARE(sheet(testkit::readBack(path)), expected());

    // What is in the file's place is as it was made.
    const QFileInfo place(file);
    QCOMPARE(place.isSymLink(), how.endsWith("link"));
    QCOMPARE(place.isDir(), how == "a directory");
    if (how == "a symbolic link" || how == "a dangling link") {
        QFile there(target);
        QCOMPARE(there.exists(), how == "a symbolic link");
        if (there.exists()) {
            QVERIFY(there.open(QIODevice::ReadOnly));
            QCOMPARE(there.readAll(), QByteArray("mine"));
        }
    }
    if (how == "a directory")
        QVERIFY(QDir(file).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(file).constData(), &st) == 0 && S_ISFIFO(st.st_mode), how == "a fifo");
    QVERIFY(env.messages.boxes.isEmpty());
}

} // namespace

void TestPeriodHolds::fileRemovedOrReplaced_data()
{
    QTest::addColumn<QString>("how");   // what is done to "<database>-runs"
    for (const char *how : {"removed", "removed and made again", "replaced"})
        QTest::newRow(how) << how;
}

void TestPeriodHolds::fileRemovedOrReplaced()
{
    QFETCH(QString, how);
    openWindowKeepsItsRows(how);
}

void TestPeriodHolds::fileOfAnotherKind_data()
{
    QTest::addColumn<QString>("how");   // what is put in the place of "<database>-runs"
    for (const char *how : {"a symbolic link", "a dangling link", "a directory", "a fifo"})
        QTest::newRow(how) << how;
}

void TestPeriodHolds::fileOfAnotherKind()
{
    QFETCH(QString, how);
    openWindowKeepsItsRows(how);
}

void TestPeriodHolds::runsNoLockHolds_data()
{
    QTest::addColumn<bool>("folderHolds");   // the database's folder holds runs, else no lock does
    QTest::newRow("runs held by the folder") << true;
    QTest::newRow("a folder that cannot hold runs") << false;
}

// Runs no lock holds: those of earlier builds (a key of their range of
// holds, a key of no hold), and, where the folder cannot hold runs, every
// run. A copy killed with its 日报表 shown, then another copy's report:
// while a copy other than the one looking is on the file the runs no lock
// holds stay (the killed copy's run of the folder's holds goes); the first
// report made while no other copy is on the file takes them out, and
// leaves the window's own run.
void TestPeriodHolds::runsNoLockHolds()
{
    QFETCH(bool, folderHolds);
    testkit::Env env("2024-03-31");
    seedSales(env, {{"2024-03-05", 2}});
    period::setFolderHolds(folderHolds);
    const auto restored = qScopeGuard([] { period::setFolderHolds(true); });
    const QString unheld = folderHolds ? "" : " unheld";
    TfrmBB_M w;
    w.BitBtn1Click();
    QCOMPARE(w.rows()->rowCount(), 12);
    QCOMPARE(w.runKey() < 0, folderHolds);
    // This copy's look for rows left over is done; it looks again only at
    // its next report.
    QTRY_VERIFY_WITH_TIMEOUT(!period::RunCleaner::of(env.dm()).pending(), testkit::kWaitMs);
    QList<qint64> runs{w.runKey()};
    std::vector<std::unique_ptr<testkit::OtherRun>> copies;
    const qint64 killed = started(env, "--window day" + unheld, runs, copies);
    QVERIFY(killed != 0);
    kill(*copies.back());
    const qint64 earlierHeld = -(qint64(1) << 62) - 7, earlierFree = 4242;
    plantRun(env, earlierHeld, 3);
    plantRun(env, earlierFree, 2);
    runs << earlierHeld << earlierFree;
    const qint64 live = started(env, "--window month" + unheld, runs, copies);
    QVERIFY(live != 0);
    QCOMPARE(ubbRows(env, killed), folderHolds ? 0 : 31);
    QCOMPARE((QList<int>{ubbRows(env, earlierHeld), ubbRows(env, earlierFree), ubbRows(env, live),
                         ubbRows(env, w.runKey())}),
             (QList<int>{3, 2, 12, 12}));

    // The other copy gone, this copy's next report is made alone on the file.
    kill(*copies.back());
    const qint64 before = w.runKey();
    w.DateTimePicker1->setDate(QDate(2024, 1, 1));
    w.BitBtn1Click();
    QVERIFY(w.runKey() != before);
    QTRY_COMPARE_WITH_TIMEOUT(runsInUbb(env), QList<qint64>{w.runKey()}, testkit::kWaitMs);
    QCOMPARE(grid(w), (QStringList{"2024-03=10", "2024-02=0", "2024-01=0"}));
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestPeriodHolds::exportOfRowsTakenOut_data()
{
    QTest::addColumn<QString>("gone");   // which rows of the window's run another copy takes out, and when
    QTest::newRow("every row, before the export") << "all";
    QTest::newRow("one row, before the export") << "one";
    QTest::newRow("every row, while the sheet is written") << "while";
}

// The rows of a report window's run taken out by another program or copy:
// its export says so in a box, dismissed by its key, and writes no file
// (nothing is left in the export folder), and the grid's next page read
// says so too. Rows gone before the export are told when Excel is clicked,
// before any file is asked for: no file dialog shows.
void TestPeriodHolds::exportOfRowsTakenOut()
{
    QFETCH(QString, gone);
    testkit::Env env("2024-03-31");
    seedSales(env, {{"2024-03-05", 2}, {"2000-01-20", 3}});
    TfrmBB_M w;
    w.DateTimePicker1->setDate(QDate(2000, 1, 1));
    w.DateTimePicker2->setDate(QDate(2049, 12, 31));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.BitBtn1Click();
    QCOMPARE(w.rows()->rowCount(), 600);
    const qint64 run = w.runKey();
    testkit::OtherCopy other;
    const auto takeOut = [&] {
        const QString sql = gone == "one" ? "DELETE FROM UBB WHERE ID = (SELECT MIN(ID) FROM UBB WHERE theRun = ?)"
                                          : "DELETE FROM UBB WHERE theRun = ?";
        QVERIFY(other.run([&] { other.conn().exec(sql, {run}); }));
    };
    const QString folder = env.home() + "Export";
    QDir().mkpath(folder);
    const QString path = folder + "/months.xlsx";
    lists::ExportResult result = lists::ExportResult::Written;
    QStringList shown;
    if (gone == "while") {
        // The rows go at the first moment the export lets events through,
        // its first page of rows read and handed to the sheet.
        lists::setProgressPace({0, 0});
        const auto paced = qScopeGuard([] { lists::setProgressPace({}); });
        bool during = false;
        QTimer::singleShot(0, [&] {
            const auto *progress = w.findChild<QProgressDialog *>();
            during = progress && progress->isVisible();
            takeOut();
        });
        shown = testkit::boxesShown(env, [&] { result = w.myExcel(path); });
        QVERIFY2(during, "the rows did not go while the sheet was written");
        QCOMPARE(result, lists::ExportResult::Failed);
    } else {
        takeOut();
        QStringList asked;
        auto dialog = testkit::whenModal<QFileDialog>([&](QFileDialog *d) {
            asked << d->windowTitle();
            d->reject();
        });
        const auto unwatched = qScopeGuard([&] { dialog.cancel(); });
        shown = testkit::boxesShown(env, [&] { QTest::mouseClick(w.BitBtn3, Qt::LeftButton); });
        QCOMPARE(asked, QStringList());
    }
    QCOMPARE(shown, QStringList{ui::errorText(period::kRowsGone)});
    QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    QCOMPARE(ubbRows(env, run), gone == "one" ? 599 : 0);
    // The grid's rows past those it has read.
    const QModelIndex end = w.rows()->index(599, 0);
    shown = testkit::boxesShown(env, [&] {
        w.DBGrid1->scrollTo(end);
        QTRY_VERIFY_WITH_TIMEOUT(env.messages.last() == ui::errorText(period::kRowsGoneShown), testkit::kWaitMs);
    });
    QCOMPARE(shown, QStringList{ui::errorText(period::kRowsGoneShown)});
}


void TestPeriodHolds::fileMovedUnderWindow_data()
{
    QTest::addColumn<bool>("link");   // the file moved behind a link, else Data/ renamed and the file in a new Data/
    QTest::newRow("the file moved behind a link") << true;
    QTest::newRow("Data renamed, the file in a new Data") << false;
}

// A 月报表 open in this copy while its file comes to lie in another folder:
// moved there with a link left at its name, or its folder renamed and the
// file put in a new Data/. Another copy's report, in the folder the file
// lies in now, leaves the window's rows. The window's export, its file
// moved behind a link, says so and writes nothing; the file at its own
// name still, it exports.
void TestPeriodHolds::fileMovedUnderWindow()
{
    QFETCH(bool, link);
    testkit::Env env("2024-03-31");
    seedSales(env, {{"2024-03-05", 2}});
    TfrmBB_M w;
    w.BitBtn1Click();
    QCOMPARE(w.rows()->rowCount(), 12);
    QTRY_VERIFY_WITH_TIMEOUT(!period::RunCleaner::of(env.dm()).pending(), testkit::kWaitMs);
    const qint64 run = w.runKey();
    const QString data = env.home() + "Data", name = data + "/db.edb";
    QTemporaryDir elsewhere;
    QString lies = name;
    if (link) {
        lies = elsewhere.filePath("db.edb");
        QCOMPARE(::rename(QFile::encodeName(name).constData(), QFile::encodeName(lies).constData()), 0);
        QVERIFY(QFile::link(lies, name));
    } else {
        QVERIFY(QDir().rename(data, data + ".old"));
        QVERIFY(QDir().mkdir(data));
        QCOMPARE(::rename(QFile::encodeName(data + ".old/db.edb").constData(), QFile::encodeName(name).constData()), 0);
    }
    const auto year = otherRun(env, "--window year");
    QVERIFY(year->ready());
    db::Connection file;
    file.setDatabase(lies, dm::databaseKey(dm::programFolder()));
    qint64 rows = -1;
    file.eachRow("SELECT COUNT(*) FROM UBB WHERE theRun = ?", {run}, [&](const db::Row &r) { rows = r.integer(0); });
    QCOMPARE(rows, 12);

    const QString folder = env.home() + "Export";
    QDir().mkpath(folder);
    lists::ExportResult result = lists::ExportResult::Failed;
    const QStringList shown = testkit::boxesShown(env, [&] { result = w.myExcel(folder + "/months.xlsx"); });
    if (link) {
        QCOMPARE(shown, QStringList{ui::errorText(shell::kFileReplaced)});
        QCOMPARE(result, lists::ExportResult::Failed);
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    } else {
        QCOMPARE(shown, QStringList{});
        QCOMPARE(result, lists::ExportResult::Written);
    }
}


// Where the folder cannot hold runs, a run is held by its copy living: its
// rows go only once the copy looking is known to be alone on the file.
// The turn file replaced under both copies, this copy cannot tell who else
// is on the file (its place is on the file that had the name): its next
// report leaves the other copy's rows.
void TestPeriodHolds::aloneNotTold()
{
    testkit::Env env("2024-03-31");
    seedSales(env, {{"2024-03-05", 2}});
    period::setFolderHolds(false);
    const auto restored = qScopeGuard([] { period::setFolderHolds(true); });
    TfrmBB_M w;
    w.BitBtn1Click();
    QCOMPARE(w.rows()->rowCount(), 12);
    QTRY_VERIFY_WITH_TIMEOUT(!period::RunCleaner::of(env.dm()).pending(), testkit::kWaitMs);
    QList<qint64> runs{w.runKey()};
    std::vector<std::unique_ptr<testkit::OtherRun>> copies;
    const qint64 other = started(env, "--window day unheld", runs, copies);
    QVERIFY(other > 0);
    const QString turn = env.home() + "Data/db.edb-turn";
    {
        QFile fresh(turn + ".new");
        QVERIFY(fresh.open(QIODevice::WriteOnly));
    }
    QCOMPARE(::rename(QFile::encodeName(turn + ".new").constData(), QFile::encodeName(turn).constData()), 0);
    w.DateTimePicker1->setDate(QDate(2024, 1, 1));
    w.BitBtn1Click();
    QCOMPARE(w.rows()->rowCount(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(!period::RunCleaner::of(env.dm()).pending(), testkit::kWaitMs);
    QCOMPARE(ubbRows(env, other), 31);
    QVERIFY(env.messages.boxes.isEmpty());
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--window") == 0)
        return windowCopy(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--writing") == 0)
        return writingCopy(argc, argv);
    QApplication app(argc, argv);
    TestPeriodHolds test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_periodholds.moc"
