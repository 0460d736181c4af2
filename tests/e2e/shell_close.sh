#!/usr/bin/env bash
# The main window appears, a feature window opens from the toolbar, and a click on
# "关闭" ends the process at once with exit status 0.
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"

data=$(e2e_make_data)
e2e_start_program "$data"
main=$(e2e_wait_window "青禾班务通")

read -r width height < <(xdotool getwindowgeometry --shell "$main" | sed -n 's/^\(WIDTH\|HEIGHT\)=//p' | paste -sd' ')
[ "$width" = 800 ] && [ "$height" = 120 ] || e2e_fail "main window is ${width}x${height}, expected 800x120"

before=$(e2e_window_count)
e2e_click "$main" "$(e2e_toolbar_x 2)" "$E2E_TOOLBAR_Y"  # 学生管理
e2e_wait_more_windows "$before"

e2e_click "$main" "$E2E_CLOSE_X" "$E2E_CLOSE_Y"
e2e_expect_exit 0
echo "PASS"
