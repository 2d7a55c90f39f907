#!/bin/sh
# Runs a command (`make test`'s ctest) with its temporary files in a folder of their own, samples that
# folder's size every second while it runs, and prints at the end the peak it reached, with the largest
# folders in it at that moment (each test process names its folder after its program): the disk a CI
# runner needs for the suites, bounded at 3 GB. Exits with the command's status.
#
#   scripts/test-with-peak.sh ctest --output-on-failure --parallel 8
set -u

place=${TMPDIR:-/tmp}
bound_kb=$((3 * 1024 * 1024))
run_tmp=$(mktemp -d "$place/quillmate-make-test-XXXXXX") || {
    echo "make test: cannot make its temporary folder in $place; stopped before running anything" >&2
    exit 3
}
peak_file=$(mktemp "$place/quillmate-make-test-peak-XXXXXX") || {
    echo "make test: cannot make its peak file in $place; stopped before running anything" >&2
    rmdir -- "$run_tmp"
    exit 3
}

# The folder this script made and nothing else: mktemp named it, it is a real folder, not a link.
remove_own() {
    case "$1" in
    "$place"/quillmate-make-test-*) ;;
    *) echo "make test: refused to remove $1: not the folder it made" >&2; return 1 ;;
    esac
    if [ -d "$1" ] && [ ! -L "$1" ]; then
        rm -rf -- "$1"
    fi
}

sample() {
    peak=0
    while :; do
        sizes=$(du -k -d 1 "$run_tmp" 2>/dev/null)
        total=$(printf '%s\n' "$sizes" | awk -v root="$run_tmp" '$2 == root { print $1 }')
        if [ -n "$total" ] && [ "$total" -gt "$peak" ]; then
            peak=$total
            printf '%s\n' "$sizes" | sort -rn >"$peak_file"
        fi
        sleep 1
    done
}

sample &
sampler=$!
TMPDIR=$run_tmp "$@"
status=$?
kill "$sampler" 2>/dev/null
wait "$sampler" 2>/dev/null

peak_kb=$(awk -v root="$run_tmp" '$2 == root { print $1 }' "$peak_file")
peak_kb=${peak_kb:-0}
echo
echo "make test: the temporary files peaked at $((peak_kb / 1024)) MB (bound: $((bound_kb / 1024)) MB)"
largest=$(awk -v root="$run_tmp" '$2 != root { sub(".*/", "", $2); printf "    %6d MB  %s\n", $1 / 1024, $2 }' "$peak_file" | head -5)
if [ -n "$largest" ]; then
    echo "  the largest folders at the peak:"
    printf '%s\n' "$largest"
fi
if [ "$peak_kb" -gt "$bound_kb" ]; then
    echo "make test: the peak is over the bound"
fi
rm -f -- "$peak_file"
remove_own "$run_tmp"
exit "$status"
