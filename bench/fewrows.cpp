#include "bench/fewrows.h"

#include "bench/coldread.h"
#include "bench/concurrentsave.h"
#include "bench/limits.h"
#include "bench/listrun.h"
#include "bench/timing.h"
#include "documents/detail/linedetail.h"
#include "lists/listcursor.h"
#include "lists/listquery.h"
#include "platform/db.h"
#include "shell/datamodule/runvalues.h"
#include "shell/dbmessages.h"
#include "shell/schema/registry.h"

#include <sqlcipher/sqlite3.h>

#include <QTextStream>
#include <QVector>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A read beside copies saving back to back takes turns with their saves:
// each time it gives way it waits for a save of each copy and reads its
// pages again (their commits made them stale), so it takes longer than
// alone, but a few times that at most: with a stop every twentieth of a
// second and saves of a few milliseconds, about twice alone beside three
// copies.
constexpr double kTimesAlone = 4;
// Before its first row a read beside the copies waits for the saves queued
// before it, one of each copy: under this, alone, those waits and not the
// read are what a ratio would measure.
constexpr double kAloneFloorMs = 50;
// A run that has not ended after this long (or twice its time limit, when
// that is longer) is over its limits whatever it would do next: the bench
// ends it, so that a read that never ends is reported, not waited for.
constexpr qint64 kEndAfterMs = 10000;
constexpr int kRuns = 3;

// Ends a read that runs past `limitMs`: from then on the engine of `handle`
// is interrupted again and again (sqlite3_interrupt, which another thread
// may call while a statement of the connection runs), until the read has
// ended, so that the statement it runs or starts next fails and the read
// ends with its error. Stopped (joined) before the connection closes.
class Watchdog {
public:
    Watchdog(sqlite3 *handle, qint64 limitMs)
        : m_thread([this, handle, limitMs] {
              std::unique_lock lock(m_mutex);
              if (m_stopped.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return m_done; }))
                  return;
              m_fired = true;
              while (!m_done) {
                  sqlite3_interrupt(handle);
                  m_stopped.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_done; });
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_stopped.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;
    bool fired() const { return m_fired; }

private:
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_done = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;   // last: starts once the members above are made
};

// One 查询 as a copy's first read.
struct Run {
    double ms = 0;
    qint64 pages = 0;
    int parts = 0;         // the reads it ran
    quint64 stops = 0;     // the times it gave way to a save
    qint64 handed = 0;     // rows its reads handed on
    qint64 rows = 0;       // the 查询's rows, when it ended
    QStringList totals;
    bool ended = true;     // false: the bench ended it
    QString error;         // the error it ended with
    bool done() const { return ended && error.isEmpty(); }
    qint64 stopLimit() const { return (done() ? rows : handed) + parts; }
};

Run readOnce(db::Connection &conn, const lists::ListDesc &d, const lists::Where &where, qint64 endAfterMs)
{
    Run r;
    const bench::ColdRead cold = bench::coldRead(conn, [&](db::Connection &c) {
        const quint64 before = c.gaveWay();
        c.setRowWatch([&r](qint64) { ++r.handed; });
        {
            const Watchdog dog(c.handle(), endAfterMs);
            try {
                lists::ListCursor rows;
                rows.setList(c, d.list, where, d.totals);
                r.rows = rows.count();
                for (const QVariant &t : rows.totals())
                    r.totals << lists::totalText(t);
            } catch (const db::Error &e) {
                r.error = shell::errorText(e);
                r.ended = !dog.fired();
            }
        }
        c.setRowWatch({});
        r.stops = c.gaveWay() - before;
    });
    r.ms = cold.ms;
    r.pages = cold.pages;
    r.parts = cold.statements;
    return r;
}

QString runText(const Run &r, qint64 endAfterMs)
{
    if (!r.ended)
        return QStringLiteral("did not end within %1 s (%2 stops, %3 rows handed on)")
            .arg(double(endAfterMs) / 1000, 0, 'f', 0)
            .arg(r.stops)
            .arg(r.handed);
    if (!r.error.isEmpty())
        return QStringLiteral("failed after %1 ms (%2 stops): %3").arg(r.ms, 0, 'f', 0).arg(r.stops).arg(r.error);
    return QStringLiteral("%1 ms, %2 stops").arg(r.ms, 0, 'f', 0).arg(r.stops);
}

// A window's 查询 and what it is.
struct Case {
    QString window, filter;
    lists::ListDesc d;
    lists::Where where;
};

void benchCase(db::Connection &conn, QTextStream &out, const Case &k)
{
    QVector<Run> alone;
    QVector<double> aloneMs;
    for (int i = 0; i < kRuns; ++i) {
        alone << readOnce(conn, k.d, k.where, kEndAfterMs);
        aloneMs << alone.last().ms;
        if (!alone.last().done()) {
            out << QStringLiteral("%1 查询 %2 alone: %3 [SLOW: alone did not end]\n")
                       .arg(k.window, k.filter, runText(alone.last(), kEndAfterMs))
                << Qt::flush;
            return;
        }
    }
    const Run &a = alone.first();
    const double aloneMedian = bench::median(aloneMs);
    const double limitMs = kTimesAlone * qMax(aloneMedian, kAloneFloorMs);
    const qint64 endAfter = qMax(kEndAfterMs, qint64(2 * limitMs));
    out << QStringLiteral("%1 查询 %2: %3 rows, %4 reads, %5 pages; alone %6 ms cold (runs %7 ms)\n")
               .arg(k.window, k.filter)
               .arg(a.rows)
               .arg(a.parts)
               .arg(a.pages)
               .arg(aloneMedian, 0, 'f', 1)
               .arg(bench::runsText(aloneMs))
        << Qt::flush;
    for (const int copies : {1, 3}) {
        QVector<Run> runs;
        const bench::BesideSaver b = bench::runBesideSavers(rt.theAppPath, copies, kRuns, [&] {
            runs << readOnce(conn, k.d, k.where, endAfter);
            return runs.last().done();
        });
        bench::Verdict verdict;
        QVector<double> times;
        QStringList texts, stopLimits;
        bool asAlone = true;
        int compared = 0;
        for (int i = 0; i < runs.size(); ++i) {
            const Run &r = runs.at(i);
            times << r.ms;
            texts << runText(r, endAfter);
            stopLimits << QString::number(r.stopLimit());
            verdict.count(QStringLiteral("run %1 stops").arg(i + 1), qint64(r.stops), r.stopLimit());
            if (!r.ended)
                verdict.holds(false, QStringLiteral("run %1 did not end").arg(i + 1));
            else if (!r.error.isEmpty())
                verdict.holds(false, QStringLiteral("run %1 failed").arg(i + 1));
            else {
                asAlone = asAlone && r.rows == a.rows && r.totals == a.totals;
                ++compared;
            }
        }
        const double median = bench::median(times);
        const double ratio = median / qMax(aloneMedian, kAloneFloorMs);
        verdict.ratio(QStringLiteral("time"), ratio, kTimesAlone)
            .holds(asAlone, QStringLiteral("rows or totals differ from alone"))
            .saves(b.saves.waited, b.saves.allOk);
        out << QStringLiteral("  beside %1 saving %2: %3 ms (%4, limit %5); rows and totals %7; runs: %8 (stops "
                              "limit rows + parts: %6); their saves %9%10\n")
                   .arg(copies)
                   .arg(copies == 1 ? QStringLiteral("copy") : QStringLiteral("copies"))
                   .arg(median, 0, 'f', 1)
                   .arg(bench::ratioText(ratio), bench::ratioText(kTimesAlone))
                   .arg(stopLimits.join(QStringLiteral(", ")))
                   .arg(!compared  ? QStringLiteral("not compared (no run ended)")
                        : asAlone ? QStringLiteral("as alone")
                                  : QStringLiteral("NOT as alone"))
                   .arg(texts.join(QStringLiteral("; ")))
                   .arg(bench::waitedText(b.saves.waited) + (b.saves.allOk ? QString() : QStringLiteral(", SOME REFUSED")))
                   .arg(verdict.mark())
            << Qt::flush;
    }
}

// The item of `type`'s line details with the fewest lines (`median`: of
// the median count) among the live items with lines: its code and lines.
std::pair<QString, qint64> itemOf(db::Connection &conn, const reg::DocType &type, bool median)
{
    const QString items = type.itemSide == reg::Side::Material ? QStringLiteral("UCL") : QStringLiteral("USP");
    const QString lines = QString::fromLatin1(type.lines[0]);
    QVector<std::pair<QString, qint64>> found;
    conn.eachRow(QStringLiteral("SELECT %1.theNum, COUNT(*) AS n FROM %2 INNER JOIN %1 ON %1.ID = %2.theID "
                                "WHERE %1.theDel = '否' GROUP BY %2.theID ORDER BY n, %2.theID")
                     .arg(items, lines),
                 {}, [&](const db::Row &r) { found.append({QString::fromUtf8(r.utf8(0)), r.value(1).toLongLong()}); });
    if (found.isEmpty())
        return {};
    return found.at(median ? found.size() / 2 : 0);
}

} // namespace

void benchFewRows(db::Connection &conn, QTextStream &out)
{
    out << QStringLiteral("Few rows through many groups, alone and beside copies saving back to back (limits: time "
                          "%1 alone, counted as at least %2 ms; stops rows + parts; rows and totals as alone; a run "
                          "ended by the bench after %3 s):\n")
               .arg(bench::ratioText(kTimesAlone))
               .arg(kAloneFloorMs, 0, 'f', 0)
               .arg(kEndAfterMs / 1000)
        << Qt::flush;
    struct Chosen {
        reg::Doc doc;
        const char *window, *box;
        bool median;
    };
    const Chosen chosen[] = {
        {reg::Doc::CG, "TfrmCG_MX", "材料编号", false},
        {reg::Doc::CG, "TfrmCG_MX", "材料编号", true},
        {reg::Doc::XS, "TfrmXS_MX", "商品编号", true},
    };
    for (const Chosen &c : chosen) {
        const QString box = QString::fromUtf8(c.box);
        const auto [code, lines] = itemOf(conn, reg::get(c.doc), c.median);
        if (code.isEmpty()) {
            out << QStringLiteral("%1 查询 %2: no item with lines\n").arg(QLatin1String(c.window), box) << Qt::flush;
            continue;
        }
        const lists::ListDesc d = detail::partnerDetail(c.doc);
        benchCase(conn, out,
                  {QString::fromLatin1(c.window),
                   QStringLiteral("%1 %2 (%3 lines: %4)")
                       .arg(box, code, c.median ? QStringLiteral("the median") : QStringLiteral("the fewest"))
                       .arg(lines),
                   d, bench::ticked(d, box, code)});
    }
}
