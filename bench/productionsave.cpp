#include "bench/productionsave.h"

#include "bench/save.h"
#include "shell/datamodule/runvalues.h"
#include "shell/schema/schema.h"

#include <QTextStream>

namespace {

// The production as TfrmSC_In builds it: every header column but the four
// docs::save writes itself (date, number, deleted mark, user), both grids'
// lines, no order link.
docs::NewDocument formProduction(db::Connection &c, const bench::Fixture &f, QRandomGenerator &rng)
{
    docs::NewDocument d = bench::makeDocument(f, rng, reg::Doc::SC, 99, 99);
    const QStringList columns = schema::table(QString::fromLatin1(d.type->header))->columnNames();
    for (auto it = d.header.begin(); it != d.header.end();)
        it = columns.contains(it.key()) ? std::next(it) : d.header.erase(it);
    bench::stockUp(c, d);
    return d;
}

} // namespace

void benchProductionSave(db::Connection &c, const bench::Fixture &f, QRandomGenerator &rng, QTextStream &out)
{
    const QString negative = rt.theCLFKC;
    rt.theCLFKC = QStringLiteral("否");
    bench::benchSave(c, reg::Doc::SC, [&] { return formProduction(c, f, rng); },
                     QStringLiteral("99+99-line production save (committed):"), out);
    rt.theCLFKC = negative;
}
