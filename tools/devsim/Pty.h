#pragma once
// A pseudo-terminal whose slave side is linked as "comN" in a ports folder, so the program opens
// it like a serial port by COM number. The simulator owns the master side.
#include <QString>

#include <mutex>
#include <stdexcept>

namespace devsim {

// The COM number's name in the ports folder is taken: by a link that is not a leftover, or a file.
class LinkTaken : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class PtyLink
{
public:
    // Creates the pair, makes it raw and links <portsFolder>/com<comNumber> to the slave.
    // Throws LinkTaken when com<comNumber> exists and is not a simulator's leftover (a link to a
    // pseudo-terminal that is gone, which is replaced), std::runtime_error when the system refuses.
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

    enum class Mark { None, Held, Cleared };
    // The line's exclusive mark: none, held by a program (it holds the line's advisory lock,
    // as the program does while connected), or left by one that ended without clearing it
    // (killed), which is then cleared here so that the line can be opened again.
    Mark CheckExclusiveMark();
    // Removes the link if it still points to this pseudo-terminal.
    void RemoveLink();

private:
    int m_master = -1;
    int m_slave = -1;  // held so that the master never sees a hang-up while the program reopens
    QString m_slavePath;
    QString m_linkPath;
    QString m_replaced;
    std::mutex m_lock;  // Close and CheckExclusiveMark run on different threads
};

}  // namespace devsim
