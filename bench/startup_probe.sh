#!/usr/bin/env bash
# Start-up time and memory of the built game, as a player would meet them:
#   (a) process start to the first presented frame (the splash is on screen from the first
#       frame, so its wait before the lobby does not count), and the peak resident memory of a
#       run that draws a few frames and writes a screenshot;
#   (b) the peak resident memory of the window left drawing for a while (PROBE_SUSTAIN game
#       seconds, default 10), as memory that grows with frames shows only then;
#   (c) the peak resident memory of a session that enters a match and plays it for a minute.
# Targets: first frame <= 100 ms and start-up peak RSS <= 60 MB (what users expect of a desktop
# program), peak RSS < 150 MB for the longer sessions. Figures that miss a target are marked,
# but only a missing binary makes the script fail: it measures, it does not gate.
#
# usage: bench/startup_probe.sh [BINARY]      (default build/release/tarnwick)
#        PROBE_RUNS=N to change how many start-up runs the medians are taken over (default 5).
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=${1:-$repo/build/release/tarnwick}
runs=${PROBE_RUNS:-5}
first_frame_target_ms=100
startup_rss_target_mb=60
rss_target_mb=150

if [[ ! -x $bin ]]; then
  echo "startup_probe: no game binary at $bin; build it with" >&2
  echo "  cmake --preset release -DTARNWICK_BUILD_FRONTEND=ON && cmake --build build/release" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-probe.XXXXXX")
trap 'rm -rf "$work"' EXIT

# No display and no sound device needed, and nothing of the player's own profile touched.
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

gnu_time=/usr/bin/time
if [[ -x $gnu_time ]] && "$gnu_time" -v true >/dev/null 2>&1; then
  have_gnu_time=1
else
  have_gnu_time=0
  echo "note: GNU time (/usr/bin/time, Debian package 'time') is not installed;" \
       "peak memory is read from /proc instead"
fi

# The first SDL_RenderPresent is the first frame a player sees. The game cannot report it
# itself, so a tiny preloaded library stamps the moment; without a C compiler the run's whole
# wall time stands in as an upper bound.
shim=""
if command -v cc >/dev/null 2>&1; then
  cat >"$work/present_stamp.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/time.h>

typedef void (*present_fn)(void *);

void SDL_RenderPresent(void *renderer) {
  static present_fn real;
  static int stamped;
  if (!real) real = (present_fn)dlsym(RTLD_NEXT, "SDL_RenderPresent");
  if (real) real(renderer);
  if (stamped) return;
  stamped = 1;
  /* After the real call: the frame counts once it has been handed to the screen. */
  struct timeval now;
  gettimeofday(&now, NULL);
  const char *t0 = getenv("PROBE_T0_NS"), *out = getenv("PROBE_PRESENT_FILE");
  if (!t0 || !out) return;
  long long elapsed = ((long long)now.tv_sec * 1000000 + now.tv_usec) * 1000 - atoll(t0);
  FILE *f = fopen(out, "w");
  if (!f) return;
  fprintf(f, "%.1f\n", elapsed / 1e6);
  fclose(f);
}
EOF
  if cc -O2 -shared -fPIC -o "$work/present_stamp.so" "$work/present_stamp.c" -ldl 2>"$work/shim.log"; then
    shim=$work/present_stamp.so
  else
    echo "note: the frame stamp did not build ($(head -1 "$work/shim.log")); first-frame time is not measured"
  fi
else
  echo "note: no C compiler; the first-frame time is not measured, the run's wall time is an upper bound"
fi

# A sleep without a fork per poll, so watching the game does not slow the start-up it times.
exec {tick_fd}<> <(:)
tick() { read -r -t "$1" -u "$tick_fd" || true; }

# Runs "$@" and sets WALL_MS, RSS_KB (the peak), ANON_KB and FILE_KB (the anonymous and the
# file-backed share, such as shared libraries, of the largest resident size seen while polling),
# RC, and PRESENT_MS (empty when not stamped).
measure() {
  local present_file=$work/present.txt report=$work/time.txt
  rm -f "$present_file" "$report"
  local preload=()
  [[ -n $shim ]] && preload=(LD_PRELOAD="$shim" PROBE_PRESENT_FILE="$present_file")
  local start end pid game="" status rss anon file hwm
  start=$(date +%s%N)
  if ((have_gnu_time)); then
    env "${preload[@]}" PROBE_T0_NS="$start" "$gnu_time" -v -o "$report" "$@" >"$work/out.txt" 2>"$work/err.txt" &
  else
    env "${preload[@]}" PROBE_T0_NS="$start" "$@" >"$work/out.txt" 2>"$work/err.txt" &
  fi
  pid=$!
  ((have_gnu_time)) || game=$pid
  RSS_KB=0 ANON_KB=0 FILE_KB=0
  local seen=0
  while kill -0 "$pid" 2>/dev/null; do
    [[ -z $game ]] && game=$(pgrep -P "$pid" | head -1)
    if [[ -n $game ]] && status=$(cat "/proc/$game/status" 2>/dev/null); then
      read -r rss anon file hwm < <(awk '/^VmRSS:/ {r = $2} /^RssAnon:/ {a = $2} /^RssFile:/ {f = $2}
        /^VmHWM:/ {h = $2} END {print r + 0, a + 0, f + 0, h + 0}' <<<"$status")
      if ((rss > seen)); then seen=$rss ANON_KB=$anon FILE_KB=$file; fi
      ((hwm > RSS_KB)) && RSS_KB=$hwm
    fi
    tick 0.01
  done
  wait "$pid"
  RC=$?
  end=$(date +%s%N)
  WALL_MS=$(((end - start) / 1000000))
  if ((have_gnu_time)) && [[ -f $report ]]; then
    RSS_KB=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$report")
    # "h:mm:ss" or "m:ss.cc"
    WALL_MS=$(awk -F': ' '/Elapsed \(wall clock\)/ {
      n = split($2, p, ":"); s = 0
      for (i = 1; i <= n; ++i) s = s * 60 + p[i]
      printf "%.0f", s * 1000 }' "$report")
  fi
  PRESENT_MS=""
  [[ -f $present_file ]] && PRESENT_MS=$(cat "$present_file")
  return 0
}

median() { sort -g | awk '{v[NR] = $1} END {if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }
mb() { awk -v kb="$1" 'BEGIN {printf "%.1f", kb / 1024}'; }
verdict() { awk -v v="$1" -v t="$2" 'BEGIN {print (v + 0 <= t + 0) ? "ok" : "MISSED"}'; }
# report_rss PEAK_KB ANON_KB FILE_KB [TARGET_MB]
report_rss() {
  local target=${4:-$rss_target_mb}
  echo "  Maximum resident set size: $1 kB = $(mb "$1") MB  target <= ${target} MB: $(verdict "$(mb "$1")" "$target")"
  if (($2 + $3 > 0)); then
    echo "    at the largest sample: $(mb "$2") MB anonymous, $(mb "$3") MB mapped files (code and data of shared libraries)"
  fi
}
report_failure() {
  [[ $RC -ne 0 ]] && echo "  the game exited with status $RC: $(tail -1 "$work/err.txt")"
  return 0
}

echo "binary: $bin"
echo

# (a) Start-up: a few frames (0.05 s of game time), then a screenshot and exit.
presents=() walls=() peak_a=0 anon_a=0 file_a=0 failed_a=0
for ((i = 1; i <= runs; ++i)); do
  measure "$bin" --data-dir "$work/data-startup" --seed 7 --screenshot "$work/first.png" --after 0.05
  if [[ $RC -ne 0 ]]; then
    failed_a=$((failed_a + 1))
    echo "run $i: the game exited with status $RC: $(tail -1 "$work/err.txt")"
  fi
  walls+=("$WALL_MS")
  [[ -n $PRESENT_MS ]] && presents+=("$PRESENT_MS")
  if ((RSS_KB > peak_a)); then peak_a=$RSS_KB anon_a=$ANON_KB file_a=$FILE_KB; fi
done
wall_a=$(printf '%s\n' "${walls[@]}" | median)
echo "(a) start-up: $runs runs of --screenshot FILE --after 0.05"
if ((${#presents[@]})); then
  first=$(printf '%s\n' "${presents[@]}" | median)
  echo "  first presented frame: ${first} ms median (runs: ${presents[*]})" \
       " target <= ${first_frame_target_ms} ms: $(verdict "$first" "$first_frame_target_ms")"
else
  echo "  first presented frame: not stamped; the wall time below is an upper bound" \
       " target <= ${first_frame_target_ms} ms: $(verdict "$wall_a" "$first_frame_target_ms")"
fi
echo "  wall time of the run: ${wall_a} ms median (runs: ${walls[*]}; with the frame pacing, the screenshot and the shutdown)"
report_rss "$peak_a" "$anon_a" "$file_a" "$startup_rss_target_mb"
((failed_a)) && echo "  $failed_a of $runs runs did not end cleanly"
echo

# (b) The window kept drawing: memory that grows with frames (renderer caches, the graphics
# driver) only shows after a while. Frames step at a fixed 60 a second of game time.
sustain=${PROBE_SUSTAIN:-10}
measure "$bin" --data-dir "$work/data-sustain" --seed 7 --screenshot "$work/lobby.png" --after "$sustain"
echo "(b) the window drawing the splash and the lobby: --screenshot FILE --after $sustain"
report_failure
echo "  wall time of the run: ${WALL_MS} ms"
report_rss "$RSS_KB" "$ANON_KB" "$FILE_KB"
echo

# (c) A match in progress: the lobby, Play Now, a minute of play (virtual time, so it takes
# moments), then one frame drawn so the renderer's textures and text cache count as well.
cat >"$work/match.txt" <<EOF
wait_for Dashboard/PlayNow 10
tap Dashboard/PlayNow
wait_for Playing 10
wait 60
screenshot $work/match.png
quit
EOF
measure "$bin" automate --data-dir "$work/data-match" --seed 7 "$work/match.txt"
echo "(c) a minute of a match: tarnwick automate (wait_for Dashboard/PlayNow, tap, wait 60, screenshot, quit)"
report_failure
if grep -q '"ok":false' "$work/out.txt"; then
  echo "  some commands failed, so the figure may not be of a match:"
  grep -n '"ok":false' "$work/out.txt" | sed 's/^/    line /'
fi
echo "  wall time of the run: ${WALL_MS} ms"
report_rss "$RSS_KB" "$ANON_KB" "$FILE_KB"
exit 0
