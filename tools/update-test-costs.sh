#!/usr/bin/env bash
# Keeps in tests/ctest-costs.txt how long each test of 10 s or more ran in the last full run of
# ./test.sh, from the end of each test the test mains record (build-test/Testing/test-times.txt). The build sizes its batches from it
# (cmake/WriteTestBatches.cmake) and starts the longest first. Run it right after a full run of
# ./test.sh, which empties that record as it starts.
#
#   tools/update-test-costs.sh [BUILD]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
times="${1:-$here/build-test}/Testing/test-times.txt"
[ -s "$times" ] || { echo "update-test-costs.sh: no record of a run in $times" >&2; exit 1; }
{
  awk '$1 == "end" && $4 >= 10000 { printf "%s 1 %.1f\n", $2, $4 / 1000 }' "$times" | sort -u -k1,1 | sort -k3,3 -g -r
  echo ---
} > "$here/tests/ctest-costs.txt.new"
mv "$here/tests/ctest-costs.txt.new" "$here/tests/ctest-costs.txt"
