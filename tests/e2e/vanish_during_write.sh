#!/usr/bin/env bash
# A keyboard pulled out in the middle of a write: the simulator stops answering after a few
# reports and the desktop's removal notice follows. The write is reported as failed, the window
# shows that no keyboard is there, and the next plug is shown again and gets the stored keys back
# whole.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
source_dir=$(cd "$E2E_LIB_DIR/../.." && pwd)

index=$(python3 -c "
import xml.etree.ElementTree as E
for k in E.parse('$source_dir/data/layouts/k100.xml').iter('key'):
    if int(k.get('code'), 16) == 0x63: print(k.get('key_index'))")
# The code the K100's key table holds for the numeric pad's full stop, the last key of the table:
# a write cut short does not reach it.
held_for_last() { e2e_ctl sim state K100 | awk -v i=$((2 * index + 2)) '$1 == "a.keys" { print $i }'; }

e2e_start --simulate=100
e2e_wait 5 e2e_state_is connection-icon 1 || e2e_fail "the K100 is not shown connected at start"

e2e_ctl sim fault K100 vanish 3 >/dev/null || e2e_fail "the fault switch was refused"
if e2e_ctl key set 0x63 key:b >"$E2E_OUTPUT/write.txt" 2>&1; then
  e2e_fail "a write to a vanished keyboard was reported as done: $(cat "$E2E_OUTPUT/write.txt")"
fi
held_is_b() { [ "$(held_for_last)" = 5 ]; }
! held_is_b || e2e_fail "the write was not cut short: the last key already holds B"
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
# The function was stored before the keyboard went away; the plug gives the keyboard all of it.
e2e_wait 5 held_is_b || e2e_fail "after the plug the keyboard holds code '$(held_for_last)' for the last key, not the stored B"
e2e_pass "the plug gives the keyboard the stored keys again, whole"
e2e_quit
e2e_done
