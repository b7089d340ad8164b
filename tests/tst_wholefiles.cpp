// Files written whole or not at all. A writer killed at any moment leaves
// the file that was there or the complete new one: an Excel workbook, a PDF
// and a new database, each written by a copy of this program run as a
// writer (--writer) and killed as it writes. A workbook whose writing fails
// or is cancelled leaves the old file and nothing beside it; a PDF and the
// remembered login name are new files put in the place of the old ones.

#include "shell/dbmessages.h"
#include "tests/testkit.h"
#include "tests/fakecallers.h"
#include "tests/otherrun.h"
#include "tests/wholefile.h"

#include "lists/export.h"
#include "platform/report/render.h"
#include "platform/xlsx.h"
#include "shell/frmlogin.h"
#include "shell/schema/schema.h"
#include "shell/datamodule/lookups.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>

#include <csignal>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const QString kKey = QStringLiteral("pcw571");

// ------------------------------------------------------------ the writer

void say(const char *what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

// The list of the workbooks: `rows` rows of a code, a name and an amount.
struct Rows {
    db::QueryModel model;
    lists::SheetSource source;
    Rows(int rows, const QString &title)
    {
        QVector<QVariantList> data;
        data.reserve(rows);
        for (int r = 0; r < rows; ++r)
            data.append({QStringLiteral("CL%1").arg(r, 6, 10, QLatin1Char('0')),
                         QStringLiteral("冷轧钢板 %1 号 规格 %2×%3 ").arg(r).arg(r % 97).arg(r % 13).repeated(8),
                         1.25 * (r % 400)});
        model.setRows({"theNum", "theName", "theMoney"}, {"编号", "名称", "金额"}, std::move(data));
        source.title = title;
        source.columns = {{"theNum", "", "编号", 0, lists::Text}, {"theName", "", "名称"}, {"theMoney", "", "金额"}};
        source.rows = &model;
        source.summed = {"theMoney"};
        source.needsRight = false;
    }
};

// Tells the test how far the writing is.
class Announcer : public lists::SheetProgress {
public:
    explicit Announcer(qint64 half) : m_half(half) {}
    void row(qint64 written) override
    {
        if (written == 1)
            say("row 1");
        else if (written == m_half)
            say("half");
    }
    void packing() override   // as it begins, and again while it runs
    {
        if (!std::exchange(m_packing, true))
            say("packing");
    }

private:
    qint64 m_half;
    bool m_packing = false;
};

report::Document pages(int count, const QString &title)
{
    report::Document doc;
    doc.name = title;
    for (int p = 0; p < count; ++p) {
        report::Page page;
        for (int line = 0; line < 60; ++line) {
            report::Item item;
            item.rect = QRectF(10, 10 + 4.5 * line, 190, 4.5);
            item.text = QStringLiteral("%1 第%2页 第%3行 材料采购单 CG2401050001 钢板 12.5").arg(title).arg(p + 1).arg(line + 1);
            item.framed = true;
            page.items.append(item);
        }
        doc.pages.append(page);
    }
    return doc;
}

// The writer: "workbook PATH ROWS TITLE", "pdf PATH PAGES TITLE",
// "database PATH" or "set-up alone FOLDER". It says "start" (and for a workbook "row 1", "half" and
// "packing") as it goes and "done" once the file is written.
int writer(const QStringList &args)
{
    const QString what = args.value(0), path = args.value(1);
    say("start");
    bool ok = false;
    if (what == QLatin1String("workbook")) {
        const int rows = args.value(2).toInt();
        Rows list(rows, args.value(3));
        Announcer announcer(rows / 2);
        ok = lists::writeSheet(path, list.source, nullptr, &announcer);
    } else if (what == QLatin1String("pdf")) {
        ok = report::writePdf(pages(args.value(2).toInt(), args.value(3)), path);
    } else if (what == QLatin1String("database")) {
        try {
            schema::createDatabase(path, kKey);
            ok = true;
        } catch (const db::Error &e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    } else if (what == QLatin1String("set-up alone")) {
        // A set-up that holds the folder alone, as one does while it
        // clears what dead ones left, and stops there.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (ok) {
            say("alone");
            std::raise(SIGSTOP);
        }
    }
    say(ok ? "done" : "failed");
    return ok ? 0 : 1;
}

// ------------------------------------------------------------ the test side

// Runs the writer with `args`, waits until it says `mark`, `afterMs` more,
// and kills it. False when it ended before saying it.
bool killAt(const QStringList &args, const QByteArray &mark, int afterMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--writer")} + args);
    if (!p.waitForStarted())
        return false;
    QByteArray said;
    while (!said.split('\n').contains(mark)) {
        if (!p.waitForReadyRead(120000))
            return false;
        said += p.readAllStandardOutput();
    }
    if (afterMs > 0)
        QThread::msleep(static_cast<unsigned long>(afterMs));
    p.kill();
    p.waitForFinished();
    return true;
}

// A workbook of three rows at `path`, the file a write must leave or
// replace whole; its bytes (none when it could not be written).
QByteArray oldWorkbook(const QString &path)
{
    Rows old(3, QStringLiteral("旧表"));
    return lists::writeSheet(path, old.source) ? testkit::fileBytes(path) : QByteArray();
}

int pdfPages(const QByteArray &pdf)
{
    static const QRegularExpression pageObj(QStringLiteral(R"(/Type\s*/Page[^s])"));
    return int(QString::fromLatin1(pdf).count(pageObj));
}

bool wholePdf(const QByteArray &pdf, int pages)
{
    return pdf.startsWith("%PDF") && pdf.trimmed().endsWith("%%EOF") && pdfPages(pdf) == pages;
}

// The kill moments: what the writer last said, and how long after it.
void killMoments(const char *mark, std::initializer_list<int> afterMs)
{
    for (int ms : afterMs)
        QTest::addRow("%s + %d ms", mark, ms) << QByteArray(mark) << ms;
}

void killColumns()
{
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<int>("afterMs");
}

// Moments from the writer's start to well after a short write's end.
void killedAfterStart()
{
    killColumns();
    killMoments("start", {0, 10, 30, 100, 200, 400});
}

} // namespace

class TestWholeFiles : public QObject {
    Q_OBJECT
private slots:
    void workbookUnderAKilledWriter_data();
    void workbookUnderAKilledWriter();
    void pdfUnderAKilledWriter_data();
    void pdfUnderAKilledWriter();
    void databaseUnderAKilledSetUp_data();
    void databaseUnderAKilledSetUp();
    void setUpLeavesARunningSetUpsFiles();
    void setUpSaysAnotherIsRunning();
    void workbookLeftAsItWas_data();
    void workbookLeftAsItWas();
    void pdfAndPrintedPdfReplaceTheOldFile();
    void loginNameReplacesTheOldFile();
};

void TestWholeFiles::workbookUnderAKilledWriter_data()
{
    killColumns();
    killMoments("start", {0});
    killMoments("half", {0});
    killMoments("packing", {0, 2, 5, 10, 20, 40, 80});
}

// Killed before, while and after it writes the rows and packs the file:
// the file is the old workbook, byte for byte, or the whole new one.
void TestWholeFiles::workbookUnderAKilledWriter()
{
    QFETCH(QByteArray, mark);
    QFETCH(int, afterMs);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("商品销售明细表.xlsx"));
    const QByteArray before = oldWorkbook(path);
    QVERIFY(!before.isEmpty());
    const int rows = 5000;
    QVERIFY(killAt({"workbook", path, QString::number(rows), "新表"}, mark, afterMs));
    const QByteArray after = testkit::fileBytes(path);
    if (after == before)
        return;
    xlsx::Sheet sheet;
    QString why;
    QVERIFY2(xlsx::readFirstSheet(path, &sheet, &why), qPrintable(why));
    QCOMPARE(sheet.text(0, 0), QStringLiteral("新表"));
    QCOMPARE(sheet.lastRow, rows + 2);
    QCOMPARE(sheet.text(rows + 1, 1), QStringLiteral("CL%1").arg(rows - 1, 6, 10, QLatin1Char('0')));
    QCOMPARE(sheet.text(rows + 2, 0), QStringLiteral("合计"));
}

void TestWholeFiles::pdfUnderAKilledWriter_data()
{
    killedAfterStart();
}

void TestWholeFiles::pdfUnderAKilledWriter()
{
    QFETCH(QByteArray, mark);
    QFETCH(int, afterMs);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("材料采购单.pdf"));
    QVERIFY(report::writePdf(pages(2, QStringLiteral("旧")), path));
    const QByteArray before = testkit::fileBytes(path);
    QVERIFY(wholePdf(before, 2));
    QVERIFY(killAt({"pdf", path, "150", "新"}, mark, afterMs));
    const QByteArray after = testkit::fileBytes(path);
    QVERIFY2(after == before || wholePdf(after, 150), qPrintable(QStringLiteral("%1 bytes").arg(after.size())));
}

void TestWholeFiles::databaseUnderAKilledSetUp_data()
{
    killedAfterStart();
}

// The set-up tool killed while it makes the database: no database file, or
// the whole one with its initial content. What it left beside is cleared
// by the next set-up, which leaves only the database.
void TestWholeFiles::databaseUnderAKilledSetUp()
{
    QFETCH(QByteArray, mark);
    QFETCH(int, afterMs);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Data/db.edb"));
    QVERIFY(killAt({"database", path}, mark, afterMs));
    const bool made = QFile::exists(path);
    try {
        schema::createDatabase(path, kKey);
        QVERIFY(!made);
    } catch (const db::Error &e) {
        QVERIFY2(made, qPrintable(shell::errorText(e)));   // only a database already there refuses it
    }
    QCOMPARE(testkit::entries(dir.filePath(QStringLiteral("Data"))), QStringList{"db.edb"});
    if (!made)
        return;
    QStringList counts;
    try {
        db::Connection conn;
        conn.setDatabase(path, kKey);
        db::Query q(conn);
        q.open(QStringLiteral("SELECT (SELECT COUNT(*) FROM SUser), (SELECT COUNT(*) FROM SOType), "
                              "(SELECT COUNT(*) FROM SW_SP)"));
        for (int c = 0; c < 3; ++c)
            counts << q.value(0, c).toString();
    } catch (const db::Error &e) {
        QFAIL(qPrintable(QStringLiteral("a database that cannot be read: ") + shell::errorText(e)));
    }
    QCOMPARE(counts, (QStringList{"1", "5", "1"}));
}

// A set-up stopped while it makes its file (here by SIGSTOP, as a set-up
// still running): another set-up in the folder makes the database and
// leaves the running one's files alone; the stopped one, resumed, finds
// the database there, fails and removes its own files.
void TestWholeFiles::setUpLeavesARunningSetUpsFiles()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Data"));
    const QString path = data + QStringLiteral("/db.edb");
    QVERIFY(QDir().mkpath(data));
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer"), QStringLiteral("database"), path});
    QVERIFY(p.waitForStarted());
    const auto ended = qScopeGuard([&] {
        if (p.state() != QProcess::NotRunning) {
            ::kill(pid_t(p.processId()), SIGKILL);
            p.waitForFinished();
        }
    });
    // Stopped as soon as its file is there.
    QStringList running;
    QElapsedTimer wait;
    wait.start();
    while (running.isEmpty() && wait.elapsed() < 60000 && p.state() == QProcess::Running) {
        const QStringList now = testkit::entries(data);
        for (const QString &name : now)
            if (name.endsWith(QLatin1String(".new"))) {
                ::kill(pid_t(p.processId()), SIGSTOP);
                running = testkit::entries(data);
            }
    }
    QVERIFY2(!running.isEmpty() && !running.contains(QStringLiteral("db.edb")), qPrintable(running.join(' ')));

    schema::createDatabase(path, kKey);
    QStringList expected = running;
    expected << QStringLiteral("db.edb");
    expected.sort();
    QStringList now = testkit::entries(data);
    // The stopped one's journal may have come meanwhile; nothing of it went.
    for (const QString &name : running)
        QVERIFY2(now.contains(name), qPrintable(name));
    QVERIFY(now.contains(QStringLiteral("db.edb")));
    for (const QString &name : now)
        QVERIFY2(name == QLatin1String("db.edb") || name.startsWith(running.first().section(QLatin1Char('.'), 0, 2)),
                 qPrintable(name));

    ::kill(pid_t(p.processId()), SIGCONT);
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 1);   // the database was there
    QCOMPARE(testkit::entries(data), QStringList{"db.edb"});
}

// A set-up stopped (SIGSTOP) while it holds the folder alone: another
// set-up waits for it a few seconds, then says that another set-up is
// running and makes nothing. Once the stopped one is gone, a set-up makes
// the database.
void TestWholeFiles::setUpSaysAnotherIsRunning()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Data"));
    const QString path = data + QStringLiteral("/db.edb");
    QVERIFY(QDir().mkpath(data));
    std::optional<testkit::OtherRun> alone;
    alone.emplace(QStringList{QStringLiteral("--writer"), QStringLiteral("set-up alone"), data}, "alone", true);
    QVERIFY(alone->ready());

    QString refused;
    try {
        schema::createDatabase(path, kKey);
    } catch (const db::Error &e) {
        refused = shell::errorText(e);
    }
    // Its wait ended while the other still held the folder alone, stopped:
    // it gave up on it, rather than waiting for it to go.
    QVERIFY(alone->stopped());
    {
        const int fd = ::open(QFile::encodeName(data).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const bool shared = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
        ::close(fd);
        QVERIFY2(!shared, "the stopped set-up no longer holds the folder alone");
    }
    QVERIFY2(refused.contains(QStringLiteral("另一个数据库设置程序（tovanel-setup）正在")), qPrintable(refused));
    QVERIFY2(refused.contains(QDir::toNativeSeparators(data)), qPrintable(refused));
    QCOMPARE(testkit::entries(data), QStringList());

    alone.reset();   // killed
    schema::createDatabase(path, kKey);
    QCOMPARE(testkit::entries(data), QStringList{"db.edb"});
}

void TestWholeFiles::workbookLeftAsItWas_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancelled half way") << "cancel";
    QTest::newRow("cancelled once complete") << "cancel complete";
    QTest::newRow("a row that cannot be read") << "read error";
    QTest::newRow("a folder that does not exist") << "no folder";
}

// A workbook that cannot be written whole leaves the old file as it was and
// nothing beside it.
void TestWholeFiles::workbookLeftAsItWas()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    const QByteArray before = oldWorkbook(path);
    QVERIFY(!before.isEmpty());

    // Rows whose reading fails half way, as a statement does.
    class Failing : public db::QueryModel {
    public:
        void forEachRow(const std::function<void(const QVariantList &)> &row) const override
        {
            for (int r = 0; r < 500; ++r)
                row({QStringLiteral("CL%1").arg(r), QStringLiteral("钢板"), r});
            throw db::Error(QStringLiteral("磁盘I/O错误"));
        }
    };
    class CancelAt : public lists::SheetProgress {
    public:
        bool atTheEnd = false;
        void row(qint64 written) override
        {
            if (written == 300 && !atTheEnd)
                throw lists::ExportCancelled();
        }
        void packed() override
        {
            if (atTheEnd)
                throw lists::ExportCancelled();
        }
    };
    Rows list(1000, QStringLiteral("新表"));
    Failing failing;
    failing.setRows({"theNum", "theName", "theMoney"}, {"编号", "名称", "金额"}, {});
    CancelAt cancel;
    // The file descriptors open now: a writer dropped half way closes its
    // own (the new file, the rows written so far). (The event descriptor
    // of the thread that packs workbooks is no file.)
    const auto openFiles = [] {
        qsizetype files = 0;
        for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd"))
                                       .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (!fd.symLinkTarget().contains(QLatin1String("anon_inode:")))
                ++files;
        return files;
    };
    const qsizetype filesBefore = openFiles();
    QString target = path;
    if (how.startsWith("cancel")) {
        cancel.atTheEnd = how == "cancel complete";
        QVERIFY_THROWS_EXCEPTION(lists::ExportCancelled, lists::writeSheet(path, list.source, nullptr, &cancel));
    } else if (how == "read error") {
        list.source.rows = &failing;
        QVERIFY_THROWS_EXCEPTION(db::Error, lists::writeSheet(path, list.source));
    } else {
        target = dir.filePath(QStringLiteral("gone/list.xlsx"));
        QString why;
        QVERIFY(!lists::writeSheet(target, list.source, &why));
        QCOMPARE(why, lists::kCannotSave.arg(QDir::toNativeSeparators(target), lists::kNoFolder));
    }
    QCOMPARE(testkit::fileBytes(path), before);
    QCOMPARE(testkit::entries(dir.path()), QStringList{"list.xlsx"});
    QCOMPARE(openFiles(), filesBefore);

    // And the next export writes it whole.
    QVERIFY(lists::writeSheet(path, Rows(1000, QStringLiteral("新表")).source));
    QCOMPARE(testkit::readBack(path).lastRow, 1002);
    QCOMPARE(testkit::entries(dir.path()), QStringList{"list.xlsx"});
}

// writePdf and a print to a PDF file from the preview put a new file in the
// place of the old one, which a write into it would have changed; a PDF
// that cannot be written leaves nothing.
void TestWholeFiles::pdfAndPrintedPdfReplaceTheOldFile()
{
    QTemporaryDir dir, spare;
    const QString path = dir.filePath(QStringLiteral("单据.pdf"));
    QVERIFY(report::writePdf(pages(1, QStringLiteral("旧")), path));
    {
        const testkit::OldFile old(path, spare.path());
        QVERIFY(report::writePdf(pages(3, QStringLiteral("新")), path));
        QVERIFY(old.untouched());
        QVERIFY(wholePdf(testkit::fileBytes(path), 3));
        QCOMPARE(testkit::entries(dir.path()), QStringList{"单据.pdf"});
    }
    QVERIFY(!report::writePdf(pages(1, QStringLiteral("新")), dir.filePath(QStringLiteral("gone/x.pdf"))));
    QCOMPARE(testkit::entries(dir.path()), QStringList{"单据.pdf"});

    // 打印 in the preview, to a PDF file.
    testkit::Env env;
    QWidget window;
    window.show();
    const testkit::OldFile old(path, spare.path());
    bool printed = false;
    testkit::whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog *d) {
        d->printer()->setOutputFormat(QPrinter::PdfFormat);
        d->printer()->setOutputFileName(path);
        d->findChild<QPrintPreviewWidget *>()->print();
        printed = true;
        d->accept();
    });
    report::preview(pages(4, QStringLiteral("预览")), &window);
    QVERIFY(printed);
    QVERIFY(old.untouched());
    QVERIFY(wholePdf(testkit::fileBytes(path), 4));
    QCOMPARE(testkit::entries(dir.path()), QStringList{"单据.pdf"});
    QVERIFY(env.messages.boxes.isEmpty());

    // A PDF the print cannot write is said.
    const QString nowhere = dir.filePath(QStringLiteral("gone/x.pdf"));
    testkit::whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog *d) {
        d->printer()->setOutputFormat(QPrinter::PdfFormat);
        d->printer()->setOutputFileName(nowhere);
        d->findChild<QPrintPreviewWidget *>()->print();
        d->accept();
    });
    report::preview(pages(1, QStringLiteral("预览")), &window);
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
    QVERIFY(env.messages.last().contains(QDir::toNativeSeparators(nowhere)));
    QCOMPARE(testkit::entries(dir.path()), QStringList{"单据.pdf"});
}

// The login remembers the name in myDefault.ini through QSettings, which
// writes a new file and puts it in the place of the old one (Qt's own
// QSaveFile): a kill never leaves half a file.
void TestWholeFiles::loginNameReplacesTheOldFile()
{
    testkit::Env env;
    env.conn().exec(QStringLiteral("INSERT INTO SUser (theName, thePass, Remark, theM, theD, theE, theP) "
                                   "VALUES ('clerk', '', '', '否', '否', '否', '否')"));
    TfrmLogin login;
    dm::setLookupValue(login.DBLookupComboBox1, QStringLiteral("管理员"));
    QVERIFY(login.mySaveIni());
    const QString folder = QFileInfo(TfrmLogin::iniPath()).absolutePath();
    const QStringList files = testkit::entries(folder);
    QTemporaryDir spare(folder + QStringLiteral("/spare-XXXXXX"));
    const testkit::OldFile old(TfrmLogin::iniPath(), spare.path());
    dm::setLookupValue(login.DBLookupComboBox1, QStringLiteral("clerk"));
    QVERIFY(login.mySaveIni());
    QVERIFY(old.untouched());
    QVERIFY(old.bytes().contains("管理员") || old.bytes().contains("\\x7ba1"));
    QCOMPARE(QSettings(TfrmLogin::iniPath(), QSettings::IniFormat).value("Default/Text").toString(),
             QStringLiteral("clerk"));
    QStringList now = testkit::entries(folder);
    now.removeAll(QFileInfo(spare.path()).fileName());
    QCOMPARE(now, files);
}

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--writer") == 0) {
        QApplication app(argc, argv);
        return writer(app.arguments().mid(2));
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestWholeFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wholefiles.moc"
