// tovanel-bench: builds a large database with the real services (years of
// documents with their lines, stock moves and flow-log rows) and times the
// actions whose cost must not grow with the data.
//
//   tovanel-bench [--documents N] [--folder DIR]
//
// With --folder an existing database there is reused (only the timings
// run), one of an earlier build converted first as the program converts
// it; otherwise a new one is built in a temporary folder.
// TOVANEL_BENCH_SAVE_ONLY stops after the saves; TOVANEL_BENCH_ONLY, a
// comma-separated list of section names (saves, completion, lists,
// filtered, itemlogs, saleslists, reports, statistics, statsaves,
// periodreports, imports, stocklists, operations, windows, groupings,
// fewrows, itemlines, converted), runs only those; TOVANEL_BENCH_DETAIL_LINES sets the least
// lines of the sales line details (bench/saleslists.cpp); TOVANEL_BENCH_BUSY
// says how loaded the machine is, or loads it (bench/busy.h).
//
//   tovanel-bench --saver DIR
//
// is the second copy that saves while the sorted export and the statistics
// run (bench/concurrentsave.h).

#include "bench/builder.h"
#include "bench/busy.h"
#include "bench/completion.h"
#include "bench/concurrentsave.h"
#include "bench/converted.h"
#include "bench/fewrows.h"
#include "bench/filtered.h"
#include "bench/imports.h"
#include "bench/itemlogs.h"
#include "bench/lists.h"
#include "bench/periodreports.h"
#include "bench/productionsave.h"
#include "bench/reports.h"
#include "bench/salesave.h"
#include "bench/saleslists.h"
#include "bench/save.h"
#include "bench/statistics.h"
#include "bench/stocklists.h"
#include "bench/timing.h"
#include "bench/waitwatch.h"
#include "bench/windows.h"
#include "documents/effects.h"
#include "documents/ledger/ledger.h"
#include "platform/db.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"
#include "shell/dbmessages.h"
#include "shell/openlayout.h"
#include "shell/runtime.h"
#include "shell/schema/layout.h"
#include "shell/schema/schema.h"
#include "shell/startup.h"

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

// No box is shown: nobody would close it, and the run would wait for ever.
// Each box a section would have shown (a read refused in a report window,
// a question) is kept, a question answered as its default, and the
// section's line says so.
class Boxes : public ui::MessageSink {
public:
    QStringList shownSince;
    void shown(const ui::Box &box) override { shownSince << box.text; }
    bool answer(const ui::Box &box, bool defaultYes) override
    {
        shownSince << box.text;
        return defaultYes;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (bench::isSaver(argc, argv))
        return bench::saverMain(argc, argv);
    if (bench::isBusyCopy(argc, argv))
        return bench::busyMain(argc, argv);
    // Some timings drive real windows: they run on the offscreen platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    shell::setUpApplication();
    QCommandLineParser p;
    p.addHelpOption();
    QCommandLineOption docsOpt(QStringLiteral("documents"), QStringLiteral("Documents to build (default 200000)."), QStringLiteral("N"), QStringLiteral("200000"));
    QCommandLineOption folderOpt(QStringLiteral("folder"), QStringLiteral("Program folder to build in (default: a temporary one)."), QStringLiteral("DIR"));
    p.addOptions({docsOpt, folderOpt});
    p.process(app);

    QTemporaryDir tmp;
    const QString folder = p.isSet(folderOpt) ? QDir(p.value(folderOpt)).absolutePath() + QLatin1Char('/') : tmp.path() + QLatin1Char('/');
    const QString path = dm::databasePath(folder);
    TfrmDM dmod;
    frmDM = &dmod;
    const int documents = p.value(docsOpt).toInt();
    const bool reuse = QFileInfo::exists(path);
    if (!reuse)
        schema::createDatabase(path, dm::databaseKey(folder));
    shell::initRunTime(folder);
    rt.theUserName = QStringLiteral("管理员");
    db::Connection &c = dmod.ADOConnection1;
    bench::watchWaits(c);
    QRandomGenerator rng(42);
    if (reuse) {
        // A file of an earlier build is converted (or refused) as the
        // program does it.
        try {
            QElapsedTimer clock;
            clock.start();
            const shell::LayoutOpened opened = shell::openLayout(c, nullptr);
            if (opened.converted)
                out << "Converted the database from layout " << opened.from << " to " << schema::kLayout << " in "
                    << clock.elapsed() << " ms\n" << Qt::flush;
            else if (opened.waited)
                out << "Waited " << clock.elapsed() << " ms for another copy's conversion of the database (layout "
                    << opened.from << " to " << schema::kLayout << ")\n" << Qt::flush;
        } catch (const db::Error &e) {
            std::fprintf(stderr, "%s\n", qPrintable(shell::errorText(e)));
            return 1;
        }
    }

    const bench::Fixture f = reuse ? bench::loadFixture(c) : bench::buildDatabase(c, documents, out);

    {
        // What the database holds: documents and lines of every type.
        db::Query q(c);
        qint64 headers = 0, lines = 0, sales = 0;
        for (const reg::DocType &t : reg::docTypes()) {
            q.open(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t.header)));
            const qint64 h = q.value(0, 0).toLongLong();
            qint64 l = 0;
            for (const char *table : t.lines)
                if (table) {
                    q.open(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
                    l += q.value(0, 0).toLongLong();
                }
            out << QStringLiteral("  %1 %2: %3 documents, %4 lines\n").arg(QLatin1String(t.code), -4).arg(reg::qs(t.name)).arg(h).arg(l);
            headers += h;
            lines += l;
            if (t.doc() == reg::Doc::XS || t.doc() == reg::Doc::CXS)
                sales += l;
        }
        out << "  " << headers << " documents, " << lines << " lines (sales " << sales << "), "
            << QString::number(double(QFileInfo(path).size()) / (1024 * 1024), 'f', 0) << " MB\n";
        for (const char *t : {"UDD_P", "USP_CL", "SCL_List", "SSP_List", "SA_List", "UCL_KC", "USP_KC"}) {
            q.open(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)));
            out << "  " << t << ": " << q.text(0, 0) << " rows\n";
        }
        out << Qt::flush;
    }
    // The machine's load for the whole run (TOVANEL_BENCH_BUSY=start: the
    // bench's own busy copies, ended with it), and the wait it allows.
    const bench::BusyLoad load;
    out << QStringLiteral("Machine %1: a save beside a read may wait at most %2 ms%3\n")
               .arg(bench::machineText(load.started()))
               .arg(bench::saveWaitLimitMs())
               .arg(bench::machineBusy() ? QStringLiteral("; times are judged against twice the limits printed")
                                         : QString())
        << Qt::flush;

    rt.theWorkDate = QStringLiteral("2024-06-30");
    // TOVANEL_BENCH_HOLD_MS: how long a read holds the file at least before
    // it gives way to a waiting save (db::Connection::setGiveWayAfterMs), to
    // measure what another hold would give; unset, the program's own.
    if (const int hold = qEnvironmentVariableIntValue("TOVANEL_BENCH_HOLD_MS"); hold > 0) {
        db::Connection::setGiveWayAfterMs(hold);
        out << "A read gives way after holding the file at least " << hold << " ms (TOVANEL_BENCH_HOLD_MS)\n" << Qt::flush;
    }
    // TOVANEL_BENCH_PAGE_CHECK=0: every cached page goes after another
    // copy's save, as the engine does by itself (db::setPageChecks), to
    // measure what the checks save.
    if (qEnvironmentVariable("TOVANEL_BENCH_PAGE_CHECK") == QLatin1String("0")) {
        db::setPageChecks(false);
        out << "Cached pages are let go after another copy's save (TOVANEL_BENCH_PAGE_CHECK=0)\n" << Qt::flush;
    }
    const QStringList only = qEnvironmentVariable("TOVANEL_BENCH_ONLY").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (only.isEmpty() || only.contains(QStringLiteral("saves"))) {
        out << QStringLiteral("myRetNum (UCG):                    %1 ms\n").arg(bench::meanMs(1000, [&] { ledger::myRetNum(dmod.ADOConnection1, QStringLiteral("UCG"), QStringLiteral("CG")); }), 0, 'f', 3);
        {
            db::Transaction tx(c);
            // A material from the file (none in a file without materials:
            // the row is made for a key of none, and rolled back).
            const qint64 m = f.materials.isEmpty() ? 0 : f.materials.at(qMin<qsizetype>(17, f.materials.size() - 1));
            out << QStringLiteral("stock move + log row:              %1 ms\n")
                       .arg(bench::meanMs(1000, [&] {
                                ledger::mySaveKC_CL(dmod.ADOConnection1, QStringLiteral("材料仓库"), m, 1);
                                ledger::SCL_List(dmod.ADOConnection1, QStringLiteral("材料采购单"), QStringLiteral("CG"), QStringLiteral("材料仓库"), m, 1, 0, 1);
                            }), 0, 'f', 3);
        }   // rolled back
        // 99-line purchases, sales and productions through the same code path
        // as the entry form's save, against the same statements bare; the
        // purchase also against the same rows on a minimal schema of the
        // same size; order modify.
        {
            bench::MinimalDatabase minimal(c, folder, reg::Doc::CG, out);
            bench::benchSave(c, reg::Doc::CG, [&] { return bench::makeDocument(f, rng, reg::Doc::CG, 99); },
                             QStringLiteral("99-line purchase save (committed):"), out, &minimal);
        }
        benchSalesSave(c, f, rng, out);
        benchProductionSave(c, f, rng, out);
    }
    if (qEnvironmentVariableIsSet("TOVANEL_BENCH_SAVE_ONLY"))
        return 0;

    const std::pair<const char *, std::function<void()>> sections[] = {
        {"completion", [&] { benchCompletion(c, f, out); }},
        {"lists", [&] { benchLists(c, out); }},
        {"filtered", [&] { benchFilteredLists(c, out); }},
        {"itemlogs", [&] { benchItemLogs(c, out); }},
        {"saleslists", [&] { benchSalesLists(c, out); }},
        {"reports", [&] { benchReports(c, out); }},
        {"statistics", [&] { benchStatistics(c, out); }},
        {"statsaves", [&] { benchStatisticsWhileSaving(c, out); }},
        {"periodreports", [&] { benchPeriodReports(c, out); }},
        {"imports", [&] { benchImports(c, out); }},
        {"stocklists", [&] { benchStockLists(c, out); }},
        // Every operation of the flow logs, the opening of each window of
        // the menu and every grouping of the statistics windows, each beside
        // a copy saving back to back; a few rows found through many groups
        // beside one and three such copies.
        {"operations", [&] { benchLogOperations(c, out); }},
        {"windows", [&] { benchWindows(c, out); }},
        {"groupings", [&] { benchGroupings(c, out); }},
        {"fewrows", [&] { benchFewRows(c, out); }},
        // Every line list by an item's code and by names that find 1, 200,
        // 201 and every item, alone and beside one and three saving copies.
        {"itemlines", [&] { benchItemLines(c, out); }},
        // The saves on the file copied and just converted to this layout.
        {"converted", [&] { benchConverted(c, f, out); }},
    };
    // The statistics section times the 统计 while another copy saves too;
    // statsaves is that part alone, when asked by name.
    // A section a read or save of which is refused (a file held past its
    // wait) says so and the next one runs: one refusal does not cost the
    // figures of the sections after it.
    int failed = 0;
    Boxes boxes;
    ui::setMessageSink(&boxes);
    for (const auto &[name, run] : sections)
        if (only.contains(QLatin1String(name)) || (only.isEmpty() && qstrcmp(name, "statsaves") != 0)) {
            boxes.shownSince.clear();
            bench::forgetGivenUp();
            try {
                run();
            } catch (const db::Error &e) {
                ++failed;
                out << QStringLiteral("Section %1 ended by an error: %2 (%3)%4 [SLOW: section %1 failed]\n")
                           .arg(QLatin1String(name), shell::errorText(e), e.details().simplified(),
                                bench::lastGivenUpText().isEmpty() ? QString()
                                                                   : QStringLiteral("; ") + bench::lastGivenUpText())
                    << Qt::flush;
            }
            if (!boxes.shownSince.isEmpty()) {
                ++failed;
                out << QStringLiteral("Section %1 showed %2 boxes: %3 [SLOW: section %1 showed boxes]\n")
                           .arg(QLatin1String(name))
                           .arg(boxes.shownSince.size())
                           .arg(boxes.shownSince.join(QStringLiteral(" / ")))
                    << Qt::flush;
            }
        }
    ui::setMessageSink(nullptr);
    return failed ? 1 : 0;
}
