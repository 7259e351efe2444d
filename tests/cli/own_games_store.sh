#!/usr/bin/env bash
# A data folder named on the command line keeps a games store of its own: a throwaway profile is
# never restored from the player's cloud copy and never writes to it.
set -euo pipefail
bin="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
unset XDG_DATA_HOME XDG_CONFIG_HOME TARNWICK_GAMES_SERVICE
mkdir -p "$HOME"

chips() { python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(json.loads(d["playerInfo"])["myInfo"]["chip"])' "$1/prefs.json"; }

# The first folder pays a boot, so its profile differs from a new one.
printf 'wait 3\ntap Dashboard/PlayNow\nwait 6\nquit\n' | "$bin" automate --data-dir "$tmp/a" --seed 3 >/dev/null
printf 'wait 3\nquit\n' | "$bin" automate --data-dir "$tmp/a" --seed 3 >/dev/null
a=$(chips "$tmp/a")
[ "$a" -lt 150000 ] || { echo "the first folder never paid a boot ($a)"; exit 1; }
printf 'wait 3\nquit\n' | "$bin" automate --data-dir "$tmp/b" --seed 3 >/dev/null
b=$(chips "$tmp/b")
[ "$b" -eq 150000 ] || { echo "a new folder was restored from another folder's copy: $b chips"; exit 1; }
[ ! -e "$HOME/.local/share/tarnwick-games-service" ] || { echo "a named folder wrote to the player's games store"; exit 1; }
[ -d "$tmp/a/games-service" ] || { echo "no games store in the named folder"; exit 1; }

# Named explicitly, one store serves both folders: the second is restored from the first's copy.
export TARNWICK_GAMES_SERVICE="$tmp/shared"
printf 'wait 3\ntap Dashboard/PlayNow\nwait 6\nquit\n' | "$bin" automate --data-dir "$tmp/c" --seed 3 >/dev/null
printf 'wait 3\nquit\n' | "$bin" automate --data-dir "$tmp/c" --seed 3 >/dev/null  # signs in: the copy goes up
c=$(chips "$tmp/c")
printf 'wait 3\nquit\n' | "$bin" automate --data-dir "$tmp/d" --seed 3 >/dev/null
d=$(chips "$tmp/d")
[ "$d" -eq "$c" ] || { echo "a folder on a named store was not restored: $d chips, the copy had $c"; exit 1; }
echo "own games store: ok"
