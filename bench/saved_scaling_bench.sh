#!/usr/bin/env bash
# How the saved-number list scales: tables of 1,000 to 1,000,000 records,
# each operation timed inside its process (saved_scaling_driver) beside:
#  - refill: the list refilled from the table, against a reference that
#    reads the file with one read and converts it into the same rows
#    (goal: refill <= 3x reference);
#  - sort: a header click - the rows sorted by the number column through the
#    system's collation, and written back - against a refill (goal <= 2x);
#    "sort, bytes" is the same sort comparing bytes, which tells the sort's
#    own cost from the collation's;
#  - add, edit, delete (each with the refill that ends it) against a refill
#    (goal <= 1.5x);
#  - the sort's peak memory against the file's size (goal <= 3x + 16 MB);
#  - in brackets, the floor of each change against the same refill: the
#    disk's part of a crash-safe rewrite of the records the change rewrites
#    (their old bytes to a journal, flushed, then the records, flushed;
#    "saved_scaling_driver durable"), plus the refill where the change ends
#    with one. No crash-safe change can be quicker than its floor.
# Times are the best of RUNS runs (3 by default; 1 for the collated sort of
# 1,000,000 records), each on a fresh copy of the table, with files cached.
# SIZES overrides the table sizes (e.g. SIZES="1000 10000").
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset linux-release >/dev/null
cmake --build --preset linux-release --target saved_scaling_driver >/dev/null
driver=$PWD/build/linux-release/bench/saved_scaling_driver
runs=${RUNS:-3}
sizes=${SIZES:-"1000 10000 100000 1000000"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A fresh copy of the table, on disk as a user's table is: a copy left dirty
# in the page cache would make the first flush of a change write the whole
# file, which the refill it is compared with never does.
fresh_copy() {
  cp "$work/table.edb" "$work/run.edb"
  sync "$work/run.edb"
}
# best N MODE [ARG]: the shortest of N timed runs on fresh copies.
best() {
  local n=$1 best= t
  shift
  for _ in $(seq "$n"); do
    fresh_copy
    t=$("$driver" "$1" "$work/run.edb" "${@:2}") || { echo "failed: $*" >&2; return 1; }
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}
peak_kb() {
  fresh_copy
  local out
  out=$(/usr/bin/time -f %M "$driver" "$@" "$work/run.edb" 0 2>&1 >/dev/null) || { echo "failed: $*" >&2; return 1; }
  echo "${out##*$'\n'}"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# floor REFILLS FIRST COUNT: (REFILLS x refill + durable rewrite) / refill.
floor() {
  local d
  d=$(best "$runs" durable "$2" "$3")
  awk -v k="$1" -v r="$refill" -v d="$d" 'BEGIN { printf "%.2f", (k * r + d) / r }'
}

printf '| records | file | reference | refill | refill/ref | sort | sort/refill (floor) | sort, bytes | /refill | add/refill (floor) | edit/refill | delete/refill (floor) | sort peak | peak / (3 x file + 16 MB) |\n'
printf '|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n'
for n in $sizes; do
  "$driver" make "$work/table.edb" "$n"
  cat "$work/table.edb" >/dev/null
  bytes=$(stat -c %s "$work/table.edb")
  ref=$(best "$runs" reference)
  refill=$(best "$runs" refill)
  sortruns=$runs
  [ "$n" -ge 1000000 ] && sortruns=1
  sorted=$(best "$sortruns" sort 0)
  bytewise=$(best "$runs" sort-bytes 0)
  add=$(best "$runs" add)
  edit=$(best "$runs" edit $((n / 2)))
  del=$(best "$runs" delete $((n / 2)))
  peak=$(peak_kb sort)
  # A sort rewrites every record, an add or edit one, a delete of row n/2
  # (counted from 0) moves the records after it up by one.
  sortfloor=$(floor 0 0 "$n")
  addfloor=$(floor 1 $((n / 2)) 1)
  delfloor=$(floor 1 $((n / 2)) $((n - n / 2 - 1)))
  limit_kb=$((3 * bytes / 1024 + 16 * 1024))
  printf '| %s | %.1f MB | %.4f s | %.4f s | %s | %.4f s | %s (%s) | %.4f s | %s | %s (%s) | %s | %s (%s) | %.1f MB | %s |\n' \
    "$n" "$(awk -v b="$bytes" 'BEGIN { print b / 1048576 }')" "$ref" "$refill" "$(ratio "$refill" "$ref")" \
    "$sorted" "$(ratio "$sorted" "$refill")" "$sortfloor" "$bytewise" "$(ratio "$bytewise" "$refill")" \
    "$(ratio "$add" "$refill")" "$addfloor" "$(ratio "$edit" "$refill")" "$(ratio "$del" "$refill")" "$delfloor" \
    "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$(ratio "$peak" "$limit_kb")"
done
