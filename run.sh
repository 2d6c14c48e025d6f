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
# its holder), taken here before anything is built or copied and handed to the program on fd 9.
# Taken as the program takes it: on the plain file of that name, the running user's (anyone who
# can open it can hold its lock), opened read-only, made only where nothing is and readable by
# its owner only; the note of who holds it is the program's to write.
lock_work_folder() {
  local lock="$work_folder/.tessarin.lock" seen opened owner
  if [ ! -e "$lock" ] && [ ! -L "$lock" ]; then
    (umask 077; set -C; : >"$lock") 2>/dev/null || true
  fi
  if [ ! -e "$lock" ] && [ ! -L "$lock" ]; then
    echo "run.sh: the lock file $lock cannot be made; start in another folder" \
         "(TESSARIN_WORK=/some/folder ./run.sh)" >&2
    exit 2
  fi
  if [ -L "$lock" ] || [ ! -f "$lock" ] || ! seen=$(stat -c '%d:%i %h' -- "$lock") ||
     [ "${seen##* }" != 1 ]; then
    echo "run.sh: the lock file $lock is not a plain file with one name (a link, a folder, a" \
         "device, a FIFO or a file with other hard links is there); remove it, or start in" \
         "another folder (TESSARIN_WORK=/some/folder ./run.sh)" >&2
    exit 2
  fi
  if ! { exec 9<"$lock"; } 2>/dev/null; then
    echo "run.sh: the lock file $lock cannot be opened to be read; start in another folder" \
         "(TESSARIN_WORK=/some/folder ./run.sh)" >&2
    exit 2
  fi
  opened=$(stat -L -c '%d:%i %h' /dev/fd/9)
  if [ "$opened" != "$seen" ]; then
    echo "run.sh: the lock file $lock changed while it was opened; start again" >&2
    exit 2
  fi
  owner=$(stat -L -c '%u' /dev/fd/9)
  if [ "$owner" != "$(id -u)" ]; then
    echo "run.sh: the lock file $lock belongs to another user ($owner), who can hold its lock;" \
         "remove it, or start in another folder (TESSARIN_WORK=/some/folder ./run.sh)" >&2
    exit 2
  fi
  if ! flock -n 9; then
    echo "run.sh: another Tessarin runs in the working folder $work_folder; close it first," \
         "or start this one in another folder (TESSARIN_WORK=/some/folder ./run.sh)" >&2
    exit 2
  fi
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
