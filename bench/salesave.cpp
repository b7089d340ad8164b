/*
 * Times two saves on the sales side and prints a line for each. The first is a 99-line sale run by
 * bench::benchSave against its bare statements, with negative stock switched off. The second is
 * the modify of a 99-line order, run fifty times, with only the modify's committed transaction
 * timed.
 */
#include "bench/salesave.h"

#include "bench/save.h"
#include "bench/timing.h"
#include "documents/effects.h"
#include "platform/db.h"
#include "shell/datamodule/runvalues.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>
#include <algorithm>

void benchSalesSave(db::Connection &c, const bench::Fixture &f, QRandomGenerator &rng, QTextStream &out)
{
    // The setting is restored once the sale has been timed, so the order runs under the caller's
    // value.
    const QString negative = rt.theSPFKC;
    rt.theSPFKC = QStringLiteral("否");
    // A 99-line sale whose warehouse holds what it sells: short items are
    // stocked up first (committed, untimed), so the stock test passes.
    bench::benchSave(
        c, reg::Doc::XS,
        [&] {
            docs::NewDocument d = bench::makeDocument(f, rng, reg::Doc::XS, 99);
            // benchSave calls this maker before starting its clock, so the stock top-up stays out
            // of the timing.
            bench::stockUp(c, d);
            return d;
        },
        QStringLiteral("99-line 商品销售单 save (committed):"), out);
    rt.theSPFKC = negative;

    // A 99-line order saved (untimed), then modified with 99 other lines.
    constexpr int kRuns = 50;
    QVector<double> times;
    quint64 statements = 0;
    for (int i = 0; i < kRuns; ++i) {
        docs::NewDocument order = bench::makeDocument(f, rng, reg::Doc::DD, 99);
        QString number;
        {
            db::Transaction tx(c);
            number = docs::save(c, order);
            tx.commit();
        }
        docs::NewDocument changed = bench::makeDocument(f, rng, reg::Doc::DD, 99);
        // Statements are counted as the connection's difference across the modify, so the untimed
        // save of the order is left out; the printout divides the total by kRuns with integer
        // division.
        const quint64 before = c.statementCount();
        QElapsedTimer t;
        t.start();
        {
            db::Transaction tx(c);
            docs::modify(c, changed, number);
            tx.commit();
        }
        times << bench::ms(t);
        statements += c.statementCount() - before;
    }
    out << QStringLiteral("99-line product order modify (committed): median %1 ms, worst %2 ms, %3 statements\n")
               .arg(bench::median(times), 0, 'f', 2)
               .arg(*std::max_element(times.begin(), times.end()), 0, 'f', 2)
               .arg(statements / kRuns)
        << Qt::flush;
}
