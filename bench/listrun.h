#pragma once
// What the list timings share: the clause of "查询" with only the date
// range ticked, myRef of a list window run through the list queries, and a
// single value read from the database.

#include "bench/concurrentsave.h"
#include "lists/gridmodel.h"
#include "lists/listcursor.h"
#include "platform/db.h"

#include <functional>

class QTextStream;
namespace lists { class ListWindow; }

namespace bench {

// Which month the date range of a one-month query covers.
enum class Month {
    Preset,         // the filter's own default dates
    UpToWorkDate,   // one month up to the work date (presets on the clock would miss the bench's data)
};

// The clause "查询" builds with only the first date range ticked.
lists::Where monthWhere(const lists::ListDesc &d, Month month);

// The clause "查询" builds with the pair captioned `caption` ticked and
// holding `text` (a date range: that one day, `text` as yyyy-MM-dd).
lists::Where ticked(const lists::ListDesc &d, const QString &caption, const QString &text);

// A 查询 through the list's read into a list of its own on `c`.
void runQuery(db::Connection &c, const lists::ListDesc &d, const lists::Where &where);

// myRef of a list window: the list into `rows` (its first rows), its totals
// and the lines of its first row (every line grid in turn into `lines`).
// Returns the rows of the list (the count in "记录：").
int refresh(db::Connection &c, const lists::ListDesc &d, const lists::Where &w, lists::GridModel &rows,
            db::QueryModel &lines, QVariantList *totals = nullptr);

// The plan of a list window's last query on `out`, when TOVANEL_BENCH_PLANS
// is set.
void printPlan(db::Connection &c, QTextStream &out, const lists::ListWindow &w);

// The first value of the first row of `sql`, as text ("" without rows).
QString scalar(db::Connection &c, const QString &sql, const db::Params &params = {});

// `run` once to have its pages in the cache (as for a user who ran it
// before), `times` times alone (their median), then `times` times while
// another copy of the program saves a small purchase again and again
// (runBesideSaver on the program folder).
struct WhileSaving : BesideSaver {
    double alone = 0;
};
WhileSaving whileSaving(int times, const std::function<void()> &run);
// The two lines of such runs on `out`: "<label> while another copy saves:
// <median> ms (limit …); a concurrent save waited at most …", marked when
// the median is over twice the time alone (bench::besideLimitMs), or a save
// waited too long or was refused, then "  <figures>; alone <ms> ms; runs …"
// with what the other copy's saves took.
void printWhileSaving(QTextStream &out, const QString &label, const WhileSaving &s, const QString &figures);

} // namespace bench
