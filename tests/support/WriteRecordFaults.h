#pragma once
// The ways a write to a simulated Ostra device fails, placed on one value register, and the
// registers of a Regular-framing device that judge what a failed operation left behind.
#include "devsim/OstraDevice.h"

#include <functional>
#include <map>

namespace write_record {

constexpr unsigned kStore = 511;

struct FaultCase
{
    const char* name;
    // Sets the fault up on the value register at address; the device answers again after heal.
    std::function<void(devsim::OstraDevice&, unsigned address)> fault;
    std::function<void(devsim::OstraDevice&, unsigned address)> heal;
    // The put-back itself fails: the session holds it until a store retries it.
    bool held;
};

inline const FaultCase kFaults[] = {
    {"reply lost after the device took the write",
     [](devsim::OstraDevice& d, unsigned a) { d.InjectFaultAt(1, a, devsim::Fault::ReplyLost, 3); },
     [](devsim::OstraDevice&, unsigned) {}, false},
    {"line cut after a write", [](devsim::OstraDevice& d, unsigned a) { d.InjectFaultAt(1, a, devsim::Fault::CutAfter); },
     [](devsim::OstraDevice& d, unsigned) { d.Reconnect(); }, true},
    {"a write refused", [](devsim::OstraDevice& d, unsigned a) { d.AddRegister(a, false); },
     [](devsim::OstraDevice& d, unsigned a) { d.AddRegister(a, true); }, false},
    {"a register silenced", [](devsim::OstraDevice& d, unsigned a) { d.Live().Silence(a); },
     [](devsim::OstraDevice& d, unsigned a) { d.Live().Silence(a, false); }, false},
    // Taken unanswered, then never carried out again: reading back shows the new value.
    {"the put-back failing",
     [](devsim::OstraDevice& d, unsigned a) {
         d.InjectFaultAt(1, a, devsim::Fault::ReplyLost, 3);
         d.InjectFaultAt(1, a, devsim::Fault::Silence, -1);
     },
     [](devsim::OstraDevice& d, unsigned) { d.ClearFaults(); }, true},
    {"a store whose reply is lost",
     [](devsim::OstraDevice& d, unsigned) { d.InjectFaultAt(13, kStore, devsim::Fault::ReplyLost, 3); },
     [](devsim::OstraDevice&, unsigned) {}, false},
};

// Every register of a Regular-framing device's map, working or stored.
inline std::map<unsigned, std::uint16_t> Registers(devsim::RegularMapDevice& device, bool stored)
{
    std::map<unsigned, std::uint16_t> values;
    for (unsigned address = 0; address < 512; address += 2)
        if (device.HasRegister(address))
            values[address] = stored ? device.Memory().StoredU16(address) : device.Memory().U16(address);
    return values;
}

}  // namespace write_record
