#!/usr/bin/env bash
# The captions of every window on a 2x X screen: Xvfb at 192 dpi with Xft.dpi set as
# a desktop sets it, and the caption check (tests/shell/test_text_fit.cpp) run there
# on the xcb platform, where Qt takes the scale of 2 from the screen itself.
# Arguments: the program, qinghe-init (unused here, as for every end-to-end test)
# and the check program.
source "$(dirname "$0")/lib.sh"
[ $# -ge 3 ] || e2e_fail "usage: $0 PROGRAM QINGHE_INIT CHECK"
check=$(realpath "$3")
e2e_setup "$1" "$2"
command -v xprop >/dev/null || e2e_fail "xprop is not installed (scripts/setup.sh installs it)"

e2e_stop_xvfb
E2E_SCREEN=2560x1600 e2e_start_xvfb
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	192"
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING
QINGHE_TEST_SCALE=2 QT_QPA_PLATFORM=xcb "$check" >"$E2E_TMP/check.log" 2>&1 ||
  e2e_fail "captions do not fit on the 2x screen: $(grep -A4 -E 'Failure|FAILED' "$E2E_TMP/check.log" | head -40)"
echo "PASS"
