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
# A filter that matches nothing is a mistake, not a pass.
# Tests run in batches of a suite, one process each, the longest first (the build writes their
# costs from tests/ctest-costs.txt). Two at a time per core keeps a processor busy while the
# other batch waits in a reply window; more only lengthens the queue each simulated device waits
# in to answer. A small machine runs sixteen, as its tests wait more than they compute (on two
# cores twelve left a tenth of them idle).
jobs=$(( $(nproc) * 2 ))
if (( jobs < 16 )); then jobs=16; fi
ctest --no-tests=error --output-on-failure -j "$jobs" --timeout 300 "$@"
