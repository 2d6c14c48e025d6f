#pragma once
// A simulated device as a fixture hands it out, and as the fixture holds it.
#include <memory>

// All of the device but its own log reset. The fixture's ResetLog clears the channel's repeats
// with the log; a repeat left from before a reset could otherwise excuse a request sent twice
// after it.
template <class Device>
class SimulatedDevice final : public Device
{
public:
    using Device::Device;
    void ResetLog() = delete;
};

// Owns the started device; hands out its log for reading only. Owner, the fixture, resets it.
template <class Base, class Owner>
class HeldDevice
{
public:
    const Base* operator->() const { return m_device.get(); }
    const Base& operator*() const { return *m_device; }
    explicit operator bool() const { return m_device != nullptr; }
    void reset() { m_device.reset(); }

private:
    friend Owner;
    std::unique_ptr<Base> m_device;
};
