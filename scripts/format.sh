#!/bin/sh
# Applies the tree's .clang-format to every C++ file (`format.sh apply`), or checks that none would change
# (`format.sh check`, which `make test` runs first and which lists the files that need `make format`).
# The check also looks for lambdas that capture a structured binding, which GCC builds and the clang 14 of
# the sanitizer and fuzz builds refuses (scripts/check-binding-captures.py).
set -eu
cd "$(dirname "$0")/.."
mode=${1:-check}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

list_files() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z '*.cpp' '*.h'
    else
        find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0
    fi
}

case "$mode" in
apply)
    list_files | xargs -0 -P "$jobs" -n 16 clang-format -i
    ;;
check)
    if ! list_files | xargs -0 -P "$jobs" -n 16 clang-format --dry-run -Werror 2>/tmp/format-check.$$; then
        grep -o '^[^:]*\.\(cpp\|h\)' /tmp/format-check.$$ | sort -u | sed 's/^/needs formatting: /' >&2
        rm -f /tmp/format-check.$$
        echo "Run 'make format'." >&2
        exit 1
    fi
    rm -f /tmp/format-check.$$
    list_files | xargs -0 python3 scripts/check-binding-captures.py
    ;;
*)
    echo "usage: $0 check|apply" >&2
    exit 2
    ;;
esac
