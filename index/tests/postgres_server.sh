#!/usr/bin/env bash
# A PostgreSQL server of Debian's package for one test, in a folder of its
# own, reached through a socket in that folder only (no network port).
#   postgres_server.sh start DIR   prints the connection URI on success
#   postgres_server.sh stop DIR
# As root (CI), the server runs as the unprivileged user nobody, who owns
# DIR. Exit status 1 with the reason on standard error where no server can
# start here.
set -euo pipefail
action=$1
dir=$2
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$bin" ] && [ -x "$bin/initdb" ] || { echo "no PostgreSQL server installed" >&2; exit 1; }

as_server() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
  else
    "$@"
  fi
}

case $action in
  start)
    mkdir -p "$dir"
    [ "$(id -u)" = 0 ] && chown nobody:nogroup "$dir"
    user=$( [ "$(id -u)" = 0 ] && echo nobody || id -un )
    as_server "$bin/initdb" -D "$dir/data" -A trust -U "$user" --no-sync >"$dir/initdb.log" 2>&1 ||
      { echo "initdb failed: $(tail -3 "$dir/initdb.log")" >&2; exit 1; }
    as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses= -c unix_socket_directories=$dir -c fsync=off" start \
      >"$dir/pg_ctl.log" 2>&1 ||
      { echo "the server did not start: $(tail -3 "$dir/server.log" 2>/dev/null)" >&2; exit 1; }
    echo "postgresql://$user@/postgres?host=$dir"
    ;;
  stop)
    as_server "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    ;;
esac
