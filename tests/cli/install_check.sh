#!/usr/bin/env bash
# Installs a build into a throwaway prefix and checks what a desktop needs is there and valid:
# the program (in the build's CMAKE_INSTALL_BINDIR: bin, or games for a distribution), the
# desktop entry and the reminders' user timer and service naming it, AppStream metainfo, the
# hicolor icons, the manual and the licence.
# usage: tests/cli/install_check.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"
id=org.tarnwick.Tarnwick
bindir="$(sed -n 's/^CMAKE_INSTALL_BINDIR:[A-Z]*=//p' "$build/CMakeCache.txt")"
program="$prefix/${bindir:-bin}/tarnwick"
[ -x "$program" ] || bad "no ${bindir:-bin}/tarnwick"
grep -q '^tarnwick ' <<<"$("$program" --version)" || bad "the installed program does not run"
desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -f "$desktop" ] || bad "no desktop entry"
[ -f "$metainfo" ] || bad "no metainfo"
[ -f "$prefix/share/man/man6/tarnwick.6" ] || bad "no manual page"
for lang in de es fr ja; do
  [ -f "$prefix/share/locale/$lang/LC_MESSAGES/tarnwick.mo" ] || bad "no $lang translation"
done
# The installed program finds its translations under its own prefix.
shown="$(printf 'wait 3\ndump\nquit\n' | env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=de_DE.UTF-8 "$program" automate --data-dir "$prefix/data" 2>/dev/null)"
grep -q '"Jetzt spielen"' <<<"$shown" || bad "the installed program shows no German"
[ -f "$prefix/share/doc/tarnwick/LICENSE" ] || bad "no licence"
# The games service, where the build made it (a distribution's game package leaves it out).
if grep -q '^TARNWICK_BUILD_SERVICE:BOOL=ON' "$build/CMakeCache.txt"; then
  service="$prefix/${bindir:-bin}/tarnwick-service"
  [ -x "$service" ] || bad "no ${bindir:-bin}/tarnwick-service"
  grep -q '^tarnwick-service ' <<<"$("$service" --version)" || bad "the installed service does not run"
  [ -f "$prefix/share/man/man8/tarnwick-service.8" ] || bad "no service manual page"
  [ -f "$prefix/share/doc/tarnwick/service-api.md" ] || bad "no service API page"
  unit="$prefix/lib/systemd/system/tarnwick-service.service"
  [ -f "$unit" ] || bad "no systemd unit"
  grep -q "^ExecStart=$service " "$unit" || bad "the unit does not start the installed service"
fi
grep -q '^StartupWMClass=tarnwick$' "$desktop" || bad "the desktop entry does not name the window class"
grep -q "^Icon=$id$" "$desktop" || bad "the desktop entry does not name the icon"
grep -qxF "Exec=$program" "$desktop" || bad "the desktop entry does not start $program: $(grep '^Exec=' "$desktop")"
grep -q 'content_attribute id="money-gambling"' "$metainfo" || bad "the metainfo does not declare the chip stakes"

# Every icon is a PNG of its folder's size.
for size in 16 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$icon" ] || { bad "no ${size}x${size} icon"; continue; }
  python3 - "$icon" "$size" <<'PY' || bad "$icon is not a ${size}x${size} PNG"
import struct, sys
data = open(sys.argv[1], "rb").read()
size = int(sys.argv[2])
assert data[:8] == b"\x89PNG\r\n\x1a\n"
w, h = struct.unpack(">II", data[16:24])
assert (w, h) == (size, size), (w, h)
PY
done

desktop-file-validate "$desktop" || bad "desktop-file-validate refuses the desktop entry"
appstreamcli validate --no-net "$metainfo" >/dev/null || {
  appstreamcli validate --no-net "$metainfo"
  bad "appstreamcli refuses the metainfo"
}
appstreamcli validate "$metainfo" >/dev/null || {
  appstreamcli validate "$metainfo"
  bad "appstreamcli refuses the metainfo when it may use the network"
}

# The reminders' user timer starts the service, which runs the installed program's notify.
units="$prefix/lib/systemd/user"
service="$units/tarnwick-notify.service"
timer="$units/tarnwick-notify.timer"
[ -f "$service" ] && [ -f "$timer" ] || bad "no tarnwick-notify.service and .timer in lib/systemd/user"
grep -qxF "ExecStart=$program notify" "$service" || bad "the service does not run $program notify"
if command -v systemd-analyze >/dev/null; then
  # A user manager of its own (verify refuses without a runtime folder), and the manual page
  # the units name found where it was installed. A setting it ignores is only a line naming
  # the unit, with status 0.
  runtime="$(mktemp -d)"
  if ! out="$(XDG_RUNTIME_DIR="$runtime" MANPATH="$prefix/share/man" systemd-analyze --user verify "$timer" "$service" 2>&1)" ||
    grep -q tarnwick-notify <<<"$out"; then
    bad "systemd-analyze verify refuses the timer or the service: $out"
  fi
  rm -rf "$runtime"
else
  echo "install: no systemd-analyze here; the timer and the service are not verified"
fi

if command -v man >/dev/null; then
  pages=(man6/tarnwick.6)
  [ -f "$prefix/share/man/man8/tarnwick-service.8" ] && pages+=(man8/tarnwick-service.8)
  for page in "${pages[@]}"; do
    warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' man --warnings -l "$prefix/share/man/$page" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || bad "the manual page $page has warnings: $warnings"
  done
fi
[ "$fail" -eq 0 ] && echo "install: ok"
exit "$fail"
