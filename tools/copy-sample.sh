#!/usr/bin/env bash
# Refreshes the running copy of the sample installation (./run.sh calls it):
#   tools/copy-sample.sh [DATA [COPY [OLD]]]
# DATA defaults to data/, COPY to the working folder (tools/work-folder.sh). When COPY holds no
# installation yet and OLD does (run.sh passes the old build/sample), COPY starts as a copy of
# OLD: last choices, port links and saved files come along.
# Copies DATA over COPY except for the copy's last choices (LocalEntry.xml: never touched once
# there, so its text, mode, owner, links and inode stay), its ports folder (simulators link their
# lines into COPY/ConfigFile/ports while the program runs there, so DATA's ports folder, if
# someone made one, is never copied over it) and a default parameter file the technician has
# changed since the last copy or whose owner may not write it. TESSARIN_RELEASE=User, Factory or
# Test sets that release in COPY's FrameXml; DATA stays as generated. Only the contents are
# copied: COPY keeps its own mode, owner and times, and what the copy writes is the running
# user's, with the umask's mode. A linked ConfigFile is refused (status 2), and so is a COPY the
# program would refuse to start in (tessarin-folder, built by ./run.sh; TESSARIN_FOLDER_TOOL
# names another): reached through another user's link, or the folder or an entry of its
# ConfigFile another user owns or may write.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/tools/work-folder.sh"
data=${1:-$here/data}
work=${2:-$work_folder}
old=${3:-}
release=${TESSARIN_RELEASE:-}
case "$release" in
  ""|User|Factory|Test) ;;
  *) echo "TESSARIN_RELEASE must be User, Factory or Test (got \"$release\")" >&2; exit 2 ;;
esac
frame=ConfigFile/ConfigXML/FrameXml.xml
[ -f "$data/$frame" ] || { echo "no installation in $data" >&2; exit 2; }
folder_tool=${TESSARIN_FOLDER_TOOL:-$here/build/bin/tessarin-folder}
if [ ! -x "$folder_tool" ]; then
  echo "$folder_tool is missing: ./run.sh builds it (or: cmake --build build --target tessarin-folder)" >&2
  exit 2
fi
# The folder and the folders the copy writes into are made first, then judged as the program
# judges them; from here on the copy works on the folder's own path, free of links.
work=$("$folder_tool" make "$work") || exit 2
# The copy writes into folders of its own: through a linked ConfigFile it would write wherever
# the link leads.
refuse_linked_folders() {
  local part
  for part in ConfigFile ConfigFile/ConfigXML ConfigFile/ConfigXML/DefalutParameter; do
    if [ -L "$work/$part" ]; then
      echo "$work/$part is a link; the sample is copied only into a folder of its own there" \
           "(make it a folder, or use another working folder: TESSARIN_WORK=/some/folder)" >&2
      exit 2
    fi
  done
}
refuse_linked_folders
# Only what the folders hold is copied: the working folder keeps its own mode, owner and times
# (a shared station folder stays as its owner made it).
if [ -n "$old" ] && [ ! -e "$work/$frame" ] && [ -f "$old/$frame" ]; then
  find "$old" -mindepth 1 -maxdepth 1 -exec cp -a -t "$work/" {} +
  echo "The working copy is now $work: the last choices, port links and saved files of $old" \
       "came along ($old is no longer used)." >&2
  "$folder_tool" make "$work" >/dev/null || exit 2
  refuse_linked_folders
fi

# What this script last wrote of the default parameter files; one that differs has been edited.
defaults=ConfigFile/ConfigXML/DefalutParameter
manifest="$work/.copied-defaults.sha256"
# Read only when it is a plain file; written through a new file renamed over the name, so a link
# planted there is replaced, never written through.
known=/dev/null
if [ -f "$manifest" ] && [ ! -L "$manifest" ]; then known=$manifest; fi
excludes=$(mktemp)
next_manifest=""
trap 'rm -f "$excludes" ${next_manifest:+"$next_manifest"}' EXIT
echo "./ConfigFile/ports" >"$excludes"
# The copy's last choices are the program's to write: tar would put a new file in their place.
entry=ConfigFile/ConfigXML/LocalEntry.xml
if [ -e "$work/$entry" ] || [ -L "$work/$entry" ]; then echo "./$entry" >>"$excludes"; fi
if [ -d "$data/$defaults" ]; then
  while IFS= read -r -d '' file; do
    rel=${file#"$data"/}
    [ -f "$work/$rel" ] || continue
    # Its owner's write bit is the owner's word (the program never replaces such a file either);
    # tar would give it data/'s mode back.
    if [ -z "$(find -H "$work/$rel" -maxdepth 0 -perm -u+w)" ]; then
      echo "./$rel" >>"$excludes"
      cmp -s "$file" "$work/$rel" ||
        echo "Kept your write-protected $work/$rel (data/ has another one; make yours writable or delete it to take it)." >&2
      continue
    fi
    cmp -s "$file" "$work/$rel" && continue
    sum=$(sha256sum <"$work/$rel" | cut -d' ' -f1)
    if ! grep -qxF "$sum  $rel" "$known" 2>/dev/null; then
      echo "./$rel" >>"$excludes"
      echo "Kept your changed $work/$rel (data/ has another one; delete yours to take it)." >&2
    fi
  done < <(find "$data/$defaults" -type f -print0)
fi

(cd "$data" && find . -mindepth 1 -maxdepth 1 -print0 | tar cf - --exclude-from="$excludes" --null -T -) |
  (cd "$work" && tar xf - --no-same-owner --no-same-permissions)
# What the copy holds of data/'s default files as they are now; a file kept as it was counts
# when it still matches.
if [ -d "$data/$defaults" ]; then
  next_manifest=$(mktemp "$manifest.XXXXXX")
  (cd "$data" && find "$defaults" -type f -print0 |
     while IFS= read -r -d '' rel; do
       if ! grep -qxF "./$rel" "$excludes" || cmp -s "$rel" "$work/$rel"; then
         printf '%s  %s\n' "$(sha256sum <"$rel" | cut -d' ' -f1)" "$rel"
       fi
     done) >"$next_manifest"
  chmod "$(printf '%o' $((0666 & ~0$(umask))))" "$next_manifest"
  mv -fT "$next_manifest" "$manifest"
  next_manifest=""
fi
if [ -n "$release" ]; then
  sed -i "s/<FrameXml Release=\"[A-Za-z]*\"/<FrameXml Release=\"$release\"/" "$work/$frame"
fi
