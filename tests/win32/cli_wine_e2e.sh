#!/usr/bin/env bash
# The command line's end-to-end cases, all 24 couriers' queries among them,
# run with the Windows build of the program (tarvolin-cli.exe, on WinINet
# and the scripting objects) under Wine against the native courier sandbox.
# The driver is the native end-to-end test, which the linux-debug build
# makes; without it the test is skipped (77). Cases of what only the Linux
# build has skip themselves and say why.
set -euo pipefail
exe=$1
driver=$2
if [ ! -x "$driver" ]; then
  echo "no native end-to-end test at $driver: build the linux-debug preset first" >&2
  exit 77
fi
export TV_CLI_WINE=$exe
exec "$driver" "${@:3}"
