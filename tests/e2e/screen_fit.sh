#!/usr/bin/env bash
# Every control of every window within reach on the screens of small laptops and
# netbooks: the check program (screen_fit_check.cpp) runs under Xvfb once per screen,
# the last one with a 40-pixel taskbar at the bottom (the work area a desktop's panel
# leaves), so that its available area is the least the program is made for, 1024 x 600.
# Arguments: the program, qinghe-init (unused here, as for every end-to-end test)
# and the check program.
source "$(dirname "$0")/lib.sh"
[ $# -ge 3 ] || e2e_fail "usage: $0 PROGRAM QINGHE_INIT CHECK"
check=$(realpath "$3")
e2e_setup "$1" "$2"
command -v xprop >/dev/null || e2e_fail "xprop is not installed (scripts/setup.sh installs it)"

# check_at SIZE [TASKBAR]: a new screen of SIZE, with a taskbar that many pixels high.
# The check program is told the available area to expect, so that a taskbar the
# program did not see fails instead of passing unchecked.
check_at() {
  local width=${1%x*} height=${1#*x} taskbar=${2:-0}
  e2e_stop_xvfb
  e2e_start_xvfb "$1"
  if ((taskbar > 0)); then
    xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, $width, $((height - taskbar))"
  fi
  e2e_log "checking at $1 with a ${taskbar}-pixel taskbar"
  SCREEN_FIT_AVAILABLE="${width}x$((height - taskbar))" "$check" ||
    e2e_fail "a control is out of reach at $1 with a ${taskbar}-pixel taskbar"
}

check_at 1366x768
check_at 1280x720
check_at 1024x600
check_at 1024x640 40
