#!/usr/bin/env bash
# Set-up, then a build with AddressSanitizer and UndefinedBehaviorSanitizer into
# build/test, then every test through ctest. Extra arguments go to ctest
# (for example: ./test.sh -R RecordStore).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh

build=build/test
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQINGHE_SANITIZE=ON -DQINGHE_FUZZ=ON >/dev/null
cmake --build "$build"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
