#pragma once
// One program per working folder: two would write one folder's last choices and saved files
// over each other. The lock is flock(2) on a file in the folder, so a program that dies loses it
// with its process and the next start takes the folder over; run.sh takes the same lock before
// copying into the folder and hands it to the program it starts (TESSARIN_LOCK_FD).
#include <QString>

class WorkFolderLock
{
public:
    static constexpr const char* kFileName = ".tessarin.lock";

    WorkFolderLock() = default;
    ~WorkFolderLock();
    WorkFolderLock(const WorkFolderLock&) = delete;
    WorkFolderLock& operator=(const WorkFolderLock&) = delete;

    // False only when another program holds the folder; a folder where no lock can be made
    // (read-only, say) is not refused here.
    bool Take(const QString& folder);
    // What stops this start, for the technician.
    QString Refusal() const { return m_Refusal; }

private:
    bool TakeInherited(const QString& path);

    int m_Fd = -1;
    QString m_Refusal;
};
