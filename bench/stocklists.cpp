/*
 * Fills a large database with stock, production and order documents when it holds too few, then
 * times three things: the one-month lists of the management windows and line details, the
 * unfiltered requisition detail (its first and later loads, and the heap it keeps), and the order
 * progress window on one order. Maker holds the material, product and customer ids read at the
 * start, and one seeded generator. topUp and benchOrder use it to save documents through
 * docs::save inside transactions. Both move rt.theWorkDate as they go, so benchStockLists puts the
 * caller's date back before any timing. The order number that benchOrder returns becomes the
 * filter the progress window is timed on.
 */
#include "bench/stocklists.h"

#include "bench/limits.h"
#include "bench/listrun.h"
#include "bench/timing.h"

#include "documents/detail/dd_jd.h"
#include "documents/detail/linedetail.h"
#include "documents/detail/stockdetail.h"
#include "documents/effects.h"
#include "documents/manage/productionlists.h"
#include "documents/manage/stocklists.h"
#include "lists/filterpanel.h"
#include "lists/listcursor.h"
#include "platform/db.h"
#include "shell/datamodule/runvalues.h"
#include "shell/schema/schema.h"

#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {

// topUp compares this against COUNT(*) of the header table, so documents already in the database
// count toward it.
constexpr int kPerType = 5000;             // documents of every stock type and of production
// This is counted as rows of the requisition's first line table, not as documents, so fewer
// documents reach it.
constexpr int kDetailLines = 260000;       // material requisition lines, for the unfiltered detail
constexpr int kProgressRows = 1000;        // documents made from the one bench order
// benchOrder looks the order up by this remark, so a database gets the order and its rows once;
// later runs reuse them.
const QString kBenchOrder = QStringLiteral("bench-jd");   // remark of that order

using bench::heapMB;
using bench::memoryMB;
using bench::ms;
using bench::scalar;

// Median of `repeat` runs after a first one that warms the cache.
double median(int repeat, const std::function<void()> &fn)
{
    // The warming run is timed by bench::timeIt but left out of what is returned here.
    return bench::timeIt(repeat, fn).median;
}

// Returns the first column of every row of `sql` as 64-bit ids, in the query's order, or an empty
// vector when the query returns no rows.
QVector<qint64> ids(db::Connection &c, const QString &sql)
{
    db::Query q(c);
    q.open(sql);
    QVector<qint64> out;
    for (int r = 0; r < q.recordCount(); ++r)
        out << q.value(r, 0).toLongLong();
    return out;
}

// The generator has a fixed seed, so two runs from the same starting database draw the same items,
// prices and quantities in the same order; the connection is held by reference and must outlive
// the Maker.
struct Maker {
    explicit Maker(db::Connection &conn) : c(conn) {}
    db::Connection &c;
    QRandomGenerator rng{7};
    QVector<qint64> materials, products, customers;

    // The loop draws until it has `n` distinct items, so the list must hold at least `n`;
    // benchStockLists requires 20, and callers ask for at most 9. The price is 1 + (0..9999)/100,
    // from 1.00 to 100.99; the quantity is 1 to 50; the last value is quantity times price, e.g. 3
    // × 12.34 = 37.02.
    QVector<docs::Line> lines(bool material, int n)
    {
        const auto &items = material ? materials : products;
        QVector<docs::Line> out;
        QSet<qint64> used;
        while (out.size() < n) {
            const qint64 item = items.at(rng.bounded(items.size()));
            if (used.contains(item))
                continue;
            used.insert(item);
            const double price = 1 + rng.bounded(10000) / 100.0;
            const double qty = 1 + rng.bounded(50);
            out.append({item, price, qty, qty * price});
        }
        return out;
    }

    // A document of `t` with its header columns filled as an entry form
    // fills them; every column not named here is an empty text or 0.
    QString save(const reg::DocType &t, int lineCount, const QString &order = QString())
    {
        docs::NewDocument d;
        d.type = &t;
        d.orderNum = order;
        const bool production = t.shape == reg::Shape::Production;
        // lines[0] takes the type's item side; a production document also gets one or two product
        // lines in lines[1], because rng.bounded(2) yields 0 or 1.
        d.lines[0] = lines(t.itemSide == reg::Side::Material, lineCount);
        if (production)
            d.lines[1] = lines(false, 1 + rng.bounded(2));
        // These are the totals of each side; for a type that is not production, lines[1] is empty,
        // so its count and money stay 0.
        double count[2] = {}, money[2] = {};
        for (int i = 0; i < 2; ++i)
            for (const docs::Line &l : d.lines[i]) {
                count[i] += l.count;
                money[i] += l.money;
            }
        const bool material = t.itemSide == reg::Side::Material;
        // These are keyed by column name; a key the header table lacks is simply never read by the
        // loop below. When the customer list is empty, UID falls back to QVector::value's default
        // 0.
        const QVariantMap given{
            {"myDate", rt.theWorkDate}, {"theCK", material ? "材料仓库" : "商品仓库"}, {"theRK", "二号仓库"},
            {"theJSR", "店小二"}, {"theLYR", "张三"}, {"theGHR", "张三"}, {"theWCR", "李四"}, {"theCKR", "张三"},
            {"theRKR", "李四"}, {"theJGS", "东方机械厂"}, {"theWLF", 20}, {"theJGF", 35}, {"theMT", "现金"},
            {"theCL", "否"}, {"CLCK", "材料仓库"}, {"SPCK", "商品仓库"}, {"theCount", count[0]}, {"theMoney", money[0]},
            {"CLCount", count[0]}, {"CLMoney", money[0]}, {"SPCount", count[1]}, {"SPMoney", money[1]},
            {"UID", customers.value(rng.bounded(qMax(1, int(customers.size()))))}, {"JHDate", rt.theWorkDate},
            {"theSJ", 0}, {"theMW", "掌柜"}};
        // These columns never go into the header, whatever `given` holds for them.
        static const QStringList automatic{"theDate", "theDel", "theNum", "UName", "theDX", "theYE"};
        // Whether a missing column gets an empty text or 0 depends only on whether its declared
        // type starts with VARCHAR.
        for (const schema::Column &col : schema::table(QString::fromLatin1(t.header))->columns)
            if (!automatic.contains(col.name))
                d.header.insert(col.name, given.value(col.name, col.type.startsWith(QLatin1String("VARCHAR"))
                                                                    ? QVariant(QString())
                                                                    : QVariant(0)));
        // The result is the saved document's number; benchOrder uses it as the order number the
        // progress documents point to.
        return docs::save(c, d);
    }
};

// Tops a type up to `wanted` live documents (or lines), spread over the
// five years of the bench database, one transaction a day.
void topUp(Maker &m, QTextStream &out, const reg::DocType &t, int wanted, bool countLines)
{
    // COUNT(*) has no condition, so every row of the table counts, whether marked deleted or not.
    const QString table = QString::fromLatin1(countLines ? t.lines[0] : t.header);
    int have = scalar(m.c, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    if (have >= wanted)
        return;
    QElapsedTimer timer;
    timer.start();
    const QDate first(2020, 1, 1);
    const int days = 5 * 365;
    int made = 0;
    // The day goes back to 0 after 1825 days, so a very large shortfall starts the dates from
    // 2020-01-01 again.
    for (int day = 0; have < wanted; day = (day + 1) % days) {
        rt.theWorkDate = first.addDays(day).toString(QStringLiteral("yyyy-MM-dd"));
        // The shortfall is spread over the days left, at least one a day. For example, 5000 wanted
        // with none there gives 5000/1825 = 2 a day; after day 1000 with 2000 made, it gives
        // 3000/825 = 3.
        const int today = qMax(1, (wanted - have) / qMax(1, days - day));
        // Each day's documents are saved in one transaction and committed before the date moves
        // on.
        db::Transaction tx(m.c);
        for (int i = 0; i < today && have < wanted; ++i, ++made) {
            const int n = 1 + m.rng.bounded(9);
            m.save(t, n);
            // When counting lines, a document adds 1 to 9, so `have` can pass `wanted` by up to 8.
            have += countLines ? n : 1;
        }
        tx.commit();
    }
    out << QStringLiteral("  made %1 %2 documents in %3 s\n").arg(made).arg(QString::fromLatin1(t.code)).arg(timer.elapsed() / 1000.0)
        << Qt::flush;
}

// The one order with its progress rows: documents of the four kinds that
// carry one, made from it.
QString benchOrder(Maker &m, QTextStream &out)
{
    // When an order with this remark exists, its number is returned and nothing is made or
    // checked.
    const QString found = scalar(m.c, QStringLiteral("SELECT theNum FROM UDD WHERE Remark = ?"), {kBenchOrder});
    if (!found.isEmpty())
        return found;
    // The order and all its documents take this work date; benchStockLists puts the caller's date
    // back afterwards.
    rt.theWorkDate = QStringLiteral("2024-06-01");
    db::Transaction tx(m.c);
    docs::NewDocument order;
    order.type = &reg::get(reg::Doc::DD);
    order.lines[0] = m.lines(false, 3);
    double count = 0, money = 0;
    for (const docs::Line &l : order.lines[0]) {
        count += l.count;
        money += l.money;
    }
    // The order's customer is the first customer id read.
    order.header = {{"myDate", rt.theWorkDate}, {"UID", m.customers.value(0)}, {"JHDate", "2024-06-08"},
                    {"theJSR", "店小二"}, {"theCount", count}, {"theMoney", money}, {"theSJ", 0},
                    {"theMW", "掌柜"}, {"theMT", "现金"}, {"Remark", kBenchOrder}};
    const QString num = docs::save(m.c, order);
    // i % 4 cycles through the four kinds, so 1000 rows give 250 of each, all saved with the
    // order's number as their orderNum.
    const reg::Doc kinds[] = {reg::Doc::CLY, reg::Doc::SC, reg::Doc::SWC, reg::Doc::CWFO};
    for (int i = 0; i < kProgressRows; ++i)
        m.save(reg::get(kinds[i % 4]), 1 + m.rng.bounded(3), num);
    // The order and all 1000 documents are committed together.
    tx.commit();
    out << QStringLiteral("  made order %1 with %2 progress rows\n").arg(num).arg(kProgressRows) << Qt::flush;
    return num;
}

// myRef of a list window: the list, its totals and the lines of its first row.
int refresh(db::Connection &c, const lists::ListDesc &d, const lists::Where &w)
{
    // A new cursor and row set are made on each call, so each timed run loads from nothing instead
    // of reusing the last run's rows.
    lists::ListCursor rows;
    lists::LoadedRows lines;
    return bench::refresh(c, d, w, rows, lines);
}

} // namespace

void benchStockLists(db::Connection &conn, QTextStream &out)
{
    Maker m(conn);
    m.materials = ids(conn, QStringLiteral("SELECT ID FROM UCL"));
    m.products = ids(conn, QStringLiteral("SELECT ID FROM USP"));
    m.customers = ids(conn, QStringLiteral("SELECT ID FROM SUnits WHERE theType <> '供应商'"));
    // Maker::lines draws up to 9 distinct items per document, and save needs a customer.
    if (m.materials.size() < 20 || m.products.size() < 20 || m.customers.isEmpty()) {
        out << "stock lists: the database has too few items or customers\n";
        return;
    }
    // topUp and benchOrder overwrite rt.theWorkDate; it is restored below so the month queries use
    // the caller's work date.
    const QString workDate = rt.theWorkDate;
    for (const manage::StockMember &s : manage::stockMembers())
        topUp(m, out, reg::get(s.doc), kPerType, false);
    topUp(m, out, reg::get(reg::Doc::SC), kPerType, false);
    topUp(m, out, reg::get(reg::Doc::CLY), kDetailLines, true);
    const QString order = benchOrder(m, out);
    rt.theWorkDate = workDate;

    // 1. The one-month query of each management window and each detail.
    QVector<std::pair<QString, lists::ListDesc>> windows;
    for (const manage::StockMember &s : manage::stockMembers())
        windows.append({QStringLiteral("Tfrm%1_M").arg(QString::fromLatin1(reg::get(s.doc).code)), manage::stockManage(s.doc)});
    windows.append({QStringLiteral("TfrmSC_M"), manage::productionManage()});
    for (const detail::StockDetailMember &s : detail::stockDetailMembers())
        windows.append({QString::fromLatin1(s.cls), detail::lineDetail(s)});
    windows.append({QStringLiteral("TfrmDD_MX"), detail::partnerDetail(reg::Doc::DD)});
    double worst = 0;
    QString worstName;
    // Each window is timed over the month up to the work date; `worst` keeps the slowest median
    // and its name for the verdict.
    for (const auto &[name, d] : windows) {
        const lists::Where w = bench::monthWhere(d, bench::Month::UpToWorkDate);
        int rows = 0;
        // `rows` is set by every run, so the printed count is that of the last run.
        const double t = median(5, [&] { rows = refresh(conn, d, w); });
        out << QStringLiteral("%1 one month (%2 rows) + totals + lines: %3 ms\n").arg(name, -12).arg(rows).arg(t, 0, 'f', 2)
            << Qt::flush;
        if (t > worst) {
            worst = t;
            worstName = name;
        }
    }
    // The verdict is given on the slowest window only, shown with 2 decimals.
    constexpr double kMonthLimitMs = 100;
    out << QStringLiteral("  slowest one-month query: %1, %2 ms (target < %3 ms)%4\n")
               .arg(worstName)
               .arg(worst, 0, 'f', 2)
               .arg(kMonthLimitMs)
               .arg(bench::Verdict().ms(worstName, worst, kMonthLimitMs, 2).mark());

    // 2. The unfiltered requisition detail: every line, the first time (its
    // pages not yet in the cache) and again.
    {
        constexpr double kLimitMs = 2000, kLimitMB = 300;
        const lists::ListDesc d = detail::stockDetail(reg::Doc::CLY);
        double first = 0, firstCpu = 0, again = 0, held = 0;
        int rows = 0;
        QString count;
        // Three runs: run 0 gives the first time, its processor time, the heap held and the
        // counts; runs 1 and 2 give `again` as the smaller of their times.
        for (int run = 0; run < 3; ++run) {
            // The heap is read before the model is made. At run 0 the growth is taken while
            // `model` and `lines` still hold their rows, since both live until the end of the loop
            // body.
            const double before = heapMB();
            lists::ListCursor model;
            QElapsedTimer t;
            t.start();
            const double cpu = bench::processMs();
            lists::LoadedRows lines;
            QVariantList totals;
            const int listed = bench::refresh(conn, d, lists::Where{}, model, lines, &totals);
            const double took = ms(t);
            if (run == 0) {
                first = took;
                firstCpu = bench::processMs() - cpu;
                held = heapMB() - before;
                rows = listed;
                count = lists::totalText(totals.value(0));
            } else {
                again = run == 1 ? took : qMin(again, took);
            }
        }
        // VmHWM is the peak resident size of the whole process so far, not of this list alone.
        out << QStringLiteral("TfrmCLY_MX unfiltered: %1 lines (数量 %2): first %3 ms (CPU %7 ms), again %4 ms, %5 MB "
                              "held by the rows, peak RSS of the whole bench %6 MB (targets < %8 ms, < %9 MB held)%10\n")
                   .arg(rows)
                   .arg(count)
                   .arg(first, 0, 'f', 0)
                   .arg(again, 0, 'f', 0)
                   .arg(held, 0, 'f', 0)
                   .arg(memoryMB("VmHWM:"), 0, 'f', 0)
                   .arg(firstCpu, 0, 'f', 0)
                   .arg(kLimitMs)
                   .arg(kLimitMB)
                   .arg(bench::Verdict()
                            .ms(QStringLiteral("first"), first, kLimitMs, 0)
                            .mb(QStringLiteral("held"), held, kLimitMB, 0)
                            .mark())
            << Qt::flush;
    }

    // 3. 商品订单进度 (TfrmDD_JD) on the order with 1,000 progress rows:
    //    "查询" with only its number, then myRef again; then every order.
    {
        // Filter 0 of orderProgress is the order number on UDD_P.theNum; checking it and writing
        // the bench order's number limits the query to that order.
        TfrmDD_JD w;
        w.panel()->checkBox(0)->setChecked(true);
        w.panel()->edit(0)->setText(order);
        // The button runs the query once with the filter, and myRef then repeats it for the
        // timing.
        w.BitBtn1Click();
        constexpr double kOrderLimitMs = 100;
        double t = median(5, [&] { w.myRef(); });
        out << QStringLiteral("TfrmDD_JD of order %1 (%2 progress rows) + totals: %3 ms (target < %4 ms)%5\n")
                   .arg(order)
                   .arg(w.recordCount())
                   .arg(t, 0, 'f', 2)
                   .arg(kOrderLimitMs)
                   .arg(bench::Verdict().ms(QStringLiteral("median"), t, kOrderLimitMs, 2).mark())
            << Qt::flush;
        bench::printPlan(conn, out, w);
        // Unchecking the number filter and querying again lists the progress rows of every live
        // order.
        w.panel()->checkBox(0)->setChecked(false);
        w.BitBtn1Click();
        t = median(3, [&] { w.myRef(); });
        out << QStringLiteral("TfrmDD_JD unfiltered (%1 progress rows) + totals: %2 ms\n")
                   .arg(w.recordCount())
                   .arg(t, 0, 'f', 2);
        // The material lines of one production row (its 材料明细 list).
        TfrmDD_JD_CL lines(nullptr);
        // progressLines maps this type word to the production document's line table on the
        // material side.
        lines.myType = QStringLiteral("生产");
        // myTNum is the production document made from the bench order, found through its progress
        // row.
        lines.myTNum = scalar(conn, QStringLiteral("SELECT theTNum FROM UDD_P WHERE theNum = ? AND theType = ?"),
                              {order, lines.myType});
        // FormShow runs the lines query anew each time, so each run is a full load.
        t = median(5, [&] { lines.FormShow(); });
        out << QStringLiteral("TfrmDD_JD_CL of %1 (%2 lines): %3 ms\n")
                   .arg(lines.myTNum)
                   .arg(lines.model()->rowCount())
                   .arg(t, 0, 'f', 2)
            << Qt::flush;
    }
}
