#!/usr/bin/env bash
# Builds the reply-parser fuzz targets with clang's libFuzzer (plus AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time.
#   tools/fuzz.sh [seconds per target, default 60] [target ...]
# Targets: regular register modbus meter. Corpora are kept in build-fuzz/corpus/<target>.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(regular register modbus meter)
out="$here/build-fuzz"
mkdir -p "$out"
qt_flags=$(pkg-config --cflags Qt6Core)
qt_libs=$(pkg-config --libs Qt6Core)
for t in "${targets[@]}"; do
  echo "== fuzz_$t"
  clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$here/src" -I"$here/fuzz" $qt_flags \
    "$here/fuzz/fuzz_$t.cpp" "$here/src/comm/Framings.cpp" "$here/src/comm/Crc16.cpp" \
    $qt_libs -o "$out/fuzz_$t"
  mkdir -p "$out/corpus/$t"
  "$out/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 "$out/corpus/$t"
done
