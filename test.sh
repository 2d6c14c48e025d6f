#!/usr/bin/env bash
# Installs what is missing (configure fetches TinyXML's source, to instrument it, the first
# time: tools/fetch-tinyxml.sh), builds with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every test. Any sanitizer report fails the run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/tools/install-deps.sh"
build="$here/build-test"
# Line tables are all the sanitizers' reports need; full debug information costs build time.
# The benchmarks are left out: no test runs them, and their figures need a Release tree.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
      -DTESSARIN_SANITIZE=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DTESSARIN_BENCH=OFF >/dev/null
cmake --build "$build"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
cd "$build"
# A suite's name, a test's full name (Suite.Test) or a regular expression of full names runs just
# the tests it names, by their executables, whichever batches hold them (a batch may span suites);
# a pattern that names no test goes to CTest as it stands.
if [ $# -eq 2 ] && [ "$1" = -R ] && cut -f1 "$build"/tests/*_batches.cmake.names | grep -qE -- "$2"; then
  export TESSARIN_SOURCE_DIR="$here"
  cd "$build/bin"
  for list in "$build"/tests/*_batches.cmake.names; do
    exe=$(head -n1 "$list" | cut -f2)
    picked=$(cut -f1 "$list" | grep -E -- "$2" | paste -sd: -) || true
    if [ -n "$picked" ]; then
      "$here/cmake/run-test-batch.sh" "$exe" "$picked" || exit 1
    fi
  done
  exit 0
fi
# Each finished test's time, to name the long ones the record of costs lacks.
export TESSARIN_TEST_TIMES="$build/Testing/test-times.txt"
mkdir -p "$build/Testing"
: >"$TESSARIN_TEST_TIMES"
# A filter that matches nothing is a mistake, not a pass.
# Tests run in batches of a suite, one process each, the longest first (the build writes their
# costs from tests/ctest-costs.txt). Two at a time per core keeps a processor busy while the
# other batch waits in a reply window; more only lengthens the queue each simulated device waits
# in to answer. A small machine runs sixteen, as its tests wait more than they compute (on two
# cores twelve left a tenth of them idle).
jobs=$(( $(nproc) * 2 ))
if (( jobs < 16 )); then jobs=16; fi
status=0
ctest --no-tests=error --output-on-failure -j "$jobs" --timeout 300 "$@" || status=$?
# A test of 10 s or more that the record lacks is batched as a short one: name it, so that the
# record is renewed (tools/update-test-costs.sh).
unrecorded=$(awk 'NR == FNR { if ($2 == 1) recorded[$1] = 1; next }
                  $1 == "end" && $4 >= 10000 && !($2 in recorded) { printf "  %s (%.1f s)\n", $2, $4 / 1000 }' \
             "$here/tests/ctest-costs.txt" "$TESSARIN_TEST_TIMES" | sort -u)
if [ -n "$unrecorded" ]; then
  echo "Tests of 10 s or more with no record in tests/ctest-costs.txt (tools/update-test-costs.sh renews it):"
  echo "$unrecorded"
fi
exit "$status"
