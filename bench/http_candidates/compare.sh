#!/usr/bin/env bash
# Compares two HTTP server libraries of Debian 12 on one trivial endpoint with wrk: requests a
# second and latency percentiles, keep-alive, on loopback. Needs wrk and libmicrohttpd-dev (not
# build dependencies of the project: install them for this run only).
# usage: bench/http_candidates/compare.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")"
seconds="${1:-10}"
out="$(mktemp -d)"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$out"' EXIT
g++ -O2 -std=c++20 httplib_hello.cpp -o "$out/httplib_hello" $(pkg-config --cflags --libs cpp-httplib) -pthread
gcc -O2 mhd_hello.c -o "$out/mhd_hello" $(pkg-config --cflags --libs libmicrohttpd)
threads=8
"$out/httplib_hello" 18080 64 & pids+=($!)
"$out/mhd_hello" 18081 "$threads" & pids+=($!)
sleep 0.5
for conns in ${CONNS:-8 64 256}; do
  for lib in httplib:18080 microhttpd:18081; do
    name="${lib%%:*}"; port="${lib##*:}"
    echo "== $name, $conns connections, 4 wrk threads, ${seconds}s"
    wrk -t4 -c"$conns" -d"${seconds}s" --latency "http://127.0.0.1:$port/v1/health" |
      grep -E 'Requests/sec|^ +(50|90|99)%'
  done
done
