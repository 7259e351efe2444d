#!/usr/bin/env bash
# simulate --matches on several workers and in shards: the log and the figures of one table
# playing match after match, byte for byte, whatever the workers, at both tables and for both
# users; shards put together by simulate merge give that run too, stopped for chips or not;
# merge refuses shards that make no run; and a stopped run reports its first matches as partial.
set -euo pipefail
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
bad() {
  echo "$*"
  exit 1
}
# The figures without the one line that is a measurement.
figures() { grep -v "per second" "$1"; }
same() {
  local a="$dir/$1" b="$dir/$2"
  cmp -s "$a.log" "$b.log" || bad "$3: the logs differ ($(cmp "$a.log" "$b.log" 2>&1 | head -1))"
  [ "$(figures "$a.out")" = "$(figures "$b.out")" ] || bad "$3: the figures differ: [$(cat "$a.out")] [$(cat "$b.out")]"
}
run() {
  local name=$1
  shift
  "$bin" simulate "$@" --log "$dir/$name.log" >"$dir/$name.out" || bad "simulate $*: exited $?: $(cat "$dir/$name.out")"
}

# The rules alone on threads; the full table in worker processes; the careless user too.
run none1 --table none --matches 1500 --seed 21 --jobs 1
run none4 --table none --matches 1500 --seed 21 --jobs 4
same none1 none4 "rules-only, 1 and 4 threads"
run full1 --matches 200 --seed 21 --jobs 1
run full3 --matches 200 --seed 21 --jobs 3
same full1 full3 "full table, 1 and 3 processes"
head -n 200 "$dir/none1.log" | cmp -s - "$dir/full1.log" || bad "the full table and the rules alone played apart"
run careless1 --user careless --matches 80 --seed 4 --chips 100000000 --jobs 1
run careless3 --user careless --matches 80 --seed 4 --chips 100000000 --jobs 3
same careless1 careless3 "careless user, 1 and 3 processes"
python3 "$(dirname "$0")/../match/check_match_log.py" "$dir/careless3.log" >/dev/null || bad "the careless run broke the rules"

# A user who runs out of chips stops the run at the same match however it is played.
run broke1 --table none --matches 1500 --seed 8 --chips 400 --jobs 1
run broke4 --table none --matches 1500 --seed 8 --chips 400 --jobs 4
same broke1 broke4 "out of chips, 1 and 4 threads"
grep -q "cannot pay the boot of 100; stopped after" "$dir/broke1.out" || bad "the run did not stop for chips: $(cat "$dir/broke1.out")"

# Shards, each on workers of its own, merged in any order.
for k in 1 2 3 4; do run "shard$k" --table none --matches 1500 --seed 21 --jobs 2 --shard "$k/4"; done
"$bin" simulate merge --log "$dir/merged.log" "$dir/shard3.log" "$dir/shard1.log" "$dir/shard4.log" "$dir/shard2.log" \
  >"$dir/merged.out" || bad "merge exited $?"
same none1 merged "four shards merged"
for k in 1 2; do run "fshard$k" --matches 200 --seed 21 --jobs 2 --shard "$k/2"; done
"$bin" simulate merge --log "$dir/fmerged.log" "$dir/fshard1.log" "$dir/fshard2.log" >"$dir/fmerged.out"
same full1 fmerged "two full-table shards merged"
for k in 1 2 3; do run "bshard$k" --table none --matches 1500 --seed 8 --chips 400 --shard "$k/3"; done
"$bin" simulate merge --log "$dir/bmerged.log" "$dir/bshard"{1,2,3}.log >"$dir/bmerged.out"
same broke1 bmerged "shards of a run out of chips merged"

# Shards that make no run are refused, one sentence naming the problem, status 1.
run other2 --table none --matches 1500 --seed 22 --shard 2/4
head -n 5 "$dir/shard2.log" >"$dir/cut2.log"
head -c 2000 "$dir/shard2.log" >"$dir/torn2.log"  # a shard killed in the middle of a line
while IFS='|' read -r logs said; do
  set +e
  # shellcheck disable=SC2086
  msg="$(cd "$dir" && "$bin" simulate merge --log "$dir/x.log" $logs 2>&1 >/dev/null)"
  code=$?
  set -e
  [ "$code" -eq 1 ] || bad "merge $logs exited $code: $msg"
  grep -qF -- "$said" <<<"$msg" || bad "merge $logs: no \"$said\" in: $msg"
done <<'CASES'
shard1.log shard2.log shard3.log|shard 4 of 4 is missing
shard1.log shard2.log shard3.log shard3.log shard4.log|is given twice
shard1.log other2.log shard3.log shard4.log|is a shard of another run
shard1.log none1.log|no shard log
shard1.log cut2.log shard3.log shard4.log|ends after match
shard1.log torn2.log shard3.log shard4.log|ends after match
CASES
# Nor is a log written over one of the shard logs it is made of.
ln -s shard3.log "$dir/over.log"
set +e
msg="$(cd "$dir" && "$bin" simulate merge --log over.log shard1.log shard2.log shard3.log shard4.log 2>&1 >/dev/null)"
code=$?
set -e
[ "$code" -eq 1 ] && grep -q "is the shard log shard3.log itself" <<<"$msg" || bad "a merge over its own shard log: $code, $msg"
head -n 1 "$dir/shard3.log" | grep -q '"shard":\[3,4\]' || bad "the merge emptied a shard log"
grep -q "^partial: " <(cd "$dir" && "$bin" simulate merge shard1.log cut2.log shard3.log shard4.log 2>/dev/null) ||
  bad "a merge of a cut shard did not say its figures are partial"

# stop SIGNAL OUT MATCHES: sends the run $pid the signal, which must end it within ten seconds
# with status 0 and figures of its first matches marked partial; sets $played to their number.
stop() {
  kill -s "$1" "$pid"
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && { kill -9 "$pid"; bad "$2 was still going ten seconds after SIG$1"; }
  set +e
  wait "$pid"
  local code=$?
  set -e
  [ "$code" -eq 0 ] || bad "$2, stopped by SIG$1, exited $code"
  played="$(sed -n 's/^matches: //p' "$dir/$2.out")"
  grep -q "^partial: the figures cover $played of $3 matches (the run was stopped)" "$dir/$2.out" ||
    bad "$2: no partial figures: $(cat "$dir/$2.out")"
}

# Stopped on its threads, a run reports its first matches, in order.
"$bin" simulate --table none --matches 100000000 --seed 5 --jobs 3 >"$dir/stopped.out" &
pid=$!
for _ in $(seq 100); do
  [ "$(awk '/^Threads:/ {print $2}' "/proc/$pid/status" 2>/dev/null)" = 4 ] && break
  sleep 0.05
done
sleep 0.3
stop TERM stopped 100000000
"$bin" simulate --table none --matches "$played" --seed 5 --jobs 3 >"$dir/first.out"
[ "$(figures "$dir/stopped.out" | grep -v '^partial')" = "$(figures "$dir/first.out")" ] ||
  bad "the stopped run's figures are not those of its first $played matches"
# Stopped with its worker processes, the full table's run too: its log holds the first matches,
# as the rules alone play them, and no worker's folder is left behind.
mkdir "$dir/tmp"
TMPDIR="$dir/tmp" "$bin" simulate --matches 1000000 --seed 6 --jobs 3 --log "$dir/fstopped.log" >"$dir/fstopped.out" &
pid=$!
for _ in $(seq 400); do [ -s "$dir/fstopped.log" ] && break; sleep 0.05; done
stop HUP fstopped 1000000
[ "$(wc -l <"$dir/fstopped.log")" -eq "$played" ] || bad "the stopped full table logged other than its $played matches"
"$bin" simulate --table none --matches "$played" --seed 6 --log "$dir/ffirst.log" >/dev/null
cmp -s "$dir/fstopped.log" "$dir/ffirst.log" || bad "the stopped full table's log is not that of its first $played matches"
[ -z "$(ls -A "$dir/tmp")" ] || bad "the stopped full table left $(ls -A "$dir/tmp")"
echo "workers and shards play the run of one table"
