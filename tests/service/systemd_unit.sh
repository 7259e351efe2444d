#!/usr/bin/env bash
# systemd-analyze verify on the service's unit, its ExecStart pointed at the program just built.
# usage: systemd_unit.sh UNIT_FILE PROGRAM; exits 77 (skipped) without systemd-analyze.
set -euo pipefail
unit="$1"
program="$(realpath "$2")"
command -v systemd-analyze >/dev/null || { echo "no systemd-analyze: skipped"; exit 77; }
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
sed "s|/usr/bin/tarnwick-service|$program|" "$unit" >"$dir/tarnwick-service.service"
grep -q '^DynamicUser=yes$' "$dir/tarnwick-service.service"
grep -q '^ProtectSystem=strict$' "$dir/tarnwick-service.service"
grep -q '^StateDirectory=tarnwick-service$' "$dir/tarnwick-service.service"
out="$(SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no "$dir/tarnwick-service.service" 2>&1)" || { echo "$out"; exit 1; }
# verify prints complaints it does not fail on; none may be about this unit.
if echo "$out" | grep -q 'tarnwick-service.service'; then echo "$out"; exit 1; fi
echo "systemd unit: ok"
