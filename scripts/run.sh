#!/usr/bin/env bash
# Builds the product and runs its main job on an embedded default.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DFISC_BUILD_TESTS=OFF -DFISC_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
# Validates and formats a sample access key.
build/release/src/tools/fiscnfe/fiscnfe key 35180834128745000152550010000474501597356342
