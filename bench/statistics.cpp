#include "bench/statistics.h"

#include "bench/listrun.h"

#include "bench/timing.h"

#include "lists/filterpanel.h"
#include "platform/db.h"
#include "shell/runtime.h"
#include "statistics/statwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <functional>

namespace {

using bench::ms;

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
    bench::printPlan(conn, out, w);
}

} // namespace

void benchStatistics(db::Connection &conn, QTextStream &out)
{
    const QString work = rt.theWorkDate;
    rt.theWorkDate = QStringLiteral("2024-06-30");
    for (const char *form : {"TfrmTJ_XS", "TfrmTJ_CXS"}) {
        for (const char *group : {"客户", "销售月份", "商品名称", "材料名称", "单号"}) {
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
