#!/usr/bin/env bash
# Unpacks the source of the TinyXML the program links (Debian's source package of the installed
# version, its patches applied) into .deps/tinyxml, for the builds that instrument it (sanitizers,
# fuzzing), whose configure runs this. Quick, and offline, when that version is already there.
# Otherwise it needs the network and the distribution's deb-src entry: a machine whose apt
# sources carry one keeps them as they are; elsewhere it adds the entry, and takes it out again
# when the fetch fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
deps="$here/.deps"
dest="$deps/tinyxml"
version=$(dpkg-query -W -f='${source:Version}' libtinyxml2.6.2v5 2>/dev/null) || {
  echo "fetch-tinyxml.sh: libtinyxml2.6.2v5 is not installed: run tools/install-deps.sh" >&2
  exit 1
}
[ -f "$dest/.version" ] && [ "$(cat "$dest/.version")" = "$version" ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
list="" parts=""
eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"

# The apt sources file that has a deb-src entry for the release, one-line or deb822 style.
entry_file() {
  local f
  for f in "$list" "$parts"*.list; do
    [ -f "$f" ] || continue
    if grep -Eq "^[[:space:]]*deb-src[[:space:]]+(\[[^]]*\][[:space:]]+)?[^[:space:]]+[[:space:]]+$suite([[:space:]]|$)" "$f"; then
      echo "$f"
      return
    fi
  done
  for f in "$parts"*.sources; do
    [ -f "$f" ] || continue
    if awk -v suite="$suite" '
         BEGIN { RS = ""; FS = "\n" }
         { types = 0; suites = 0; off = 0
           for (i = 1; i <= NF; i++) {
             if ($i ~ /^Types:/ && ($i " ") ~ /[[:space:]]deb-src[[:space:]]/) types = 1
             if ($i ~ /^Suites:/ && ($i " ") ~ ("[[:space:]]" suite "[[:space:]]")) suites = 1
             if ($i ~ /^Enabled:[[:space:]]*[Nn]o/) off = 1
           }
           if (types && suites && !off) found = 1 }
         END { exit !found }' "$f"; then
      echo "$f"
      return
    fi
  done
}

entry=$(entry_file)
added=""
[ -n "$entry" ] || { entry="${parts}debian-src-$suite.sources"; added=1; }
wrote=""
work=""
# A fetch that fails (or is interrupted) leaves apt's sources as it found them: apt would
# otherwise look for the entry's lists at every update.
cleanup() {
  [ -z "$work" ] || rm -rf "$work"
  if [ -n "$wrote" ]; then
    if $sudo rm -f "$entry"; then
      echo "fetch-tinyxml.sh: removed the deb-src entries it had added ($entry)" >&2
    else
      echo "fetch-tinyxml.sh: could not remove the deb-src entries it had added ($entry)" >&2
    fi
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
fail() {
  echo "fetch-tinyxml.sh: $1. Fetching the source of tinyxml $version needs the network and a" \
       "deb-src entry for $suite (and $suite-security) in $entry; the program's own build" \
       "(./run.sh) needs neither" >&2
  exit 1
}

if ! apt-cache showsrc --only-source tinyxml 2>/dev/null | grep -qx "Version: $version"; then
  if [ -n "$added" ]; then
    echo "Adding the deb-src entries for $suite ($entry)"
    wrote=1
    $sudo tee "$entry" >/dev/null <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  fi
  $sudo apt-get update -qq || fail "apt-get update failed"
fi

# As root, apt downloads as its own user _apt, which must be able to write where it downloads.
work=$(mktemp -d /tmp/tinyxml-source.XXXXXX)
if [ "$(id -u)" -eq 0 ] && id -u _apt >/dev/null 2>&1; then
  chown _apt "$work"
fi
(cd "$work" && apt-get source -qq "tinyxml=$version" >/dev/null) || fail "apt-get source tinyxml=$version failed"
unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'tinyxml-*' | head -n 1)
if [ -z "$unpacked" ] || [ ! -f "$unpacked/tinyxml.cpp" ]; then
  echo "fetch-tinyxml.sh: the source package of tinyxml $version did not unpack as expected" >&2
  exit 1
fi
echo "$version" >"$unpacked/.version"
mkdir -p "$deps"
rm -rf "$dest" "$dest.new"
# Into the clone's folder first (it may be another file system), then renamed in one step.
cp -R "$unpacked" "$dest.new"
mv "$dest.new" "$dest"
# Fetched: the entry stays, as apt's lists now carry it.
wrote=""
