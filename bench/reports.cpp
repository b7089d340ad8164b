#include "bench/reports.h"

#include "bench/timing.h"

#include "lists/listquery.h"
#include "platform/db.h"
#include "reports/flowlogs.h"
#include "lists/listcursor.h"
#include "reports/stockreport.h"
#include "shell/datamodule/lookups.h"
#include "shell/schema/schema.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QSet>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {

using bench::Timing;
using bench::timeIt;

QString line(const QString &label, const Timing &t, const QString &what)
{
    return QStringLiteral("%1 %2: first %3 ms, median %4 ms, worst %5 ms\n")
        .arg(label)
        .arg(what)
        .arg(t.first, 0, 'f', 1)
        .arg(t.median, 0, 'f', 2)
        .arg(t.worst, 0, 'f', 2);
}

// The indexes this program's schema keeps for `table` that the file
// lacks, as " [no index …]" after a line, or "" when it has them all.
QString missingIndexes(db::Connection &conn, const QString &table)
{
    db::Query q(conn);
    q.open(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?"), {table});
    QSet<QString> there;
    for (int r = 0; r < q.recordCount(); ++r)
        there.insert(q.text(r, 0));
    QStringList missing;
    for (const schema::Index &i : schema::indexes())
        if (i.table == table && !there.contains(i.name))
            missing << QStringLiteral("%1 (%2)").arg(i.name, i.columns.join(QStringLiteral(", ")));
    return missing.isEmpty() ? QString() : QStringLiteral(" [no index %1]").arg(missing.join(QStringLiteral(", ")));
}

} // namespace

void benchReports(db::Connection &conn, QTextStream &out)
{
    // 1. The stock report of every material: list and totals, as 查询
    //    with nothing ticked runs them.
    {
        const lists::ListDesc d = stock::stockReport(stock::Side::Material);
        lists::LoadedRows rows;
        QVariantList totals;
        const Timing t = timeIt(10, [&] {
            lists::runList(conn, d.list, lists::Where{}, rows);
            totals = lists::runTotals(conn, d.list, d.totals, lists::Where{});
        });
        out << line(QStringLiteral("TfrmKC_CL"), t,
                    QStringLiteral("all %1 stock rows + totals (库存数量 %2)")
                        .arg(rows.rowCount())
                        .arg(lists::totalText(totals.value(0))))
            << Qt::flush;
    }

    // 2. 查询 of each flow log with nothing ticked: the first page, the
    //    count and the two sums.
    struct LogCase {
        reports::Log log;
        const char *name;
        const char *table;
    };
    const LogCase logs[] = {
        {reports::Log::Material, "TfrmCL_List", "SCL_List"},
        {reports::Log::Product, "TfrmSP_List", "SSP_List"},
        {reports::Log::Cash, "TfrmA_List", "SA_List"},
    };
    for (const LogCase &c : logs) {
        const lists::ListDesc d = reports::flowLog(c.log);
        lists::ListCursor rows;
        const Timing t = timeIt(10, [&] { rows.setList(conn, d.list, lists::Where{}, d.totals); });
        out << line(QString::fromLatin1(c.name), t,
                    QStringLiteral("查询 (first %1 of %2 rows) + sums%3")
                        .arg(rows.heldRows())
                        .arg(rows.count())
                        .arg(missingIndexes(conn, QString::fromLatin1(c.table))))
            << Qt::flush;
    }

    // 3. The log of one material, as the stock report opens it.
    {
        db::Query q(conn);
        q.open(QStringLiteral("SELECT CLID FROM UCL_KC ORDER BY ID LIMIT 1 OFFSET 17"));
        const lists::ListDesc d = reports::flowLog(reports::Log::Material);
        const lists::Where w = reports::itemLogFilter(reports::Log::Material, q.value(0, 0).toLongLong());
        lists::ListCursor rows;
        const Timing t = timeIt(20, [&] { rows.setList(conn, d.list, w, d.totals); });
        out << line(QStringLiteral("TfrmCL_List"), t, QStringLiteral("one material (%1 rows) + sums").arg(rows.rowCount()))
            << Qt::flush;
    }

    // 4. The operation names a material log window reads when it opens.
    {
        QComboBox box;
        const Timing t = timeIt(5, [&] { dm::DBComCLType(&box); });
        out << line(QStringLiteral("DBComCLType"), t,
                    QStringLiteral("%1 operation names%2")
                        .arg(box.count())
                        .arg(missingIndexes(conn, QStringLiteral("SCL_List"))))
            << Qt::flush;
    }
}
