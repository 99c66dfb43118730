#!/usr/bin/env bash
# WebRequest's 512-byte reading loop (event pump before every piece) against
# `curl -o /dev/null`: both fetch the same 50 MB answer from a local server
# on loopback, several runs each, taking turns. Prints each side's median throughput and
# the ratio; the goal is a ratio of at least 0.5.
#
#   bench/webrequest_bench.sh [runs]     (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

cmake --preset linux-release >/dev/null
cmake --build --preset linux-release --target webrequest_bench_driver >/dev/null
driver=build/linux-release/bench/webrequest_bench_driver

. bench/common.sh

# No zero byte in the answer: WebRequest's text ends at the first one.
head -c $((50 * 1024 * 1024)) /dev/zero | tr '\0' 'x' >"$dir/answer.bin"
start_server port "$dir/server.log" 's/.* port \([0-9]*\) .*/\1/p' \
  python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$dir"
url="http://127.0.0.1:$port/answer.bin"


# Interleaved, so a busy machine slows both sides alike.
: >"$dir/curl.txt"
: >"$dir/ours.txt"
for _ in $(seq "$runs"); do
  curl -s -o /dev/null -w '%{speed_download}\n' "$url" | awk '{ printf "%.1f\n", $1 / 1e6 }' >>"$dir/curl.txt"
  "$driver" "$url" 1 >>"$dir/ours.txt"
done
curl_mbs=$(median <"$dir/curl.txt")
ours_mbs=$(median <"$dir/ours.txt")

echo "answer: 50 MiB over loopback, $runs runs each, median"
echo "curl -o /dev/null:  $curl_mbs MB/s"
echo "WebRequest:         $ours_mbs MB/s"
awk -v o="$ours_mbs" -v c="$curl_mbs" 'BEGIN { printf "ratio:              %.2f (goal >= 0.5)\n", o / c }'
