#!/usr/bin/env bash
# Closing the window while a job runs: the program ends with status 0 only after the job, and
# the keyboard holds what was asked for.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
source_dir=$(cd "$E2E_LIB_DIR/../.." && pwd)
state=$XDG_DATA_HOME/"Vantrel Files"/simulator/100-0.state
index=$(python3 -c "
import xml.etree.ElementTree as E
for k in E.parse('$source_dir/data/layouts/k100.xml').iter('key'):
    if int(k.get('code'), 16) == 4: print(k.get('key_index'))")

# The user chose "exit" in the close dialog before: the close button ends the program.
mkdir -p "$XDG_CONFIG_HOME/Vantrel"
printf '[settings]\nexit_mode=2\n' >"$XDG_CONFIG_HOME/Vantrel/settings.ini"
trace=$E2E_OUTPUT/hid.trace
e2e_start --simulate=100 --trace-hid "$trace"
e2e_wait 5 e2e_state_is connection-icon 1 || e2e_fail "the K100 is not shown connected"

# Key A becomes B (a key table of four frames, 0x8D); the close button is pressed once the first
# frame is in the HID trace. A slow link keeps the other three on their way meanwhile.
table_frames() { grep -c ' 00 8D 3C 00 00 ' "$trace" || true; }
before=$(table_frames)
table_started() { [ "$(table_frames)" -gt "$before" ]; }
e2e_ctl sim fault K100 slow 250 >/dev/null || e2e_fail "the simulator took no slow fault"
e2e_ctl key set A key:b >"$E2E_OUTPUT/write.txt" 2>&1 &
writer=$!
e2e_wait 10 table_started || e2e_fail "the key table write never started"
e2e_click 1245 35 # the close button
wait "$writer" || e2e_fail "the write was not done: $(cat "$E2E_OUTPUT/write.txt")"
status=0
wait "$E2E_PID" || status=$?
[ "$status" -eq 0 ] || e2e_fail "closing ended the program with status $status"
e2e_pass "the close button ends the program with status 0"

held=$(python3 "$source_dir/tests/cli/sim_state.py" "$state" a.keys $((2 * index)))
[ "$held" = 5 ] || e2e_fail "the keyboard holds code '$held' for A, not B"
e2e_pass "the job started before the close reached the keyboard"
e2e_done
