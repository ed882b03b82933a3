#!/usr/bin/env bash
# A second start hands over to the running program and exits 0; the first window comes back to
# the front, even from minimised.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
e2e_start --simulate=100

viewable() { xwininfo -id "$E2E_WINDOW" 2>/dev/null | grep -q 'Map State: IsViewable'; }
hidden() { ! viewable; }
e2e_click 1185 35 # the minimise button
e2e_wait 3 hidden || e2e_fail "the minimise button did not minimise the window"
e2e_pass "the minimise button minimises"

# The second start's own end is the fact: it returned, with 0, and the first one still runs. Other
# programs on the machine, even other Vantrels, are none of this test's business.
"$E2E_PROGRAM" --simulate=100 >"$E2E_OUTPUT/second.out" 2>&1 && status=0 || status=$?
[ "$status" -eq 0 ] || e2e_fail "the second start ended with status $status"
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the first program ended"
e2e_wait 3 viewable || e2e_fail "the first window did not come back"
e2e_pass "a second start raises the first window and ends"

e2e_quit
e2e_done
