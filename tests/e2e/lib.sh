# The end-to-end harness: the program as a user runs it, on a real X server with a real window
# manager, driven with real pointer clicks and typing. Source it from a scenario script:
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_begin "$@"                     # $1: the vantrel binary of the build tree (vantrelctl beside it)
#   e2e_start --simulate=100,201      # scratch HOME/XDG folders, Xvfb, openbox, the program, its window
#   e2e_click 640 400                 # window coordinates
#   e2e_wait 2 e2e_state_is tab 1     # a condition, retried until a timeout (seconds)
#   e2e_ctl --json status             # vantrelctl against the running program
#   e2e_pass "the key page opens"     # or e2e_fail "why" (keeps a screenshot)
#
# Each scenario gets an output folder ($E2E_OUT/<scenario>, default ./e2e-output beside ctest)
# with the program's log and, when it fails, a screenshot of the screen.
# Everything it starts is stopped when the script exits.

set -euo pipefail

E2E_NAME=$(basename "${0%.sh}")
E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
e2e_pids=()
e2e_passed=0

# e2e_begin PROGRAM: where the programs are, the output folder and the clean-up.
e2e_begin() {
  E2E_PROGRAM=$(realpath "$1")
  E2E_CTL=$(dirname "$E2E_PROGRAM")/../app/vantrelctl
  [ -x "$E2E_CTL" ] || E2E_CTL=$(dirname "$E2E_PROGRAM")/vantrelctl
  E2E_OUTPUT=${E2E_OUT:-$PWD/e2e-output}/$E2E_NAME
  rm -rf "$E2E_OUTPUT"
  mkdir -p "$E2E_OUTPUT"
  # shellcheck source=../support/scratch_home.sh
  source "$E2E_LIB_DIR/../support/scratch_home.sh"
  make_scratch_home
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  local status=$?
  # The program first, so it can still save; then the desktop.
  for ((i = ${#e2e_pids[@]} - 1; i >= 0; i--)); do kill "${e2e_pids[i]}" 2>/dev/null || true; done
  for pid in "${e2e_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$home"
  exit "$status"
}

# e2e_display: a private X server and openbox on it (DISPLAY exported).
e2e_display() {
  local number_file=$home/display
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$number_file" 2>/dev/null &
  e2e_pids+=($!)
  for _ in $(seq 200); do [ -s "$number_file" ] && break; sleep 0.05; done
  [ -s "$number_file" ] || { echo "Xvfb did not start"; exit 1; }
  export DISPLAY=":$(head -n 1 "$number_file")"
  openbox --sm-disable >"$E2E_OUTPUT/openbox.log" 2>&1 &
  e2e_pids+=($!)
  # openbox owns the screen once the _NET_SUPPORTING_WM_CHECK property is there.
  e2e_wait 10 e2e_wm_running || { echo "openbox did not start"; exit 1; }
}

e2e_wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# e2e_start ARGS...: the desktop (unless DISPLAY is already one of ours) and the program with ARGS;
# waits for its window ($E2E_WINDOW) and for the window to answer state queries.
e2e_start() {
  [ -n "${E2E_DISPLAY_STARTED:-}" ] || { e2e_display; E2E_DISPLAY_STARTED=1; }
  "$E2E_PROGRAM" "$@" >>"$E2E_OUTPUT/program.out" 2>>"$E2E_OUTPUT/program.err" &
  E2E_PID=$!
  e2e_pids+=("$E2E_PID")
  e2e_wait 30 e2e_window_state_ok || e2e_fail "the window does not answer"
  e2e_wait 20 e2e_find_window || e2e_fail "the window did not appear"
}

# Sets E2E_WINDOW to the program's visible main window.
# (SDL makes short-lived helper windows too: only one that still exists and is mapped counts.)
e2e_find_window() {
  local id
  E2E_WINDOW=
  for id in $(xdotool search --pid "$E2E_PID" --name '^Vantrel$' 2>/dev/null); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && E2E_WINDOW=$id
  done
  [ -n "$E2E_WINDOW" ]
}

e2e_window_state_ok() { e2e_window_state >/dev/null 2>&1; }

# e2e_request TEXT: one request on the running program's socket; prints the answer.
e2e_request() {
  python3 - "$XDG_RUNTIME_DIR/Vantrel.sock" "$1" <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.settimeout(10)
s.connect(sys.argv[1])
s.sendall(sys.argv[2].encode() + b"\n")
data = b""
while True:
    chunk = s.recv(65536)
    if not chunk:
        break
    data += chunk
sys.stdout.write(data.decode())
PY
}

# What the window shows, one "name value..." line each, read from its controls by the window
# itself: window, tab, tabstrip, connection-icon, battery, tabs (visibility of each), selected,
# page-N (shown 1 or 0), device TYPE STATE NAME, status (the home heading), hint (the line
# under the list), wait, messagebox.
e2e_window_state() {
  local state
  state=$(e2e_request window-state) || return 1
  case "$state" in error*|"") return 1 ;; esac
  printf '%s\n' "$state"
}

# e2e_state NAME: the value(s) of one line of the window's state.
e2e_state() { e2e_window_state | awk -v n="$1" '$1 == n { $1 = ""; sub(/^ /, ""); print; exit }'; }
# e2e_state_is NAME VALUE: true when the line has that value.
e2e_state_is() { [ "$(e2e_state "$1")" = "$2" ]; }
# No job runs: no wait dialog, and the window takes input again.
e2e_idle() { e2e_state_is wait 0 && e2e_state_is enabled 1; }

# e2e_wait SECONDS COMMAND...: retries COMMAND every 50 ms until it succeeds or time is up. SECONDS
# is what the condition takes on a quiet machine; a busy one (CI, a build beside) may take far
# longer, and the deadline only decides that it never happened: it allows ten times SECONDS, at
# least 30 s.
e2e_wait() {
  local seconds=$1
  shift
  local allowed=$((seconds * 10 < 30 ? 30 : seconds * 10))
  local end=$((SECONDS + allowed))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.05
  done
}

# e2e_click X Y [BUTTON]: a real pointer click at window coordinates.
e2e_click() {
  e2e_find_window || e2e_fail "the window is gone"
  xdotool mousemove --window "$E2E_WINDOW" "$1" "$2" || e2e_fail "cannot move the pointer over the window"
  sleep 0.05
  xdotool click "${3:-1}"
  sleep 0.1
}
# e2e_type TEXT: typed into the focused window.
e2e_type() { xdotool type --delay 20 "$1"; }
# e2e_key KEYS...: key presses (xdotool names: Return, Escape, ctrl+a).
e2e_key() { xdotool key --delay 20 "$@"; }
# The window's place on the screen: "X Y".
e2e_window_position() { e2e_find_window && xdotool getwindowgeometry "$E2E_WINDOW" | awk '/Position/ { split($2, p, ","); print p[1], p[2] }'; }

# e2e_ctl ARGS...: vantrelctl against the running program (same scratch home).
e2e_ctl() { "$E2E_CTL" "$@"; }

# e2e_screenshot NAME: the whole screen into the output folder.
e2e_screenshot() { import -window root "$E2E_OUTPUT/$1.png" 2>/dev/null || xwd -root -silent >"$E2E_OUTPUT/$1.xwd"; }

# e2e_fail MESSAGE: keeps a screenshot, the window's state and the log, and ends the scenario.
e2e_fail() {
  echo "FAIL: $E2E_NAME: $1"
  [ -n "${DISPLAY:-}" ] && e2e_screenshot failure
  e2e_window_state >"$E2E_OUTPUT/window-state.txt" 2>/dev/null || true
  echo "output kept in $E2E_OUTPUT"
  tail -n 20 "$E2E_OUTPUT/program.err" 2>/dev/null || true
  exit 1
}
# e2e_pass MESSAGE: one more check passed.
e2e_pass() { echo "ok: $1"; e2e_passed=$((e2e_passed + 1)); }
# e2e_done: the summary line of the scenario.
e2e_done() { echo "$e2e_passed passed, 0 failed"; }

# e2e_quit: the quit message, then waits for a clean exit 0.
e2e_quit() {
  send_quit "$XDG_RUNTIME_DIR/Vantrel.sock"
  local status=0
  wait "$E2E_PID" || status=$?
  [ "$status" -eq 0 ] || e2e_fail "the program ended with status $status"
}
