#!/usr/bin/env bash
# CPU used by the game sitting still in its lobby, in a visible window, against a bare SDL
# loop that only clears and presents its window at up to 60 frames a second: what a game that
# redraws every frame costs at the least. Both run on the same display; figures are percent of
# one core over the measured seconds (user + system time from /proc).
#
# The lobby is measured twice: while its ornaments still move (the Play Now button breathes,
# the header's mini wheel turns), and at rest, after it has been left untouched for the ten
# seconds that stop them. Each with each renderer in IDLE_RENDERERS: "default" (what SDL picks
# for the display: GL where there is one) and "software" (SDL_RENDER_DRIVER=software).
#
# The display is $DISPLAY when set; otherwise a private Xvfb (Debian package xvfb) when it is
# installed, of IDLE_SCREEN pixels (default 2400x1350, where the game's first window is two
# thirds of it: 1600 x 900); otherwise SDL's offscreen driver, which has a window but no screen.
#
# usage: bench/idle_cpu.sh [BINARY]        (default build/release/tarnwick)
#        IDLE_SECONDS=S seconds measured each time (default 8); IDLE_MOVING_SETTLE=S and
#        IDLE_REST_SETTLE=S seconds after start before measuring the moving lobby (default 3:
#        past the splash and the arrival) and the lobby at rest (default 13);
#        IDLE_RENDERERS="default software" which renderers (default both).
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=${1:-$repo/build/release/tarnwick}
seconds=${IDLE_SECONDS:-8}
moving_settle=${IDLE_MOVING_SETTLE:-3}
rest_settle=${IDLE_REST_SETTLE:-13}
renderers=${IDLE_RENDERERS:-default software}
screen=${IDLE_SCREEN:-2400x1350}
if [[ ! -x $bin ]]; then
  echo "idle_cpu: no game binary at $bin" >&2
  exit 1
fi
command -v cc >/dev/null && command -v pkg-config >/dev/null || { echo "idle_cpu: needs cc and pkg-config" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-idle.XXXXXX")
xvfb=""
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy

where="the display ${DISPLAY:-}"
if [[ -z ${DISPLAY:-} ]]; then
  if command -v Xvfb >/dev/null; then
    for n in $(seq 90 140); do [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || break; done
    Xvfb ":$n" -screen 0 "${screen}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
    export DISPLAY=":$n"
    unset WAYLAND_DISPLAY
    where="a private Xvfb ($screen)"
  else
    export SDL_VIDEODRIVER=offscreen
    where="SDL's offscreen driver (install xvfb for a visible window)"
  fi
fi

cat >"$work/bare.c" <<'C'
#include <SDL.h>
int main(void) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window *w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1232, 693,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer *r = w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) : NULL;
  if (!r && w) r = SDL_CreateRenderer(w, -1, 0);
  if (!r) return 1;
  for (;;) {
    Uint64 start = SDL_GetPerformanceCounter();
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) return 0;
    SDL_SetRenderDrawColor(r, 20, 90, 50, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    double spent = (double)(SDL_GetPerformanceCounter() - start) / SDL_GetPerformanceFrequency();
    if (spent < 1.0 / 60) SDL_Delay((Uint32)((1.0 / 60 - spent) * 1000));
  }
}
C
# shellcheck disable=SC2046
cc -O2 -o "$work/bare" "$work/bare.c" $(pkg-config --cflags --libs sdl2) || { echo "idle_cpu: the bare loop did not build" >&2; exit 1; }

ticks=$(getconf CLK_TCK)
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null; }

# measure SETTLE COMMAND...: starts the command, waits SETTLE seconds, then measures
# `seconds`; prints the percent of one core.
measure() {
  local settle=$1
  shift
  "$@" >"$work/out.txt" 2>"$work/err.txt" &
  local pid=$!
  sleep "$settle"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "ended early: $(tail -1 "$work/err.txt")"
    return
  fi
  local c0 c1 t0 t1
  c0=$(cpu_of "$pid")
  t0=$(date +%s%N)
  sleep "$seconds"
  c1=$(cpu_of "$pid")
  t1=$(date +%s%N)
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  awk -v c="$((c1 - c0))" -v hz="$ticks" -v ns="$((t1 - t0))" 'BEGIN {printf "%.1f %% of a core\n", 100 * c / hz / (ns / 1e9)}'
}

echo "display: $where; ${seconds} s measured each time"
for renderer in $renderers; do
  if [[ $renderer == software ]]; then
    export SDL_RENDER_DRIVER=software
  else
    unset SDL_RENDER_DRIVER
  fi
  echo "renderer: $renderer"
  echo "  bare SDL loop (clear and present, 60 Hz cap):         $(measure "$moving_settle" "$work/bare")"
  rm -rf "$work/data"
  echo "  the game, a still lobby, ornaments moving (${moving_settle} s in): $(measure "$moving_settle" "$bin" --data-dir "$work/data" --seed 7)"
  rm -rf "$work/data"
  echo "  the game, a still lobby at rest (${rest_settle} s in):         $(measure "$rest_settle" "$bin" --data-dir "$work/data" --seed 7)"
done
