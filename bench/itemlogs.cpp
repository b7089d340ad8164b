#include "bench/itemlogs.h"

#include "bench/coldread.h"
#include "bench/concurrentsave.h"
#include "bench/limits.h"
#include "bench/listrun.h"
#include "bench/timing.h"
#include "lists/listcursor.h"
#include "platform/db.h"
#include "reports/flowlogs.h"
#include "shell/datamodule/runvalues.h"

#include <QTextStream>
#include <QVector>

#include <tuple>

namespace {

using bench::kFewRowsMs;

// One item's flow log reads a few hundred pages on the bench's files (its
// rows, and the parts of the log's index of items that lead to them); a
// thousand leaves room, while a read of the whole log or of every item
// takes many thousands.
constexpr qint64 kItemLogPages = 1000;

// One item's log: a copy's first read, three times (the same pages each
// time), the median of repeated runs, and again while another copy saves
// back to back, with the longest wait of its saves.
void timeItemLog(db::Connection &conn, QTextStream &out, const QString &window, const lists::ListDesc &d,
                 const QString &filter, const lists::Where &where)
{
    constexpr int kColdRuns = 3;
    QVector<bench::ColdRead> cold;
    for (int i = 0; i < kColdRuns; ++i)
        cold << bench::coldRead(conn, [&](db::Connection &c) { bench::runQuery(c, d, where); });
    QStringList again;
    bool samePages = true;
    for (int i = 1; i < kColdRuns; ++i) {
        again << QString::number(cold.at(i).pages);
        samePages = samePages && cold.at(i).pages == cold.first().pages;
    }
    lists::ListCursor rows;
    const bench::Timing t = bench::timeIt(9, [&] { rows.setList(conn, d.list, where, d.totals); });
    const bench::BesideSaver b = bench::runBesideSaver(rt.theAppPath, 3, [&] { bench::runQuery(conn, d, where); });
    const QString coldNote = QStringLiteral(" cold (limit %1 ms)").arg(kFewRowsMs, 0, 'f', 0);
    out << QStringLiteral("%1 查询 %2: %3; cold %4 pages in %5 reads, again %6 (limit %7 pages)%8")
               .arg(window, filter)
               .arg(bench::rowsTimedText(rows.count(), t.median, kFewRowsMs, cold.first().ms, coldNote, t.worst))
               .arg(cold.first().pages)
               .arg(cold.first().statements)
               .arg(again.join(QStringLiteral(", ")))
               .arg(kItemLogPages)
               .arg(bench::besideEnd(b, t.median, bench::Verdict()
                                            .ms(QStringLiteral("median"), t.median, kFewRowsMs)
                                            .ms(QStringLiteral("first"), cold.first().ms, kFewRowsMs)
                                            .pages(QStringLiteral("cold"), cold.first().pages, kItemLogPages)
                                            .holds(samePages, QStringLiteral("pages differ"))))
        << Qt::flush;
}

// A log, the table of the items or partners its rows belong to, and the
// box of the filter panel that finds one of them.
struct ItemLog {
    reports::Log log;
    const char *window, *table, *key, *items, *box, *boxColumn;
};
constexpr ItemLog kItemLogs[] = {
    {reports::Log::Material, "TfrmCL_List", "SCL_List", "CLID", "UCL", "材料编号", "theNum"},
    {reports::Log::Product, "TfrmSP_List", "SSP_List", "SPID", "USP", "商品编号", "theNum"},
    {reports::Log::Cash, "TfrmA_List", "SA_List", "UID", "SUnits", "单位名称", "theName"},
};

// An item or partner of the log: its key, its text in the box, its rows.
struct Item {
    qint64 id = 0;
    QString text;
    qint64 rows = 0;
};

// The live items (or partners) with rows in the log, fewest rows first
// (equal counts by key).
QVector<Item> itemsByRows(db::Connection &conn, const ItemLog &l)
{
    const QString sql =
        QStringLiteral("SELECT %1.%2, %3.%4, COUNT(*) AS n FROM %1 INNER JOIN %3 ON %3.ID = %1.%2 "
                       "WHERE %3.theDel = '否' GROUP BY %1.%2 ORDER BY n, %1.%2")
            .arg(QLatin1String(l.table), QLatin1String(l.key), QLatin1String(l.items), QLatin1String(l.boxColumn));
    QVector<Item> items;
    conn.eachRow(sql, {}, [&](const db::Row &r) {
        items.append({r.value(0).toLongLong(), QString::fromUtf8(r.utf8(1)), r.value(2).toLongLong()});
    });
    return items;
}

// The item at `at`, or the nearest one to it in `direction` (1 or -1)
// whose text, typed whole in its box, finds only that item (the box finds
// every item whose text holds what is typed: 单位1 finds 单位10 too); -1
// when there is none.
qsizetype findsOnlyItself(db::Connection &conn, const ItemLog &l, const QVector<Item> &items, qsizetype at, int direction)
{
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE theDel = '否' AND %2 LIKE '%' || ? || '%'")
                            .arg(QLatin1String(l.items), QLatin1String(l.boxColumn));
    for (; at >= 0 && at < items.size(); at += direction)
        if (bench::scalar(conn, sql, {items.at(at).text}).toLongLong() == 1)
            return at;
    return -1;
}

} // namespace

void benchItemLogs(db::Connection &conn, QTextStream &out)
{
    for (const ItemLog &l : kItemLogs) {
        const QString window = QString::fromLatin1(l.window);
        const QVector<Item> items = itemsByRows(conn, l);
        if (items.isEmpty()) {
            out << window << " 查看流动日志: no item with rows in the log\n" << Qt::flush;
            continue;
        }
        const lists::ListDesc d = reports::flowLog(l.log);
        const std::tuple<const char *, qsizetype, int> chosen[] = {{"the fewest rows", 0, 1},
                                                                   {"the median rows", items.size() / 2, 1},
                                                                   {"the most rows", items.size() - 1, -1}};
        for (const auto &[which, from, direction] : chosen) {
            const qsizetype at = findsOnlyItself(conn, l, items, from, direction);
            if (at < 0)
                continue;
            const Item &item = items.at(at);
            const QString what = QStringLiteral("%1 (%2: %3 in the log)").arg(item.text, QLatin1String(which)).arg(item.rows);
            timeItemLog(conn, out, window, d,
                        (l.log == reports::Log::Cash ? QStringLiteral("one partner's rows by its key, %1")
                                                     : QStringLiteral("查看流动日志 of %1"))
                            .arg(what),
                        reports::itemLogFilter(l.log, item.id));
            timeItemLog(conn, out, window, d, QStringLiteral("%1 %2").arg(QString::fromUtf8(l.box), what),
                        bench::ticked(d, QString::fromUtf8(l.box), item.text));
        }
    }
}
