// The layout of a database file as the program opens it: this build's file
// opened as it is, a file of an earlier build converted whole or not at
// all, any other refused at once with its version and this one; a copy
// started while another converts the file waits for that copy as long as
// it lives.
//
// tests/fixtures/layout3.edb is a file of layout 3, made by the set-up of
// that build (key pcw571) with that build's services: materials CL000001
// 钢板 and CL000002 螺丝, product SP000001 机架, supplier 宏达五金 and
// customer 远大商行; purchase CG2401030001 (10 钢板 at 12.5, 30 螺丝 at
// 0.3333), issue LY2401040001 (4 钢板), completion WC2401040001 (6 机架 at
// 35) and sale XS2401050001 (2 机架 at 70, paid): three rows in the
// material flow log, two in the product flow log, one in the cash log.
#include "shell/dbmessages.h"
#include "shell/waitnotice.h"
#include "reports/flowlogs.h"
#include "shell/frmlogin.h"
#include "shell/openlayout.h"
#include "shell/schema/layout.h"
#include "shell/schema/schema.h"
#include "shell/startup.h"
#include "tests/otherrun.h"
#include "tests/waitwatch.h"
#include "tests/testkit.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <ctime>

using testkit::Env;

namespace {

const QString kKey = QStringLiteral("pcw571");
// The steps that convert the file of layout 3 (tests/fixtures/layout3.edb).
constexpr int kLayout3Steps = 118;

QString fixture()
{
    return QFINDTESTDATA("fixtures/layout3.edb");
}

QString databaseOf(Env &env)
{
    return dm::databasePath(env.home());
}

// Puts `from` in place of the test's database file, as the program finds
// a file of another build: readable by its owner only.
void putFile(Env &env, const QString &from)
{
    env.conn().close();
    const QString path = databaseOf(env);
    for (const QString &suffix : {QString(), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
    QVERIFY(QFile::copy(from, path));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

QStringList indexStatements(Env &env)
{
    QStringList s = env.rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"));
    s.sort();
    return s;
}

QStringList thisBuildsIndexes()
{
    QStringList s;
    for (const schema::Index &i : schema::indexes())
        s << schema::indexStatement(i);
    s.sort();
    return s;
}

QStringList everyRow(Env &env)
{
    QStringList tables;
    for (const schema::Table &t : schema::tables())
        tables << t.name;
    return env.snapshot(tables);
}

// The indexes of a file of layout 5 or 6, as the set-up of the build that
// made such files wrote them (tests/fixtures/layout<N>-indexes.sql): a
// record of their own, not the converter's list of them.
QStringList recordedIndexes(int layout)
{
    QFile f(QFINDTESTDATA(QStringLiteral("fixtures/layout%1-indexes.sql").arg(layout)));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList out;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1String("--")))
            out << line;
    return out;
}

// The statements that turn a new file of this build into a file of that
// `layout` by its record: the indexes it has that the record has not
// dropped, the record's it lacks made, and the layout it said.
QStringList recordedChanges(int layout)
{
    static const QRegularExpression named(QStringLiteral("^CREATE (?:UNIQUE )?INDEX (\\w+) ON "));
    const QStringList had = recordedIndexes(layout);
    const QStringList now = thisBuildsIndexes();
    QStringList out;
    for (const QString &s : now)
        if (!had.contains(s))
            out << QStringLiteral("DROP INDEX %1").arg(named.match(s).captured(1));
    for (const QString &s : had)
        if (!now.contains(s))
            out << s;
    out << QStringLiteral("PRAGMA user_version = %1").arg(layout);
    return out;
}

// The statements that turn a new file into a file of an earlier `layout`
// by the converter's list of its indexes: its indexes for this layout's,
// and what it said of its layout (nothing before layout 5).
QStringList layoutChanges(int layout)
{
    QStringList out;
    QStringList had;
    for (const schema::Index &i : schema::layoutIndexes(layout))
        had << schema::indexStatement(i);
    for (const schema::Index &i : schema::indexes())
        if (!had.contains(schema::indexStatement(i)))
            out << QStringLiteral("DROP INDEX %1").arg(i.name);
    for (const schema::Index &i : schema::layoutIndexes(layout)) {
        bool now = false;
        for (const schema::Index &j : schema::indexes())
            now = now || schema::indexStatement(j) == schema::indexStatement(i);
        if (!now)
            out << schema::indexStatement(i);
    }
    out << QStringLiteral("PRAGMA user_version = %1").arg(layout >= 5 ? layout : 0);
    return out;
}

// What a 查询 of each item flow log shows: its rows (operation, number,
// quantities in and out) and its totals bar.
QStringList flowLogs()
{
    QStringList out;
    TfrmCL_List material;
    TfrmSP_List product;
    for (reports::LogWindow *w : {static_cast<reports::LogWindow *>(&material), static_cast<reports::LogWindow *>(&product)}) {
        if (!w->myRef())
            return {QStringLiteral("查询 failed")};
        for (int r = 0; r < w->rows()->rowCount(); ++r)
            out << QStringList{w->rows()->text(r, QStringLiteral("theType")), w->rows()->text(r, QStringLiteral("theNum")),
                               w->rows()->text(r, QStringLiteral("ICount")), w->rows()->text(r, QStringLiteral("OCount"))}
                       .join(QLatin1Char(' '));
        out << w->totalTexts().mid(0, 3).join(QLatin1Char(' '));
    }
    return out;
}

// The window of a conversion, or of the wait for another copy's, that
// `o` belongs to: a dialog of the program with a progress bar; else null.
QWidget *conversionWindow(QObject *o)
{
    auto *widget = qobject_cast<QWidget *>(o);
    QWidget *window = widget ? widget->window() : nullptr;
    return qobject_cast<QDialog *>(window) && window->findChild<QProgressBar *>() ? window : nullptr;
}

// What that window says: its title and its label.
QString labelOf(QWidget *window)
{
    const auto *label = window ? window->findChild<QLabel *>() : nullptr;
    return label ? window->windowTitle() + QLatin1Char('|') + label->text() : QStringLiteral("no conversion window");
}

// What the windows on screen say of a conversion by another copy: the
// texts of their labels in view that say so.
QStringList conversionSaidOnScreen()
{
    QStringList out;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            for (const QLabel *label : top->findChildren<QLabel *>())
                if (label->isVisible() && label->text().contains(QStringLiteral("转换为本版本的数据格式")))
                    out << label->text();
    return out;
}

// The data module's connection holds a transaction (a conversion runs).
bool holding()
{
    return frmDM && frmDM->ADOConnection1.transactionDepth() > 0;
}

// What a conversion shows and what it lets through: each painting of the
// label of its window (the window's title and label), and whatever reached
// the program while the data module's connection held its transaction: a
// timer's timeout, an event posted to an object of the program, and a
// click and a key posted to the window at each of its paintings then.
class ConversionSeen : public QObject {
public:
    ConversionSeen()
    {
        qApp->installEventFilter(this);
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (holding())
                letThrough << QStringLiteral("a timer");
        });
        m_timer.start();
    }
    ~ConversionSeen() override { qApp->removeEventFilter(this); }
    QStringList paints;       // every painting, in order
    QStringList letThrough;   // what reached the program meanwhile
    int posted = 0;           // the posted events delivered, whenever
    // The paintings, each label once where it was painted again.
    QStringList labels() const
    {
        QStringList out;
        for (const QString &p : paints)
            if (out.isEmpty() || out.last() != p)
                out << p;
        return out;
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == this && e->type() == QEvent::User) {
            ++posted;
            if (holding())
                letThrough << QStringLiteral("a posted event");
            return true;
        }
        QWidget *window = conversionWindow(o);
        if (!window)
            return false;
        if (holding() && o == window && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress))
            letThrough << QStringLiteral("input to the window");
        if (e->type() == QEvent::Paint && qobject_cast<QLabel *>(o)) {
            paints << labelOf(window);
            if (holding()) {
                QCoreApplication::postEvent(this, new QEvent(QEvent::User));
                QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4),
                                                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
                QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            }
        }
        return false;
    }

private:
    QTimer m_timer;
};

// --converter <database> stops|waits [exclusive]: converts the file; once
// half its steps are done it says "halfway" and stops itself (SIGSTOP), or
// waits, giving no sign of life of its own, until it is told to go on
// (SIGUSR1; "not told" and an end after a minute without). "exclusive":
// through a cache so small that by then it keeps every reader from the
// file. Says "converted" when it is done.
int converter(int argc, char **argv)
{
    // The signal it waits for is held back in every thread, the threads
    // of the conversion too (they are made with this mask).
    sigset_t go;
    sigemptyset(&go);
    sigaddset(&go, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &go, nullptr);
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const bool stops = qstrcmp(argv[3], "stops") == 0;
    const bool exclusive = argc > 4 && qstrcmp(argv[4], "exclusive") == 0;
    db::Connection conn;
    conn.setDatabase(QString::fromLocal8Bit(argv[2]), kKey);
    try {
        if (exclusive)
            conn.exec(QStringLiteral("PRAGMA cache_size = 8"));
        schema::convertLayout(conn, [&](int done, int total) {
            if (done != total / 2)
                return;
            int state = 0;
            sqlite3_file_control(conn.handle(), "main", SQLITE_FCNTL_LOCKSTATE, &state);
            if (state != (exclusive ? SQLITE_LOCK_EXCLUSIVE : SQLITE_LOCK_RESERVED)) {
                std::printf("lock %d\n", state);
                std::exit(3);
            }
            std::printf("halfway\n");
            std::fflush(stdout);
            if (stops) {
                std::raise(SIGSTOP);
                return;
            }
            const timespec minute{60, 0};
            if (sigtimedwait(&go, nullptr, &minute) != SIGUSR1) {
                std::printf("not told\n");
                std::exit(4);
            }
        });
    } catch (const db::Error &e) {
        std::printf("%s\n", qPrintable(shell::errorText(e)));
        return 1;
    }
    std::printf("converted\n");
    return 0;
}

} // namespace

class TestLayout : public QObject {
    Q_OBJECT
    QTemporaryDir m_runtime;

private slots:
    void initTestCase()
    {
        // The single-instance guard of the starts lives in the runtime
        // folder: apart from any copy of the program on this desktop.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        QVERIFY(!fixture().isEmpty());
        for (int layout = 5; layout < schema::kLayout; ++layout)
            QVERIFY(!recordedIndexes(layout).isEmpty());
    }
    void cleanup() { shell::setConversionProgressFrom(-1); }

    // A start on each kind of file: what it shows, and what the file holds
    // after it.
    void start_data()
    {
        QTest::addColumn<QString>("file");          // "layout 3", "new" or "other"
        QTest::addColumn<QStringList>("changes");   // made to it before the start
        QTest::addColumn<QString>("refusal");       // the one box; empty: the start goes on
        QTest::addColumn<QStringList>("progress");  // the progress window's first and last label
        QTest::addColumn<QStringList>("logs");      // the item flow logs after the start

        const QString path = QStringLiteral("@");   // the database file, in the messages
        const QStringList logs{"材料领用单 LY2401040001 0 4",
                               "材料采购单 CG2401030001 30 0",
                               "材料采购单 CG2401030001 10 0",
                               "记录：3 入库数量：40 出库数量：4",
                               "商品销售单 XS2401050001 0 2",
                               "商品完成单 WC2401040001 6 0",
                               "记录：2 入库数量：6 出库数量：2"};
        const QStringList none{"记录：0 入库数量：0 出库数量：0", "记录：0 入库数量：0 出库数量：0"};
        const QString title = dm::kTitle + QLatin1Char('|');
        const int now = schema::kLayout;
        // kLayout3Steps: the indexes of layout 3 that this one has not go (the
        // headers' covering ones, the numbers of another shape, the item
        // flow logs' by item and the cash log's by partner without the
        // keys, the lines' by group of 256 lines), and this layout's come.
        QTest::newRow("a file of layout 3, converted")
            << "layout 3" << QStringList() << QString()
            << QStringList{title + shell::kConvertingLabel.arg(0).arg(kLayout3Steps), title + shell::kConvertingLabel.arg(kLayout3Steps).arg(kLayout3Steps)}
            << logs;
        // Files of every earlier layout, made from a new file: those that
        // said nothing of their layout (1 to 4) by the converter's list of
        // their indexes; those of the builds that said 5 and 6, by the
        // record of what their set-up made, so that a list of those
        // layouts that is not those builds' has the file refused.
        for (int layout = 1; layout < 5; ++layout)
            QTest::addRow("a file of layout %d, converted", layout)
                << "new" << layoutChanges(layout) << QString() << QStringList{QStringLiteral("*")} << none;
        for (int layout = 5; layout < now; ++layout)
            QTest::addRow("a file of layout %d as its build made it, converted", layout)
                << "new" << recordedChanges(layout) << QString() << QStringList{QStringLiteral("*")} << none;
        QTest::newRow("this build's new file, as it is") << "new" << QStringList() << QString() << QStringList() << none;
        QTest::newRow("a file of this layout that does not say so, marked")
            << "new" << QStringList{"PRAGMA user_version = 0"} << QString() << QStringList() << none;
        QTest::newRow("a later layout, refused")
            << "new" << QStringList{QStringLiteral("PRAGMA user_version = %1").arg(now + 1)}
            << shell::kLayoutLater.arg(path).arg(now + 1).arg(now) << QStringList() << QStringList();
        QTest::newRow("an earlier layout the file has not, refused")
            << "new" << QStringList{"PRAGMA user_version = 3"} << shell::kLayoutUnconvertible.arg(path).arg(3).arg(now)
            << QStringList() << QStringList();
        QTest::newRow("layout 3 with an index more, refused")
            << "layout 3" << QStringList{"CREATE INDEX IX_UCL_Remark ON UCL (Remark)"} << shell::kLayoutUnknown.arg(path).arg(now)
            << QStringList() << QStringList();
        QTest::newRow("layout 3 with an index less, refused")
            << "layout 3" << QStringList{"DROP INDEX IX_SCL_List_CLID_ICount_OCount"}
            << shell::kLayoutUnknown.arg(path).arg(now) << QStringList() << QStringList();
        QTest::newRow("layout 3 with a column more, refused")
            << "layout 3" << QStringList{"ALTER TABLE UCL ADD COLUMN theColour VARCHAR(12)"}
            << shell::kLayoutUnknown.arg(path).arg(now) << QStringList() << QStringList();
        QTest::newRow("layout 3 with a view, refused")
            << "layout 3" << QStringList{"CREATE VIEW VCL AS SELECT * FROM UCL"} << shell::kLayoutUnknown.arg(path).arg(now)
            << QStringList() << QStringList();
        QTest::newRow("another database, refused")
            << "other" << QStringList{"CREATE TABLE Notes (ID INTEGER PRIMARY KEY, theText VARCHAR(50))"}
            << shell::kLayoutUnknown.arg(path).arg(now) << QStringList() << QStringList();
    }
    void start()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, changes);
        QFETCH(QString, refusal);
        QFETCH(QStringList, progress);
        QFETCH(QStringList, logs);
        Env env;
        const QString path = databaseOf(env);
        if (file == QLatin1String("other")) {
            env.conn().close();
            QVERIFY(QFile::remove(path));
            db::Connection other;
            other.create(path, kKey);
            for (const QString &s : std::as_const(changes))
                other.exec(s);
        } else {
            if (file == QLatin1String("layout 3"))
                putFile(env, fixture());
            for (const QString &s : std::as_const(changes))
                env.conn().exec(s);
        }
        const QString version = env.scalar(QStringLiteral("PRAGMA user_version"));
        const QStringList rows = file == QLatin1String("other") ? QStringList() : everyRow(env);
        const QStringList indexes = indexStatements(env);
        env.conn().close();
        const QByteArray bytes = fileHash(path);

        shell::setConversionProgressFrom(0);
        env.messages.clear();
        rt = RunTime{};
        std::optional<ConversionSeen> seen(std::in_place);
        shell::Shell shell;
        const bool started = shell.start();
        const QStringList shown = seen->labels();
        const QStringList letThrough = seen->letThrough;
        seen.reset();
        // Nothing reached the program while the file was held.
        QVERIFY2(letThrough.isEmpty(), qPrintable(letThrough.join(QLatin1Char('\n'))));

        if (!refusal.isEmpty()) {
            // One box, and the file as it was.
            QVERIFY(!started);
            QCOMPARE(env.messages.texts(), QStringList{ui::errorText(QString(refusal).replace(QStringLiteral("@"), path))});
            QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
            QVERIFY(shown.isEmpty());
            QCOMPARE(fileHash(path), bytes);
            return;
        }
        QVERIFY(started);
        QVERIFY(env.messages.boxes.isEmpty());
        QVERIFY(frmLogin && frmLogin->isVisible());
        // The logs read, this build's layout, every row as it was.
        QCOMPARE(flowLogs(), logs);
        QCOMPARE(env.messages.texts(), QStringList());
        if (progress.isEmpty()) {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));
        } else if (progress == QStringList{QStringLiteral("*")}) {
            QVERIFY2(shown.size() >= 2, qPrintable(shown.join(QLatin1Char('\n'))));
        } else {
            QVERIFY(shown.size() >= 2);
            QCOMPARE((QStringList{shown.first(), shown.last()}), progress);
        }
        QCOMPARE(env.scalar(QStringLiteral("PRAGMA user_version")), QString::number(schema::kLayout));
        QCOMPARE(indexStatements(env), thisBuildsIndexes());
        if (version == QString::number(schema::kLayout))
            QCOMPARE(fileHash(path), bytes);   // only looked at
        else if (file == QLatin1String("new") && progress.isEmpty())
            QCOMPARE(indexStatements(env), indexes);
        QCOMPARE(everyRow(env), rows);
    }

    // A conversion that fails half way (an index this layout needs cannot
    // be made: the connection has a table of its name) leaves the file as
    // it was, and says why; once it can, the next start converts it.
    void failedConversionLeavesTheFile()
    {
        Env env;
        putFile(env, fixture());
        const QStringList rows = everyRow(env);
        const QStringList indexes = indexStatements(env);
        env.conn().exec(QStringLiteral("CREATE TEMP TABLE IX_SSP_List_SPID_ID_ICount_OCount (x)"));
        int steps = 0;
        try {
            schema::convertLayout(env.conn(), [&](int done, int) { steps = done; });
            QFAIL("converted");
        } catch (const db::Error &e) {
            QCOMPARE(ui::errorText(shell::errorText(e)), QStringLiteral("数据库语句执行出错."));
            QVERIFY2(e.engineText().contains(QStringLiteral("IX_SSP_List_SPID")), qPrintable(e.engineText()));
        }
        QVERIFY2(steps > 46, "the indexes to go were dropped, some made");
        QCOMPARE(env.conn().transactionDepth(), 0);
        env.conn().close();
        QCOMPARE(env.scalar(QStringLiteral("PRAGMA user_version")), QStringLiteral("0"));
        QCOMPARE(indexStatements(env), indexes);
        QCOMPARE(everyRow(env), rows);

        const shell::LayoutOpened opened = shell::openLayout(env.conn(), nullptr);
        QCOMPARE(opened.from, 3);
        QVERIFY(opened.converted);
        QCOMPARE(env.scalar(QStringLiteral("PRAGMA user_version")), QString::number(schema::kLayout));
        QCOMPARE(indexStatements(env), thisBuildsIndexes());
        QCOMPARE(everyRow(env), rows);
    }

    // A step that lasts is painted again as it runs (at the engine's
    // progress calls), and nothing reaches the program while the
    // conversion holds the file: no click or key on its window, no timer,
    // no posted event; they come once the file is let go.
    void longStepPainted()
    {
        Env env;
        putFile(env, fixture());
        env.conn().close();
        shell::setConversionProgressFrom(0);
        ConversionSeen seen;
        // Step 2 runs on, after its index, until the window has been
        // painted twice more (a minute at most).
        struct Lasting {
            ConversionSeen *seen;
            qsizetype until = 0;
            QElapsedTimer running;
        } lasting{&seen, 0, {}};
        QStringList during;
        schema::setStepHook([&](db::Connection &conn, int done) {
            if (done != 2)
                return;
            lasting.until = seen.paints.size() + 2;
            lasting.running.start();
            sqlite3_create_function(
                conn.handle(), "lasting", 0, SQLITE_UTF8, &lasting,
                [](sqlite3_context *ctx, int, sqlite3_value **) {
                    const auto *l = static_cast<Lasting *>(sqlite3_user_data(ctx));
                    sqlite3_result_int(ctx, l->seen->paints.size() < l->until && l->running.elapsed() < testkit::kWaitMs);
                },
                nullptr, nullptr);
            const qsizetype before = seen.paints.size();
            conn.exec(QStringLiteral("SELECT COUNT(*) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                     "WHERE lasting()) SELECT i FROM n)"));
            during = seen.paints.mid(before);
        });
        const auto unhook = qScopeGuard([] { schema::setStepHook({}); });
        const shell::LayoutOpened opened = shell::openLayout(env.conn(), nullptr);
        QVERIFY(opened.converted);
        // Painted twice within the step, as step 1 left it.
        QCOMPARE(during, QStringList(2, dm::kTitle + QLatin1Char('|') + shell::kConvertingLabel.arg(1).arg(kLayout3Steps)));
        QVERIFY2(seen.letThrough.isEmpty(), qPrintable(seen.letThrough.join(QLatin1Char('\n'))));
        QTRY_VERIFY_WITH_TIMEOUT(seen.posted > 0, testkit::kWaitMs);
        QCOMPARE(env.scalar(QStringLiteral("PRAGMA user_version")), QString::number(schema::kLayout));
    }

    // Another copy converting the file (a process of its own, halfway
    // through its steps), whatever its lock of the file: held to write, the
    // file still read by others; or, past what its cache keeps, kept from
    // every reader. This copy, started meanwhile, waits for it as long as
    // it converts, past the 2 s a stalled copy is given (its steps give no
    // sign of life of their own: it waits to be told to go on, told once
    // this copy's notice says 3 s) and past the whole wait of a working copy
    // (made a second here), its window saying at once that the file is being
    // converted and, from a second on, the same with the seconds of the
    // wait, in place of the first: the sentence shows once on screen; then
    // it opens the file as that copy converted it, converting nothing
    // itself. Stopped, that copy keeps this one waiting about 2 s, no
    // longer, refused with a read's words (only started, the clerk saved
    // nothing); resumed, it converts the file and this copy then opens it
    // as it is; killed, it leaves the file as it was, its journal rolled
    // back where it had written the file, and this copy converts it.
    void anotherCopyConverting_data()
    {
        QTest::addColumn<bool>("exclusive");
        QTest::addColumn<QString>("then");   // "goes on", "stopped, resumed" or "stopped, killed"
        for (const bool exclusive : {false, true})
            for (const char *then : {"goes on", "stopped, resumed", "stopped, killed"})
                QTest::addRow("%s, %s", exclusive ? "every reader kept out" : "held to write", then)
                    << exclusive << QString::fromLatin1(then);
    }
    void anotherCopyConverting()
    {
        QFETCH(bool, exclusive);
        QFETCH(QString, then);
        const bool stops = then != QLatin1String("goes on");
        const bool killed = then == QLatin1String("stopped, killed");
        Env env;
        const QString path = databaseOf(env);
        putFile(env, fixture());
        const QStringList rows = everyRow(env);
        const QStringList indexes = indexStatements(env);
        env.conn().close();
        const QByteArray bytes = fileHash(path);
        shell::setConversionProgressFrom(0);
        // A working copy is waited for past the whole wait, made a second.
        // A stopped one ends the wait only by its silence: the wait itself
        // would outlast the test function, so a refusal at all is the
        // refusal of a copy seen stalled, however busy the machine.
        env.conn().setBusyTimeout(stops ? 3600 * 1000 : 1000);
        std::optional<testkit::OtherRun> copy(std::in_place,
                                              QStringList{QStringLiteral("--converter"), path,
                                                          QLatin1String(stops ? "stops" : "waits"),
                                                          QLatin1String(exclusive ? "exclusive" : "shared")},
                                              "halfway", stops);
        QVERIFY(copy->ready());
        const pid_t other = pid_t(copy->p.processId());
        QStringList notices;
        QStringList twice;   // a notice that showed the sentence more than once, or not at all
        bool told = false;
        ui::setWaitNoticeWatch([&](QWidget *window, const QRect &rect, const QString &text) {
            notices << labelOf(conversionWindow(window)) + QLatin1Char('|') + text;
            // The labels on screen that say that another copy converts the
            // file, and the notice where it is painted over the window.
            QStringList said = conversionSaidOnScreen();
            const QLabel *label = window->findChild<QLabel *>();
            const bool inLabel = label && rect == QRect(label->mapTo(window, QPoint(0, 0)), label->size());
            if (!inLabel && text.contains(QStringLiteral("转换为本版本的数据格式")))
                said << text;
            if (said.size() != 1 && twice.size() < 3)
                twice << text + QStringLiteral(" shown as: ") + said.join(QStringLiteral(" / "));
            static const QRegularExpression waited(QStringLiteral("已等待 (\\d+) 秒"));
            if (!stops && !told && waited.match(text).captured(1).toInt() >= 3) {
                told = true;
                ::kill(other, SIGUSR1);
            }
        });
        const auto unwatch = qScopeGuard([] { ui::setWaitNoticeWatch({}); });
        // What the waits of the opening ended on.
        std::optional<testkit::WaitsSeen> waits(std::in_place, env.conn());
        std::optional<ConversionSeen> seen(std::in_place);
        QElapsedTimer clock;
        clock.start();
        std::optional<shell::LayoutOpened> opened;
        QString refused;
        try {
            opened = shell::openLayout(env.conn(), nullptr);
        } catch (const db::Error &e) {
            refused = shell::errorText(e);
        }
        const qint64 tookMs = clock.elapsed();   // for the log
        const QString ended = waits->ended();
        waits.reset();
        const QStringList shown = seen->labels();
        seen.reset();
        // The window said at once that another copy converts the file.
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.first(), dm::kTitle + QLatin1Char('|') + shell::kOtherConvertingLabel);
        QCOMPARE(env.conn().transactionDepth(), 0);
        env.conn().close();
        // Whatever the wait, the sentence that another copy converts the
        // file shows once on screen.
        QVERIFY2(twice.isEmpty(), qPrintable(twice.join(QLatin1Char('\n'))));
        if (!stops) {
            QVERIFY2(refused.isEmpty(), qPrintable(refused));
            QCOMPARE(copy->said(), (QList<QByteArray>{"halfway", "converted"}));
            QVERIFY(told);
            QCOMPARE(ended, QString());   // waited as long as the other converted
            QVERIFY(opened->waited);
            QVERIFY(!opened->converted);
            QCOMPARE(opened->from, 3);
            // Said by the window, in place of the sentence it said from the
            // start, with the seconds of the wait.
            QVERIFY(!notices.isEmpty());
            const QString sentence = QStringLiteral("数据库文件正由另一个运行中的本软件转换为本版本的数据格式，请稍候（已等待 ");
            for (const QString &n : std::as_const(notices)) {
                const QStringList parts = n.split(QLatin1Char('|'));
                QVERIFY2(parts.size() == 3 && parts.at(0) == dm::kTitle && parts.at(1) == parts.at(2)
                             && parts.at(2).startsWith(sentence),
                         qPrintable(n));
            }
        } else {
            qInfo("refused after %lld ms", tookMs);
            QVERIFY2(!opened, "opened while a stopped copy converts it");
            QVERIFY2(refused.endsWith(shell::lockedMessage(db::Holder::Copy, false)), qPrintable(refused));
            // Its wait ended on the stopped copy's 2 s of quiet, not at any
            // deadline (none ends while a copy converts).
            QCOMPARE(ended, QStringLiteral("stalled"));
            if (killed) {
                copy.reset();
                // Where it had written the file, its journal is rolled back.
                QCOMPARE(fileHash(path) != bytes, exclusive);
            } else {
                copy->resume();
                QCOMPARE(copy->said(), (QList<QByteArray>{"halfway", "converted"}));
            }
        }
        copy.reset();
        QCOMPARE(env.scalar(QStringLiteral("PRAGMA user_version")), killed ? QStringLiteral("0") : QString::number(schema::kLayout));
        QCOMPARE(indexStatements(env), killed ? indexes : thisBuildsIndexes());
        QCOMPARE(everyRow(env), rows);
        env.conn().close();
        const shell::LayoutOpened again = shell::openLayout(env.conn(), nullptr);
        QCOMPARE(again.from, killed ? 3 : schema::kLayout);
        QCOMPARE(again.converted, killed);
        QVERIFY(!again.waited);
        QCOMPARE(env.scalar(QStringLiteral("PRAGMA user_version")), QString::number(schema::kLayout));
        QCOMPARE(indexStatements(env), thisBuildsIndexes());
        QCOMPARE(everyRow(env), rows);
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--converter") == 0)
        return converter(argc, argv);
    QApplication app(argc, argv);
    TestLayout test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_layout.moc"
