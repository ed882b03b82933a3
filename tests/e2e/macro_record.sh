#!/usr/bin/env bash
# Recording a macro as a user does: another program (xev) has the focus, Record is pressed with a
# real click, "Hi⏎" is typed (XTest) at known pauses, Stop is pressed. The macro holds the keys with their
# pauses and xev received none of them. Then the same with the recorder held to the window's own
# keys, and the recorded macro, bound to a key, reaches the simulated keyboard.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
e2e_start --simulate=100

macro_tab() { e2e_click 40 260; e2e_wait 3 e2e_state_is tab 2 || e2e_fail "the macro page did not open"; }
macro_exists() { e2e_ctl --json macro list 2>/dev/null | grep -q "\"name\": *\"$1\""; }
record_stop() { e2e_click 1030 679; } # Record, and Stop in its place while recording
# Shift+H, I, Return with these pauses (ms) after each key event; the last event keeps 0.
pauses=(150 100 120 200 80 250 100 0)
# Typed through XTest with the pauses held by the X server itself (each event is processed that
# long after the one before), so a busy machine delaying this script does not change them.
type_hi() {
  python3 - "${pauses[@]}" <<'PY'
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
d = x11.XOpenDisplay(None)
pauses = [int(p) for p in sys.argv[1:]]
keys = [("Shift_L", 1), ("h", 1), ("h", 0), ("Shift_L", 0), ("i", 1), ("i", 0), ("Return", 1), ("Return", 0)]
for i, (name, down) in enumerate(keys):
    code = x11.XKeysymToKeycode(d, x11.XStringToKeysym(name.encode()))
    xtst.XTestFakeKeyEvent(d, code, down, pauses[i - 1] if i else 0)
x11.XSync(d, 0)
PY
  sleep 0.3 # the last events reach the window
}
# check_macro NAME: the 8 events in order, each pause within 15 ms of the one typed.
check_macro() {
  e2e_ctl --json macro show "$1" >"$E2E_OUTPUT/$2.json" || e2e_fail "vantrelctl cannot show $1"
  python3 - "$E2E_OUTPUT/$2.json" "${pauses[@]}" <<'PY' || e2e_fail "$1 does not hold what was typed (see $2.json)"
import json, sys
events = json.load(open(sys.argv[1]))["events"]
pauses = [int(p) for p in sys.argv[2:]]
want = [("down", 160), ("down", 72), ("up", 72), ("up", 160),
        ("down", 73), ("up", 73), ("down", 13), ("up", 13)]
got = [(e["event"], e["virtual_key"]) for e in events]
if got != want:
    sys.exit(f"events {got}, expected {want}")
for i, (e, p) in enumerate(zip(events, pauses)):
    if abs(e["delay_ms"] - p) > 15:
        sys.exit(f"event {i}: delay {e['delay_ms']} ms, typed {p} ms")
PY
}

e2e_wait 5 e2e_state_is tab 1 || e2e_fail "the key page did not open on connection"
macro_tab
e2e_click 405 169 # New
e2e_wait 5 macro_exists "Macro 1" || e2e_fail "New made no macro"
e2e_pass "a new macro from the page"

# The other program, with the focus; placed clear of the page's buttons.
xev -geometry 300x110+350+600 -name e2e-xev >"$E2E_OUTPUT/xev.out" 2>&1 &
e2e_pids+=($!)
xev_pid=$!
e2e_wait 10 xdotool search --pid "$xev_pid" --name e2e-xev >/dev/null || e2e_fail "xev did not appear"
xev_window=$(xdotool search --pid "$xev_pid" --name e2e-xev | tail -n 1)
keys_at_xev() { grep -c '^KeyPress\|^KeyRelease' "$E2E_OUTPUT/xev.out" || true; }

record_stop
timeout 5 xdotool windowactivate --sync "$xev_window" || e2e_fail "xev cannot take the focus"
sleep 0.2
before=$(keys_at_xev)
type_hi
record_stop
check_macro "Macro 1" grab
[ "$(keys_at_xev)" = "$before" ] || e2e_fail "xev received keys while recording"
# xev had the focus all along: once recording stops, the keys reach it again.
timeout 5 xdotool windowactivate --sync "$xev_window" || true
xdotool key z
e2e_wait 3 test "$(keys_at_xev)" -gt "$before" || e2e_fail "xev did not get keys after the recording either"
e2e_pass "keys typed into xev are recorded with their pauses and none reaches xev"

# The recorded macro on the A key: the keyboard decodes the same keys.
e2e_ctl key set A "macro:Macro 1" >/dev/null || e2e_fail "vantrelctl cannot bind the macro"
e2e_quit
state="$XDG_DATA_HOME/Vantrel Files/simulator/100-0.state"
stream=$(python3 "$E2E_LIB_DIR/../cli/sim_state.py" "$state" a.macro.0)
python3 - "$stream" <<'PY' || e2e_fail "the keyboard's macro is not the recorded one: $stream"
import sys
b = [int(v) for v in sys.argv[1].split()]
assert b[1] == 8, b[:2]
usages = [b[2 + 3 * i] for i in range(8)]
assert usages == [225, 11, 11, 225, 12, 12, 40, 40], usages
presses = [bool(b[4 + 3 * i] & 0x80) for i in range(8)]
assert presses == [True, True, False, False, True, False, True, False], presses
PY
e2e_pass "the macro bound to a key reaches the keyboard"

# Held to the window's own keys: the page says so, and the window's keys are recorded.
VANTREL_RECORDER=window e2e_start --simulate=100
e2e_wait 5 e2e_state_is tab 1 || e2e_fail "the key page did not open again"
macro_tab
e2e_click 405 169 # New: Macro 2, selected
e2e_wait 5 macro_exists "Macro 2" || e2e_fail "New made no second macro"
record_stop
sleep 0.2
type_hi
e2e_screenshot window-recording
record_stop
check_macro "Macro 2" window
e2e_pass "keys typed into the window are recorded with their pauses"
e2e_quit
e2e_done
