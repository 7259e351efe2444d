#!/usr/bin/env bash
# The start-up's peak resident memory over many runs, median and maximum, for two moments of
# the start: a screenshot of the first frames (the splash, 0.05 game seconds in) and one of the
# lobby (3 game seconds in, past the splash and the arrival). Each run is a fresh process on
# SDL's offscreen driver with one data folder shared by the runs, as a player's is; the peak is
# GNU time's maximum resident set size (Debian package 'time').
#
# usage: bench/startup_peak.sh [BINARY]        (default build/release/tarnwick)
#        PEAK_RUNS=N runs for each moment (default 20); PEAK_TARGET_MB (default 60).
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=${1:-$repo/build/release/tarnwick}
runs=${PEAK_RUNS:-20}
target=${PEAK_TARGET_MB:-60}
[[ -x $bin ]] || { echo "startup_peak: no game binary at $bin" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "startup_peak: needs GNU time (/usr/bin/time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-peak.XXXXXX")
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

for after in 0.05 3; do
  peaks=()
  for ((i = 1; i <= runs; ++i)); do
    kb=$(/usr/bin/time -f "%M" "$bin" --data-dir "$work/data" --seed 7 --screenshot "$work/shot.png" \
      --after "$after" 2>&1 >/dev/null | tail -1)
    peaks+=("$kb")
  done
  printf '%s\n' "${peaks[@]}" | sort -n | awk -v after="$after" -v target="$target" '
    {v[NR] = $1 / 1024; all = all sprintf(" %.1f", $1 / 1024)}
    END {
      med = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "screenshot after %s s: %d runs, peak RSS median %.1f MB, maximum %.1f MB (target <= %d MB: %s)\n  sorted:%s\n",
        after, NR, med, v[NR], target, v[NR] <= target ? "ok" : "MISSED", all
    }'
done
