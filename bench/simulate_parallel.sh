#!/usr/bin/env bash
# simulate --matches on one worker against every core, and in four shards merged, at both
# tables: the wall time of each run, the speed-up, and whether the logs (BLAKE2b of the whole
# log, which never touches the disk) and the printed figures (all but the matches per second)
# are the same. The four shards are played one after another, each on every core, their logs in
# a temporary folder; the merge's log is hashed as it is written. The processor time of each run
# (its workers' too) shows what the workers cost beyond one table's work: on a machine that
# others share, the wall time tells only of the cores that were free.
#
# usage: bench/simulate_parallel.sh [BINARY]      (default build/release/tarnwick)
#        PAR_MATCHES=N rules-only matches (default 10000000); PAR_FULL_MATCHES=N full-table
#        matches (default 200000); PAR_JOBS=J the parallel runs' workers (default: every core);
#        PAR_SEED=S (default 7); PAR_LOGS=0 to run without logs (figures only).
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=${1:-$repo/build/release/tarnwick}
matches=${PAR_MATCHES:-10000000}
full_matches=${PAR_FULL_MATCHES:-200000}
jobs=${PAR_JOBS:-$(nproc)}
seed=${PAR_SEED:-7}
logs=${PAR_LOGS:-1}
if [[ ! -x $bin ]]; then
  echo "simulate_parallel: no game binary at $bin" >&2
  exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-parallel.XXXXXX")
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy

# run NAME ARGS...: one simulate run; its wall seconds in $work/NAME.s, the processor seconds
# of it and its workers in $work/NAME.cpu, its figures in $work/NAME.out, its log's hash in
# $work/NAME.sha.
run() {
  local name=$1
  shift
  if [[ $logs == 1 ]]; then
    /usr/bin/time -f "%e %U %S" -o "$work/$name.time" "$bin" "$@" --log /dev/fd/3 \
      3> >(b2sum | cut -d' ' -f1 >"$work/$name.sha") >"$work/$name.out"
  else
    /usr/bin/time -f "%e %U %S" -o "$work/$name.time" "$bin" "$@" >"$work/$name.out"
    echo "-" >"$work/$name.sha"
  fi
  local code=$?
  # The hash is written once the log's pipe is closed: wait for it.
  for _ in $(seq 600); do [[ -s $work/$name.sha ]] && break; sleep 0.1; done
  awk '{printf "%.2f", $1}' "$work/$name.time" >"$work/$name.s"
  awk '{printf "%.1f", $2 + $3}' "$work/$name.time" >"$work/$name.cpu"
  [[ $code -eq 0 ]] || echo "  ($name exited $code)"
}

figures() { grep -v "per second" "$work/$1.out"; }
same() {
  local what="same log and figures"
  [[ $(cat "$work/$1.sha") == "$(cat "$work/$2.sha")" ]] || what="LOGS DIFFER"
  [[ $(figures "$1") == "$(figures "$2")" ]] || what="$what, FIGURES DIFFER"
  echo "$what"
}

# table NAME MATCHES ARGS...: one worker, every core, four shards merged.
table() {
  local name=$1 n=$2
  shift 2
  echo "$name: $n matches (seed $seed)"
  run "$name-1" simulate --matches "$n" --seed "$seed" --jobs 1 "$@"
  echo "  --jobs 1:        $(cat "$work/$name-1.s") s ($(cat "$work/$name-1.cpu") s of processor time)"
  run "$name-j" simulate --matches "$n" --seed "$seed" --jobs "$jobs" "$@"
  echo "  --jobs $jobs:       $(cat "$work/$name-j.s") s ($(cat "$work/$name-j.cpu") s of processor time), speed-up $(awk -v a="$(cat "$work/$name-1.s")" -v b="$(cat "$work/$name-j.s")" 'BEGIN {printf "%.1f", a / b}')x, $(same "$name-1" "$name-j")"
  local t0 t1
  t0=$(date +%s%N)
  for k in 1 2 3 4; do
    "$bin" simulate --matches "$n" --seed "$seed" --jobs "$jobs" --shard "$k/4" --log "$work/$name.shard$k" "$@" >/dev/null ||
      echo "  (shard $k exited $?)"
  done
  t1=$(date +%s%N)
  run "$name-merged" simulate merge "$work/$name.shard"{1,2,3,4}
  echo "  4 shards ($(awk -v ns=$((t1 - t0)) 'BEGIN {printf "%.2f", ns / 1e9}') s) merged ($(cat "$work/$name-merged.s") s): $(same "$name-1" "$name-merged")"
  [[ $logs == 1 ]] && echo "  log BLAKE2b $(cat "$work/$name-1.sha")"
  rm -f "$work/$name.shard"*
}

echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); logs $([[ $logs == 1 ]] && echo hashed || echo off)"
table "rules-only" "$matches" --table none
table "full table" "$full_matches"
