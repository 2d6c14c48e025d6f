#!/usr/bin/env bash
# Installs what is missing, builds the fuzz targets with clang's libFuzzer (plus
# AddressSanitizer and UndefinedBehaviorSanitizer) through the project's CMake, into
# build-fuzz/, and runs each for a bounded time.
#   tools/fuzz.sh [seconds per target, default 60] [target ...]
# Reply parsers: regular register modbus meter. XML readers: model frame localentry
# graduation flow textpage paramfile language step. Pictures: picture (its inputs up to 4 MiB,
# seeded also with pictures whose image data runs on, 64 KiB and 4 MiB). Corpora are kept in
# build-fuzz/corpus/<target>, seeded from fuzz/seeds/<target> when that exists; each run's
# output is kept in build-fuzz/fuzz_<target>.log.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
replies=(regular register modbus meter)
readers=(model frame localentry graduation flow textpage paramfile language step picture)
[ ${#targets[@]} -eq 0 ] && targets=("${replies[@]}" "${readers[@]}")
out="$here/build-fuzz"
"$here/tools/install-deps.sh"
# The libraries, TinyXML's included, are instrumented for coverage (TESSARIN_FUZZING) as well
# as sanitized: configure fetches TinyXML's package source (tools/fetch-tinyxml.sh).
cmake -S "$here" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DTESSARIN_SANITIZE=ON -DTESSARIN_FUZZING=ON \
      -DTESSARIN_TESTS=OFF -DTESSARIN_BENCH=OFF >/dev/null

# The readers take paths, so their targets write every input to a file under TMPDIR: keep
# that in memory, where it runs about twelve times faster than on disk.
memory=""
for candidate in /dev/shm "${XDG_RUNTIME_DIR:-}"; do
  if [ -n "$candidate" ] && [ -w "$candidate" ] &&
     [ "$(stat -f -c %T "$candidate" 2>/dev/null)" = tmpfs ]; then
    memory=$(mktemp -d "$candidate/tessarin-fuzz.XXXXXX")
    break
  fi
done
if [ -z "$memory" ]; then
  echo "fuzz.sh: no writable tmpfs (/dev/shm, XDG_RUNTIME_DIR): reader inputs go to ${TMPDIR:-/tmp}" >&2
else
  trap 'rm -rf "$memory"' EXIT
fi

# Every target runs even when an earlier one fails; the outcomes are listed at the end.
outcomes=()
failed=0
for t in "${targets[@]}"; do
  echo "== fuzz_$t"
  # Inputs as long as a reply frame, or a file worth mutating: the large seeds, which made every
  # input of their target slow, are still replayed whole by CTest.
  reader=0
  [[ " ${readers[*]} " == *" $t "* ]] && reader=1
  options=(-max_total_time="$seconds" -print_final_stats=1)
  if [ "$t" = picture ]; then
    # Long enough for image data that runs on to show: inflated whole, the 4 MiB seed takes
    # seconds (some 4 GB of zeros), so the time limit an input catches a loader that does so.
    options+=(-max_len=4194304 -timeout=10)
  else
    options+=(-max_len=$((reader ? 16384 : 1024)))
  fi
  if [ $reader -eq 1 ]; then
    # The readers say on standard error why they refuse a file, once per input: libFuzzer
    # moves its own output and the sanitizers' reports to a copy of standard error, then
    # closes the original.
    options+=(-close_fd_mask=2)
  fi
  if ! cmake --build "$out" --target "fuzz_$t"; then
    outcomes+=("fuzz_$t: BUILD FAILED")
    failed=1
    continue
  fi
  mkdir -p "$out/corpus/$t"
  [ -d "$here/fuzz/seeds/$t" ] && cp -n "$here/fuzz/seeds/$t"/* "$out/corpus/$t/" 2>/dev/null || true
  if [ "$t" = picture ]; then
    if ! cmake --build "$out" --target picture_seed ||
       ! "$out/bin/picture_seed" "$out/corpus/$t" 65536 4194304; then
      outcomes+=("fuzz_$t: LARGE SEEDS NOT WRITTEN")
      failed=1
      continue
    fi
  fi
  log="$out/fuzz_$t.log"
  # A finding leaves its crash-* input in build-fuzz/.
  set +e
  (cd "$out" && TMPDIR="${memory:-${TMPDIR:-/tmp}}" \
     "$out/bin/fuzz_$t" "${options[@]}" "$out/corpus/$t") 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  if [ "$status" -ne 0 ]; then
    outcomes+=("fuzz_$t: FAILED (exit $status; ${runs:-?} executions; input in $out, output in $log)")
    failed=1
  elif [ -z "$runs" ]; then
    # No final figures: the run did not end as libFuzzer ends one.
    outcomes+=("fuzz_$t: FAILED (no final figures; output in $log)")
    failed=1
  else
    outcomes+=("fuzz_$t: passed, $runs executions ($rate a second)")
  fi
done
echo "== outcomes"
printf '%s\n' "${outcomes[@]}"
exit $failed
