#!/usr/bin/env bash
# Installs, with apt-get, whatever the build, the program and the tests need and
# this machine lacks. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  clang libclang-rt-14-dev
  libsqlite3-dev sqlite3
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # Qt's own dialogs (the save dialog) in the user's language, Chinese by default
  qt6-translations-l10n
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # Excel export, and reading the written files back in its tests
  libxlsxwriter-dev python3-openpyxl unzip
  # importing a school's spreadsheet (.xlsx, .ods)
  liborcus-dev
  # the query window's chart (Qt Charts needs Qt's OpenGL files to build against), the
  # printed statement, and reading the statement's PDF back in its tests
  qt6-charts-dev libqt6opengl6-dev poppler-utils
  # the record store on a PostgreSQL server, and the throwaway server of its tests
  # (openssl makes its certificates, so that the desks' verified connections are tried)
  libpq-dev postgresql openssl
  # the windows and their end-to-end tests; a decimal-comma locale for the number tests
  fonts-wqy-microhei xvfb xauth xdotool xclip x11-utils imagemagick locales
  # the Debian package (dpkg-shlibdeps works out its Depends) and its checks
  dpkg-dev file lintian desktop-file-utils appstream
  # a window manager, for the windows' frames in the end-to-end test of small screens
  openbox
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
