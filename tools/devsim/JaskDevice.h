#pragma once
// Jask-Pruvo and Jask-Zindel devices on Modbus RTU. Each knows its register map: input
// registers (function 4) with the firmware version and date, holding registers (functions 3
// and 6) with the settings. A request for a register outside the map gets exception 2, another
// slave's request no answer. Read replies carry the register count in byte 2, as these devices
// do; writes are echoed.
//
// Writes change the working registers; the save command (Pruvo 170 to 513, Zindel 3 to 512)
// stores them. The "Ulmetra" Pruvo has no save command: its writes are stored at once.
#include "devsim/Simulator.h"

#include <chrono>
#include <map>
#include <mutex>

namespace devsim {

class JaskDevice : public Simulator
{
public:
    enum class Model { PruvoVorlant, PruvoUlmetra, Zindel };

    // One request the device received from its master, in order.
    struct Access
    {
        std::uint8_t function;
        std::uint16_t reg;
        std::uint16_t value;  // the written value, or the register count of a read
        bool refused;         // answered with an exception
    };

    // A device as it leaves the factory (see the constructor for the values).
    JaskDevice(const QString& portsFolder, int comNumber, Model model);
    ~JaskDevice() override;

    static std::uint8_t SlaveOf(Model model) { return model == Model::Zindel ? 7 : 10; }
    Model DeviceModel() const { return m_model; }

    // Presets (working and stored alike). False for a register outside the map.
    bool SetHolding(std::uint16_t reg, std::uint16_t value);
    bool SetInput(std::uint16_t reg, std::uint16_t value);
    std::uint16_t Holding(std::uint16_t reg) const;
    std::uint16_t StoredHolding(std::uint16_t reg) const;
    std::uint16_t Input(std::uint16_t reg) const;
    int Saves() const;

    std::vector<Access> Log() const;
    // When the device took each request of the log.
    std::vector<std::chrono::steady_clock::time_point> LogTimes() const;
    // The written registers, in order (function 6, not refused).
    std::vector<std::uint16_t> WrittenRegisters() const;
    void ResetLog();

protected:
    std::optional<Bytes> ExtractRequest(Bytes& buffer, bool lineIdle) override;
    Bytes Answer(const Bytes& request, Fault fault) override;

private:
    Bytes Exception(std::uint8_t function, std::uint8_t code) const;
    bool IsSave(std::uint16_t reg) const;

    const Model m_model;
    const std::uint8_t m_slave;
    mutable std::mutex m_mutex;
    std::map<std::uint16_t, std::uint16_t> m_input;
    std::map<std::uint16_t, std::uint16_t> m_holding;
    std::map<std::uint16_t, std::uint16_t> m_stored;
    std::vector<Access> m_log;
    std::vector<std::chrono::steady_clock::time_point> m_logTimes;
    int m_saves = 0;
};

}  // namespace devsim
