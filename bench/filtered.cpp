#include "bench/filtered.h"

#include "bench/listrun.h"
#include "bench/timing.h"
#include "documents/detail/linedetail.h"
#include "documents/manage/purchaselists.h"
#include "lists/listcursor.h"
#include "lists/listkeys.h"
#include "lists/listquery.h"
#include "reports/flowlogs.h"

#include <QDate>
#include <QFileInfo>
#include <QTextStream>

namespace {

// The clause "查询" builds with the pair captioned `caption` ticked and
// holding `text` (a date range: that one day, `text` as yyyy-MM-dd).
lists::Where ticked(const lists::ListDesc &d, const QString &caption, const QString &text)
{
    QVector<lists::FilterValue> v(d.filters.size());
    for (int i = 0; i < d.filters.size(); ++i) {
        if (d.filters.at(i).caption != caption)
            continue;
        v[i].ticked = true;
        v[i].text = text;
        v[i].from = v[i].to = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        return lists::buildWhere(d.filters, v);
    }
    qFatal("no filter pair %s", qPrintable(caption));
}

void timeQuery(db::Connection &conn, QTextStream &out, const QString &window, const lists::ListDesc &d,
               const QString &filter, const lists::Where &where, double limit)
{
    lists::ListCursor rows;
    const bench::Timing t = bench::timeIt(9, [&] { rows.setList(conn, d.list, where, d.totals); });
    out << QStringLiteral("%1 查询 %2: %3 rows, %4 ms (limit %5 ms; first %6 ms, worst %7 ms)%8\n")
               .arg(window, filter)
               .arg(rows.count())
               .arg(t.median, 0, 'f', 1)
               .arg(limit, 0, 'f', 0)
               .arg(t.first, 0, 'f', 1)
               .arg(t.worst, 0, 'f', 1)
               .arg(lists::findsByIndex(conn, d.list, where, d.totals) ? QString()
                                                                        : QStringLiteral(" [read in parts]"))
        << Qt::flush;
}

} // namespace

void benchFilteredLists(db::Connection &conn, QTextStream &out)
{
    out << QStringLiteral("Filtered 查询 on %1 (%2 MB):\n")
               .arg(conn.path())
               .arg(double(QFileInfo(conn.path()).size()) / (1024 * 1024), 0, 'f', 0)
        << Qt::flush;
    // A material with a flow log of about a hundred rows, as its stock row
    // opens it (查看流动日志) and by its code in the panel.
    const QString material = bench::scalar(
        conn, QStringLiteral("SELECT CLID FROM SCL_List WHERE CLID IN (SELECT CLID FROM UCL_KC ORDER BY ID LIMIT 200) "
                             "GROUP BY CLID ORDER BY ABS(COUNT(*) - 93), CLID LIMIT 1"));
    const QString materialCode = bench::scalar(conn, QStringLiteral("SELECT theNum FROM UCL WHERE ID = ?"), {material});
    const lists::ListDesc log = reports::flowLog(reports::Log::Material);
    timeQuery(conn, out, QStringLiteral("TfrmCL_List"), log, QStringLiteral("查看流动日志 of %1").arg(materialCode),
              reports::itemLogFilter(reports::Log::Material, material.toLongLong()), 30);
    timeQuery(conn, out, QStringLiteral("TfrmCL_List"), log, QStringLiteral("材料编号 %1").arg(materialCode),
              ticked(log, QStringLiteral("材料编号"), materialCode), 30);

    // 材料采购明细: one document of ten lines by its number; one material
    // of some thirty lines by its code; one day.
    const lists::ListDesc detail = lists::partnerDetail(reg::Doc::CG);
    const QString number = bench::scalar(
        conn, QStringLiteral("SELECT theNum FROM UCG_List GROUP BY theNum HAVING COUNT(*) = 10 ORDER BY theNum DESC LIMIT 1"));
    timeQuery(conn, out, QStringLiteral("TfrmCG_MX"), detail, QStringLiteral("单号 %1").arg(number),
              ticked(detail, QStringLiteral("单        号"), number), 30);
    const QString bought = bench::scalar(
        conn, QStringLiteral("SELECT UCL.theNum FROM UCG_List INNER JOIN UCL ON UCL.ID = UCG_List.theID "
                             "WHERE UCG_List.theID IN (SELECT ID FROM UCL ORDER BY ID LIMIT 500) "
                             "GROUP BY UCG_List.theID ORDER BY ABS(COUNT(*) - 32), UCG_List.theID LIMIT 1"));
    timeQuery(conn, out, QStringLiteral("TfrmCG_MX"), detail, QStringLiteral("材料编号 %1").arg(bought),
              ticked(detail, QStringLiteral("材料编号"), bought), 50);
    const QString day = bench::scalar(conn, QStringLiteral("SELECT MAX(myDate) FROM UCG"));
    timeQuery(conn, out, QStringLiteral("TfrmCG_MX"), detail, QStringLiteral("one day %1").arg(day),
              ticked(detail, QStringLiteral("采购日期"), day), 30);
    const lists::ListDesc manage = lists::tradeManage(reg::Doc::CG);
    timeQuery(conn, out, QStringLiteral("TfrmCG_M"), manage, QStringLiteral("one day %1").arg(day),
              ticked(manage, QStringLiteral("采购日期"), day), 30);

    // The whole flow log, counted and summed; every sale's lines, and their
    // title sort by 商品名称.
    timeQuery(conn, out, QStringLiteral("TfrmCL_List"), log, QStringLiteral("unfiltered"), lists::Where{}, 500);
    const lists::ListDesc sales = lists::partnerDetail(reg::Doc::XS);
    timeQuery(conn, out, QStringLiteral("TfrmXS_MX"), sales, QStringLiteral("unfiltered"), lists::Where{}, 300);
    lists::ListCursor rows;
    rows.setList(conn, sales.list, lists::Where{}, sales.totals);
    const int byName = rows.columnIndex(QStringLiteral("itemName"));
    bool ascending = true;
    const bench::Timing t = bench::timeIt(4, [&] {
        rows.sort(byName, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
    });
    out << QStringLiteral("TfrmXS_MX title sort 商品名称: %1 rows, %2 ms (limit 500 ms; first %3 ms, worst %4 ms)\n")
               .arg(rows.count())
               .arg(t.median, 0, 'f', 1)
               .arg(t.first, 0, 'f', 1)
               .arg(t.worst, 0, 'f', 1)
        << Qt::flush;
}
