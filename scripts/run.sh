#!/usr/bin/env bash
# Builds the product and runs its main job on an embedded default: Calvix
# prints the DANFE of the sample invoice bundled in samples/ (company 1,
# folder samples/firma1/xmlEnt) into a PDF, shows its preview when a display
# is available, and the script prints the PDF's path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DFISC_BUILD_TESTS=OFF -DFISC_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

CALVIX=build/release/src/printer/Calvix
CHAVE=35240512345678000195550010000123451482135792
PDF="$(pwd)/build/danfe-exemplo.pdf"

# As the host application calls it (company number, access key), with the
# sample folder as the application folder; --pdf exports instead of the
# preview, so this step works without a display too.
"$CALVIX" --app-dir samples --pdf "$PDF" 1 "$CHAVE"
echo "$PDF"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # The modal preview; the script ends when it is closed.
  "$CALVIX" --app-dir samples 1 "$CHAVE"
fi
