#!/usr/bin/env bash
# light_preview_cpu.sh PROGRAM [SECONDS]: what the whole program costs with its window open on the
# light page (Xvfb + openbox, a simulated K100) while the preview animates a colourful wave at top
# speed, and how often it wakes while the window is minimised. Prints the program's and the X
# server's CPU over SECONDS (10 by default) and the program's wake-ups (context switches of all
# its threads) per second. Build Release for meaningful figures.
set -euo pipefail
export PATH=/usr/bin:$PATH
E2E_NAME=light_preview_cpu
export E2E_OUT=${E2E_OUT:-${TMPDIR:-/tmp}/vantrel-bench} # logs, outside the tree
source "$(dirname "$0")/../tests/e2e/light_lib.sh"
seconds=${2:-10}
e2e_begin "$1"

light_start --simulate=100
e2e_wait 10 e2e_state_is tab 1 || e2e_fail "the key page did not open on connection"
x_pid=${e2e_pids[0]} # our own X server (light_start started it first), not another test's

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Every switch of every thread of the program: each is a wake-up or a preemption.
switches() { cat /proc/"$E2E_PID"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }'; }
measure() {
  local p0 x0 s0 p1 x1 s1
  p0=$(cpu_ticks "$E2E_PID") x0=$(cpu_ticks "$x_pid") s0=$(switches)
  sleep "$seconds"
  p1=$(cpu_ticks "$E2E_PID") x1=$(cpu_ticks "$x_pid") s1=$(switches)
  awk -v l="$1" -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v w=$((s1 - s0)) -v t="$ticks" -v s="$seconds" \
    'BEGIN { printf "%-40s program %5.2f %%  X server %5.2f %% of a core  %6.1f wake-ups/s\n", l, 100 * p / t / s, 100 * x / t / s, w / s }'
}

light_tab
e2e_wait 5 e2e_state_is tab 3 || e2e_fail "the light tab did not open"
settle
e2e_click 200 "$(mode_row 3)" # wave, colourful by default
settle
e2e_click 590 512 # the speed slider's far end: the model's top speed
settle
sleep 2
measure "wave, colourful, top speed, window open"
xdotool windowminimize "$E2E_WINDOW"
sleep 2
measure "the same, window minimised"
xdotool windowactivate --sync "$E2E_WINDOW" 2>/dev/null || xdotool windowmap "$E2E_WINDOW"
sleep 1
e2e_click 200 "$(mode_row 1)" # static: a still picture
settle
sleep 2
measure "static, window open"
e2e_quit
e2e_done
