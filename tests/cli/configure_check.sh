#!/usr/bin/env bash
# How a distribution configures the game: the dist preset with -DBUILD_TESTING=OFF and the
# program in games/. Only the run-time libraries are looked for, only the game is built,
# warnings do not stop the build (whatever TARNWICK_WERROR says), and neither the build nor
# the install runs the program it built.
# usage: tests/cli/configure_check.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
build="$(mktemp -d)"
trap 'rm -rf "$build"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

TARNWICK_WERROR=ON cmake -S "$source_dir" --preset dist -B "$build" -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_BINDIR=games >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }

# Test-only packages: GoogleTest, Google Benchmark, cpp-httplib.
looked="$(grep -iE '^[^#/]*(gtest|gmock|benchmark|httplib)' "$build/CMakeCache.txt" | cut -d: -f1 | head -n 5 || true)"
[ -z "$looked" ] || bad "the game alone still looks for test-only packages: $looked"
targets="$(ninja -C "$build" -t targets all | sed -n 's/^\([^:]*\): phony$/\1/p; s/^\([^:]*\): CXX_EXECUTABLE_LINKER.*/\1/p')"
grep -qx tarnwick <<<"$targets" || bad "no tarnwick target: $targets"
others="$(grep -E '(^|/)(tarnwick_[a-z_]*tests|tarnwick_[a-z_]*bench|tarnwick_match_probe|[a-z]*_fuzz)$' <<<"$targets" || true)"
[ -z "$others" ] || bad "test, benchmark or fuzz targets are built: $others"
# Only -Werror itself: the caller's CXXFLAGS may make one warning an error (dpkg-buildflags:
# -Werror=format-security).
grep -qE -- '-Werror( |$)' "$build/build.ninja" && bad "the dist preset makes warnings errors"
# The program is never run to make something to install (it used to draw the icons).
ran="$(grep -n -- '--write-icon' "$build/build.ninja" | head -n 1 || true)"
[ -z "$ran" ] || bad "the build runs the program: $ran"
ran="$(grep -rn 'execute_process\|--write-icon\|icons/hicolor' --include=cmake_install.cmake "$build" |
  grep -v 'execute_process(COMMAND "[^"]*strip"' | grep -v 'data/icons/hicolor' || true)"
[ -z "$ran" ] || bad "the install runs a program or installs what one made: $ran"
grep -q '/games" TYPE EXECUTABLE\|games" TYPE EXECUTABLE' "$build/cmake_install.cmake" ||
  bad "the program is not installed into games/: $(grep 'TYPE EXECUTABLE' "$build/cmake_install.cmake")"
[ "$fail" -eq 0 ] && echo "configure: ok"
exit "$fail"
