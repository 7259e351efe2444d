#!/usr/bin/env bash
# The built program against the operating system: a stop signal saves and exits cleanly, a
# simulation finishes the match under way and stores its chips, and a second copy on the same
# data folder is refused without touching a file.
set -euo pipefail
bin="$1"
dir="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$dir"' EXIT

# Starts `automate` on data folder $1, fed through a pipe held open on descriptor $3 (3 or 4),
# sends it the commands $2 and waits until it has answered $4 of them: an answer comes after the
# boot, so whatever is sent next finds it running. Leaves its pid in $pid.
start_automate() {
  local data="$1" commands="$2" fd="$3" answers="$4" name
  name="$(basename "$data")"
  mkfifo "$dir/in-$name"
  "$bin" automate --data-dir "$data" --seed 3 < "$dir/in-$name" > "$dir/out-$name" &
  pid=$!
  eval "exec $fd> \"\$dir/in-\$name\""
  printf '%b' "$commands" >&"$fd"
  for _ in $(seq 200); do [ "$(wc -l < "$dir/out-$name")" -ge "$answers" ] && break; sleep 0.05; done
  [ "$(wc -l < "$dir/out-$name")" -ge "$answers" ] || { echo "automate never answered"; exit 1; }
}

# A running automate session is stopped by each signal in turn: it exits 0 and has saved.
for sig in TERM HUP INT; do
  data="$dir/auto-$sig"
  start_automate "$data" 'wait 2\n' 3 1
  # The lobby's first look at the daily bonus stores its date; the profile waits for the stop.
  ! grep -qs '"playerInfo"' "$data/prefs.json" || { echo "the profile was saved before the stop: cannot tell"; exit 1; }
  kill -s "$sig" "$pid"
  set +e
  wait "$pid"
  code=$?
  set -e
  exec 3>&-
  [ "$code" -eq 0 ] || { echo "automate exited $code on SIG$sig"; exit 1; }
  grep -q '"playerInfo"' "$data/prefs.json" || { echo "SIG$sig: the profile was not saved"; exit 1; }
done

# A second copy on a folder in use: refused, non-zero, and the store is left as it was.
data="$dir/shared"
start_automate "$data" 'wait 2\ntap Dashboard/PlayNow\nwait 5\n' 4 3
first=$pid
[ -e "$data/prefs.json" ] || { echo "the first copy stored nothing after the boot"; exit 1; }
before="$(md5sum < "$data/prefs.json")"
listing="$(ls -la --time-style=full-iso "$data")"
set +e
msg="$(printf 'wait 1\nquit\n' | "$bin" automate --data-dir "$data" 2>&1)"
code=$?
msg2="$("$bin" simulate --matches 1 --data-dir "$data" 2>&1)"
code2=$?
set -e
[ "$code" -ne 0 ] && [ "$code2" -ne 0 ] || { echo "a second copy ran: $code / $code2"; exit 1; }
printf '%s\n%s\n' "$msg" "$msg2" | grep -q "in use by another copy" || { echo "no clear refusal: $msg / $msg2"; exit 1; }
[ "$(md5sum < "$data/prefs.json")" = "$before" ] || { echo "the second copy wrote the store"; exit 1; }
[ "$(ls -la --time-style=full-iso "$data")" = "$listing" ] || { echo "the second copy touched the folder"; exit 1; }
echo quit >&4
exec 4>&-
wait "$first"

# A simulation stopped by SIGINT finishes the match under way, says what it played, exits 0, and
# the stored chips are those after its last logged match.
data="$dir/sim"
"$bin" simulate --matches 1000000 --seed 5 --data-dir "$data" --log "$dir/sim.jsonl" > "$dir/sim.out" &
pid=$!
for _ in $(seq 400); do [ -s "$dir/sim.jsonl" ] && break; sleep 0.05; done
[ -s "$dir/sim.jsonl" ] || { echo "the simulation never logged a match"; exit 1; }
kill -s INT "$pid"
set +e
wait "$pid"
code=$?
set -e
[ "$code" -eq 0 ] || { echo "simulate exited $code on SIGINT"; exit 1; }
grep -q "^matches: " "$dir/sim.out" || { echo "no summary: $(cat "$dir/sim.out")"; exit 1; }
python3 - "$data/prefs.json" "$dir/sim.jsonl" "$dir/sim.out" <<'PY'
import json, sys
prefs = json.load(open(sys.argv[1]))
chip = json.loads(prefs["playerInfo"])["myInfo"]["chip"]
lines = open(sys.argv[2]).read().splitlines()
last = json.loads(lines[-1])
assert chip == last["chips"][1], (chip, last["chips"])
played = int([l for l in open(sys.argv[3]) if l.startswith("matches: ")][0].split()[1])
assert played == len(lines) and played < 1000000, (played, len(lines))
PY
# A duel stopped by each signal ends promptly, threads and all: it prints the figures of the deals
# it finished, marked as partial, and exits 0. A second SIGINT ends it at once with status 130.
start_duel() {
  "$bin" simulate --duel classic:strong --deals 100000 --seed 3 --jobs 4 > "$dir/duel.out" &
  pid=$!
  # Its worker threads are up only once the run is under way, its handlers long in place.
  for _ in $(seq 200); do
    [ "$(awk '/^Threads:/ {print $2}' "/proc/$pid/status" 2>/dev/null)" = 4 ] && return
    sleep 0.05
  done
  echo "the duel never started its threads"
  exit 1
}
# The status of $pid once it has ended, within five seconds; a run still going fails the test.
ended() {
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "the duel was still running five seconds after SIG$1"
    kill -9 "$pid"
    exit 1
  fi
  set +e
  wait "$pid"
  code=$?
  set -e
}
for sig in TERM HUP INT; do
  start_duel
  kill -s "$sig" "$pid"
  ended "$sig"
  [ "$code" -eq 0 ] || { echo "the duel exited $code on SIG$sig"; exit 1; }
  deals="$(awk '/^paired deals: / {print $3}' "$dir/duel.out")"
  grep -q "^partial: the figures cover $deals of 100000 paired deals" "$dir/duel.out" ||
    { echo "SIG$sig: no partial figures: $(cat "$dir/duel.out")"; exit 1; }
done
start_duel
kill -s INT "$pid"
# The second only once the first has been taken: two pending at once would count as one.
for _ in $(seq 200); do
  pending="$(awk '/^(SigPnd|ShdPnd):/ {print $2}' "/proc/$pid/status" 2>/dev/null | tr '\n' ' ')"
  [[ "$pending" == *[2367abefABEF]" "* ]] || break
  sleep 0.01
done
kill -s INT "$pid"
ended INT
[ "$code" -eq 130 ] || { echo "a second SIGINT: the duel exited $code"; exit 1; }

echo "stop and lock: ok"
