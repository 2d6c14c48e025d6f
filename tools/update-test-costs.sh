#!/usr/bin/env bash
# Keeps in tests/ctest-costs.txt how long each test of 10 s or more ran in the last full run of
# ./test.sh, from the end of each test the test mains record (build-test/Testing/test-times.txt). The build sizes its batches from it
# (cmake/WriteTestBatches.cmake) and starts the longest first. Run it right after a full run of
# ./test.sh, which empties that record as it starts. A test keeps the longest cost either gives: a
# run on an idle machine would otherwise drop tests near 10 s, and their batches, counted at 2 s a
# test, would grow past what a loaded machine finishes within their limit.
#
#   tools/update-test-costs.sh [BUILD]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
times="${1:-$here/build-test}/Testing/test-times.txt"
[ -s "$times" ] || { echo "update-test-costs.sh: no record of a run in $times" >&2; exit 1; }
record="$here/tests/ctest-costs.txt"
{
  awk 'FILENAME != ARGV[2] { if ($2 == 1) cost[$1] = $3; next }
       $1 == "end" && $4 >= 10000 { s = $4 / 1000; if (!($2 in cost) || s > cost[$2]) cost[$2] = s }
       END { for (name in cost) printf "%s 1 %.1f\n", name, cost[name] }' \
      "$( [ -f "$record" ] && echo "$record" || echo /dev/null )" "$times" | sort -k3,3 -g -r
  echo ---
} > "$record.new"
mv "$record.new" "$record"
