#!/usr/bin/env bash
# Builds the Debian package qinghe_VERSION_amd64.deb: set-up, a release build without
# tests and benchmarks, with Debian's hardening flags, into build/package (or the
# folder given first), then cpack. Further arguments go to CMake's configure step.
# The last line printed is the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

build=${1:-build/package}
shift || true

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# The package carries stripped binaries: debug information would only slow the build.
export DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g
flags() { dpkg-buildflags --get "$1"; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQINGHE_TESTS=OFF -DQINGHE_BENCH=OFF \
  -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" "$@" >/dev/null
cmake --build "$build"
rm -f "$build"/qinghe_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/qinghe_*.deb)
echo "build-package: $package"
