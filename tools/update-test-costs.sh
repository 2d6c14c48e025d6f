#!/usr/bin/env bash
# Keeps in tests/ctest-costs.txt how long each test of 10 s or more ran in the last full run of
# ./test.sh, from the times the tests print in CTest's log. The build sizes its batches from it
# (cmake/WriteTestBatches.cmake) and starts the longest first. Run it right after a full run:
# any later ctest call (`ctest -N` too) rewrites that log.
#
#   tools/update-test-costs.sh [BUILD]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
log="${1:-$here/build-test}/Testing/Temporary/LastTest.log"
[ -s "$log" ] || { echo "update-test-costs.sh: no record of a run in $log" >&2; exit 1; }
{
  sed -nE 's/^\[ +(OK|FAILED) +\] ([^ ,]+)(, where .*)? \(([0-9]+) ms\)$/\2 \4/p' "$log" |
    awk '$2 >= 10000 { printf "%s 1 %.1f\n", $1, $2 / 1000 }' | sort -k3,3 -g -r
  echo ---
} > "$here/tests/ctest-costs.txt.new"
mv "$here/tests/ctest-costs.txt.new" "$here/tests/ctest-costs.txt"
