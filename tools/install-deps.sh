#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the program need, when missing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libtinyxml-dev googletest libgtest-dev
          libbenchmark-dev libmodbus-dev clang xvfb xauth locales
          dpkg-dev              # apt-get source unpacks and patches TinyXML's source
          fonts-wqy-microhei    # Chinese captions
          qt6-translations-l10n)  # Qt's own dialogs and buttons in Chinese
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The number tests run under a German locale when it exists; they skip that part otherwise.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 2>/dev/null || echo "note: de_DE.UTF-8 not generated"
fi

# The sanitizer and fuzz builds compile TinyXML from the source of the very package the program
# links, so the sanitizers and libFuzzer see inside it: that needs the distribution's source
# entries (for the release and its security suite), added once.
tinyxml=$(dpkg-query -W -f='${Version}' libtinyxml2.6.2v5)
if ! { [ -f "$here/.deps/tinyxml/.version" ] &&
       [ "$(cat "$here/.deps/tinyxml/.version")" = "$tinyxml" ]; } &&
   ! apt-cache showsrc --only-source tinyxml 2>/dev/null | grep -qx "Version: $tinyxml"; then
  . /etc/os-release
  list=/etc/apt/sources.list.d/debian-src-$VERSION_CODENAME.sources
  echo "Adding the deb-src entries for $VERSION_CODENAME ($list)"
  $sudo tee "$list" >/dev/null <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $VERSION_CODENAME
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $VERSION_CODENAME-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  $sudo apt-get update -qq
fi
"$here/tools/fetch-tinyxml.sh"
