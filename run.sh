#!/usr/bin/env bash
# Set-up, a release build into build/release, then the program, started in its data
# folder with the data files created on first use (scripts/start-in-data-folder.sh,
# which the installed qinghe shares).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQINGHE_TESTS=OFF >/dev/null
cmake --build "$build"

. scripts/start-in-data-folder.sh
start_in_data_folder run ./run.sh "$PWD/$build/src/app/qinghe" "$PWD/$build/tools/qinghe-init"
