#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer into ./build-san, and runs every test there
# through CTest on the offscreen platform. A memory error, a leak or
# undefined behaviour ends its test with the report and fails it. The
# sanitizers' options are set for each test in tests/CMakeLists.txt; leaks
# that belong to Qt and the system libraries, not to this program, are
# listed in tools/lsan.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
tools/build.sh --sanitize
cd build-san
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"
