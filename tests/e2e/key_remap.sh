#!/usr/bin/env bash
# Caps Lock becomes Escape with two clicks on the key page: the key on the keyboard view, then Esc
# on the function keyboard. The stored assignment and the keyboard's own decoded key table agree.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/key_page.sh"
e2e_begin "$@"
e2e_start --simulate=100
e2e_wait 5 e2e_state_is tab 1 || e2e_fail "the key page did not open on connection"

e2e_click "${KEY_CAPS[@]}"
e2e_click "${FUNCTION_ESC[@]}"
e2e_wait 10 e2e_state_is wait 0 || e2e_fail "the key write did not end"
e2e_wait 5 key_is 57 key 41 || e2e_fail "Caps Lock is not stored as Escape: $(e2e_ctl --json key list)"
e2e_pass "Caps Lock is stored as Escape"

e2e_quit
# The simulated K100 saved what it decoded: Caps Lock's slot of the key table holds Escape's code
# as a single key (kind 0x20).
decoded_key_is 100 "$CAPS_POSITION" 41 32 || e2e_fail "the keyboard's key table does not hold Escape for Caps Lock"
e2e_pass "the keyboard's key table sends Escape for Caps Lock"
e2e_done
