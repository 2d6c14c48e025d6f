#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the sample installation in data/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/tools/install-deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTESSARIN_TESTS=OFF -DTESSARIN_BENCH=OFF >/dev/null
cmake --build "$here/build" --target tessarin lang_modules
# The program reads its configuration relative to the working directory and writes its last
# choices there, so it runs on a copy of data/ that keeps those choices between runs.
work="$here/build/sample"
mkdir -p "$work/ConfigFile/ConfigXML"
saved=""
[ -f "$work/ConfigFile/ConfigXML/LocalEntry.xml" ] && saved=$(mktemp) &&
  cp "$work/ConfigFile/ConfigXML/LocalEntry.xml" "$saved"
cp -a "$here/data/." "$work/"
[ -n "$saved" ] && mv "$saved" "$work/ConfigFile/ConfigXML/LocalEntry.xml"
cd "$work"
exec "$here/build/bin/tessarin" "$@"
