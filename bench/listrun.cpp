/*
 * Helpers shared by the list benches. They build the where-clause a 查询 would build with one filter
 * ticked, run a list read once or as a window refresh, print a query plan on request, read a
 * single value, and time a read alone and then beside a saving copy. Each clause comes from
 * lists::buildWhere over one FilterValue per filter, all left unticked except the one chosen.
 * whileSaving fills the BesideSaver part of its result from runBesideSaver and adds the median
 * time alone; printWhileSaving then prints and judges that result.
 */
#include "bench/listrun.h"

#include "bench/limits.h"
#include "bench/timing.h"
#include "lists/listquery.h"
#include "lists/listwindow.h"
#include "shell/datamodule/runvalues.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTextStream>

namespace bench {

lists::Where monthWhere(const lists::ListDesc &d, Month month)
{
    // Default-built values, one per filter, so every filter not touched below stays unticked.
    QVector<lists::FilterValue> v(d.filters.size());
    for (int i = 0; i < d.filters.size(); ++i) {
        const lists::Filter &f = d.filters.at(i);
        if (f.input != lists::Input::DateRange)
            continue;
        v[i].ticked = true;
        if (month == Month::Preset) {
            v[i].from = lists::defaultDate(f.dateBase, f.fromMonths, f.fromDays);
            v[i].to = lists::defaultDate(f.dateBase, f.toMonths, f.toDays);
        } else {
            // From one month before the work date up to it, whatever date base the filter itself
            // uses.
            v[i].from = lists::defaultDate(lists::DateBase::WorkDate, -1, 0);
            v[i].to = lists::defaultDate(lists::DateBase::WorkDate, 0, 0);
        }
        // Only the first date range is ticked. A list without one gets a clause with nothing
        // ticked.
        break;
    }
    return lists::buildWhere(d.filters, v);
}

lists::Where ticked(const lists::ListDesc &d, const QString &caption, const QString &text)
{
    QVector<lists::FilterValue> v(d.filters.size());
    for (int i = 0; i < d.filters.size(); ++i) {
        if (d.filters.at(i).caption != caption)
            continue;
        v[i].ticked = true;
        v[i].text = text;
        // from and to are set as well, so a date-range pair covers that one day. Text that is not
        // yyyy-MM-dd leaves them as invalid dates.
        v[i].from = v[i].to = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        return lists::buildWhere(d.filters, v);
    }
    // A caption the list does not have stops the program rather than timing an unfiltered read.
    qFatal("no filter pair %s", qPrintable(caption));
}

void runQuery(db::Connection &c, const lists::ListDesc &d, const lists::Where &where)
{
    lists::ListCursor rows;
    rows.setList(c, d.list, where, d.totals);
}

int refresh(db::Connection &c, const lists::ListDesc &d, const lists::Where &w, lists::GridModel &rows,
            db::QueryModel &lines, QVariantList *totals)
{
    rows.setList(c, d.list, w, d.totals);
    if (totals)
        *totals = rows.totals();
    // Each line grid is run with the number of row 0 as its only parameter and an empty clause,
    // and each one overwrites `lines`.
    for (const lists::LineGrid &g : d.lines)
        lists::runList(c, g.select, lists::Where{QString(), {rows.text(0, d.numberColumn)}}, lines);
    return int(rows.count());
}

void printPlan(db::Connection &c, QTextStream &out, const lists::ListWindow &w)
{
    // Only the presence of the variable counts, not its value.
    if (!qEnvironmentVariableIsSet("TOVANEL_BENCH_PLANS"))
        return;
    db::Query q(c);
    q.open(QStringLiteral("EXPLAIN QUERY PLAN ") + lists::selectSql(w.desc().list, w.myWhere()), w.myWhere().params);
    // Only the last column of each plan row is printed.
    for (int r = 0; r < q.recordCount(); ++r)
        out << "    plan: " << q.text(r, q.columnCount() - 1) << "\n";
}

WhileSaving whileSaving(int times, const std::function<void()> &run)
{
    WhileSaving w;
    run();   // the pages in the cache, as for a user who ran it before
    QVector<double> alone;
    // Each run is timed on its own, so the median is not skewed by one slow run.
    for (int i = 0; i < times; ++i) {
        QElapsedTimer clock;
        clock.start();
        run();
        alone << ms(clock);
    }
    w.alone = median(alone);
    // Only the base part is assigned, so the `alone` already set is kept.
    static_cast<BesideSaver &>(w) = runBesideSaver(rt.theAppPath, times, run);
    return w;
}

QString scalar(db::Connection &c, const QString &sql, const db::Params &params)
{
    db::Query q(c);
    q.open(sql, params);
    return q.isEmpty() ? QString() : q.text(0, 0);
}

void printWhileSaving(QTextStream &out, const QString &label, const WhileSaving &s, const QString &figures)
{
    const double beside = median(s.runs);
    // Qt fills the lowest-numbered placeholder first, so the fifth argument, besideLimitText,
    // lands in %5 even though %5 appears before %3 in the text.
    out << QStringLiteral("%1 while another copy saves: %2 ms (%5); a concurrent save %3%4\n")
               .arg(label)
               .arg(beside, 0, 'f', 0)
               .arg(waitedText(s.saves.waited))
               .arg(Verdict().beside(QStringLiteral("beside"), beside, s.alone).saves(s.saves.waited, s.saves.allOk).mark())
               .arg(besideLimitText(s.alone))
        << QStringLiteral("  %1; alone %2 ms; runs %3 ms; %4 saves by the other copy during them%5, at most %6 ms with "
                          "their own work\n")
               .arg(figures)
               .arg(s.alone, 0, 'f', 0)
               .arg(runsText(s.runs))
               .arg(s.saves.saves)
               .arg(s.saves.allOk ? QString() : QStringLiteral(" (some refused)"))
               .arg(s.saves.longest)
        << Qt::flush;
}

} // namespace bench
