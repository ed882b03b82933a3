#!/usr/bin/env bash
# The tray as a desktop with a panel has it: on a private session bus with a stand-in watcher, the
# icon registers; with "hide to the tray" chosen the close button hides the window; the icon's
# Activate brings it back; the menu's exit ends the program with status 0. Without a watcher the
# close button only minimises, so the window can always be found again.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
watcher_program=$2

bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile) || e2e_fail "no dbus-daemon"
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
e2e_pids+=("$(sed -n 2p <<<"$bus")")
mkdir -p "$XDG_CONFIG_HOME/Vantrel"
printf '[settings]\nexit_mode=1\n' >"$XDG_CONFIG_HOME/Vantrel/settings.ini"

"$watcher_program" >"$E2E_OUTPUT/watcher.out" 2>&1 &
watcher=$!
e2e_pids+=("$watcher")
e2e_wait 5 grep -q ready "$E2E_OUTPUT/watcher.out" || e2e_fail "the watcher did not start"

e2e_start --simulate=100
e2e_wait 5 grep -q '^registered org.kde.StatusNotifierItem-' "$E2E_OUTPUT/watcher.out" || e2e_fail "the icon did not register"
item=$(awk '/^registered/ { print $2; exit }' "$E2E_OUTPUT/watcher.out")
e2e_pass "the icon registered as $item"

call() { busctl --user call "$item" "$@"; }
shown() { e2e_find_window; }
hidden() { ! e2e_find_window; }

e2e_click 1245 35 # the close button
e2e_wait 5 hidden || e2e_fail "the close button did not hide the window"
kill -0 "$E2E_PID" || e2e_fail "the program ended instead of hiding"
e2e_pass "the close button hides the window to the tray"

call /StatusNotifierItem org.kde.StatusNotifierItem Activate ii 0 0 || e2e_fail "Activate failed"
e2e_wait 5 shown || e2e_fail "Activate did not bring the window back"
e2e_pass "activating the icon shows the window again"

call /MenuBar com.canonical.dbusmenu Event isvu 100 clicked s "" 0 || e2e_fail "the menu's exit failed"
status=0
wait "$E2E_PID" || status=$?
[ "$status" -eq 0 ] || e2e_fail "the menu's exit ended the program with status $status"
e2e_pass "the menu's exit ends the program with status 0"

# No panel: the same close minimises; the program keeps running and its window can be raised.
kill "$watcher" && wait "$watcher" 2>/dev/null
e2e_start --simulate=100
window=$E2E_WINDOW
e2e_click 1245 35
e2e_wait 5 hidden || e2e_fail "the close button did not take the window away"
kill -0 "$E2E_PID" || e2e_fail "the program ended without a tray"
xprop -id "$window" WM_STATE | grep -q 'Iconic' || e2e_fail "the window is not minimised: $(xprop -id "$window" WM_STATE)"
e2e_pass "without a tray the close button minimises the window"
e2e_quit
e2e_pass "the program still ends cleanly"
e2e_done
