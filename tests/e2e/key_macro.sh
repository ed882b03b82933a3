#!/usr/bin/env bash
# A macro bound to a key through the key's context menu and the assignment dialog: the keyboard
# gets the macro in a slot and the key bound to it.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/key_page.sh"
e2e_begin "$@"
e2e_start --simulate=100
e2e_wait 5 e2e_state_is tab 1 || e2e_fail "the key page did not open on connection"
remember_position

cat >"$home/Greeting.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<macro><macroinfo name="Greeting" times="1" type="1" delaytime="0"/><macroitems>
<item desc="H" type="2" value="72" delay_time="20"/><item desc="H" type="3" value="72" delay_time="20"/>
</macroitems></macro>
XML
e2e_ctl macro import "$home/Greeting.xml" >"$E2E_OUTPUT/import.txt" || e2e_fail "the macro did not import: $(cat "$E2E_OUTPUT/import.txt")"

e2e_click "${KEY_ESC[@]}" 3 # the context menu of Esc
sleep 2 # the menu window is mapped
# shellcheck disable=SC2046
e2e_click $(menu_item "${KEY_ESC[@]}" 1) # its second command: a macro
sleep 2 # the dialog window is mapped
e2e_screenshot dialog
modal_click "${DIALOG_OK[@]}" # the first (and only) macro is chosen
e2e_wait 10 e2e_state_is wait 0 || e2e_fail "the key write did not end"
macro_id=$(e2e_ctl --json key list | python3 -c '
import json, sys
print(next((k["value"] for k in json.load(sys.stdin)["keys"] if k["code"] == 41 and k["kind"] == "macro"), ""))')
[ -n "$macro_id" ] || e2e_fail "Esc is not bound to a macro: $(e2e_ctl --json key list)"
e2e_pass "the dialog bound Esc to the macro"

e2e_quit
decoded_key_is 100 "$ESC_POSITION" 0 64 || e2e_fail "the keyboard's key table does not bind Esc to macro slot 0"
[ -n "$(python3 "$E2E_LIB_DIR/../cli/sim_state.py" "$XDG_DATA_HOME/Vantrel Files/simulator/100-0.state" a.macro.0)" ] ||
  e2e_fail "the keyboard holds no macro in slot 0"
e2e_pass "the keyboard plays the macro from Esc"
e2e_done
