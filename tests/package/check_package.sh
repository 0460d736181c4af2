#!/usr/bin/env bash
# check_package.sh SOURCE BUILD VERSION [CMAKE ARGUMENTS...]
# Builds the Debian package with scripts/build-package.sh into BUILD and checks it
# without installing it: its files and their modes, its control fields, the programs
# unpacked into a temporary root (versions, a data folder made by qinghe-init, the
# launcher's first use and its advice when files are missing, the program started by
# the launcher on a private Xvfb display), lintian,
# desktop-file-validate and appstreamcli.
set -euo pipefail
source_dir=$1 build=$2 version=$3
shift 3

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# expect_text NAME TEXT NEEDLE: TEXT holds NEEDLE.
expect_text() {
  case "$2" in
    *"$3"*) ;;
    *) fail "$1: no \"$3\" in:"$'\n'"$2" ;;
  esac
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$source_dir/scripts/build-package.sh" "$build" "$@" >"$tmp/build.log" 2>&1 || {
  cat "$tmp/build.log" >&2
  echo "FAIL: the package did not build" >&2
  exit 1
}
deb="$build/qinghe_${version}_amd64.deb"
[ -f "$deb" ] || { echo "FAIL: no $deb" >&2; ls "$build" >&2; exit 1; }

# The files, each with its mode and owner; directories are left out.
expected="-rwxr-xr-x root/root ./usr/bin/qinghe
-rwxr-xr-x root/root ./usr/bin/qinghe-init
-rwxr-xr-x root/root ./usr/lib/qinghe/qinghe
-rw-r--r-- root/root ./usr/share/applications/qinghe.desktop
-rw-r--r-- root/root ./usr/share/doc/qinghe/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/qinghe/copyright
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/qinghe.svg
-rw-r--r-- root/root ./usr/share/man/man1/qinghe-init.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/qinghe.1.gz
-rw-r--r-- root/root ./usr/share/metainfo/cn.qinghe.banwutong.metainfo.xml
-rw-r--r-- root/root ./usr/share/qinghe/start-in-data-folder.sh"
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort -k3)
[ "$actual" = "$expected" ] || fail "the package's files:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
bad_dirs=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root")')
[ -z "$bad_dirs" ] || fail "directories not 755 root/root:"$'\n'"$bad_dirs"

# Control fields: Depends names the runtime libraries of the binaries and nothing
# of the build (no headers, no sanitizer or test libraries).
[ "$(dpkg-deb -f "$deb" Package)" = qinghe ] || fail "Package: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version: $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "Architecture: $(dpkg-deb -f "$deb" Architecture)"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libsqlite3-0 libpq5 libxlsxwriter liborcus-0.17-0 libstdc++6 libc6; do
  expect_text Depends "$depends" "$lib"
done
if grep -Eq -- '-dev\b|asan|ubsan|gtest|gmock|benchmark|clang|llvm' <<<"$depends"; then
  fail "Depends names a build package: $depends"
fi

# Unpacked into a temporary root: the programs load their libraries and run.
root="$tmp/root"
dpkg-deb -x "$deb" "$root"
out=$("$root/usr/bin/qinghe" --version 2>&1) || fail "qinghe --version failed: $out"
[ "$out" = "qinghe $version" ] || fail "qinghe --version printed: $out"
out=$("$root/usr/bin/qinghe-init" --version 2>&1) || fail "qinghe-init --version failed: $out"
[ "$out" = "qinghe-init $version" ] || fail "qinghe-init --version printed: $out"

five=(设置.edb 学科.edb 学生.edb 充值.edb 打卡.edb)
"$root/usr/bin/qinghe-init" "$tmp/folder" >/dev/null || fail "qinghe-init made no data folder"
for f in "${five[@]}"; do [ -s "$tmp/folder/$f" ] || fail "qinghe-init made no $f"; done

# The launcher's first use, with no display: it makes the data folder, then says
# that it needs a display, and fails.
launch() {
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$tmp/xdg" "$root/usr/bin/qinghe" >"$tmp/out" 2>"$tmp/err"
}
data="$tmp/xdg/qinghe"
if launch; then fail "the launcher started without a display"; fi
expect_text "first use" "$(cat "$tmp/out")" "qinghe: created the record files in $data"
expect_text "no display" "$(cat "$tmp/err")" "xvfb-run -a qinghe"
for f in "${five[@]}"; do [ -s "$data/$f" ] || fail "the launcher made no $f"; done

# Files lost later are not made again: the advice names them, the newest backup of
# each, and qinghe-init --missing.
rm "$data/学生.edb" "$data/打卡.edb"
mkdir -p "$data/备份/2026-01-01" "$data/备份/2026-01-02"
touch "$data/备份/2026-01-01/学生.edb" "$data/备份/2026-01-02/学生.edb"
if launch; then fail "the launcher started without a display"; fi
err=$(cat "$tmp/err")
expect_text "missing" "$err" "qinghe: missing in $data: 学生.edb 打卡.edb"
expect_text "missing" "$err" "cp \"$data/备份/2026-01-02/学生.edb\" \"$data/\""
expect_text "missing" "$err" "(打卡.edb: no backup in $data/备份)"
expect_text "missing" "$err" "$root/usr/bin/qinghe-init \"$data\" --missing"
[ ! -e "$data/学生.edb" ] && [ ! -e "$data/打卡.edb" ] || fail "the launcher made lost files again"

# With a display, the launcher starts the program in a new data folder.
bash "$(dirname "$0")/launch_on_display.sh" "$root" >"$tmp/display" 2>&1 ||
  fail "the launcher on a display:"$'\n'"$(cat "$tmp/display")"

# Debian's checks. Lintian's warnings are shown; an error fails.
# Its note on standard error that it runs as root (as the tests may) is shown only
# when it fails.
# lintian leaves scratch files in TMPDIR: it gets the test's own folder.
mkdir -p "$tmp/lintian-tmp"
if ! TMPDIR="$tmp/lintian-tmp" lintian --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian" 2>"$tmp/lintian.err"; then
  fail "lintian:"$'\n'"$(cat "$tmp/lintian" "$tmp/lintian.err")"
elif [ -s "$tmp/lintian" ]; then
  echo "lintian:" && cat "$tmp/lintian"
fi
desktop-file-validate "$root/usr/share/applications/qinghe.desktop" >"$tmp/desktop" 2>&1 ||
  fail "desktop-file-validate:"$'\n'"$(cat "$tmp/desktop")"
appstreamcli validate --no-net "$root/usr/share/metainfo/cn.qinghe.banwutong.metainfo.xml" >"$tmp/appstream" 2>&1 ||
  fail "appstreamcli validate:"$'\n'"$(cat "$tmp/appstream")"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package: $deb"
