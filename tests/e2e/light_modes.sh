#!/usr/bin/env bash
# The light page as a user drives it on a K100: a mode, its brightness and its colour by clicks,
# then three keys painted by dragging a rectangle over them with the pointer. The HID trace shows
# what reached the keyboard.
# The system's Python answers in a tenth of the time a version manager's shim takes, which the
# harness's polls need on a busy machine.
export PATH=/usr/bin:$PATH
source "$(dirname "$0")/light_lib.sh"
e2e_begin "$@"
trace=$E2E_OUTPUT/trace.txt # kept with the scenario's output
light_start --simulate=100 --trace-hid "$trace"
e2e_wait 5 e2e_state_is tab 1 || e2e_fail "the key page did not open on connection"


light_tab
e2e_wait 3 e2e_state_is tab 3 || e2e_fail "the light tab did not open"
e2e_state_is page-3 1 || e2e_fail "the light page is not shown"

e2e_click 200 "$(mode_row 1)" # static
e2e_wait 5 traced "00 88 00 01 " || e2e_fail "choosing the static mode sent no mode report"
settle
e2e_pass "a click on a mode sends its number"

e2e_click 590 440 # the brightness slider's far end: the model's maximum, 5
e2e_wait 5 traced "00 89 00 [0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2} 05 " ||
  e2e_fail "the brightness did not reach the keyboard"
settle
e2e_click "$(quick_colour 2)" 558 # green
e2e_wait 5 traced "00 89 00 [0-9A-F]{2} 00 FF 00 05 " || e2e_fail "the green colour did not reach the keyboard"
settle
e2e_pass "brightness and colour chosen by clicks reach the keyboard"

e2e_click 200 "$(mode_row 6)" # per-key colours
e2e_wait 5 traced "00 88 00 06 " || e2e_fail "choosing the per-key mode sent no mode report"
settle
e2e_click "$(quick_colour 3)" 558 # blue becomes the painting colour
sleep 0.3
# Esc, F1 and F2: the keyboard's picture starts at (151, 60); the keys are 42 pixels square at
# x 14, 82 and 128 of the picture. A rectangle from above Esc to below F2.
xdotool mousemove --window "$E2E_WINDOW" 180 83 mousedown 1
for x in 200 230 260 290 300; do xdotool mousemove --window "$E2E_WINDOW" "$x" 107; sleep 0.05; done
xdotool mouseup 1
# The colour table's first chunk: Esc, F1, F2 blue (red, green, blue, 0xFF each), F3 unlit.
e2e_wait 5 traced "00 8B 3C 00 00 (00 00 FF FF ){3}00 00 00 FF " ||
  e2e_fail "the three dragged keys did not reach the keyboard's colour table"
settle
e2e_screenshot painted
e2e_pass "three keys painted by a drag reach the colour table"

e2e_quit
e2e_pass "the program ends with status 0"
e2e_done
