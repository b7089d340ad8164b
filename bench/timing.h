#pragma once
// The clocks and memory figures every timing of the bench reads, and the
// usual shape of a timing: one first run (pages perhaps not yet in the
// cache), then the median and worst of repeated runs.

#include <QString>
#include <QVector>

#include <functional>

class QElapsedTimer;

namespace bench {

// Elapsed time of a started timer, in ms.
double ms(const QElapsedTimer &t);

// Processor time in ms, of the whole process or of the calling thread: on a
// busy machine the wall clock of a long query grows with the other
// processes, its processor time does not.
double processMs();
double threadMs();

// A figure of /proc/self/status in MB ("VmRSS:", the resident size;
// "VmHWM:", its peak).
double memoryMB(const char *key);
// Bytes the program holds on its heap, in MB: what a list keeps is the
// growth of this figure, whatever earlier work left free for reuse.
double heapMB();
// Gives memory freed by earlier work back to the system and resets the
// peak resident size, so that what follows is measured on its own.
void resetPeak();

double median(QVector<double> runs);
// "a, b, c": runs in ms.
QString runsText(const QVector<double> &runs);

struct Timing {
    double first = 0;    // the first run
    double median = 0;   // of the repeated runs after it
    double worst = 0;
};

// `fn` once, then `repeat` times more.
Timing timeIt(int repeat, const std::function<void()> &fn);

// An action against its reference, run by turns: one run of each first
// (the pages in the cache), then `times` runs of each, one after the other,
// so that a machine busy with other work slows both alike; the median of
// each. Short ones run more often, until they took kByTurnsMs in all (at
// most kByTurnsMost times as often), so that a few milliseconds of another
// process do not decide their ratio.
constexpr double kByTurnsMs = 500;
constexpr int kByTurnsMost = 5;
// An action's time against its reference's, the reference counted as at
// least kRatioFloorMs: below that what is measured is the fixed cost of a
// 查询 or a 统计 (its statements prepared, on a copy's first read the items
// or partners it joins read once), not its read of rows (a file of a few
// hundred documents).
constexpr double kRatioFloorMs = 5;
double ratioOf(double ours, double reference);
struct ByTurns {
    double ours = 0, reference = 0;
    double ratio() const;
};
ByTurns byTurns(int times, const std::function<void()> &ours, const std::function<void()> &reference);

// The mean of `repeat` runs of `fn`, for actions too short to time alone.
double meanMs(int repeat, const std::function<void()> &fn);

} // namespace bench
