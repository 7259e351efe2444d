#!/usr/bin/env bash
# The command line as a user meets it: each command's own options in both GNU forms, another
# command's options refused by name, every failure a non-zero status with its reason, the
# window's refusal without a display, and the log level switches.
set -uo pipefail
bin="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# Runs the binary with the arguments (shell words) and sets OUT, ERR and CODE. The window's
# cases run with no display at all, so a case that were accepted ends at once (status 3).
run() {
  OUT="$(eval "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u TARNWICK_GAMES_SERVICE XDG_CONFIG_HOME=\"\$dir/config\" SDL_AUDIODRIVER=dummy timeout 60 \"\$bin\" $1" \
    </dev/null 2>"$dir/err")"
  CODE=$?
  ERR="$(cat "$dir/err")"
}

: >"$dir/file"
# arguments | status | a fragment of what the program says (standard error, or output for 0)
while IFS='|' read -r args code fragment; do
  [ -z "$args" ] && continue
  run "$args"
  [ "$CODE" -eq "$code" ] || bad "[$args] exited $CODE, not $code: $ERR"
  said="$ERR$OUT"
  grep -qF -- "$fragment" <<<"$said" || bad "[$args] does not say \"$fragment\": $said"
  if [ "$code" -ne 0 ]; then
    grep -q "^matches:" <<<"$OUT" && bad "[$args] played matches: $OUT"
  fi
done <<CASES
simulate --screenshot x.png --matches 1|2|--screenshot is an option of the game window
simulate --after 3|2|--after is an option of the game window
simulate --now '2026-01-01 10:00:00'|2|--now is an option of the game window (plain "tarnwick") and "tarnwick automate"
automate --matches 5|2|--matches is an option of "tarnwick simulate", not of "tarnwick automate"
notify --log x|2|--log is an option of "tarnwick automate" and "tarnwick simulate"
notify --matches 3|2|--matches is an option of "tarnwick simulate", not of "tarnwick notify"
notify --screenshot x.png|2|--screenshot is an option of the game window
history --seed 3|2|--seed is an option of the game window (plain "tarnwick"), "tarnwick automate" and "tarnwick simulate", not of "tarnwick history"
history --csv=yes|2|--csv takes no value
simulate --csv --matches 1|2|--csv is an option of "tarnwick history", not of "tarnwick simulate"
history --data-dir $dir/file|4|cannot read the data folder $dir/file: it is not a folder
history extra|2|unexpected argument "extra"
account --data-dir $dir/acc|2|account needs what to do: link, join CODE or delete
account rename|2|account needs what to do
account join|2|account join needs the code
account join 1234 --data-dir $dir/acc|2|"1234" is not a link code
account join K7PQ-2MXI --data-dir $dir/acc|2|is not a link code
account link extra|2|unexpected argument "extra"
account link --seed 3|2|--seed is an option of the game window (plain "tarnwick"), "tarnwick automate" and "tarnwick simulate", not of "tarnwick account"
account link --data-dir $dir/acc|2|account needs a games service
online --data-dir $dir/acc|2|online needs what to do: new, join CODE
online open|2|online needs what to do
online join|2|online join needs the table's code
online play K7QH2|2|"K7QH2" is not a table's code
online play K7QH2I|2|is not a table's code
online seat K7QH2M 0 robot 1|2|online seat needs the table's code and its four seats
online seat K7QH2M 0 robot bob robot|2|a seat is a member's number or "robot" (got "bob")
online deal K7QH2M extra|2|unexpected argument "extra"
online new --turn 14|2|--turn needs a whole number of seconds from 15 to 120 (got "14")
online play K7QH2M --turn 30|2|--turn is for online new and online seat
online join K7QH2M --robots strong|2|--robots is for online new and online seat
online new --user careless|2|--user is for online play
online new --seed 3|2|--seed is an option of the game window (plain "tarnwick"), "tarnwick automate" and "tarnwick simulate", not of "tarnwick online"
online new --data-dir $dir/acc|2|online tables need a games service
--table none --data-dir $dir/w|2|--table is an option of "tarnwick simulate", not of the game window
--chips=5|2|--chips is an option of "tarnwick simulate"
--screenshot x.png --after 5abc|2|--after needs a number of seconds
--screenshot x.png --after=|2|--after needs a number of seconds
--after 3 --data-dir $dir/w|2|--after says when to take --screenshot
simulate --matches|2|--matches needs a value
simulate --matches=x|2|--matches needs a whole number
simulate --seed=|2|--seed needs a whole number
--help=yes|2|--help takes no value
--verbose=1|2|--verbose takes no value
--frobnicate|2|unknown option "--frobnicate"
-x|2|unknown option "-x"
play|2|unknown command "play"
simulate extra|2|unexpected argument "extra"
automate one two|2|unexpected argument "two"
--write-icon 8 $dir/i.png|2|--write-icon needs a size
simulate --table none --matches=2 --seed=7 --data-dir=$dir/s|0|matches: 2
simulate --table=none --matches 1 --|0|matches: 1
--seed 3 simulate --table none|0|matches: 1
simulate --matches 1 --table none --log /no/such/dir/x|1|cannot write the log /no/such/dir/x
simulate --matches 1 --table none --log $dir|1|cannot write the log $dir
simulate --matches 1 --table none --data-dir $dir/file/sub|4|cannot use the data folder $dir/file/sub
automate --data-dir $dir/file/sub|4|$dir/file/sub
--data-dir $dir/file/sub|4|$dir/file/sub
automate --data-dir $dir/a $dir/no-such-script|1|cannot read the script $dir/no-such-script
--data-dir $dir/w|3|There is no display to open the game window on
--help|0|exit status
--version|0|tarnwick
CASES

# The same options in both forms mean the same run: the same matches, byte for byte.
a="$("$bin" simulate --matches 20 --seed 11 --table none --log "$dir/a.log" | grep -v "per second")"
b="$("$bin" simulate --matches=20 --seed=11 --table=none --log="$dir/b.log" | grep -v "per second")"
[ "$a" = "$b" ] || bad "the two forms played differently: [$a] [$b]"
cmp -s "$dir/a.log" "$dir/b.log" || bad "the two forms wrote different logs"

# After "--" a word that looks like an option is the script's name.
printf 'quit\n' >"$dir/--odd"
(cd "$dir" && "$bin" automate --data-dir "$dir/odd" -- --odd >"$dir/odd.out" 2>&1) ||
  bad "automate -- --odd: $(cat "$dir/odd.out")"
grep -q '"quit":true' "$dir/odd.out" || bad "the script after -- was not read: $(cat "$dir/odd.out")"

# No display: one sentence naming the headless commands, and nothing else.
run "--data-dir $dir/w"
[ "$(grep -c . <<<"$ERR")" -eq 1 ] || bad "more than one line without a display: $ERR"
for word in "tarnwick automate" "tarnwick simulate"; do
  grep -qF "$word" <<<"$ERR" || bad "the no-display sentence does not name $word: $ERR"
done
# A screenshot needs no display.
run "--data-dir $dir/w --screenshot $dir/shot.png --after 0.5"
[ "$CODE" -eq 0 ] && [ -s "$dir/shot.png" ] || bad "no screenshot without a display ($CODE): $ERR"
# A screenshot that cannot be written is a failure of its own, not the data folder's status.
run "--data-dir $dir/w --screenshot $dir/none/shot.png --after 0"
[ "$CODE" -eq 1 ] || bad "an unwritable screenshot exited $CODE: $ERR"

# --help lists the keys, the environment and the statuses.
help="$("$bin" --help)"
for word in Ctrl+Q F11 Escape TARNWICK_LOG XDG_DATA_HOME SDL_VIDEODRIVER "  3  " "  4  " --verbose "tarnwick history" --csv; do
  grep -qF -- "$word" <<<"$help" || bad "--help does not mention $word"
done

# Information lines show with --verbose or TARNWICK_LOG=info, and not by default.
script='wait 1\nquit\n'
quiet="$(printf "$script" | "$bin" automate --data-dir "$dir/v1" 2>&1 >/dev/null)"
loud="$(printf "$script" | "$bin" automate --verbose --data-dir "$dir/v2" 2>&1 >/dev/null)"
env_loud="$(printf "$script" | TARNWICK_LOG=info "$bin" automate --data-dir "$dir/v3" 2>&1 >/dev/null)"
env_bad="$(printf "$script" | TARNWICK_LOG=chatty "$bin" automate --data-dir "$dir/v4" 2>&1 >/dev/null)"
grep -q '^\[info\]' <<<"$quiet" && bad "information lines by default: $quiet"
grep -q '^\[info\]' <<<"$loud" || bad "no information line with --verbose: $loud"
grep -q '^\[info\]' <<<"$env_loud" || bad "no information line with TARNWICK_LOG=info: $env_loud"
grep -q 'TARNWICK_LOG is info, warning or error' <<<"$env_bad" || bad "a wrong TARNWICK_LOG passes silently"

[ "$fail" -eq 0 ] && echo "command line: ok"
exit "$fail"
