#include "bench/filtered.h"

#include "bench/coldread.h"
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
#include "shell/datamodule/runvalues.h"
#include "shell/schema/schema.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

namespace {

using bench::runQuery;
using bench::ticked;

// A 查询: a copy's first read of it (bench/coldread.h), at most
// `coldLimit` when that is not 0, then the median and worst of repeated
// runs on `conn`, the median at most `limit`.
void timeQuery(db::Connection &conn, QTextStream &out, const QString &window, const lists::ListDesc &d,
               const QString &filter, const lists::Where &where, double limit, double coldLimit = 0)
{
    const bench::ColdRead cold = bench::coldRead(conn, [&](db::Connection &c) { runQuery(c, d, where); });
    lists::ListCursor rows;
    const bench::Timing t = bench::timeIt(9, [&] { rows.setList(conn, d.list, where, d.totals); });
    bench::Verdict verdict;
    verdict.ms(QStringLiteral("median"), t.median, limit);
    if (coldLimit > 0)
        verdict.ms(QStringLiteral("first"), cold.ms, coldLimit);
    const QString coldNote =
        QStringLiteral(" cold") + (coldLimit > 0 ? QStringLiteral(" (limit %1 ms)").arg(coldLimit, 0, 'f', 0) : QString());
    out << QStringLiteral("%1 查询 %2: %3%4%5\n")
               .arg(window, filter)
               .arg(bench::rowsTimedText(rows.count(), t.median, limit, cold.ms, coldNote, t.worst))
               .arg(lists::findsByIndex(conn, d.list, where, d.totals) ? QString()
                                                                        : QStringLiteral(" [read in parts]"))
               .arg(verdict.mark())
        << Qt::flush;
}

using bench::kFewRowsMs;

// The same rows counted and summed by one plain statement, as a reference.
QString oneStatement(const lists::ListDesc &d, const lists::Where &where)
{
    return lists::totalsSql(d.list, d.totals, where).replace(0, 7, QStringLiteral("SELECT COUNT(*), "));
}

// A 查询 against one statement of the same rows: a copy's first read of
// each (the median of three, by turns), then the median of repeated runs
// of each, by turns, and their
// ratios, each at most `ratio`; then the 查询 again while another copy saves back to
// back, with the longest wait of its saves.
void timeAgainstOne(db::Connection &conn, QTextStream &out, const QString &window, const lists::ListDesc &d,
                    const QString &filter, const lists::Where &where, double ratio)
{
    const QString reference = oneStatement(d, where);
    auto one = [&](db::Connection &c) { c.eachRow(reference, where.params, [](const db::Row &) {}); };
    const bench::ColdByTurns first = bench::coldByTurns(conn, 3, [&](db::Connection &c) { runQuery(c, d, where); }, one);
    lists::ListCursor rows;
    const bench::ByTurns warm =
        bench::byTurns(5, [&] { rows.setList(conn, d.list, where, d.totals); }, [&] { one(conn); });
    const bench::BesideSaver b = bench::runBesideSaver(rt.theAppPath, 3, [&] { runQuery(conn, d, where); });
    const QString select = QStringLiteral("SELECT");
    out << QStringLiteral("%1 查询 %2: %3 rows, first %4, warm %5%6")
               .arg(window, filter)
               .arg(rows.count())
               .arg(bench::againstText(first.ours, select, first.reference))
               .arg(bench::againstText(warm.ours, select, warm.reference, ratio))
               .arg(bench::besideEnd(b, warm.ours, bench::Verdict()
                                            .ratio(QStringLiteral("first"), bench::ratioOf(first.ours, first.reference), ratio)
                                            .ratio(QStringLiteral("warm"), warm.ratio(), ratio)))
        << Qt::flush;
}

// A flow log filtered by a column of its own (an operation, a warehouse, a
// user, a year of its dates) takes at most about twice one plain statement
// that counts and sums the same rows (the README, "A list while other
// copies write").
constexpr double kLogFilterRatio = 2;

// A flow log by its warehouse and its user (the most common), and a year
// of its dates.
void benchLogFilters(db::Connection &conn, QTextStream &out, reports::Log which, const QString &window,
                     const QString &table)
{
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
                       kLogFilterRatio);
    }
    // The last year with rows before the log's latest year (the year
    // before it on a file of five years of documents).
    const int year = bench::scalar(conn, QStringLiteral("SELECT substr(MAX(theDate), 1, 4) FROM %1 WHERE theDate < "
                                                        "(SELECT substr(MAX(theDate), 1, 4) FROM %1)")
                                             .arg(table))
                         .toInt();
    if (year < 1)
        return;   // no rows, or only those of one year
    QVector<lists::FilterValue> v(d.filters.size());
    for (int i = 0; i < d.filters.size(); ++i)
        if (d.filters.at(i).input == lists::Input::DateRange) {
            v[i].ticked = true;
            v[i].from = QDate(year, 1, 1);
            v[i].to = QDate(year, 12, 31);
        }
    timeAgainstOne(conn, out, window, d, QStringLiteral("操作日期 %1").arg(year), lists::buildWhere(d.filters, v),
                   kLogFilterRatio);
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
    // One item's or partner's log: benchItemLogs (bench/itemlogs.cpp).
    // 材料采购明细: one document of ten lines by its number (or of the
    // nearest count there is); one material of some thirty lines by its
    // code; one day.
    const lists::ListDesc detail = detail::partnerDetail(reg::Doc::CG);
    const QString number = bench::scalar(
        conn, QStringLiteral("SELECT theNum FROM UCG_List GROUP BY theNum ORDER BY ABS(COUNT(*) - 10), theNum DESC LIMIT 1"));
    if (!number.isEmpty())
        timeQuery(conn, out, QStringLiteral("TfrmCG_MX"), detail, QStringLiteral("单号 %1").arg(number),
                  ticked(detail, QStringLiteral("单        号"), number), kFewRowsMs, kFewRowsMs);
    const QString bought = bench::scalar(
        conn, QStringLiteral("SELECT UCL.theNum FROM UCG_List INNER JOIN UCL ON UCL.ID = UCG_List.theID "
                             "WHERE UCG_List.theID IN (SELECT ID FROM UCL ORDER BY ID LIMIT 500) "
                             "GROUP BY UCG_List.theID ORDER BY ABS(COUNT(*) - 32), UCG_List.theID LIMIT 1"));
    // One material's lines are found by a search in each group of the
    // lines' index of items, a few thousand on a large file: more than a
    // few-row read, warm and cold.
    constexpr double kMaterialLinesMs = 50;
    if (!bought.isEmpty())
        timeQuery(conn, out, QStringLiteral("TfrmCG_MX"), detail, QStringLiteral("材料编号 %1").arg(bought),
                  ticked(detail, QStringLiteral("材料编号"), bought), kMaterialLinesMs, kMaterialLinesMs);
    const QString day = bench::scalar(conn, QStringLiteral("SELECT MAX(myDate) FROM UCG"));
    if (!day.isEmpty()) {
        timeQuery(conn, out, QStringLiteral("TfrmCG_MX"), detail, QStringLiteral("one day %1").arg(day),
                  ticked(detail, QStringLiteral("采购日期"), day), kFewRowsMs, kFewRowsMs);
        const lists::ListDesc manage = manage::tradeManage(reg::Doc::CG);
        timeQuery(conn, out, QStringLiteral("TfrmCG_M"), manage, QStringLiteral("one day %1").arg(day),
                  ticked(manage, QStringLiteral("采购日期"), day), kFewRowsMs, kFewRowsMs);
    }

    // The whole flow log, counted and summed; every sale's lines, and their
    // title sort by 商品名称.
    const lists::ListDesc log = reports::flowLog(reports::Log::Material);
    timeQuery(conn, out, QStringLiteral("TfrmCL_List"), log, QStringLiteral("unfiltered"), lists::Where{}, 500);
    const lists::ListDesc sales = detail::partnerDetail(reg::Doc::XS);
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
    out << QStringLiteral("TfrmXS_MX title sort 商品名称: %1%2\n")
               .arg(bench::rowsTimedText(rows.count(), t.median, kSortLimitMs, t.first, QString(), t.worst))
               .arg(bench::Verdict().ms(QStringLiteral("median"), t.median, kSortLimitMs).mark())
        << Qt::flush;
    // The stock-line windows by 单号: the first rows of one document.
    for (const detail::StockDetailMember &m : detail::stockDetailMembers()) {
        const lists::ListDesc d = detail::lineDetail(m);
        const QString header = QString::fromUtf8(reg::get(m.doc).header);
        const QString number = bench::scalar(conn, QStringLiteral("SELECT MAX(theNum) FROM %1").arg(header));
        if (number.isEmpty())
            continue;
        timeQuery(conn, out, QString::fromUtf8(m.cls), d, QStringLiteral("单号 %1").arg(number),
                  ticked(d, QStringLiteral("单        号"), number), 10, kFewRowsMs);
    }

    // The flow logs by their own columns, against one statement (by each
    // operation: benchLogOperations).
    for (const FlowLog &l : kFlowLogs)
        benchLogFilters(conn, out, l.log, QString::fromLatin1(l.window), QString::fromLatin1(l.table));
    // Each whole flow log against one statement that counts and sums its
    // rows: the 查询 also reads every row's key and puts the keys in the
    // log's order, newest first, a part of a few hundred items at a time
    // (docs/reads.md, "A list while other copies write").
    constexpr double kWholeLogRatio = 3;
    for (const FlowLog &l : kFlowLogs)
        timeAgainstOne(conn, out, QString::fromLatin1(l.window), reports::flowLog(l.log), QStringLiteral("unfiltered"),
                       lists::Where{}, kWholeLogRatio);
}

void benchLogOperations(db::Connection &conn, QTextStream &out)
{
    for (const FlowLog &l : kFlowLogs) {
        const lists::ListDesc d = reports::flowLog(l.log);
        QStringList types;
        conn.eachRow(QStringLiteral("SELECT theType FROM %1 GROUP BY theType ORDER BY COUNT(*) DESC").arg(QLatin1String(l.table)),
                     {}, [&](const db::Row &r) { types << QString::fromUtf8(r.utf8(0)); });
        for (const QString &type : std::as_const(types))
            timeAgainstOne(conn, out, QString::fromLatin1(l.window), d, QStringLiteral("操作名称 %1").arg(type),
                           ticked(d, QStringLiteral("操作名称"), type), kLogFilterRatio);
    }
}
