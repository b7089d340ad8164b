#include "bench/saleslists.h"

#include "bench/limits.h"
#include "bench/listrun.h"
#include "bench/timing.h"

#include "documents/detail/linedetail.h"
#include "documents/manage/actions.h"
#include "documents/manage/tradelists.h"
#include "lists/listwindow.h"
#include "platform/db.h"
#include "platform/msgbox.h"

#include "bench/concurrentsave.h"
#include "lists/export.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>
#include <optional>

namespace {

// The least lines of the detail list; TOVANEL_BENCH_DETAIL_LINES asks for
// more (ten times the lines, say).
int detailLines()
{
    const int asked = qEnvironmentVariableIntValue("TOVANEL_BENCH_DETAIL_LINES");
    return asked > 0 ? asked : 250000;
}

using bench::memoryMB;
using bench::ms;
using bench::threadMs;

std::unique_ptr<lists::ListWindow> window(lists::ListDesc desc)
{
    return std::unique_ptr<lists::ListWindow>(manage::newListWindow(std::move(desc), nullptr));
}

int scalar(db::Connection &conn, const QString &sql)
{
    return bench::scalar(conn, sql).toInt();
}

// "查询" of 商品销售管理, repeated: header list, totals and the first lines.
void timeManage(QTextStream &out, const QString &label, bool month)
{
    auto w = window(manage::tradeManage(reg::Doc::XS));
    w->panel()->checkBox(1)->setChecked(month);
    w->BitBtn1Click();   // warm the cache
    const int repeat = 10;
    const double cpu = threadMs();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < repeat; ++i)
        w->BitBtn1Click();
    out << QStringLiteral("TfrmXS_M %1 (%2 rows) + totals + lines: %3 ms (processor %4 ms)\n")
               .arg(label)
               .arg(w->recordCount())
               .arg(ms(t) / repeat, 0, 'f', 2)
               .arg((threadMs() - cpu) / repeat, 0, 'f', 2)
        << Qt::flush;
}

// The export of the unfiltered detail list sorted by 金额, alone, then while
// another copy saves a small document again and again.
//
// The README states no time for an export. It reads every row again in the
// grid's order, a block at a time by their keys (spread over the file once
// sorted), writes each cell into the workbook and packs it: on the bench's
// machine alone about 3 s a hundred thousand lines on the file of 200,000
// documents (11.5 s for 374,000 sorted lines, a workbook of 28 MB), 3.4 s
// on the file of 700,000 (44 s for 1,285,000, their rows spread over a
// larger file); the limit alone is a little above that. Beside a copy
// saving back to back it takes at most twice its time alone, as every read
// (bench::besideLimitMs). An export that wrote no workbook is over its
// limits whatever its time.
constexpr double kExportMsPer100kLines = 4000;
void timeSortedExport(QTextStream &out)
{
    auto w = window(detail::partnerDetail(reg::Doc::XS));
    w->BitBtn1Click();
    if (w->recordCount() == 0) {
        out << "export of the sorted lines: no lines\n" << Qt::flush;
        return;
    }
    // A list longer than a sheet holds is told before a row is read, and
    // nothing is written.
    if (const qint64 rows = lists::sheetRows(lists::sheetOf(w->desc(), *w->headerModel(), {}));
        rows > lists::kSheetRows) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sorted.xlsx"));
        class Told : public ui::MessageSink {
        public:
            QString text;
            void shown(const ui::Box &box) override { text = box.text; }
            bool answer(const ui::Box &, bool defaultYes) override { return defaultYes; }
        } box;
        ui::MessageSink *const was = ui::setMessageSink(&box);
        const bool refused = w->myExcel(path) == lists::ExportResult::Failed;
        ui::setMessageSink(was);
        const bool told = refused && box.text.startsWith(lists::kTooManyRows.left(2)) && !QFileInfo::exists(path);
        out << QStringLiteral("export of %1 sorted lines: more than a sheet holds (%2 rows with the titles and 合计), "
                              "%3%4\n")
                   .arg(w->recordCount())
                   .arg(rows)
                   .arg(told ? QStringLiteral("told before a row was read, no file written")
                             : QStringLiteral("not told"))
                   .arg(bench::Verdict().holds(told, QStringLiteral("not told")).mark())
            << Qt::flush;
        return;
    }
    w->DBGrid1TitleClick(w->headerModel()->columnIndex(QStringLiteral("theMoney")));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sorted.xlsx"));
    // Its time, and the pages its reads took from the file (each taken
    // again after a save of the other copy has made them stale).
    qint64 pages = 0;
    auto exportMs = [&] {
        db::Connection &c = frmDM->ADOConnection1;
        pages = 0;
        c.setWorkWatch([&](const QString &, const db::Connection::Work &work) { pages += work.pages; });
        QElapsedTimer t;
        t.start();
        QFile::remove(path);
        const bool written = w->myExcel(path) == lists::ExportResult::Written && QFileInfo(path).size() > 0;
        const double took = ms(t);
        c.setWorkWatch({});
        return std::pair{took, written};
    };
    // Alone first, then while the other copy saves.
    const auto [alone, writtenAlone] = exportMs();
    const qint64 pagesAlone = pages;
    // 取消 half way: how long the export takes to return once cancelled
    // (the workbook begun is dropped; the file stays as it was).
    class CancelHalf : public lists::SheetProgress {
    public:
        qint64 half = 0;
        QElapsedTimer since;
        void row(qint64 written) override
        {
            if (written < half)
                return;
            since.start();
            throw lists::ExportCancelled();
        }
    } cancel;
    cancel.half = w->recordCount() / 2;
    try {
        lists::writeSheet(path, lists::sheetOf(w->desc(), *w->headerModel(), w->headerModel()->totals()), nullptr,
                          &cancel);
    } catch (const lists::ExportCancelled &) {
    }
    const double cancelled = ms(cancel.since);
    bench::ConcurrentSaver saver(rt.theAppPath);
    const qint64 from = QDateTime::currentMSecsSinceEpoch();
    const auto [took, writtenBeside] = exportMs();
    const bench::ConcurrentSaver::During d =
        bench::ConcurrentSaver::during(saver.stop(), from, QDateTime::currentMSecsSinceEpoch());
    const double lines100k = double(w->recordCount()) / 100000;
    const double aloneLimit = kExportMsPer100kLines * lines100k;
    out << QStringLiteral("export of %1 sorted lines: %2 ms%7 (%3), %6 pages; a concurrent save %4%5\n")
               .arg(w->recordCount())
               .arg(took, 0, 'f', 0)
               .arg(bench::besideLimitText(alone))
               .arg(bench::waitedText(d.waited))
               .arg(bench::Verdict()
                        .holds(writtenAlone, QStringLiteral("alone not written"))
                        .holds(writtenBeside, QStringLiteral("beside not written"))
                        .ms(QStringLiteral("alone"), alone, aloneLimit, 0)
                        .beside(QStringLiteral("beside"), took, alone)
                        .saves(d.waited, d.allOk)
                        .mark())
               .arg(pages)
               .arg(writtenBeside ? QString() : QStringLiteral(", NOT WRITTEN"))
        << QStringLiteral("  TfrmXS_MX by 金额, %1 KB; alone %2 ms%9 (limit %3 ms), %8 pages; %4 saves by the other copy during it%5, "
                          "each %6 ms (median), at most %7 ms with its own work\n")
               .arg(QFileInfo(path).size() / 1024)
               .arg(alone, 0, 'f', 0)
               .arg(aloneLimit, 0, 'f', 0)
               .arg(d.saves)
               .arg(d.allOk ? QString() : QStringLiteral(" (some refused)"))
               .arg(d.median)
               .arg(d.longest)
               .arg(pagesAlone)
               .arg(writtenAlone ? QString() : QStringLiteral(", NOT WRITTEN"))
        << QStringLiteral("  取消 after %1 rows: the export returned %2 ms later, the file as it was\n")
               .arg(cancel.half)
               .arg(cancelled, 0, 'f', 0)
        << Qt::flush;
}

// "查询" of the unfiltered detail list while another copy saves a small
// document again and again: the keys are read in parts of documents, each
// a short read, so a save waits for one part at most.
void timeQueryWhileSaving(QTextStream &out)
{
    auto w = window(detail::partnerDetail(reg::Doc::XS));
    const bench::WhileSaving s = bench::whileSaving(3, [&] { w->BitBtn1Click(); });
    bench::printWhileSaving(out, QStringLiteral("TfrmXS_MX 查询"), s,
                            QStringLiteral("%1 lines, %2")
                                .arg(w->recordCount())
                                .arg(w->totalTexts().mid(1, 2).join(QStringLiteral(", "))));
}

} // namespace

void benchSalesLists(db::Connection &conn, QTextStream &out)
{
    timeManage(out, QStringLiteral("as opened, every sale"), false);
    timeManage(out, QStringLiteral("default month"), true);

    // The detail list over at least 250,000 lines of live sales. A smaller
    // database gets its own lines copied again for the run, rolled back after.
    std::optional<db::Transaction> tx;
    const QString live = QStringLiteral("SELECT COUNT(*) FROM UXS_List INNER JOIN UXS ON UXS_List.theNum = UXS.theNum "
                                        "WHERE UXS.theDel = '否'");
    const int kDetailLines = detailLines();
    int lines = scalar(conn, live);
    if (lines > 0 && lines < kDetailLines)
        tx.emplace(conn);
    while (lines > 0 && lines < kDetailLines) {
        conn.exec(QStringLiteral("INSERT INTO UXS_List (theNum, theID, thePrice, theCount, theMoney, theBH) "
                                 "SELECT UXS_List.theNum, theID, thePrice, UXS_List.theCount, UXS_List.theMoney, "
                                 "theBH + 100 FROM UXS_List INNER JOIN UXS ON UXS_List.theNum = UXS.theNum "
                                 "WHERE UXS.theDel = '否' LIMIT ?"),
                  {kDetailLines - lines});
        lines = scalar(conn, live);
    }
    {
        // "查询" shows the first rows, counted and summed over the whole
        // list; the grid reads further rows only as it scrolls. Then a
        // title sort of 商品名称 (texts in the locale's order) and of 金额,
        // each by the database over the whole list.
        auto w = window(detail::partnerDetail(reg::Doc::XS));
        // The first rows are there when the grid's model is reset with rows
        // (the window paints them then); the totals bar follows.
        QElapsedTimer clock;
        double shown = 0;
        QObject::connect(w->headerModel(), &QAbstractItemModel::modelReset, w.get(), [&] {
            if (w->headerModel()->rowCount() > 0)
                shown = ms(clock);
        });
        bench::resetPeak();
        const double before = memoryMB("VmRSS:");
        // The first run, then the best of two more: the machine may be busy.
        double first = 0, firstAll = 0, firstCpu = 0, best = 0, bestAll = 0;
        for (int run = 0; run < 3; ++run) {
            const double cpu = threadMs();
            clock.start();
            w->BitBtn1Click();
            const double took = ms(clock);
            if (run == 0) {
                first = best = shown;
                firstAll = bestAll = took;
                firstCpu = threadMs() - cpu;
            }
            best = qMin(best, shown);
            bestAll = qMin(bestAll, took);
        }
        // Scrolling: twenty blocks spread over the list, each read as the
        // grid would show it; the slowest.
        lists::GridModel *m = w->headerModel();
        double part = 0;
        for (int i = 1; i <= 20; ++i) {
            const int row = int(qint64(m->rowCount()) * i / 22);
            clock.start();
            m->data(m->index(row, 0));
            part = qMax(part, ms(clock));
        }
        // Ctrl+End on the shown grid: the last row, its block read and painted.
        w->resize(1200, 700);
        w->show();
        QCoreApplication::processEvents();
        QTableView *grid = w->headerGrid();
        grid->setFocus();
        clock.start();
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::sendEvent(grid, &end);
        grid->viewport()->repaint();
        const double toEnd = ms(clock);
        out << QStringLiteral("TfrmXS_MX Ctrl+End to row %1: %2 ms\n")
                   .arg(grid->currentIndex().row() + 1)
                   .arg(toEnd, 0, 'f', 0)
            << Qt::flush;
        auto sortMs = [&](const char *alias) {
            const int column = w->headerModel()->columnIndex(QLatin1String(alias));
            double slowest = 0;
            for (int click = 0; click < 2; ++click) {   // ascending, then descending
                QElapsedTimer t;
                t.start();
                w->DBGrid1TitleClick(column);
                slowest = qMax(slowest, ms(t));
            }
            return slowest;
        };
        const double byName = sortMs("itemName"), byMoney = sortMs("theMoney");
        const double held = memoryMB("VmRSS:") - before;
        const double peak = memoryMB("VmHWM:") - before;
        out << QStringLiteral("TfrmXS_MX unfiltered: %1 lines, first %2 ms (best %3 ms), with count and sums %4 ms "
                              "(processor %5 ms, best %6 ms), scrolling %7 ms a part, title sort 商品名称 %8 ms, 金额 %9 ms "
                              "(%10 rows read); +%11 MB held, peak +%12 MB\n")
                   .arg(w->recordCount())
                   .arg(first, 0, 'f', 0)
                   .arg(best, 0, 'f', 0)
                   .arg(firstAll, 0, 'f', 0)
                   .arg(firstCpu, 0, 'f', 0)
                   .arg(bestAll, 0, 'f', 0)
                   .arg(part, 0, 'f', 0)
                   .arg(byName, 0, 'f', 0)
                   .arg(byMoney, 0, 'f', 0)
                   .arg(w->headerModel()->heldRows())
                   .arg(held, 0, 'f', 0)
                   .arg(peak, 0, 'f', 0)
            << Qt::flush;

        // The thumb of the scroll bar dragged from the top to the bottom,
        // the grid painted at every half page on the way: what the grid
        // holds stays bounded, however long the list.
        QScrollBar *bar = grid->verticalScrollBar();
        bar->setValue(0);
        grid->viewport()->repaint();
        const double heap = bench::heapMB();
        const int stride = lists::ListCursor::kBlockRows / 2;
        int painted = 0;
        for (int v = 0;; v = qMin(bar->maximum(), v + stride)) {
            bar->setValue(v);
            grid->viewport()->repaint();
            ++painted;
            if (v == bar->maximum())
                break;
        }
        out << QStringLiteral("TfrmXS_MX after a thumb drag through every part: +%1 MB held (%2 positions painted, "
                              "%3 of %4 rows held)\n")
                   .arg(bench::heapMB() - heap, 0, 'f', 1)
                   .arg(painted)
                   .arg(w->headerModel()->heldRows())
                   .arg(w->recordCount())
            << Qt::flush;
    }
    // tx rolls back: the database is left as it was. The other copy could
    // not save while this run held the lines it copied.
    const bool copied = tx.has_value();
    tx.reset();
    if (copied) {
        out << "export of the sorted lines: not timed (lines copied for the run)\n" << Qt::flush;
    } else {
        timeQueryWhileSaving(out);
        timeSortedExport(out);
    }
}
