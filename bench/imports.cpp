/*
 * Times a material import from a generated workbook. The workbook is written into a temporary
 * folder, its Sheet1 is read back, and every row goes through md::importItems inside a
 * db::Transaction that ends with its block. The timer starts before the read and keeps running, so
 * the printed total covers reading and importing, with the read alone in brackets. A workbook that
 * cannot be written or read ends the run with one line saying why.
 */
#include "bench/imports.h"

#include "bench/timing.h"

#include "masterdata/imports.h"
#include "platform/db.h"
#include "platform/workbook.h"
#include "platform/xlsx.h"
#include "shell/refusals.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

using bench::ms;

// Sheet1 with the nine captions and `rows` materials.
bool writeWorkbook(const QString &path, int rows)
{
    xlsx::Writer w(path);
    // Row 0 holds these captions, and each data column below is written in the same order.
    const QStringList heads{QStringLiteral("材料分类"), QStringLiteral("材料编号"), QStringLiteral("材料名称"),
                            QStringLiteral("材料型号"), QStringLiteral("材料规格"), QStringLiteral("单位"),
                            QStringLiteral("单价"),     QStringLiteral("库存数量"), QStringLiteral("备注")};
    for (int c = 0; c < heads.size(); ++c)
        w.writeText(0, c, heads.at(c));
    for (int r = 1; r <= rows; ++r) {
        // r % 25 cycles through 25 categories, so row 26 falls back into category 1.
        w.writeText(r, 0, QStringLiteral("导入分类%1").arg(r % 25));
        // Only odd rows get a code (row 7 gives IMP000007), so 5,000 of the 10,000 rows leave the
        // code cell empty.
        if (r % 2)
            w.writeText(r, 1, QStringLiteral("IMP%1").arg(r, 6, 10, QLatin1Char('0')));
        w.writeText(r, 2, QStringLiteral("导入材料%1号").arg(r));
        w.writeText(r, 3, QStringLiteral("Q%1").arg(r % 9));
        w.writeText(r, 4, QStringLiteral("%1mm").arg(r % 12));
        w.writeText(r, 5, QStringLiteral("个"));
        // Price and stock cycle too: row 101 is priced 1.5, and row 40 has stock 0.
        w.writeNumber(r, 6, 0.5 + r % 100);
        w.writeNumber(r, 7, r % 40);
        w.writeText(r, 8, QStringLiteral("批量导入"));
    }
    // Success is only known once the file is closed, so a failed write shows up here.
    return w.close();
}

} // namespace

void benchImports(db::Connection &conn, QTextStream &out)
{
    const int rows = 10000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("materials.xlsx"));
    if (!writeWorkbook(path, rows)) {
        out << "material import: workbook not written\n";
        return;
    }
    QElapsedTimer t;
    t.start();
    workbook::Table sheet;
    workbook::Failure failure;
    if (!workbook::readSheet(path, QStringLiteral("Sheet1"), &sheet, &failure)) {
        out << "material import: " << shell::workbookRefusal(failure) << "\n";
        return;
    }
    // The read time is taken now, and the later ms(t) adds the import to it.
    const double read = ms(t);
    // The statement figure is the connection's counter after the import minus this value.
    const quint64 before = conn.statementCount();
    int imported = 0;
    {
        db::Transaction tx(conn);   // rolled back
        imported = md::importItems(conn, md::materialSide(), sheet, QStringLiteral("材料仓库"));
    }
    out << QStringLiteral("import of %1 materials with stock: %2 ms (reading %3 ms), %4 imported, %5 statements\n")
               .arg(rows)
               .arg(ms(t), 0, 'f', 0)
               .arg(read, 0, 'f', 0)
               .arg(imported)
               .arg(conn.statementCount() - before);
}
