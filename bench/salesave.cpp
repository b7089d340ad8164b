#include "bench/salesave.h"

#include "documents/entry/stocktest.h"
#include "documents/ordermodify.h"
#include "platform/db.h"
#include "shell/datamodule/dm.h"
#include "shell/runtime.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {

constexpr int kRuns = 50;

double ms(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e6;
}

struct Figures {
    double median = 0, worst = 0;
    quint64 statements = 0;
};

// Runs `prepare` (untimed) and `timed` kRuns times.
Figures run(db::Connection &c, const std::function<void()> &prepare, const std::function<void()> &timed)
{
    QVector<double> times;
    quint64 statements = 0;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        const quint64 before = c.statementCount();
        times << ms(timed);
        statements += c.statementCount() - before;
    }
    std::sort(times.begin(), times.end());
    return {times.at(times.size() / 2), times.last(), statements / kRuns};
}

QVector<entry::stock::Line> stockLines(const docs::NewDocument &d)
{
    QVector<entry::stock::Line> lines;
    int n = 0;
    for (const docs::Line &l : d.lines[0])
        lines.append({.line = ++n, .item = l.item, .count = l.count, .name = QString()});
    return lines;
}

} // namespace

void benchSalesSave(db::Connection &c, const bench::Fixture &f, QRandomGenerator &rng, QTextStream &out)
{
    const QString savedNegative = rt.theSPFKC;
    rt.theSPFKC = QStringLiteral("否");
    docs::NewDocument doc;

    const Figures purchase = run(
        c, [&] { doc = bench::makeDocument(f, rng, reg::Doc::CG, 99); },
        [&] {
            db::Transaction tx(c);
            docs::save(doc);
            tx.commit();
        });

    // Each sale finds enough stock: its lines are stocked beforehand, untimed.
    const Figures sale = run(
        c,
        [&] {
            doc = bench::makeDocument(f, rng, reg::Doc::XS, 99);
            const QString ck = doc.header.value(QStringLiteral("theCK")).toString();
            db::Transaction tx(c);
            db::Query q(c);
            for (const docs::Line &l : doc.lines[0]) {
                q.open(QStringLiteral("SELECT SUM(theCount) FROM USP_KC WHERE (theCK = ?) AND (SPID = ?)"), {ck, l.item});
                const double held = q.isEmpty() ? 0 : q.value(0, 0).toDouble();
                if (held < l.count)
                    frmDM->mySaveKC_SP(ck, l.item, l.count - held);
            }
            tx.commit();
        },
        [&] {
            db::Transaction tx(c);
            entry::stock::require(md::ItemKind::Product, doc.header.value(QStringLiteral("theCK")).toString(),
                                  stockLines(doc));
            docs::save(doc);
            tx.commit();
        });

    // A 99-line order saved, then modified with 99 other lines.
    QString order;
    const Figures modify = run(
        c,
        [&] {
            docs::NewDocument dd = bench::makeDocument(f, rng, reg::Doc::DD, 99);
            db::Transaction tx(c);
            order = docs::save(dd);
            tx.commit();
            doc = bench::makeDocument(f, rng, reg::Doc::DD, 99);
        },
        [&] {
            db::Transaction tx(c);
            docs::modify(doc, order);
            tx.commit();
        });
    rt.theSPFKC = savedNegative;

    auto line = [&](const char *what, const Figures &x) {
        out << QStringLiteral("%1 median %2 ms, worst %3 ms, %4 statements\n")
                   .arg(QLatin1String(what), -44)
                   .arg(x.median, 0, 'f', 2)
                   .arg(x.worst, 0, 'f', 2)
                   .arg(x.statements);
    };
    line("99-line purchase save (committed):", purchase);
    line("99-line product sale save, stock tested:", sale);
    line("99-line product order modify:", modify);
    out << QStringLiteral("sale / purchase (medians): %1\n").arg(sale.median / purchase.median, 0, 'f', 2) << Qt::flush;
}
