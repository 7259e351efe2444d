#!/usr/bin/env bash
# Draws the desktop's icons, the window's own icon art at each size a desktop asks for, into
# data/icons/hicolor. They are kept in the repository so that neither the build nor the install
# runs the program; run this after changing the art and commit what it draws. With --check it
# draws into a throwaway folder and fails if the kept icons differ from what the program draws.
# usage: scripts/draw-icons.sh [--check] BINARY
set -euo pipefail
check=0
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
[ $# -eq 1 ] || { echo "usage: $0 [--check] BINARY" >&2; exit 2; }
binary="$1"
kept="$(cd "$(dirname "$0")/.." && pwd)/data/icons"
out="$kept"
if [ "$check" -eq 1 ]; then
  out="$(mktemp -d)"
  trap 'rm -rf "$out"' EXIT
fi
id=org.tarnwick.Tarnwick
for size in 16 24 32 48 64 128 256; do
  mkdir -p "$out/hicolor/${size}x${size}/apps"
  # Sanitizer builds draw them too: their leak report would be the fonts', not the icon's.
  ASAN_OPTIONS=detect_leaks=0 "$binary" --write-icon "$size" "$out/hicolor/${size}x${size}/apps/$id.png"
done
if [ "$check" -eq 1 ]; then
  diff -r "$kept" "$out" || {
    echo "the icons in data/icons are not what $binary draws: run scripts/draw-icons.sh $binary and commit them" >&2
    exit 1
  }
  echo "icons: ok"
fi
