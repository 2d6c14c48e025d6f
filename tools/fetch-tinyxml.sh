#!/usr/bin/env bash
# Unpacks the source of the TinyXML the program links (Debian's source package of the installed
# version, its patches applied) into .deps/tinyxml, for the builds that instrument it (sanitizers,
# fuzzing). Quick when that version is already there. Needs the distribution's deb-src entry,
# which tools/install-deps.sh adds.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
deps="$here/.deps"
dest="$deps/tinyxml"
version=$(dpkg-query -W -f='${Version}' libtinyxml2.6.2v5 2>/dev/null) || {
  echo "fetch-tinyxml.sh: libtinyxml2.6.2v5 is not installed: run tools/install-deps.sh" >&2
  exit 1
}
[ -f "$dest/.version" ] && [ "$(cat "$dest/.version")" = "$version" ] && exit 0

mkdir -p "$deps"
work=$(mktemp -d "$deps/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! (cd "$work" && apt-get source -qq "tinyxml=$version" >/dev/null); then
  echo "fetch-tinyxml.sh: apt-get source tinyxml=$version failed: tools/install-deps.sh adds" \
       "the deb-src entry it needs" >&2
  exit 1
fi
unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'tinyxml-*' | head -n 1)
if [ -z "$unpacked" ] || [ ! -f "$unpacked/tinyxml.cpp" ]; then
  echo "fetch-tinyxml.sh: the source package of tinyxml $version did not unpack as expected" >&2
  exit 1
fi
echo "$version" >"$unpacked/.version"
rm -rf "$dest"
mv "$unpacked" "$dest"
