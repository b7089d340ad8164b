#!/usr/bin/env bash
# Configures and builds the given targets, or everything: into ./build
# (release with debug info), or with --sanitize into ./build-san (the same
# with AddressSanitizer and UndefinedBehaviorSanitizer, for the tests).
# BUILD_JOBS sets the parallel jobs (default: all cores); ccache is used
# when installed.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
sanitize=OFF
if [ "${1:-}" = --sanitize ]; then
  dir=build-san
  sanitize=ON
  shift
fi
launcher=()
if command -v ccache >/dev/null 2>&1; then
  # Paths below the checkout are hashed relative to it, so several
  # checkouts share one cache.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVANEL_SANITIZE=$sanitize "${launcher[@]}" >/dev/null
jobs="${BUILD_JOBS:-$(nproc)}"
if [ $# -gt 0 ]; then
  cmake --build "$dir" -j"$jobs" --target "$@"
else
  cmake --build "$dir" -j"$jobs"
fi
