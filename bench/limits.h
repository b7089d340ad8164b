#pragma once
// How a line of the bench is judged. A line that prints a figure with a
// limit (a time, a size, a ratio to a reference statement, the longest wait
// of another copy's save) is judged by the same limits it prints, and ends
// with one mark when any of its figures is over its limit:
//
//   … [SLOW: warm x5.15 > x2.0; wait 410 ms > 100 ms]
//
// naming each figure over and its limit, so that `grep SLOW` finds every
// line the bench flags. Each line's limits are constants where it is
// printed; the longest wait of a save beside a read is one limit for every
// line (saveWaitLimitMs, bench/concurrentsave.h: 100 ms on a quiet machine,
// 300 ms on a busy one). On a busy machine a time is judged against twice
// the limit the line prints (timeLimitScale, bench/busy.h), and the mark
// names the limit it was judged against.

#include <QString>
#include <QStringList>

namespace bench {

struct BesideSaver;

// A few-row 查询 reads the few pages of its index and its rows, whatever
// the file holds: the README gives half a millisecond to two for one
// document by its number or one day's lines, about six for one material's
// flow log, no more than twice that on a file of 3.75 million lines. A
// copy's first read decrypts each of those pages once more.
constexpr double kFewRowsMs = 30;

// A read beside one copy saving back to back ends within twice its time
// alone, and a read shorter than a quarter second within twice that plus a
// quarter second (the saves queued as it starts, and its first rows read
// again after them, are what such a read feels): the limit of every line
// that times a read alone and beside a saving copy. It is a ratio to a time
// measured on the same machine in the same run, so a busy machine does not
// widen it.
constexpr double kBesideTimesAlone = 2;
constexpr double kBesideShortMs = 250;
double besideLimitMs(double aloneMs);
// "limit <ms> ms: 2 × alone[ + 250 ms]"
QString besideLimitText(double aloneMs);

class Verdict {
public:
    // A figure that may be at most `limit`: milliseconds, megabytes, a
    // ratio (shown "x5.15"), a wait; `what` names it in the mark. A figure
    // is judged as the line prints it (rounded to `decimals`).
    Verdict &ms(const QString &what, double value, double limit, int decimals = 1);
    Verdict &mb(const QString &what, double value, double limit, int decimals = 1);
    Verdict &ratio(const QString &what, double value, double limit);
    // Pages read from the file ("cold 1203 pages > 1000 pages").
    Verdict &pages(const QString &what, qint64 value, qint64 limit);
    // A read beside a saving copy against its time alone (besideLimitMs):
    // "beside 1210 ms > 2 x alone 500 ms".
    Verdict &beside(const QString &what, double besideMs, double aloneMs);
    // A count of anything else, named by `what` ("stops 727 > 118").
    Verdict &count(const QString &what, qint64 value, qint64 limit);
    // What the line states of its figures, named by `failure` when it does
    // not hold ("pages differ").
    Verdict &holds(bool condition, const QString &failure);
    // The longest wait of another copy's saves beside the line's runs, and
    // whether each of them was done: a save refused is over any limit.
    Verdict &saves(qint64 waited, bool allDone);

    bool over() const { return !m_over.isEmpty(); }
    // " [SLOW: …]" when a figure is over its limit, else nothing.
    QString mark() const;

private:
    Verdict &judge(const QString &what, double value, double limit, int decimals, const QString &prefix,
                   const QString &unit);
    QStringList m_over;
};

// A ratio as the lines print it: "x5.15".
QString ratioText(double ratio);
// A time against the same rows read by one plain statement, as the lines
// print it: "12.3 ms (one SELECT 10.1 ms, x1.22; limit x2.0)", without the
// limit when `limit` is 0.
QString againstText(double ms, const QString &reference, double referenceMs, double limit = 0);
// The rows of a timed read with its times, as the lines print them: "<rows>
// rows, <median> ms (limit <limit> ms; first <first> ms<firstNote>, worst
// <worst> ms)"; `firstNote` tells how the first run was made (" cold").
QString rowsTimedText(qint64 rows, double median, double limit, double first, const QString &firstNote, double worst);
// The end of a line whose runs were made beside a saving copy as well:
// "; " and besideText(b), the mark of `verdict` with the longest wait of
// the saves judged last, and the line's end.
QString besideEnd(const BesideSaver &b, Verdict verdict);
// The same for runs judged against their time alone too (besideLimitMs):
// "; beside a saving copy <median> ms (limit <ms> ms: 2 x alone), its saves
// waited at most …".
QString besideEnd(const BesideSaver &b, double aloneMs, Verdict verdict);

} // namespace bench
