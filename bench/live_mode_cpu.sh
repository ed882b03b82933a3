#!/usr/bin/env bash
# live_mode_cpu.sh PROGRAM [SECONDS]: what the whole program costs with its window open on the
# light page (Xvfb + openbox, a simulated K100): idle on the page, music mode with a 440 Hz tone
# playing into a PulseAudio null sink, and screen mode over a coloured window. Prints, for each,
# live frames per second (from the HID trace) and the CPU of the program and of the X server over
# SECONDS (10 by default). Build Release for meaningful figures.
set -euo pipefail
export PATH=/usr/bin:$PATH
E2E_NAME=live_mode_cpu
export E2E_OUT=${E2E_OUT:-${TMPDIR:-/tmp}/vantrel-bench} # the trace and logs, outside the tree
source "$(dirname "$0")/../tests/e2e/light_lib.sh"
seconds=${2:-10}
e2e_begin "$1"

light_sound_server

trace=$E2E_OUTPUT/trace.txt
light_start --simulate=100 --trace-hid "$trace"
e2e_wait 10 e2e_state_is tab 1 || e2e_fail "the key page did not open on connection"
x_pid=$(pgrep -n -x Xvfb)

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# measure LABEL: frames per second and CPU over the next SECONDS.
measure() {
  local p0 x0 f0 p1 x1 f1
  p0=$(cpu_ticks "$E2E_PID") x0=$(cpu_ticks "$x_pid") f0=$(frame_starts)
  if [ -n "${PERF_DIR:-}" ]; then # a profile of each measure, for finding where the time goes
    perf record -q --call-graph dwarf,16384 -F 300 -p "$E2E_PID" -o "$PERF_DIR/${1// /_}.data" -- sleep "$seconds" 2>/dev/null
  else
    sleep "$seconds"
  fi
  p1=$(cpu_ticks "$E2E_PID") x1=$(cpu_ticks "$x_pid") f1=$(frame_starts)
  awk -v l="$1" -v f=$((f1 - f0)) -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v t="$ticks" -v s="$seconds" \
    'BEGIN { printf "%-34s %5.1f frames/s  program %5.2f %%  X server %5.2f %% of a core\n", l, f / s, 100 * p / t / s, 100 * x / t / s }'
}

light_tone

light_tab
e2e_wait 5 e2e_state_is tab 3 || e2e_fail "the light tab did not open"
sleep 2
measure "light page, static mode"
e2e_click 200 "$(mode_row 7)"
sleep 2
measure "music mode, window open"
xdotool windowminimize "$E2E_WINDOW"
sleep 2
measure "music mode, window minimised"
xdotool windowactivate --sync "$E2E_WINDOW" 2>/dev/null || xdotool windowmap "$E2E_WINDOW"
sleep 1
e2e_click 200 "$(mode_row 8)"
display -geometry +0+0 -size 1280x800 xc:'#00C000' >/dev/null 2>&1 &
e2e_pids+=($!)
sleep 3
xdotool windowactivate "$E2E_WINDOW" 2>/dev/null || true
sleep 1
measure "screen mode, window open"
e2e_quit
