#!/bin/sh
# Starts the stand-in marketplace (zvsandbox) with the demo shop and its product server, points the
# program's Configurations/network.ini at both (without the marketplace's pacing of goods operations,
# which the stand-in does not need), and starts QuillmateGUI from the build folder; without a display the
# program runs under a virtual one. The stand-in stops when the program ends.
#
# The stand-in listens on the same port every run: the goods a run downloads keep the addresses of their
# pictures, which name the port, and a picture move in a later run fetches them from there. The first
# run takes port 28470 (another when it is taken) and keeps it in the program's folder (zvsandbox.port);
# a run that finds the kept port taken listens on another and says so.
#
# The stand-in keeps what the seller changes on it (prices uploaded, pictures moved, trades consigned) in
# zvsandbox.state beside the port file, with the log of its later changes (zvsandbox.state.log), written
# when it changes, so the next run finds the marketplace as this one left it. With --fresh (make run
# FRESH=1) the run starts from the demo shop again: the kept state and its log are removed first. The program's own data (its folder's Users/) stays either way.
set -eu
build=${1:-build}
fresh=${2:-}
root=$(cd "$(dirname "$0")/.." && pwd)
program="$build/shell/QuillmateGUI"
sandbox="$build/sandbox/zvsandbox"
data="$root/sandbox/data/demo.json"
network_ini="$build/shell/Configurations/network.ini"
port_kept="$build/shell/zvsandbox.port"
state_kept="$build/shell/zvsandbox.state"

if [ "$fresh" = "--fresh" ]; then
  rm -f "$state_kept" "$state_kept.part" "$state_kept.log"
  echo "The stand-in marketplace starts afresh from the demo shop (the program's own data stay as they are)."
fi

port_file=$(mktemp)
"$sandbox" --data "$data" --network-ini "$network_ini" --port 28470 --port-file "$port_kept" \
  --state-file "$state_kept" --product-port 0 >"$port_file" &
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

echo "Stand-in marketplace on http://127.0.0.1:$(head -n 1 "$port_file") (demo members: sandbox/README.md);" \
  "it keeps the changes of earlier runs in $state_kept (make run FRESH=1 starts it afresh)"
echo "The program's own messages go to $build/shell/Log/Messages.log; this terminal shows its warnings."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  echo "No display: the program runs under xvfb, where nobody sees it (to watch it, run make run from a" \
    "desktop session or over ssh -X). It ends when you stop this command (Ctrl+C)."
  xvfb-run -a "$program"
else
  "$program"
fi
