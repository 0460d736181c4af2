#!/usr/bin/env bash
# The settings window end to end: add a subject, save a password with the login,
# restart, log in with it, and find the settings window guarded by it.
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"
e2e_require_sqlite3

SUBJECT="三年级数学 A"
PASSWORD="Qh-2024 pw"

# Client coordinates (centres) of the settings window's controls: 外形框1 at 4,5 holds
# 分组框1 at 7,1 and 外形框2 at 244,8, which holds 分组框3 at 8,148.
SUBJECT_BOX=(125 635)      # 编辑框学科
ADD_BUTTON=(160 667)       # 按钮学科添加
ENABLE_RADIO=(378 219)     # 单选框启用, on its mark
PASSWORD_BOX=(579 271)     # 编辑框密码
CONFIRM_BOX=(579 319)      # 编辑框确认密码
SAVE_BUTTON=(678 472)      # 按钮保存

# Opens the settings window from the toolbar; prints its id once it is shown.
# With a password set, answer the prompt before calling settings_window_id.
click_settings_button() { e2e_click "$1" "$(e2e_toolbar_x 4)" "$E2E_TOOLBAR_Y"; }

settings_window_id() { e2e_wait_feature_window "the settings window did not appear"; }

sql() { sqlite3 "$data/$1" "$2"; }

data=$(e2e_make_data)
[ "$(sql 设置.edb 'SELECT "密码", "登陆" FROM records')" = "|0" ] || e2e_fail "unexpected first settings"

# First run: no password, so the settings window opens at once.
e2e_start_program "$data"
main=$(e2e_wait_window "青禾班务通")
click_settings_button "$main"
settings=$(settings_window_id)

e2e_type_into "$settings" "${SUBJECT_BOX[@]}" "$SUBJECT"
e2e_click "$settings" "${ADD_BUTTON[@]}"
e2e_ok_box "学科添加成功！"
[ "$(sql 学科.edb 'SELECT "学科" FROM records')" = "$SUBJECT" ] ||
  e2e_fail "学科.edb holds: $(sql 学科.edb 'SELECT "学科" FROM records')"

e2e_click "$settings" "${ENABLE_RADIO[@]}"  # also checks 选择框登陆
e2e_type_into "$settings" "${PASSWORD_BOX[@]}" "$PASSWORD"
e2e_type_into "$settings" "${CONFIRM_BOX[@]}" "$PASSWORD"
e2e_click "$settings" "${SAVE_BUTTON[@]}"
e2e_ok_box "保存成功！重启生效！"
stored=$(sql 设置.edb 'SELECT "打卡", "充值", "管理", "查询", "密码", "登陆" FROM records')
[ "$stored" = "1|1|1|1|$PASSWORD|1" ] || e2e_fail "设置.edb holds: $stored"

e2e_click "$main" "$E2E_CLOSE_X" "$E2E_CLOSE_Y"
e2e_expect_exit 0

# Second run: the login asks for the saved password, and so does the settings window.
e2e_start_program "$data"
prompt=$(e2e_wait_window "请输入登录密码")
e2e_type_and_return "$prompt" "$PASSWORD"
main=$(e2e_wait_window "青禾班务通")
e2e_wait_gone "请输入登录密码"

click_settings_button "$main"
prompt=$(e2e_wait_window "请输入设置密码")
e2e_type_and_return "$prompt" "$PASSWORD"
e2e_wait_gone "请输入设置密码"
settings=$(settings_window_id)

e2e_click "$main" "$E2E_CLOSE_X" "$E2E_CLOSE_Y"
e2e_expect_exit 0
[ "$(sql 学科.edb 'SELECT count(*) FROM records')" = 1 ] || e2e_fail "the subject did not survive"
echo "PASS"
