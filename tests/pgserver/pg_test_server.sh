#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests. It listens on a Unix socket in a
# temporary folder of its own, where every role may log in without a password, and on
# 127.0.0.1 at a free port, where it asks for the role's password (scram-sha-256) as a
# school's server does for its desks. Over TCP it also speaks SSL, with a certificate
# for localhost and 127.0.0.1 signed by a root of its own: FOLDER/ca.crt (FOLDER/other-ca.crt
# is a root that did not sign it).
#
#   pg_test_server.sh start STATE [PID]  starts one and writes to STATE its connection
#                                   string (the socket), its FOLDER and its TCP port; with PID, the server is also stopped and removed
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
  # The loopback address only; durable commits kept (synchronous_commit), but no fsync:
  # the tests stop the server, they never cut the machine's power.
  echo "-c listen_addresses=127.0.0.1 -p $2 -k $1 -c fsync=off -c full_page_writes=off -c max_connections=200 -c ssl=on"
}

# The server's certificate (server.crt and server.key in its data folder, where it looks
# for them) and the roots a client may trust.
make_certificates() {
  local dir=$1 ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30)
  openssl req -x509 "${ec[@]}" -subj "/CN=qinghe test root" -keyout "$dir/ca.key" -out "$dir/ca.crt"
  openssl req -x509 "${ec[@]}" -subj "/CN=qinghe test root" -keyout "$dir/other-ca.key" -out "$dir/other-ca.crt"
  openssl req "${ec[@]}" -subj "/CN=localhost" -keyout "$dir/data/server.key" -out "$dir/server.csr"
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >"$dir/server.ext"
  openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.crt" -CAkey "$dir/ca.key" -CAcreateserial -days 30 \
    -extfile "$dir/server.ext" -out "$dir/data/server.crt"
  chmod 600 "$dir/data/server.key"
  chmod 644 "$dir/ca.crt" "$dir/other-ca.crt"
}

# The socket trusts every local role (the tests' own set-up); TCP asks for a password.
write_hba() {
  printf '%s\n' 'local all all trust' 'host all all 127.0.0.1/32 scram-sha-256' >"$1/data/pg_hba.conf"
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
    as_server bash -c "$(declare -f write_hba); write_hba '$dir'"
    if ! as_server bash -c "$(declare -f make_certificates); make_certificates '$dir'" >"$dir/openssl.log" 2>&1; then
      cat "$dir/openssl.log" >&2; rm -rf "$dir"; exit 1
    fi
    # Other servers (other test runs, other builds) may hold a port: another try takes another.
    port=
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      try=$((20000 + RANDOM % 40000))
      if as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start -o "$(server_options "$dir" "$try")" >/dev/null; then
        port=$try; break
      fi
    done
    if [ -z "$port" ]; then
      cat "$dir/server.log" >&2; rm -rf "$dir"; exit 1
    fi
    printf 'host=%s port=%s user=qinghe_test dbname=postgres\n%s\n%s\n' "$dir" "$port" "$dir" "$port" >"$state"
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
    port=$(sed -n 3p "$2")
    as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start -o "$(server_options "$dir" "$port")" >/dev/null
    ;;
  *)
    echo "usage: $0 start|stop|halt|resume STATE" >&2; exit 2 ;;
esac
