#pragma once
// Serial devices by COM number on POSIX: raw termios, exclusive open, purge.
#include <QString>
#include <cstddef>
#include <cstdint>

struct SerialSettings
{
    int baudRate = 9600;
    char parity = 'N';  // N, E, O, M, S; anything else counts as N
    int dataBits = 8;
    int stopBits = 1;
};

// Folder of the comN links (default "ConfigFile/ports", relative to the working directory at
// the time of the look-up).
void SetSerialPortsFolder(const QString& folder);
QString SerialPortsFolder();
// The device behind COM number n: the link "comN" in the ports folder, else the default
// mapping documented in docs/architecture.md. Empty when n has no device.
QString ComPortDevicePath(int comNumber);

// Puts back the settings and modem lines of every port open in this process and clears its
// exclusive mark, for an end that cannot close them in order. Async-signal-safe.
void ClearExclusiveMarksNow();

class SerialDevice
{
public:
    SerialDevice();
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Only a terminal is opened: a serial line, or a pseudo-terminal owned by whoever owns the
    // name it is reached by; the name is followed once (opened O_PATH, judged by its status,
    // then opened through that descriptor).
    //
    // What a port scan makes of the port: Absent (nothing there we may take, held exclusively
    // by this program, or it cannot carry the settings), InUse (a UUCP lock file names a live
    // process, or another process visible in /proc has the line open: not opened at all) or
    // Opens. A probe sets only the speed and the framing flags of c_cflag and puts back just
    // those: the line discipline's flags and characters are never touched, so a line half typed
    // in a terminal stays half typed, and nothing is flushed. The kernel still raises DTR and
    // RTS when the probe opens a line nobody holds, and drops them again at its close when the
    // line has HUPCL; only not opening the line would avoid that.
    enum class PortState { Absent, InUse, Opens };
    static PortState Probe(int comNumber, const SerialSettings& settings);
    // False for a missing, busy (already open exclusively) or unconfigurable port. Closes a
    // port still open first. Raw 8-bit line, no flow control, RTS on and DTR off, both queues
    // purged.
    bool Open(int comNumber, const SerialSettings& settings);
    // Puts back the settings and modem lines the line had when opened. Not while another
    // thread is inside Read or Write.
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Returns bytes written (fewer when the line takes nothing for a second) or -1.
    long Write(const std::uint8_t* data, std::size_t size);
    // Waits up to timeoutMs (-1: no bound) for input or Interrupt(); returns bytes read, 0 on
    // time-out or interrupt, -1 on error (line closed).
    long Read(std::uint8_t* data, std::size_t size, int timeoutMs);
    // Wakes a Read blocked in another thread (safe from any thread while the device exists).
    // An Interrupt with no Read waiting makes the next Read return 0 at once.
    void Interrupt();
    // Drops input and output not yet transferred.
    bool Purge();
    // Received bytes no Read has taken yet.
    int BytesWaiting() const;

private:
    int m_fd = -1;
    int m_wakeFd = -1;
};
