#!/bin/sh
# Starts the stand-in marketplace (zvsandbox) with the demo shop and its product server on free ports,
# points the program's Configurations/network.ini at both (without the marketplace's pacing of goods
# operations, which the stand-in does not need), and starts QuillmateGUI from the build folder;
# without a display the program runs under a virtual one. The stand-in stops when the program ends.
set -eu
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
program="$build/shell/QuillmateGUI"
sandbox="$build/sandbox/zvsandbox"
data="$root/sandbox/data/demo.json"
network_ini="$build/shell/Configurations/network.ini"

port_file=$(mktemp)
"$sandbox" --data "$data" --network-ini "$network_ini" --product-port 0 >"$port_file" &
sandbox_pid=$!
stop_sandbox() {
  kill "$sandbox_pid" 2>/dev/null || true
  wait "$sandbox_pid" 2>/dev/null || true
  rm -f "$port_file"
}
trap stop_sandbox EXIT
trap 'exit 130' INT TERM

# The stand-in prints its port once it listens and network.ini is written (the product server's port
# follows on the second line).
tries=0
until [ -s "$port_file" ]; do
  if ! kill -0 "$sandbox_pid" 2>/dev/null; then
    echo "zvsandbox did not start" >&2
    exit 1
  fi
  tries=$((tries + 1))
  if [ "$tries" -gt 150 ]; then
    echo "zvsandbox gave no port" >&2
    exit 1
  fi
  sleep 0.1
done
# The stand-in's demo application credentials (its defaults, not a real marketplace's).
zop_app_ini="$build/shell/Configurations/ZopApp.ini"
(umask 077 && printf '[ZopApp]\r\nAppKey=QUILLMATE_DEMO_APP\r\nAppSecret={5aF3c9D1e7B2a8C4f6E0d9B3c1A7e5F2}\r\n' >"$zop_app_ini")

echo "Stand-in marketplace on http://127.0.0.1:$(head -n 1 "$port_file") (demo members: sandbox/README.md)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a "$program"
else
  "$program"
fi
