#pragma once
// File dialogs and the desktop's viewer behind functions tests can script; files read only when
// regular, and saved whole.
#include <QString>
#include <cstddef>
#include <functional>

class QWidget;

struct FileDialogRequest
{
    bool save = false;
    QString caption;
    QString directory;
    QString defaultName;
    QString filter;  // "XML files (*.xml)"
    QString defaultSuffix;  // "xml": the dialog adds it to a name typed without one
};
// Empty result: the user cancelled.
QString GetFileName(QWidget* owner, const FileDialogRequest& request);
using FileDialogHandler = std::function<QString(QWidget*, const FileDialogRequest&)>;
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

// Opens a document with the desktop's viewer; false when it cannot.
bool OpenWithViewer(const QString& path);
using ViewerHandler = std::function<bool(const QString&)>;
ViewerHandler SetViewerHandler(ViewerHandler handler);

// Puts the data written through the descriptor on the disk; 0, or the errno of the failure.
int SyncFileData(int descriptor);
// Tests stand in for the disk; an empty handler restores fdatasync.
using SyncHandler = std::function<int(int)>;
SyncHandler SetSyncHandler(SyncHandler handler);

enum class FileKind
{
    Regular,
    Missing,     // no such file, or it cannot be opened
    NotRegular,  // a folder, a FIFO, a device
};
// Opens a file for reading only when it is a regular file, and never waits on it: anything else
// is refused at once, and a device is not even opened (opening a serial line acts on it). The
// path is walked as a save walks it (SaveFileWhole: a link followed only by the same rule, else
// Missing) and the file is opened through the entry that was judged, never by its name again.
// The descriptor (close-on-exec, blocking) goes to *descriptor, -1 unless Regular; size gets
// the file's size.
FileKind OpenRegularFile(const QString& path, int* descriptor, long long* size = nullptr);

// Opens the folder a path names, walked as a save walks its path: a link at any name of it is
// followed only by the save's rule. With make, missing folders of the path are made (0777 less
// the umask) one name at a time through the folder before them, never through a link the rule
// refuses. The descriptor (a read-only folder, close-on-exec), or -1 with errno set; EPERM when
// the rule refused a link, which *foreignLink then names.
int OpenFolderAsSaved(const QString& path, bool make, QString* foreignLink = nullptr);

struct SaveRefusal
{
    enum Kind
    {
        None,
        Failed,       // the system would not take it (error says why); the old file stays
        Protected,    // the file's owner may not write it: it is never replaced, by anyone
        NotWritable,  // the running user may not write the file (another user's): kept
        Linked,       // the file has other names (hard links) a new file would part from it
        NotRegular,   // the name holds a FIFO, a socket, a device or a folder (type says which)
        ForeignLink,  // a link of another user's leads to a file or folder not theirs (where)
        Attribute,    // the file's ACL or a user attribute (where) could not be copied (error)
        FolderNotWritable,  // the running user may not write the folder (where)
        FolderSticky,       // the folder (where) is sticky and the file another user's
        Changed,  // a folder, link or the file of the path (where) changed during the save
    };
    Kind kind = None;
    int error = 0;  // the errno of a Failed save or of an attribute that could not be copied
    QString where = QString();  // the link, attribute or folder that refused the save
    unsigned type = 0;  // the S_IFMT bits of a NotRegular entry
};
// Writes the file whole or not at all: the bytes go to "<file>.tessarin-XXXXXX.tmp" beside it,
// are put on the disk and take the file's name; on any failure the old file stays as it was.
// A name too long for that temporary one is saved through "<start of the name>~<8 hex
// digits>.tessarin-XXXXXX.tmp" (TemporaryStem). Leftovers of exactly that pattern beside the
// file (from a save that was killed) are removed first; no other file is.
// The path is walked one name at a time from the folder each step opened, never by name again.
// A link at any name of it, a folder's or the file's, is followed only when it is the running
// user's, root's, or the link of the owner of what it leads to (the folder it reaches, or the
// file); a missing file is made only through the running user's and root's links. The folder
// found is the one the file is replaced in; the path walked again just before the rename must
// lead to that folder and that entry, or the save is refused as Changed. A name holding
// anything but a regular file is never replaced. An
// existing file is replaced only when its owner may write it (whoever runs the program), the
// running user may write it, it has no other hard links and the folder lets the running user
// replace it. The new file keeps its owner and group as far as the running user may set them,
// its mode, its ACL and user attributes (or the save is refused), and its set-id bits while its
// owner (group) is the old one; its temporary file is made 0600 and given those one at a time
// (owner, ACL, mode, then the text, the set-id bits last), so no step lets anyone read or write
// it whom the old file would not let.
bool SaveFileWhole(const QString& path, const char* bytes, std::size_t size,
                   SaveRefusal* refusal = nullptr);
// The steps of a save a test can make fail as the system would.
enum class SaveStep
{
    Access,  // may the running user write the existing file (EACCES: no)
    Create,  // the temporary file beside it
    Attribute,  // each ACL or user attribute copied from the old file to the new one
    Write,
    Rename,  // just before the path is walked again and the file renamed into place
    Opened,  // a folder of the path the walk has just opened (path: that folder)
    Protect,  // the temporary file of a replaced file, made or given a protection (path: it)
};
// Returns 0 to let the system do the step, or the errno the step fails with; an empty handler
// leaves every step to the system. The sync has its own (SetSyncHandler).
using SaveFaultHandler = std::function<int(SaveStep, const QString& path)>;
SaveFaultHandler SetSaveFaultHandler(SaveFaultHandler handler);
// What the temporary name of a save of the file named name starts with.
QString TemporaryStem(const QString& name);

// Renames a file (of any kind) to "<stem>.<tag>-<date>-<time>.<suffix>" beside it, never over
// another file, and returns the new path; empty when it could not be renamed.
QString RenameAside(const QString& path, const QString& tag);
