#!/usr/bin/env bash
# Runs one CTest entry: the tests NAMES (colon-separated) of EXECUTABLE in one process, and says
# what became of each. A batch's process can end before its tests do (a sanitizer's abort, a
# crash, a test that exits), and then gtest's own summary never comes: the tests' starts and ends
# are read from the progress file the test main writes as they happen. Every test that failed,
# that the end of the process interrupted or that never ran is named, and each unfinished one is
# run again alone, so a crash hides nothing that follows it.
#
#   run-test-batch.sh EXECUTABLE NAMES
#
# TESSARIN_TEST_TIMES, if set, is a file that gets each finished test's line ("end NAME OUTCOME MS").
set -uo pipefail
exe=$1
names=$2
IFS=: read -r -a wanted <<<"$names"

progress=$(mktemp "${TMPDIR:-/tmp}/test-progress.XXXXXX") || exit 1
trap 'rm -f "$progress" "$progress".alone' EXIT

# Runs the executable on a filter with a fresh progress file; prints nothing of its own.
run() {
  : >"$1"
  TESSARIN_TEST_PROGRESS="$1" "$exe" --gtest_filter="$2"
}

# outcome FILE NAME: passed, failed, skipped, interrupted (started, never ended) or notrun.
outcome() {
  awk -v name="$2" '
    $1 == "start" && $2 == name { seen = "interrupted" }
    $1 == "end" && $2 == name { seen = $3 }
    END { print (seen == "" ? "notrun" : seen) }' "$1"
}

keep_times() {
  if [ -n "${TESSARIN_TEST_TIMES:-}" ]; then
    awk -v list="$names" 'BEGIN { n = split(list, w, ":"); for (i = 1; i <= n; i++) want[w[i]] = 1 }
      $1 == "end" && ($2 in want)' "$1" >>"$TESSARIN_TEST_TIMES"
  fi
}

run "$progress" "$names"
status=$?
keep_times "$progress"

failed=() interrupted=() notrun=() skipped=0
for name in "${wanted[@]}"; do
  case $(outcome "$progress" "$name") in
    passed) ;;
    skipped) skipped=$((skipped + 1)) ;;
    failed) failed+=("$name") ;;
    interrupted) interrupted+=("$name") ;;
    *) notrun+=("$name") ;;
  esac
done

if [ "$status" -eq 0 ] && [ ${#failed[@]} -eq 0 ] && [ ${#interrupted[@]} -eq 0 ] &&
   [ ${#notrun[@]} -eq 0 ]; then
  exit 0
fi

bad=0
echo
echo "=== batch of ${#wanted[@]}: the process ended with status $status"
for name in "${failed[@]}"; do
  echo "FAILED: $name"
  bad=1
done
for name in "${interrupted[@]}"; do
  echo "INTERRUPTED (the process ended during it, status $status): $name"
  bad=1
done
for name in "${notrun[@]}"; do
  echo "DID NOT RUN in the batch: $name"
done
if [ ${#failed[@]} -eq 0 ] && [ ${#interrupted[@]} -eq 0 ] && [ ${#notrun[@]} -eq 0 ] &&
   [ "$status" -ne 0 ]; then
  # Every test ended, yet the process did not end well: a report at exit (a leak), or a crash
  # while tearing down.
  echo "FAILED after its tests: the process ended with status $status"
  bad=1
fi

# The unfinished ones alone: the interrupted to tell whether it fails on its own, the ones that
# never ran because they must still be judged.
for name in "${interrupted[@]}" "${notrun[@]}"; do
  echo "=== running alone: $name"
  run "$progress".alone "$name"
  alone=$?
  keep_times "$progress".alone
  result=$(outcome "$progress".alone "$name")
  echo "=== alone: $name $result, status $alone"
  if [ "$result" = skipped ] && [ "$alone" -eq 0 ]; then
    continue
  fi
  if [ "$result" != passed ] || [ "$alone" -ne 0 ]; then
    bad=1
  fi
done
if [ ${#wanted[@]} -eq 1 ] && [ "$skipped" -eq 1 ] && [ "$bad" -eq 0 ]; then
  exit 0
fi
exit "$bad"
