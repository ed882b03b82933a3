#!/usr/bin/env bash
# Inserting keys by hand: the capture field takes the next key typed into the window, Tab and
# Escape included (Tab does not move the focus away), and Insert stores it as a press and release.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
e2e_start --simulate=100

macro_exists() { e2e_ctl --json macro list 2>/dev/null | grep -q "\"name\": *\"$1\""; }
# events_are NAME "down:9 up:9 …": the stored events in order.
events_are() {
  local json
  json=$(e2e_ctl --json macro show "$1" 2>/dev/null) || return 1
  python3 - "$json" "$2" <<'PY'
import json, sys
events = json.loads(sys.argv[1])["events"]
got = " ".join(f"{e['event']}:{e['virtual_key']}" for e in events)
sys.exit(0 if got == sys.argv[2] else 1)
PY
}

e2e_wait 5 e2e_state_is tab 1 || e2e_fail "the key page did not open on connection"
e2e_click 40 260
e2e_wait 3 e2e_state_is tab 2 || e2e_fail "the macro page did not open"
e2e_click 405 169 # New
e2e_wait 5 macro_exists "Macro 1" || e2e_fail "New made no macro"

e2e_click 427 518 # the capture field
sleep 0.3
e2e_key Tab
sleep 0.3
e2e_screenshot captured-tab
e2e_click 405 560 # Insert
e2e_wait 5 events_are "Macro 1" "down:9 up:9" || e2e_fail "Tab was not captured and inserted (see captured-tab.png)"
e2e_pass "a Tab typed into the capture field is inserted as a press and release"

e2e_click 427 518
sleep 0.3
e2e_key Escape
sleep 0.3
e2e_click 405 560
e2e_wait 5 events_are "Macro 1" "down:9 up:9 down:27 up:27" || e2e_fail "Escape was not captured after the Tab"
e2e_pass "Escape is captured too and goes after the selected event"
e2e_quit
e2e_done
