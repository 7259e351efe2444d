#!/usr/bin/env bash
# Load figures of the online tables (not part of CI; run by hand on an otherwise idle machine):
# TABLES tables of four players at once on PostgreSQL with two service processes, each seat a
# client at robot speed. Prints the latency of a move's answer and the time until the other
# seats hear of it (p50, p99). Then the same load again with one process killed (SIGKILL)
# half-way: its seats carry on through the other, and every stored match replays (each
# accepted move was one the rules allowed, none was lost: the replay would refuse a gap).
# Needs a release build (cmake --preset release && cmake --build --preset release) and the
# postgresql package.
# usage: bench/service/tables_load.sh [BUILD_DIR] [TABLES] [SECONDS] [THINK_MS]
#   THINK_MS: each seat's pause before a move (default 0, robot speed: the service saturated)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/release}"
tables="${2:-1000}"
secs="${3:-30}"
think="${4:-0}"
svc="$(realpath "$build/tarnwick-service")"
load="$(realpath "$build/bench/tarnwick_tables_load")"
work="$(mktemp -d /tmp/tarnwick-tables.XXXXXX)"
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  bash tests/service/pg_cluster.sh stop "$work/pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# Four waiting connections a table, all from one address.
open_limits=(--address-rate 0 --account-rate 0 --accounts-per-address 1000000000 --connections-per-address 0
             --max-connections 8192 --threads 16 --store-connections 24)

start_service() {
  "$svc" --listen "127.0.0.1:$2" --store "$3" "${open_limits[@]}" 2>"$work/$1.log" &
  pids+=($!)
  eval "pid_$1=$!"
  for _ in $(seq 200); do grep -q "listening on" "$work/$1.log" && return 0; sleep 0.05; done
  cat "$work/$1.log" >&2
  return 1
}
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

ulimit -n 65536 2>/dev/null || true
bash tests/service/pg_cluster.sh start "$work/pg" "max_connections = 300" >/dev/null
store="$(cat "$work/pg/uri")"
p1="$(free_port)"; p2="$(free_port)"
start_service a "$p1" "$store"
start_service b "$p2" "$store"
urls="http://127.0.0.1:$p1,http://127.0.0.1:$p2"

echo "PostgreSQL, 2 processes, $tables tables of four players, ${secs} s, ${think} ms before each move:"
"$load" "$urls" --tables "$tables" --seconds "$secs" --think "$think"

echo "The same, one process killed half-way:"
"$load" "$urls" --tables "$tables" --seconds "$secs" --think "$think" >"$work/kill.out" &
loader=$!
sleep "$(( secs / 2 ))"
kill -KILL "$pid_a"
wait "$loader" || true
cat "$work/kill.out"
# Every stored match replays move by move: the service's own referee on the stored moves.
psql -qAt "$store" -c "SELECT count(*), count(*) FILTER (WHERE judged_at IS NOT NULL) FROM table_matches" |
  awk -F'|' '{print "matches stored: " $1 ", judged: " $2}'
psql -qAt "$store" -c "SELECT count(*) FROM table_moves" | awk '{print "moves stored: " $1}'
psql -qAt "$store" -c "SELECT count(*) FROM online_tables t WHERE t.moves <> (SELECT count(*) FROM table_moves m
  WHERE m.table_id = t.id AND m.match_no = t.match_no)" | awk '{print "tables whose count of moves disagrees with their stored moves: " $1}'
