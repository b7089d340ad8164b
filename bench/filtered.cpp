#include "bench/filtered.h"

#include "bench/concurrentsave.h"
#include "bench/limits.h"
#include "bench/listrun.h"
#include "bench/timing.h"
#include "documents/detail/linedetail.h"
#include "documents/manage/purchaselists.h"
#include "lists/listcursor.h"
#include "lists/listkeys.h"
#include "lists/listquery.h"
#include "documents/detail/stockdetail.h"
#include "reports/flowlogs.h"
#include "shell/runtime.h"
#include "shell/schema/schema.h"

#include <QDate>
#include <QElapsedTimer>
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
    out << QStringLiteral("%1 查询 %2: %3 rows, %4 ms (limit %5 ms; first %6 ms, worst %7 ms)%8%9\n")
               .arg(window, filter)
               .arg(rows.count())
               .arg(t.median, 0, 'f', 1)
               .arg(limit, 0, 'f', 0)
               .arg(t.first, 0, 'f', 1)
               .arg(t.worst, 0, 'f', 1)
               .arg(lists::findsByIndex(conn, d.list, where, d.totals) ? QString()
                                                                        : QStringLiteral(" [read in parts]"))
               .arg(bench::Verdict().ms(QStringLiteral("median"), t.median, limit).mark())
        << Qt::flush;
}

// The same rows counted and summed by one plain statement, as a reference.
QString oneStatement(const lists::ListDesc &d, const lists::Where &where)
{
    return lists::totalsSql(d.list, d.totals, where).replace(0, 7, QStringLiteral("SELECT COUNT(*), "));
}

// A connection of its own on the same file: a copy's first read, with
// none of the file's pages in its cache.
double firstRead(db::Connection &conn, const std::function<void(db::Connection &)> &run)
{
    db::Connection fresh;
    fresh.setDatabase(conn.path(), app::databaseKey(rt.theAppPath));
    fresh.open();
    QElapsedTimer t;
    t.start();
    run(fresh);
    return bench::ms(t);
}

// A 查询 against one statement of the same rows: a copy's first read of
// each, then the median of repeated runs of each, by turns, and their
// ratios, each at most `ratio`; then the 查询 again while another copy saves back to
// back, with the longest wait of its saves.
void timeAgainstOne(db::Connection &conn, QTextStream &out, const QString &window, const lists::ListDesc &d,
                    const QString &filter, const lists::Where &where, double ratio)
{
    const QString reference = oneStatement(d, where);
    auto query = [&](db::Connection &c) {
        lists::ListCursor rows;
        rows.setList(c, d.list, where, d.totals);
    };
    auto one = [&](db::Connection &c) { c.eachRow(reference, where.params, [](const db::Row &) {}); };
    const double firstQuery = firstRead(conn, query), firstOne = firstRead(conn, one);
    lists::ListCursor rows;
    const bench::ByTurns warm =
        bench::byTurns(5, [&] { rows.setList(conn, d.list, where, d.totals); }, [&] { one(conn); });
    const bench::BesideSaver b = bench::runBesideSaver(rt.theAppPath, 3, [&] { query(conn); });
    const double firstRatio = firstQuery / qMax(firstOne, 0.1), warmRatio = warm.ratio();
    out << QStringLiteral("%1 查询 %2: %3 rows, first %4 ms (one SELECT %5 ms, %6), warm %7 ms (one SELECT %8 ms, "
                          "%9; limit x%10); %11%12\n")
               .arg(window, filter)
               .arg(rows.count())
               .arg(firstQuery, 0, 'f', 1)
               .arg(firstOne, 0, 'f', 1)
               .arg(bench::ratioText(firstRatio))
               .arg(warm.ours, 0, 'f', 1)
               .arg(warm.reference, 0, 'f', 1)
               .arg(bench::ratioText(warmRatio))
               .arg(ratio, 0, 'f', 1)
               .arg(bench::besideText(b))
               .arg(bench::Verdict()
                        .ratio(QStringLiteral("first"), firstRatio, ratio)
                        .ratio(QStringLiteral("warm"), warmRatio, ratio)
                        .saves(b.saves.waited, b.saves.allOk)
                        .mark())
        << Qt::flush;
}

// A flow log by its warehouse and its user (the most common), and a year
// of its dates.
void benchLogFilters(db::Connection &conn, QTextStream &out, reports::Log which, const QString &window,
                     const QString &table)
{
    constexpr double kRatio = 4;
    const lists::ListDesc d = reports::flowLog(which);
    for (const auto &[column, caption] : {std::pair{QStringLiteral("theCK"), QStringLiteral("仓库")},
                                          std::pair{QStringLiteral("UName"), QStringLiteral("用户名")}}) {
        if (!schema::table(table)->columnNames().contains(column))
            continue;
        const QString value = bench::scalar(
            conn, QStringLiteral("SELECT %1 FROM %2 GROUP BY %1 ORDER BY COUNT(*) DESC LIMIT 1").arg(column, table));
        int pair = -1;
        for (int i = 0; i < d.filters.size(); ++i)
            if (d.filters.at(i).columns.value(0) == table + QLatin1Char('.') + column)
                pair = i;
        if (pair < 0 || value.isEmpty())
            continue;
        QVector<lists::FilterValue> v(d.filters.size());
        v[pair].ticked = true;
        v[pair].text = value;
        timeAgainstOne(conn, out, window, d, QStringLiteral("%1 %2").arg(caption, value), lists::buildWhere(d.filters, v),
                       kRatio);
    }
    const int year = bench::scalar(conn, QStringLiteral("SELECT substr(MAX(theDate), 1, 4) FROM %1").arg(table)).toInt() - 1;
    QVector<lists::FilterValue> v(d.filters.size());
    for (int i = 0; i < d.filters.size(); ++i)
        if (d.filters.at(i).input == lists::Input::DateRange) {
            v[i].ticked = true;
            v[i].from = QDate(year, 1, 1);
            v[i].to = QDate(year, 12, 31);
        }
    timeAgainstOne(conn, out, window, d, QStringLiteral("操作日期 %1").arg(year), lists::buildWhere(d.filters, v), kRatio);
}

// The three flow logs: their windows and tables.
struct FlowLog {
    reports::Log log;
    const char *window, *table;
};
constexpr FlowLog kFlowLogs[] = {{reports::Log::Material, "TfrmCL_List", "SCL_List"},
                                 {reports::Log::Product, "TfrmSP_List", "SSP_List"},
                                 {reports::Log::Cash, "TfrmA_List", "SA_List"}};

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
    constexpr double kSortLimitMs = 500;
    out << QStringLiteral("TfrmXS_MX title sort 商品名称: %1 rows, %2 ms (limit %3 ms; first %4 ms, worst %5 ms)%6\n")
               .arg(rows.count())
               .arg(t.median, 0, 'f', 1)
               .arg(kSortLimitMs, 0, 'f', 0)
               .arg(t.first, 0, 'f', 1)
               .arg(t.worst, 0, 'f', 1)
               .arg(bench::Verdict().ms(QStringLiteral("median"), t.median, kSortLimitMs).mark())
        << Qt::flush;
    // The stock-line windows by 单号: the first rows of one document.
    for (const lists::StockDetailMember &m : lists::stockDetailMembers()) {
        const lists::ListDesc d = lists::lineDetail(m);
        const QString header = QString::fromUtf8(reg::get(m.doc).header);
        const QString number = bench::scalar(conn, QStringLiteral("SELECT MAX(theNum) FROM %1").arg(header));
        if (number.isEmpty())
            continue;
        timeQuery(conn, out, QString::fromUtf8(m.cls), d, QStringLiteral("单号 %1").arg(number),
                  ticked(d, QStringLiteral("单        号"), number), 10);
    }

    // The flow logs by their own columns, against one statement (by each
    // operation: benchLogOperations).
    for (const FlowLog &l : kFlowLogs)
        benchLogFilters(conn, out, l.log, QString::fromLatin1(l.window), QString::fromLatin1(l.table));
    constexpr double kUnfilteredRatio = 2.5;
    timeAgainstOne(conn, out, QStringLiteral("TfrmCL_List"), log, QStringLiteral("unfiltered"), lists::Where{},
                   kUnfilteredRatio);
}

void benchLogOperations(db::Connection &conn, QTextStream &out)
{
    constexpr double kOperationRatio = 4;
    for (const FlowLog &l : kFlowLogs) {
        const lists::ListDesc d = reports::flowLog(l.log);
        QStringList types;
        conn.eachRow(QStringLiteral("SELECT theType FROM %1 GROUP BY theType ORDER BY COUNT(*) DESC").arg(QLatin1String(l.table)),
                     {}, [&](const db::Row &r) { types << QString::fromUtf8(r.utf8(0)); });
        for (const QString &type : std::as_const(types))
            timeAgainstOne(conn, out, QString::fromLatin1(l.window), d, QStringLiteral("操作名称 %1").arg(type),
                           ticked(d, QStringLiteral("操作名称"), type), kOperationRatio);
    }
}
