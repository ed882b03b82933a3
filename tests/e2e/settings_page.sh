#!/usr/bin/env bash
# The settings page as a user meets it: start with the system writes the autostart entry that
# starts the program minimised, live lighting in the background is kept in the settings file, both
# survive a restart, and the program started from the entry comes up minimised (no tray here).
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
e2e_start --simulate=100
e2e_wait 5 e2e_state_is tab 1 || e2e_fail "the key page did not open on connection"
e2e_click 40 420 # the settings tab
e2e_wait 2 e2e_state_is tab 4 || e2e_fail "the settings tab did not open"

entry=$XDG_CONFIG_HOME/autostart/Vantrel.desktop
e2e_click 95 219 # start with the system
e2e_wait 2 test -f "$entry" || e2e_fail "no autostart entry"
grep -q '^Exec=.*/vantrel --minimized$' "$entry" || e2e_fail "the entry does not start the program minimised: $(cat "$entry")"
desktop-file-validate "$entry" || e2e_fail "the autostart entry is not valid"
e2e_click 95 269 # live lighting while hidden
e2e_wait 2 grep -q '^keep_live_lighting=1' "$XDG_CONFIG_HOME/Vantrel/settings.ini" || e2e_fail "live lighting was not stored"
e2e_pass "the page writes the autostart entry and the live-lighting choice"

e2e_quit
# As the session starts it: the window is never shown, so wait for the program to answer instead.
"$E2E_PROGRAM" --simulate=100 --minimized >>"$E2E_OUTPUT/program.out" 2>>"$E2E_OUTPUT/program.err" &
E2E_PID=$!
e2e_pids+=("$E2E_PID")
e2e_wait 10 e2e_window_state_ok || e2e_fail "the program started minimised does not answer"
iconic() {
    local id
    for id in $(xdotool search --pid "$E2E_PID" --name '^Vantrel$' 2>/dev/null); do
        xprop -id "$id" WM_STATE 2>/dev/null | grep -q Iconic && return 0
    done
    return 1
}
e2e_wait 5 iconic || e2e_fail "--minimized did not start minimised"
e2e_find_window && e2e_fail "a window started minimised is on the screen"
test -f "$entry" && grep -q '^keep_live_lighting=1' "$XDG_CONFIG_HOME/Vantrel/settings.ini" ||
    e2e_fail "the settings did not survive the restart"
e2e_pass "after a restart the choices stay and --minimized starts minimised"
e2e_quit
e2e_done
