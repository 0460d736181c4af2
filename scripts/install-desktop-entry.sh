#!/usr/bin/env bash
# Puts 青禾班务通 into the desktop menu of the current user: the .desktop file, with
# Exec pointing at this checkout's run.sh, and the icon. Run it again after moving
# the checkout. --uninstall takes both away.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
entry="$data_home/applications/qinghe.desktop"
icon="$data_home/icons/hicolor/scalable/apps/qinghe.svg"

refresh() {
  if command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$data_home/applications" || true
  fi
  if command -v gtk-update-icon-cache >/dev/null; then
    gtk-update-icon-cache -q -t "$data_home/icons/hicolor" 2>/dev/null || true
  fi
}

if [ "${1:-}" = "--uninstall" ]; then
  rm -f "$entry" "$icon"
  refresh
  echo "install-desktop-entry: removed $entry and $icon"
  exit 0
fi
if [ $# -gt 0 ]; then
  echo "usage: $0 [--uninstall]" >&2
  exit 2
fi

mkdir -p "$(dirname "$entry")" "$(dirname "$icon")"
install -m 644 "$root/data/qinghe.svg" "$icon"
# The Exec value: the path in double quotes with \ " ` $ escaped and % doubled
# (it starts field codes), then every backslash doubled once more, as the Desktop
# Entry format asks of its strings.
desktop_exec() {
  local s=$1
  s=${s//%/%%}
  s=${s//\\/\\\\}
  s=${s//\"/\\\"}
  s=${s//\`/\\\`}
  s=${s//\$/\\\$}
  s="\"$s\""
  s=${s//\\/\\\\}
  printf '%s' "$s"
}

{
  while IFS= read -r line; do
    case "$line" in
      Exec=*) printf 'Exec=%s\n' "$(desktop_exec "$root/run.sh")" ;;
      Icon=*) printf 'Icon=%s\n' "$icon" ;;
      *) printf '%s\n' "$line" ;;
    esac
  done <"$root/data/qinghe.desktop"
} >"$entry.tmp"
chmod 644 "$entry.tmp"
mv "$entry.tmp" "$entry"
refresh
echo "install-desktop-entry: installed $entry"
echo "install-desktop-entry: it starts $root/run.sh"
