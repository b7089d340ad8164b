/*
 * Builds and reloads the benchmark database. seedMasterData writes the second stores, the
 * materials, products and partners, and the bills of materials in one transaction. buildDatabase
 * then saves the requested number of documents day by day through docs::save, taking their types
 * from a shuffled 100-slot cycle weighted by kMix. makeDocument fills each document so that its
 * header totals equal the rounded sums of its lines, and it dates the document with
 * rt.theWorkDate, which buildDatabase sets before each day. loadFixture reads the same keys back
 * from a database that was built before. Both random generators have fixed seeds (7 and 42), so
 * the random choices repeat from run to run.
 */
#include "bench/builder.h"

#include "platform/db.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"
#include "shell/schema/schema.h"

#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QTextStream>
#include <algorithm>

namespace bench {

namespace {

using reg::Doc;

// How often a type occurs in 100 documents and how many lines it has.
// Production: `lines` for the materials, `lines2` for the products.
struct Share {
    Doc doc;
    // The weights of kMix add up to 100, so the cycle in buildDatabase has 100 slots. For example,
    // XS takes 26 of them and CT takes 1.
    int weight = 0;
    // This is an inclusive range for lineCount. SK, FK and FY leave maxLines at 0, so
    // buildDatabase gives them no lines.
    int minLines = 0, maxLines = 0;
    // Only SC sets this range. makeDocument uses it for the production's product table when
    // `products` is negative, giving SC 1 to 4 products.
    int minLines2 = 0, maxLines2 = 0;
};

// clang-format off
const Share kMix[] = {
    {.doc = Doc::XS,   .weight = 26, .minLines = 2, .maxLines = 12},
    {.doc = Doc::CG,   .weight = 18, .minLines = 2, .maxLines = 12},
    {.doc = Doc::SK,   .weight = 6},
    {.doc = Doc::FK,   .weight = 5},
    {.doc = Doc::SCG,  .weight = 5,  .minLines = 2, .maxLines = 12},
    {.doc = Doc::DD,   .weight = 5,  .minLines = 2, .maxLines = 10},
    {.doc = Doc::CLY,  .weight = 5,  .minLines = 2, .maxLines = 10},
    {.doc = Doc::CXS,  .weight = 4,  .minLines = 2, .maxLines = 12},
    {.doc = Doc::SC,   .weight = 4,  .minLines = 3, .maxLines = 10, .minLines2 = 1, .maxLines2 = 4},
    {.doc = Doc::SWC,  .weight = 4,  .minLines = 1, .maxLines = 5},
    {.doc = Doc::FY,   .weight = 3},
    {.doc = Doc::CDD,  .weight = 2,  .minLines = 2, .maxLines = 10},
    {.doc = Doc::XT,   .weight = 2,  .minLines = 1, .maxLines = 3},
    {.doc = Doc::CT,   .weight = 1,  .minLines = 1, .maxLines = 3},
    {.doc = Doc::SCT,  .weight = 1,  .minLines = 1, .maxLines = 3},
    {.doc = Doc::CXT,  .weight = 1,  .minLines = 1, .maxLines = 3},
    {.doc = Doc::CGH,  .weight = 1,  .minLines = 1, .maxLines = 3},
    {.doc = Doc::CBCP, .weight = 1,  .minLines = 1, .maxLines = 3},
    {.doc = Doc::CDB,  .weight = 1,  .minLines = 1, .maxLines = 6},
    {.doc = Doc::SDB,  .weight = 1,  .minLines = 1, .maxLines = 6},
    {.doc = Doc::CBS,  .weight = 1,  .minLines = 1, .maxLines = 3},
    {.doc = Doc::SBS,  .weight = 1,  .minLines = 1, .maxLines = 3},
    {.doc = Doc::CWFO, .weight = 1,  .minLines = 1, .maxLines = 5},
    {.doc = Doc::CWFI, .weight = 1,  .minLines = 1, .maxLines = 5},
};
// clang-format on

const QString kMaterialStores[] = {QStringLiteral("材料仓库"), QStringLiteral("材料二库")};
// Index 0 is the main store and index 1 is the second store. store() picks the main one 8 times in
// 10, and seedMasterData inserts only index 1.
const QString kProductStores[] = {QStringLiteral("商品仓库"), QStringLiteral("商品二库")};
// There are five names, which matches rng.bounded(5) in makeDocument.
const QString kExpenses[] = {QStringLiteral("工资"), QStringLiteral("水费"), QStringLiteral("电费"),
                             QStringLiteral("招待费"), QStringLiteral("办公用品")};

// Most documents by the clerk, many by the owner, a few without a handler.
QString handler(QRandomGenerator &rng)
{
    const int r = int(rng.bounded(100));
    // r runs from 0 to 99. Values 0–59 give the clerk (60%), 60–94 give the owner (35%), and 95–99
    // give an empty handler (5%).
    return r < 60 ? QStringLiteral("店小二") : r < 95 ? QStringLiteral("掌柜") : QString();
}

QString store(QRandomGenerator &rng, reg::Side side)
{
    const QString *s = side == reg::Side::Material ? kMaterialStores : kProductStores;
    // bounded(10) gives 0–9, so values 0–7 choose the main store, which is 80% of draws.
    return s[rng.bounded(10) < 8 ? 0 : 1];   // the main store mostly
}

QString money(double v)
{
    // When paired with dm::toNum, this rounds a value to what its text shows. Totals are then
    // built from the same rounded amounts that are stored.
    return dm::numText(v);
}

// `n` distinct items of `pool` with their prices and quantities: materials
// in half units, products in whole ones.
QVector<docs::Line> lines(QRandomGenerator &rng, const QVector<qint64> &pool, reg::Side side, int n)
{
    QVector<docs::Line> out;
    QSet<qint64> used;
    // Limiting n to the size of the pool makes the loop end, because it needs n distinct items. An
    // empty pool gives n = 0, so bounded(0) is never called.
    n = std::min<int>(n, pool.size());
    while (out.size() < n) {
        const qint64 item = pool.at(rng.bounded(pool.size()));
        // A repeated draw is thrown away and drawn again. Near n == pool.size() this can take many
        // tries.
        if (used.contains(item))
            continue;
        used.insert(item);
        const bool material = side == reg::Side::Material;
        // The price is in cents. A material costs 1.00–99.99 (bounded(9900) gives 0–98.99, plus
        // 1). A product costs 10.00–999.99.
        const double price = material ? 1 + rng.bounded(9900) / 100.0 : 10 + rng.bounded(99000) / 100.0;
        // A material quantity is 1–40 halves, so 0.5–20 in steps of 0.5. A product quantity is
        // 1–20 whole units.
        const double qty = material ? (1 + rng.bounded(40)) / 2.0 : 1 + rng.bounded(20);
        // The line's money is price × quantity rounded through money(). For example, 2.35 × 1.5 =
        // 3.525 before rounding.
        out.append({item, price, qty, dm::toNum(money(price * qty))});
    }
    return out;
}

// This adds up the already rounded line amounts and then rounds the totals again. The header
// totals can therefore be checked against the lines exactly.
void sums(const QVector<docs::Line> &l, double *count, double *amount)
{
    *count = *amount = 0;
    for (const docs::Line &x : l) {
        *count += x.count;
        *amount += x.money;
    }
    *count = dm::toNum(money(*count));
    *amount = dm::toNum(money(*amount));
}

const Share &shareOf(Doc d)
{
    for (const Share &s : kMix)
        if (s.doc == d)
            return s;
    // The document type must be in kMix. makeDocument calls this only for production, and
    // buildDatabase only for types from the cycle.
    Q_UNREACHABLE();
}

int lineCount(QRandomGenerator &rng, int lo, int hi)
{
    // Both bounds are included. For lo = 2 and hi = 12, bounded(11) gives 0–10, so the result is
    // 2–12.
    return lo + int(rng.bounded(hi - lo + 1));
}

Fixture seedMasterData(db::Connection &c, int materials, int products, int partners)
{
    Fixture f;
    db::Transaction tx(c);
    c.exec(QStringLiteral("INSERT INTO SW_CL (theName, Remark) VALUES (?, '')"), {kMaterialStores[1]});
    c.exec(QStringLiteral("INSERT INTO SW_SP (theName, Remark) VALUES (?, '')"), {kProductStores[1]});
    for (int i = 1; i <= materials; ++i) {
        // If i % 3 is not 0 the type is 原料, so every third material is 辅料. For example, i = 3
        // gives 辅料, "CL000003", "材料3" and pinyin "CL3".
        c.exec(QStringLiteral("INSERT INTO UCL (theType, theNum, theName, theF3, theF4, theUnit, thePrice, Remark, theDel, thePY, theDate, UName) "
                              "VALUES (?, ?, ?, '', '', '个', 1, '', '否', ?, '2020-01-01', '管理员')"),
               {i % 3 ? QStringLiteral("原料") : QStringLiteral("辅料"), QStringLiteral("CL%1").arg(i, 6, 10, QLatin1Char('0')),
                QStringLiteral("材料%1").arg(i), QStringLiteral("CL%1").arg(i)});
        // lastInsertId is read right after each insert, so the keys are stored in insertion order.
        f.materials << c.lastInsertId();
    }
    for (int i = 1; i <= products; ++i) {
        c.exec(QStringLiteral("INSERT INTO USP (theType, theNum, theName, theF3, theF4, theUnit, thePrice, Remark, theDel, thePY, theDate, UName) "
                              "VALUES ('成品', ?, ?, '', '', '件', 10, '', '否', ?, '2020-01-01', '管理员')"),
               {QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i), QStringLiteral("SP%1").arg(i)});
        f.products << c.lastInsertId();
    }
    for (int i = 1; i <= partners; ++i) {
        // Odd i gives a supplier and even i gives a customer, so 400 partners split into 200 and
        // 200.
        const bool supplier = i % 2;
        c.exec(QStringLiteral("INSERT INTO SUnits (theType, theName, thePro, thePhone, theAdd, Remark, theYS, theYF, thePY, theDel) "
                              "VALUES (?, ?, '', '', '', '', 0, 0, '', '否')"),
               {supplier ? QStringLiteral("供应商") : QStringLiteral("客户"), QStringLiteral("单位%1").arg(i)});
        (supplier ? f.suppliers : f.customers) << c.lastInsertId();
    }
    // Every fifth product has a bill of two to five materials.
    QRandomGenerator rng(7);
    // Products at index 0, 5, 10 and so on get a bill. With 5000 products that is 1000 bill
    // products.
    for (int i = 0; i < f.products.size(); i += 5) {
        const qint64 sp = f.products.at(i);
        // lines() is used only to get 2 to 5 distinct materials and their prices. Its quantity is
        // replaced by `per` below.
        const QVector<docs::Line> bill = lines(rng, f.materials, reg::Side::Material, lineCount(rng, 2, 5));
        int bh = 0;
        for (const docs::Line &b : bill) {
            // Each material is used 0.5–3 times per product, in steps of 0.5.
            const double per = (1 + rng.bounded(6)) / 2.0;
            // theBH numbers the bill's rows from 1.
            c.exec(QStringLiteral("INSERT INTO USP_CL (SPID, CLID, thePrice, theCount, theMoney, theBH) VALUES (?, ?, ?, ?, ?, ?)"),
                   {sp, b.item, b.price, per, dm::toNum(money(b.price * per)), ++bh});
        }
        f.billProducts << sp;
    }
    tx.commit();
    return f;
}

} // namespace

docs::NewDocument makeDocument(const Fixture &f, QRandomGenerator &rng, reg::Doc type, int n, int products)
{
    const reg::DocType &t = reg::get(type);
    docs::NewDocument d;
    d.type = &t;
    // The work date is shared state. buildDatabase sets it for each day before it calls this
    // function.
    const QString today = rt.theWorkDate;
    const QString jsr = handler(rng);
    const bool supplier = t.partner == reg::Partner::Supplier;
    const auto &partners = supplier ? f.suppliers : f.customers;
    // If the fixture has no partners on this side, the partner is 0, and bounded(0) is never
    // called.
    const qint64 uid = partners.isEmpty() ? 0 : partners.at(rng.bounded(partners.size()));
    QVariantMap &h = d.header;
    // Every document shape gets these header keys. The inserts below add more keys or replace
    // these.
    h = {{"myDate", today}, {"theJSR", jsr}, {"Remark", QString()}, {"theMT", QStringLiteral("现金")},
         {"theMW", QStringLiteral("掌柜")}};

    switch (t.shape) {
    case reg::Shape::Settlement:
        h.insert("UID", uid);
        // A receipt or payment has no lines. Its amount is 100.00–20099.99 (bounded(2000000)/100
        // gives 0–19999.99, plus 100).
        h.insert("theMoney", dm::toNum(money(100 + rng.bounded(2000000) / 100.0)));
        h.insert("DT", QString());
        h.insert("DNum", QString());
        return d;
    case reg::Shape::Expense:
        h.insert("theOType", kExpenses[rng.bounded(5)]);
        h.insert("theOMemo", QString());
        // An expense has no lines. Its amount is 50.00–5049.99, and its type is one of the five
        // kExpenses.
        h.insert("theMoney", dm::toNum(money(50 + rng.bounded(500000) / 100.0)));
        return d;
    case reg::Shape::Production: {
        const Share &s = shareOf(type);
        d.lines[0] = lines(rng, f.materials, reg::Side::Material, n);
        // Table 0 holds the materials (n of them) and table 1 the products. A negative `products`
        // takes the count from SC's share, 1–4.
        d.lines[1] = lines(rng, f.products, reg::Side::Product,
                           products < 0 ? lineCount(rng, s.minLines2, s.maxLines2) : products);
        // The same two totals are reused. The material sums are written before the product sums
        // overwrite them.
        double c = 0, m = 0;
        sums(d.lines[0], &c, &m);
        h.insert("CLCount", c);
        h.insert("CLMoney", m);
        sums(d.lines[1], &c, &m);
        h.insert("SPCount", c);
        h.insert("SPMoney", m);
        h.insert("CLCK", store(rng, reg::Side::Material));
        h.insert("SPCK", store(rng, reg::Side::Product));
        return d;
    }
    default:
        break;
    }

    // Trade, order and stock documents: one line table.
    const reg::Side side = t.itemSide;
    // Half of the completions deduct the bill materials of their products.
    const bool billDeduction = type == Doc::SWC && rng.bounded(2) == 0;
    // Bill-deduction completions draw their items only from products that have a bill. Other
    // documents draw from the pool of their own side.
    const QVector<qint64> &pool =
        billDeduction ? f.billProducts : side == reg::Side::Material ? f.materials : f.products;
    d.lines[0] = lines(rng, pool, side, n);
    double count = 0, amount = 0;
    sums(d.lines[0], &count, &amount);
    h.insert("theCount", count);
    h.insert("theMoney", amount);
    const QString ck = store(rng, side);
    h.insert("theCK", ck);
    if (t.shape == reg::Shape::Trade || t.shape == reg::Shape::Order) {
        h.insert("UID", uid);
        // paid = 0 means nothing is paid now, 1 means half the amount (rounded), and 2 means the
        // whole amount.
        const int paid = int(rng.bounded(3));   // nothing, half or all paid now
        h.insert("theSJ", paid == 0 ? 0.0 : paid == 1 ? dm::toNum(money(amount / 2)) : amount);
        // The delivery date is 15 days after the work date, for example 2020-01-01 becomes
        // 2020-01-16. SHDate copies it.
        h.insert("JHDate", QDate::fromString(today, Qt::ISODate).addDays(15).toString(Qt::ISODate));
        h.insert("SHDate", h.value("JHDate"));
    }
    // The other store of the side receives a transfer.
    const QString *stores = side == reg::Side::Material ? kMaterialStores : kProductStores;
    // The receiving store is the other store of the same side. If the main store was drawn, it is
    // the second one, and otherwise the main one.
    h.insert("theRK", ck == stores[0] ? stores[1] : stores[0]);
    // Every trade, order and stock document gets these keys and the ones below, whatever its type.
    for (const char *person : {"theLYR", "theGHR", "theWCR", "theCKR", "theRKR"})
        h.insert(QString::fromLatin1(person), QStringLiteral("店小二"));
    // Only bill-deduction completions are marked 是.
    h.insert("theCL", billDeduction ? QStringLiteral("是") : QStringLiteral("否"));
    h.insert("theCLCK", kMaterialStores[0]);
    h.insert("theJGS", QStringLiteral("外协加工厂%1").arg(1 + rng.bounded(8)));
    h.insert("theWLF", dm::toNum(money(rng.bounded(50000) / 100.0)));
    // The processing fee is the total count × 1.00–5.99 (bounded(500)/100 gives 0–4.99, plus 1),
    // rounded.
    h.insert("theJGF", dm::toNum(money(count * (1 + rng.bounded(500) / 100.0))));
    return d;
}

Fixture buildDatabase(db::Connection &c, int documents, QTextStream &out)
{
    QElapsedTimer build;
    build.start();
    // A lost bench database is simply built again: no waiting for the disk
    // at each day's commit while building; the timings run as configured.
    c.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    // The master data is 10000 materials, 5000 products and 400 partners.
    Fixture f = seedMasterData(c, 10000, 5000, 400);

    // One cycle of 100 documents in the mix's proportions, shuffled once.
    QRandomGenerator rng(42);
    QVector<Doc> cycle;
    for (const Share &s : kMix)
        for (int i = 0; i < s.weight; ++i)
            cycle << s.doc;
    // QRandomGenerator can be used as a standard random bit generator, so the shuffle follows the
    // seed 42.
    std::shuffle(cycle.begin(), cycle.end(), rng);

    // The product orders of the last weeks; a quarter of the documents
    // that can be made from an order are made from one of them.
    QVector<QString> orders;
    const QDate first(2020, 1, 1);
    // This is 1825 day offsets. Leap days are not counted, so the last day is 1824 days after
    // 2020-01-01.
    const int days = 5 * 365;
    int made = 0;
    for (int day = 0; day < days && made < documents; ++day) {
        rt.theWorkDate = first.addDays(day).toString(QStringLiteral("yyyy-MM-dd"));
        // The remaining documents are spread over the remaining days, rounding up. For example,
        // 100000 documents give 55 on day 0, because 100000/1825 ≈ 54.8. Rounding up means the
        // loop finishes before the last day.
        const int today = (documents - made) / (days - day) + ((documents - made) % (days - day) ? 1 : 0);
        db::Transaction tx(c);
        for (int i = 0; i < today; ++i, ++made) {
            // The cycle repeats every 100 documents, so every 100 consecutive documents follow the
            // kMix weights.
            const Doc type = cycle.at(made % cycle.size());
            const Share &s = shareOf(type);
            // Types whose maxLines is 0 are built with n = 0 lines.
            docs::NewDocument d = makeDocument(f, rng, type, s.maxLines ? lineCount(rng, s.minLines, s.maxLines) : 0);
            // A quarter of the documents whose type has a progress word are linked to one of the
            // last 60 product orders. This happens only once at least one DD exists.
            if (d.type->progressWord && !orders.isEmpty() && rng.bounded(4) == 0)
                d.orderNum = orders.at(rng.bounded(orders.size()));
            const QString num = docs::save(c, d);
            // Only product orders (DD) go into the list. The oldest is dropped past 60, so links
            // point at recent orders.
            if (type == Doc::DD) {
                orders << num;
                if (orders.size() > 60)
                    orders.removeFirst();
            }
        }
        tx.commit();
        // Progress is printed after day index 364, 729 and so on, which is once per 365 days.
        if (day % 365 == 364)
            out << "  built " << made << " documents\n" << Qt::flush;
    }
    // Full syncing comes back for the timed runs that follow.
    c.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    out << "Built " << made << " documents in " << build.elapsed() / 1000.0 << " s\n";
    return f;
}

Fixture loadFixture(db::Connection &c)
{
    Fixture f;
    db::Query q(c);
    // Materials and products are read without ORDER BY, so their order is whatever the database
    // returns.
    for (const char *t : {"UCL", "USP"}) {
        q.open(QStringLiteral("SELECT ID FROM %1").arg(QLatin1String(t)));
        for (int r = 0; r < q.recordCount(); ++r)
            (qstrcmp(t, "UCL") == 0 ? f.materials : f.products) << q.value(r, 0).toLongLong();
    }
    q.open(QStringLiteral("SELECT ID, theType FROM SUnits"));
    for (int r = 0; r < q.recordCount(); ++r)
        (q.text(r, 1) == QStringLiteral("供应商") ? f.suppliers : f.customers) << q.value(r, 0).toLongLong();
    // DISTINCT gives each product that has a bill once, even though it has several USP_CL rows.
    q.open(QStringLiteral("SELECT DISTINCT SPID FROM USP_CL"));
    for (int r = 0; r < q.recordCount(); ++r)
        f.billProducts << q.value(r, 0).toLongLong();
    return f;
}

} // namespace bench
