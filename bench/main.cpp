// tovanel-bench: builds a large database with the real services (years of
// documents with their lines, stock moves and flow-log rows) and times the
// actions whose cost must not grow with the data.
//
//   tovanel-bench [--documents N] [--folder DIR]
//
// With --folder an existing database there is reused (only the timings
// run); otherwise a new one is built in a temporary folder.

#include "bench/imports.h"
#include "bench/lists.h"
#include "bench/reports.h"
#include "bench/saleslists.h"
#include "documents/effects.h"
#include "platform/db.h"
#include "shell/datamodule/dm.h"
#include "shell/runtime.h"
#include "shell/schema/schema.h"

#include <QCommandLineParser>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

QTextStream out(stdout);

struct Fixture {
    QVector<qint64> materials, products, suppliers, customers;
};

double timeIt(int repeat, const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < repeat; ++i)
        fn();
    return double(t.nsecsElapsed()) / 1e6 / repeat;
}

Fixture seedMasterData(db::Connection &c, int materials, int products, int partners)
{
    Fixture f;
    db::Transaction tx(c);
    for (int i = 1; i <= materials; ++i) {
        c.exec(QStringLiteral("INSERT INTO UCL (theType, theNum, theName, theF3, theF4, theUnit, thePrice, Remark, theDel, thePY, theDate, UName) "
                              "VALUES ('原料', ?, ?, '', '', '个', 1, '', '否', ?, '2020-01-01', '管理员')"),
               {QStringLiteral("CL%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("材料%1").arg(i), QStringLiteral("CL%1").arg(i)});
        f.materials << c.lastInsertId();
    }
    for (int i = 1; i <= products; ++i) {
        c.exec(QStringLiteral("INSERT INTO USP (theType, theNum, theName, theF3, theF4, theUnit, thePrice, Remark, theDel, thePY, theDate, UName) "
                              "VALUES ('成品', ?, ?, '', '', '件', 10, '', '否', ?, '2020-01-01', '管理员')"),
               {QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i), QStringLiteral("SP%1").arg(i)});
        f.products << c.lastInsertId();
    }
    for (int i = 1; i <= partners; ++i) {
        const bool supplier = i % 2;
        c.exec(QStringLiteral("INSERT INTO SUnits (theType, theName, thePro, thePhone, theAdd, Remark, theYS, theYF, thePY, theDel) "
                              "VALUES (?, ?, '', '', '', '', 0, 0, '', '否')"),
               {supplier ? QStringLiteral("供应商") : QStringLiteral("客户"), QStringLiteral("单位%1").arg(i)});
        (supplier ? f.suppliers : f.customers) << c.lastInsertId();
    }
    tx.commit();
    return f;
}

docs::NewDocument makeDocument(const Fixture &f, QRandomGenerator &rng, const QString &code, int lines)
{
    const reg::DocType *t = reg::byCode(code);
    docs::NewDocument d;
    d.type = t;
    const bool material = t->itemSide == reg::Side::Material;
    const auto &items = material ? f.materials : f.products;
    double count = 0, money = 0;
    QSet<qint64> used;
    while (d.lines[0].size() < lines) {
        const qint64 item = items.at(rng.bounded(items.size()));
        if (used.contains(item))
            continue;
        used.insert(item);
        const double price = 1 + rng.bounded(10000) / 100.0;
        const double qty = 1 + rng.bounded(50);
        d.lines[0].append({item, price, qty, price * qty});
        count += qty;
        money += price * qty;
    }
    const bool supplier = t->partner == reg::Partner::Supplier;
    const auto &partners = supplier ? f.suppliers : f.customers;
    d.header = {{"myDate", rt.theWorkDate}, {"UID", partners.at(rng.bounded(partners.size()))},
                {"theCK", material ? QStringLiteral("材料仓库") : QStringLiteral("商品仓库")},
                {"theJSR", QStringLiteral("店小二")}, {"theCount", count}, {"theMoney", money},
                {"theSJ", money / 2}, {"theMW", QStringLiteral("掌柜")}, {"theMT", QStringLiteral("现金")},
                {"Remark", QString()}};
    return d;
}

} // namespace

int main(int argc, char **argv)
{
    // Some timings drive real windows: they run on the offscreen platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    QCommandLineOption docsOpt(QStringLiteral("documents"), QStringLiteral("Documents to build (default 200000)."), QStringLiteral("N"), QStringLiteral("200000"));
    QCommandLineOption folderOpt(QStringLiteral("folder"), QStringLiteral("Program folder to build in (default: a temporary one)."), QStringLiteral("DIR"));
    p.addOptions({docsOpt, folderOpt});
    p.process(app);

    QTemporaryDir tmp;
    const QString folder = p.isSet(folderOpt) ? QDir(p.value(folderOpt)).absolutePath() + QLatin1Char('/') : tmp.path() + QLatin1Char('/');
    const QString path = app::databasePath(folder);
    TfrmDM dmod;
    frmDM = &dmod;
    const int documents = p.value(docsOpt).toInt();
    const bool reuse = QFileInfo::exists(path);
    if (!reuse)
        schema::createDatabase(path, app::databaseKey(folder));
    app::initRunTime(folder);
    rt.theUserName = QStringLiteral("管理员");
    db::Connection &c = dmod.ADOConnection1;
    QRandomGenerator rng(42);

    Fixture f;
    if (!reuse) {
        QElapsedTimer build;
        build.start();
        f = seedMasterData(c, 10000, 5000, 400);
        // Purchases and sales over five years, five lines each on average.
        const QDate first(2020, 1, 1);
        const int days = 5 * 365;
        const QStringList codes{QStringLiteral("CG"), QStringLiteral("XS"), QStringLiteral("SCG"), QStringLiteral("CXS")};
        int made = 0;
        for (int day = 0; day < days && made < documents; ++day) {
            rt.theWorkDate = first.addDays(day).toString(QStringLiteral("yyyy-MM-dd"));
            const int today = (documents - made) / (days - day) + ((documents - made) % (days - day) ? 1 : 0);
            db::Transaction tx(c);
            for (int i = 0; i < today; ++i, ++made) {
                docs::NewDocument d = makeDocument(f, rng, codes.at(made % codes.size()), 1 + rng.bounded(9));
                docs::save(d);
            }
            tx.commit();
            if (day % 365 == 364)
                out << "  built " << made << " documents\n" << Qt::flush;
        }
        out << "Built " << made << " documents in " << build.elapsed() / 1000.0 << " s\n";
    } else {
        db::Query q(c);
        for (const char *t : {"UCL", "USP"}) {
            q.open(QStringLiteral("SELECT ID FROM %1").arg(QLatin1String(t)));
            for (int r = 0; r < q.recordCount(); ++r)
                (qstrcmp(t, "UCL") == 0 ? f.materials : f.products) << q.value(r, 0).toLongLong();
        }
        q.open(QStringLiteral("SELECT ID, theType FROM SUnits"));
        for (int r = 0; r < q.recordCount(); ++r)
            (q.text(r, 1) == QStringLiteral("供应商") ? f.suppliers : f.customers) << q.value(r, 0).toLongLong();
    }

    db::Query q(c);
    for (const char *t : {"UCG", "UCG_List", "SCL_List", "SSP_List", "SA_List", "UCL_KC"}) {
        q.open(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)));
        out << "  " << t << ": " << q.text(0, 0) << " rows\n";
    }

    rt.theWorkDate = QStringLiteral("2024-06-30");
    out << QStringLiteral("myRetNum (UCG):                    %1 ms\n").arg(timeIt(1000, [&] { dmod.myRetNum(QStringLiteral("UCG"), QStringLiteral("CG")); }), 0, 'f', 3);
    {
        db::Transaction tx(c);
        const qint64 m = f.materials.at(17);
        out << QStringLiteral("stock move + log row:              %1 ms\n")
                   .arg(timeIt(1000, [&] {
                            dmod.mySaveKC_CL(QStringLiteral("材料仓库"), m, 1);
                            dmod.SCL_List(QStringLiteral("材料采购单"), QStringLiteral("CG"), QStringLiteral("材料仓库"), m, 1, 0, 1);
                        }), 0, 'f', 3);
    }   // rolled back
    // 99-line purchases through the same code path as the entry form's save.
    QVector<double> times;
    const quint64 before = c.statementCount();
    for (int i = 0; i < 50; ++i) {
        docs::NewDocument d = makeDocument(f, rng, QStringLiteral("CG"), 99);
        times << timeIt(1, [&] {
            db::Transaction tx(c);
            docs::save(d);
            tx.commit();
        });
    }
    std::sort(times.begin(), times.end());
    out << QStringLiteral("99-line purchase save (committed): median %1 ms, worst %2 ms, %3 statements\n")
               .arg(times.at(times.size() / 2), 0, 'f', 2)
               .arg(times.last(), 0, 'f', 2)
               .arg((c.statementCount() - before) / 50);

    benchLists(c, out);
    benchSalesLists(c, out);
    benchReports(c, out);
    benchImports(c, out);
    return 0;
}
