#!/usr/bin/env bash
# Refreshes the running copy of the sample installation (./run.sh calls it):
#   tools/copy-sample.sh [DATA [COPY]]      (default data/ and build/sample)
# Copies DATA over COPY except for the copy's last choices (LocalEntry.xml) and its ports folder:
# simulators link their lines into COPY/ConfigFile/ports while the program runs there, so
# DATA's ports folder (if someone made one) is never copied over it. TESSARIN_RELEASE=User,
# Factory or Test sets that release in COPY's FrameXml; DATA stays as generated.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-$here/data}
work=${2:-$here/build/sample}
release=${TESSARIN_RELEASE:-}
case "$release" in
  ""|User|Factory|Test) ;;
  *) echo "TESSARIN_RELEASE must be User, Factory or Test (got \"$release\")" >&2; exit 2 ;;
esac
[ -f "$data/ConfigFile/ConfigXML/FrameXml.xml" ] || { echo "no installation in $data" >&2; exit 2; }
mkdir -p "$work/ConfigFile/ConfigXML" "$work/ConfigFile/ports"
saved=""
if [ -f "$work/ConfigFile/ConfigXML/LocalEntry.xml" ]; then
  saved=$(mktemp)
  cp "$work/ConfigFile/ConfigXML/LocalEntry.xml" "$saved"
fi
(cd "$data" && tar cf - --exclude=./ConfigFile/ports .) | (cd "$work" && tar xf -)
if [ -n "$saved" ]; then mv "$saved" "$work/ConfigFile/ConfigXML/LocalEntry.xml"; fi
if [ -n "$release" ]; then
  sed -i "s/<FrameXml Release=\"[A-Za-z]*\"/<FrameXml Release=\"$release\"/" \
      "$work/ConfigFile/ConfigXML/FrameXml.xml"
fi
