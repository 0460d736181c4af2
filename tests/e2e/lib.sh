#!/usr/bin/env bash
# Helpers for the end-to-end tests: a private Xvfb display, a data folder made by
# qinghe-init, the program started in it, windows found by title, clicks and keys
# as a person would give them. Everything started here is stopped on exit.
#
# Usage in a test:  source lib.sh; e2e_setup "$@"; ...
set -euo pipefail

E2E_TIMEOUT=${E2E_TIMEOUT:-20}  # seconds any single wait may take

e2e_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

e2e_log() { echo "e2e: $*" >&2; }

_e2e_pids=()
_e2e_cleanup() {
  local pid
  for pid in "${_e2e_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${_e2e_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [ -n "${E2E_TMP:-}" ]; then rm -rf "$E2E_TMP"; fi
}

# e2e_setup PROGRAM INIT: checks the tools, makes a temporary folder, starts Xvfb.
e2e_setup() {
  [ $# -ge 2 ] || e2e_fail "usage: $0 PROGRAM QINGHE_INIT"
  E2E_PROGRAM=$(realpath "$1")
  E2E_INIT=$(realpath "$2")
  [ -x "$E2E_PROGRAM" ] || e2e_fail "no program at $1"
  [ -x "$E2E_INIT" ] || e2e_fail "no qinghe-init at $2"
  local tool
  for tool in Xvfb xdotool xclip; do
    command -v "$tool" >/dev/null || e2e_fail "$tool is not installed (scripts/setup.sh installs it)"
  done
  # A sanitizer build reports what system libraries keep until exit unless told not to.
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/../lsan.supp:print_suppressions=0}"
  E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/qinghe-e2e-XXXXXX")
  trap _e2e_cleanup EXIT
  # Qt's private runtime folder goes with the rest, not into /tmp for good.
  export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  e2e_start_xvfb
}

# Polls a command until it succeeds or E2E_TIMEOUT passes; false on timeout.
e2e_poll() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

_e2e_display_ready() { [ -s "$E2E_TMP/display" ]; }

# e2e_start_xvfb [SIZE]: starts Xvfb on a display it picks itself (-displayfd), so
# parallel runs never clash; the screen is SIZE (WIDTHxHEIGHT), else $E2E_SCREEN, else
# 1024x900.
e2e_start_xvfb() {
  local size=${1:-${E2E_SCREEN:-1024x900}}
  rm -f "$E2E_TMP/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
    3>"$E2E_TMP/display" 2>"$E2E_TMP/xvfb.log" &
  E2E_XVFB_PID=$!
  _e2e_pids+=("$E2E_XVFB_PID")
  e2e_poll _e2e_display_ready || e2e_fail "Xvfb did not start: $(cat "$E2E_TMP/xvfb.log")"
  export DISPLAY=":$(head -n1 "$E2E_TMP/display")"
  export QT_QPA_PLATFORM=xcb
  e2e_log "Xvfb on $DISPLAY, $size"
}

# e2e_stop_xvfb: stops the Xvfb that e2e_start_xvfb started last.
e2e_stop_xvfb() {
  if [ -n "${E2E_XVFB_PID:-}" ]; then
    kill "$E2E_XVFB_PID" 2>/dev/null || true
    wait "$E2E_XVFB_PID" 2>/dev/null || true
    E2E_XVFB_PID=
  fi
}

# e2e_make_data [qinghe-init options]: a fresh data folder; prints its path.
e2e_make_data() {
  local dir="$E2E_TMP/data"
  rm -rf "$dir"
  mkdir -p "$dir"
  "$E2E_INIT" "$dir" "$@" >"$E2E_TMP/init.log" 2>&1 || e2e_fail "qinghe-init failed: $(cat "$E2E_TMP/init.log")"
  printf '%s\n' "$dir"
}

# e2e_require_sqlite3: fails unless the sqlite3 shell is there to read and set records.
e2e_require_sqlite3() {
  command -v sqlite3 >/dev/null || e2e_fail "sqlite3 is not installed (scripts/setup.sh installs it)"
}

# e2e_require_login DIR PASSWORD: sets the password in DIR's 设置.edb and asks for it
# at start-up, as a save in the settings window would.
e2e_require_login() {
  e2e_require_sqlite3
  sqlite3 "$1/设置.edb" "UPDATE records SET \"密码\"='$2', \"登陆\"=1" ||
    e2e_fail "could not set the password"
}

# e2e_start_program DIR: starts the program in DIR; sets E2E_PID.
e2e_start_program() {
  (cd "$1" && exec "$E2E_PROGRAM") >"$E2E_TMP/program.log" 2>&1 &
  E2E_PID=$!
  _e2e_pids+=("$E2E_PID")
}

_e2e_found=""
_e2e_find_window() {
  _e2e_found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
  [ -n "$_e2e_found" ]
}

# e2e_wait_window TITLE: waits for a visible window whose title is exactly TITLE;
# prints its id.
e2e_wait_window() {
  e2e_poll _e2e_find_window "^$1\$" || e2e_fail "no window titled \"$1\" appeared"
  printf '%s\n' "$_e2e_found"
}

_e2e_gone() { ! _e2e_find_window "^$1\$"; }

# e2e_wait_gone TITLE: waits until no visible window has that title.
e2e_wait_gone() {
  e2e_poll _e2e_gone "$1" || e2e_fail "the window \"$1\" stayed"
}

# e2e_ok_box TEXT_FOR_LOG: presses OK on the information box that must now be up.
e2e_ok_box() {
  local box
  box=$(e2e_wait_window "信息：")
  e2e_log "box: $1"
  e2e_key "$box" Return
  e2e_wait_gone "信息："
}

# e2e_is_feature_window ID: whether the window has a feature window's size, 800 x 700.
e2e_is_feature_window() {
  local geometry
  geometry=$(xdotool getwindowgeometry --shell "$1" 2>/dev/null) || return 1
  grep -qx 'WIDTH=800' <<<"$geometry" && grep -qx 'HEIGHT=700' <<<"$geometry"
}

_e2e_feature_id=""
_e2e_find_feature_window() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$E2E_PID" 2>/dev/null); do
    if ! grep -qx "$id" <<<"$1" && e2e_is_feature_window "$id"; then
      _e2e_feature_id=$id
      return 0
    fi
  done
  return 1
}

# e2e_wait_feature_window FAILURE [KNOWN]: waits for a visible feature window of the
# program whose id is not a line of KNOWN; prints its id, or fails with FAILURE.
e2e_wait_feature_window() {
  e2e_poll _e2e_find_feature_window "${2:-}" || e2e_fail "$1"
  printf '%s\n' "$_e2e_feature_id"
}

# The number of visible windows of the program.
e2e_window_count() { xdotool search --onlyvisible --pid "$E2E_PID" 2>/dev/null | wc -l || true; }

_e2e_more_windows() { (($(e2e_window_count) > $1)); }

# e2e_wait_more_windows N: waits until the program shows more than N windows.
e2e_wait_more_windows() {
  e2e_poll _e2e_more_windows "$1" || e2e_fail "no new window appeared (still $1)"
}

# e2e_click WINDOW X Y: a left click at client coordinates of the window.
e2e_click() {
  xdotool mousemove --sync --window "$1" "$2" "$3" click 1
}

_e2e_clipboard_is() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ]; }

# e2e_enter_text TEXT: puts TEXT into the focused edit box at its cursor, in one paste.
# Typed with xdotool, each character not on the keyboard takes a keymap change of
# its own, which the program picks up late on a busy machine: characters get lost or
# mixed up. A paste is one key press, handled in order after the click before it.
e2e_enter_text() {
  # xclip owns the clipboard until it serves the program; the next one takes over
  # and the previous one ends.
  printf '%s' "$1" | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
  _e2e_pids+=($!)
  e2e_poll _e2e_clipboard_is "$1" || e2e_fail "the clipboard did not take the text"
  xdotool key --clearmodifiers ctrl+v
}

# e2e_type_into WINDOW X Y TEXT: clicks into the edit box at client coordinates of the
# window and enters TEXT there.
e2e_type_into() {
  e2e_click "$1" "$2" "$3"
  e2e_enter_text "$4"
}

# e2e_type_and_return WINDOW TEXT: focuses the window, enters TEXT, presses Return.
e2e_type_and_return() {
  xdotool windowfocus --sync "$1"
  e2e_enter_text "$2"
  xdotool key Return
}

# e2e_key WINDOW KEY: focuses the window and presses the key.
e2e_key() {
  xdotool windowfocus --sync "$1"
  xdotool key "$2"
}

_e2e_exited() { ! kill -0 "$E2E_PID" 2>/dev/null; }

# e2e_expect_exit STATUS: waits for the program to end and checks its exit status.
e2e_expect_exit() {
  e2e_poll _e2e_exited || e2e_fail "the program did not end"
  local status=0
  wait "$E2E_PID" || status=$?
  [ "$status" -eq "$1" ] || e2e_fail "exit status $status, expected $1; output: $(cat "$E2E_TMP/program.log")"
}

# The main window's layout: "关闭" and the toolbar buttons (all five shown), as
# client coordinates of their centres.
E2E_CLOSE_X=758
E2E_CLOSE_Y=21
E2E_TOOLBAR_Y=56
# e2e_toolbar_x K: centre of the K-th button (0..4) when all five are shown:
# each button follows a 3-pixel separator and is 71 pixels wide.
e2e_toolbar_x() { echo $((3 + 74 * $1 + 35)); }
