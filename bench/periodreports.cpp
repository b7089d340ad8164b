#include "bench/periodreports.h"

#include "bench/timing.h"

#include "platform/db.h"
#include "reports/periodwindow.h"
#include "lists/filterpanel.h"
#include "reports/summary.h"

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

QString line(const QString &label, const Timing &t, const QString &what, double targetMs)
{
    return QStringLiteral("%1 %2: first %3 ms, median %4 ms, worst %5 ms (target < %6 ms)%7\n")
        .arg(label, what)
        .arg(t.first, 0, 'f', 1)
        .arg(t.median, 0, 'f', 1)
        .arg(t.worst, 0, 'f', 1)
        .arg(targetMs)
        .arg(t.median < targetMs ? QString() : QStringLiteral(" [SLOW]"));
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
void widestDailyRun(QTextStream &out)
{
    bench::resetPeak();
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
    const double held = bench::memoryMB("VmRSS:") - before;
    const double peak = bench::memoryMB("VmHWM:") - before;
    out << QStringLiteral("TfrmBB_D 2000-01-01..2099-12-31 all groups: median %1 ms, +%2 MB held (first %3 ms, "
                          "worst %4 ms, processor %5 ms per run, peak +%6 MB; %7 days; targets 1500 ms, 30 MB)%8\n")
               .arg(t.median, 0, 'f', 0)
               .arg(held, 0, 'f', 1)
               .arg(t.first, 0, 'f', 0)
               .arg(t.worst, 0, 'f', 0)
               .arg(cpuMs, 0, 'f', 0)
               .arg(peak, 0, 'f', 1)
               .arg(w.rows()->rowCount())
               .arg(t.median <= 1500 && held <= 30 ? QString() : QStringLiteral(" [SLOW]"))
        << Qt::flush;
}

} // namespace

void benchPeriodReports(db::Connection &conn, QTextStream &out)
{
    Q_UNUSED(conn);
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
    widestDailyRun(out);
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
}
