#!/usr/bin/env bash
# The window opens on a Wayland desktop through SDL's Wayland driver: weston with its headless
# backend in a scratch runtime folder (or its X11 backend where the headless one has no seat); the
# program gets no X display. Skipped, with the reason, where weston cannot start.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"
unset DISPLAY
command -v weston >/dev/null || { echo "SKIP: weston is not installed"; exit 77; }

chmod 700 "$XDG_RUNTIME_DIR"
export WAYLAND_DISPLAY=wayland-vantrel
# weston_up BACKEND ARGS...: weston on the scratch socket; true once it answers with a seat.
weston_pid=
weston_up() {
  weston --backend="$1" "${@:2}" --socket=$WAYLAND_DISPLAY --idle-time=0 >>"$E2E_OUTPUT/weston.log" 2>&1 &
  weston_pid=$!
  e2e_pids+=("$weston_pid")
  e2e_wait 10 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" || return 1
  e2e_wait 5 weston-info >"$E2E_OUTPUT/weston-info.txt" 2>&1 || return 1
  grep -q "interface: 'wl_seat'" "$E2E_OUTPUT/weston-info.txt"
}
# The headless backend has no input devices, so no seat, and SDL 2.26's Wayland driver crashes
# without one; then weston runs with its X11 backend on a private X server instead, which gives it
# a seat. The program itself sees no X display either way.
if ! weston_up headless-backend.so; then
  kill "$weston_pid" 2>/dev/null || true
  wait "$weston_pid" 2>/dev/null || true
  rm -f "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY.lock"
  echo "note: weston's headless backend offers no seat; using its X11 backend on a private X server"
  e2e_display
  if ! DISPLAY=$DISPLAY weston_up x11-backend.so --use-pixman --width=1400 --height=900; then
    echo "SKIP: weston could not start here:"
    tail -n 5 "$E2E_OUTPUT/weston.log"
    exit 77
  fi
  unset DISPLAY
fi
export SDL_VIDEODRIVER=wayland
# SDL loads its Wayland libraries at run time and unloads them at exit, so the leak checker cannot
# name what they keep for the process; the X11 scenarios check the program's own leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# WAYLAND_DEBUG makes libwayland log the protocol the program speaks: what weston was asked for.
WAYLAND_DEBUG=client "$E2E_PROGRAM" --simulate=100 >"$E2E_OUTPUT/program.out" 2>"$E2E_OUTPUT/program.err" &
E2E_PID=$!
e2e_pids+=("$E2E_PID")
e2e_wait 20 e2e_window_state_ok || e2e_fail "the window does not answer"
e2e_state_is window shown || e2e_fail "the window is not shown"
# Mapped on weston, not on a stand-in: a toplevel titled Vantrel, configured by weston, with a
# buffer attached and committed.
log=$E2E_OUTPUT/program.err
mapped() {
  grep -Eq 'xdg_toplevel@[0-9]+\.set_title\("Vantrel"\)' "$log" &&
    grep -Eq 'xdg_surface@[0-9]+\.configure\(' "$log" &&
    grep -Eq 'wl_surface@[0-9]+\.attach\(wl_buffer@' "$log" &&
    grep -Eq 'wl_surface@[0-9]+\.commit\(\)' "$log"
}
e2e_wait 10 mapped || e2e_fail "no toplevel was mapped on weston"
e2e_wait 5 e2e_state_is connection-icon 1 || e2e_fail "the K100 is not shown connected"
e2e_pass "the window opens on weston through SDL's Wayland driver"

e2e_quit
e2e_done
