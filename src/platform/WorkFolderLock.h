#pragma once
// One program per working folder: two would write one folder's last choices and saved files
// over each other. The lock is flock(2) on a file in the folder, so a program that dies loses it
// with its process and the next start takes the folder over; run.sh takes the same lock before
// copying into the folder and hands it to the program it starts (TESSARIN_LOCK_FD).
#include <QByteArray>
#include <QString>

#include <functional>

class WorkFolderLock
{
public:
    static constexpr const char* kFileName = ".tessarin.lock";

    WorkFolderLock() = default;
    ~WorkFolderLock();
    WorkFolderLock(const WorkFolderLock&) = delete;
    WorkFolderLock& operator=(const WorkFolderLock&) = delete;

    // The lock is taken on the running user's plain file of that name, opened read-only and
    // never through a link, a FIFO or a device; it is made (0600) when nothing is there, and
    // after the lock the name must still lead to the locked file (else it is tried again).
    // False when another program holds it, or when it cannot be taken at all (anything but a
    // plain file with one name there, another user's, a file that cannot be opened or made):
    // the program never runs on without it.
    bool Take(const QString& folder);
    // Only the lock handed over on TESSARIN_LOCK_FD, kept as Take keeps it; false when that
    // descriptor is not this folder's lock file or its lock cannot be kept.
    bool Keep(const QString& folder);
    // What stops this start, for the technician.
    QString Refusal() const { return m_Refusal; }
    // The descriptor that holds the lock, handed to the caller (to pass on to a program it starts).
    int Release();
    // Runs between judging the opened lock file and taking its lock: a test swaps the name there.
    static std::function<void()> SetBeforeLockHook(std::function<void()> hook);

private:
    bool TakeInherited(const QByteArray& path);

    int m_Fd = -1;
    QString m_Refusal;
};
