// The layout of a database file as the program opens it: this build's file
// opened as it is, a file of an earlier build converted whole or not at
// all, any other refused at once with its version and this one.
//
// tests/fixtures/layout3.edb is a file of layout 3, made by the set-up of
// that build (key pcw571) with that build's services: materials CL000001
// 钢板 and CL000002 螺丝, product SP000001 机架, supplier 宏达五金 and
// customer 远大商行; purchase CG2401030001 (10 钢板 at 12.5, 30 螺丝 at
// 0.3333), issue LY2401040001 (4 钢板), completion WC2401040001 (6 机架 at
// 35) and sale XS2401050001 (2 机架 at 70, paid): three rows in the
// material flow log, two in the product flow log, one in the cash log.
#include "reports/flowlogs.h"
#include "shell/frmlogin.h"
#include "shell/schema/layout.h"
#include "shell/schema/schema.h"
#include "shell/startup.h"
#include "tests/otherrun.h"
#include "tests/testkit.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QProgressDialog>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdio>

using testkit::Env;

namespace {

const QString kKey = QStringLiteral("pcw571");

QString fixture()
{
    return QFINDTESTDATA("fixtures/layout3.edb");
}

QString databaseOf(Env &env)
{
    return app::databasePath(env.home());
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

// The statements that turn a new file into a file of an earlier `layout`:
// its indexes for this layout's, and what it said of its layout (nothing
// before layout 5).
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

// The labels of every progress window shown while it lives.
class ProgressSeen {
public:
    ProgressSeen()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<QProgressDialog *>(w); p && p->isVisible()) {
                    const QString seen = p->windowTitle() + QLatin1Char('|') + p->labelText();
                    if (labels.isEmpty() || labels.last() != seen)
                        labels << seen;
                }
        });
        m_timer.start();
    }
    QStringList labels;

private:
    QTimer m_timer;
};

// --converter <database>: converts the file, stopping itself once half
// its steps are done ("halfway"); says "converted" when it is done.
int converter(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    db::Connection conn;
    conn.setDatabase(QString::fromLocal8Bit(argv[2]), kKey);
    try {
        schema::convertLayout(conn, [](int done, int total) {
            if (done == total / 2) {
                std::printf("halfway\n");
                std::fflush(stdout);
                std::raise(SIGSTOP);
            }
        });
    } catch (const db::Error &e) {
        std::printf("%s\n", qPrintable(e.message()));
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
    }
    void cleanup() { app::setConversionProgressFrom(-1); }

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
        const QString title = app::kTitle + QLatin1Char('|');
        const int now = schema::kLayout;
        // 74 steps: the indexes of layout 3 that this one has not go (the
        // headers' covering ones, the numbers of another shape, the item
        // flow logs' by item and the cash log's by partner without the
        // keys), and this layout's come.
        QTest::newRow("a file of layout 3, converted")
            << "layout 3" << QStringList() << QString()
            << QStringList{title + app::kConvertingLabel.arg(0).arg(74), title + app::kConvertingLabel.arg(74).arg(74)}
            << logs;
        // Files of every earlier layout, made from a new file by its list of
        // indexes: those that said nothing of their layout (1 to 4) and the
        // previous build's, which said 5.
        for (int layout = 1; layout < now; ++layout)
            QTest::addRow("a file of layout %d, converted", layout)
                << "new" << layoutChanges(layout) << QString() << QStringList{QStringLiteral("*")} << none;
        QTest::newRow("this build's new file, as it is") << "new" << QStringList() << QString() << QStringList() << none;
        QTest::newRow("a file of this layout that does not say so, marked")
            << "new" << QStringList{"PRAGMA user_version = 0"} << QString() << QStringList() << none;
        QTest::newRow("a later layout, refused")
            << "new" << QStringList{QStringLiteral("PRAGMA user_version = %1").arg(now + 1)}
            << schema::kLayoutLater.arg(path).arg(now + 1).arg(now) << QStringList() << QStringList();
        QTest::newRow("an earlier layout the file has not, refused")
            << "new" << QStringList{"PRAGMA user_version = 3"} << schema::kLayoutUnconvertible.arg(path).arg(3).arg(now)
            << QStringList() << QStringList();
        QTest::newRow("layout 3 with an index more, refused")
            << "layout 3" << QStringList{"CREATE INDEX IX_UCL_Remark ON UCL (Remark)"} << schema::kLayoutUnknown.arg(path).arg(now)
            << QStringList() << QStringList();
        QTest::newRow("layout 3 with an index less, refused")
            << "layout 3" << QStringList{"DROP INDEX IX_SCL_List_CLID_ICount_OCount"}
            << schema::kLayoutUnknown.arg(path).arg(now) << QStringList() << QStringList();
        QTest::newRow("layout 3 with a column more, refused")
            << "layout 3" << QStringList{"ALTER TABLE UCL ADD COLUMN theColour VARCHAR(12)"}
            << schema::kLayoutUnknown.arg(path).arg(now) << QStringList() << QStringList();
        QTest::newRow("layout 3 with a view, refused")
            << "layout 3" << QStringList{"CREATE VIEW VCL AS SELECT * FROM UCL"} << schema::kLayoutUnknown.arg(path).arg(now)
            << QStringList() << QStringList();
        QTest::newRow("another database, refused")
            << "other" << QStringList{"CREATE TABLE Notes (ID INTEGER PRIMARY KEY, theText VARCHAR(50))"}
            << schema::kLayoutUnknown.arg(path).arg(now) << QStringList() << QStringList();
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

        app::setConversionProgressFrom(0);
        env.messages.clear();
        rt = RunTime{};
        std::optional<ProgressSeen> seen(std::in_place);
        app::Shell shell;
        const bool started = shell.start();
        const QStringList shown = seen->labels;
        seen.reset();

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
            QCOMPARE(ui::errorText(e.message()), QStringLiteral("数据库语句执行出错."));
            QVERIFY2(e.engineText().contains(QStringLiteral("IX_SSP_List_SPID")), qPrintable(e.engineText()));
        }
        QVERIFY2(steps > 46, "the indexes to go were dropped, some made");
        QCOMPARE(env.conn().transactionDepth(), 0);
        env.conn().close();
        QCOMPARE(env.scalar(QStringLiteral("PRAGMA user_version")), QStringLiteral("0"));
        QCOMPARE(indexStatements(env), indexes);
        QCOMPARE(everyRow(env), rows);

        QCOMPARE(app::openLayout(env.conn(), nullptr), 3);
        QCOMPARE(env.scalar(QStringLiteral("PRAGMA user_version")), QString::number(schema::kLayout));
        QCOMPARE(indexStatements(env), thisBuildsIndexes());
        QCOMPARE(everyRow(env), rows);
    }

    // Another copy converting the file (a process of its own, stopped half
    // way) keeps this copy's start waiting no longer than a stalled copy
    // does, with the usual words; resumed, it converts the file and this
    // copy then opens it as it is; killed, it leaves the file as it was and
    // this copy converts it.
    void anotherCopyConverting_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("resumed") << false;
        QTest::newRow("killed") << true;
    }
    void anotherCopyConverting()
    {
        QFETCH(bool, killed);
        Env env;
        const QString path = databaseOf(env);
        putFile(env, fixture());
        const QStringList rows = everyRow(env);
        const QStringList indexes = indexStatements(env);
        env.conn().close();
        {
            testkit::OtherRun copy({QStringLiteral("--converter"), path}, "halfway", true);
            QVERIFY(copy.ready());
            try {
                app::openLayout(env.conn(), nullptr);
                QFAIL("opened while another copy converts it");
            } catch (const db::Error &e) {
                QVERIFY2(e.message().startsWith(QStringLiteral("数据库文件正被另一个运行中的本软件使用，")),
                         qPrintable(e.message()));
            }
            QCOMPARE(env.conn().transactionDepth(), 0);
            env.conn().close();
            if (!killed) {
                copy.resume();
                QCOMPARE(copy.said(), (QList<QByteArray>{"halfway", "converted"}));
            }
        }   // killed here when not resumed
        QCOMPARE(env.scalar(QStringLiteral("PRAGMA user_version")), killed ? QStringLiteral("0") : QString::number(schema::kLayout));
        QCOMPARE(indexStatements(env), killed ? indexes : thisBuildsIndexes());
        QCOMPARE(everyRow(env), rows);
        QCOMPARE(app::openLayout(env.conn(), nullptr), killed ? 3 : schema::kLayout);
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
