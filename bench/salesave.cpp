#include "bench/salesave.h"

#include "bench/save.h"
#include "documents/effects.h"
#include "documents/entry/stocktest.h"
#include "platform/db.h"
#include "shell/datamodule/dm.h"
#include "shell/runtime.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>
#include <algorithm>

namespace {

QVector<entry::stock::Line> stockLines(const docs::NewDocument &d)
{
    QVector<entry::stock::Line> lines;
    int n = 0;
    for (const docs::Line &l : d.lines[0])
        lines.append({.line = ++n, .item = l.item, .count = l.count});
    return lines;
}

// A 99-line sale whose warehouse holds what it sells: short items are
// stocked up first (committed, untimed), so the stock test passes.
docs::NewDocument stockedSale(db::Connection &c, const bench::Fixture &f, QRandomGenerator &rng)
{
    docs::NewDocument d = bench::makeDocument(f, rng, reg::Doc::XS, 99);
    const QString ck = d.header.value(QStringLiteral("theCK")).toString();
    db::Transaction tx(c);
    db::Query q(c);
    for (const docs::Line &l : d.lines[0]) {
        q.open(QStringLiteral("SELECT SUM(theCount) FROM USP_KC WHERE (theCK = ?) AND (SPID = ?)"), {ck, l.item});
        const double held = q.isEmpty() ? 0 : q.value(0, 0).toDouble();
        if (held < l.count)
            frmDM->mySaveKC_SP(ck, l.item, l.count - held);
    }
    tx.commit();
    return d;
}

} // namespace

void benchSalesSave(db::Connection &c, const bench::Fixture &f, QRandomGenerator &rng, QTextStream &out)
{
    const QString negative = rt.theSPFKC;
    rt.theSPFKC = QStringLiteral("否");
    benchSave(c, reg::Doc::XS, [&] { return stockedSale(c, f, rng); }, out, [](docs::NewDocument &d) {
        entry::stock::require(md::ItemKind::Product, d.header.value(QStringLiteral("theCK")).toString(), stockLines(d));
        docs::save(d);
    });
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
            number = docs::save(order);
            tx.commit();
        }
        docs::NewDocument changed = bench::makeDocument(f, rng, reg::Doc::DD, 99);
        const quint64 before = c.statementCount();
        QElapsedTimer t;
        t.start();
        {
            db::Transaction tx(c);
            docs::modify(changed, number);
            tx.commit();
        }
        times << double(t.nsecsElapsed()) / 1e6;
        statements += c.statementCount() - before;
    }
    std::sort(times.begin(), times.end());
    out << QStringLiteral("99-line product order modify (committed): median %1 ms, worst %2 ms, %3 statements\n")
               .arg(times.at(times.size() / 2), 0, 'f', 2)
               .arg(times.last(), 0, 'f', 2)
               .arg(statements / kRuns)
        << Qt::flush;
}
