#!/usr/bin/env bash
# Installs what is needed, builds and starts the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake -S . -B build -G Ninja
cmake --build build
exec build/bin/kz350 "$@"
