#include "bench/statistics.h"

#include "lists/filterpanel.h"
#include "platform/db.h"
#include "shell/runtime.h"
#include "statistics/statwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <functional>

namespace {

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Processor time of this process: on a busy machine it shows what the wall
// clock hides.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double residentMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void printPlan(db::Connection &conn, QTextStream &out, const stats::StatWindow &w)
{
    if (!qEnvironmentVariableIsSet("TOVANEL_BENCH_PLANS"))
        return;
    db::Query q(conn);
    q.open(QStringLiteral("EXPLAIN QUERY PLAN ") + lists::selectSql(w.desc().list, w.myWhere()), w.myWhere().params);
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
    const double before = residentMB();
    stats::StatWindow w(m);
    prepare(w);
    QVector<double> runs, cpu;
    for (int i = 0; i < 5; ++i) {
        const double c = cpuMs();
        t.restart();
        w.BitBtn1Click();
        runs << ms(t);
        cpu << cpuMs() - c;
    }
    std::sort(runs.begin(), runs.end());
    std::sort(cpu.begin(), cpu.end());
    out << QStringLiteral("%1 by %2%3: %4, %5: first %6 ms, median %7 ms (processor %8 ms); window holds %9 MB\n")
               .arg(QString::fromLatin1(form), group, month ? QStringLiteral(", one month") : QString(),
                    w.totalTexts().value(0), w.totalTexts().value(1))
               .arg(first, 0, 'f', 1)
               .arg(runs.at(runs.size() / 2), 0, 'f', 1)
               .arg(cpu.at(cpu.size() / 2), 0, 'f', 1)
               .arg(residentMB() - before, 0, 'f', 1)
        << Qt::flush;
    printPlan(conn, out, w);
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
