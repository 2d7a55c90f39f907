#!/bin/sh
# The compiler and linker launcher of scripts/build-cost.sh: runs one command and appends what it cost to
# $QUILLMATE_COST_LOG, one line "compile|link user-seconds system-seconds wall-seconds max-RSS-KiB output".
out=unknown
previous=""
kind=link
for arg in "$@"; do
    [ "$previous" = "-o" ] && out=$arg
    [ "$arg" = "-c" ] && kind=compile
    previous=$arg
done
times=$(mktemp)
/usr/bin/time -f '%U %S %e %M' -o "$times" "$@"
status=$?
echo "$kind $(tail -n 1 "$times") $out" >>"${QUILLMATE_COST_LOG:-/dev/null}"
rm -f "$times"
exit $status
