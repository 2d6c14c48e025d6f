#pragma once
// The working folder steers the program: its settings, flows, default parameter files and the
// port links it opens as COM N all come from the working copy there. A folder or any of those
// entries that another user owns or may write lets that user steer this program, so the start
// and the sample copy (through tessarin-folder) refuse it by this one rule.
#include <QString>

#include <sys/stat.h>

enum class EntryFault
{
    None,
    Owner,         // owned by anyone but the running user or root
    OthersWrite,   // a folder or file (not a link) other users may write
};
// A link's own mode says nothing: only its owner counts. A group-writable entry is its owner's
// word (a copy made under umask 002) and is taken.
EntryFault JudgeEntry(const struct stat& entry);

// Why the working folder open at folderFd (shown as folder) may not be used, or empty: the folder
// itself, then ConfigFile and everything under it, each entry as it is (never through a link).
// The first entry refused is named, with the fix.
QString WorkingFolderRefusal(int folderFd, const QString& folder);
