#!/usr/bin/env bash
# A check-in from the keyboard, as a card scanner gives it: the class started in the
# check-in window, a student number typed in a burst and Return. The check-in lands
# in 打卡.edb once; the same number again and a number not on the roster are refused.
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"
e2e_require_sqlite3

SUBJECT="三年级数学"

# Check-in window: 外形框1 at 10,7.
CLASS_SUBJECT=(560 41)  # 组合框学科 at 470,22, 185 x 24 (its text field)
START_BUTTON=(722 40)   # 按钮上课 at 672,21, 80 x 25

sql() { sqlite3 "$data/$1" "$2"; }
_rows_are() { [ "$(sql "$1" 'SELECT count(*) FROM records')" = "$2" ]; }
used_of() { sql 充值.edb "SELECT printf('%g', \"已用\") FROM records WHERE \"学号\" = $1"; }

# scan NUMBER: the digits a few milliseconds apart, then Return, into the focused window.
scan() {
  xdotool windowfocus --sync "$checkin"
  xdotool type --delay 5 "$1"
  xdotool key Return
}

data=$(e2e_make_data)
sql 学科.edb "INSERT INTO records(id, deleted, \"学科\") VALUES(1, 0, '$SUBJECT')" ||
  e2e_fail "could not add the subject"
id=1
for student in "1001|王一|男" "1002|李二|女" "1010|张三|男"; do
  IFS='|' read -r number name sex <<<"$student"
  sql 充值.edb "INSERT INTO records(id, deleted, \"学号\", \"姓名\", \"性别\", \"时间\", \"学科\", \"课时\", \"已用\")
                VALUES($id, 0, $number, '$name', '$sex', '2024-01-05 10:00:00', '$SUBJECT', 10, 0)" ||
    e2e_fail "could not add the recharge of $number"
  id=$((id + 1))
done

e2e_start_program "$data"
main=$(e2e_wait_window "青禾班务通")
known=$(xdotool search --onlyvisible --pid "$E2E_PID" 2>/dev/null || true)
e2e_click "$main" "$(e2e_toolbar_x 0)" "$E2E_TOOLBAR_Y"
checkin=$(e2e_wait_feature_window "the toolbar opened no check-in window" "$known")
e2e_click "$checkin" "${CLASS_SUBJECT[@]}"
xdotool key Down
e2e_click "$checkin" "${START_BUTTON[@]}"

# 1002 starts like 1001 and 1010: only the whole number checks in.
scan 1002
e2e_ok_box "打卡成功！"
e2e_poll _rows_are 打卡.edb 1 || e2e_fail "打卡.edb holds no check-in"
[ "$(sql 打卡.edb 'SELECT "学号", "姓名", "性别", "学科", date("打卡") = date("now", "localtime") FROM records')" = \
  "1002.0|李二|女|$SUBJECT|1" ] || e2e_fail "打卡.edb holds: $(sql 打卡.edb 'SELECT * FROM records')"
[ "$(used_of 1002)" = 1 ] || e2e_fail "1002 has $(used_of 1002) hours used"

scan 1002
e2e_ok_box "请勿重复打卡！"
scan 1003
e2e_ok_box "1003 不在本课名单中"
_rows_are 打卡.edb 1 || e2e_fail "a second check-in was written: $(sql 打卡.edb 'SELECT * FROM records')"
[ "$(used_of 1002)" = 1 ] || e2e_fail "1002 was charged again"
[ "$(used_of 1001)$(used_of 1010)" = 00 ] || e2e_fail "another student was charged"

e2e_click "$main" "$E2E_CLOSE_X" "$E2E_CLOSE_Y"
e2e_expect_exit 0
echo "PASS"
