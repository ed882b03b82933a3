#!/usr/bin/env bash
# Starts the program on a simulated family-B keyboard on its receiver, with a HID trace, and checks
# that it connects, reports the connection and traces the post-connect read-back.
set -euo pipefail
program=$1
source "$(dirname "$0")/../support/scratch_home.sh"
make_scratch_home
trap 'kill $pid 2>/dev/null || true; rm -rf "$home"' EXIT

"$program" --no-window --simulate=201:1 --trace-hid "$home/receiver.txt" >"$home/out.txt" 2>"$home/err.txt" &
pid=$!
for _ in $(seq 100); do grep -q '^connection:' "$home/out.txt" 2>/dev/null && break; sleep 0.05; done
grep -qx 'connection: Vantrel T201 via 2.4 GHz receiver' "$home/out.txt" || { echo "no connection"; cat "$home"/*.txt; exit 1; }

send_quit "$XDG_RUNTIME_DIR/Vantrel.sock"
wait "$pid" && status=0 || status=$?
[ "$status" -eq 0 ] || { echo "quit gave exit status $status"; exit 1; }
# On the receiver the key pages are off, so the post-connect work reads no slots back, though the
# scan opened the receiver's interface (it reported the connection above). A second run on the
# cable reads the slots back.
if grep -q ' 07 FB 01' "$home/receiver.txt" 2>/dev/null; then
  echo "slots read back on the receiver"; cat "$home/receiver.txt"; exit 1
fi
# Ctrl+C and SIGTERM end it as the quit message does: exit 0, state kept, socket removed.
state="$XDG_DATA_HOME/Vantrel Files/simulator/201-0.state"
for signal in TERM INT; do
  rm -f "$state" "$home/trace.txt"
  "$program" --no-window --simulate=201:0 --trace-hid "$home/trace.txt" >"$home/out.txt" 2>"$home/err.txt" &
  pid=$!
  for _ in $(seq 100); do grep -q 'feature-in' "$home/trace.txt" 2>/dev/null && break; sleep 0.05; done
  kill -"$signal" "$pid"
  wait "$pid" && status=0 || status=$?
  [ "$status" -eq 0 ] || { echo "SIG$signal gave exit status $status"; cat "$home/err.txt"; exit 1; }
  grep -q 'feature-out  *sim:0:0:1 07 FB 01' "$home/trace.txt" || { echo "no read-back in the trace"; cat "$home/trace.txt"; exit 1; }
  [ -f "$state" ] || { echo "simulator state not kept after SIG$signal"; exit 1; }
  [ ! -e "$XDG_RUNTIME_DIR/Vantrel.sock" ] || { echo "socket left after SIG$signal"; exit 1; }
done
echo "3 passed, 0 failed"
