#!/usr/bin/env bash
# A data folder that is read-only when the program starts: a change is refused naming the real
# cause (read-only, not a missing file), the window says so at most once, and once the folder can
# be written again the next change is stored, without a restart. Needs root for the mount.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root to mount a read-only folder"; exit 77; }
data="$XDG_DATA_HOME/Vantrel Files"
mkdir -p "$data"
mount -t tmpfs -o size=8m tmpfs "$data" 2>/dev/null || { echo "SKIP: cannot mount a tmpfs"; exit 77; }
# Lazily: the program may still hold files there while the harness stops it.
trap 'umount -l "$data" 2>/dev/null; e2e_cleanup' EXIT
mount -o remount,ro "$data" || e2e_fail "cannot make the folder read-only"
db="$data/db/Vantrel T201_data_v3.db"
macros() { python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM t_macro_data").fetchone()[0])' "$db"; }

# The program tells about the folder before its window opens: once, whatever reads the store.
e2e_display
E2E_DISPLAY_STARTED=1
"$E2E_PROGRAM" --simulate=201 >>"$E2E_OUTPUT/program.out" 2>>"$E2E_OUTPUT/program.err" &
E2E_PID=$!
e2e_pids+=("$E2E_PID")
some_window() { e2e_window_state_ok || xdotool search --onlyvisible --name '.' >/dev/null 2>&1; }
boxes=0
until e2e_window_state_ok; do
  e2e_wait 30 some_window || e2e_fail "neither a box nor the window appeared"
  e2e_window_state_ok && break
  e2e_screenshot "box-$boxes"
  boxes=$((boxes + 1))
  [ "$boxes" -le 1 ] || e2e_fail "the read-only folder was told $boxes times"
  # Its OK button, centred near the bottom of the box.
  box=$(xdotool search --onlyvisible --name '.' | tail -n 1)
  eval "$(xdotool getwindowgeometry --shell "$box")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 25)) click 1
  e2e_wait 10 e2e_window_state_ok || true
done
e2e_wait 20 e2e_find_window || e2e_fail "the window did not appear"
e2e_wait 10 e2e_state_is connection-icon 1 || e2e_fail "the T201 is not shown connected at start"
e2e_wait 10 e2e_idle || e2e_fail "the window stays busy"
e2e_state_is messagebox 0 || e2e_fail "the window shows a second box about the folder"
e2e_pass "the read-only folder is told at most once ($boxes box) and the window opens"

for attempt in 1 2; do
  if e2e_ctl macro new >"$E2E_OUTPUT/refused-$attempt.txt" 2>&1; then
    e2e_fail "a macro was reported stored in a read-only folder: $(cat "$E2E_OUTPUT/refused-$attempt.txt")"
  fi
  grep -q 'read-only' "$E2E_OUTPUT/refused-$attempt.txt" ||
    e2e_fail "the refusal does not name the cause: $(cat "$E2E_OUTPUT/refused-$attempt.txt")"
  ! grep -q 'No such file' "$E2E_OUTPUT/refused-$attempt.txt" ||
    e2e_fail "the refusal blames a missing file: $(cat "$E2E_OUTPUT/refused-$attempt.txt")"
  e2e_state_is messagebox 0 || e2e_fail "a refused command left a box in the window (attempt $attempt)"
done
e2e_pass "a change in a read-only folder is refused as read-only"

mount -o remount,rw "$data" || e2e_fail "cannot make the folder writable again"
e2e_ctl macro new >"$E2E_OUTPUT/stored.txt" 2>&1 || e2e_fail "the folder is writable but the change was refused: $(cat "$E2E_OUTPUT/stored.txt")"
[ "$(macros)" = 1 ] || e2e_fail "the database holds $(macros) macros, not the one stored"
e2e_ctl key set 'Caps Lock' key:esc >"$E2E_OUTPUT/key.txt" 2>&1 || e2e_fail "a key change after recovery failed: $(cat "$E2E_OUTPUT/key.txt")"
e2e_pass "once writable, the next changes are stored without a restart"
e2e_quit
e2e_done
