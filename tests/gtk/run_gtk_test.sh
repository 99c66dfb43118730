#!/usr/bin/env bash
# Runs the desktop program under Xvfb with a script of steps for its test
# channel, against the courier sandbox on loopback (or the site given in
# TARVOLIN_SITES), in a home of its own on a private session bus.
#
#   run_gtk_test.sh PROGRAM SCRIPT WORKDIR [--sites HOST:PORT]
#
# Leaves WORKDIR/log (the channel's log), WORKDIR/exit (the exit code) and
# WORKDIR/home (the XDG directories). Fails unless the log ends in PASS.
set -uo pipefail
program=$1 script=$2 work=$3
shift 3
rm -rf "$work"
mkdir -p "$work/home/data" "$work/home/config" "$work/home/cache" "$work/home/runtime"
chmod 700 "$work/home/runtime"
[ -n "${TV_SEED_DIR:-}" ] && cp -r "$TV_SEED_DIR"/. "$work/home/"

export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config \
  XDG_CACHE_HOME=$work/home/cache XDG_RUNTIME_DIR=$work/home/runtime
export TARVOLIN_TEST_SCRIPT=$script TARVOLIN_TEST_LOG=$work/log
export TARVOLIN_TEST_SHOTS=${TARVOLIN_TEST_SHOTS:-$work}
export WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1 GDK_BACKEND=x11 LANG=C.UTF-8
: > "$work/log"

args=("$@")
[ ${#args[@]} -eq 0 ] && args=(--sandbox)
# xvfb-run -a picks a free display; dbus-run-session gives a private bus
# that ends with the program.
timeout -k 5 120 xvfb-run -a -s "-screen 0 1280x800x24" \
  dbus-run-session -- "$program" "${args[@]}" > "$work/output" 2>&1
echo $? > "$work/exit"
cat "$work/log"
if ! grep -qx PASS "$work/log"; then
  echo "--- program output ---"; tail -30 "$work/output"
  exit 1
fi
