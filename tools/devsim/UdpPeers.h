#pragma once
// The program's UDP peers on the local machine: the calibrator gateway and a control system.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace devsim {

// The gateway in front of the multifunction calibrator: logs every "Step" text it gets and
// answers the measuring commands (MC6MeasureV / MC6MeasureI) as told. Its own thread.
class CalibratorGateway
{
public:
    enum class Mode {
        Value,        // the value text
        Echo,         // "MC6V"/"MC6I" first, then the value text
        Garbage,      // a text that holds no number
        Silence,      // nothing
        Late,         // the value text after the late delay
        WrongSource,  // the value text, but sent from another address (127.0.0.2)
    };

    // Binds address:port (0: any free port). Throws std::runtime_error when it cannot.
    explicit CalibratorGateway(unsigned short port = 0, const std::string& address = "127.0.0.1");
    ~CalibratorGateway();
    CalibratorGateway(const CalibratorGateway&) = delete;
    CalibratorGateway& operator=(const CalibratorGateway&) = delete;

    unsigned short Port() const { return m_port; }
    void SetMode(Mode mode);
    void SetValueText(const std::string& text);
    // Value texts for the next measurements, one each, in order; then the value text again, or
    // (repeat) the same texts again from the first.
    void ScriptValues(std::vector<std::string> texts, bool repeat = false);
    void SetLateMs(int ms);
    // What the calibrator's measuring input reads, asked at each measurement: a calibrator on a
    // device's output measures what the device drives then. nullopt: nothing measured (the
    // script or the value text answers). Called on the gateway's thread.
    void MeasureFrom(std::function<std::optional<std::string>()> signal);
    // Sends a text now, unasked, to where the last step came from (or to port on 127.0.0.1).
    void SendUnasked(const std::string& text, unsigned short port = 0);

    std::vector<std::string> Texts() const;
    bool WaitForTexts(std::size_t n, int timeoutMs) const;

private:
    void Run();
    void SendFrom(int socket, const std::string& text, unsigned address, unsigned short port);

    int m_socket = -1;
    int m_otherSocket = -1;
    int m_wake[2] = {-1, -1};
    unsigned short m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    Mode m_mode = Mode::Value;
    std::string m_value = "1.00000";
    std::deque<std::string> m_script;
    std::vector<std::string> m_repeated;  // refills the script when it runs out
    std::function<std::optional<std::string>()> m_signal;
    int m_lateMs = 300;
    std::vector<std::string> m_texts;
    unsigned m_lastAddress = 0;
    unsigned short m_lastPort = 0;
};

// A control system: sends commands from its own address (any 127.x.y.z) and takes the replies.
class ControlClient
{
public:
    // Throws std::runtime_error when the address cannot be bound.
    explicit ControlClient(const std::string& address = "127.0.0.1", unsigned short port = 0);
    ~ControlClient();
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;

    unsigned short Port() const { return m_port; }
    bool Send(const std::string& text, unsigned short toPort, const std::string& toAddress = "127.0.0.1");
    // The next datagram that has arrived, without waiting.
    std::optional<std::string> TryReceive();
    // Waits up to timeoutMs (blocking: for a thread that is not the program's).
    std::optional<std::string> Receive(int timeoutMs);

private:
    int m_socket = -1;
    unsigned short m_port = 0;
};

}  // namespace devsim
