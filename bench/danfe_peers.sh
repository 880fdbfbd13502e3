#!/usr/bin/env bash
# Paired timings of the DANFE to PDF against the public JavaScript
# generators, set up as ../shared/peers/README.md says (a copy under PEERS,
# npm installed, in41.xml and in990.xml made there with make_synth.py).
# Whole process: one render per process, peer and ours alternately, three
# rounds. Warm: the peer's LOOPS renders in one process against
# danfe_pdf_bench's native road run right after it.
#   bench/danfe_peers.sh BUILD_DIR [PEERS_DIR]
set -euo pipefail
BUILD=$(cd "${1:?build dir (Release)}" && pwd)
PEERS=${2:-/tmp/peers}
FISCNFE=$BUILD/src/tools/fiscnfe/fiscnfe
BENCH=$BUILD/bench/danfe_pdf_bench
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cd "$PEERS"
for n in 41 990; do
  for d in alexss flavio nfewizard; do
    for r in 1 2 3; do
      /usr/bin/time -o "$T/p" -f "%e" node "drv_$d.js" "in$n.xml" "$T/p.pdf" > /dev/null 2>&1 || echo fail > "$T/p"
      /usr/bin/time -o "$T/o" -f "%e s %M KB" "$FISCNFE" danfe "in$n.xml" -o "$T/o.pdf" > /dev/null 2>&1
      echo "whole $n items $d: peer $(cat "$T/p") s, ours $(cat "$T/o")"
    done
    loops=6; [ "$n" = 990 ] && loops=4
    p=$(DRIVER_TIMES=1 node "drv_$d.js" "in$n.xml" "$T/p.pdf" $loops 2>&1 | grep "ms per render" || echo fail)
    o=$("$BENCH" --benchmark_filter="DanfePdf/$n/1" --benchmark_min_time=0.3 2>/dev/null | grep DanfePdf | awk '{print $2, $3}')
    echo "warm $n items $d: peer [$p] (first is cold), ours $o"
  done
done
