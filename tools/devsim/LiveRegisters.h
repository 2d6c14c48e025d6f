#pragma once
// What a map device needs to stand in for a running device: registers whose readings change
// (a script of readings per register, replaced at any time while the device runs), registers
// that stop answering, and a timestamped log of every request the map saw. The map devices of
// every framing own one and consult it for each request.
#include "devsim/Memory.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace devsim {

struct MapAccess
{
    std::chrono::steady_clock::time_point at;
    std::uint8_t command;
    unsigned address;
    bool write;
    bool answered;
};

class LiveRegisters
{
public:
    using Reading = std::vector<std::uint8_t>;  // big-endian, as the memory holds it

    // Each read of the register takes the next reading; the last one then stays. A new script
    // replaces the old one at once, also while the device is answering.
    void Script(unsigned address, std::vector<Reading> readings);
    void ScriptU8(unsigned address, const std::vector<std::uint8_t>& values);
    void ScriptU16(unsigned address, const std::vector<std::uint16_t>& values);
    void ScriptI32(unsigned address, const std::vector<std::int32_t>& values);
    void ScriptFloat(unsigned address, const std::vector<float>& values);
    void ClearScripts();

    // A silenced register leaves every request to it (read or write) unanswered.
    void Silence(unsigned address, bool on = true);
    bool Silenced(unsigned address) const;
    // A register whose writes go unanswered and change nothing; it still answers reads.
    void SilenceWrites(unsigned address, bool on = true);
    bool WritesSilenced(unsigned address) const;

    // Called by the device for a read about to be answered: the next scripted reading goes
    // into the working memory.
    void BeforeRead(unsigned address, RegisterMemory& memory);
    void Record(std::uint8_t command, unsigned address, bool write, bool answered);

    std::vector<MapAccess> Accesses() const;
    // The addresses of the answered reads, in order (command 0: any).
    std::vector<unsigned> ReadAddresses(std::uint8_t command = 0) const;
    std::vector<unsigned> WriteAddresses(std::uint8_t command = 0) const;
    void ClearAccesses();

private:
    struct Script_
    {
        std::vector<Reading> readings;
        std::size_t next = 0;
    };
    mutable std::mutex m_mutex;
    std::map<unsigned, Script_> m_scripts;
    std::set<unsigned> m_silenced;
    std::set<unsigned> m_writesSilenced;
    std::vector<MapAccess> m_accesses;
};

}  // namespace devsim
