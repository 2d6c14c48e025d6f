#pragma once
// What a device channel tells about the values it writes, and asks before it sends: the
// channel calls its journal through this interface only, and knows nothing of what the
// journal keeps.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// A value to put back into the device: how it is written (the framing's write primitive), where
// and with which command (Modbus: the write function, and the slave). Register-framing floats
// carry their bits in value.
struct WriteBack
{
    enum class Kind { RegularU16, RegisterU8, RegisterU16, RegisterInt32, RegisterFloat, ModbusU16 };
    Kind kind = Kind::RegularU16;
    int address = 0;
    std::uint8_t command = 1;
    std::uint32_t value = 0;
    std::uint8_t slave = 0;
    // The page item whose write recorded it: its caption (a language string, so it reads in
    // the language of the moment it is shown) and the text it shows for this value, unit
    // included, or the language string of that text (a list's entry; 0: none). Neither: the
    // item gives none for this place. No item: captionId 0.
    int captionId = 0;
    QString shown{};
    int shownId = 0;
    // The item's page, by its two names: two items may share a caption.
    QString page{};
    QString pageEng{};

    bool SamePlace(const WriteBack& other) const
    {
        return kind == other.kind && address == other.address && slave == other.slave;
    }
};

class ChannelJournal
{
public:
    // Before a request of a primitive (not one of the put-backs).
    virtual void BeforeRequest() = 0;
    // Before a store is sent, when the journal owes values here: false refuses the store.
    virtual bool OwesHere() const = 0;
    virtual bool BeforeStore() = 0;
    // A value write by a primitive; write() sends it.
    virtual bool Write(const WriteBack& place, const std::function<bool()>& write) = 0;
    // A store (or, store false, a discard) was confirmed; or it went unconfirmed (sent: the
    // codes that authorised it, then the request itself; store false: a discard).
    virtual void AfterStore(bool store, const std::vector<WriteBack>& sent) = 0;
    virtual void StoreUnconfirmed(std::vector<WriteBack> sent, bool store) = 0;
    // The codes sent since the last store, taken for the store about to go.
    virtual std::vector<WriteBack> TakeCodesSent() = 0;
    // The channel's port changes.
    virtual void PortChanged(int from, int to) = 0;
    // A save the device confirmed (a line whose save stores its writes).
    virtual void SaveConfirmed() = 0;

protected:
    ~ChannelJournal() = default;
};
