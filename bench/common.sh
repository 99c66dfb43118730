# Shared by the side-by-side benchmark scripts (sourced, not run).
# Gives $dir, a scratch directory removed at exit together with the
# background server started by start_server, and the helpers below.

dir=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT

# start_server VAR LOG SED-EXPRESSION COMMAND...: starts COMMAND in the
# background with its output in LOG and sets VAR to what SED-EXPRESSION
# picks from the log once the server has announced itself (its address).
start_server() {
  local var=$1 log=$2 pick=$3 found=
  shift 3
  "$@" >"$log" 2>&1 &
  server=$!
  for _ in $(seq 50); do
    found=$(sed -n "$pick" "$log")
    [ -n "$found" ] && break
    sleep 0.1
  done
  [ -n "$found" ] || { echo "the local server did not start: $*" >&2; exit 1; }
  printf -v "$var" '%s' "$found"
}

# The median of the numbers on standard input, one per line.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
