#!/usr/bin/env bash
# A query of all 24 couriers through the command line against the courier
# sandbox, beside the same requests made by curl one after another,
# recorded from the program's own run: all in one curl process (the strict
# reference, the ratio the goal of 1.3x is about), and one curl process per
# request (as a script would). All run against one standalone sandbox on
# loopback, several runs each, taking turns. Prints the medians and ratios.
#
#   bench/query_all_bench.sh [runs]     (default 15)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}

cmake --preset linux-release >/dev/null
cmake --build --preset linux-release --target tarvolin-cli tarvolin-sandbox query_requests_driver >/dev/null
bin=build/linux-release

. bench/common.sh

"$bin/bench/query_requests_driver" "$dir/requests.curlrc" >"$dir/driver.txt"
start_server hostport "$dir/sandbox.log" 's/^listening on \(.*\)$/\1/p' "$bin/sandbox/tarvolin-sandbox"
sed "s/HOSTPORT/$hostport/" "$dir/requests.curlrc" >"$dir/run.curlrc"
# The same requests split into one config file each.
awk -v dir="$dir" 'BEGIN { n = 1 } /^next$/ { n++; next } { print > (dir "/one." n ".curlrc") }' "$dir/run.curlrc"

export XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR= TMPDIR="$dir" \
  XDG_CACHE_HOME="$dir/cache" XDG_STATE_HOME="$dir/state"
ms() { date +%s%N; }
: >"$dir/curl.txt"
: >"$dir/curls.txt"
: >"$dir/ours.txt"
for _ in $(seq "$runs"); do
  t0=$(ms); curl -K "$dir/run.curlrc"; t1=$(ms)
  echo $(( (t1 - t0) / 1000 )) >>"$dir/curl.txt"
  t0=$(ms); for f in "$dir"/one.*.curlrc; do curl -K "$f"; done; t1=$(ms)
  echo $(( (t1 - t0) / 1000 )) >>"$dir/curls.txt"
  t0=$(ms)
  "$bin/src/cli/tarvolin-cli" --sites "$hostport" query --all --code 0000 1234567890 >/dev/null 2>&1
  t1=$(ms)
  echo $(( (t1 - t0) / 1000 )) >>"$dir/ours.txt"
done
curl_us=$(median <"$dir/curl.txt")
curls_us=$(median <"$dir/curls.txt")
ours_us=$(median <"$dir/ours.txt")
echo "all 24 couriers, $(cat "$dir/driver.txt"), $runs runs each, median wall time"
echo "curl, the same requests in one process:     $curl_us us"
echo "curl, one process per request:              $curls_us us"
echo "tarvolin-cli query --all:                   $ours_us us"
awk -v o="$ours_us" -v c="$curl_us" -v s="$curls_us" 'BEGIN {
  printf "ratio to curl in one process:               %.2f (goal <= 1.3)\n", o / c
  printf "ratio to curl per request:                  %.2f\n", o / s }'
