#!/usr/bin/env bash
# tarvolin.exe under Wine and Xvfb, driven through its test channel
# (TARVOLIN_TEST_SCRIPT / TARVOLIN_TEST_LOG) against the native courier
# sandbox on loopback, and against a slow local server for closing during a
# transfer. Saves a screenshot of the main window as <build>/tarvolin-wine.png.
#   gui_wine_test.sh TARVOLIN_EXE SANDBOX_PROGRAM NATIVE_CLI BUILD_DIR
set -euo pipefail
exe=$1 sandbox=$2 cli=$3 build=$4
if [ ! -x "$sandbox" ] || [ ! -x "$cli" ]; then
  echo "no native sandbox or command line: build the linux-debug preset first" >&2
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
# One X server for every run.
if [ -z "${TV_UNDER_XVFB:-}" ]; then
  TV_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
export WINEPREFIX=${WINEPREFIX:-$build/.wineprefix}
work=$(mktemp -d)
server_pids=()
# The program's virtual desktop belongs to this X server: none may be left
# from an X server gone, nor stay behind this one (-w: until it has gone, so
# the next Wine program starts a server of its own, not on this X server).
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
cleanup() {
  for p in "${server_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_log() {  # expect_log LOGFILE TEXT
  grep -qF -- "$2" "$1" || fail "log $(basename "$1") lacks: $2"
}
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

port=$(free_port)
"$sandbox" --port "$port" >"$work/sandbox.log" 2>&1 &
server_pids+=($!)
for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break; sleep 0.1; done

# run NAME [--sites HOST:PORT] [HOOK]: plays $work/NAME.steps with a fresh copy
# of the program (its own Danhao.edb); HOOK runs beside it (it sees the log).
run() {
  local name=$1 sites=$2 hook=${3:-}
  mkdir -p "$work/$name"
  cp "$exe" "$work/$name/tarvolin.exe"
  : >"$work/$name.log"
  TARVOLIN_TEST_SCRIPT="Z:$work/$name.steps" TARVOLIN_TEST_LOG="Z:$work/$name.log" \
    timeout 120 "$here/../../scripts/wine-run" "$work/$name/tarvolin.exe" --sites "$sites" >/dev/null 2>&1 &
  local app=$!
  if [ -n "$hook" ]; then "$hook" "$work/$name.log"; fi
  local status=0
  wait "$app" || status=$?
  echo "$status" >"$work/$name.status"
}
wait_for() {  # wait_for LOGFILE TEXT: up to 60 s
  for _ in $(seq 600); do grep -qF -- "$2" "$1" && return 0; sleep 0.1; done
  return 1
}
# A Windows path of the program as a path here.
host_path() {
  python3 - "$1" "$WINEPREFIX" <<'PY'
import sys
p, prefix = sys.argv[1].replace("\\", "/"), sys.argv[2]
print(p[2:] if p[:2].upper() == "Z:" else prefix + "/drive_c" + p[2:])
PY
}

# --- Start-up: "e123" typed gives E123 and EMS alone; the courier list's
# box ticks on a click and on the space bar, its name only makes the item
# current; the code image; the screenshot. ---
cat >"$work/start.steps" <<'STEPS'
wait 300
type e123
log-numbers
log-ticks
courier-click 1 box
courier-click 4 name
log-ticks
courier-space
courier-click 15 box
courier-click 15 box
log-ticks
click refresh
log shot
wait 3000
close
STEPS
rm -f "$build/tarvolin-wine.png"
shot() {
  wait_for "$1" "shot" || return 0
  sleep 0.5
  import -window root "$build/tarvolin-wine.png" 2>/dev/null || echo "no screenshot" >&2
}
run start "127.0.0.1:$port" shot
expect_log "$work/start.log" "navigate http://127.0.0.1:$port/updata/welcome.txt"
expect_log "$work/start.log" "numbers E123"
expect_log "$work/start.log" "ticked 15; current 15"
expect_log "$work/start.log" "ticked 1 15; current 4"
expect_log "$work/start.log" "ticked 1 4 15; current 15"
# 刷新验证码 with EMS ticked: the sandbox's PNG code image is decoded and shown.
expect_log "$work/start.log" "code picture shown"
expect_log "$work/start.log" "exit 0"
[ "$(cat "$work/start.status")" = 0 ] || fail "start: exit status $(cat "$work/start.status")"
[ -s "$build/tarvolin-wine.png" ] || fail "no screenshot"

# --- A 天天 query writes the page the command line writes, and the viewer goes there;
#     the print menu sends 27, 2003, 2004 down to the document window. ---
cat >"$work/query.steps" <<'STEPS'
wait 200
type 1001
tick 1
click query
log query done
wait 2000
menu 1111
menu 1112
menu 1113
close
STEPS
keep_page() {
  wait_for "$1" "query done" || return 0
  local page
  page=$(grep -a '^navigate .*temp.htm' "$1" | tail -1 | cut -d' ' -f2-)
  [ -n "$page" ] && cp "$(host_path "$page")" "$work/query-page.htm" 2>/dev/null || true
  host_path "$page" >"$work/query-page.path"
}
run query "127.0.0.1:$port" keep_page
expect_log "$work/query.log" "viewer command 27"
expect_log "$work/query.log" "document command 27 flag 1"
expect_log "$work/query.log" "document command 2003 flag 1"
expect_log "$work/query.log" "document command 2004 flag 1"
grep -aq '^navigate .*temp.htm$' "$work/query.log" || fail "the viewer was not sent to temp.htm"
XDG_DATA_HOME=$work/native XDG_CONFIG_HOME=$work/native XDG_RUNTIME_DIR=$work/native-run \
  bash -c 'mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR" && "$0" --sites "$1" query --courier 1 1001' \
  "$cli" "127.0.0.1:$port" >"$work/native.out" 2>&1
native_page=$(sed -n 's/^[^:]*: result page: //p' "$work/native.out" | tail -1)
cmp -s "$work/query-page.htm" "$native_page" || fail "temp.htm differs from the native program's page"
head -c 5 "$work/query-page.htm" | grep -q '<html' || fail "temp.htm is not a result page"
page_path=$(cat "$work/query-page.path" 2>/dev/null || true)
[ -n "$page_path" ] && [ ! -e "$page_path" ] || fail "temp.htm left behind after closing"

# --- The saved list: add, add, sort, edit, delete, each changing Danhao.edb. ---
cat >"$work/saved.steps" <<'STEPS'
wait 200
list-menu 1
dlg-text 2001 1234567890
dlg-combo 2002 20
dlg-text 2003 gift
dlg-click 2004
wait 300
dlg-text 2001 0987
dlg-combo 2002 16
dlg-text 2003 note
dlg-click 2004
wait 300
dlg-click 2005
log added
wait 1500
list-sort 0
log sorted
wait 1500
list-select 0
list-menu 2
dlg-text 2003 changed
dlg-click 2004
log edited
wait 1500
list-select 1
list-key-delete
log deleted
wait 1500
list-click 0
log-numbers
log-ticks
close
STEPS
keep_tables() {
  local edb=$work/saved/Danhao.edb
  for step in added sorted edited deleted; do
    wait_for "$1" "$step" || return 0
    sleep 0.3
    cp "$edb" "$work/$step.edb"
  done
}
run saved "127.0.0.1:$port" keep_tables
check_table() {  # check_table FILE EXPECTED (number|courier|remark;...)
  python3 - "$1" "$2" <<'PY' || fail "$(basename "$1"): $(python3 -c 'import sys; print(sys.argv[1])' "$2")"
import struct, sys
data = open(sys.argv[1], "rb").read()
count, = struct.unpack_from("<i", data, 16)
rows = []
for k in range(count):
    rec = data[332 + 136 * k: 332 + 136 * (k + 1)]
    field = lambda off, w: rec[off:off + w].split(b"\0")[0].decode("gbk")
    rows.append("|".join([field(4, 20), field(24, 12), field(36, 100)]))
want = [r for r in sys.argv[2].split(";") if r]
if rows != want or len(data) != 332 + 136 * count:
    print("got", rows, len(data), file=sys.stderr)
    sys.exit(1)
PY
}
check_table "$work/added.edb" "1234567890|联邦国际|gift;0987|EMS|note"
check_table "$work/sorted.edb" "0987|EMS|note;1234567890|联邦国际|gift"
check_table "$work/edited.edb" "0987|EMS|changed;1234567890|联邦国际|gift"
check_table "$work/deleted.edb" "0987|EMS|changed"
# A click on a row puts its number into the box and ticks its courier alone.
expect_log "$work/saved.log" "numbers 0987"
expect_log "$work/saved.log" "ticked 15; current 15"

# --- The dialogs at their sizes; the hidden 选择快递公司 writes set.ini. ---
cat >"$work/dialogs.steps" <<'STEPS'
wait 200
menu 1124
dlg-log
dlg-click 2205
wait 300
menu 1102
dlg-log
dlg-click 2005
wait 300
menu 1103
dlg-log
dlg-click 2100
dlg-click 2115
dlg-click 2130
wait 300
dlg-click 2131
log settings done
close
STEPS
run dialogs "127.0.0.1:$port"
expect_log "$work/dialogs.log" "dialog 关于Tarvolin 384x250 at 50,50"
expect_log "$work/dialogs.log" "dialog 添加快递单号 277x166"
expect_log "$work/dialogs.log" "dialog 选择快递公司 334x259"
expect_log "$work/dialogs.log" "message 0 信息： | 修改成功！"
expect_log "$work/dialogs.log" "settings done"
python3 - "$work/dialogs/set.ini" <<'PY' || fail "set.ini after 确定"
import sys
text = open(sys.argv[1], "rb").read().decode("gbk")
order = "中通 天天 圆通 顺丰 速尔 汇通 中铁 申通 快捷 亚风 中诚 韵达 德邦 新邦 星辰 EMS DHL TNT 飞康达 宅急送 中邮物流 广东邮政 联邦国际 联邦国内".split()
want = "[Set]\r\n" + "".join("%s=%s\r\n" % (k, "真" if k in ("中通", "EMS") else "假") for k in order)
if text != want:
    print(repr(text), file=sys.stderr)
    sys.exit(1)
PY

# --- The tray: minimising hides the window behind the tray icon, a double click brings it back. ---
cat >"$work/tray.steps" <<'STEPS'
wait 200
minimise
wait 300
log-window
tray-dblclick
wait 300
log-window
no-tray
minimise
wait 300
log-window
close
STEPS
run tray "127.0.0.1:$port"
expect_log "$work/tray.log" "tray icon added; balloon 程序已最小化到托盘里，双击托盘图标显示主界面"
expect_log "$work/tray.log" "window visible 0 iconic 1 tray 1"
expect_log "$work/tray.log" "tray icon removed; window shown"
expect_log "$work/tray.log" "window visible 1 iconic 0 tray 0"
# No notification area: the window minimises normally and stays on the taskbar.
expect_log "$work/tray.log" "minimised without tray"
expect_log "$work/tray.log" "window visible 1 iconic 1 tray 0"

# --- Closing while a courier's answer trickles in: exit 0, temp.htm gone. ---
slow=$(free_port)
python3 - "$slow" >"$work/slow.log" 2>&1 <<'PY' &
import http.server, sys, time
class Slow(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    def answer(self):
        if self.path.startswith("/webquery/"):
            self.send_response(200)
            self.send_header("Content-Length", str(40 * 512))
            self.end_headers()
            for _ in range(40):
                self.wfile.write(b"x" * 512)
                self.wfile.flush()
                time.sleep(0.1)
        else:
            self.send_response(200)
            self.send_header("Content-Length", "0")
            self.end_headers()
    do_GET = do_POST = answer
    def log_message(self, *a): pass
http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Slow).serve_forever()
PY
server_pids+=($!)
for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/$slow) 2>/dev/null && break; sleep 0.1; done
if [ -n "$page_path" ]; then mkdir -p "$(dirname "$page_path")"; echo stale >"$page_path"; fi
cat >"$work/slowclose.steps" <<'STEPS'
wait 200
type 1001
tick 1
click query
!wait 800
!log closing
!close
STEPS
run slowclose "127.0.0.1:$slow"
expect_log "$work/slowclose.log" "closing"
expect_log "$work/slowclose.log" "exit cleanup"
expect_log "$work/slowclose.log" "exit 0"
[ "$(cat "$work/slowclose.status")" = 0 ] || fail "closing during a transfer: exit status $(cat "$work/slowclose.status")"
[ -n "$page_path" ] && [ ! -e "$page_path" ] || fail "temp.htm still there after closing during a transfer"

if [ "$failures" -gt 0 ]; then
  for f in "$work"/*.log; do echo "== $f"; cat "$f"; done >&2
  exit 1
fi
echo "all Windows program checks passed"
