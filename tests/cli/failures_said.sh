#!/usr/bin/env bash
# Failures ended as failures: a log, a script or standard output that cannot be written or read
# ends the run with status 1, a profile that cannot be saved with status 4 and an alert on
# screen, each said in one sentence naming the file; and --now refuses a local time that the
# clocks skip, as it refuses a date that does not exist.
set -uo pipefail
bin="$1"
dir="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$dir"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# Runs the binary with the arguments (shell words), its output into $2; sets CODE and ERR.
run() {
  eval "timeout 120 \"\$bin\" $1" </dev/null >"$2" 2>"$dir/err"
  CODE=$?
  ERR="$(cat "$dir/err")"
}
# What the program itself says, apart from the log's lines ("[error] ...").
said() { printf '%s\n' "$ERR" | grep -v '^\[' | grep .; }

printf 'wait 1\nquit\n' >"$dir/wait-quit"
# arguments | standard output | status | what the one sentence names
while IFS='|' read -r args out code fragment; do
  [ -z "$args" ] && continue
  run "$args" "$out"
  [ "$CODE" -eq "$code" ] || bad "[$args >$out] exited $CODE, not $code: $ERR"
  [ "$(said | wc -l)" -eq 1 ] || bad "[$args >$out] says more or less than one sentence: $ERR"
  grep -qF -- "$fragment" <<<"$(said)" || bad "[$args >$out] does not name \"$fragment\": $ERR"
done <<CASES
simulate --table none --matches 3 --log /dev/full|$dir/out|1|cannot write the log /dev/full
simulate --matches 2 --log /dev/full|$dir/out|1|cannot write the log /dev/full
simulate --table none --matches 3 --log /proc/version|$dir/out|1|cannot write the log /proc/version
automate --data-dir $dir/a /|$dir/out|1|cannot read the script /: it is a folder
automate --data-dir $dir/a $dir|$dir/out|1|cannot read the script $dir: it is a folder
--version|/dev/full|1|cannot write to standard output (/dev/full)
--help|/dev/full|1|cannot write to standard output (/dev/full)
--list-decks|/dev/full|1|cannot write to standard output (/dev/full)
simulate --table none --matches 2|/dev/full|1|cannot write to standard output (/dev/full)
automate --data-dir $dir/b $dir/wait-quit|/dev/full|1|cannot write to standard output (/dev/full)
CASES
[ -e "$dir/a" ] && bad "a folder given as the script opened the data folder"
# Standard input that cannot be read (a folder; no shell redirects one) is no end of the script.
python3 - "$bin" "$dir/c" <<'PY' || bad "a script on standard input that cannot be read"
import os, subprocess, sys
folder = os.open("/", os.O_RDONLY)
r = subprocess.run([sys.argv[1], "automate", "--data-dir", sys.argv[2]], stdin=folder,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=60)
own = [l for l in r.stderr.splitlines() if l and not l.startswith("[")]
assert r.returncode == 1, (r.returncode, r.stderr)
assert len(own) == 1 and "cannot read the script on standard input" in own[0], r.stderr
PY

# A log that loses a line ends the run there: the matches after it would be played for nobody.
run "simulate --table none --matches 1000000 --log /dev/full" "$dir/out"
played="$(sed -n 's/^matches: //p' "$dir/out")"
[ "$CODE" -eq 1 ] && [ -n "$played" ] && [ "$played" -lt 1000000 ] ||
  bad "a log on a full disk did not stop the run ($CODE, $played matches): $ERR"

# A profile that cannot be saved: a folder put in place of prefs.json while the game runs (no
# rename replaces a folder, as root too). Ended by quit and by a stop signal, the run exits 4
# and names the file; on screen an alert said so when the first save failed.
for end in quit TERM; do
  data="$dir/unsaved-$end"
  mkfifo "$dir/in-$end"
  "$bin" automate --data-dir "$data" --seed 3 <"$dir/in-$end" >"$dir/out-$end" 2>"$dir/err-$end" &
  pid=$!
  exec 3>"$dir/in-$end"
  printf 'wait 2\n' >&3
  for _ in $(seq 200); do [ "$(wc -l <"$dir/out-$end")" -ge 1 ] && break; sleep 0.05; done
  [ -f "$data/prefs.json" ] || bad "$end: no prefs.json after the start"
  rm -f "$data/prefs.json" && mkdir "$data/prefs.json"
  hilo=Dashboard/ScreenRoot/HiLo/Popup/BetSelection
  printf 'tap Dashboard/Modes/hiloGame\nwait 1\ntype %s/BetInputText 100\ntap %s/playnow\nwait 1\ndump\n' \
    "$hilo" "$hilo" >&3
  for _ in $(seq 200); do [ "$(wc -l <"$dir/out-$end")" -ge 7 ] && break; sleep 0.05; done
  if [ "$end" = quit ]; then printf 'quit\n' >&3; else kill -s TERM "$pid"; fi
  exec 3>&-
  wait "$pid"
  code=$?
  ERR="$(cat "$dir/err-$end")"
  [ "$code" -eq 4 ] || bad "$end: a profile that could not be saved exited $code: $ERR"
  [ "$(said | wc -l)" -eq 1 ] || bad "$end: says more or less than one sentence: $ERR"
  grep -qF "cannot save $data/prefs.json" <<<"$(said)" || bad "$end: the sentence does not name the file: $ERR"
  sed -n 7p "$dir/out-$end" | python3 -c '
import json, sys
dump = json.loads(sys.stdin.read())
texts = {n["path"]: n.get("text") for n in dump["nodes"]}
titles = [p for p, t in texts.items() if p.endswith("/Alert/Panel/Title") and t == "Not saved"]
assert len(titles) == 1, titles
assert texts[titles[0].replace("Title", "Message")].startswith("Your progress could not be saved"), texts
' || bad "$end: no alert said the progress was not saved"
done

# --now in a zone with summer time: the spring hour the clocks skip does not exist (status 2,
# nothing opened); the times around it, and the autumn hour that comes twice, are taken and
# stored as the first launch. The same time in UTC exists.
[ -f /usr/share/zoneinfo/Europe/Berlin ] || { echo "FAIL: no zone data for Europe/Berlin (package tzdata)"; exit 1; }
n=0
while IFS='|' read -r zone now code; do
  [ -z "$zone" ] && continue
  n=$((n + 1))
  data="$dir/now-$n"
  TZ="$zone" timeout 60 "$bin" automate --data-dir "$data" --now "$now" "$dir/wait-quit" >/dev/null 2>"$dir/err"
  got=$?
  ERR="$(cat "$dir/err")"
  [ "$got" -eq "$code" ] || bad "TZ=$zone --now \"$now\" exited $got, not $code: $ERR"
  if [ "$code" -eq 2 ]; then
    grep -qF -- "--now $now" <<<"$ERR" || grep -qF -- "\"$now\"" <<<"$ERR" ||
      bad "TZ=$zone --now \"$now\": the refusal does not name the time: $ERR"
    [ -e "$data" ] && bad "TZ=$zone --now \"$now\": refused, yet the data folder was opened"
  else
    stored="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["LaunchDate"])' "$data/prefs.json")"
    [ "${stored:0:16}" = "${now:0:16}" ] || bad "TZ=$zone --now \"$now\" stored the first launch as \"$stored\""
  fi
done <<'CASES'
Europe/Berlin|2030-03-31 02:30:00|2
Europe/Berlin|2030-03-31 02:00:00|2
Europe/Berlin|2030-03-31 01:30:00|0
Europe/Berlin|2030-03-31 03:30:00|0
Europe/Berlin|2030-10-27 02:30:00|0
Europe/Berlin|2030-02-29 12:00:00|2
Europe/Berlin|2028-02-29 12:00:00|0
UTC|2030-03-31 02:30:00|0
CASES

[ "$fail" -eq 0 ] && echo "failures said: ok"
exit "$fail"
