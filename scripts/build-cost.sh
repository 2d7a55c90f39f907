#!/bin/sh
# Prints what a clean build of the whole tree costs: CPU seconds (user + system), wall time, and CPU
# seconds per thousand lines of code, so that the figure can be followed from change to change; then where
# the time went: compiling and linking, the costliest targets, translation units and links. The compiler
# cache is not used. Builds in a folder of its own (default build-cost/) and leaves the normal build alone;
# the per-command figures stay in <folder>/cost-commands.txt.
#   scripts/build-cost.sh [folder]      JOBS=n sets the parallel jobs (default: all cores)
# Lines of code are the lines of the tracked .cpp and .h files: the tests' under tests/, the product's
# everywhere else (benchmarks and the stand-in marketplace included).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
dir=${1:-build-cost}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# Only a folder an earlier run made goes: one with its per-command figures in it, never a link.
if [ -L "$dir" ] || { [ -e "$dir" ] && [ ! -f "$dir/cost-commands.txt" ]; }; then
    echo "build-cost: refused to remove $dir: not a folder an earlier run made (no cost-commands.txt in it)" >&2
    exit 1
fi
rm -rf -- "$dir"
mkdir -p "$dir"
touch "$dir/cost-commands.txt"
log=$(cd "$dir" && pwd)/cost-commands.txt
cmake -S . -B "$dir" $(command -v ninja >/dev/null 2>&1 && echo -G Ninja) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER="$root/scripts/build-cost-record.sh" \
    -DCMAKE_CXX_LINKER_LAUNCHER="$root/scripts/build-cost-record.sh" >/dev/null
: >"$log"
QUILLMATE_COST_LOG=$log /usr/bin/time -f '%U %S %e' -o "$dir/cost.txt" \
    cmake --build "$dir" --parallel "$jobs" >"$dir/build.log" 2>&1
read -r user sys wall <"$dir/cost.txt"

lines() { git ls-files -- '*.cpp' '*.h' | grep $1 '^tests/' | tr '\n' '\0' | xargs -0 cat | wc -l; }
product=$(lines -v)
tests=$(lines '')
warnings=$(grep -c 'warning:' "$dir/build.log" || true)
awk -v user="$user" -v sys="$sys" -v wall="$wall" -v jobs="$jobs" -v product="$product" -v tests="$tests" \
    -v warnings="$warnings" 'BEGIN {
    cpu = user + sys
    printf "clean build: %.0f CPU seconds (user %s, system %s), %s s wall, %s jobs\n", cpu, user, sys, wall, jobs
    printf "lines of code: %d (product %d, tests %d): %.1f CPU seconds per thousand lines\n",
           product + tests, product, tests, cpu * 1000 / (product + tests)
    printf "compiler warnings: %d\n", warnings
}'
awk '{ cpu = $2 + $3; total[$1] += cpu; count[$1]++ }
     END { for (k in total) printf "  %-8s %5d commands, %7.0f CPU seconds\n", k, count[k], total[k] }' "$log"
echo "costliest targets (CPU seconds, compiling and linking):"
awk '{ target = $6
       if (match(target, /CMakeFiles\/[^\/]+\.dir\//)) target = substr(target, RSTART + 11, RLENGTH - 16)
       else { n = split(target, part, "/"); target = part[n] }
       cost[target] += $2 + $3 }
     END { for (t in cost) printf "  %7.1f  %s\n", cost[t], t }' "$log" | sort -rn | head -n 15
echo "costliest translation units (CPU seconds, peak memory):"
awk '$1 == "compile" { printf "  %7.1f  %5d MB  %s\n", $2 + $3, $5 / 1024, $6 }' "$log" | sort -rn | head -n 15
echo "costliest links:"
awk '$1 == "link" { printf "  %7.1f  %5d MB  %s\n", $2 + $3, $5 / 1024, $6 }' "$log" | sort -rn | head -n 5
