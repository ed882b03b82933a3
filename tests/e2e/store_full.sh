#!/usr/bin/env bash
# A remap the store refuses because its disk is full: the window says so in a message box that
# names the profile database and the cause, the key page goes on showing what is really stored
# (Caps Lock unmarked), and the store and the keyboard keep Caps Lock's own function. Once the
# disk has room again the same two clicks land.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/key_page.sh"
e2e_begin "$@"
[ "$(id -u)" -eq 0 ] || { echo "SKIP: a small disk of its own needs root to mount"; exit 77; }
small=$home/small
mkdir -p "$small"
mount -t tmpfs -o size=4m tmpfs "$small" 2>/dev/null || { echo "SKIP: cannot mount a tmpfs"; exit 77; }
# The program goes first (it may still write), then the small disk, then the rest.
trap 'status=$?
for ((i = ${#e2e_pids[@]} - 1; i >= 0; i--)); do kill "${e2e_pids[i]}" 2>/dev/null || true; done
for pid in "${e2e_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
umount "$small" 2>/dev/null || umount -l "$small" 2>/dev/null
(exit $status); e2e_cleanup' EXIT
export XDG_DATA_HOME=$small
db="$XDG_DATA_HOME/Vantrel Files/db/Vantrel K100_data_v3.db"

e2e_start --simulate=100
e2e_wait 5 e2e_state_is tab 1 || e2e_fail "the key page did not open on connection"
e2e_wait 10 e2e_idle || e2e_fail "the first synchronisation did not end"
[ -f "$db" ] || e2e_fail "no profile database at $db"

# The write-ahead log keeps the room it once took: fold it into the file, then take every block
# there is, so that the next write needs room the disk does not have.
python3 -c 'import sqlite3,sys; c = sqlite3.connect(sys.argv[1]); c.execute("PRAGMA wal_checkpoint(TRUNCATE)"); c.close()' "$db"
dd if=/dev/zero of="$small/filler" bs=4k >/dev/null 2>&1 || true
dd if=/dev/zero of="$small/filler2" bs=512 >/dev/null 2>&1 || true

MAIN_POSITION=$(e2e_window_position) # before the box opens: the window search may find it too
e2e_click "${KEY_CAPS[@]}"
e2e_wait 5 e2e_state_is selected-key 57 || e2e_fail "Caps Lock is not selected: $(e2e_state selected-key)"
e2e_click "${FUNCTION_ESC[@]}"
e2e_wait 10 e2e_state_is messagebox 1 || e2e_fail "no message box for the refused write"
text=$(e2e_state messagebox-text)
case "$text" in *"disk is full"*) ;; *) e2e_fail "the message does not say the disk is full: $text" ;; esac
case "$text" in *"Vantrel K100_data_v3.db"*) ;; *) e2e_fail "the message does not name the database: $text" ;; esac
e2e_pass "the refused remap is said: $text"
e2e_screenshot store-full

modal_click 640 485 # the long box (560 × 300) centred: its OK button
e2e_wait 5 e2e_state_is messagebox 0 || e2e_fail "the message box did not close"
case " $(e2e_state marked-keys) " in
  *" 57 "*) e2e_fail "Caps Lock is shown remapped though the store refused it" ;;
esac
stored_caps() { python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM t_key_macro_data WHERE key_code = 57").fetchone()[0])' "$db"; }
[ "$(stored_caps)" = 0 ] || e2e_fail "the store holds the refused remap"
e2e_state_is wait 0 || e2e_fail "a key write was started for a change that was not stored"
e2e_pass "the page shows what is stored: Caps Lock keeps its own function"

# Room again: the same clicks are stored and marked.
rm -f "$small/filler" "$small/filler2"
e2e_click "${KEY_CAPS[@]}"
e2e_click "${FUNCTION_ESC[@]}"
e2e_wait 10 e2e_idle || e2e_fail "the key write did not end"
e2e_wait 5 key_is 57 key 41 || e2e_fail "Caps Lock is not stored as Escape once the disk had room"
case " $(e2e_state marked-keys) " in
  *" 57 "*) ;;
  *) e2e_fail "Caps Lock is stored but not marked" ;;
esac
e2e_state_is messagebox 0 || e2e_fail "a message box came up for a write that landed"
e2e_pass "with room again the remap lands and is marked"
e2e_done
