#pragma once
// A pseudo-terminal pair standing in for a serial line: the program opens the slave by COM
// number (through a comN link in the ports folder); the test or a simulator works the master.
#include <QByteArray>
#include <QString>
#include <termios.h>

class PseudoTerminal
{
public:
    // Opens the pair, sets the slave raw and keeps it open so the master never sees a hang-up
    // while the program has the line closed. IsOpen() tells whether it worked.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool IsOpen() const { return m_master >= 0; }
    QString SlavePath() const { return m_slavePath; }
    int MasterFd() const { return m_master; }

    // Links the slave as "comN" in the folder (empty: SerialPortsFolder()), replacing an
    // existing entry; the link goes when this object does.
    bool LinkAsCom(int comNumber, const QString& portsFolder = QString());

    // Writes all bytes to the master side (what the device sends).
    bool Write(const QByteArray& bytes);
    // Reads until count bytes have come or timeoutMs has passed; returns what came.
    QByteArray Read(int count, int timeoutMs);
    // Waits up to timeoutMs for the first bytes, then returns what is there.
    QByteArray ReadSome(int timeoutMs);
    // Waits until the program's side has at least count bytes waiting to be read.
    bool WaitForSlaveInput(int count, int timeoutMs) const;
    // Drops whatever the program has written and not been read yet.
    void Drain();

    // The line settings the program gave the slave.
    termios SlaveSettings() const;
    // Whether this kernel's pseudo-terminals keep character size and parity enable (Linux
    // forces 8 bits without parity); the other settings are always kept.
    bool KeepsCharacterFraming() const;

    // Ends the line as an unplugged adapter would: the program's reads report an error.
    void Hangup();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_link;
};
