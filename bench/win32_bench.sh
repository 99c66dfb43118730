#!/usr/bin/env bash
# The Windows programs under Wine, side by side with references:
#  - tarvolin.exe's size against the goal of 2 MB;
#  - tarvolin.exe from start to its first idle message loop (its test
#    channel's first timer tick, which logs the window's state) against a
#    minimal Win32 window program built the same way (which makes a file at
#    its first tick), both in one Wine prefix with a warm Wine server, under
#    Xvfb. Both then close; their ends are not timed, as Wine without a
#    window manager may wait up to 2 s for one when a shown window goes;
#  - a query of all 24 couriers by tarvolin-cli.exe under Wine against the
#    native tarvolin-cli, against one standalone sandbox on loopback.
# Prints the medians and ratios. Needs the win32-release build and the
# native command line and sandbox (linux-release if built, else linux-debug).
#
#   bench/win32_bench.sh [runs]     (default 9)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
if [ -z "${TV_UNDER_XVFB:-}" ]; then
  TV_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

cmake --preset win32-release >/dev/null
cmake --build --preset win32-release --target tarvolin >/dev/null
win=build/win32-release
native=build/linux-release
[ -x "$native/src/cli/tarvolin-cli" ] || native=build/linux-debug
[ -x "$native/src/cli/tarvolin-cli" ] || { echo "build linux-debug or linux-release first" >&2; exit 1; }

. bench/common.sh
export WINEPREFIX=$PWD/$win/.wineprefix
i686-w64-mingw32-gcc -Os -static -s -mwindows bench/minimal_window.c -o "$dir/minimal.exe"
cp "$win/src/win32/tarvolin.exe" "$dir/tarvolin.exe"
# The command line's Windows build is measured when there is one.
wcli_exe=
[ -f "$win/src/cli/tarvolin-cli.exe" ] && cp "$win/src/cli/tarvolin-cli.exe" "$dir/tarvolin-cli.exe" && wcli_exe=$dir/tarvolin-cli.exe
start_server hostport "$dir/sandbox.log" 's/^listening on \(.*\)$/\1/p' "$native/sandbox/tarvolin-sandbox"
# Each program runs alone, without the parent that keeps its exit status.
wine_run() { TV_WINE_KEEP_EXIT=0 scripts/wine-run "$@"; }
ms() { date +%s%N; }
printf 'log-window\nclose\n' >"$dir/close.steps"
export TARVOLIN_TEST_SCRIPT="Z:$dir/close.steps" TARVOLIN_TEST_LOG="Z:$dir/close.log"
wine_run "$dir/minimal.exe"  # makes the prefix if need be, warms the Wine server
# tarvolin.exe runs in a Wine virtual desktop of its own (scripts/wine-run
# sets that up in the prefix, so its window has a frame and a tray under a
# bare X server); the reference gets the same, so both pay for starting one.
WINEDEBUG=-all wine reg add 'HKCU\Software\Wine\AppDefaults\minimal.exe\Explorer' /v Desktop /d Tarvolin /f \
  </dev/null >/dev/null 2>&1
wine_run "$dir/tarvolin.exe" --sites "$hostport"

: >"$dir/min.txt"; : >"$dir/app.txt"; : >"$dir/wcli.txt"; : >"$dir/ncli.txt"
# (scripts/wine-run keeps Wine's own TMPDIR: one warm server for all runs.)
export XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR= TMPDIR="$dir" \
  XDG_CACHE_HOME="$dir/cache"
# The waits below start no process: a process started every few
# milliseconds would take the CPU from the program being timed. A read with
# a time limit from a pipe nobody writes to is the pause.
mkfifo "$dir/nap"
exec 7<>"$dir/nap"
nap() { read -r -t 0.002 -u 7 || true; }
# has_line FILE PREFIX: FILE has a line starting with PREFIX.
has_line() {
  local line
  [ -s "$1" ] || return 1
  while IFS= read -r line; do [[ $line == "$2"* ]] && return 0; done <"$1"
  return 1
}
# until_idle TEST COMMAND...: microseconds from starting COMMAND until the
# shell test TEST holds (its first idle); then waits for COMMAND to end.
until_idle() {
  local test=$1 t0 t1 pid
  shift
  t0=$(ms)
  "$@" &
  pid=$!
  until eval "$test"; do
    kill -0 "$pid" 2>/dev/null || eval "$test" || { echo "no idle: $*" >&2; exit 1; }
    nap
  done
  t1=$(ms)
  wait "$pid"
  echo $(( (t1 - t0) / 1000 ))
}
for _ in $(seq "$runs"); do
  rm -f "$dir/idle"
  until_idle '[ -e "$dir/idle" ]' wine_run "$dir/minimal.exe" "Z:$dir/idle" >>"$dir/min.txt"
  rm -f "$dir/close.log"
  until_idle 'has_line "$dir/close.log" "window visible"' wine_run "$dir/tarvolin.exe" --sites "$hostport" \
    >>"$dir/app.txt"
  [ -n "$wcli_exe" ] || continue
  t0=$(ms); wine_run "$wcli_exe" --sites "$hostport" query --all --code 0000 1234567890 >/dev/null 2>&1; t1=$(ms)
  echo $(( (t1 - t0) / 1000 )) >>"$dir/wcli.txt"
  t0=$(ms); "$native/src/cli/tarvolin-cli" --sites "$hostport" query --all --code 0000 1234567890 >/dev/null 2>&1; t1=$(ms)
  echo $(( (t1 - t0) / 1000 )) >>"$dir/ncli.txt"
done

size=$(stat -c %s "$win/src/win32/tarvolin.exe")
min=$(median <"$dir/min.txt"); app=$(median <"$dir/app.txt")
wcli=0; ncli=0
[ -n "$wcli_exe" ] && { wcli=$(median <"$dir/wcli.txt"); ncli=$(median <"$dir/ncli.txt"); }
awk -v size="$size" -v min="$min" -v app="$app" -v wcli="$wcli" -v ncli="$ncli" -v native="$native" 'BEGIN {
  printf "tarvolin.exe size           %9d bytes  = %.2f of the 2 MB goal\n", size, size / 2097152
  printf "start to first idle         minimal %6.0f ms  tarvolin.exe %6.0f ms  ratio %.2fx (goal <= 1.5x)\n", min / 1000, app / 1000, app / min
  if (ncli > 0) printf "24-courier query            native  %6.0f ms  under Wine   %6.0f ms  ratio %.2fx (native: %s)\n", ncli / 1000, wcli / 1000, wcli / ncli, native
}'
