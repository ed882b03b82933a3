#!/usr/bin/env bash
# Two keyboards connected, one's pages shown: unplugging that one does not leave its pages up as if
# it were there. The window says so and shows the keyboard that stays; the command line agrees.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
source_dir=$(cd "$E2E_LIB_DIR/../.." && pwd)
text() { sed -n "s/^$1=//p" "$source_dir/data/language/1033.lan"; }
box_says() { case "$(e2e_state messagebox-text)" in *"$1"*) return 0 ;; *) return 1 ;; esac; }
status_model() { e2e_ctl --json status | python3 -c 'import json,sys; print(json.load(sys.stdin).get("model", ""))'; }

e2e_start --simulate=100,201
e2e_wait 10 e2e_state_is tab 1 || e2e_fail "the key page did not open on connection"
e2e_wait 5 e2e_state_is device "100 1 Vantrel K100" || e2e_fail "the K100 is not shown connected"
shown=$(status_model)
case "$shown" in
  "Vantrel T201") gone=T201 stays="Vantrel K100" ;;
  "Vantrel K100") gone=K100 stays="Vantrel T201" ;;
  *) e2e_fail "no keyboard is shown: $(e2e_ctl --json status)" ;;
esac

e2e_ctl sim unplug "$gone" >/dev/null || e2e_fail "the unplug was refused"
e2e_wait 5 e2e_state_is messagebox 1 || e2e_fail "the window did not say the shown keyboard went"
box_says "$(text 781)" || e2e_fail "the message does not say the keyboard was unplugged: $(e2e_state messagebox-text)"
other=$(text 782)
box_says "${other/\%s/$stays}" || e2e_fail "the message does not name the $stays: $(e2e_state messagebox-text)"
e2e_wait 10 test "$(status_model)" = "$stays" || e2e_fail "vantrelctl status does not show the $stays: $(e2e_ctl --json status)"
e2e_wait 5 e2e_state_is connection-icon 1 || e2e_fail "the $stays's pages are not shown connected"
e2e_state_is tabstrip 1 || e2e_fail "the $stays's pages are not shown"
e2e_pass "unplugging the shown keyboard says so and shows the other one"
e2e_quit
e2e_done
