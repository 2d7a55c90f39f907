#!/bin/sh
# Runs every libFuzzer program of a fuzz build for FUZZ_SECONDS each, at most FUZZ_JOBS at once.
#   scripts/run-fuzz.sh BUILD_DIR [TARGET...]
# Each target starts from its seeds in tests/fuzz/corpus/<target>/ and grows a working corpus in
# BUILD_DIR/fuzz-corpus/<target>/ (kept between runs, never committed). An input that breaks a property or
# crashes lands in BUILD_DIR/fuzz-findings/<target>/: mend the parser, then copy the input into
# tests/fuzz/corpus/<target>/ as found-<what> so that the ordinary build's replay suite keeps trying it.
# Prints each target's run count and coverage; fails when any target found something.
set -eu

ONE=""
if [ "${1:-}" = "--one" ]; then
  ONE=1
  shift
fi
BUILD_DIR=${1:?usage: run-fuzz.sh BUILD_DIR [TARGET...]}
shift
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
FUZZ_JOBS=${FUZZ_JOBS:-4}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)
SEEDS="$ROOT/tests/fuzz/corpus"

if [ -n "$ONE" ]; then
  target=$1
  program="$BUILD_DIR/tests/fuzz/fuzz_$target"
  log="$BUILD_DIR/fuzz-logs/$target.log"
  [ -x "$program" ] || { echo "no program $program" >"$log"; exit 1; }
  mkdir -p "$BUILD_DIR/fuzz-corpus/$target" "$BUILD_DIR/fuzz-findings/$target"
  echo "fuzzing $target for ${FUZZ_SECONDS}s"
  # Leaks are looked for too; a slow input (30 s, on a shared machine) or a memory-hungry one (2 GB) counts
  # as a finding.
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
  QT_QPA_PLATFORM=offscreen \
    "$program" -max_total_time="$FUZZ_SECONDS" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$BUILD_DIR/fuzz-findings/$target/" \
      "$BUILD_DIR/fuzz-corpus/$target" "$SEEDS/$target" >"$log" 2>&1 || true
  exit 0
fi

if [ $# -eq 0 ]; then
  set -- $(ls "$SEEDS")
fi
mkdir -p "$BUILD_DIR/fuzz-logs"
# At most FUZZ_JOBS programs at once: the machine is shared.
printf '%s\n' "$@" | FUZZ_SECONDS=$FUZZ_SECONDS xargs -P "$FUZZ_JOBS" -n 1 "$0" --one "$BUILD_DIR"

status=0
printf '%-18s %12s %8s %8s %s\n' target runs cov ft result
for target in "$@"; do
  log="$BUILD_DIR/fuzz-logs/$target.log"
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
  cov=$(echo "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
  ft=$(echo "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
  # crash-, leak-, timeout- and oom- files are findings; slow-unit- files only say a run took long.
  findings=$(ls "$BUILD_DIR/fuzz-findings/$target" 2>/dev/null | grep -c -v '^slow-unit-' || true)
  slow=$(ls "$BUILD_DIR/fuzz-findings/$target" 2>/dev/null | grep -c '^slow-unit-' || true)
  result=clean
  [ "$slow" -gt 0 ] && result="clean ($slow slow inputs)"
  if [ "$findings" -gt 0 ]; then
    result="FOUND $findings (see $BUILD_DIR/fuzz-findings/$target, $log)"
    status=1
  elif ! grep -q '^stat::number_of_executed_units' "$log"; then
    result="DID NOT FINISH (see $log)"
    status=1
  fi
  printf '%-18s %12s %8s %8s %s\n' "$target" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$result"
done
exit $status
