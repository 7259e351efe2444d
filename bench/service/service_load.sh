#!/usr/bin/env bash
# Load and fault figures of tarnwick-service (not part of CI; run by hand on an otherwise idle
# machine). For PostgreSQL (two service processes) and SQLite (one): score reports, a player's
# rank with neighbours and the top 100 at 10,000, 100,000 and 1,000,000 accounts (bulk-inserted
# with SQL; 2,000 more made over HTTP do the requests). Then, on PostgreSQL under a write load of
# slot writes: SIGKILL of one process, and a restart of the database; every acknowledged
# revision is read back afterwards.
# Needs a release build (cmake --preset release && cmake --build --preset release), the
# postgresql package and the sqlite3 command.
# usage: bench/service/service_load.sh [BUILD_DIR] [SECONDS_PER_FIGURE]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/release}"
secs="${2:-10}"
svc="$(realpath "$build/tarnwick-service")"
load="$(realpath "$build/bench/tarnwick_service_load")"
work="$(mktemp -d /tmp/tarnwick-load.XXXXXX)"
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  bash tests/service/pg_cluster.sh stop "$work/pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# The limits are for clients on the internet; the load comes from one address.
open_limits=(--address-rate 0 --account-rate 0 --accounts-per-address 1000000000 --connections-per-address 0
             --threads 16 --store-connections 24)

# start_service NAME PORT STORE: in the background, once it listens.
start_service() {
  "$svc" --listen "127.0.0.1:$2" --store "$3" "${open_limits[@]}" 2>"$work/$1.log" &
  pids+=($!)
  eval "pid_$1=$!"
  for _ in $(seq 200); do grep -q "listening on" "$work/$1.log" && return 0; sleep 0.05; done
  cat "$work/$1.log" >&2
  return 1
}
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# The schema's bucket of a score (service::kBucketSql): the bulk rows are counted into the
# board's buckets as the service's own migration counts them.
bucket="(length(CAST(score AS TEXT)) * 1000 + CAST(substr(CAST(score AS TEXT), 1, 3) AS BIGINT))"
recount="DELETE FROM score_buckets; INSERT INTO score_buckets (bucket, players)
  SELECT $bucket, count(*) FROM accounts WHERE score IS NOT NULL GROUP BY 1;"

# populate KIND STORE FROM TO: bulk accounts FROM+1 .. TO with scores spread over 0 .. 10^9;
# then a checkpoint, so that writing the bulk rows back is not part of the next figure.
populate() {
  if [ "$1" = postgresql ]; then
    psql -q "$2" -c "INSERT INTO accounts (id, created_at, name, score, score_at)
      SELECT md5('bulk' || g), 0, 'P' || g, (random() * 1e9)::bigint, 0 FROM generate_series($3 + 1, $4) g" \
      -c "$recount" -c "VACUUM ANALYZE accounts" -c "VACUUM ANALYZE score_buckets" -c "CHECKPOINT"
  else
    sqlite3 "${2#sqlite:}" "WITH RECURSIVE g(i) AS (SELECT $3 + 1 UNION ALL SELECT i + 1 FROM g WHERE i < $4)
      INSERT INTO accounts (id, created_at, name, score, score_at)
      SELECT lower(hex(randomblob(16))), 0, 'P' || i, abs(random()) % 1000000000, 0 FROM g; $recount ANALYZE;
      PRAGMA wal_checkpoint(TRUNCATE);" >/dev/null
  fi
}

# figure LABEL URLS MODE THREADS [RATE]: as fast as answered, or paced at RATE a second.
figure() {
  local line
  line="$("$load" "$2" "$3" --accounts "$work/accounts" --threads "$4" --seconds "$secs" --rate "${5:-0}")"
  python3 - "$1" "$line" <<'PY'
import json, sys
r = json.loads(sys.argv[2])
how = f"paced {r['rate']:.0f}/s" if r["rate"] else f"{r['threads']} at once"
print(f"{sys.argv[1]:<34} {r['mode']:<7} {how:<13} {r['per_second']:>7.0f}/s  p50 {r['p50_ms']:>7.2f} ms  p99 {r['p99_ms']:>7.2f} ms  {r['statuses']}")
PY
}

# faults URLS: slot writes from 64 threads for 20 s while a service process is killed and
# started again, then while the database restarts; every acknowledged revision is read back.
faults() {
  local urls="$1" line
  "$load" "$urls" slot --accounts "$work/accounts" --acks "$work/acks.kill" --threads 64 --seconds 20 >"$work/slot.kill" &
  local loader=$!
  sleep 5
  kill -KILL "$pid_a"
  wait "$pid_a" 2>/dev/null || true
  sleep 3
  start_service a "$p1" "$store"
  wait "$loader"
  line="$("$load" "$urls" verify --accounts "$work/accounts" --acks "$work/acks.kill" --threads 16)" || true
  echo "SIGKILL of one process under load:  writes $(cut -c1-200 "$work/slot.kill")"
  echo "  read back: $line"

  "$load" "$urls" slot --accounts "$work/accounts" --acks "$work/acks.restart" --threads 64 --seconds 20 >"$work/slot.restart" &
  loader=$!
  sleep 5
  bash tests/service/pg_cluster.sh restart "$work/pg"
  wait "$loader"
  line="$("$load" "$urls" verify --accounts "$work/accounts" --acks "$work/acks.restart" --threads 16)" || true
  echo "PostgreSQL restarted under load:    writes $(cut -c1-200 "$work/slot.restart")"
  echo "  read back: $line"
}

for kind in postgresql sqlite; do
  rm -f "$work/accounts"
  if [ "$kind" = postgresql ]; then
    bash tests/service/pg_cluster.sh start "$work/pg" "max_connections = 300" >/dev/null
    store="$(cat "$work/pg/uri")"
    p1="$(free_port)"; p2="$(free_port)"
    start_service a "$p1" "$store"
    start_service b "$p2" "$store"
    urls="http://127.0.0.1:$p1,http://127.0.0.1:$p2"
    label="PostgreSQL, 2 processes"
    report_rate=2500
  else
    store="sqlite:$work/store.sqlite"
    p1="$(free_port)"
    start_service s "$p1" "$store"
    urls="http://127.0.0.1:$p1"
    label="SQLite, 1 process"
    report_rate=500
  fi
  "$load" "$urls" create --accounts "$work/accounts" --count 2000 --threads 16 >/dev/null
  # Each of them on the board.
  "$load" "$urls" report --accounts "$work/accounts" --threads 16 --seconds 2 >/dev/null
  have=0
  for size in 10000 100000 1000000; do
    populate "$kind" "$store" "$have" "$size"
    have=$size
    figure "$label, $size accounts" "$urls" report 64
    figure "$label, $size accounts" "$urls" report 64 "$report_rate"
    figure "$label, $size accounts" "$urls" rank 32
    figure "$label, $size accounts" "$urls" rank 32 1000
    figure "$label, $size accounts" "$urls" top 32
    figure "$label, $size accounts" "$urls" top 32 1000
  done
  [ "$kind" = postgresql ] && faults "$urls"
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  pids=()
done
