/*
 * Times the purchase lists of 材料采购管理 and 材料采购查询 in three blocks. The first is the management
 * list's default month, refreshed as its window would be. The second is both unfiltered lists,
 * with the memory they keep. The third is an export of 50,000 sorted rows. Each block holds its
 * cursors in its own scope, so they go out of scope before the next block runs. Memory figures
 * come from memoryMB with the process status fields VmRSS and VmHWM.
 */
#include "bench/lists.h"

#include "bench/listrun.h"
#include "bench/timing.h"

#include "documents/detail/linedetail.h"
#include "lists/export.h"
#include "documents/manage/purchaselists.h"
#include "platform/db.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

using bench::memoryMB;
using bench::ms;

void benchLists(db::Connection &conn, QTextStream &out)
{
    const lists::ListDesc manage = manage::tradeManage(reg::Doc::CG);
    const lists::ListDesc query = manage::tradeQuery(reg::Doc::CG);

    // 1. The default one-month query of 材料采购管理, with totals and lines.
    {
        const lists::Where w = bench::monthWhere(manage, bench::Month::Preset);
        lists::ListCursor header;
        lists::LoadedRows lines;
        QVariantList totals;
        // The first refresh is untimed, so the loop below measures reads with the pages already
        // cached.
        int rows = bench::refresh(conn, manage, w, header, lines, &totals);   // warm the cache
        const int repeat = 20;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < repeat; ++i)
            rows = bench::refresh(conn, manage, w, header, lines, &totals);
        // The average is the total over 20 refreshes: 200 ms in all prints 10.00 ms.
        out << QStringLiteral("TfrmCG_M one month (%1 rows) + totals + lines: %2 ms\n")
                   .arg(rows)
                   .arg(ms(t) / repeat, 0, 'f', 2)
            << Qt::flush;
    }

    // 2. Unfiltered lists: all purchases, and all their lines.
    auto unfiltered = [&](const QString &label, const lists::ListDesc &d) {
        const double before = memoryMB("VmRSS:");
        lists::ListCursor header;
        lists::LoadedRows lines;
        QVariantList totals;
        QElapsedTimer t;
        t.start();
        const int rows = bench::refresh(conn, d, lists::Where{}, header, lines, &totals);
        const double took = ms(t);
        // The rows are still held by header and lines here, so the difference is what the loaded
        // list keeps in memory.
        const double held = memoryMB("VmRSS:") - before;
        out << QStringLiteral("%1 unfiltered: %2 rows in %3 ms, +%4 MB held (peak RSS %5 MB)\n")
                   .arg(label)
                   .arg(rows)
                   .arg(took, 0, 'f', 0)
                   .arg(held, 0, 'f', 0)
                   .arg(memoryMB("VmHWM:"), 0, 'f', 0)
            << Qt::flush;
    };
    unfiltered(QStringLiteral("TfrmCG_M"), manage);
    unfiltered(QStringLiteral("TfrmCG_MX"), detail::partnerDetail(reg::Doc::CG));

    // 3. The export of 50,000 rows of 材料采购查询 (title sorted first): the
    //    export reads every row of the list again, in the sorted order.
    {
        lists::ListCursor rows;
        lists::Where w;
        // Limits the list to the 50,000 undeleted purchases with the highest theNum, or fewer when
        // there are not that many.
        w.sql = QStringLiteral(" AND (UCG.ID IN (SELECT ID FROM UCG WHERE theDel = '否' ORDER BY theNum DESC LIMIT 50000)) ");
        rows.setList(conn, query.list, w, query.totals);
        const qint64 count = rows.count();
        // The sort runs before the timer starts, so only the writing of the sheet is timed.
        rows.sort(rows.columnIndex(QStringLiteral("theMoney")), Qt::DescendingOrder);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export.xlsx"));
        QElapsedTimer t;
        t.start();
        const bool ok = lists::writeSheet(path, lists::sheetOf(query, rows, rows.totals()));
        // The file size is read after writing, and " FAILED" is added when writeSheet returned
        // false.
        out << QStringLiteral("TfrmCG_Q export of %1 rows: %2 ms, %3 KB%4\n")
                   .arg(count)
                   .arg(ms(t), 0, 'f', 0)
                   .arg(QFileInfo(path).size() / 1024)
                   .arg(ok ? QString() : QStringLiteral(" FAILED"))
            << Qt::flush;
    }
}
