#!/usr/bin/env bash
# The home page lists every model and which one is connected; the home tab hides the tab strip,
# and choosing the connected K100 in the list brings the strip back on the key page.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
e2e_start --simulate=100

# The connection logic opened the K100's key page; both models are listed, only the K100 connected.
e2e_wait 5 e2e_state_is tab 1 || e2e_fail "the key page did not open on connection"
e2e_wait 5 e2e_state_is "device" "100 1 Vantrel K100" || e2e_fail "the K100 is not shown connected"
t201_listed() { e2e_window_state | grep -qx 'device 201 2 Vantrel T201'; }
e2e_wait 5 t201_listed || e2e_fail "the T201 is not listed as not connected"
e2e_state_is connection-icon 1 || e2e_fail "no connection icon"
e2e_pass "both models listed, the K100 connected"

e2e_click 40 100 # the home tab
e2e_wait 2 e2e_state_is tab 0 || e2e_fail "the home tab did not open"
e2e_state_is tabstrip 0 || e2e_fail "the tab strip stays on the home page"
e2e_state_is page-0 1 || e2e_fail "the home page is not shown"
e2e_pass "the home tab shows the device list without the tab strip"

e2e_click 646 337 # the first row of the device list: the connected K100
e2e_wait 2 e2e_state_is tab 1 || e2e_fail "choosing the K100 did not open the key page"
e2e_state_is tabstrip 1 || e2e_fail "the tab strip did not come back"
e2e_state_is page-1 1 || e2e_fail "the key page container is not shown"
e2e_pass "choosing the K100 opens the key page"

# A press on the background (the caption band: no control takes it) drags the window with the
# pointer.
read -r x0 y0 < <(e2e_window_position)
xdotool mousemove --window "$E2E_WINDOW" 400 30 mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove_relative -- 20 10; sleep 0.05; done
xdotool mouseup 1
moved() { read -r x1 y1 < <(e2e_window_position); [ "$x1" -ne "$x0" ] && [ "$y1" -ne "$y0" ]; }
e2e_wait 2 moved || e2e_fail "dragging the background did not move the window (still at $x0,$y0)"
e2e_pass "dragging the background moves the window"

e2e_quit
e2e_pass "the quit message ends the program with status 0"
e2e_done
