/*
 * Answers register requests against a map of known addresses, working on a memory image and
 * logging what was carried out. Answer notes how a request was framed and passes it to the base
 * class; the handlers installed by the constructor lead to Serve for reads and writes and to Store
 * for commit and discard, or reply directly for the link check and the output commands. A request
 * turned down yields nullopt. The map, scripts, code progress and log share m_mapMutex, which is
 * not recursive, so helpers that lock it are called after the caller's own locked block has ended.
 */
#include "devsim/RegisterMapDevice.h"

#include <algorithm>
#include <cstring>

namespace devsim {

namespace {

unsigned AddressOf(const RegisterRequest& request)
{
    // High byte first: the bytes 2 and 146 give 2 * 256 + 146 = 658.
    return request.addressHigh * 256u + request.addressLow;
}

const char* KindName(RegisterAccess::Kind kind)
{
    switch (kind) {
    case RegisterAccess::Kind::Read:
        return "read";
    case RegisterAccess::Kind::Write:
        return "write";
    case RegisterAccess::Kind::Commit:
        return "commit";
    case RegisterAccess::Kind::Discard:
        return "discard";
    case RegisterAccess::Kind::LinkCheck:
        return "link check";
    case RegisterAccess::Kind::Output:
        return "output";
    }
    return "?";
}

// 11/12 one byte, 21/22 two, 31/32 four.
int WidthOf(std::uint8_t command)
{
    // Integer division drops the read/write digit; 32 / 10 = 3 is the one case where the tens
    // digit is not the byte count.
    const int tens = command / 10;
    return tens == 3 ? 4 : tens;
}

}  // namespace

std::int32_t RegisterAccess::I32() const
{
    // The first byte is the most significant. Each shifted byte is widened to unsigned first, as a
    // byte of 128 or more promoted to int would not fit after a shift by 24.
    const std::uint32_t bits = std::uint32_t{value[0]} << 24 | std::uint32_t{value[1]} << 16
                               | std::uint32_t{value[2]} << 8 | value[3];
    return static_cast<std::int32_t>(bits);
}

float RegisterAccess::Float() const
{
    const std::int32_t bits = I32();
    float f = 0;
    // Copies the bit pattern and does not convert the number: the bytes 63 128 0 0 give
    // 0x3F800000, which is 1.0.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

RegisterMapDevice::RegisterMapDevice(const QString& portsFolder, int comNumber, AuthorisationCodes codes)
    : RegisterDevice(portsFolder, comNumber), m_codes(codes)
{
    SetAuthorisation(codes.first, codes.second, false);
    // The command is captured by value, so each handler keeps its own one after the loop moves on,
    // and its width follows from it.
    for (std::uint8_t command : {std::uint8_t{12}, std::uint8_t{22}, std::uint8_t{32}})
        SetHandler(command, [this, command](const RegisterRequest& r, RegisterMemory& m) {
            return Serve(r, m, WidthOf(command), false);
        });
    for (std::uint8_t command : {std::uint8_t{11}, std::uint8_t{21}, std::uint8_t{31}})
        SetHandler(command, [this, command](const RegisterRequest& r, RegisterMemory& m) {
            return Serve(r, m, WidthOf(command), true);
        });
    SetHandler(91, [this](const RegisterRequest& r, RegisterMemory& m) { return Store(r, m, true); });
    SetHandler(92, [this](const RegisterRequest& r, RegisterMemory& m) { return Store(r, m, false); });
    // The link check echoes its value at any address without looking at the map, but ends the
    // output state at address 0 alone.
    SetHandler(0, [this](const RegisterRequest& r, RegisterMemory&) -> Reply {
        {
            std::lock_guard lock(m_mapMutex);
            if (m_silent.count({r.command, AddressOf(r)}))
                return std::nullopt;
            if (AddressOf(r) == 0)
                m_output.reset();
        }
        m_live.Record(r.command, AddressOf(r), false, true);
        Log({RegisterAccess::Kind::LinkCheck, r.command, AddressOf(r), r.value, FramedByCodes()});
        return r.value;
    });
    for (std::uint8_t command : {std::uint8_t{55}, std::uint8_t{56}, std::uint8_t{57}})
        SetHandler(command, [this](const RegisterRequest& r, RegisterMemory&) -> Reply {
            {
                std::lock_guard lock(m_mapMutex);
                if (AddressOf(r) != 0 || m_silent.count({r.command, 0u})) {
                    ++m_refused;
                    return std::nullopt;
                }
                m_output = OutputState{r.command, r.value};
            }
            // Log takes m_mapMutex itself, so the block above has to release it first or this
            // thread would deadlock.
            Log({RegisterAccess::Kind::Output, r.command, 0, r.value, FramedByCodes()});
            return r.value;
        });
}

RegisterMapDevice::~RegisterMapDevice()
{
    // Called here and not left to the base class: the handlers capture this and use the map, log
    // and mutex, which are already destroyed when the base destructor runs.
    Stop();
}

void RegisterMapDevice::AddRegister(const RegisterDef& def)
{
    std::lock_guard lock(m_mapMutex);
    // A second definition of the same address replaces the first, so one entry of a map can be
    // overridden after AddMap.
    m_map[def.address] = def;
}

void RegisterMapDevice::AddMap(const std::vector<RegisterDef>& map)
{
    for (const RegisterDef& def : map)
        AddRegister(def);
}

void RegisterMapDevice::AddWriteCommand(std::uint8_t command, int width)
{
    // The width is given and not derived from the command number. Going through Serve keeps the
    // map, width, writable and lock checks in force for the added command.
    SetHandler(command, [this, width](const RegisterRequest& r, RegisterMemory& m) { return Serve(r, m, width, true); });
}

void RegisterMapDevice::AddReadWidth(unsigned address, int width)
{
    std::lock_guard lock(m_mapMutex);
    m_readWidths.insert({address, width});
}

bool RegisterMapDevice::HasRegister(unsigned address) const
{
    std::lock_guard lock(m_mapMutex);
    return m_map.count(address) != 0;
}

QString RegisterMapDevice::RegisterName(unsigned address) const
{
    std::lock_guard lock(m_mapMutex);
    auto it = m_map.find(address);
    return it == m_map.end() ? QString() : QString::fromLatin1(it->second.name);
}

void RegisterMapDevice::SetUserLocked(bool locked)
{
    std::lock_guard lock(m_mapMutex);
    m_userLocked = locked;
}

void RegisterMapDevice::SetCodeRegisters(unsigned first, unsigned second, bool commitNeedsCodes)
{
    std::lock_guard lock(m_mapMutex);
    m_hasCodeRegisters = true;
    m_codeRegister[0] = first;
    m_codeRegister[1] = second;
    // Codes taken so far belonged to the previous registers and must not count towards a commit
    // under the new ones.
    m_codeReceived[0] = m_codeReceived[1] = false;
    m_commitNeedsCodes = commitNeedsCodes;
}

void RegisterMapDevice::SetCommitNeedsCodes(bool on)
{
    std::lock_guard lock(m_mapMutex);
    m_commitNeedsCodes = on;
}

void RegisterMapDevice::SilenceAt(std::uint8_t command, unsigned address)
{
    std::lock_guard lock(m_mapMutex);
    m_silent.insert({command, address});
}

void RegisterMapDevice::ClearSilence()
{
    std::lock_guard lock(m_mapMutex);
    m_silent.clear();
}

float RegisterMapDevice::OutputState::Float() const
{
    // Wraps the bytes in a temporary access to share its decoding; only the value matters to the
    // result.
    return RegisterAccess{RegisterAccess::Kind::Output, command, 0, value, false}.Float();
}

std::optional<RegisterMapDevice::OutputState> RegisterMapDevice::Output() const
{
    std::lock_guard lock(m_mapMutex);
    return m_output;
}

void RegisterMapDevice::ResetOnWrite(unsigned written, unsigned reset, std::uint8_t value)
{
    std::lock_guard lock(m_mapMutex);
    m_resets[written] = {reset, value};
}

void RegisterMapDevice::ScriptByMode(unsigned address, const std::vector<unsigned>& modeBytes,
                                     const std::vector<std::uint8_t>& modes, const std::vector<float>& readings)
{
    std::lock_guard lock(m_mapMutex);
    // The mode bytes are kept once per address, so a later call replaces them for all scripts of
    // that address. Scripts meant to work together must name the same bytes in the same order.
    m_modeBytes[address] = modeBytes;
    m_modeScripts[{address, modes}] = ModeScript{readings, 0};
}

std::optional<float> RegisterMapDevice::ScriptedReading(unsigned address, const RegisterMemory& memory)
{
    std::lock_guard lock(m_mapMutex);
    auto bytes = m_modeBytes.find(address);
    if (bytes == m_modeBytes.end())
        return std::nullopt;
    // The present modes, in the order of the mode bytes, form the script's key; one differing byte
    // means no script is found and the read is answered from memory.
    std::vector<std::uint8_t> modes;
    for (unsigned byte : bytes->second)
        modes.push_back(memory.U8(byte));
    auto it = m_modeScripts.find({address, modes});
    if (it == m_modeScripts.end() || it->second.readings.empty())
        return std::nullopt;
    ModeScript& script = it->second;
    // The index is clamped to the last reading: with three readings, next runs 0, 1, 2, 3 and
    // stays at 3, giving index 2 from then on. The empty script is turned away above because
    // size() - 1 would wrap round.
    const float reading = script.readings[std::min(script.next, script.readings.size() - 1)];
    if (script.next < script.readings.size())
        ++script.next;
    return reading;
}

std::vector<RegisterAccess> RegisterMapDevice::Accesses() const
{
    // Hands out a copy, so callers can walk it, and call other locking methods, while requests go
    // on being logged.
    std::lock_guard lock(m_mapMutex);
    return m_log;
}

std::vector<RegisterAccess> RegisterMapDevice::Writes() const
{
    std::vector<RegisterAccess> writes;
    for (const RegisterAccess& a : Accesses())
        if (a.kind == RegisterAccess::Kind::Write)
            writes.push_back(a);
    return writes;
}

std::set<unsigned> RegisterMapDevice::WrittenAddresses() const
{
    std::set<unsigned> addresses;
    for (const RegisterAccess& a : Writes())
        addresses.insert(a.address);
    return addresses;
}

int RegisterMapDevice::Commits() const
{
    int n = 0;
    for (const RegisterAccess& a : Accesses())
        n += a.kind == RegisterAccess::Kind::Commit;
    return n;
}

int RegisterMapDevice::Discards() const
{
    int n = 0;
    for (const RegisterAccess& a : Accesses())
        n += a.kind == RegisterAccess::Kind::Discard;
    return n;
}

int RegisterMapDevice::Refused() const
{
    std::lock_guard lock(m_mapMutex);
    return m_refused;
}

void RegisterMapDevice::ResetLog()
{
    // Clears the log and the refusal count; the output state, code progress, script positions and
    // m_live stay as they are.
    std::lock_guard lock(m_mapMutex);
    m_log.clear();
    m_refused = 0;
}

QStringList RegisterMapDevice::LogText() const
{
    QStringList lines;
    for (const RegisterAccess& a : Accesses()) {
        QString line = QStringLiteral("%1 %2").arg(QString::fromLatin1(KindName(a.kind))).arg(a.address);
        const QString name = RegisterName(a.address);
        // Commits, discards and the like are logged by address too, but do not act on the register
        // there, so its name would mislead.
        if (!name.isEmpty() && (a.kind == RegisterAccess::Kind::Read || a.kind == RegisterAccess::Kind::Write))
            line += ' ' + name;
        if (a.kind == RegisterAccess::Kind::Write || a.kind == RegisterAccess::Kind::Output
            || a.kind == RegisterAccess::Kind::Commit)
            line += QStringLiteral(" = %1 %2 %3 %4").arg(a.value[0]).arg(a.value[1]).arg(a.value[2]).arg(a.value[3]);
        lines << line;
    }
    return lines;
}

Bytes RegisterMapDevice::Answer(const Bytes& request, Fault fault)
{
    // Set before the base class runs, since the handlers read it while answering. The size is
    // tested first so that both indexes are valid, and both end bytes must match.
    m_framedByCodes = request.size() == kRegisterFrameSize && request[0] == m_codes.first
                      && request[kRegisterFrameSize - 1] == m_codes.second;
    return RegisterDevice::Answer(request, fault);
}

RegisterMapDevice::Reply RegisterMapDevice::Refuse()
{
    std::lock_guard lock(m_mapMutex);
    ++m_refused;
    return std::nullopt;
}

void RegisterMapDevice::Log(const RegisterAccess& access)
{
    std::lock_guard lock(m_mapMutex);
    m_log.push_back(access);
}

RegisterMapDevice::Reply RegisterMapDevice::Serve(const RegisterRequest& request, RegisterMemory& memory,
                                                   int width, bool write)
{
    const unsigned address = AddressOf(request);
    {
        std::lock_guard lock(m_mapMutex);
        auto it = m_map.find(address);
        // The end-of-map test comes before the entry is used. An added read width helps reads
        // alone: a two-byte register with read width 4 answers 22 and 32, but 31 is still refused.
        const bool refused = m_silent.count({request.command, address}) || m_live.Silenced(address) || it == m_map.end()
                             || (it->second.width != width && (write || !m_readWidths.count({address, width})))
                             || (write && !it->second.writable)
                             || (write && m_userLocked && !m_framedByCodes);
        if (refused) {
            ++m_refused;
            m_live.Record(request.command, address, write, false);
            return std::nullopt;
        }
        // Reached by accepted writes only, so the code registers must be in the map and writable.
        // The flag is assigned afresh, so a wrong value written later withdraws a code already
        // received.
        if (write && m_hasCodeRegisters) {
            for (int k = 0; k < 2; ++k)
                if (address == m_codeRegister[k])
                    m_codeReceived[k] = request.value[0] == (k == 0 ? m_codes.first : m_codes.second);
        }
    }
    const auto size = static_cast<std::size_t>(width);
    // Zero-filled, so a narrow read has defined trailing bytes: a two-byte read of 1 44 answers 1
    // 44 0 0.
    std::array<std::uint8_t, 4> value{};
    if (write) {
        memory.Write(address, Bytes(request.value.begin(), request.value.begin() + static_cast<std::ptrdiff_t>(size)));
        value = request.value;
        // Copied out under the lock and applied after the register's own write, so the reset wins
        // where they overlap. It goes straight to memory, without a map check or a log entry.
        std::optional<std::pair<unsigned, std::uint8_t>> reset;
        {
            std::lock_guard lock(m_mapMutex);
            if (auto it = m_resets.find(address); it != m_resets.end())
                reset = it->second;
        }
        if (reset)
            memory.Write(reset->first, {reset->second});
    } else {
        // A scripted reading is first stored in memory, most significant byte first as I32
        // expects, and then delivered by the ordinary read below.
        if (const std::optional<float> reading = ScriptedReading(address, memory)) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &*reading, sizeof bits);
            memory.Write(address, {std::uint8_t(bits >> 24), std::uint8_t(bits >> 16), std::uint8_t(bits >> 8),
                                   std::uint8_t(bits)});
        }
        m_live.BeforeRead(address, memory);
        const Bytes data = memory.Read(address, size);
        for (std::size_t i = 0; i < size; ++i)
            value[i] = data[i];
    }
    // A read is logged with the value answered, a write with all four bytes of the request, even
    // those beyond the register's width.
    Log({write ? RegisterAccess::Kind::Write : RegisterAccess::Kind::Read, request.command, address,
         write ? request.value : value, m_framedByCodes});
    m_live.Record(request.command, address, write, true);
    return value;
}

RegisterMapDevice::Reply RegisterMapDevice::Store(const RegisterRequest& request, RegisterMemory& memory, bool commit)
{
    {
        std::lock_guard lock(m_mapMutex);
        // Framing the commit by the codes stands in for the two code registers; otherwise both
        // must have received theirs. A discard does not need them.
        const bool codesMissing = commit && m_commitNeedsCodes && !m_framedByCodes
                                  && !(m_codeReceived[0] && m_codeReceived[1]);
        if (AddressOf(request) != 0 || m_silent.count({request.command, 0u}) || m_live.Silenced(AddressOf(request))
            || codesMissing || (m_userLocked && !m_framedByCodes)) {
            ++m_refused;
            m_live.Record(request.command, AddressOf(request), true, false);
            return std::nullopt;
        }
        // An accepted commit or discard uses the codes up. A refused one returns earlier and keeps
        // them, so a commit lacking one code can be repeated once that code is written.
        m_codeReceived[0] = m_codeReceived[1] = false;
    }
    if (commit)
        memory.Commit();
    else
        memory.Discard();
    Log({commit ? RegisterAccess::Kind::Commit : RegisterAccess::Kind::Discard, request.command, 0, request.value,
         m_framedByCodes});
    m_live.Record(request.command, 0, true, true);
    return request.value;
}

}  // namespace devsim
