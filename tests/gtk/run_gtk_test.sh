#!/usr/bin/env bash
# Runs the desktop program under Xvfb with a script of steps for its test
# channel, in a home of its own on a private session bus, against the
# courier sandbox on loopback.
#
#   run_gtk_test.sh PROGRAM SCRIPT WORKDIR
#
# Environment (all optional):
#   TV_SEED        FILE=PLACE ...: files put into the home before the start
#                  (PLACE relative to the home, e.g. data/tarvolin/Danhao.edb)
#   TV_EXPECT      PLACE=FILE ...: files that must be byte for byte FILE after the end
#   TV_ABSENT      PLACE ...: files that must not exist after the end
#   TV_SLOW_SITE   a program to run as the site instead of the sandbox; it
#                  prints its port on its first line
#   TV_TRAY_HOST   a program that plays the tray host on the session bus
#   TARVOLIN_TEST_SHOTS  where screenshots go (default: WORKDIR)
#
# Fails unless the channel's log ends in PASS, the program exits with 0 and
# the files are as expected. Leaves WORKDIR/log, WORKDIR/output, WORKDIR/home.
set -uo pipefail

if [ "${1:-}" = --inner ]; then
  # Inside Xvfb and the private bus.
  shift
  if [ -n "${TV_TRAY_HOST:-}" ]; then
    "$TV_TRAY_HOST" > "$WORK/tray-host" 2>&1 &
    for _ in $(seq 100); do grep -q owned "$WORK/tray-host" 2>/dev/null && break; sleep 0.05; done
  fi
  "$@"
  rc=$?
  [ -n "${TV_TRAY_HOST:-}" ] && kill %1 2>/dev/null
  exit $rc
fi

program=$1 script=$2 work=$3
rm -rf "$work"
home=$work/home
mkdir -p "$home/data" "$home/config" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
for pair in ${TV_SEED:-}; do
  mkdir -p "$(dirname "$home/${pair#*=}")"
  cp "${pair%%=*}" "$home/${pair#*=}"
done

export WORK=$work HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
  XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/runtime
export TARVOLIN_TEST_SCRIPT=$script TARVOLIN_TEST_LOG=$work/log
export TARVOLIN_TEST_SHOTS=${TARVOLIN_TEST_SHOTS:-$work}
export WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1 GDK_BACKEND=x11 LANG=C.UTF-8
unset TARVOLIN_SITES
: > "$work/log"

args=(--sandbox)
site_pid=
if [ -n "${TV_SLOW_SITE:-}" ]; then
  coproc SITE { exec "$TV_SLOW_SITE"; }
  site_pid=$SITE_PID
  read -r port <&"${SITE[0]}"
  args=(--sites "127.0.0.1:$port")
fi

# xvfb-run -a picks a free display; dbus-run-session gives a private bus
# that ends with the program.
timeout -k 5 120 xvfb-run -a -s "-screen 0 1280x800x24" \
  dbus-run-session -- "$0" --inner "$program" "${args[@]}" > "$work/output" 2>&1
rc=$?
[ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null
cat "$work/log"

fail=0
if ! grep -qx PASS "$work/log"; then echo "FAIL: the script did not pass"; fail=1; fi
if [ "$rc" -ne 0 ]; then echo "FAIL: exit code $rc"; fail=1; fi
for pair in ${TV_EXPECT:-}; do
  if ! cmp "$home/${pair%%=*}" "${pair#*=}"; then echo "FAIL: ${pair%%=*} differs from ${pair#*=}"; fail=1; fi
done
for place in ${TV_ABSENT:-}; do
  if [ -e "$home/$place" ]; then echo "FAIL: $place is still there"; fail=1; fi
done
if [ $fail -ne 0 ]; then
  echo "--- program output ---"; tail -30 "$work/output"
fi
exit $fail
