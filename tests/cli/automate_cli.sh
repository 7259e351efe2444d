#!/usr/bin/env bash
# The built program, driven from outside as a check would drive it: a fresh data folder,
# two seconds, quit; the stored profile must be the fresh one.
set -euo pipefail
bin="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
out="$(printf 'wait 2\nquit\n' | "$bin" automate --data-dir "$dir" --seed 3)"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 2 ] || { echo "expected two answers, got: $out"; exit 1; }
python3 - "$dir/prefs.json" <<'PY'
import json, sys
prefs = json.load(open(sys.argv[1]))
info = prefs["playerInfo"]
assert isinstance(info, str) and " " not in info.split('"username"')[0], "compact text expected"
p = json.loads(info)
assert list(p) == ["myInfo", "userStatistic", "RoboPlayerDetails"], list(p)
me = p["myInfo"]
assert list(me) == ["id", "username", "chip", "highChip", "isFBLogin", "FBUrl", "profileUrl"], list(me)
assert me["chip"] == 150000 and me["username"] == "Guest"
assert me["profileUrl"] == sys.argv[1].rsplit("/", 1)[0] + "/profilepic.png"
assert len(p["RoboPlayerDetails"]) >= 8
assert prefs["sound"] == 1 and prefs["vibrate"] == 1
PY
# No display and a window asked for: one plain sentence, no crash.
set +e
msg="$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$bin" --data-dir "$dir" 2>&1)"
code=$?
set -e
[ "$code" -ne 0 ] && [ "$code" -lt 128 ] || { echo "game without display exited $code"; exit 1; }
grep -q "automate" <<<"$msg" || { echo "no headless hint in: $msg"; exit 1; }
# Simulate's seat and table take only the words they know, and refuse the one pair that cannot
# go together, each with a usage error (exit 2) and nothing played.
for args in "--user someone" "--table half" "--table none --user careless"; do
  set +e
  # shellcheck disable=SC2086
  msg="$("$bin" simulate --matches 1 $args 2>&1)"
  code=$?
  set -e
  [ "$code" -eq 2 ] || { echo "simulate $args exited $code: $msg"; exit 1; }
  grep -q "matches:" <<<"$msg" && { echo "simulate $args played: $msg"; exit 1; }
done
# Numbers and folders from the command line are refused with a usage error naming the flag
# (exit 2, nothing played) unless finite and in range: a boot near 2^63 would wrap in chip sums.
# Each case is one a build that took it would finish at once (no chips to pay a boot, no display).
while IFS='|' read -r args flag; do
  set +e
  # shellcheck disable=SC2086
  msg="$(eval "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 \"\$bin\" $args" 2>&1)"
  code=$?
  set -e
  [ "$code" -eq 2 ] || { echo "$args exited $code: $msg"; exit 1; }
  grep -q -- "$flag" <<<"$msg" || { echo "$args: no word of $flag in: $msg"; exit 1; }
  grep -q "matches:" <<<"$msg" && { echo "$args played: $msg"; exit 1; }
done <<'CASES'
simulate --matches 0 --table none --chips 0|--matches
simulate --matches 100000001 --table none --chips 0|--matches
simulate --matches 1 --table none --chips 0 --boot 0|--boot
simulate --matches 1 --table none --chips 0 --boot 1000000000000001|--boot
simulate --matches 1 --table none --chips 0 --boot 9223372036854775807|--boot
simulate --matches 1 --table none --chips 0 --boot 9223372036854775808|--boot
simulate --matches 1 --table none --chips -1|--chips
simulate --matches 1 --table none --boot 1000 --chips 100000000000000001|--chips
simulate --matches 1 --table none --chips 0 --boot 1e3|--boot
simulate --matches 1 --table none --chips 0 --data-dir ''|--data-dir
simulate --matches 1 --table none --chips 0 --jobs 0|--jobs
simulate --matches 1 --table none --chips 0 --shard 0/4 --log x|--shard
simulate --matches 1 --table none --chips 0 --shard 5/4 --log x|--shard
simulate --matches 1 --table none --chips 0 --shard 2 --log x|--shard
simulate --matches 1 --table none --chips 0 --shard 1/2|--shard
simulate --matches 1 --table none --chips 0 --shard 1/2 --log x --data-dir d|--shard
simulate --matches 1 --chips 0 --jobs 2 --data-dir d|--data-dir
simulate merge|merge
simulate merge --matches 3 x|--matches
simulate merge --table none x|--table
automate --data-dir '' /dev/null|--data-dir
--data-dir ''|--data-dir
--screenshot x.png --after nan|--after
--screenshot x.png --after inf|--after
--screenshot x.png --after -1|--after
--screenshot x.png --after 86401|--after
--screenshot x.png --after 1e300|--after
--screenshot x.png --after 3s|--after
CASES
# The largest values allowed are taken and played with.
out="$("$bin" simulate --matches 1 --table none --boot 1000000000000000 --chips 100000000000000000 --data-dir "$dir")"
grep -q "^matches: 1$" <<<"$out" || { echo "the largest boot and chips did not play: $out"; exit 1; }
set +e
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$bin" --data-dir "$dir" --screenshot "$dir/x.png" --after 86400 \
  >/dev/null 2>&1
code=$?
set -e
[ "$code" -ne 2 ] || { echo "--after 86400 was refused"; exit 1; }
# A store that is there but cannot be read stops the start with a message and a non-zero exit,
# and is left exactly as it was.
locked="$(mktemp -d)"
mkdir "$locked/prefs.json"
set +e
msg="$(printf 'wait 1\nquit\n' | "$bin" automate --data-dir "$locked" 2>&1)"
code=$?
set -e
[ "$code" -ne 0 ] || { echo "automate ran over an unreadable store"; rm -rf "$locked"; exit 1; }
grep -q "cannot be read" <<<"$msg" || { echo "no clear message: $msg"; rm -rf "$locked"; exit 1; }
[ -d "$locked/prefs.json" ] && [ -z "$(ls "$locked/prefs.json")" ] || { echo "the store was touched"; rm -rf "$locked"; exit 1; }
rm -rf "$locked"
# The shared icon (icon.png in the data folder) is written when missing or not the game's icon,
# and left alone when it already is: a rewrite would replace the file (a new inode).
icons="$(mktemp -d)"
start() { printf 'quit\n' | "$bin" automate --data-dir "$icons" >/dev/null; }
start
[ -s "$icons/icon.png" ] || { echo "no icon written"; rm -rf "$icons"; exit 1; }
cp "$icons/icon.png" "$icons/good.png"
inode="$(stat -c %i "$icons/icon.png")"
start
[ "$(stat -c %i "$icons/icon.png")" = "$inode" ] || { echo "an unchanged icon was written again"; rm -rf "$icons"; exit 1; }
python3 - "$icons/icon.png" <<'PY'
import sys, zlib, struct
# A valid PNG of the same size showing something else: one opaque black 256 x 256 picture.
raw = b"".join(b"\0" + b"\0\0\0\xff" * 256 for _ in range(256))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 256, 256, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY
for damage in other-picture truncated missing; do
  case $damage in
    truncated) head -c 100 "$icons/good.png" >"$icons/icon.png" ;;
    missing) rm -f "$icons/icon.png" ;;
  esac
  start
  cmp -s "$icons/icon.png" "$icons/good.png" || { echo "the icon was not rewritten ($damage)"; rm -rf "$icons"; exit 1; }
done
rm -rf "$icons"
echo "automate CLI: ok"
