/*
 * Builds the judgment of one bench line. Each figure over its limit adds one entry to m_over, and
 * mark turns all the entries into the single " [SLOW: …]" suffix. The typed checks (ms, mb, ratio,
 * pages, count, saves) all go through judge, which compares the figure as the line prints it; of
 * these, only ms widens its limit by timeLimitScale. beside and besideLimitMs judge a read made
 * next to a saving copy against its own time alone. besideEnd applies the check on the saves' wait
 * last, so that entry closes the mark.
 */
#include "bench/limits.h"

#include "bench/busy.h"
#include "bench/concurrentsave.h"
#include "bench/timing.h"

#include <cmath>

namespace bench {

Verdict &Verdict::judge(const QString &what, double value, double limit, int decimals, const QString &prefix,
                        const QString &unit)
{
    const double scale = std::pow(10.0, decimals);
    // Only the value is rounded, not the limit: with 1 decimal and a limit of 30, 30.04 prints
    // 30.0 and passes, while 30.06 prints 30.1 and is flagged.
    if (std::round(value * scale) / scale > limit)
        m_over << QStringLiteral("%1 %2%3%4 > %2%5%4")
                      .arg(what, prefix)
                      .arg(value, 0, 'f', decimals)
                      .arg(unit)
                      .arg(limit, 0, 'f', decimals);
    return *this;
}

Verdict &Verdict::ms(const QString &what, double value, double limit, int decimals)
{
    // The mark prints the scaled limit, so on a busy machine a 30 ms line reads "> 60.0 ms".
    return judge(what, value, limit * timeLimitScale(), decimals, QString(), QStringLiteral(" ms"));
}

Verdict &Verdict::mb(const QString &what, double value, double limit, int decimals)
{
    return judge(what, value, limit, decimals, QString(), QStringLiteral(" MB"));
}

Verdict &Verdict::ratio(const QString &what, double value, double limit)
{
    // Ratios are always judged and shown to two decimals after an "x": 5.146 becomes x5.15.
    return judge(what, value, limit, 2, QStringLiteral("x"), QString());
}

Verdict &Verdict::pages(const QString &what, qint64 value, qint64 limit)
{
    return judge(what, double(value), double(limit), 0, QString(), QStringLiteral(" pages"));
}

double besideLimitMs(double aloneMs)
{
    // For alone = 100 ms the limit is 2 × 100 + 250 = 450 ms; for alone = 400 ms it is 800 ms,
    // with no extra 250.
    return kBesideTimesAlone * aloneMs + (aloneMs < kBesideShortMs ? kBesideShortMs : 0);
}

QString besideLimitText(double aloneMs)
{
    return QStringLiteral("limit %1 ms: %2 x alone%3")
        .arg(besideLimitMs(aloneMs), 0, 'f', 0)
        .arg(kBesideTimesAlone, 0, 'f', 0)
        .arg(aloneMs < kBesideShortMs ? QStringLiteral(" + %1 ms").arg(kBesideShortMs, 0, 'f', 0) : QString());
}

Verdict &Verdict::beside(const QString &what, double besideMs, double aloneMs)
{
    const double limit = besideLimitMs(aloneMs);
    // Both sides are rounded to whole milliseconds, and the limit is not scaled by timeLimitScale,
    // because both times come from the same run.
    if (std::round(besideMs) > std::round(limit))
        m_over << QStringLiteral("%1 %2 ms > %3")
                      .arg(what)
                      .arg(besideMs, 0, 'f', 0)
                      .arg(aloneMs < kBesideShortMs
                               ? QStringLiteral("%1 x alone %2 ms + %3 ms")
                                     .arg(kBesideTimesAlone, 0, 'f', 0)
                                     .arg(aloneMs, 0, 'f', 0)
                                     .arg(kBesideShortMs, 0, 'f', 0)
                               : QStringLiteral("%1 x alone %2 ms").arg(kBesideTimesAlone, 0, 'f', 0).arg(aloneMs, 0, 'f', 0));
    return *this;
}

Verdict &Verdict::count(const QString &what, qint64 value, qint64 limit)
{
    return judge(what, double(value), double(limit), 0, QString(), QString());
}

Verdict &Verdict::holds(bool condition, const QString &failure)
{
    if (!condition)
        m_over << failure;
    return *this;
}

Verdict &Verdict::saves(qint64 waited, bool allDone)
{
    // A refused save adds its own entry even when the longest wait is within the limit.
    judge(QStringLiteral("wait"), double(waited), double(saveWaitLimitMs()), 0, QString(), QStringLiteral(" ms"));
    if (!allDone)
        m_over << QStringLiteral("saves refused");
    return *this;
}

QString Verdict::mark() const
{
    // Entries are joined with "; " in the order the checks were called.
    return m_over.isEmpty() ? QString() : QStringLiteral(" [SLOW: %1]").arg(m_over.join(QStringLiteral("; ")));
}

QString ratioText(double ratio)
{
    return QStringLiteral("x") + QString::number(ratio, 'f', 2);
}

QString againstText(double ms, const QString &reference, double referenceMs, double limit)
{
    // The ratio comes from ratioOf. A limit of 0 or less leaves the "; limit" part out.
    return QStringLiteral("%1 ms (one %2 %3 ms, %4%5)")
        .arg(ms, 0, 'f', 1)
        .arg(reference)
        .arg(referenceMs, 0, 'f', 1)
        .arg(ratioText(ratioOf(ms, referenceMs)))
        .arg(limit > 0 ? QStringLiteral("; limit x%1").arg(limit, 0, 'f', 1) : QString());
}

QString rowsTimedText(qint64 rows, double median, double limit, double first, const QString &firstNote, double worst)
{
    return QStringLiteral("%1 rows, %2 ms (limit %3 ms; first %4 ms%5, worst %6 ms)")
        .arg(rows)
        .arg(median, 0, 'f', 1)
        .arg(limit, 0, 'f', 0)
        .arg(first, 0, 'f', 1)
        .arg(firstNote)
        .arg(worst, 0, 'f', 1);
}

QString besideEnd(const BesideSaver &b, Verdict verdict)
{
    // verdict is taken by value, so the saves check is added to this copy only and the caller's
    // Verdict is left as it was.
    return QStringLiteral("; %1%2\n").arg(besideText(b), verdict.saves(b.saves.waited, b.saves.allOk).mark());
}

QString besideEnd(const BesideSaver &b, double aloneMs, Verdict verdict)
{
    // The beside figure is the median of the runs made next to the saver. It is judged before the
    // saves, so its entry comes first in the mark.
    const double beside = median(b.runs);
    return QStringLiteral("; beside a saving copy %1 ms (%2), its saves %3%4%5\n")
        .arg(beside, 0, 'f', 1)
        .arg(besideLimitText(aloneMs))
        .arg(waitedText(b.saves.waited))
        .arg(b.saves.allOk ? QString() : QStringLiteral(", SOME REFUSED"))
        .arg(verdict.beside(QStringLiteral("beside"), beside, aloneMs).saves(b.saves.waited, b.saves.allOk).mark());
}

} // namespace bench
