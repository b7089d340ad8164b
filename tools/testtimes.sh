#!/usr/bin/env bash
# Times every test program as CI runs them on its two cores: the sanitized
# build in ./build-san (tools/build.sh --sanitize first), two programs at a
# time, pinned to two cores. Prints the failures, the wall time, the load
# average seen meanwhile (another job on the machine makes every figure
# larger) and each program's time, longest first. Extra arguments go to
# ctest (-R tst_report, say).
set -euo pipefail
cd "$(dirname "$0")/../build-san"
log=$(mktemp /tmp/testtimes.XXXXXX)
(cut -d' ' -f1 /proc/loadavg; while sleep 30; do cut -d' ' -f1 /proc/loadavg; done) > "$log.load" &
watcher=$!
trap 'kill "$watcher" 2>/dev/null || true' EXIT
start=$(date +%s)
QT_QPA_PLATFORM=offscreen taskset -c 0,1 ctest -j2 --output-on-failure "$@" > "$log" 2>&1 || true
end=$(date +%s)
grep -E "tests passed|tests failed" "$log" || true
grep -E "^ *[0-9]+/[0-9]+ Test +#" "$log" | grep -v " Passed" || true
echo "wall $((end - start)) s; 1-minute load average meanwhile: $(sort -n "$log.load" | sed -n '1p;$p' | paste -sd- -)"
grep -E "^ *[0-9]+/[0-9]+ Test +#" "$log" | awk '{ printf "%8s s  %s\n", $(NF-1), $4 }' | sort -rn
echo "ctest's output: $log"
