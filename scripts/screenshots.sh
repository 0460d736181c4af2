#!/usr/bin/env bash
# Screenshots for README: builds the program as ./run.sh does (build/release), makes
# a demo data folder with `qinghe-init DIR --demo`, starts the program under Xvfb on
# a 1366 x 768 screen, a common laptop's, where each feature window takes the height
# left below the main window (its lists a little shorter than drawn), opens each
# feature window from the toolbar and saves docs/screenshots/*.png:
# main.png (the main window), then checkin.png, recharge.png, students.png,
# query.png and settings.png (the main window with that feature window under it);
# then, with a low-hours limit of 8 set for the demo desk, checkin-warnings.png (the
# roster with its warnings), low-hours.png (the query window's 课时预警), chart.png
# (its 统计图) and statement.png (the first page of a statement's PDF, through
# pdftoppm); then again at 150 % scaling on a larger screen, main-150.png, checkin-150.png and
# settings-150.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
./scripts/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQINGHE_TESTS=OFF >/dev/null
cmake --build "$build" --target qinghe qinghe-init

# The end-to-end helpers: Xvfb on a free display, waiting for windows, clicks.
source "$root/tests/e2e/lib.sh"
screen_height=768
E2E_SCREEN=1366x$screen_height e2e_setup "$build/src/app/qinghe" "$build/tools/qinghe-init"
command -v import >/dev/null || e2e_fail "imagemagick is not installed (scripts/setup.sh installs it)"

out="$root/docs/screenshots"
mkdir -p "$out"

# Lets the newest window finish painting; screenshots only, never a test.
settle() { sleep 0.8; }

# at N: N logical pixels in the screen's pixels at the scale in use.
at() { echo $(($1 * scale / 100)); }

# The width of the program's widest window: 800, or a little more for a window that
# scrolls, with its scroll bar beside the 800 pixels.
column_width() {
  local id width=$(at 800)
  for id in $(xdotool search --onlyvisible --pid "$E2E_PID"); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    ((WIDTH > width)) && width=$WIDTH
  done
  echo "$width"
}

# shoot FILE HEIGHT: the screen region of the main window's column, HEIGHT tall or
# down to the bottom of the screen.
shoot() {
  local height=$(($2 < screen_height - main_y ? $2 : screen_height - main_y))
  import -window root -crop "$(column_width)x$height+$main_x+$main_y" +repage "$out/$1"
  e2e_log "saved docs/screenshots/$1"
}

# show_contents NAME: fills the window as a user would before the picture: the roster
# of the first subject, the first student's balances, the check-ins of one name.
show_contents() {
  case "$1" in
    checkin)
      e2e_click "$main" "$(at 570)" "$(at 160)"
      xdotool key --delay 100 Down Return
      e2e_click "$main" "$(at 722)" "$(at 160)" ;;
    recharge)
      e2e_click "$main" "$(at 150)" "$(at 194)" ;;
    query)
      e2e_type_into "$main" "$(at 590)" "$(at 194)" "王"
      e2e_click "$main" "$(at 704)" "$(at 194)" ;;
  esac
}

# shots SCALE SUFFIX NAME...: the program at SCALE percent (QT_SCALE_FACTOR) on the
# running Xvfb; the main window as main$SUFFIX.png, then each named feature window
# opened from the toolbar as NAME$SUFFIX.png.
shots() {
  scale=$1
  local suffix=$2 name k
  shift 2
  export QT_SCALE_FACTOR
  QT_SCALE_FACTOR=$(awk "BEGIN { print $scale / 100 }")
  data=$(e2e_make_data --demo)
  e2e_start_program "$data"
  main=$(e2e_wait_window "青禾班务通")
  eval "$(xdotool getwindowgeometry --shell "$main")"  # X, Y, WIDTH, HEIGHT
  main_x=$X
  main_y=$Y
  settle
  shoot "main$suffix.png" "$(at 120)"
  for name in "$@"; do
    case "$name" in checkin) k=0 ;; recharge) k=1 ;; students) k=2 ;; query) k=3 ;; settings) k=4 ;; esac
    before=$(e2e_window_count)
    e2e_click "$main" "$(at "$(e2e_toolbar_x "$k")")" "$(at "$E2E_TOOLBAR_Y")"
    e2e_wait_more_windows "$before"
    show_contents "$name"
    # Out of the picture: the pointer would leave a hover mark on the toolbar.
    xdotool mousemove $((screen_width - 60)) $((screen_height - 60))
    settle
    shoot "$name$suffix.png" "$(at 820)"
  done
  e2e_click "$main" "$(at "$E2E_CLOSE_X")" "$(at "$E2E_CLOSE_Y")"
  e2e_expect_exit 0
}

screen_width=1366
shots 100 "" checkin recharge students query settings

# open_feature K: opens the K-th feature window from the toolbar and waits for it.
open_feature() {
  local before
  before=$(e2e_window_count)
  e2e_click "$main" "$(at "$(e2e_toolbar_x "$1")")" "$(at "$E2E_TOOLBAR_Y")"
  e2e_wait_more_windows "$before"
}

# The overview pictures, on the demo school with a desk that warns at 8 hours or fewer.
overview_shots() {
  scale=100
  data=$(e2e_make_data --demo)
  printf '课时不足提醒=8\n学校名称=青禾培训学校\n' >"$data/本机设置.conf"
  e2e_start_program "$data"
  main=$(e2e_wait_window "青禾班务通")
  eval "$(xdotool getwindowgeometry --shell "$main")"
  main_x=$X
  main_y=$Y

  open_feature 0
  show_contents checkin
  xdotool mousemove $((screen_width - 60)) $((screen_height - 60))
  settle
  shoot checkin-warnings.png 820

  # The query window: into its first tab, then Ctrl+Tab on to 课时预警 and 统计图.
  open_feature 3
  e2e_click "$main" 188 194
  xdotool key --delay 150 ctrl+Tab ctrl+Tab ctrl+Tab
  xdotool mousemove $((screen_width - 60)) $((screen_height - 60))
  settle
  shoot low-hours.png 820
  xdotool key ctrl+Tab
  e2e_click "$main" 429 181
  xdotool mousemove $((screen_width - 60)) $((screen_height - 60))
  settle
  shoot chart.png 820

  # The statement of the first student, saved as a PDF from the balance list's menu.
  open_feature 1
  show_contents recharge
  settle
  xdotool mousemove --sync --window "$main" 552 375 click 3
  sleep 0.5
  xdotool mousemove_relative --sync 40 36 click 1
  local dialog pdf="$E2E_TMP/statement.pdf"
  dialog=$(e2e_wait_window "打印课时单 - .*")
  e2e_click "$dialog" 199 146
  e2e_wait_window "保存课时单" >/dev/null
  xdotool key ctrl+a
  e2e_enter_text "$pdf"
  xdotool key Return
  e2e_ok_box "课时单已保存！"
  pdftoppm -png -r 70 -f 1 -l 1 -singlefile "$pdf" "$out/statement"
  e2e_log "saved docs/screenshots/statement.png"
  xdotool key Escape
  e2e_click "$main" "$E2E_CLOSE_X" "$E2E_CLOSE_Y"
  e2e_expect_exit 0
}
overview_shots

# At 150 % (a 1080p laptop's usual setting), on a screen with room for the scaled
# windows: checkin-150.png and settings-150.png.
e2e_stop_xvfb
screen_width=2048
screen_height=1536
e2e_start_xvfb "${screen_width}x$screen_height"
shots 150 -150 checkin settings
