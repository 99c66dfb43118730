#!/usr/bin/env bash
# The Windows programs under Wine, side by side with references:
#  - tarvolin.exe's size against the goal of 2 MB;
#  - tarvolin.exe from start to its first idle message loop (one timer tick,
#    then it closes) against a minimal Win32 window program built the same
#    way, both in one Wine prefix with a warm Wine server, under Xvfb;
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
wine_run() { scripts/wine-run "$@"; }
ms() { date +%s%N; }
printf 'close\n' >"$dir/close.steps"
export TARVOLIN_TEST_SCRIPT="Z:$dir/close.steps" TARVOLIN_TEST_LOG="Z:$dir/close.log"
wine_run "$dir/minimal.exe"  # warm the Wine server and the desktop
wine_run "$dir/tarvolin.exe" --sites "$hostport"

: >"$dir/min.txt"; : >"$dir/app.txt"; : >"$dir/wcli.txt"; : >"$dir/ncli.txt"
export XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR= TMPDIR="$dir" \
  XDG_CACHE_HOME="$dir/cache"
for _ in $(seq "$runs"); do
  t0=$(ms); wine_run "$dir/minimal.exe"; t1=$(ms)
  echo $(( (t1 - t0) / 1000 )) >>"$dir/min.txt"
  t0=$(ms); wine_run "$dir/tarvolin.exe" --sites "$hostport"; t1=$(ms)
  echo $(( (t1 - t0) / 1000 )) >>"$dir/app.txt"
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
