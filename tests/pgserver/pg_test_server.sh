#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests, listening only on a Unix socket in a
# temporary folder of its own.
#
#   pg_test_server.sh start STATE [PID]  starts one and writes its connection string to
#                                   STATE; with PID, the server is also stopped and removed
#                                   once that process is gone (a test program killed
#                                   before it could stop its server)
#   pg_test_server.sh stop STATE    stops the server named in STATE, removes its folder and STATE
#   pg_test_server.sh halt STATE    stops it at once, as a crash would, keeping its data
#   pg_test_server.sh resume STATE  starts a halted server again on the same data
#
# initdb refuses to run as root; then the server runs as the unprivileged `postgres`
# user that Debian's package creates.
set -euo pipefail
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
[ -x "$bin/initdb" ] || { echo "pg_test_server: no PostgreSQL server installed (scripts/setup.sh)" >&2; exit 1; }

as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

server_options() {
  # No network address; durable commits kept (synchronous_commit), but no fsync:
  # the tests stop the server, they never cut the machine's power.
  echo "-c listen_addresses='' -k $1 -c fsync=off -c full_page_writes=off -c max_connections=200"
}

case "${1:-}" in
  start)
    state=$2
    dir=$(mktemp -d "${TMPDIR:-/tmp}/qinghe-pg-XXXXXX")
    if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; fi
    chmod 700 "$dir"
    if ! as_server "$bin/initdb" -D "$dir/data" -A trust -E UTF8 --locale=C.UTF-8 -U qinghe_test >"$dir/initdb.log" 2>&1; then
      cat "$dir/initdb.log" >&2; rm -rf "$dir"; exit 1
    fi
    if ! as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start -o "$(server_options "$dir")" >/dev/null; then
      cat "$dir/server.log" >&2; rm -rf "$dir"; exit 1
    fi
    printf 'host=%s port=5432 user=qinghe_test dbname=postgres\n%s\n' "$dir" "$dir" >"$state"
    if [ -n "${3:-}" ]; then
      owner=$3
      script=$(readlink -f "$0")
      # The watcher polls: a process that is gone sends no signal.
      ( cd / && while kill -0 "$owner" 2>/dev/null && [ -f "$state" ]; do sleep 2; done
        "$script" stop "$state" ) </dev/null >/dev/null 2>&1 &
    fi
    ;;
  stop)
    state=$2
    [ -f "$state" ] || exit 0
    dir=$(sed -n 2p "$state")
    if [ -n "$dir" ] && [ -d "$dir/data" ]; then
      as_server "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    case "$dir" in */qinghe-pg-*) rm -rf "$dir" ;; esac
    rm -f "$state"
    ;;
  halt)
    dir=$(sed -n 2p "$2")
    as_server "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null
    ;;
  resume)
    dir=$(sed -n 2p "$2")
    as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start -o "$(server_options "$dir")" >/dev/null
    ;;
  *)
    echo "usage: $0 start|stop|halt|resume STATE" >&2; exit 2 ;;
esac
