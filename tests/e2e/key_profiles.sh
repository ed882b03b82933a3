#!/usr/bin/env bash
# Profiles on the key page: a new one, renamed by typing in the list, a switch back and forth, and
# a delete confirmed in the message box.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/key_page.sh"
e2e_begin "$@"
e2e_start --simulate=100
e2e_wait 5 e2e_state_is tab 1 || e2e_fail "the key page did not open on connection"
remember_position
profiles_are "*Profile 1|Profile 2|Profile 3" || e2e_fail "unexpected first profiles: $(profiles)"

e2e_click "${PROFILE_NEW[@]}"
e2e_wait 10 profiles_are "Profile 1|Profile 2|Profile 3|*Profile 4" || e2e_fail "no new active profile: $(profiles)"
e2e_pass "the add button makes Profile 4 and makes it active"
# The window takes no input while the key write of the new profile runs.
e2e_wait 10 e2e_idle || e2e_fail "the key write did not end"

e2e_click "${PROFILE_RENAME[@]}"
e2e_key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
e2e_type "Travel"
e2e_key Return
e2e_wait 5 profiles_are "Profile 1|Profile 2|Profile 3|*Travel" || e2e_fail "the rename did not land: $(profiles)"
e2e_pass "typing in the list renames the profile"
e2e_wait 10 e2e_idle || e2e_fail "the window does not take input again"

# shellcheck disable=SC2046
e2e_click $(profile_row 0)
e2e_wait 10 profiles_are "*Profile 1|Profile 2|Profile 3|Travel" || e2e_fail "the switch did not land: $(profiles)"
e2e_wait 10 e2e_idle || e2e_fail "the key write did not end"
# shellcheck disable=SC2046
e2e_click $(profile_row 3)
e2e_wait 10 profiles_are "Profile 1|Profile 2|Profile 3|*Travel" || e2e_fail "the switch back did not land: $(profiles)"
e2e_pass "a click on a row makes that profile active"
e2e_wait 10 e2e_idle || e2e_fail "the key write did not end"

e2e_click "${PROFILE_DELETE[@]}"
e2e_wait 5 e2e_state_is messagebox 1 || e2e_fail "delete did not ask first"
e2e_screenshot delete-question
modal_click "${BOX_YES[@]}"
e2e_wait 10 profiles_are "Profile 1|Profile 2|*Profile 3" || e2e_fail "the delete did not land: $(profiles)"
e2e_pass "delete asks, and yes removes the profile; the one before it becomes active"

e2e_quit
e2e_done
