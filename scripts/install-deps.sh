#!/bin/sh
# Installs, on Debian 12, every package that building, testing and running Quillmate need.
# Does nothing when they are all present, so `make run` and `make test` can call it every time.
# With --checks it adds what the sanitizer and fuzz builds need (make test-asan, test-tsan, fuzz): clang,
# its sanitizer and libFuzzer runtimes, and llvm-symbolizer for readable reports. The ordinary build and
# `make test` need none of them.
# fonts-liberation gives the faces the waybill templates name ("Arial" and the like) their metrics, so a
# label's text takes the room its template was made for.
set -eu

PACKAGES="
  cmake g++ make ninja-build ccache lld pkg-config clang-format time python3
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-webengine-dev qt6-webengine-dev-tools
  qt6-webchannel-dev qt6-translations-l10n
  libsqlite3-dev sqlite3 libcurl4-openssl-dev ca-certificates nlohmann-json3-dev libxml2-dev
  libace-dev libssl-dev zlib1g-dev libcpp-httplib-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth poppler-utils fonts-wqy-microhei fonts-liberation libxcb1-dev
"

# clang 14 is Debian 12's; libclang-rt-14-dev holds the ASan, UBSan, TSan and libFuzzer runtimes.
CHECK_PACKAGES="clang clang-14 libclang-rt-14-dev llvm-14"
if [ "${1:-}" = "--checks" ]; then
  PACKAGES="$PACKAGES $CHECK_PACKAGES"
fi

missing=""
for p in $PACKAGES; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "Run as root or install sudo to add:$missing" >&2; exit 1; }
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
# shellcheck disable=SC2086
$SUDO apt-get install -y --no-install-recommends $missing
