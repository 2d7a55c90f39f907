#!/bin/sh
# Runs every benchmark program of the build. Each reports its cases beside a baseline measured in the
# same run, so the ratios are what to read.
set -eu
build=${1:-build}
# The peer sqlite3 the repair is measured against, built from source once (skipped when it cannot be).
"$(dirname "$0")/build-peer.sh" "$build"
found=0
for program in "$build"/bench/bench_*; do
  [ -x "$program" ] || continue
  found=1
  echo "== $(basename "$program")"
  "$program"
done
[ "$found" = 1 ] || echo "no benchmarks built"
