#include "bench/statistics.h"

#include "bench/concurrentsave.h"
#include "bench/limits.h"
#include "bench/listrun.h"
#include "bench/timing.h"

#include "lists/filterpanel.h"
#include "lists/groupread.h"
#include "platform/db.h"
#include "reports/summary.h"
#include "shell/datamodule/runvalues.h"
#include "statistics/statwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>

namespace {

using bench::ms;

// With TOVANEL_BENCH_PLANS set: the plan of one part of the window's last 统计.
void printPartPlan(db::Connection &conn, QTextStream &out, const stats::StatWindow &w)
{
    if (!qEnvironmentVariableIsSet("TOVANEL_BENCH_PLANS"))
        return;
    db::Params params = w.myWhere().params;
    params << 1 << lists::kPartKeys;
    db::Query q(conn);
    q.open(QStringLiteral("EXPLAIN QUERY PLAN ") + lists::partSql(w.desc().list, w.myWhere()), params);
    for (int r = 0; r < q.recordCount(); ++r)
        out << "    plan: " << q.text(r, q.columnCount() - 1) << "\n";
}

// 统计 of one window with the combo set to `group` and, when `month`, only
// the date box ticked (the work date one month back to the work date): the
// first run (pages perhaps not yet cached), then in a second window the
// median of five runs and the memory that window holds afterwards.
void run(db::Connection &conn, QTextStream &out, const char *form, const QString &group, bool month)
{
    const stats::Member &m = *stats::member(QString::fromLatin1(form));
    auto prepare = [&](stats::StatWindow &w) {
        w.groupCombo()->setEditText(group);
        if (month)
            w.panel()->checkBox(1)->setChecked(true);
    };
    QElapsedTimer t;
    double first = 0;
    {
        stats::StatWindow w(m);
        prepare(w);
        t.start();
        w.BitBtn1Click();
        first = ms(t);
    }
    const double before = bench::memoryMB("VmRSS:");
    stats::StatWindow w(m);
    prepare(w);
    QVector<double> runs, cpu;
    for (int i = 0; i < 5; ++i) {
        const double c = bench::processMs();
        t.restart();
        w.BitBtn1Click();
        runs << ms(t);
        cpu << bench::processMs() - c;
    }
    out << QStringLiteral("%1 by %2%3: %4, %5: first %6 ms, median %7 ms (processor %8 ms); window holds %9 MB\n")
               .arg(QString::fromLatin1(form), group, month ? QStringLiteral(", one month") : QString(),
                    w.totalTexts().value(0), w.totalTexts().value(1))
               .arg(first, 0, 'f', 1)
               .arg(bench::median(runs), 0, 'f', 1)
               .arg(bench::median(cpu), 0, 'f', 1)
               .arg(bench::memoryMB("VmRSS:") - before, 0, 'f', 1)
        << Qt::flush;
    printPartPlan(conn, out, w);
}

// `run` alone, then three times while another copy saves a small purchase
// again and again: the median time of a run and the longest any save of
// the other copy waited for the file meanwhile.
void whileSaving(QTextStream &out, const QString &label, const std::function<QString()> &run)
{
    QString figures;
    const bench::WhileSaving s = bench::whileSaving(3, [&] { figures = run(); });
    bench::printWhileSaving(out, label, s, figures);
}

// 统计 of a statistics window over all dates, grouped by `group`.
std::function<QString()> statistics(const char *form, const QString &group)
{
    return [form, group] {
        stats::StatWindow w(*stats::member(QString::fromLatin1(form)));
        w.groupCombo()->setEditText(group);
        w.BitBtn1Click();
        return w.totalTexts().mid(0, 3).join(QStringLiteral(", "));
    };
}

// 统计 of a summary over all dates, the workbook included.
std::function<QString()> summaryRun(summary::Side side, const QString &path)
{
    return [side, path] {
        std::unique_ptr<summary::SummaryDialog> d(side == summary::Side::Material
                                                      ? static_cast<summary::SummaryDialog *>(new TfrmBB_CL)
                                                      : new TfrmBB_SP);
        d->myRun(path);
        return QStringLiteral("%1 items").arg(d->items()->rowCount());
    };
}

// One plain statement of the same groups as the window's last 统计: its
// measures summed over its tables, joined as the planner likes, grouped at
// once by the item shown.
QString oneGroupBy(const lists::Select &s, const lists::Where &where)
{
    static const QRegularExpression access(QStringLiteral(" NOT INDEXED| INDEXED BY \\w+"));
    QString from = s.from;
    from.remove(access).replace(QStringLiteral(" CROSS JOIN "), QStringLiteral(" INNER JOIN "));
    QStringList columns;
    for (const lists::Column &c : s.columns)
        columns << c.expr;
    return QStringLiteral("SELECT %1 FROM %2 WHERE (%3)%4 GROUP BY %5")
        .arg(columns.join(QStringLiteral(", ")), from, s.where, where.sql, s.groupBy);
}

} // namespace

void benchStatisticsWhileSaving(db::Connection &conn, QTextStream &out)
{
    Q_UNUSED(conn);
    const QString work = rt.theWorkDate;
    rt.theWorkDate = QStringLiteral("2024-06-30");
    QTemporaryDir dir;
    whileSaving(out, QStringLiteral("TfrmTJ_XS 统计 by 客户"), statistics("TfrmTJ_XS", QStringLiteral("客户")));
    whileSaving(out, QStringLiteral("TfrmTJ_CG 统计 by 供应商"), statistics("TfrmTJ_CG", QStringLiteral("供应商")));
    whileSaving(out, QStringLiteral("TfrmTJ_CG 统计 by 单号"), statistics("TfrmTJ_CG", QStringLiteral("单号")));
    // Grouped by the document itself: a group for each of its numbers.
    whileSaving(out, QStringLiteral("TfrmTJ_CDD 统计 by 单号"), statistics("TfrmTJ_CDD", QStringLiteral("单号")));
    // Grouped by the document's date, the default of five windows.
    whileSaving(out, QStringLiteral("TfrmTJ_XS 统计 by 销售日期"), statistics("TfrmTJ_XS", QStringLiteral("销售日期")));
    whileSaving(out, QStringLiteral("TfrmTJ_LY 统计 by 领用日期"), statistics("TfrmTJ_LY", QStringLiteral("领用日期")));
    whileSaving(out, QStringLiteral("TfrmBB_CL 材料汇总统计"), summaryRun(summary::Side::Material, dir.filePath(QStringLiteral("cl.xlsx"))));
    whileSaving(out, QStringLiteral("TfrmBB_SP 商品汇总统计"), summaryRun(summary::Side::Product, dir.filePath(QStringLiteral("sp.xlsx"))));
    rt.theWorkDate = work;
}

void benchStatistics(db::Connection &conn, QTextStream &out)
{
    benchStatisticsWhileSaving(conn, out);
    const QString work = rt.theWorkDate;
    rt.theWorkDate = QStringLiteral("2024-06-30");
    for (const char *form : {"TfrmTJ_XS", "TfrmTJ_CXS"}) {
        for (const char *group : {"客户", "销售日期", "销售月份", "商品名称", "材料名称", "单号"}) {
            const QString g = QString::fromUtf8(group);
            const bool product = qstrcmp(form, "TfrmTJ_XS") == 0;
            if (g.endsWith(QStringLiteral("名称")) && g.startsWith(product ? QStringLiteral("材料") : QStringLiteral("商品")))
                continue;
            run(conn, out, form, g, false);
        }
        run(conn, out, form, QStringLiteral("客户"), true);
        run(conn, out, form, QStringLiteral("销售日期"), true);
    }
    rt.theWorkDate = work;
}

void benchGroupings(db::Connection &conn, QTextStream &out)
{
    // A 统计 takes at most twice one plain GROUP BY of the same rows.
    constexpr double kRatio = 2;
    const QString work = rt.theWorkDate;
    rt.theWorkDate = QStringLiteral("2024-06-30");
    for (const stats::Member &m : stats::members()) {
        stats::StatWindow w(m);
        for (int i = 0; i < w.groupCombo()->count(); ++i) {
            w.groupCombo()->setCurrentIndex(i);
            const auto run = [&] { w.BitBtn1Click(); };
            const QString one = oneGroupBy(w.desc().list, w.myWhere());
            const bench::ByTurns alone =
                bench::byTurns(5, run, [&] { conn.eachRow(one, w.myWhere().params, [](const db::Row &) {}); });
            const bench::BesideSaver b = bench::runBesideSaver(rt.theAppPath, 3, run);
            out << QStringLiteral("%1 统计 by %2: %3 groups, %4%5")
                       .arg(QString::fromLatin1(m.form), w.myGroupCap())
                       .arg(w.recordCount())
                       .arg(bench::againstText(alone.ours, QStringLiteral("GROUP BY"), alone.reference, kRatio))
                       .arg(bench::besideEnd(b, alone.ours,
                                             bench::Verdict().ratio(QStringLiteral("ratio"), alone.ratio(), kRatio)))
                << Qt::flush;
            printPartPlan(conn, out, w);
        }
    }
    rt.theWorkDate = work;
}
