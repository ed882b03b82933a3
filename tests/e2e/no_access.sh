#!/usr/bin/env bash
# A keyboard this user may not open (no udev rule yet): the home page lists it as found but not
# accessible, gives the command that installs the rule and a button that copies it; once access
# is granted and udev announces the change ("udevadm trigger"), the keyboard connects without
# being plugged again.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
source_dir=$(cd "$E2E_LIB_DIR/../.." && pwd)
text() { sed -n "s/^$1=//p" "$source_dir/data/language/1033.lan"; }

e2e_start --simulate=100
e2e_wait 5 e2e_state_is connection-icon 1 || e2e_fail "the K100 is not shown connected at start"

e2e_ctl sim fault K100 no-access on >"$E2E_OUTPUT/on.txt" || e2e_fail "no-access on was refused: $(cat "$E2E_OUTPUT/on.txt")"
e2e_wait 5 e2e_state_is device "100 3 Vantrel K100" || e2e_fail "the K100 is not listed as found but not accessible"
e2e_state_is connection-icon 0 || e2e_fail "a keyboard that cannot be opened is shown connected"
e2e_state_is tab 0 || e2e_fail "the home page is not shown"
e2e_state_is status "$(text 760)" || e2e_fail "the heading says '$(e2e_state status)', not that access is missing"
hint=$(e2e_state hint)
case "$hint" in *"Vantrel K100"*) ;; *) e2e_fail "the explanation does not name the keyboard: '$hint'" ;; esac
command=$(e2e_state access-command)
case "$command" in
  *"/etc/udev/rules.d/60-vantrel.rules"*"udevadm control --reload"*"udevadm trigger"*) ;;
  *) e2e_fail "the command does not install the rule: '$command'" ;;
esac
# The rule it copies is the one shipped beside the program.
rule=$(printf '%s' "$command" | sed -n "s/.*install -m 0644 '\([^']*\)'.*/\1/p")
cmp -s "$rule" "$source_dir/data/udev/60-vantrel.rules" || e2e_fail "the command copies '$rule', not the shipped rule"
# The install button only where pkexec can ask for the password.
install=0
command -v pkexec >/dev/null && install=1
e2e_state_is access-buttons "1 $install 1" || e2e_fail "buttons shown: $(e2e_state access-buttons), expected copy 1, install $install, rescan 1"
e2e_ctl --json list | python3 -c 'import json,sys; sys.exit(0 if json.load(sys.stdin)["inaccessible"] else 1)' ||
  e2e_fail "vantrelctl list does not report the keyboard as inaccessible"
e2e_pass "found but not accessible: listed, explained, with the command that installs the rule"

# The copy button (the first of the centred row) puts the command on the desktop's clipboard.
if [ "$install" = 1 ]; then e2e_click 466 647; else e2e_click 556 647; fi
e2e_wait 5 e2e_state_is access-result "$(text 766)" || e2e_fail "the copy button did not say it copied"
clipboard() { python3 -c 'import tkinter; r = tkinter.Tk(); r.withdraw(); print(r.clipboard_get())' 2>/dev/null; }
e2e_wait 5 test "$(clipboard)" = "$command" || e2e_fail "the clipboard holds '$(clipboard)', not the command"
e2e_pass "the copy button puts the command on the clipboard"
xdotool mousemove --window "$E2E_WINDOW" 640 715
e2e_screenshot no-access

# A click on the listed keyboard opens nothing: there is no keyboard to configure.
e2e_click 646 337
e2e_state_is tab 0 || e2e_fail "a keyboard without access opened its pages"
e2e_state_is tabstrip 0 || e2e_fail "a keyboard without access brought the tab strip"
e2e_pass "the inaccessible keyboard cannot be opened as if connected"

# Access granted: the change notice alone connects it (no plug, no restart).
e2e_ctl sim fault K100 no-access off >/dev/null || e2e_fail "no-access off was refused"
e2e_wait 2 e2e_state_is connection-icon 1 || e2e_fail "the K100 did not connect within two seconds of the change notice"
e2e_state_is device "100 1 Vantrel K100" || e2e_fail "the K100 is not listed as connected"
e2e_state_is hint "" || e2e_fail "the explanation stays: '$(e2e_state hint)'"
e2e_state_is access-buttons "0 0 0" || e2e_fail "the access buttons stay"
e2e_pass "after the change notice the keyboard is connected, without a replug"

e2e_quit
e2e_done
