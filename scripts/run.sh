#!/usr/bin/env bash
# Builds the product and runs its main job on an embedded default: the whole
# road of an invoice on this machine, without the real authorities
# (scripts/pelorin-demo.sh): the loopback authority serves the bundled sample
# invoice to a demo company, Pelorin --once downloads it into xmlDown and
# records it in SINFTERC, and Calvix prints its DANFE to a PDF. The script
# prints where each result is; with a display it then opens Calvix's preview
# of the same DANFE.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DFISC_BUILD_TESTS=OFF -DFISC_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

scripts/pelorin-demo.sh build/release

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # The modal preview, as the host application opens it; the script ends
  # when it is closed.
  build/release/src/printer/Calvix --app-dir build/pelorin-demo/app 1 \
    35240512345678000195550010000123451482135792
fi
