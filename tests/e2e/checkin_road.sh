#!/usr/bin/env bash
# The road of one check-in end to end: a subject in the catalogue, a student added in
# the student register, 10 hours recharged for him, the class started in the
# check-in window, a double-click on his row, and then 9 hours left for him in the
# recharge window.
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"
e2e_require_sqlite3

SUBJECT="三年级数学"
NAME="李小明"

# Client coordinates (centres) of the controls used; each frame's position is added.
# Student register: 外形框2 at 8,7.
NAME_BOX=(354 38)       # 编辑框姓名 at 298,19, 96 x 24
SEX_PICKER=(512 38)     # 组合框性别 at 488,19, 48 x 24 (its text field)
ADD_BUTTON=(720 79)     # 按钮添加 at 680,60, 64 x 24
# Recharge window: 外形框1 at 8,8; 外形框3 at 312,188 holds 外形框4 at 8,236.
FIRST_STUDENT=(60 0)    # row 0 of 超级列表框学生 at 4,40; y from ROW0_OFFSET below
RECHARGE_SUBJECT=(612 521)  # 组合框学科 at 192,87, 200 x 20
HOURS_BOX=(584 575)     # 编辑框课时 at 192,136, 144 x 30
RECHARGE_BUTTON=(660 632)   # 按钮充值 at 288,192, 104 x 32
# Check-in window: 外形框1 at 10,7.
CLASS_SUBJECT=(560 41)  # 组合框学科 at 470,22, 185 x 24 (its text field)
START_BUTTON=(722 40)   # 按钮上课 at 672,21, 80 x 25
# Row 0 of a list, from the list's top edge: the header is about 18 pixels high and
# a row about 16, so 27 pixels down is inside the first row.
ROW0_OFFSET=27

sql() { sqlite3 "$data/$1" "$2"; }

# open_feature K: presses toolbar button K and prints the id of the window it opens.
open_feature() {
  local known
  known=$(xdotool search --onlyvisible --pid "$E2E_PID" 2>/dev/null || true)
  e2e_click "$main" "$(e2e_toolbar_x "$1")" "$E2E_TOOLBAR_Y"
  e2e_wait_feature_window "toolbar button $1 opened no window" "$known"
}

# The student's hours left, summed over his records as the recharge window sums them.
hours_left() { sql 充值.edb "SELECT printf('%g', sum(\"课时\") - sum(\"已用\")) FROM records WHERE \"学号\" = $number"; }
_hours_are() { [ "$(hours_left)" = "$1" ]; }
_rows_are() { [ "$(sql "$1" 'SELECT count(*) FROM records')" = "$2" ]; }

data=$(e2e_make_data)
sql 学科.edb "INSERT INTO records(id, deleted, \"学科\") VALUES(1, 0, '$SUBJECT')" ||
  e2e_fail "could not add the subject"

e2e_start_program "$data"
main=$(e2e_wait_window "青禾班务通")

# 1. The student register: name, sex 男 (the first item), add.
students=$(open_feature 2)
# A feature window has no caption of its own: the window manager shows the program's name.
[ "$(xdotool getwindowname "$students")" = "青禾班务通" ] ||
  e2e_fail "the student window is titled \"$(xdotool getwindowname "$students")\""
e2e_type_into "$students" "${NAME_BOX[@]}" "$NAME"
e2e_click "$students" "${SEX_PICKER[@]}"
xdotool key Down
e2e_click "$students" "${ADD_BUTTON[@]}"
e2e_ok_box "学生信息添加成功！"
e2e_poll _rows_are 学生.edb 1 || e2e_fail "学生.edb holds $(sql 学生.edb 'SELECT count(*) FROM records') records"
number=$(sql 学生.edb 'SELECT "学号" FROM records')
[ "$(sql 学生.edb 'SELECT "姓名", "性别" FROM records')" = "$NAME|1" ] ||
  e2e_fail "学生.edb holds: $(sql 学生.edb 'SELECT * FROM records')"

# 2. The recharge window: choose the student, the subject (first item), 10 hours.
recharge=$(open_feature 1)
e2e_click "$recharge" "${FIRST_STUDENT[0]}" $((8 + 40 + ROW0_OFFSET))
e2e_click "$recharge" "${RECHARGE_SUBJECT[@]}"
xdotool key Down Return
e2e_type_into "$recharge" "${HOURS_BOX[@]}" "10"
e2e_click "$recharge" "${RECHARGE_BUTTON[@]}"
e2e_ok_box "充值成功！"
e2e_poll _hours_are 10 || e2e_fail "充值.edb holds: $(sql 充值.edb 'SELECT * FROM records')"
[ "$(sql 充值.edb 'SELECT "学号", "姓名", "性别", "学科", "课时", "已用" FROM records')" = \
  "$number.0|$NAME|男|$SUBJECT|10.0|0.0" ] || e2e_fail "充值.edb holds: $(sql 充值.edb 'SELECT * FROM records')"

# 3. The check-in window: pick the subject, start the class, double-click the row.
checkin=$(open_feature 0)
e2e_click "$checkin" "${CLASS_SUBJECT[@]}"
xdotool key Down
e2e_click "$checkin" "${START_BUTTON[@]}"
xdotool mousemove --sync --window "$checkin" 100 $((99 + ROW0_OFFSET)) click --repeat 2 --delay 60 1
e2e_ok_box "打卡成功！"
e2e_poll _rows_are 打卡.edb 1 || e2e_fail "打卡.edb holds no check-in"
[ "$(sql 打卡.edb 'SELECT "学号", "姓名", "性别", "学科", date("打卡") = date("now", "localtime") FROM records')" = \
  "$number.0|$NAME|男|$SUBJECT|1" ] || e2e_fail "打卡.edb holds: $(sql 打卡.edb 'SELECT * FROM records')"
e2e_poll _hours_are 9 || e2e_fail "充值.edb holds: $(sql 充值.edb 'SELECT * FROM records')"

# A second double-click is refused and changes nothing. (Elsewhere on the row: a
# synced move to where the pointer already is waits in vain.)
xdotool mousemove --sync --window "$checkin" 160 $((99 + ROW0_OFFSET)) click --repeat 2 --delay 60 1
e2e_ok_box "请勿重复打卡！"
_rows_are 打卡.edb 1 || e2e_fail "a second check-in was written"
_hours_are 9 || e2e_fail "a second hour was charged"

# 4. Back in the recharge window (its toolbar button brings it to the front) the
# student's balance is read again: 9 hours left.
e2e_click "$main" "$(e2e_toolbar_x 1)" "$E2E_TOOLBAR_Y"
e2e_click "$recharge" "${FIRST_STUDENT[0]}" $((8 + 40 + ROW0_OFFSET))
_hours_are 9 || e2e_fail "the recharge window sees $(hours_left) hours"

e2e_click "$main" "$E2E_CLOSE_X" "$E2E_CLOSE_Y"
e2e_expect_exit 0
echo "PASS"
