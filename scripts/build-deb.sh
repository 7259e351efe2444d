#!/usr/bin/env bash
# Builds the Debian package from a copy of the tree (the checkout's own files, nothing built or
# ignored), as a distribution would but with nocheck: the game alone, in parallel. Then lintian
# must find no error and no warning, the package must hold what a desktop needs, and the build
# folder's install must pass tests/cli/install_check.sh with the program in games/. The
# packages are left in OUT_DIR (default build/deb); nothing else is written into the checkout.
# usage: scripts/build-deb.sh [OUT_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/deb}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# dpkg-buildpackage writes beside the source folder: both live in the throwaway folder.
src="$work/tarnwick"
mkdir "$src"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf -) | tar -xf - -C "$src"
else
  (cd "$root" && tar --exclude=./build -cf - .) | tar -xf - -C "$src"
fi

jobs="$(nproc)"
TIMEFORMAT="deb: dpkg-buildpackage took %R s, %U s user + %S s system"
if ! time (cd "$src" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs" \
  dpkg-buildpackage -us -uc -b -Pnocheck >"$work/build.log" 2>&1); then
  tail -n 60 "$work/build.log"
  echo "FAIL: dpkg-buildpackage"
  exit 1
fi
changes="$(ls "$work"/tarnwick_*.changes)"
deb="$(ls "$work"/tarnwick_*_*.deb)"

echo "deb: lintian $(basename "$changes")"
lintian --fail-on error,warning --display-info "$changes" || bad "lintian reports errors or warnings"

# What the package holds and says.
unpacked="$work/unpacked"
dpkg-deb -x "$deb" "$unpacked"
for f in usr/games/tarnwick usr/share/man/man6/tarnwick.6.gz usr/share/doc/tarnwick/copyright \
  usr/share/doc/tarnwick/changelog.gz usr/share/applications/org.tarnwick.Tarnwick.desktop \
  usr/share/metainfo/org.tarnwick.Tarnwick.metainfo.xml \
  usr/share/icons/hicolor/256x256/apps/org.tarnwick.Tarnwick.png \
  usr/lib/systemd/user/tarnwick-notify.timer usr/lib/systemd/user/tarnwick-notify.service; do
  [ -e "$unpacked/$f" ] || bad "the package has no /$f"
done
grep -qx 'Exec=/usr/games/tarnwick' "$unpacked/usr/share/applications/org.tarnwick.Tarnwick.desktop" ||
  bad "the desktop entry does not start /usr/games/tarnwick"
grep -qx 'ExecStart=/usr/games/tarnwick notify' "$unpacked/usr/lib/systemd/user/tarnwick-notify.service" ||
  bad "the reminders' service does not run /usr/games/tarnwick notify"
depends="$(dpkg-deb -f "$deb" Depends)"
recommends="$(dpkg-deb -f "$deb" Recommends)"
grep -q 'fonts-dejavu-core' <<<"$depends" || bad "Depends lacks fonts-dejavu-core: $depends"
for p in librsvg2-2 kdegames-card-data-kf5; do
  grep -q "$p" <<<"$recommends" || bad "Recommends lacks $p: $recommends"
done
# The player enables the timer; the package must not do it for every user (it only keeps a
# player's own choice across upgrades, which deb-systemd-helper's debian-installed guards).
dpkg-deb -e "$deb" "$work/control"
if grep -qs 'deb-systemd-helper --user enable' "$work/control/postinst" &&
  ! grep -qs 'deb-systemd-helper --user debian-installed' "$work/control/postinst"; then
  bad "the package enables the reminders' timer for every user"
fi

bash "$root/tests/cli/install_check.sh" "$(ls -d "$src"/obj-*)" || bad "the package's build does not install as it should"

mkdir -p "$out"
cp "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$out"/
echo "deb: $(cd "$out" && ls ./*.deb | tr '\n' ' ')in $out"
[ "$fail" -eq 0 ] && echo "deb: ok"
exit "$fail"
