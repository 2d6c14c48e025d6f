#pragma once
// A pseudo-terminal whose slave side is linked as "comN" in a ports folder, so the program opens
// it like a serial port by COM number. The simulator owns the master side.
#include <QString>

namespace devsim {

class PtyLink
{
public:
    // Creates the pair, makes it raw and links <portsFolder>/com<comNumber> to the slave.
    // Throws std::runtime_error when the system refuses.
    PtyLink(const QString& portsFolder, int comNumber);
    ~PtyLink();
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;

    int MasterFd() const { return m_master; }
    QString SlavePath() const { return m_slavePath; }
    QString LinkPath() const { return m_linkPath; }
    bool IsOpen() const { return m_master >= 0; }
    // Hangs the line up: the program's reads fail and the device path disappears.
    void Close();

private:
    int m_master = -1;
    int m_slave = -1;  // held so that the master never sees a hang-up while the program reopens
    QString m_slavePath;
    QString m_linkPath;
};

}  // namespace devsim
