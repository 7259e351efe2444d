#!/usr/bin/env bash
# Whether a long simulation holds its memory: the peak resident memory of `tarnwick simulate`
# for a short run and for a long one at the same seed. Target: the long run within 5 MB of the
# short one (memory that grows per match shows as the difference), and the peak itself within
# 25 MB (the game of a simulation draws no pictures). It measures, it does not gate: only a
# missing binary or tool makes it fail.
#
# usage: bench/simulate_memory.sh [BINARY]   (default build/release/tarnwick)
#        SHORT=N LONG=N to change the match counts (default 1000 and 100000).
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=${1:-$repo/build/release/tarnwick}
short=${SHORT:-1000}
long=${LONG:-100000}
target_kb=$((5 * 1024))
peak_target_kb=$((25 * 1024))

if [[ ! -x $bin ]]; then
  echo "simulate_memory: no game binary at $bin; build it with cmake --build --preset release" >&2
  exit 1
fi
if ! /usr/bin/time -f %M true >/dev/null 2>&1; then
  echo "simulate_memory: needs GNU time (/usr/bin/time, Debian package 'time')" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-simmem.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Sets PEAK (kB) and prints the run's own count and speed.
run() {
  echo "$1 matches:"
  /usr/bin/time -f %M -o "$work/peak" "$bin" simulate --matches "$1" --seed 7 >"$work/out" 2>&1
  local rc=$?
  ((rc == 0)) || echo "  the run exited with status $rc: $(tail -1 "$work/out")"
  grep -E '^(matches|matches per second):' "$work/out" | sed 's/^/  /'
  PEAK=$(tail -1 "$work/peak")
  echo "  peak resident memory: $PEAK kB"
}

echo "binary: $bin"
run "$short"
a=$PEAK
run "$long"
b=$PEAK
d=$((b - a))
verdict=ok
((d < target_kb)) || verdict=MISSED
echo "growth from $short to $long matches: $d kB, target < $target_kb kB: $verdict"
verdict=ok
((b <= peak_target_kb)) || verdict=MISSED
echo "peak of $long matches: $b kB, target <= $peak_target_kb kB: $verdict"
