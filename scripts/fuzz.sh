#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan, UBSan) and runs each for SECONDS, all at once, each
# from its seed corpus copied to build/fuzz/corpus/<target> (what a run finds stays there for the
# next run; tests/fuzz_corpus keeps only the committed seeds).
# usage: scripts/fuzz.sh [SECONDS] [TARGET...]
#   targets: prefs_fuzz profile_fuzz png_fuzz automate_fuzz service_fuzz (default: all); SECONDS defaults to 30
# A crash, leak, time-out or broken invariant stops its target and leaves the input in
# build/fuzz/crashes/<target>/; the script names the file and exits 1 once every target is done.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
[ $# -gt 0 ] && shift
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2
  exit 2
fi
all=(prefs_fuzz profile_fuzz png_fuzz automate_fuzz service_fuzz)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
for t in "${targets[@]}"; do
  if [[ " ${all[*]} " != *" $t "* ]]; then
    echo "fuzz: unknown target $t (known: ${all[*]})" >&2
    exit 2
  fi
done

bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# The longest input worth trying: a few times the largest realistic one (a store or profile of a
# few kilobytes, a small picture, a script of a few dozen lines with one line over the limit).
max_len() {
  case "$1" in
    prefs_fuzz | profile_fuzz) echo 16384 ;;
    png_fuzz) echo 32768 ;;
    automate_fuzz) echo 8192 ;;
    # Past a whole slot in base64: the body cap itself is part of what is tried.
    service_fuzz) echo 140000 ;;
  esac
}
dict() {
  case "$1" in
    prefs_fuzz | profile_fuzz) echo fuzz/json.dict ;;
    png_fuzz) echo fuzz/png.dict ;;
    automate_fuzz) echo fuzz/automate.dict ;;
    service_fuzz) echo fuzz/service.dict ;;
  esac
}

# The targets' data folders live here (in memory when /dev/shm is there) and go when the run ends,
# even when a crash leaves a target no chance to clean up.
base=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
run_tmp="$(mktemp -d "$base/tarnwick-fuzz-run.XXXXXX")"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$run_tmp"
}
trap cleanup EXIT

out=build/fuzz
mkdir -p "$out/logs"
for t in "${targets[@]}"; do
  corpus="$out/corpus/$t"
  crashes="$out/crashes/$t"
  mkdir -p "$corpus" "$crashes"
  cp -n tests/fuzz_corpus/"$t"/* "$corpus"/ 2>/dev/null || true
  echo "fuzz: $t for ${seconds}s (log: $out/logs/$t.log)"
  TMPDIR="$run_tmp" ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$out/fuzz/$t" -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=10 -rss_limit_mb=2048 \
    -dict="$(dict "$t")" -artifact_prefix="$crashes/" -print_final_stats=1 "$corpus" >"$out/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  log="$out/logs/$t.log"
  if wait "${pids[$i]}"; then
    status="$(grep -E '^#[0-9]+' "$log" | tail -n 1 | sed -E 's/[[:space:]]+/ /g')"
    rate="$(grep -E '^stat::average_exec_per_sec' "$log" | awk '{print $2}')"
    echo "fuzz: $t passed: ${status:-no status line} (${rate:-?} execs/s)"
  else
    failed=1
    tail -n 60 "$log"
    artifact="$(grep -oE 'Test unit written to [^ ]+' "$log" | tail -n 1 | sed 's/Test unit written to //')"
    echo "fuzz: $t FAILED; the input is ${artifact:-in $out/crashes/$t/ (none written: see $log)}"
    [ -n "$artifact" ] && echo "fuzz: reproduce with: $out/fuzz/$t $artifact"
  fi
done
pids=()
exit "$failed"
