#!/usr/bin/env bash
# Cancel at the login prompt ends the process, although the event loop has not
# started yet; the main window never appears.
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"

data=$(e2e_make_data)
e2e_require_login "$data" 'secret'
e2e_start_program "$data"

prompt=$(e2e_wait_window "请输入登录密码")
e2e_key "$prompt" Escape
e2e_expect_exit 0
_e2e_find_window "^青禾班务通\$" && e2e_fail "the main window appeared"
echo "PASS"
