# What the light page's scenarios share: the places of the page in a 1280 x 720 window, the HID
# trace, and a start that gives a sanitised build on a busy machine the time it needs.
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# e2e_start with longer waits: the program under AddressSanitizer can take well over ten seconds
# to open its window when every core is busy.
light_start() {
  [ -n "${E2E_DISPLAY_STARTED:-}" ] || { e2e_display; E2E_DISPLAY_STARTED=1; }
  "$E2E_PROGRAM" "$@" >>"$E2E_OUTPUT/program.out" 2>>"$E2E_OUTPUT/program.err" &
  E2E_PID=$!
  e2e_pids+=("$E2E_PID")
  e2e_wait 60 e2e_window_state_ok || e2e_fail "the window does not answer"
  e2e_wait 30 e2e_find_window || e2e_fail "the window did not appear"
}

light_tab() { e2e_click 40 340; }
key_tab() { e2e_click 40 180; }
mode_row() { echo $((399 + 34 * ($1 - 1))); } # y of the mode list's row of mode N (x 200)
quick_colour() { echo $((624 + 30 * $1)); }   # x of quick colour N (y 558)
# traced REGEX: an output report in the trace matches (its bytes in hex after the path).
traced() { grep -Eq "out +sim:[0-9]+:[0-9]+:[0-9]+ $1" "$trace"; }
# settle: the wait dialog of the last job has closed and the worker's pause after a write is over,
# as a user sees before the next click counts.
settle() {
  e2e_wait 10 e2e_state_is wait 0 || e2e_fail "the wait dialog stays open"
  sleep 0.3
}

# light_sound_server: a private PulseAudio daemon whose default sink is a null sink, as the test
# suite starts one (PULSE_SERVER exported).
light_sound_server() {
  local dir=$home/pulse
  mkdir -p "$dir"
  XDG_RUNTIME_DIR=$dir pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --disallow-exit \
    --load="module-null-sink sink_name=vantrel_null" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/native" >"$E2E_OUTPUT/pulse.log" 2>&1 &
  e2e_pids+=($!)
  e2e_wait 10 test -S "$dir/native" || e2e_fail "PulseAudio did not start"
  export PULSE_SERVER="unix:$dir/native"
}

# light_tone: a 440 Hz tone into the sound server, for as long as the scenario runs.
light_tone() {
  python3 -c '
import math, struct, sys
rate = 44100
second = b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * 440 * i / rate))) for i in range(rate))
while True:
    sys.stdout.buffer.write(second)
' | pacat --raw --format=s16le --rate=44100 --channels=1 2>"$E2E_OUTPUT/pacat.log" &
  e2e_pids+=($!)
}

# frame_starts: live frames in the trace (their first chunk, offset 0, on the streaming interface).
frame_starts() { grep -Ec "out +sim:[0-9]+:[0-9]+:3 00 F1 3C 00 00 " "$trace" || true; }
