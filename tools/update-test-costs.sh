#!/usr/bin/env bash
# Keeps in tests/ctest-costs.txt how long each test of 10 s or more ran in the last full run of
# ./test.sh, so that a new tree starts the longest tests first. Run it after a full run.
#
#   tools/update-test-costs.sh [BUILD]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
costs="${1:-$here/build-test}/Testing/Temporary/CTestCostData.txt"
[ -s "$costs" ] || { echo "update-test-costs.sh: no record of a run in $costs" >&2; exit 1; }
{
  sed '/^---$/q' "$costs" | awk 'NF == 3 && $3 >= 10 { printf "%s 1 %.1f\n", $1, $3 }' | sort -k3,3 -g -r
  echo ---
} > "$here/tests/ctest-costs.txt.new"
mv "$here/tests/ctest-costs.txt.new" "$here/tests/ctest-costs.txt"
