#include "bench/saleslists.h"

#include "bench/listrun.h"
#include "bench/timing.h"

#include "documents/detail/linedetail.h"
#include "documents/manage/actions.h"
#include "documents/manage/tradelists.h"
#include "lists/listwindow.h"
#include "platform/db.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QTextStream>
#include <memory>

namespace {

constexpr int kDetailLines = 250000;

using bench::memoryMB;
using bench::ms;
using bench::threadMs;

std::unique_ptr<lists::ListWindow> window(lists::ListDesc desc)
{
    return std::unique_ptr<lists::ListWindow>(lists::newListWindow(std::move(desc), nullptr));
}

int scalar(db::Connection &conn, const QString &sql)
{
    return bench::scalar(conn, sql).toInt();
}

// "查询" of 商品销售管理, repeated: header list, totals and the first lines.
void timeManage(QTextStream &out, const QString &label, bool month)
{
    auto w = window(lists::tradeManage(reg::Doc::XS));
    w->panel()->checkBox(1)->setChecked(month);
    w->BitBtn1Click();   // warm the cache
    const int repeat = 10;
    const double cpu = threadMs();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < repeat; ++i)
        w->BitBtn1Click();
    out << QStringLiteral("TfrmXS_M %1 (%2 rows) + totals + lines: %3 ms (processor %4 ms)\n")
               .arg(label)
               .arg(w->headerModel()->rowCount())
               .arg(ms(t) / repeat, 0, 'f', 2)
               .arg((threadMs() - cpu) / repeat, 0, 'f', 2)
        << Qt::flush;
}

} // namespace

void benchSalesLists(db::Connection &conn, QTextStream &out)
{
    timeManage(out, QStringLiteral("as opened, every sale"), false);
    timeManage(out, QStringLiteral("default month"), true);

    // The detail list over at least 250,000 lines of live sales. A smaller
    // database gets copies of its own lines for the run, rolled back after.
    db::Transaction tx(conn);
    const QString live = QStringLiteral("SELECT COUNT(*) FROM UXS_List INNER JOIN UXS ON UXS_List.theNum = UXS.theNum "
                                        "WHERE UXS.theDel = '否'");
    int lines = scalar(conn, live);
    while (lines > 0 && lines < kDetailLines) {
        conn.exec(QStringLiteral("INSERT INTO UXS_List (theNum, theID, thePrice, theCount, theMoney, theBH) "
                                 "SELECT UXS_List.theNum, theID, thePrice, UXS_List.theCount, UXS_List.theMoney, "
                                 "theBH + 100 FROM UXS_List INNER JOIN UXS ON UXS_List.theNum = UXS.theNum "
                                 "WHERE UXS.theDel = '否' LIMIT ?"),
                  {kDetailLines - lines});
        lines = scalar(conn, live);
    }
    {
        auto w = window(lists::partnerDetail(reg::Doc::XS));
        bench::resetPeak();
        const double before = memoryMB("VmRSS:");
        // The first run, then the best of two more: the machine may be busy.
        double first = 0, firstCpu = 0, best = 0, bestCpu = 0, held = 0, peak = 0;
        for (int run = 0; run < 3; ++run) {
            const double cpu = threadMs();
            QElapsedTimer t;
            t.start();
            w->BitBtn1Click();
            const double took = ms(t), tookCpu = threadMs() - cpu;
            if (run == 0) {
                first = best = took;
                firstCpu = bestCpu = tookCpu;
                held = memoryMB("VmRSS:") - before;
            }
            best = qMin(best, took);
            bestCpu = qMin(bestCpu, tookCpu);
        }
        peak = memoryMB("VmHWM:") - before;   // a refresh holds the old rows until the new ones are in
        out << QStringLiteral("TfrmXS_MX unfiltered: %1 lines, first %2 ms (processor %3 ms), best %4 ms "
                              "(processor %5 ms); +%6 MB held, peak +%7 MB\n")
                   .arg(w->headerModel()->rowCount())
                   .arg(first, 0, 'f', 0)
                   .arg(firstCpu, 0, 'f', 0)
                   .arg(best, 0, 'f', 0)
                   .arg(bestCpu, 0, 'f', 0)
                   .arg(held, 0, 'f', 0)
                   .arg(peak, 0, 'f', 0)
            << Qt::flush;
    }
    // tx rolls back: the database is left as it was.
}
