#!/usr/bin/env bash
# Unplugging and plugging a simulated keyboard while the window is open: the window follows
# within a second (tabs, connection icon, device list) through the same notice path as udev.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
e2e_start --simulate=100
e2e_wait 5 e2e_state_is connection-icon 1 || e2e_fail "the K100 is not shown connected at start"

e2e_ctl sim unplug K100 >"$E2E_OUTPUT/unplug.txt" || e2e_fail "vantrelctl sim unplug failed: $(cat "$E2E_OUTPUT/unplug.txt")"
e2e_wait 1 e2e_state_is connection-icon 0 || e2e_fail "the connection icon stays after the unplug"
e2e_state_is tabstrip 0 || e2e_fail "the tab strip stays without a keyboard"
e2e_state_is tab 0 || e2e_fail "the home page did not come back"
e2e_state_is device "100 2 Vantrel K100" || e2e_fail "the K100 is still listed as connected"
e2e_pass "unplugged: the window shows no keyboard within a second"

e2e_ctl sim plug K100 >"$E2E_OUTPUT/plug.txt" || e2e_fail "vantrelctl sim plug failed: $(cat "$E2E_OUTPUT/plug.txt")"
e2e_wait 1 e2e_state_is connection-icon 1 || e2e_fail "no connection icon after the plug"
e2e_state_is tab 1 || e2e_fail "the key page did not open after the plug"
e2e_state_is tabstrip 1 || e2e_fail "no tab strip after the plug"
e2e_state_is device "100 1 Vantrel K100" || e2e_fail "the K100 is not listed as connected"
e2e_pass "plugged again: the window shows the keyboard within a second"

e2e_quit
e2e_done
