#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (plus AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time.
#   tools/fuzz.sh [seconds per target, default 60] [target ...]
# Reply parsers: regular register modbus meter. XML readers: model frame localentry
# graduation flow textpage paramfile language step. Corpora are kept in
# build-fuzz/corpus/<target>, seeded from fuzz/seeds/<target> when that exists.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
replies=(regular register modbus meter)
readers=(model frame localentry graduation flow textpage paramfile language step)
[ ${#targets[@]} -eq 0 ] && targets=("${replies[@]}" "${readers[@]}")
out="$here/build-fuzz"
mkdir -p "$out"
qt_flags=$(pkg-config --cflags Qt6Core tinyxml)
qt_libs=$(pkg-config --libs Qt6Core tinyxml)
reply_sources=("$here/src/comm/Framings.cpp" "$here/src/comm/Crc16.cpp")
reader_sources=("$here"/src/config/*.cpp "$here/src/platform/CodePage.cpp"
                "$here/src/platform/XmlText.cpp" "$here/src/platform/LanguageModule.cpp")
# Every target runs even when an earlier one fails; the outcomes are listed at the end.
outcomes=()
failed=0
for t in "${targets[@]}"; do
  echo "== fuzz_$t"
  if [[ " ${readers[*]} " == *" $t "* ]]; then
    sources=("${reader_sources[@]}")
  else
    sources=("${reply_sources[@]}")
  fi
  if ! clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
      -I"$here/src" -I"$here/fuzz" $qt_flags \
      "$here/fuzz/fuzz_$t.cpp" "${sources[@]}" \
      $qt_libs -o "$out/fuzz_$t"; then
    outcomes+=("fuzz_$t: BUILD FAILED")
    failed=1
    continue
  fi
  mkdir -p "$out/corpus/$t"
  [ -d "$here/fuzz/seeds/$t" ] && cp -n "$here/fuzz/seeds/$t"/* "$out/corpus/$t/" 2>/dev/null || true
  # A finding leaves its crash-* input in build-fuzz/.
  if (cd "$out" && "$out/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 "$out/corpus/$t"); then
    outcomes+=("fuzz_$t: passed")
  else
    outcomes+=("fuzz_$t: FAILED (exit $?; input in $out)")
    failed=1
  fi
done
echo "== outcomes"
printf '%s\n' "${outcomes[@]}"
exit $failed
