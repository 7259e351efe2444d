#!/usr/bin/env bash
# BM_SimulatedMatch of this tree against an earlier commit's, built side by side and run in
# turn, so both see the same load: a second tree is checked out at REF (git worktree, in a
# throwaway folder), its release benchmark built without the window (the benchmark needs
# none), and the two benchmarks run RUNS times each, alternating. Prints each run and the
# medians; the target is this tree no slower than REF's. It measures, it does not gate.
#
# usage: bench/simulated_match_vs.sh [REF] [BUILD_DIR]   (default 1cea2b6, build/release)
#        RUNS=N (default 3), MIN_TIME=S seconds a run (default 2), JOBS=N for the build (default 2)
#        REF_BENCH=FILE: REF's benchmark already built there (nothing is checked out or built)
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ref=${1:-1cea2b6}
build=${2:-$repo/build/release}
runs=${RUNS:-3}
min_time=${MIN_TIME:-2}
jobs=${JOBS:-2}
ours=$build/bench/tarnwick_bench

if [[ ! -x $ours ]]; then
  echo "simulated_match_vs: no $ours; build it with cmake --build --preset release" >&2
  exit 1
fi

other=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-ref.XXXXXX")
checked_out=0
cleanup() {
  ((checked_out)) && git -C "$repo" worktree remove --force "$other/tree" >/dev/null 2>&1
  rm -rf "$other"
}
trap cleanup EXIT

if [[ -n ${REF_BENCH:-} ]]; then
  theirs=$REF_BENCH
else
  git -C "$repo" worktree add --detach "$other/tree" "$ref" >/dev/null 2>&1 || {
    echo "simulated_match_vs: cannot check out $ref" >&2
    exit 1
  }
  checked_out=1
  echo "building $ref's benchmark in $other/tree"
  if ! (cd "$other/tree" && cmake --preset release -DTARNWICK_BUILD_FRONTEND=OFF >/dev/null &&
    cmake --build --preset release -j "$jobs" --target tarnwick_bench >"$other/build.log" 2>&1); then
    echo "simulated_match_vs: $ref's benchmark did not build:" >&2
    tail -5 "$other/build.log" >&2
    exit 1
  fi
  theirs=$other/tree/build/release/bench/tarnwick_bench
fi

# One run: prints the line and appends the time a match (us) to $other/NAME.times.
run() {
  local name=$1 bin=$2 line
  line=$("$bin" --benchmark_filter='^BM_SimulatedMatch$' --benchmark_min_time="$min_time" 2>/dev/null | grep '^BM_SimulatedMatch')
  echo "  $name: $line"
  awk '{print $2}' <<<"$line" >>"$other/$name.times"
}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

for ((i = 0; i < runs; ++i)); do
  run "$ref" "$theirs"
  run today "$ours"
done
a=$(median <"$other/$ref.times")
b=$(median <"$other/today.times")
awk -v a="$a" -v b="$b" -v ref="$ref" 'BEGIN {
  printf "median a match: %s %.1f us, today %.1f us: today / %s = %.2f, target <= 1.00: %s\n", ref, a, b, ref, b / a,
         (b <= a ? "ok" : "MISSED")
}'
