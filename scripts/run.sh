#!/bin/sh
# Starts QuillmateGUI from the build folder; without a display it runs under a virtual one.
set -eu
build=${1:-build}
program="$build/app/QuillmateGUI"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a "$program"
fi
exec "$program"
