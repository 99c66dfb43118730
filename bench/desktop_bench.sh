#!/usr/bin/env bash
# The desktop program side by side with references, under one Xvfb display
# and one standalone courier sandbox on loopback, several runs each taking
# turns; prints the medians and ratios.
#
# 1. Start to the first drawn frame, start to the welcome page loaded, and
#    the peak memory of the process tree (the web view's processes
#    included) once the welcome page has loaded: tarvolin
#    (which also reads the saved list and fetches the EMS form at start)
#    beside first_frame_ref, a bare GTK window with a WebKitWebView loading
#    the same welcome page.
# 2. A query of all 24 couriers: the 查询 click in tarvolin (timed by its
#    test channel, the click returns when the query has ended; the window
#    has drawn what was typed, as when a user clicks) beside the
#    same query through tarvolin-cli (its run minus a run that queries
#    nothing, so its start-up does not count).
#
#   bench/desktop_bench.sh [runs]     (default 15)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}

cmake --preset linux-release >/dev/null
cmake --build --preset linux-release --target tarvolin tarvolin-cli tarvolin-sandbox first_frame_ref >/dev/null
bin=build/linux-release

. bench/common.sh

start_server hostport "$dir/sandbox.log" 's/^listening on \(.*\)$/\1/p' "$bin/sandbox/tarvolin-sandbox"
display=:$(( 90 + RANDOM % 100 ))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

export DISPLAY=$display WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1 GDK_BACKEND=x11
export XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache" \
  XDG_RUNTIME_DIR= TMPDIR="$dir"
ns() { date +%s%N; }

# first_frame RESULT-PREFIX COMMAND...: start time to the first frame, and the tree's peak.
first_frame() {
  local prefix=$1 t0 out
  shift
  t0=$(ns)
  out=$("$@" 2>/dev/null)
  awk -v t0="$t0" '/^first-frame-us/ { printf "%d\n", $2 - t0 / 1000 }' <<<"$out" >>"$dir/$prefix.start"
  awk -v t0="$t0" '/^page-loaded-us/ { printf "%d\n", $2 - t0 / 1000 }' <<<"$out" >>"$dir/$prefix.loaded"
  awk '/^tree-hwm-kb/ { print $2 }' <<<"$out" >>"$dir/$prefix.hwm"
}

cat >"$dir/query.steps" <<'STEPS'
auto-answer ok
tick-all
type numbers 1234567890
type code 0000
pause 300
timed click query
done
close
STEPS

for _ in $(seq "$runs"); do
  first_frame ref "$bin/bench/first_frame_ref" "http://$hostport/updata/welcome.txt"
  TARVOLIN_BENCH_FIRST_FRAME=1 first_frame ours "$bin/src/gtk/tarvolin" --sites "$hostport"

  : >"$dir/log"
  TARVOLIN_TEST_SCRIPT="$dir/query.steps" TARVOLIN_TEST_LOG="$dir/log" \
    "$bin/src/gtk/tarvolin" --sites "$hostport" >/dev/null 2>&1
  awk '/^elapsed-us/ { print $2 }' "$dir/log" >>"$dir/gui.query"

  t0=$(ns)
  "$bin/src/cli/tarvolin-cli" --sites "$hostport" query --all --code 0000 1234567890 >/dev/null 2>&1
  t1=$(ns)
  "$bin/src/cli/tarvolin-cli" --sites "$hostport" query >/dev/null 2>&1 || true
  t2=$(ns)
  echo $(( ((t1 - t0) - (t2 - t1)) / 1000 )) >>"$dir/cli.query"
done

ref_start=$(median <"$dir/ref.start"); ours_start=$(median <"$dir/ours.start")
ref_loaded=$(median <"$dir/ref.loaded"); ours_loaded=$(median <"$dir/ours.loaded")
ref_hwm=$(median <"$dir/ref.hwm"); ours_hwm=$(median <"$dir/ours.hwm")
gui_q=$(median <"$dir/gui.query"); cli_q=$(median <"$dir/cli.query")
echo "$runs runs each, medians"
echo "first frame: first_frame_ref $ref_start us, tarvolin $ours_start us"
echo "welcome page loaded: first_frame_ref $ref_loaded us, tarvolin $ours_loaded us"
echo "peak memory of the process tree: first_frame_ref $ref_hwm KiB, tarvolin $ours_hwm KiB"
echo "24-courier query: tarvolin-cli $cli_q us, tarvolin (GUI) $gui_q us"
awk -v a="$ours_start" -v b="$ref_start" -v c="$ours_hwm" -v d="$ref_hwm" -v e="$gui_q" -v f="$cli_q" \
    -v g="$ours_loaded" -v h="$ref_loaded" 'BEGIN {
  printf "start ratio:  %.2f (goal <= 1.3)\n", a / b
  printf "loaded ratio: %.2f\n", g / h
  printf "memory ratio: %.2f (goal <= 1.2)\n", c / d
  printf "query ratio:  %.2f (goal <= 1.2)\n", e / f }'
