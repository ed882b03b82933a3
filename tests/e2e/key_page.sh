# Where things are on the key page of the 1280 × 720 window with a K100, and checks of what the
# keyboard and the store hold. Sourced by the key page scenarios after lib.sh.

# Keys on the keyboard view (bottom of the page; the picture starts at 217, 368).
KEY_ESC=(252 403)
KEY_CAPS=(269 552)
CAPS_POSITION=58 # Caps Lock's place in the K100's key table
ESC_POSITION=0
# Items of the function keyboard (top right, from 340, 60).
FUNCTION_ESC=(358 112)
# The profile buttons and rows.
PROFILE_NEW=(125 75)
PROFILE_DELETE=(160 75)
PROFILE_RENAME=(195 75)
profile_row() { echo 200 $((116 + 32 * $1)); }
# The key menu opens at the pointer; its rows are 35 pixels high from 6 down.
menu_item() { echo $(($1 + 40)) $(($2 + 23 + 35 * $3)); }
# The message box (380 × 200) and the assignment dialog (660 × 360) are centred on the window.
BOX_YES=(570 435)
DIALOG_OK=(870 489)

# key_is CODE KIND VALUE: the running program's store holds this function for the key.
key_is() {
  e2e_ctl --json key list | python3 -c '
import json, sys
code, kind, value = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
keys = json.load(sys.stdin)["keys"]
sys.exit(0 if any(k["code"] == code and k["kind"] == kind and k["value"] == value for k in keys) else 1)
' "$@"
}

# decoded_key_is MODEL POSITION CODE KIND: the simulated keyboard's saved key table (after a quit).
decoded_key_is() {
  local file=$XDG_DATA_HOME/"Vantrel Files"/simulator/$1-0.state
  local sim_state=$E2E_LIB_DIR/../cli/sim_state.py
  [ "$(python3 "$sim_state" "$file" a.keys $((2 * $2)))" = "$3" ] &&
    [ "$(python3 "$sim_state" "$file" a.keys $((2 * $2 + 1)))" = "$4" ]
}

# profiles: the profile names with the active one marked "*", one line, "|" between them.
profiles() {
  e2e_ctl --json profile list | python3 -c '
import json, sys
print("|".join(("*" if p["active"] else "") + p["name"] for p in json.load(sys.stdin)["profiles"]))'
}
profiles_are() { [ "$(profiles)" = "$1" ]; }

# modal_click X Y: a click at window coordinates of the main window in a window that opened over
# it (a dialog, the message box). The pointer goes by screen coordinates: the window search may
# find the new window as well as the main one.
modal_click() {
  local x y
  read -r x y <<<"$MAIN_POSITION"
  xdotool mousemove $((x + $1 - 6)) $((y + $2 - 6))
  sleep 0.3
  xdotool mousemove $((x + $1)) $((y + $2))
  sleep 0.3
  xdotool click 1
  sleep 0.2
}
# remember_position: the main window's place, before anything opens over it.
remember_position() { MAIN_POSITION=$(e2e_window_position) || e2e_fail "the window has no place"; }
