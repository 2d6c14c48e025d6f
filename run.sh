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
. "$here/tools/work-folder.sh"
# The program's own helper for its working folder (tools/folder): bash cannot open a file
# without following links or waiting on a FIFO.
folder_tool=${TESSARIN_FOLDER_TOOL:-$here/build/bin/tessarin-folder}
if [ -z "${TESSARIN_LOCK_FD:-}" ]; then
  echo "run.sh: working folder $work_folder"
  "$here/tools/install-deps.sh"
  cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTESSARIN_TESTS=OFF -DTESSARIN_BENCH=OFF >/dev/null
  cmake --build "$here/build" --target tessarin-folder
  # One program per working folder: the program's own lock (flock on .tessarin.lock, gone with
  # its holder), taken by the helper as the program takes it (the running user's plain file,
  # never a link, a FIFO or a device, its name checked again after the lock) on a working
  # folder the program would start in (made where missing). The helper runs this script again
  # holding the lock on fd 9 (TESSARIN_LOCK_FD), so the copy below is made under it and the
  # program takes it over.
  exec "$folder_tool" lock "$work_folder" 9 "$BASH" "${BASH_SOURCE[0]}" "$@"
fi
# Run again by the helper: the lock must be this folder's, on the descriptor it names.
work_real=$("$folder_tool" held "$work_folder")
cmake --build "$here/build" --target tessarin lang_modules devsim program_icon
# The program reads its configuration relative to the working directory and writes its last
# choices there, so it runs on a copy of data/ that keeps those choices between runs. Before
# the copy had a folder of its own it was build/sample: the first run takes that one over.
"$here/tools/copy-sample.sh" "$here/data" "$work_folder" "$here/build/sample"
cd "$work_real"
exec "$here/build/bin/tessarin" "$@"
