#pragma once
// A pseudo-terminal whose slave side is linked as "comN" in a ports folder, so the program opens
// it like a serial port by COM number. The simulator owns the master side.
#include <QString>

#include <functional>
#include <mutex>
#include <stdexcept>
#include <sys/types.h>

namespace devsim {

// The COM number's name in the ports folder is taken: by a link that is not a leftover, or a file.
class LinkTaken : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The points a link's set-up passes, for a test to pause it at: the ports folder's lock found
// held by another simulator (each time it is tried), the name looked at (the lock held), and
// the link made (the lock still held).
enum class PtyStep
{
    LockBusy,
    Looked,
    Linked,
};
using PtyStepHook = std::function<void(PtyStep, const QString& linkPath)>;
// Returns the previous hook; an empty one lets every step run on.
PtyStepHook SetPtyStepHook(PtyStepHook hook);

class PtyLink
{
public:
    // Creates the pair, makes it raw and links <portsFolder>/com<comNumber> to the slave.
    // Throws LinkTaken when com<comNumber> exists and is not a simulator's leftover (a link to a
    // pseudo-terminal that is gone, which is replaced), std::runtime_error when the system
    // refuses or another simulator holds the ports folder's lock too long. Simulators look at
    // and replace a leftover one at a time, under that lock (flock on the folder).
    PtyLink(const QString& portsFolder, int comNumber);
    ~PtyLink();
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;

    int MasterFd() const { return m_master; }
    QString SlavePath() const { return m_slavePath; }
    QString LinkPath() const { return m_linkPath; }
    bool IsOpen() const { return m_master >= 0; }
    // Where the leftover it replaced pointed, or empty.
    QString ReplacedTarget() const { return m_replaced; }
    // Hangs the line up: the program's reads fail and the device path disappears.
    void Close();

    enum class Mark { None, Held, Cleared, HeldWithoutLock };
    // The line's exclusive mark: none, held by a program (it holds the line's advisory lock,
    // as the program does while connected), left by one that ended without clearing it
    // (killed: nobody else has the line open), which is then cleared here so that the line can
    // be opened again, or held by a program that has the line open without its lock (left).
    Mark CheckExclusiveMark();
    // Removes the link if it is still the one made here.
    void RemoveLink();

private:
    int m_master = -1;
    int m_slave = -1;  // held so that the master never sees a hang-up while the program reopens
    QString m_slavePath;
    QString m_linkPath;
    QString m_replaced;
    // The link made here: a link by the same name is another's (inode numbers are reused, the
    // change time with them is not).
    dev_t m_linkDevice = 0;
    ino_t m_linkInode = 0;
    long long m_linkChanged = 0;
    std::mutex m_lock;  // Close and CheckExclusiveMark run on different threads
};

}  // namespace devsim
