#pragma once
// One program per working folder: two would write one folder's last choices and saved files
// over each other. The lock is flock(2) on a file in the folder, so a program that dies loses it
// with its process and the next start takes the folder over; run.sh takes the same lock before
// copying into the folder and hands it to the program it starts (TESSARIN_LOCK_FD).
#include <QByteArray>
#include <QString>

class WorkFolderLock
{
public:
    static constexpr const char* kFileName = ".tessarin.lock";

    WorkFolderLock() = default;
    ~WorkFolderLock();
    WorkFolderLock(const WorkFolderLock&) = delete;
    WorkFolderLock& operator=(const WorkFolderLock&) = delete;

    // The lock is taken on the plain file of that name whoever owns it, opened read-only and
    // never through a link; it is made when nothing is there. False when another program holds
    // it, or when it cannot be taken at all (anything but a plain file with one name there, a
    // file that cannot be opened or made): the program never runs on without it. The holder's
    // process number is written only into a lock file of the running user's own.
    bool Take(const QString& folder);
    // What stops this start, for the technician.
    QString Refusal() const { return m_Refusal; }

private:
    bool TakeInherited(const QByteArray& path);

    int m_Fd = -1;
    QString m_Refusal;
};
