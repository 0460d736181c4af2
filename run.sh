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
if [ ! -e "$data/设置.edb" ]; then
  mkdir -p "$data"
  "$build/tools/qinghe-init" "$data"
  echo "run: created the record files in $data"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display. The data is ready in $data." >&2
  echo "run: start it from a desktop session, or under a virtual display:" >&2
  echo "       xvfb-run -a ./run.sh" >&2
  exit 1
fi

cd "$data"
exec "$OLDPWD/$build/src/app/qinghe"
