#pragma once
// In place of the desktop's communications control: a serial port with the control's
// properties. Received bytes are kept until Input is read; each arrival is reported to the event
// target as WM_METER_DATA (the control's communication event), when a receive threshold is set.
// Unread bytes beyond kInputLimit push the oldest out.
#include "platform/SerialDevice.h"
#include "platform/WindowMessages.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

constexpr short comEvReceive = 2;

class CMSComm
{
public:
    CMSComm() = default;
    ~CMSComm();
    CMSComm(const CMSComm&) = delete;
    CMSComm& operator=(const CMSComm&) = delete;

    // Where the communication events go (the multimeter set-up page).
    void SetEventTarget(MessageTarget* target) { m_Target = target; }

    void SetCommPort(short port) { m_CommPort = port; }
    void SetInputLen(short length) { m_InputLen = length; }
    // Opening can fail (no such port, or busy): GetPortOpen tells.
    void SetPortOpen(bool open);
    bool GetPortOpen() const { return m_Device.IsOpen(); }
    void SetRThreshold(short threshold) { m_RThreshold = threshold; }
    // "baud,parity,data,stop", e.g. "9600,n,8,1".
    void SetSettings(const QString& settings);
    void SetOutput(const std::vector<std::uint8_t>& bytes);
    // The bytes received so far (at most InputLen of them; 0: all), taken out of the buffer.
    std::vector<std::uint8_t> GetInput();
    // Bytes waiting to be taken by GetInput.
    std::size_t GetInBufferCount();
    short GetCommEvent() const { return m_CommEvent.load(); }

    // A flooding line keeps only the newest bytes, never more than this.
    static constexpr std::size_t kInputLimit = 64 * 1024;
    void SetInputMode(long mode) { m_InputMode = mode; }

private:
    void ReadLoop();

    MessageTarget* m_Target = nullptr;
    short m_CommPort = 1;
    short m_InputLen = 0;
    short m_RThreshold = 0;
    long m_InputMode = 0;
    SerialSettings m_Settings;
    SerialDevice m_Device;
    std::thread m_Reader;
    std::atomic<bool> m_Stop{false};
    std::atomic<short> m_CommEvent{0};
    std::mutex m_InputMutex;
    std::vector<std::uint8_t> m_Input;
    bool m_OverflowReported = false;  // once per open
};
