#include "bench/periodreports.h"

#include "bench/busy.h"
#include "bench/concurrentsave.h"
#include "bench/limits.h"
#include "bench/timing.h"

#include "platform/db.h"
#include "reports/periodwindow.h"
#include "lists/filterpanel.h"
#include "reports/summary.h"
#include "shell/datamodule/runvalues.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {

using bench::Timing;
using bench::timeIt;

using bench::runsText;

QString line(const QString &label, const Timing &t, const QString &what, double targetMs)
{
    return QStringLiteral("%1 %2: first %3 ms, median %4 ms, worst %5 ms (target < %6 ms)%7\n")
        .arg(label, what)
        .arg(t.first, 0, 'f', 1)
        .arg(t.median, 0, 'f', 1)
        .arg(t.worst, 0, 'f', 1)
        .arg(targetMs)
        .arg(bench::Verdict().ms(QStringLiteral("median"), t.median, targetMs).mark());
}

// 统计 of a period window over 2020-01-01 .. 2024-12-31, every group ticked.
void periodRun(QTextStream &out, period::ReportWindow &w, double targetMs)
{
    w.DateTimePicker1->setDate(QDate(2020, 1, 1));
    w.DateTimePicker2->setDate(QDate(2024, 12, 31));
    for (int g = 0; g < period::kGroups; ++g)
        w.groupBox(g)->setChecked(true);
    const Timing t = timeIt(4, [&] { w.BitBtn1Click(); });
    const int xs = w.rows()->columnIndex(QStringLiteral("XS1"));
    double sales = 0;
    for (int r = 0; r < w.rows()->rowCount(); ++r)
        sales += w.rows()->data(w.rows()->index(r, xs), Qt::EditRole).toDouble();
    out << line(QString::fromLatin1(period::info(w.kind()).form), t,
                QStringLiteral("five years, all groups (%1 periods, %2 sales)").arg(w.rows()->rowCount()).arg(sales),
                targetMs)
        << Qt::flush;
}

// 统计 of the daily window over the pickers' whole range (a century of
// days) with every group ticked: the wall clock and what the process holds
// afterwards while the window shows the result.
void widestDailyRun(db::Connection &conn, QTextStream &out)
{
    constexpr double kLimitMs = 1500, kLimitMB = 30;
    bench::resetPeak();
    // The pages the runs bring into the connection's cache are the
    // connection's, not the window's: told apart.
    constexpr double kMB = 1024.0 * 1024.0;
    const double cachedBefore = double(conn.cacheBytes()) / kMB;
    const double before = bench::memoryMB("VmRSS:");
    TfrmBB_D w;
    w.resize(1200, 800);
    w.show();
    w.DateTimePicker1->setDate(QDate(2000, 1, 1));
    w.DateTimePicker2->setDate(QDate(2099, 12, 31));
    for (int g = 0; g < period::kGroups; ++g)
        w.groupBox(g)->setChecked(true);
    const double cpu = bench::processMs();
    const Timing t = timeIt(4, [&] {
        w.BitBtn1Click();
        QCoreApplication::processEvents();   // the first screen of rows
    });
    const double cpuMs = (bench::processMs() - cpu) / 5;
    const double cached = qMax(0.0, double(conn.cacheBytes()) / kMB - cachedBefore);
    const double held = bench::memoryMB("VmRSS:") - before - cached;
    const double peak = bench::memoryMB("VmHWM:") - before;
    out << QStringLiteral("TfrmBB_D 2000-01-01..2099-12-31 all groups: median %1 ms, +%2 MB held (first %3 ms, "
                          "worst %4 ms, processor %5 ms per run, peak +%6 MB, besides +%11 MB of the file's pages "
                          "cached; %7 days; targets %8 ms, %9 MB)%10\n")
               .arg(t.median, 0, 'f', 0)
               .arg(held, 0, 'f', 1)
               .arg(t.first, 0, 'f', 0)
               .arg(t.worst, 0, 'f', 0)
               .arg(cpuMs, 0, 'f', 0)
               .arg(peak, 0, 'f', 1)
               .arg(w.rows()->rowCount())
               .arg(kLimitMs)
               .arg(kLimitMB)
               .arg(bench::Verdict()
                        .ms(QStringLiteral("median"), t.median, kLimitMs, 0)
                        .mb(QStringLiteral("held"), held, kLimitMB)
                        .mark())
               .arg(cached, 0, 'f', 1)
        << Qt::flush;
}

// The daily window over the pickers' whole range, every group ticked,
// three times alone and three times while another copy saves back to back:
// how long it takes against its time alone (bench::besideLimitMs) and how
// long any save of the other copy waited for the file meanwhile.
void centuryBesideSaver(QTextStream &out)
{
    TfrmBB_D w;
    w.DateTimePicker1->setDate(QDate(2000, 1, 1));
    w.DateTimePicker2->setDate(QDate(2099, 12, 31));
    for (int g = 0; g < period::kGroups; ++g)
        w.groupBox(g)->setChecked(true);
    w.BitBtn1Click();   // the pages in the cache, as for a user who ran it before
    QVector<double> runs;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        w.BitBtn1Click();
        runs << bench::ms(t);
    }
    const double alone = bench::median(runs);
    const bench::BesideSaver b = bench::runBesideSaver(rt.theAppPath, 3, [&] { w.BitBtn1Click(); });
    const double beside = bench::median(b.runs);
    out << QStringLiteral("TfrmBB_D century while another copy saves: %1 ms (alone %4 ms; %5); a concurrent save %2%3\n")
               .arg(beside, 0, 'f', 0)
               .arg(bench::waitedText(b.saves.waited))
               .arg(bench::Verdict()
                        .beside(QStringLiteral("beside"), beside, alone)
                        .saves(b.saves.waited, b.saves.allOk)
                        .mark())
               .arg(alone, 0, 'f', 0)
               .arg(bench::besideLimitText(alone))
        << QStringLiteral("  2000-01-01..2099-12-31, every group, %1 days; runs %2 ms; %3 saves by the other copy during "
                          "them%4, each %5 ms (median), at most %6 ms with its own work\n")
               .arg(w.rows()->rowCount())
               .arg(runsText(b.runs))
               .arg(b.saves.saves)
               .arg(b.saves.allOk ? QString() : QStringLiteral(" (some refused)"))
               .arg(b.saves.median)
               .arg(b.saves.longest)
        << Qt::flush;
}

// 统计 of a window as the user waits for it (to its rows on the screen),
// five times alone, then five times beside a copy that saves back to back.
struct Beside {
    double alone = 0, beside = 0;
    bench::BesideSaver b;
    // The line's figures, judged by `verdict` with the longest wait added.
    QString text(bench::Verdict verdict = {}) const
    {
        return QStringLiteral("%1 ms (alone %2 ms); runs %3 ms; %4 saves by the other copy during them%5, each %6 ms "
                              "(median), %7%8")
            .arg(beside, 0, 'f', 0)
            .arg(alone, 0, 'f', 0)
            .arg(runsText(b.runs))
            .arg(b.saves.saves)
            .arg(b.saves.allOk ? QString() : QStringLiteral(" (some refused)"))
            .arg(b.saves.median)
            .arg(bench::waitedText(b.saves.waited))
            .arg(verdict.saves(b.saves.waited, b.saves.allOk).mark());
    }
};

Beside besideSaver(period::ReportWindow &w)
{
    w.resize(1200, 800);
    w.show();
    const auto run = [&] {
        w.BitBtn1Click();
        QCoreApplication::processEvents();
    };
    run();   // the pages in the cache
    QVector<double> alone;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        alone << bench::ms(t);
    }
    Beside r;
    r.alone = bench::median(alone);
    r.b = bench::runBesideSaver(rt.theAppPath, 5, run);
    r.beside = bench::median(r.b.runs);
    return r;
}

// The monthly window as it opens (the twelve months to the work date's,
// 销售), then with every group ticked, and the yearly window as it opens,
// each alone and beside a copy that saves back to back. The copies take
// turns: each report beside the copy takes at most twice its time alone,
// plus a quarter second when it is shorter than that (bench::
// besideLimitMs: each of a short report's goes at the file waits for one of
// the copy's saves, and reads its pages again after it), and the copy's
// saves wait little.
void monthBesideSaver(QTextStream &out)
{
    const auto judged = [](const Beside &b) {
        return bench::Verdict().beside(QStringLiteral("beside"), b.beside, b.alone);
    };
    TfrmBB_M m;
    const QString range = m.DateTimePicker1->date().toString(Qt::ISODate) + QStringLiteral("..")
                          + m.DateTimePicker2->date().toString(Qt::ISODate);
    const Beside opened = besideSaver(m);
    out << QStringLiteral("TfrmBB_M beside a copy saving back to back: %1 ms (alone %2 ms; %3); "
                          "its saves %4%5\n")
               .arg(opened.beside, 0, 'f', 0)
               .arg(opened.alone, 0, 'f', 0)
               .arg(bench::besideLimitText(opened.alone))
               .arg(bench::waitedText(opened.b.saves.waited))
               .arg(judged(opened).saves(opened.b.saves.waited, opened.b.saves.allOk).mark())
        << QStringLiteral("  %1, 销售: %2\n").arg(range, opened.text(judged(opened))) << Qt::flush;
    for (int g = 0; g < period::kGroups; ++g)
        m.groupBox(g)->setChecked(true);
    const Beside every = besideSaver(m);
    out << QStringLiteral("  %1, every group (%2): %3\n")
               .arg(range)
               .arg(bench::besideLimitText(every.alone))
               .arg(every.text(judged(every)))
        << Qt::flush;
    TfrmBB_Y y;
    const Beside year = besideSaver(y);
    out << QStringLiteral("  TfrmBB_Y as it opens (%1..%2, 销售; %3): %4\n")
               .arg(y.DateTimePicker1->date().toString(Qt::ISODate), y.DateTimePicker2->date().toString(Qt::ISODate),
                    bench::besideLimitText(year.alone), year.text(judged(year)))
        << Qt::flush;
}

} // namespace

void benchPeriodReports(db::Connection &conn, QTextStream &out)
{
    {
        TfrmBB_M w;
        periodRun(out, w, 1000);
    }
    {
        TfrmBB_D w;
        periodRun(out, w, 3000);
    }
    {
        TfrmBB_Y w;
        periodRun(out, w, 500);
    }
    widestDailyRun(conn, out);
    // The material summary of every material, with and without the period,
    // the workbook included.
    QTemporaryDir dir;
    for (bool period : {false, true}) {
        TfrmBB_CL d;
        d.panel()->dateFrom(summary::kPeriod)->setDate(QDate(2023, 1, 1));
        d.panel()->dateTo(summary::kPeriod)->setDate(QDate(2023, 12, 31));
        d.panel()->checkBox(summary::kPeriod)->setChecked(period);
        const QString path = dir.path() + QStringLiteral("/cl.xlsx");
        const Timing t = timeIt(2, [&] { d.myRun(path); });
        out << line(QStringLiteral("TfrmBB_CL"), t,
                    QStringLiteral("%1 materials + workbook%2")
                        .arg(d.items()->rowCount())
                        .arg(period ? QStringLiteral(", 2023 only") : QStringLiteral(", all dates")),
                    3000)
            << Qt::flush;
    }
    centuryBesideSaver(out);
    monthBesideSaver(out);
}
