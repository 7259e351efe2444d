#!/usr/bin/env bash
# The built program against a data folder someone else has filled: a link, a FIFO or an oversized
# file is refused without a hang and nothing outside the folder is written; a stored value of the
# wrong type is kept with its content; no folder at all is a clear refusal; stale temporaries go
# at start; and a simulation's throwaway folder goes with it however it ends.
set -euo pipefail
bin="$(realpath "$1")"
dir="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$dir"' EXIT
fail() {
  echo "$*"
  exit 1
}

# automate on data folder $1 with the commands $2; sets $code, with its answers in $dir/out and
# its diagnostics in $dir/err. Waiting on a FIFO would hang it: a timeout counts as a failure.
run() {
  set +e
  printf '%b' "$2" | timeout 30 "$bin" automate --data-dir "$1" --seed 3 > "$dir/out" 2> "$dir/err"
  code=$?
  set -e
  [ "$code" -ne 124 ] || fail "automate hung on $1"
}

# What an entry is, without opening it: kind and size, and the content's digest for a file.
state() {
  stat -c '%F %s' "$1"
  if [ -f "$1" ] && [ ! -L "$1" ]; then md5sum < "$1"; fi
}

printf 'the player'"'"'s own file\n' > "$dir/outside"
outside="$(md5sum < "$dir/outside")"
untouched() { [ "$(md5sum < "$dir/outside")" = "$outside" ] || fail "$1: the file outside the folder was written"; }

# A store that is a FIFO, a link or too large stops the start, named, and is left as it was.
for kind in fifo zero link big; do
  data="$dir/store-$kind"
  mkdir "$data"
  case $kind in
    fifo) mkfifo "$data/prefs.json" ;;
    zero) ln -s /dev/zero "$data/prefs.json" ;;
    link) ln -s "$dir/outside" "$data/prefs.json" ;;
    big) python3 -c 'import json, sys; sys.stdout.write(json.dumps({"playerInfo": "x" * (5 << 20)}))' > "$data/prefs.json" ;;
  esac
  before="$(state "$data/prefs.json")"
  run "$data" 'quit\n'
  [ "$code" -ne 0 ] || fail "store $kind: automate started over it"
  grep -q "cannot read $data/prefs.json" "$dir/err" || fail "store $kind: no clear refusal: $(cat "$dir/err")"
  [ "$(state "$data/prefs.json")" = "$before" ] || fail "store $kind: the store was changed"
  ! grep -q 'prefs.json\.' <<<"$(ls "$data")" || fail "store $kind: something was kept or written beside it: $(ls "$data")"
  untouched "store $kind"
done

# A picture that is a link, a FIFO or a link to /dev/zero: the default stands in, the entry is
# left alone, nothing outside is written, on a first launch and on a later one.
for kind in link fifo zero; do
  data="$dir/picture-$kind"
  mkdir "$data"
  for launch in first later; do
    case $kind in
      link) ln -sfn "$dir/outside" "$data/profilepic.png" ;;
      fifo) [ -p "$data/profilepic.png" ] || mkfifo "$data/profilepic.png" ;;
      zero) ln -sfn /dev/zero "$data/profilepic.png" ;;
    esac
    run "$data" 'wait 1\nquit\n'
    [ "$code" -eq 0 ] || fail "picture $kind, $launch launch: exited $code: $(cat "$dir/err")"
    grep -q '"quit":true' "$dir/out" || fail "picture $kind, $launch launch: never quit"
    [ -L "$data/profilepic.png" ] || [ -p "$data/profilepic.png" ] || fail "picture $kind: the entry was replaced"
    untouched "picture $kind, $launch launch"
    grep -q '"playerInfo"' "$data/prefs.json" || fail "picture $kind: the profile was not saved"
  done
done

# A picture over its cap is kept aside whole and the default takes its place.
data="$dir/picture-big"
run "$data" 'quit\n'
head -c $((17 << 20)) /dev/zero > "$data/profilepic.png"
run "$data" 'quit\n'
[ "$code" -eq 0 ] || fail "big picture: exited $code"
kept="$(ls "$data" | grep '^profilepic\.png\.unreadable-.*-too-large$')" || fail "big picture: not kept aside: $(ls "$data")"
[ "$(stat -c %s "$data/$kept")" -eq $((17 << 20)) ] || fail "big picture: the kept copy is not whole"
[ "$(head -c 4 "$data/profilepic.png" | od -An -tx1 | tr -d ' ')" = "89504e47" ] || fail "big picture: no default"

# The analytics log as a FIFO or a link: events are dropped with a warning, nothing waits.
for kind in fifo link; do
  data="$dir/analytics-$kind"
  mkdir "$data"
  if [ $kind = fifo ]; then mkfifo "$data/analytics.jsonl"; else ln -s "$dir/outside" "$data/analytics.jsonl"; fi
  run "$data" 'wait 2\ntap Dashboard/PlayNow\nwait 5\nquit\n'
  [ "$code" -eq 0 ] || fail "analytics $kind: exited $code"
  grep -q "cannot append to $data/analytics.jsonl" "$dir/err" || fail "analytics $kind: no warning: $(cat "$dir/err")"
  [ -L "$data/analytics.jsonl" ] || [ -p "$data/analytics.jsonl" ] || fail "analytics $kind: the entry was replaced"
  untouched "analytics $kind"
done

# A profile stored as another type than text is kept aside with what the file held.
for value in '{"chip":5,"username":"Kim"}' '42' '[1,2]' 'true' 'null' '2.5'; do
  data="$dir/type-$(printf '%s' "$value" | md5sum | head -c 8)"
  mkdir "$data"
  printf '{"playerInfo":%s,"sound":1}' "$value" > "$data/prefs.json"
  run "$data" 'quit\n'
  [ "$code" -eq 0 ] || fail "playerInfo $value: exited $code"
  kept="$(ls "$data" | grep '^playerInfo\.unreadable-[0-9]\{8\}T[0-9]\{6\}Z-wrong-type$')" ||
    fail "playerInfo $value: nothing kept under the scheme: $(ls "$data")"
  grep -q "original kept in $data/$kept" "$dir/err" || fail "playerInfo $value: no log line names the copy"
  python3 - "$data/$kept" "$value" <<'PY' || fail "playerInfo $value: the kept copy differs"
import json, sys
assert json.load(open(sys.argv[1])) == json.loads(sys.argv[2]), open(sys.argv[1]).read()
PY
done

# No folder named and none in the environment: a clear refusal, and nothing made anywhere.
mkdir "$dir/cwd"
for env in "-u HOME -u XDG_DATA_HOME" "-u XDG_DATA_HOME HOME=home" "-u HOME XDG_DATA_HOME=data" "HOME= XDG_DATA_HOME="; do
  for command in automate ""; do
    set +e
    # shellcheck disable=SC2086
    msg="$(cd "$dir/cwd" && echo quit | env $env SDL_VIDEODRIVER=offscreen timeout 30 "$bin" $command 2>&1)"
    code=$?
    set -e
    [ "$code" -ne 0 ] && [ "$code" -ne 124 ] || fail "env $env, '$command': exited $code"
    grep -q -- "--data-dir" <<<"$msg" || fail "env $env, '$command': no clear message: $msg"
    [ -z "$(ls -A "$dir/cwd")" ] || fail "env $env, '$command': made $(ls -A "$dir/cwd")"
  done
done
# simulate keeps a throwaway folder of its own and needs none.
mkdir "$dir/tmp"
(cd "$dir/cwd" && env -u HOME -u XDG_DATA_HOME TMPDIR="$dir/tmp" "$bin" simulate --matches 1 --seed 2 > /dev/null) ||
  fail "simulate without HOME failed"
[ -z "$(ls -A "$dir/tmp")" ] || fail "simulate left its folder: $(ls -A "$dir/tmp")"

# Temporaries of any file a killed save left are swept at start; a file merely named alike stays.
data="$dir/stale"
run "$data" 'quit\n'
for name in icon.png.tmp-1 profilepic.png.tmp-2-0 prefs.json.tmp-3 analytics.jsonl.tmp-4-1 notes.tmp-x; do
  echo half > "$data/$name"
done
run "$data" 'quit\n'
[ "$code" -eq 0 ] || fail "stale: exited $code"
left="$(cd "$data" && ls | grep '\.tmp-' | tr '\n' ' ')"
[ "$left" = "notes.tmp-x " ] || fail "stale temporaries after start: $left"

# A simulation's throwaway folder goes when a stop signal ends it, and when it ends early.
sim_dir() { ls -d "$dir/tmp/tarnwick-sim-$1-"* 2> /dev/null || true; }
for sig in TERM HUP INT; do
  TMPDIR="$dir/tmp" "$bin" simulate --matches 1000000 --seed 5 --log "$dir/sim.jsonl" > /dev/null &
  pid=$!
  for _ in $(seq 400); do [ -s "$dir/sim.jsonl" ] && break; sleep 0.05; done
  [ -s "$dir/sim.jsonl" ] || fail "SIG$sig: the simulation never logged a match"
  [ -d "$(sim_dir $pid)" ] || fail "SIG$sig: no throwaway folder named after the run: $(ls "$dir/tmp")"
  kill -s "$sig" "$pid"
  set +e
  wait "$pid"
  code=$?
  set -e
  [ "$code" -eq 0 ] || fail "SIG$sig: simulate exited $code"
  [ -z "$(ls -A "$dir/tmp")" ] || fail "SIG$sig: left $(ls -A "$dir/tmp")"
  rm -f "$dir/sim.jsonl"
done
TMPDIR="$dir/tmp" "$bin" simulate --matches 3 --chips 0 > /dev/null || fail "simulate without chips failed"
[ -z "$(ls -A "$dir/tmp")" ] || fail "simulate that could not play left $(ls -A "$dir/tmp")"

# SIGKILL cannot be caught: the next run removes what a dead run left, and only that.
TMPDIR="$dir/tmp" "$bin" simulate --matches 1000000 --seed 5 --log "$dir/sim.jsonl" > /dev/null &
pid=$!
for _ in $(seq 400); do [ -s "$dir/sim.jsonl" ] && break; sleep 0.05; done
killed="$(sim_dir $pid)"
[ -d "$killed" ] || fail "SIGKILL: no throwaway folder"
kill -s KILL "$pid"
wait "$pid" 2> /dev/null || true
[ -d "$killed" ] || fail "SIGKILL: the folder went with the process?"
mkdir "$dir/victim" && echo keep > "$dir/victim/file"
mkdir "$dir/tmp/tarnwick-sim-$$-Alive1"                        # its process runs
ln -s "$dir/victim" "$dir/tmp/tarnwick-sim-$pid-Linked"        # a link, not a folder
mkdir "$dir/tmp/tarnwick-sim-$pid-short" "$dir/tmp/tarnwick-sim-x$pid-Xnamed"  # not the pattern
mkdir "$dir/tmp/tarnwick-sim-$pid-Locked"                      # a run elsewhere holds its lock
exec 7> "$dir/tmp/tarnwick-sim-$pid-Locked/tarnwick.lock"
flock -n 7 || fail "cannot hold the lock of the locked folder"
TMPDIR="$dir/tmp" "$bin" simulate --matches 1 --seed 2 > /dev/null || fail "the run after a SIGKILL failed"
[ ! -e "$killed" ] || fail "SIGKILL: the dead run's folder is still there"
expected="tarnwick-sim-$$-Alive1 tarnwick-sim-$pid-Linked tarnwick-sim-$pid-Locked tarnwick-sim-$pid-short tarnwick-sim-x$pid-Xnamed "
[ "$(ls "$dir/tmp" | sort | tr '\n' ' ')" = "$(echo "$expected" | tr ' ' '\n' | sort | grep . | tr '\n' ' ')" ] ||
  fail "after the sweep: $(ls "$dir/tmp")"
[ "$(cat "$dir/victim/file")" = keep ] || fail "the sweep followed a link"
exec 7>&-
echo "hostile files: ok"
