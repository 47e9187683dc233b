#!/usr/bin/env bash
# Median of five starts to the first painted main window, under Xvfb as a desktop would show it.
# Usage: bench/startup/run.sh [build-dir] [runs]
set -euo pipefail
build=${1:-build}
exec xvfb-run -a -s "-screen 0 1600x1200x24" "$build/bench/startup_probe" "${2:-5}"
