#!/usr/bin/env bash
# With the login required, a wrong password is refused with an error box and asked
# again; the right one lets the main window appear.
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"

data=$(e2e_make_data)
e2e_require_login "$data" 'open sesame'
e2e_start_program "$data"

prompt=$(e2e_wait_window "请输入登录密码")
_e2e_find_window "^青禾班务通\$" && e2e_fail "the main window is shown before the login"
e2e_type_and_return "$prompt" "open sesame "  # a trailing space makes it wrong

box=$(e2e_wait_window "信息：")
e2e_key "$box" Return
e2e_wait_gone "信息："

prompt=$(e2e_wait_window "请输入登录密码")
e2e_type_and_return "$prompt" "open sesame"
main=$(e2e_wait_window "青禾班务通")
e2e_wait_gone "请输入登录密码"

e2e_click "$main" "$E2E_CLOSE_X" "$E2E_CLOSE_Y"
e2e_expect_exit 0
echo "PASS"
