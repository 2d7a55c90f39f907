#!/bin/sh
# Builds the peer the repair is measured against: the sqlite3 shell of the installed library's version,
# compiled from Debian's source package, whose `.recover` works (the packaged shell's library lacks the
# page table that `.recover` reads). It lands in <build>/peer/sqlite3; the peer tests and the repair
# benchmark use it only when it is there. Run by `make bench`, never by `make test`: the source build takes
# minutes. Whatever stops it (no network, no source package, a failed compile) skips it with a note and
# leaves the build as it was.
set -u
build=${1:-build}
peer="$build/peer"
binary="$peer/sqlite3"

skip() {
  echo "peer sqlite3 not built: $*" >&2
  exit 0
}

# An intact file recovered through a pipe into a new database: what the tests and the benchmark do.
recovers() {
  probe=$(mktemp -d) || return 1
  "$1" "$probe/a.db" "CREATE TABLE t(v); INSERT INTO t VALUES('peer');" >/dev/null 2>&1 &&
    "$1" "$probe/a.db" .recover 2>/dev/null | "$1" "$probe/b.db" >/dev/null 2>&1 &&
    [ "$("$1" "$probe/b.db" "SELECT v FROM t" 2>/dev/null)" = peer ]
  status=$?
  rm -rf "$probe"
  return $status
}

if [ -x "$binary" ] && recovers "$binary"; then
  echo "peer sqlite3: $binary"
  exit 0
fi
command -v apt-get >/dev/null 2>&1 || skip "no apt-get"
command -v dpkg-source >/dev/null 2>&1 || skip "no dpkg-source (package dpkg-dev)"
command -v make >/dev/null 2>&1 || skip "no make"

mkdir -p "$peer" || skip "cannot make $peer"
peer=$(cd "$peer" && pwd)
binary="$peer/sqlite3"
work="$peer/work"
apt="$peer/apt"
rm -rf "$work" "$apt"
mkdir -p "$work" "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"

# The system's own package sources as source entries, in a private apt state: the machine's sources and
# package lists stay untouched.
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$file" >"$apt/sources.list.d/$(basename "$file")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt/sources.list.d/system.list"
fi
set -- -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/sources.list.d" \
  -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root -q
apt-get "$@" update >"$peer/apt-update.log" 2>&1 || skip "no source lists (see $peer/apt-update.log)"

version=$(dpkg-query -W -f '${Version}' sqlite3 2>/dev/null || dpkg-query -W -f '${Version}' libsqlite3-0 2>/dev/null)
(
  cd "$work" &&
    { apt-get "$@" source --only-source "sqlite3${version:+=$version}" || apt-get "$@" source --only-source sqlite3; }
) >"$peer/apt-source.log" 2>&1 || skip "no source package (see $peer/apt-source.log)"

tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'sqlite3-*' | head -n 1)
[ -n "$tree" ] || skip "the source package unpacked no sqlite3-* folder"
jobs=${PEER_JOBS:-3}
echo "building the peer sqlite3 from $(basename "$tree") (a few minutes)"
# Debian's makefile links its shell against the library it builds, whose options lack the page table, so
# `make sqlite3` gives a shell whose `.recover` fails like the packaged one. The shell is compiled here
# with the amalgamation instead, under the shell options of the same makefile, as upstream builds it.
(
  cd "$tree" && ./configure --disable-tcl && make -j"$jobs" sqlite3.c shell.c &&
    options=$(printf 'peer-shell-options:\n\t@echo $(SHELL_OPT)\n' | make -s -f Makefile -f - peer-shell-options) &&
    ${CC:-cc} -O2 -I. $options -DSQLITE_ENABLE_MATH_FUNCTIONS -DSQLITE_THREADSAFE=0 -o sqlite3-peer \
      shell.c sqlite3.c -lm -ldl
) >"$peer/build.log" 2>&1 || skip "the build failed (see $peer/build.log)"
cp "$tree/sqlite3-peer" "$binary.new" && mv "$binary.new" "$binary" || skip "cannot place $binary"
recovers "$binary" || {
  rm -f "$binary"
  skip "the built shell does not recover an intact file"
}
rm -rf "$work" "$apt"
echo "peer sqlite3: $binary"
