#!/usr/bin/env bash
# A throwaway PostgreSQL cluster from Debian's postgresql package, for the service's tests and
# load figures: initdb into DIR/data, listening on 127.0.0.1 at a free port and on a socket
# in a short folder of its own; DIR/uri then holds a connection URI for it.
# usage: pg_cluster.sh start DIR [postgres -c settings...] | stop DIR | restart DIR
# As root the cluster runs as "nobody" (initdb refuses root).
set -euo pipefail
cmd="$1"
dir="$(mkdir -p "$2" && cd "$2" && pwd)"
shift 2

bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
[ -x "$bin/initdb" ] || { echo "pg_cluster: no PostgreSQL server (install the postgresql package)" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$dir" "$@"
  else
    "$@"
  fi
}

case "$cmd" in
  start)
    [ -f "$dir/data/PG_VERSION" ] && { echo "pg_cluster: $dir already holds a cluster" >&2; exit 1; }
    user="$(id -un)"
    # A socket path must stay under 108 bytes, whatever the build folder's depth.
    sock="$(mktemp -d /tmp/tarnwick-pg.XXXXXX)"
    if [ "$(id -u)" -eq 0 ]; then
      user=nobody
      chown nobody:nogroup "$dir" "$sock"
    fi
    port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
    as_owner "$bin/initdb" -D "$dir/data" -U "$user" --auth=trust --no-sync -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    {
      echo "listen_addresses = '127.0.0.1'"
      echo "port = $port"
      echo "unix_socket_directories = '$sock'"
      echo "max_connections = 200"
      echo "shared_buffers = 128MB"
      echo "log_min_messages = warning"
      for setting in "$@"; do echo "$setting"; done
    } >>"$dir/data/postgresql.conf"
    echo "$sock" >"$dir/socket_dir"
    echo "$port" >"$dir/port"
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null ||
      { cat "$dir/server.log" >&2; exit 1; }
    echo "postgresql://$user@127.0.0.1:$port/postgres" >"$dir/uri"
    echo "pg_cluster: started $(cat "$dir/uri")"
    ;;
  stop)
    [ -f "$dir/data/PG_VERSION" ] || exit 0
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null 2>&1 || true
    [ -f "$dir/socket_dir" ] && rm -rf "$(cat "$dir/socket_dir")"
    rm -rf "$dir/data"
    ;;
  restart)
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m fast -w -t 60 restart >/dev/null
    ;;
  halt)
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null
    ;;
  resume)
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null
    ;;
  *)
    echo "usage: pg_cluster.sh start DIR [SETTING...] | stop DIR | restart DIR | halt DIR | resume DIR" >&2
    exit 2
    ;;
esac
