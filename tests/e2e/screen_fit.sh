#!/usr/bin/env bash
# Every control of every window within reach on the screens of small laptops and
# netbooks: the check program (screen_fit_check.cpp) runs under Xvfb once per screen,
# the last one with a 40-pixel taskbar at the bottom (the work area a desktop's panel
# leaves), so that its available area is the least the program is made for, 1024 x 600,
# and once more at 1024 x 600 under a window manager that gives each window a title bar.
# Arguments: the program, qinghe-init (unused here, as for every end-to-end test)
# and the check program.
source "$(dirname "$0")/lib.sh"
[ $# -ge 3 ] || e2e_fail "usage: $0 PROGRAM QINGHE_INIT CHECK"
check=$(realpath "$3")
e2e_setup "$1" "$2"
for tool in xprop openbox; do
  command -v "$tool" >/dev/null || e2e_fail "$tool is not installed (scripts/setup.sh installs it)"
done

# check_at SIZE [TASKBAR]: a new screen of SIZE, with a taskbar that many pixels high.
# The check program is told the available area to expect, so that a taskbar the
# program did not see fails instead of passing unchecked; with a window manager
# (openbox) it also waits for the main window's frame, which the feature windows
# below it count in.
# check_at SIZE [TASKBAR [wm]]: a new screen of SIZE, with a taskbar that many pixels
# high, or with a window manager.
check_at() {
  local width=${1%x*} height=${1#*x} taskbar=${2:-0} wm=${3:-}
  e2e_stop_xvfb
  e2e_start_xvfb "$1"
  if ((taskbar > 0)); then
    xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, $width, $((height - taskbar))"
  fi
  if [ -n "$wm" ]; then
    openbox >"$E2E_TMP/openbox.log" 2>&1 &
    _e2e_pids+=($!)
    e2e_poll _e2e_wm_running || e2e_fail "openbox did not start: $(cat "$E2E_TMP/openbox.log")"
  fi
  e2e_log "checking at $1 with a ${taskbar}-pixel taskbar${wm:+ and a window manager}"
  SCREEN_FIT_AVAILABLE="${width}x$((height - taskbar))" SCREEN_FIT_FRAMED=$wm "$check" ||
    e2e_fail "a control is out of reach at $1 with a ${taskbar}-pixel taskbar${wm:+ and a window manager}"
}

_e2e_wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

check_at 1366x768
check_at 1280x720
check_at 1024x600
check_at 1024x640 40
check_at 1024x600 0 wm
