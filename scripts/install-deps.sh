#!/usr/bin/env bash
# Installs what the build, the tests, the Debian package's build and the game use on Debian 12,
# and nothing more.
# Safe to run again: packages already present are skipped.
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libfontconfig-dev libx11-dev xvfb
  nlohmann-json3-dev libcurl4-openssl-dev libstb-dev libsqlite3-dev libdbus-1-dev dbus-daemon
  googletest libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  fonts-dejavu-core fonts-ipafont-gothic xdg-utils python3 time tzdata gettext
  desktop-file-utils appstream man-db
  clang libclang-rt-14-dev
  librsvg2-dev
  debhelper dpkg-dev lintian fakeroot
  libmicrohttpd-dev libpq-dev libssl-dev postgresql openssl systemd
)
# Recommended, never required: the desktop's SVG card decks, offered as themes when installed.
# Without them (or where no package list has them) the game offers its built-in decks only.
RECOMMENDED=(kdegames-card-data-kf5)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

recommended=()
for p in "${RECOMMENDED[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    recommended+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ] && [ ${#recommended[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "install-deps: installing ${missing[*]} ${recommended[*]}"
# Without the package lists (offline, say) only a missing requirement is a failure.
if ! $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q; then
  if [ ${#missing[@]} -gt 0 ]; then
    echo "install-deps: cannot read the package lists; missing: ${missing[*]}" >&2
    exit 1
  fi
  echo "install-deps: cannot read the package lists; skipping the recommended ${recommended[*]}"
  exit 0
fi
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
for p in "${recommended[@]}"; do
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$p" ||
    echo "install-deps: $p (recommended) is not available; only the built-in card decks are offered"
done
