#!/usr/bin/env bash
# Compiles every test source alone, as -DTESSARIN_UNITY_TESTS=OFF would, in a tree the tests are
# built in (default build-test/, which ./test.sh builds): a batch of sources compiled as one can
# hide a missing include or a helper another file of the batch declares. Each file gets its test
# folder's own compiler command with -fsyntax-only, so nothing is written and nothing linked.
# Prints each file that does not compile with the compiler's output; status 1 when any did not.
#
#   tools/check-test-files.sh [BUILD [PATTERN]]
#
# PATTERN (grep -E) picks the sources whose paths match it, e.g. wend_pages.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build-test}" && pwd)
pattern=${2:-.}
cd "$build"
jobs=$(nproc)
list=$(mktemp)
trap 'rm -f "$list"' EXIT

# One line per test source: the batch's compiler command up to its output, a tab, the source.
for object in $(ninja -t targets all | sed -n 's#^\(tests/CMakeFiles/test_[a-z]*\.dir/Unity/unity_[0-9]*_cxx\.cxx\.o\):.*#\1#p'); do
  command=$(ninja -t commands -s "$object")
  flags=${command%% -MD *}
  batch=${command##* -c }
  [ "$flags" != "$command" ] && [ -f "$batch" ] || {
    echo "check-test-files.sh: cannot read the compiler command of $object" >&2
    exit 1
  }
  sed -n 's/^#include "\(.*\.cpp\)"$/\1/p' "$batch" | { grep -E -- "$pattern" || true; } | while read -r source; do
    printf '%s\t%s\n' "$flags" "$source"
  done >>"$list"
done
count=$(wc -l <"$list")
if [ "$count" -eq 0 ]; then
  echo "check-test-files.sh: no batched test sources match in $build (with TESSARIN_UNITY_TESTS=OFF the build compiles each alone already)" >&2
  exit 1
fi

failed=$(tr '\n' '\0' <"$list" | xargs -0 -P "$jobs" -n 1 bash -c '
  line=$1
  source=${line##*$'"'"'\t'"'"'}
  flags=${line%$'"'"'\t'"'"'*}
  if ! out=$(eval "$flags -fsyntax-only $(printf %q "$source")" 2>&1); then
    printf "%s\n%s\n" "== $source" "$out" >&2
    echo "$source"
  fi' _)
if [ -n "$failed" ]; then
  echo "check-test-files.sh: $(echo "$failed" | wc -l) of $count test sources do not compile alone:" >&2
  echo "$failed" >&2
  exit 1
fi
echo "check-test-files.sh: each of $count test sources compiles alone"
