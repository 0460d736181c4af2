# Sourced, not run: the start of the program in the user's data folder, shared by
# ./run.sh (the programs of build/release) and the installed /usr/bin/qinghe.
#
# start_in_data_folder NAME AGAIN PROGRAM INIT [ARGUMENTS...]
#   NAME     the word before each message ("run", "qinghe")
#   AGAIN    the command that starts it again, for the advice without a display
#   PROGRAM  the program, INIT qinghe-init, both as absolute paths
# The data folder is ${XDG_DATA_HOME:-$HOME/.local/share}/qinghe. On first use (none of
# the record files there) INIT creates them; when only some of the five the school's
# records are in are missing, it says which and how to get them back (a missing ledger
# is the program's to make or report), and starts the program all the same. Without a
# display it says where the data is and fails. Otherwise it ends by exec'ing PROGRAM
# with ARGUMENTS in the data folder.
start_in_data_folder() {
  local name=$1 again=$2 program=$3 init=$4
  shift 4
  local data="${XDG_DATA_HOME:-$HOME/.local/share}/qinghe"
  local files=(设置.edb 学科.edb 学生.edb 充值.edb 打卡.edb)
  local missing=() f newest
  for f in "${files[@]}"; do
    [ -e "$data/$f" ] || [ -L "$data/$f" ] || missing+=("$f")
  done
  if [ "${#missing[@]}" -eq "${#files[@]}" ] && [ ! -e "$data/变更记录.edb" ]; then
    # A new data folder: all six files, empty.
    mkdir -p "$data"
    "$init" "$data"
    echo "$name: created the record files in $data"
  elif [ "${#missing[@]}" -gt 0 ]; then
    # Some files are gone: never recreate them behind the user's back, since an empty
    # file would hide that data was lost. Say what is missing and how to get it back.
    echo "$name: missing in $data: ${missing[*]}" >&2
    echo "$name: to restore one from the daily backups, close the program and copy it back:" >&2
    for f in "${missing[@]}"; do
      newest=$(ls -1d "$data"/备份/[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]/"$f" 2>/dev/null | sort | tail -n 1 || true)
      if [ -n "$newest" ]; then
        echo "       cp \"$newest\" \"$data/\"" >&2
      else
        echo "       ($f: no backup in $data/备份)" >&2
      fi
    done
    echo "$name: or create empty ones (the other files are not touched):" >&2
    echo "       $init \"$data\" --missing" >&2
  fi

  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "$name: no display. The data is ready in $data." >&2
    echo "$name: start it from a desktop session, or under a virtual display:" >&2
    echo "       xvfb-run -a $again" >&2
    return 1
  fi

  cd "$data"
  exec "$program" "$@"
}
