#!/usr/bin/env bash
# Installs what is missing, builds the program and the simulators, and starts the program on a
# copy of the sample installation in data/.
#   TESSARIN_RELEASE=Factory ./run.sh   (or Test, or User) starts it in that release.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
release=${TESSARIN_RELEASE:-}
case "$release" in
  ""|User|Factory|Test) ;;
  *) echo "run.sh: TESSARIN_RELEASE must be User, Factory or Test (got \"$release\")" >&2; exit 2 ;;
esac
"$here/tools/install-deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTESSARIN_TESTS=OFF -DTESSARIN_BENCH=OFF >/dev/null
cmake --build "$here/build" --target tessarin lang_modules devsim
# The program reads its configuration relative to the working directory and writes its last
# choices there, so it runs on a copy of data/ that keeps those choices between runs. The copy's
# ports folder is its own: simulators link their lines there while the program runs, so data/'s
# ports folder (if someone made one) is not copied over it.
work="$here/build/sample"
mkdir -p "$work/ConfigFile/ConfigXML" "$work/ConfigFile/ports"
saved=""
[ -f "$work/ConfigFile/ConfigXML/LocalEntry.xml" ] && saved=$(mktemp) &&
  cp "$work/ConfigFile/ConfigXML/LocalEntry.xml" "$saved"
(cd "$here/data" && tar cf - --exclude=./ConfigFile/ports .) | (cd "$work" && tar xf -)
[ -n "$saved" ] && mv "$saved" "$work/ConfigFile/ConfigXML/LocalEntry.xml"
# The release is set in the copy only: data/ stays as generated.
if [ -n "$release" ]; then
  sed -i "s/<FrameXml Release=\"[A-Za-z]*\"/<FrameXml Release=\"$release\"/" \
      "$work/ConfigFile/ConfigXML/FrameXml.xml"
fi
cd "$work"
exec "$here/build/bin/tessarin" "$@"
