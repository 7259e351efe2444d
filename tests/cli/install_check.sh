#!/usr/bin/env bash
# Installs a build into a throwaway prefix and checks what a desktop needs is there and valid:
# the program, the desktop entry, AppStream metainfo, hicolor icons drawn by the program,
# the manual and the licence.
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
[ -x "$prefix/bin/tarnwick" ] || bad "no bin/tarnwick"
"$prefix/bin/tarnwick" --version | grep -q '^tarnwick ' || bad "the installed program does not run"
desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -f "$desktop" ] || bad "no desktop entry"
[ -f "$metainfo" ] || bad "no metainfo"
[ -f "$prefix/share/man/man6/tarnwick.6" ] || bad "no manual page"
[ -f "$prefix/share/doc/tarnwick/LICENSE" ] || bad "no licence"
[ -x "$prefix/bin/tarnwick-service" ] || bad "no bin/tarnwick-service"
"$prefix/bin/tarnwick-service" --version | grep -q '^tarnwick-service ' || bad "the installed service does not run"
[ -f "$prefix/share/man/man8/tarnwick-service.8" ] || bad "no service manual page"
[ -f "$prefix/share/doc/tarnwick/service-api.md" ] || bad "no service API page"
unit="$prefix/lib/systemd/system/tarnwick-service.service"
[ -f "$unit" ] || bad "no systemd unit"
grep -q "^ExecStart=$prefix/bin/tarnwick-service " "$unit" || bad "the unit does not start the installed service"
grep -q '^StartupWMClass=tarnwick$' "$desktop" || bad "the desktop entry does not name the window class"
grep -q "^Icon=$id$" "$desktop" || bad "the desktop entry does not name the icon"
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
if command -v man >/dev/null; then
  for page in man6/tarnwick.6 man8/tarnwick-service.8; do
    warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' man --warnings -l "$prefix/share/man/$page" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || bad "the manual page $page has warnings: $warnings"
  done
fi
[ "$fail" -eq 0 ] && echo "install: ok"
exit "$fail"
