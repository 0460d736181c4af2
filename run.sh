#!/usr/bin/env bash
# Set-up, a release build into build/release, the data files on first use, then the
# program, started in its data folder.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQINGHE_TESTS=OFF >/dev/null
cmake --build "$build"

data="${XDG_DATA_HOME:-$HOME/.local/share}/qinghe"
files=(设置.edb 学科.edb 学生.edb 充值.edb 打卡.edb)
missing=()
for f in "${files[@]}"; do
  [ -e "$data/$f" ] || [ -L "$data/$f" ] || missing+=("$f")
done
if [ "${#missing[@]}" -eq "${#files[@]}" ]; then
  # A new data folder: all five files, empty.
  mkdir -p "$data"
  "$build/tools/qinghe-init" "$data"
  echo "run: created the record files in $data"
elif [ "${#missing[@]}" -gt 0 ]; then
  # Some files are gone: never recreate them behind the user's back, since an empty
  # file would hide that data was lost. Say what is missing and how to get it back.
  echo "run: missing in $data: ${missing[*]}" >&2
  echo "run: to restore one from the daily backups, close the program and copy it back:" >&2
  for f in "${missing[@]}"; do
    newest=$(ls -1d "$data"/备份/[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]/"$f" 2>/dev/null | sort | tail -n 1 || true)
    if [ -n "$newest" ]; then
      echo "       cp \"$newest\" \"$data/\"" >&2
    else
      echo "       ($f: no backup in $data/备份)" >&2
    fi
  done
  echo "run: or create empty ones (the other files are not touched):" >&2
  echo "       $PWD/$build/tools/qinghe-init \"$data\" --missing" >&2
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display. The data is ready in $data." >&2
  echo "run: start it from a desktop session, or under a virtual display:" >&2
  echo "       xvfb-run -a ./run.sh" >&2
  exit 1
fi

cd "$data"
exec "$OLDPWD/$build/src/app/qinghe"
