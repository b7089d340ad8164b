#!/usr/bin/env bash
# Installs what is missing, builds, creates a fresh default database when
# none exists, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
tools/build.sh tovanel tovanel-setup
build/bin/tovanel-setup --if-missing
exec build/bin/tovanel "$@"
