#include "bench/fewrows.h"

#include "bench/coldread.h"
#include "bench/concurrentsave.h"
#include "bench/limits.h"
#include "bench/listrun.h"
#include "bench/timing.h"
#include "documents/detail/linedetail.h"
#include "documents/detail/stockdetail.h"
#include "lists/listcursor.h"
#include "lists/listquery.h"
#include "platform/db.h"
#include "shell/datamodule/runvalues.h"
#include "shell/dbmessages.h"
#include "shell/schema/registry.h"

#include <sqlcipher/sqlite3.h>

#include <QElapsedTimer>
#include <QHash>
#include <QTextStream>
#include <QVector>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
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

// One 查询: as a copy's first read (`cold`), or on `conn` itself with the
// pages it cached before.
Run readOnce(db::Connection &conn, const lists::ListDesc &d, const lists::Where &where, qint64 endAfterMs,
             bool cold = true)
{
    Run r;
    const auto read = [&](db::Connection &c) {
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
    };
    if (cold) {
        const bench::ColdRead read1 = bench::coldRead(conn, read);
        r.ms = read1.ms;
        r.pages = read1.pages;
        r.parts = read1.statements;
        return r;
    }
    conn.setWorkWatch([&r](const QString &, const db::Connection::Work &work) {
        r.pages += work.pages;
        ++r.parts;
    });
    QElapsedTimer t;
    t.start();
    read(conn);
    r.ms = bench::ms(t);
    conn.setWorkWatch({});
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
    return QStringLiteral("%1 ms, %2 stops, %3 pages").arg(r.ms, 0, 'f', 0).arg(r.stops).arg(r.pages);
}

// A window's 查询 and what it is.
// Each run beside the saving copies judged: its stops against their limit,
// ended without an error, and its rows and totals against the read alone.
struct RunsJudged {
    QVector<double> times;
    QStringList texts, stopLimits;
    bool asAlone = true;
    int compared = 0;
};

RunsJudged judgeRuns(const QVector<Run> &runs, const Run &alone, qint64 endAfterMs, bench::Verdict &verdict)
{
    RunsJudged j;
    for (int i = 0; i < runs.size(); ++i) {
        const Run &r = runs.at(i);
        j.times << r.ms;
        j.texts << runText(r, endAfterMs);
        j.stopLimits << QString::number(r.stopLimit());
        verdict.count(QStringLiteral("run %1 stops").arg(i + 1), qint64(r.stops), r.stopLimit());
        if (!r.ended)
            verdict.holds(false, QStringLiteral("run %1 did not end").arg(i + 1));
        else if (!r.error.isEmpty())
            verdict.holds(false, QStringLiteral("run %1 failed").arg(i + 1));
        else {
            j.asAlone = j.asAlone && r.rows == alone.rows && r.totals == alone.totals;
            ++j.compared;
        }
    }
    return j;
}

struct Case {
    QString window, filter;
    lists::ListDesc d;
    lists::Where where;
};

// A case's read alone `kRuns` times (a copy's first read each, or with its
// pages cached), each ended after `endAfterMs`: the runs and their times,
// or nothing once a run did not end (its line printed, marked SLOW).
struct AloneRuns {
    QVector<Run> runs;
    QVector<double> ms;
    double median = 0;
};

std::optional<AloneRuns> readAlone(db::Connection &conn, QTextStream &out, const Case &k, qint64 endAfterMs, bool cold)
{
    AloneRuns alone;
    for (int i = 0; i < kRuns; ++i) {
        alone.runs << readOnce(conn, k.d, k.where, endAfterMs, cold);
        alone.ms << alone.runs.last().ms;
        if (!alone.runs.last().done()) {
            out << QStringLiteral("%1 查询 %2 alone: %3 [SLOW: alone did not end]\n")
                       .arg(k.window, k.filter, runText(alone.runs.last(), endAfterMs))
                << Qt::flush;
            return std::nullopt;
        }
    }
    alone.median = bench::median(alone.ms);
    return alone;
}

void benchCase(db::Connection &conn, QTextStream &out, const Case &k)
{
    const std::optional<AloneRuns> alone = readAlone(conn, out, k, kEndAfterMs, true);
    if (!alone)
        return;
    const QVector<double> &aloneMs = alone->ms;
    const Run &a = alone->runs.first();
    const double aloneMedian = alone->median;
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
        const auto [times, texts, stopLimits, asAlone, compared] = judgeRuns(runs, a, endAfter, verdict);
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

namespace {

// Names the bench gives items for the line lists by a name: a mark typed
// in the name box finds just the items that carry it.
const QString kOneMark = QStringLiteral("丙");
const QString kTwoHundredMark = QStringLiteral("甲乙");   // 200 items
const QString kTwoHundredOneMark = QStringLiteral("甲");  // those and one more
constexpr int kMarked = 200;

// The marks on the items of `table` (UCL, USP) for the section's run: 201
// live items spread over their IDs carry a mark, the last of them the
// shorter one only, and one item more the mark of one; their names as they
// were come back when the section ends (each change a save of its own).
class Marks {
public:
    Marks(db::Connection &conn, const QString &table) : m_conn(conn), m_table(table)
    {
        QVector<std::pair<qint64, QString>> items;
        conn.eachRow(QStringLiteral("SELECT ID, theName, theNum FROM %1 WHERE theDel = '否' ORDER BY ID").arg(table), {},
                     [&](const db::Row &r) {
                         items.append({r.integer(0), QString::fromUtf8(r.utf8(1))});
                         m_codes.insert(r.integer(0), QString::fromUtf8(r.utf8(2)));
                     });
        if (items.size() < kMarked + 2)
            return;
        const qsizetype step = items.size() / (kMarked + 2);
        db::Transaction tx(conn);
        for (int i = 0; i <= kMarked + 1; ++i) {
            const auto &[id, name] = items.at(i * step + step / 2);
            const QString mark = i < kMarked ? kTwoHundredMark : i == kMarked ? kTwoHundredOneMark : kOneMark;
            conn.exec(QStringLiteral("UPDATE %1 SET theName = ? WHERE ID = ?").arg(table), {name + mark, id});
            m_names.append({id, name});
            if (i == kMarked + 1) {
                m_one = name + mark;
                m_oneCode = m_codes.value(id);
            }
        }
        tx.commit();
    }
    ~Marks()
    {
        if (m_names.isEmpty())
            return;
        try {
            db::Transaction tx(m_conn);
            for (const auto &[id, name] : m_names)
                m_conn.exec(QStringLiteral("UPDATE %1 SET theName = ? WHERE ID = ?").arg(m_table), {name, id});
            tx.commit();
        } catch (const db::Error &) {
            // The names stay marked: the file is the bench's own copy.
        }
    }
    Marks(const Marks &) = delete;
    Marks &operator=(const Marks &) = delete;
    bool made() const { return !m_names.isEmpty(); }
    QString one() const { return m_one; }          // the whole name of the one item
    QString oneCode() const { return m_oneCode; }  // its code

private:
    db::Connection &m_conn;
    QString m_table;
    QVector<std::pair<qint64, QString>> m_names;
    QHash<qint64, QString> m_codes;
    QString m_one, m_oneCode;
};

// A line list read alone three times (the pages it read cached, as for a
// clerk who ran it before), then beside one and beside three copies saving
// back to back: beside one within twice its time alone (a quarter second
// more for a short read, bench::besideLimitMs), beside three with its time
// printed; every run beside the copies with the rows and totals of the
// read alone, and no more stops than its rows and parts.
void benchItemLineCase(db::Connection &conn, QTextStream &out, const Case &k)
{
    // Alone a read of every item's lines may take many seconds: it is ended
    // only after a minute.
    constexpr qint64 kAloneEndAfterMs = 60000;
    readOnce(conn, k.d, k.where, kAloneEndAfterMs, false);   // its pages in the cache
    const std::optional<AloneRuns> alone = readAlone(conn, out, k, kAloneEndAfterMs, false);
    if (!alone)
        return;
    const QVector<double> &aloneMs = alone->ms;
    const Run &a = alone->runs.first();
    const double aloneMedian = alone->median;
    const qint64 endAfter = qMax(kEndAfterMs, qint64(4 * bench::besideLimitMs(aloneMedian)));
    // A long read beside the copies is run fewer times: each run is long.
    const int runs = aloneMedian > 2000 ? 1 : kRuns;
    out << QStringLiteral("%1 查询 %2: %3 rows, %4 reads, %5 pages; alone %6 ms (runs %7 ms), totals %8\n")
               .arg(k.window, k.filter)
               .arg(a.rows)
               .arg(a.parts)
               .arg(a.pages)
               .arg(aloneMedian, 0, 'f', 1)
               .arg(bench::runsText(aloneMs))
               .arg(a.totals.join(QStringLiteral(", ")))
        << Qt::flush;
    for (const int copies : {1, 3}) {
        QVector<Run> done;
        const bench::BesideSaver b = bench::runBesideSavers(rt.theAppPath, copies, runs, [&] {
            done << readOnce(conn, k.d, k.where, endAfter, false);
            return done.last().done();
        });
        bench::Verdict verdict;
        const auto [times, texts, stopLimits, asAlone, compared] = judgeRuns(done, a, endAfter, verdict);
        const double median = bench::median(times);
        if (copies == 1)
            verdict.beside(QStringLiteral("time"), median, aloneMedian);
        verdict.holds(asAlone, QStringLiteral("rows or totals differ from alone")).saves(b.saves.waited, b.saves.allOk);
        out << QStringLiteral("  beside %1 saving %2: %3 ms (%4%5); rows and totals %6; runs: %7; their saves %8%9\n")
                   .arg(copies)
                   .arg(copies == 1 ? QStringLiteral("copy") : QStringLiteral("copies"))
                   .arg(median, 0, 'f', 1)
                   .arg(bench::ratioText(median / qMax(aloneMedian, 1.0)))
                   .arg(copies == 1 ? QStringLiteral(", ") + bench::besideLimitText(aloneMedian) : QString())
                   .arg(!compared  ? QStringLiteral("not compared (no run ended)")
                        : asAlone ? QStringLiteral("as alone")
                                  : QStringLiteral("NOT as alone"))
                   .arg(texts.join(QStringLiteral("; ")))
                   .arg(bench::waitedText(b.saves.waited) + (b.saves.allOk ? QString() : QStringLiteral(", SOME REFUSED")))
                   .arg(verdict.mark())
            << Qt::flush;
    }
}

} // namespace

void benchItemLines(db::Connection &conn, QTextStream &out)
{
    out << QStringLiteral("Line lists by item, alone and beside copies saving back to back (limits: beside one copy %1 "
                          "x alone, %2 ms more under %2 ms; rows and totals as alone; stops rows + parts; a run beside "
                          "the copies ended by the bench after %3 s or four times its limit, alone after a minute):\n")
               .arg(bench::kBesideTimesAlone, 0, 'f', 0)
               .arg(bench::kBesideShortMs, 0, 'f', 0)
               .arg(kEndAfterMs / 1000)
        << Qt::flush;
    // The saving copies save purchases of a material no name or code below
    // finds (bench/concurrentsave.h): what they add is in none of the lists.
    bench::ensureSaverMaterial(conn);
    const Marks materials(conn, QStringLiteral("UCL")), products(conn, QStringLiteral("USP"));
    // Only the windows named in TOVANEL_BENCH_LINE_LISTS (TfrmCG_MX,...), when set.
    const QStringList only =
        qEnvironmentVariable("TOVANEL_BENCH_LINE_LISTS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    QVector<std::pair<QString, lists::ListDesc>> windows;
    for (reg::Doc doc : {reg::Doc::CG, reg::Doc::CT, reg::Doc::SCG, reg::Doc::SCT, reg::Doc::XS, reg::Doc::XT,
                         reg::Doc::CXS, reg::Doc::CXT, reg::Doc::DD, reg::Doc::CDD})
        windows.append({QStringLiteral("Tfrm%1_MX").arg(QLatin1String(reg::get(doc).code)), detail::partnerDetail(doc)});
    for (const detail::StockDetailMember &m : detail::stockDetailMembers())
        windows.append({QString::fromLatin1(m.cls), detail::lineDetail(m)});
    for (const auto &[window, d] : windows) {
        if (!only.isEmpty() && !only.contains(window))
            continue;
        QString side;
        for (const lists::Filter &f : d.filters)
            if (f.caption == QStringLiteral("材料编号") || f.caption == QStringLiteral("商品编号"))
                side = f.caption.left(2);
        if (side.isEmpty())
            continue;
        const Marks &marks = side == QStringLiteral("材料") ? materials : products;
        if (!marks.made()) {
            out << QStringLiteral("%1: too few items to mark\n").arg(window) << Qt::flush;
            continue;
        }
        const QString code = side + QStringLiteral("编号"), name = side + QStringLiteral("名称");
        const std::pair<QString, QString> cases[] = {
            {code, marks.oneCode()},
            {name, marks.one()},
            {name, kTwoHundredMark},
            {name, kTwoHundredOneMark},
            {name, side},
        };
        const QString finds[] = {QStringLiteral("1 item"), QStringLiteral("1 item"), QStringLiteral("200 items"),
                                 QStringLiteral("201 items"), QStringLiteral("every item")};
        for (int i = 0; i < 5; ++i)
            benchItemLineCase(conn, out,
                              {window, QStringLiteral("%1 %2 (%3)").arg(cases[i].first, cases[i].second, finds[i]), d,
                               bench::ticked(d, cases[i].first, cases[i].second)});
    }
}
