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
echo "run.sh: working folder $work_folder"
# One program per working folder: the program's own lock (flock on .tessarin.lock, gone with
# its holder), taken here before anything is copied and handed to the program on fd 9.
lock_work_folder() {
  exec 9>>"$work_folder/.tessarin.lock"
  if ! flock -n 9; then
    echo "run.sh: another Tessarin runs in the working folder $work_folder; close it first," \
         "or start this one in another folder (TESSARIN_WORK=/some/folder ./run.sh)" >&2
    exit 2
  fi
  echo $$ >"$work_folder/.tessarin.lock"
}
locked=""
if [ -d "$work_folder" ]; then lock_work_folder; locked=1; fi
"$here/tools/install-deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTESSARIN_TESTS=OFF -DTESSARIN_BENCH=OFF >/dev/null
cmake --build "$here/build" --target tessarin lang_modules devsim program_icon
# The program reads its configuration relative to the working directory and writes its last
# choices there, so it runs on a copy of data/ that keeps those choices between runs. Before
# the copy had a folder of its own it was build/sample: the first run takes that one over.
"$here/tools/copy-sample.sh" "$here/data" "$work_folder" "$here/build/sample"
if [ -z "$locked" ]; then lock_work_folder; fi
cd "$work_folder"
TESSARIN_LOCK_FD=9 exec "$here/build/bin/tessarin" "$@"
