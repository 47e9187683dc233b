#!/usr/bin/env bash
# The real program's start-up as a desktop shows it, under Xvfb: first painted window, ready to
# play, memory and CPU at rest; min/median/max of five fresh starts by default.
# Usage: bench/startup/run.sh [build-dir] [runs]
set -euo pipefail
build=${1:-build}
exec xvfb-run -a -s "-screen 0 1600x1200x24" "$build/bench/startup_probe" "${2:-5}"
