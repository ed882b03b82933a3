#!/usr/bin/env bash
# A keyboard pulled out in the middle of a write: the simulator stops answering after a few
# reports and the desktop's removal notice follows. The write is reported as failed, the window
# shows that no keyboard is there, and the next plug is shown again.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
source_dir=$(cd "$E2E_LIB_DIR/../.." && pwd)

e2e_start --simulate=100
e2e_wait 5 e2e_state_is connection-icon 1 || e2e_fail "the K100 is not shown connected at start"

e2e_ctl sim fault K100 vanish 3 >/dev/null || e2e_fail "the fault switch was refused"
if e2e_ctl key set A key:b >"$E2E_OUTPUT/write.txt" 2>&1; then
  e2e_fail "a write to a vanished keyboard was reported as done: $(cat "$E2E_OUTPUT/write.txt")"
fi
e2e_pass "the interrupted write is reported as failed"

e2e_ctl sim unplug K100 >/dev/null || e2e_fail "no removal notice"
e2e_wait 1 e2e_state_is connection-icon 0 || e2e_fail "the window still shows the keyboard"
e2e_state_is status "$(sed -n 's/^61=//p' "$source_dir/data/language/1033.lan")" || e2e_fail "the status does not say the keyboard is gone"
e2e_pass "the window says the keyboard is gone"

e2e_ctl sim fault K100 clear >/dev/null
e2e_ctl sim plug K100 >/dev/null || e2e_fail "the plug was refused"
e2e_wait 1 e2e_state_is connection-icon 1 || e2e_fail "the window did not follow the plug"
e2e_state_is tab 1 || e2e_fail "the key page did not come back"
e2e_pass "the plug is shown again"
# Whether the plug rewrites a half-written key table is not checked here: the post-connect work
# of family A writes nothing back (see the window branch's note).
e2e_quit
e2e_done
