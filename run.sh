#!/usr/bin/env bash
# Installs what is missing, builds the program and the simulators, and starts the program on a
# copy of the sample installation in data/: the working folder of tools/work-folder.sh
# (~/.local/share/tessarin; see tools/copy-sample.sh).
#   TESSARIN_RELEASE=Factory ./run.sh   (or Test, or User) starts it in that release.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
case "${TESSARIN_RELEASE:-}" in
  ""|User|Factory|Test) ;;
  *) echo "run.sh: TESSARIN_RELEASE must be User, Factory or Test (got \"$TESSARIN_RELEASE\")" >&2; exit 2 ;;
esac
"$here/tools/install-deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTESSARIN_TESTS=OFF -DTESSARIN_BENCH=OFF >/dev/null
cmake --build "$here/build" --target tessarin lang_modules devsim
# The program reads its configuration relative to the working directory and writes its last
# choices there, so it runs on a copy of data/ that keeps those choices between runs. Before
# the copy had a folder of its own it was build/sample: the first run takes that one over.
. "$here/tools/work-folder.sh"
"$here/tools/copy-sample.sh" "$here/data" "$work_folder" "$here/build/sample"
cd "$work_folder"
exec "$here/build/bin/tessarin" "$@"
