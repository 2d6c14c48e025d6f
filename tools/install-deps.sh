#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the program need, when missing. It
# needs no network when they are all there: TinyXML's source, which only the sanitizer and fuzz
# builds use, is fetched by their configure (tools/fetch-tinyxml.sh).
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libtinyxml-dev googletest libgtest-dev
          libbenchmark-dev libmodbus-dev zlib1g-dev clang xvfb xauth locales
          dpkg-dev              # tools/fetch-tinyxml.sh: apt-get source unpacks and patches TinyXML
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

