#include "bench/periodreports.h"

#include "bench/timing.h"

#include "platform/db.h"
#include "reports/periodwindow.h"
#include "lists/filterpanel.h"
#include "reports/summary.h"

#include <QCheckBox>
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
