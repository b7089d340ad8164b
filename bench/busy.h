#pragma once
// How loaded the machine is while the bench runs, which decides how long
// another copy's save may wait beside a read (saveWaitLimitMs,
// bench/concurrentsave.h) and how long a timed action may take
// (timeLimitScale).
//
//   TOVANEL_BENCH_BUSY=1       the machine is loaded with one busy process
//                              per core (started by whoever runs the bench)
//   TOVANEL_BENCH_BUSY=start   the bench loads it itself: it starts one copy
//                              of itself per core as "--busy", each spinning
//                              until the bench ends
//
// Unset (or anything else), the machine counts as quiet.

#include <QProcess>

#include <memory>
#include <vector>

class QString;

namespace bench {

bool machineBusy();
// What a time limit is multiplied by: 1 on a quiet machine; 2 on a busy
// one, where the bench's process shares each core with a busy process and
// gets about half of the processor it has alone. Waits of a save beside a
// read keep their own limit (saveWaitLimitMs), and ratios to a plain
// statement timed beside it theirs.
double timeLimitScale();
// What the run's header says of the machine: "quiet", "loaded with one busy
// process per core (TOVANEL_BENCH_BUSY=1)", "loaded with 8 busy processes
// the bench started (TOVANEL_BENCH_BUSY=start)".
QString machineText(int started);

// The spinning copy's own main (argv[1] is "--busy", argv[2] the bench's
// process id): it ends with the bench, also when the bench dies.
int busyMain(int argc, char **argv);
inline bool isBusyCopy(int argc, char **argv)
{
    return argc > 2 && qstrcmp(argv[1], "--busy") == 0;
}

// With TOVANEL_BENCH_BUSY=start, one spinning copy per core for the
// object's life; otherwise none.
class BusyLoad {
public:
    BusyLoad();
    ~BusyLoad();
    BusyLoad(const BusyLoad &) = delete;
    BusyLoad &operator=(const BusyLoad &) = delete;
    int started() const { return int(m_copies.size()); }

private:
    std::vector<std::unique_ptr<QProcess>> m_copies;
};

} // namespace bench
