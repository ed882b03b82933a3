#!/usr/bin/env bash
# Closing as the desktop does it, and quitting with a dialog open. Without a display the program
# says so and ends; a close asked by the window manager (_NET_CLOSE_WINDOW, as a taskbar or
# `wmctrl -c` sends) follows the close setting and keeps a recording in progress; a quit (SIGTERM)
# while the key assignment or the close-behaviour dialog is open closes everything and ends.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/key_page.sh"
e2e_begin "$@"

# No display at all: one line that says so and names --no-window, status 1, and no window system
# tried behind the user's back.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$E2E_PROGRAM" --simulate=100 \
  >"$E2E_OUTPUT/nodisplay.out" 2>"$E2E_OUTPUT/nodisplay.err" || status=$?
[ "$status" -eq 1 ] || e2e_fail "without a display the program ended with status $status"
grep -v '^==' "$E2E_OUTPUT/nodisplay.err" >"$E2E_OUTPUT/nodisplay.lines" || true
[ "$(wc -l <"$E2E_OUTPUT/nodisplay.lines")" -eq 1 ] && grep -q -- '--no-window' "$E2E_OUTPUT/nodisplay.lines" ||
  e2e_fail "without a display it did not say so in one line: $(cat "$E2E_OUTPUT/nodisplay.err")"
e2e_pass "without a display: one line naming --no-window, status 1"

# net_close WINDOW: what a taskbar's close (or wmctrl -c) does: _NET_CLOSE_WINDOW to the window
# manager, which sends the window WM_DELETE_WINDOW.
net_close() {
  python3 - "$1" <<'PY'
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
d = x11.XOpenDisplay(None)
root = x11.XDefaultRootWindow(d)
ev = ClientMessage(type=33, send_event=1, display=d, window=int(sys.argv[1]),
                   message_type=x11.XInternAtom(d, b"_NET_CLOSE_WINDOW", 0), format=32)
ev.data[0], ev.data[1] = 0, 2  # no time stamp; from a pager (a taskbar)
x11.XSendEvent(d, root, 0, (1 << 19) | (1 << 20), ctypes.byref(ev))
x11.XFlush(d)
PY
}
macro_events() { e2e_ctl --simulate=100 --json macro show "$1" 2>"$E2E_OUTPUT/macro-show.err" | tee "$E2E_OUTPUT/macro-show.json" | python3 -c 'import json,sys; print(len(json.load(sys.stdin)["events"]))' 2>/dev/null || echo 0; }
ended() { ! kill -0 "$E2E_PID" 2>/dev/null; }
wait_status() { local s=0; wait "$E2E_PID" || s=$?; echo "$s"; }

# The user chose "exit" on close: a recording running when the taskbar closes the window is kept.
mkdir -p "$XDG_CONFIG_HOME/Vantrel"
printf '[settings]\nexit_mode=2\n' >"$XDG_CONFIG_HOME/Vantrel/settings.ini"
VANTREL_RECORDER=window e2e_start --simulate=100
e2e_wait 10 e2e_state_is tab 1 || e2e_fail "the key page did not open on connection"
e2e_click 40 260
e2e_wait 3 e2e_state_is tab 2 || e2e_fail "the macro page did not open"
e2e_click 405 169 # New: Macro 1, selected
macro_listed() { e2e_ctl --json macro list 2>/dev/null | grep -q '"Macro 1"'; }
e2e_wait 5 macro_listed || e2e_fail "New made no macro"
e2e_click 1030 679 # Record
sleep 0.3
e2e_key h i
sleep 0.3
net_close "$E2E_WINDOW"
e2e_wait 20 ended || e2e_fail "the window manager's close did not end the program (exit_mode 2)"
[ "$(wait_status)" -eq 0 ] || e2e_fail "the close ended the program with a failure status"
events=$(macro_events "Macro 1")
[ "$events" -ge 4 ] || e2e_fail "the recording in progress was lost on close: Macro 1 holds $events events"
e2e_pass "the window manager's close stops and keeps a recording, then follows exit_mode 2"

# The key assignment dialog is open when the quit signal comes: it closes, and so does the program.
e2e_start --simulate=100
e2e_wait 10 e2e_state_is tab 1 || e2e_fail "the key page did not open again"
remember_position
e2e_click "${KEY_ESC[@]}" 3 # the context menu of Esc
sleep 1
# shellcheck disable=SC2046
e2e_click $(menu_item "${KEY_ESC[@]}" 1) # a macro: the assignment dialog
e2e_wait 10 e2e_state_is modal 1 || e2e_fail "the assignment dialog did not open"
kill -TERM "$E2E_PID"
e2e_wait 20 ended || e2e_fail "SIGTERM with the assignment dialog open left the program running"
[ "$(wait_status)" -eq 0 ] || e2e_fail "SIGTERM ended the program with a failure status"
e2e_pass "SIGTERM with the assignment dialog open ends the program"

# Not chosen yet: the window manager's close asks with the close-behaviour dialog; the quit
# message comes while it is open.
printf '[settings]\nexit_mode=0\n' >"$XDG_CONFIG_HOME/Vantrel/settings.ini"
e2e_start --simulate=100
e2e_wait 10 e2e_state_is tab 1 || e2e_fail "the key page did not open a third time"
net_close "$E2E_WINDOW"
e2e_wait 10 e2e_state_is modal 1 || e2e_fail "the window manager's close did not ask with the close-behaviour dialog"
e2e_state_is window shown || e2e_fail "the window went before the question was answered"
send_quit "$XDG_RUNTIME_DIR/Vantrel.sock"
e2e_wait 20 ended || e2e_fail "the quit message with the close-behaviour dialog open left the program running"
[ "$(wait_status)" -eq 0 ] || e2e_fail "the quit message ended the program with a failure status"
e2e_pass "the quit message with the close-behaviour dialog open ends the program"

# A damaged profile database: the window shows its error box while it starts; SIGTERM then ends
# the program (the box closes and no further box holds the quit up).
for db in "$XDG_DATA_HOME/Vantrel Files/db/"*.db; do printf 'not a database, but long enough to look like one %.0s' $(seq 40) >"$db"; done
"$E2E_PROGRAM" --simulate=100 >>"$E2E_OUTPUT/program.out" 2>>"$E2E_OUTPUT/program.err" &
E2E_PID=$!
e2e_pids+=("$E2E_PID")
error_box() { xdotool search --pid "$E2E_PID" --name '^MessageBox$' >/dev/null 2>&1; }
e2e_wait 60 error_box || e2e_fail "no error box for the damaged database"
kill -TERM "$E2E_PID"
e2e_wait 20 ended || e2e_fail "SIGTERM while the start-up error box shows left the program running"
e2e_pass "SIGTERM while the start-up error box shows ends the program"
e2e_done
