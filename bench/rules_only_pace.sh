#!/usr/bin/env bash
# The rules-only table against the lean loop of the same rules (bench/lean/lean_loop.cpp),
# whole process, one core: `tarnwick simulate --table none --jobs 1` and `tarnwick_lean_loop`
# over the same matches, run in turn RUNS times. It first checks the two printed the same
# figures (so they played the same matches), then prints each side's median wall and processor
# time and their ratio. Target: the ratio at most 1.2 (goal 1.0). It measures, it does not gate:
# only a missing binary, a missing tool or figures that differ make it fail.
#
# usage: bench/rules_only_pace.sh [BUILD_DIR]   (default build/release)
#        MATCHES=N (default 1000000), SEED=S (default 7), RUNS=N (default 5)
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build/release}
game=$build/tarnwick
lean=$build/bench/tarnwick_lean_loop
matches=${MATCHES:-1000000}
seed=${SEED:-7}
runs=${RUNS:-5}

for bin in "$game" "$lean"; do
  if [[ ! -x $bin ]]; then
    echo "rules_only_pace: no $bin; build it with cmake --build --preset release" >&2
    exit 1
  fi
done
if ! /usr/bin/time -f %e true >/dev/null 2>&1; then
  echo "rules_only_pace: needs GNU time (/usr/bin/time, Debian package 'time')" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-pace.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Runs one side once: its figures to $work/NAME.out, "wall user" appended to $work/NAME.times.
run() {
  local name=$1
  shift
  /usr/bin/time -f "%e %U" -o "$work/time" "$@" >"$work/$name.out" 2>&1 || {
    echo "rules_only_pace: $name failed: $(tail -1 "$work/$name.out")" >&2
    exit 1
  }
  tail -1 "$work/time" >>"$work/$name.times"
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

echo "$matches matches, seed $seed, $runs runs of each in turn"
for ((i = 0; i < runs; ++i)); do
  run model "$game" simulate --table none --matches "$matches" --seed "$seed" --jobs 1
  run lean "$lean" --matches "$matches" --seed "$seed"
done

if ! diff <(grep -v '^matches per second' "$work/model.out") "$work/lean.out" >"$work/diff"; then
  echo "rules_only_pace: the two played different matches:" >&2
  cat "$work/diff" >&2
  exit 1
fi
sed 's/^/  /' "$work/lean.out"

mw=$(cut -d' ' -f1 "$work/model.times" | median)
mu=$(cut -d' ' -f2 "$work/model.times" | median)
lw=$(cut -d' ' -f1 "$work/lean.times" | median)
lu=$(cut -d' ' -f2 "$work/lean.times" | median)
echo "rules-only table: wall $mw s, processor $mu s (median)"
echo "lean loop:        wall $lw s, processor $lu s (median)"
awk -v m="$mw" -v l="$lw" 'BEGIN {
  r = l > 0 ? m / l : 0
  printf "ratio of wall times: %.2f, target <= 1.2: %s\n", r, (r <= 1.2 ? "ok" : "MISSED")
}'
