#!/usr/bin/env bash
# idle_cpu.sh PROGRAM [SECONDS]: the CPU the program spends while idle (a simulated keyboard
# connected, no music or screen mode), measured over SECONDS (30 by default) once without a sound
# server and once with a private PulseAudio daemon whose default sink is a null sink.
set -euo pipefail
program=$(realpath "$1")
seconds=${2:-30}
source "$(dirname "$0")/../tests/support/scratch_home.sh"

ticks=$(getconf CLK_TCK)
# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

pulse_pid=
measure() {
  local label=$1 pid before after
  "$program" --simulate=100 >"$home/out.txt" 2>"$home/err.txt" &
  pid=$!
  sleep 3 # start-up and the first scan are not idle time
  before=$(cpu_ticks "$pid")
  sleep "$seconds"
  after=$(cpu_ticks "$pid")
  send_quit "$XDG_RUNTIME_DIR/Vantrel.sock" >/dev/null || kill "$pid"
  wait "$pid" || true
  awk -v l="$label" -v d=$((after - before)) -v t="$ticks" -v s="$seconds" \
    'BEGIN { printf "%-22s %6.0f ms CPU in %d s = %.3f %% of a core\n", l, 1000 * d / t, s, 100 * d / t / s }'
}
cleanup() {
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

make_scratch_home
# No sound server: nothing listens where the program looks, and none is started for it.
export PULSE_SERVER="unix:$home/no-such-socket"
measure "without a sound server"

pulse_dir=$home/pulse
mkdir -p "$pulse_dir"
XDG_RUNTIME_DIR=$pulse_dir pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --disallow-exit \
  --load="module-null-sink sink_name=vantrel_null" \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$pulse_dir/native" >/dev/null 2>&1 &
pulse_pid=$!
for _ in $(seq 100); do [ -S "$pulse_dir/native" ] && break; sleep 0.05; done
export PULSE_SERVER="unix:$pulse_dir/native"
measure "with PulseAudio"
