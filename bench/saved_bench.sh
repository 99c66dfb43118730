#!/usr/bin/env bash
# Side-by-side benchmarks of the saved-number table, with ratios:
#  - Purge of 1,000,000 records, every other one deleted, against cp of the
#    same file (goal: within 3x);
#  - Purge's peak memory against the same program opening the table without
#    purging (goal: under 1 MB more; it must not grow with the table);
#  - reading 100,000 records through TableStore in batches, as the list
#    refill does, against cat of the same file.
# Each time is the best of RUNS runs (3 by default), with the file cached.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset linux-release >/dev/null
cmake --build --preset linux-release --target saved_bench >/dev/null
bench=build/linux-release/bench/saved_bench
runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }
# best_of CMD...: the shortest wall time of $runs runs, in seconds. A
# command may name $PREP, a shell snippet run before each (not timed).
best_of() {
  local best=
  for _ in $(seq "$runs"); do
    [ -n "${PREP:-}" ] && eval "$PREP"
    local t0 t1
    t0=$(now)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
    t1=$(now)
    local d=$((t1 - t0))
    if [ -z "$best" ] || [ "$d" -lt "$best" ]; then best=$d; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.4f", ns / 1e9 }'
}
max_rss_kb() {
  local out
  out=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null) || { echo "failed: $*" >&2; return 1; }
  echo "${out##*$'\n'}"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

"$bench" make "$work/big.edb" 1000000 2
cat "$work/big.edb" >/dev/null

purge=$(PREP="cp '$work/big.edb' '$work/purge.edb'" best_of "$bench" purge "$work/purge.edb")
copy=$(PREP="rm -f '$work/copy.edb'" best_of cp "$work/big.edb" "$work/copy.edb")
echo "Purge, 1,000,000 records, every other deleted: ${purge} s; cp: ${copy} s; ratio $(ratio "$purge" "$copy") (goal <= 3)"

cp "$work/big.edb" "$work/purge.edb"
with=$(max_rss_kb "$bench" purge "$work/purge.edb")
without=$(max_rss_kb "$bench" baseline "$work/big.edb")
"$bench" make "$work/small.edb" 10000 2
small=$(max_rss_kb "$bench" purge "$work/small.edb")
echo "Purge peak memory: ${with} KB (10,000 records: ${small} KB); open only: ${without} KB; difference $((with - without)) KB (goal < 1024)"

"$bench" make "$work/list.edb" 100000 0
cat "$work/list.edb" >/dev/null
refill=$(best_of "$bench" refill "$work/list.edb")
catting=$(best_of cat "$work/list.edb")
echo "Refill reads (batches), 100,000 records: ${refill} s; cat: ${catting} s; ratio $(ratio "$refill" "$catting")"
