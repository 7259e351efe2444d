#!/usr/bin/env bash
# The card deck choice on the command line: --list-decks over the XDG data folders, --deck for
# one run (refused for an unknown deck and for commands that draw nothing), the stored choice.
set -euo pipefail
bin="$1"
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
export XDG_DATA_HOME="$t/home" XDG_DATA_DIRS="$t/sys" XDG_CACHE_HOME="$t/cache"
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$t/sys/carddecks/svg-tiny" "$t/sys/carddecks/svg-broken" "$t/home/carddecks/svg-tiny"
printf '[KDE Backdeck]\nName=Tiny\nSVG=tiny.svg\n' >"$t/sys/carddecks/svg-tiny/index.desktop"
echo '<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>' >"$t/sys/carddecks/svg-tiny/tiny.svg"
printf '[KDE Backdeck]\nName=Mine\nSVG=mine.svg\n' >"$t/home/carddecks/svg-tiny/index.desktop"
echo '<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>' >"$t/home/carddecks/svg-tiny/mine.svg"
printf '[KDE Backdeck]\nSVG=broken.svg\n' >"$t/sys/carddecks/svg-broken/index.desktop"

out=$("$bin" --list-decks)
expected=$(printf 'Tarnwick\tbuiltin\nTarnwick four-colour\tbuiltin-4colour\nMine\tsvg-tiny')
[ "$out" = "$expected" ] || fail "--list-decks printed: $out"

set +e
"$bin" --deck svg-nothere --list-decks >/dev/null 2>&1; [ $? -eq 0 ] || fail "--list-decks with --deck should list"
"$bin" automate --data-dir "$t/d" --deck svg-nothere </dev/null >/dev/null 2>"$t/err"; s=$?
set -e
[ $s -eq 2 ] || fail "an unknown deck gave status $s"
grep -q 'no card deck "svg-nothere"' "$t/err" || fail "unknown deck message: $(cat "$t/err")"
for bad in "../x" "a/b" "" "."; do
  set +e; "$bin" automate --data-dir "$t/d" --deck "$bad" </dev/null >/dev/null 2>&1; s=$?; set -e
  [ $s -eq 2 ] || fail "--deck '$bad' gave status $s"
done
set +e; "$bin" simulate --deck builtin --matches 1 >/dev/null 2>"$t/err"; s=$?; set -e
[ $s -eq 2 ] && grep -q "is an option of" "$t/err" || fail "simulate --deck gave $s: $(cat "$t/err")"
set +e; "$bin" automate --list-decks </dev/null >/dev/null 2>&1; s=$?; set -e
[ $s -eq 2 ] || fail "automate --list-decks gave status $s"

# A run's deck is not stored; the stored one is kept as it was.
echo quit | "$bin" automate --data-dir "$t/d" --deck builtin-4colour >/dev/null
if [ -f "$t/d/prefs.json" ] && grep -q cardDeck "$t/d/prefs.json"; then fail "--deck was stored"; fi

# librsvg (and cairo, pango, ICU with it) comes into the process only when an installed deck is
# drawn: the built-in deck starts without it.
opens_librsvg() {
  LD_DEBUG=libs SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$bin" --data-dir "$t/shot" --deck "$1" --screenshot "$t/shot.png" --after 0.05 >/dev/null 2>"$t/libs" || true
  grep -q 'calling init: .*librsvg' "$t/libs"
}
if opens_librsvg builtin; then fail "the built-in deck opened librsvg"; fi
opens_librsvg svg-tiny || fail "drawing an installed deck did not open librsvg"
echo "decks_cli: ok"
