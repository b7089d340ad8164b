/*
 * Runs other copies of the program as savers that save one-line material purchases back to back,
 * printing one line per save, and measures from this side what those saves went through while an
 * action ran. ConcurrentSaver starts a copy and waits for its first save. Its stop kills the copy
 * and parses the output, and during picks the saves that overlap a time span. runBesideSavers ties
 * these together: it starts the copies and times each run of the action with its span in epoch
 * milliseconds. It then stops the copies and combines their saves over all spans.
 */
#include "bench/concurrentsave.h"

#include "bench/busy.h"
#include "bench/timing.h"
#include "documents/effects.h"
#include "platform/db.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"
#include "shell/runtime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace bench {

namespace {

// The copy shows no boxes: a message ends the save, which it reports.
class Quiet : public ui::MessageSink {
public:
    QString last;
    // Each box shown or asked is only recorded, and a question gets its default answer, so a save
    // goes on without a user.
    void shown(const ui::Box &box) override { last = box.text; }
    bool answer(const ui::Box &box, bool defaultYes) override
    {
        last = box.text;
        return defaultYes;
    }
};

} // namespace

int saverMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // argv[2] is the program folder; without it the copy exits with 2.
    if (argc < 3)
        return 2;
    Quiet quiet;
    ui::setMessageSink(&quiet);
    TfrmDM dm;
    // The save goes through frmDM, so it is pointed at this copy's own module first.
    frmDM = &dm;
    shell::initRunTime(QString::fromLocal8Bit(argv[2]));
    rt.theUserName = QStringLiteral("管理员");
    rt.theWorkDate = QStringLiteral("2024-06-30");
    db::Query q(dm.ADOConnection1);
    // The purchase's supplier is the lowest-ID row of that type.
    q.open(QStringLiteral("SELECT MIN(ID) FROM SUnits WHERE theType = '供应商'"));
    const qint64 supplier = q.value(0, 0).toLongLong();
    // The material of the saver's own, when a section made it; else the first.
    q.open(QStringLiteral("SELECT COALESCE((SELECT ID FROM UCL WHERE theNum = ?), (SELECT MIN(ID) FROM UCL))"),
           {kSaverMaterialCode});
    const qint64 material = q.value(0, 0).toLongLong();

    docs::NewDocument d;
    d.type = reg::byCode(QStringLiteral("CG"));
    d.header = {{"myDate", rt.theWorkDate}, {"UID", supplier}, {"theCK", QStringLiteral("材料仓库")},
                {"theJSR", QString()}, {"theCount", 1}, {"theMoney", 2}, {"theSJ", 2}, {"theMW", QString()},
                {"theMT", QStringLiteral("现金")}, {"Remark", QStringLiteral("并发保存")}};
    d.lines[0].append({material, 2, 1, 2});
    // Never returns: the copy saves until it is killed. Each line gives start and end in ms since
    // the epoch and the ms this save spent waiting for the file. That wait is the difference of
    // the connection's running total. The line ends with OK or FAIL from runAction.
    for (;;) {
        docs::NewDocument doc = d;
        const qint64 began = QDateTime::currentMSecsSinceEpoch(), waited = dm.ADOConnection1.waitedMs();
        const bool ok = dm::runAction(nullptr, [&](db::Connection &conn) { docs::save(conn, doc); });
        std::printf("%lld %lld %lld %s\n", began, QDateTime::currentMSecsSinceEpoch(), dm.ADOConnection1.waitedMs() - waited,
                    ok ? "OK" : "FAIL");
        std::fflush(stdout);
    }
}

void ensureSaverMaterial(db::Connection &conn)
{
    db::Query q(conn);
    q.open(QStringLiteral("SELECT COUNT(*) FROM UCL WHERE theNum = ?"), {kSaverMaterialCode});
    if (q.value(0, 0).toLongLong() > 0)
        return;
    db::Transaction tx(conn);
    conn.exec(QStringLiteral("INSERT INTO UCL (theType, theNum, theName, theF3, theF4, theUnit, thePrice, Remark, theDel, "
                             "thePY, theDate, UName) VALUES ('原料', ?, ?, '', '', '个', 1, '', '否', '', '2020-01-01', "
                             "'管理员')"),
              {kSaverMaterialCode, QStringLiteral("并发保存用料")});
    tx.commit();
}

ConcurrentSaver::ConcurrentSaver(const QString &folder)
{
    // The program's own executable is started with --saver and the folder, the arguments saverMain
    // reads.
    m_copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--saver"), folder});
    m_copy.waitForStarted();
    // Output is collected until a first full line, that is the first save, has arrived, or until
    // the copy has stopped. Each wait for output gives up after 30 s.
    while (!m_out.contains('\n') && m_copy.state() == QProcess::Running) {
        m_copy.waitForReadyRead(30000);
        m_out += m_copy.readAllStandardOutput();
    }
}

ConcurrentSaver::~ConcurrentSaver()
{
    stop();
}

QVector<ConcurrentSaver::Save> ConcurrentSaver::stop()
{
    // Killing is skipped when the copy has already stopped, as on the destructor's call after an
    // explicit stop. The output is then parsed again from everything collected.
    if (m_copy.state() != QProcess::NotRunning) {
        m_copy.kill();
        m_copy.waitForFinished();
    }
    m_out += m_copy.readAllStandardOutput();
    QVector<Save> saves;
    // Only lines of exactly four space-separated fields become saves; the empty piece after the
    // last newline drops out this way.
    for (const QByteArray &line : m_out.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 4)
            saves.append({f.at(0).toLongLong(), f.at(1).toLongLong(), f.at(2).toLongLong(), f.at(3) == "OK"});
    }
    return saves;
}

ConcurrentSaver::During ConcurrentSaver::during(const QVector<Save> &saves, qint64 from, qint64 to)
{
    During d;
    QVector<qint64> took;
    for (const Save &s : saves)
        if (s.began < to && s.ended > from) {
            d.waited = qMax(d.waited, s.waited);
            d.longest = qMax(d.longest, s.ended - s.began);
            took << s.ended - s.began;
            ++d.saves;
            d.allOk = d.allOk && s.ok;
        }
    if (!took.isEmpty()) {
        std::sort(took.begin(), took.end());
        // For an even count this is the upper median: four saves give the third shortest.
        d.median = took.at(took.size() / 2);
    }
    return d;
}

BesideSaver runBesideSaver(const QString &folder, int times, const std::function<void()> &run)
{
    // A single copy, with an action that never ends the runs early.
    return runBesideSavers(folder, 1, times, [&] {
        run();
        return true;
    });
}

BesideSaver runBesideSavers(const QString &folder, int copies, int times, const std::function<bool()> &run)
{
    BesideSaver b;
    std::vector<std::unique_ptr<ConcurrentSaver>> savers;
    // All copies are started, each waiting for its first save, before the first run is timed.
    for (int i = 0; i < copies; ++i)
        savers.push_back(std::make_unique<ConcurrentSaver>(folder));
    QVector<std::pair<qint64, qint64>> spans;
    for (int i = 0; i < times; ++i) {
        const qint64 from = QDateTime::currentMSecsSinceEpoch();
        QElapsedTimer t;
        t.start();
        const bool goOn = run();
        b.runs << ms(t);
        // The span is recorded even for a run that ends the loop, so the saves during it are
        // judged too.
        spans.append({from, QDateTime::currentMSecsSinceEpoch()});
        if (!goOn)
            break;
    }
    QVector<ConcurrentSaver::Save> saves;
    for (const std::unique_ptr<ConcurrentSaver> &saver : savers)
        saves += saver->stop();
    QVector<qint64> medians;
    // Waits and longest saves take the maximum over the spans and counts add up, while one refused
    // save marks the whole set. A save overlapping two spans is counted in each.
    for (const auto &[from, to] : std::as_const(spans)) {
        const ConcurrentSaver::During d = ConcurrentSaver::during(saves, from, to);
        b.saves.waited = qMax(b.saves.waited, d.waited);
        b.saves.longest = qMax(b.saves.longest, d.longest);
        b.saves.allOk = b.saves.allOk && d.allOk;
        b.saves.saves += d.saves;
        medians << d.median;
    }
    std::sort(medians.begin(), medians.end());
    // The reported median is the median of the per-span medians. A span without saves adds 0, and
    // with no runs value() gives 0.
    b.saves.median = medians.value(medians.size() / 2);
    return b;
}

qint64 saveWaitLimitMs()
{
    // 300 ms when machineBusy() reports the machine busy, else 100 ms.
    return machineBusy() ? kBusySaveWaitLimitMs : kQuietSaveWaitLimitMs;
}

QString waitedText(qint64 waited)
{
    return QStringLiteral("waited at most %1 ms (limit %2 ms)").arg(waited).arg(saveWaitLimitMs());
}

QString besideText(const BesideSaver &b)
{
    // The median run time is given to one decimal, then the longest save wait with its limit.
    return QStringLiteral("beside a saving copy %1 ms, its saves %2%3")
        .arg(median(b.runs), 0, 'f', 1)
        .arg(waitedText(b.saves.waited))
        .arg(b.saves.allOk ? QString() : QStringLiteral(", SOME REFUSED"));
}

} // namespace bench
