/*
 * Reads the clocks and memory figures the bench reports, and turns repeated runs into a first
 * time, a median and a worst, or into two medians taken by turns. Times are in ms, memory in MB.
 * memoryMB and resetPeak use the Linux /proc files of this process; heapMB uses glibc's mallinfo2.
 */
#include "bench/timing.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <ctime>
#include <malloc.h>

namespace bench {

namespace {

double clockMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    // For example, 2 s and 500000 ns give 2000 + 0.5 = 2000.5 ms.
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

} // namespace

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double processMs()
{
    return clockMs(CLOCK_PROCESS_CPUTIME_ID);
}

double threadMs()
{
    return clockMs(CLOCK_THREAD_CPUTIME_ID);
}

double memoryMB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double heapMB()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

void resetPeak()
{
    // Freed heap is returned first, so the peak reset below starts from the smaller size.
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double median(QVector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    // For an even count this takes the upper middle: sorted {1, 2, 3, 4} gives index 2, the value
    // 3. `runs` must not be empty, so timeIt needs `repeat` of at least 1.
    return runs.at(runs.size() / 2);
}

QString runsText(const QVector<double> &runs)
{
    QStringList s;
    for (double r : runs)
        s << QString::number(r, 'f', 0);
    return s.join(QStringLiteral(", "));
}

Timing timeIt(int repeat, const std::function<void()> &fn)
{
    Timing r;
    QElapsedTimer t;
    t.start();
    // The first run is kept apart and enters neither the median nor the worst.
    fn();
    r.first = ms(t);
    QVector<double> runs;
    for (int i = 0; i < repeat; ++i) {
        t.restart();
        fn();
        runs << ms(t);
    }
    r.median = median(runs);
    r.worst = *std::max_element(runs.begin(), runs.end());
    return r;
}

double ratioOf(double ours, double reference)
{
    // For example, 3 ms against a 1 ms reference gives 3 / 5 = 0.6, not 3.
    return ours / qMax(reference, kRatioFloorMs);
}

double ByTurns::ratio() const
{
    return ratioOf(ours, reference);
}

ByTurns byTurns(int times, const std::function<void()> &ours, const std::function<void()> &reference)
{
    // One untimed run of each warms the cache before the timed turns.
    ours();
    reference();
    QVector<double> a, b;
    double spent = 0;
    QElapsedTimer t;
    // At least `times` pairs are run, and more while the total stays under kByTurnsMs, up to 5 ×
    // `times`. With `times` 5 and 30 ms pairs, it stops after 17 pairs (510 ms); with 10 ms pairs,
    // at the cap of 25.
    for (int i = 0; i < times || (spent < kByTurnsMs && i < kByTurnsMost * times); ++i) {
        t.start();
        ours();
        a << ms(t);
        t.restart();
        reference();
        b << ms(t);
        spent += a.last() + b.last();
    }
    return {median(a), median(b)};
}

double meanMs(int repeat, const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < repeat; ++i)
        fn();
    return ms(t) / repeat;
}

} // namespace bench
