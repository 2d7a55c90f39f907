#!/bin/sh
# Prints what a clean build of the whole tree costs: CPU seconds (user + system) and wall time, with the
# compiler cache off, so that the figure can be followed from change to change. Builds in a folder of its
# own (default build-cost/) and leaves the normal build alone.
#   scripts/build-cost.sh [folder]      JOBS=n sets the parallel jobs (default: all cores)
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build-cost}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
rm -rf "$dir"
cmake -S . -B "$dir" $(command -v ninja >/dev/null 2>&1 && echo -G Ninja) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
CCACHE_DISABLE=1 /usr/bin/time -f '%U %S %e' -o "$dir/cost.txt" cmake --build "$dir" --parallel "$jobs" >"$dir/build.log" 2>&1
read -r user sys wall <"$dir/cost.txt"
echo "clean build: $(awk "BEGIN { print $user + $sys }") CPU seconds (user $user, system $sys), $wall s wall, $jobs jobs"
