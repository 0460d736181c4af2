#!/usr/bin/env bash
# launch_on_display.sh ROOT: the launcher ROOT/usr/bin/qinghe of an unpacked package,
# started on a private Xvfb display in a home of its own, makes the data folder,
# shows the main window, and ends with status 0 on "关闭".
source "$(dirname "$0")/../e2e/lib.sh"
root=$1
e2e_setup "$root/usr/bin/qinghe" "$root/usr/bin/qinghe-init"

export XDG_DATA_HOME="$E2E_TMP/share"
e2e_start_program "$E2E_TMP"
main=$(e2e_wait_window "青禾班务通")
for f in 设置.edb 学科.edb 学生.edb 充值.edb 打卡.edb; do
  [ -s "$XDG_DATA_HOME/qinghe/$f" ] || e2e_fail "no $f in $XDG_DATA_HOME/qinghe"
done
e2e_click "$main" "$E2E_CLOSE_X" "$E2E_CLOSE_Y"
e2e_expect_exit 0
