/*
 * Times saving a completion document of 99 product lines, each product with a ten-material bill,
 * twenty times through docs::save. Each save runs in its own committed transaction. It prints the
 * median and worst wall time, the median processor time and the statements per save against a 200
 * ms target. billProducts first finds or makes the products and bills that the save deducts from.
 */
#include "bench/completion.h"

#include "bench/limits.h"
#include "bench/timing.h"

#include "documents/effects.h"
#include "platform/db.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"

#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <ctime>

namespace {

constexpr int kProducts = 99;
constexpr int kBillRows = 10;

// The 99 products with a ten-row bill, made when the database has none yet
// (their names mark them).
QVector<qint64> billProducts(db::Connection &c, const bench::Fixture &f)
{
    QVector<qint64> ids;
    db::Query q(c);
    // Products are recognised by their name prefix. Exactly 99 of them means an earlier run made
    // them, and they are reused as they are.
    q.open(QStringLiteral("SELECT ID FROM USP WHERE (theName LIKE '完工基准%') ORDER BY ID"));
    for (int r = 0; r < q.recordCount(); ++r)
        ids << q.value(r, 0).toLongLong();
    if (ids.size() == kProducts)
        return ids;
    // Any other count makes a set of 99, all in one transaction.
    ids.clear();
    db::Transaction tx(c);
    for (int i = 1; i <= kProducts; ++i) {
        // Codes are zero-padded to four digits: i = 7 gives SPWC0007, named 完工基准7.
        c.exec(QStringLiteral("INSERT INTO USP (theType, theNum, theName, theF3, theF4, theUnit, thePrice, Remark, theDel, thePY, theDate, UName) "
                              "VALUES ('成品', ?, ?, '', '', '件', 50, '', '否', 'WGJZ', '2020-01-01', '管理员')"),
               {QStringLiteral("SPWC%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("完工基准%1").arg(i)});
        const qint64 sp = c.lastInsertId();
        ids << sp;
        for (int b = 0; b < kBillRows; ++b) {
            // Materials are spread over the fixture's list: with 200 materials, product 1 takes
            // indexes 37, 138, 39 and so on ((37 + 101·b) mod 200). Row b has count 0.5 + b and
            // money 1.5 times that, e.g. 9.5 and 14.25 for b = 9.
            const qint64 material = f.materials.at((i * 37 + b * 101) % f.materials.size());
            c.exec(QStringLiteral("INSERT INTO USP_CL (SPID, CLID, thePrice, theCount, theMoney, theBH) VALUES (?, ?, 1.5, ?, ?, ?)"),
                   {sp, material, 0.5 + b, 1.5 * (0.5 + b), b + 1});
        }
    }
    tx.commit();
    return ids;
}

} // namespace

void benchCompletion(db::Connection &c, const bench::Fixture &f, QTextStream &out)
{
    // Without materials no bill row can be made, since the index above is taken modulo the list's
    // size.
    if (f.materials.isEmpty()) {
        out << "99-line completion: the database has no materials for the bills\n" << Qt::flush;
        return;
    }
    const QVector<qint64> products = billProducts(c, f);
    docs::NewDocument doc;
    doc.type = &reg::get(reg::Doc::SWC);
    double count = 0, money = 0;
    // Each product becomes a line with count 2 and money 100, so for 99 lines the header totals
    // are 198 and 9900.
    for (qint64 p : products) {
        doc.lines[0].append({p, 50, 2, 100});
        count += 2;
        money += 100;
    }
    doc.header = {{"myDate", rt.theWorkDate}, {"theCK", QStringLiteral("商品仓库")}, {"theJSR", QStringLiteral("店小二")},
                  {"theCount", count}, {"theMoney", money}, {"Remark", QString()}, {"theCL", QStringLiteral("是")},
                  {"theCLCK", QStringLiteral("材料仓库")}, {"theWCR", QStringLiteral("店小二")}};

    QVector<double> times, cpu;
    const quint64 before = c.statementCount();
    constexpr int kRuns = 20;
    for (int i = 0; i < kRuns; ++i) {
        // Each run starts again from the same template document.
        docs::NewDocument d = doc;
        QElapsedTimer t;
        t.start();
        const double p0 = bench::processMs();
        db::Transaction tx(c);
        docs::save(c, d);
        tx.commit();
        // Wall time includes the commit. Processor time comes from bench::processMs over the same
        // span.
        times << double(t.nsecsElapsed()) / 1e6;
        cpu << bench::processMs() - p0;
    }
    constexpr double kLimitMs = 200;
    // Statements are counted over all twenty runs and divided by 20 in integer arithmetic, giving
    // the whole statements of one save.
    out << QStringLiteral("99-line completion, 990 bill deductions (committed): median %1 ms (processor %2 ms), worst %3 ms, "
                          "%4 statements (target < %5 ms)%6\n")
               .arg(bench::median(times), 0, 'f', 2)
               .arg(bench::median(cpu), 0, 'f', 2)
               .arg(*std::max_element(times.begin(), times.end()), 0, 'f', 2)
               .arg((c.statementCount() - before) / kRuns)
               .arg(kLimitMs)
               .arg(bench::Verdict().ms(QStringLiteral("median"), bench::median(times), kLimitMs, 2).mark())
        << Qt::flush;
}
