#!/usr/bin/env bash
# Writes the keyboard did not take are said: a key write it refuses and a light change cut short
# because it went away each end their wait with a message naming what did not reach it and why;
# the page is marked "not on the keyboard" until a later write of the same kind gets through.
export PATH=/usr/bin:$PATH
source "$(dirname "$0")/light_lib.sh"
source "$(dirname "$0")/key_page.sh"
e2e_begin "$@"
source_dir=$(cd "$E2E_LIB_DIR/../.." && pwd)
text() { sed -n "s/^$1=//p" "$source_dir/data/language/1033.lan"; }
# fill NUMBER VALUE: a language text with its %s filled in.
fill() { local t; t=$(text "$1"); printf '%s' "${t/\%s/$2}"; }
box_says() { case "$(e2e_state messagebox-text)" in *"$1"*) return 0 ;; *) return 1 ;; esac; }
BOX_OK=(640 484) # the wide box of a message with a cause

light_start --simulate=100
e2e_wait 10 e2e_state_is tab 1 || e2e_fail "the key page did not open on connection"
remember_position

# Every write refused: Caps Lock becomes Escape in the store, not on the keyboard.
e2e_ctl sim fault K100 fail-writes -1 >/dev/null || e2e_fail "the fault was refused"
e2e_click "${KEY_CAPS[@]}"
e2e_click "${FUNCTION_ESC[@]}"
e2e_wait 20 e2e_state_is messagebox 1 || e2e_fail "a refused key write ended without a message"
box_says "$(fill 771 "$(text 776)")" || e2e_fail "the message does not say the keys were refused: '$(e2e_state messagebox-text)'"
e2e_state_is wait 0 || e2e_fail "the message shows under a wait dialog"
e2e_state_is mark "$(text 779)" || e2e_fail "the key page is not marked: '$(e2e_state mark)'"
e2e_state_is unsent "keys" || e2e_fail "the window does not know the keys are not on the keyboard"
e2e_screenshot write-refused
e2e_pass "a refused key write is said, and the key page marked"

modal_click "${BOX_OK[@]}"
e2e_wait 5 e2e_state_is messagebox 0 || e2e_fail "the message box does not close"
# The keyboard takes writes again: the next key write clears the mark.
e2e_ctl sim fault K100 clear >/dev/null
e2e_click "${KEY_ESC[@]}"
e2e_click "${FUNCTION_ESC[@]}"
e2e_wait 20 e2e_idle || e2e_fail "the second key write did not end"
e2e_wait 5 e2e_state_is mark "" || e2e_fail "the mark stays after a write that got through: '$(e2e_state mark)'"
e2e_state_is messagebox 0 || e2e_fail "a write that got through showed a message: $(e2e_state messagebox-text)"
e2e_pass "a later write that gets through takes the mark away"

# A light change during which the keyboard goes away.
light_tab
e2e_wait 5 e2e_state_is tab 3 || e2e_fail "the light tab did not open"
e2e_ctl sim fault K100 vanish 0 >/dev/null || e2e_fail "the vanish fault was refused" # a light change is one report
e2e_click 200 "$(mode_row 2)" # breathing (static is chosen already)
e2e_wait 20 e2e_state_is messagebox 1 || e2e_fail "a light change cut short ended without a message"
box_says "$(fill 772 "$(text 775)")" || e2e_fail "the message does not say the keyboard went away: '$(e2e_state messagebox-text)'"
e2e_state_is mark "$(text 780)" || e2e_fail "the light page is not marked: '$(e2e_state mark)'"
e2e_pass "a light change cut short is said, and the light page marked"

# The desktop's removal notice follows; the message stays to be read.
e2e_ctl sim unplug K100 >/dev/null
e2e_wait 5 e2e_state_is connection-icon 0 || e2e_fail "the window still shows the keyboard"
e2e_state_is messagebox 1 || e2e_fail "the removal closed the message before it was read"
modal_click "${BOX_OK[@]}"
e2e_wait 5 e2e_state_is messagebox 0 || e2e_fail "the message box does not close"
# Plugged again, it gets the light change it missed.
e2e_ctl sim fault K100 clear >/dev/null
e2e_ctl sim plug K100 >/dev/null
e2e_wait 5 e2e_state_is connection-icon 1 || e2e_fail "the plug is not shown"
e2e_wait 10 e2e_state_is unsent "" || e2e_fail "after the plug the window still has '$(e2e_state unsent)' not on the keyboard"
e2e_pass "plugged again, the keyboard gets what it missed and the mark goes"

e2e_quit
e2e_done
