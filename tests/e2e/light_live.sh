#!/usr/bin/env bash
# The live light modes on a K100 while the light page shows them: the music mode with a tone
# playing into a PulseAudio null sink streams frames (their rate is reported; the benchmarks judge
# it, not this scenario, which may run on a busy machine); the screen mode mirrors
# a green window covering the screen; leaving the page stops the stream and coming back resumes it.
# The system's Python answers in a tenth of the time a version manager's shim takes, which the
# harness's polls need on a busy machine.
export PATH=/usr/bin:$PATH
source "$(dirname "$0")/light_lib.sh"
e2e_begin "$@"

light_sound_server

trace=$E2E_OUTPUT/trace.txt # kept with the scenario's output
light_start --simulate=100 --trace-hid "$trace"
e2e_wait 5 e2e_state_is tab 1 || e2e_fail "the key page did not open on connection"

# more_frames_than N: the trace holds more than N live frames.
more_frames_than() { [ "$(frame_starts)" -gt "$1" ]; }
# frames_per_second SECONDS: live frames per second over the last SECONDS of the trace.
frames_per_second() {
  python3 - "$trace" "$1" <<'PY'
import re, sys
times = [float(l.split()[0]) for l in open(sys.argv[1]) if re.search(r"out +sim:\d+:\d+:3 00 F1 3C 00 00 ", l)]
span = float(sys.argv[2]) * 1000
recent = [t for t in times if t >= times[-1] - span] if times else []
print(0 if len(recent) < 2 else round((len(recent) - 1) * 1000 / (recent[-1] - recent[0]), 1))
PY
}

light_tone

light_tab
e2e_wait 3 e2e_state_is tab 3 || e2e_fail "the light tab did not open"
e2e_click 200 "$(mode_row 7)" # music
e2e_wait 10 more_frames_than 30 || e2e_fail "the music mode streams no frames (the tone's spectrum is lit)"
flowing=$(frame_starts)
e2e_wait 10 more_frames_than $((flowing + 30)) || e2e_fail "the music mode's frames stopped"
fps=$(frames_per_second 3)
echo "music mode: $fps live frames per second"
e2e_pass "the music mode streams frames while a tone plays"

# Leaving the page stops the stream at once; coming back resumes it.
key_tab
e2e_wait 3 e2e_state_is tab 1 || e2e_fail "the key tab did not open"
# still_for_a_second: no frame came in the last second (frames already on their way may land
# just after the switch; a stream that goes on never passes).
still_for_a_second() {
  local before
  before=$(frame_starts)
  sleep 1
  [ "$(frame_starts)" -eq "$before" ]
}
e2e_wait 5 still_for_a_second || e2e_fail "frames went on after the light page was left"
stopped=$(frame_starts)
light_tab
e2e_wait 5 more_frames_than $((stopped + 20)) || e2e_fail "the stream did not resume on the light page"
e2e_pass "leaving the page stops the stream, returning resumes it"

# Screen mode over a green window that covers the screen.
e2e_click 200 "$(mode_row 8)"
display -geometry +0+0 -size 1280x800 xc:'#00C000' >/dev/null 2>&1 &
green_pid=$!
e2e_pids+=("$green_pid")
# green_frames: whether the last live frame is mostly green (its first 60 bytes: 20 keys).
green_frame() {
  python3 - "$trace" <<'PY'
import re, sys
last = None
for l in open(sys.argv[1]):
    if re.search(r"out +sim:\d+:\d+:3 00 F1 3C 00 00 ", l):
        last = l
if not last:
    sys.exit(1)
data = [int(b, 16) for b in last.split()[3 + 5:3 + 65]]
keys = [data[i:i + 3] for i in range(0, 60, 3)]
green = sum(1 for r, g, b in keys if g > 150 and r < 60 and b < 60)
sys.exit(0 if green >= 15 else 1)
PY
}
e2e_wait 10 green_frame || e2e_fail "the screen mode did not send the green of the screen"
e2e_screenshot screen-mode
e2e_pass "the screen mode sends the colour of the screen"
kill "$green_pid" 2>/dev/null || true

e2e_quit
e2e_pass "the program ends with status 0"
e2e_done
