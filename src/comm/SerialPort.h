#pragma once
// One serial port with its watcher thread. The watcher does every read and write of the port and
// reports each received byte and each finished write to the owner by message, in order, waiting
// until the owner has handled them (a burst of bytes is queued whole, then waited for); the
// UI thread only opens, closes, wakes, pauses and hands it bytes to send.
//
// Exchanges: every write starts a new exchange (numbered by WriteBytes, monotonic for the life of
// the object). WM_SERIAL_BYTE carries the byte in the low 8 bits of wParam and the number of the
// exchange it was read in above them; WM_SERIAL_SENT carries the exchange number as wParam. A
// reader can thus refuse a byte that was already on its way when its exchange ended.
#include "platform/SerialDevice.h"
#include "platform/WindowMessages.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Communication-event mask bits (as the port's event mask names them).
constexpr unsigned EV_RXCHAR = 0x0001;
constexpr unsigned EV_RXFLAG = 0x0002;
constexpr unsigned EV_TXEMPTY = 0x0004;
constexpr unsigned EV_CTS = 0x0008;
constexpr unsigned EV_BREAK = 0x0040;
constexpr unsigned EV_ERR = 0x0080;
constexpr unsigned EV_RING = 0x0100;

// Port time-outs in seconds, as OpenPort takes them.
struct SerialTimeouts
{
    unsigned readInterval = 1;
    unsigned readTotalMultiplier = 0;
    unsigned readTotalConstant = 0;
    unsigned writeTotalMultiplier = 0;
    unsigned writeTotalConstant = 0;
};

// The line settings of a framing profile's values: an unknown parity letter is N, a stop-bit
// count other than 2 is one stop bit.
SerialSettings SerialSettingsOf(int baudRate, const QString& parity, int dataBits, int stopBits);

inline std::uint8_t SerialByteOf(WPARAM wParam) { return static_cast<std::uint8_t>(wParam & 0xFF); }
inline std::uint32_t SerialExchangeOf(WPARAM wParam) { return static_cast<std::uint32_t>(wParam >> 8); }

class CSerialPort
{
public:
    CSerialPort();
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    bool OpenPort(MessageTarget* owner, unsigned portNumber, int baudRate, const QString& parity,
                  int dataBits, int stopBits, unsigned eventMask, unsigned bufferSize,
                  const SerialTimeouts& timeouts = {});
    // Queues the bytes for the watcher and returns at once. False (nothing queued) when the port
    // is not open or the bytes exceed the write buffer (twice the buffer size).
    bool WriteBytes(const std::vector<std::uint8_t>& bytes);
    bool StartWatch();
    bool ResumeWatch();
    // Pauses the watcher between transactions: it stops reading at its next step, never while it
    // holds the port lock, and picks up again on ResumeWatch.
    bool SuspendWatch();
    void ClosePort();

    bool IsOpen() const { return m_PortOpen.load(); }
    // The number of the last exchange WriteBytes started (0 before the first write).
    std::uint32_t CurrentExchange() const;
    std::size_t WriteBufferCapacity() const { return m_WriteBuffer.size(); }
    // Bytes have reached the port that the owner has not been handed yet.
    bool BytesOnTheWay() const { return m_Delivering.load() || m_Device.BytesWaiting() > 0; }

    // The COM number of the last OpenPort, kept after a failed open and after ClosePort.
    unsigned m_PortNumber = 0;

private:
    void WatchThread();
    bool ReceiveBytes();  // false when the line failed
    void SendBuffer();
    void SendMaskNotifications();
    void SignalShutdown();

    MessageTarget* m_Owner = nullptr;
    std::thread m_Thread;
    std::mutex m_PortLock;
    std::atomic<bool> m_ThreadAlive{false};
    std::atomic<bool> m_WatcherStarted{false};
    std::atomic<bool> m_PortOpen{false};
    std::atomic<bool> m_Delivering{false};  // the watcher holds bytes it read
    SerialDevice m_Device;
    SerialTimeouts m_Timeouts;

    // Requests from the UI thread to the watcher.
    mutable std::mutex m_StateMutex;
    std::condition_variable m_StateChanged;
    bool m_Shutdown = false;
    bool m_Paused = false;
    bool m_WriteRequested = false;
    std::vector<std::uint8_t> m_WriteBuffer;
    unsigned m_BytesToWrite = 1;
    std::uint32_t m_WriteExchange = 0;  // the exchange of the pending or last write

    unsigned m_EventMask = 0;
    unsigned m_BufferSize = 0;
    std::uint32_t m_ReadExchange = 0;  // watcher thread only: the exchange bytes are read in
};
