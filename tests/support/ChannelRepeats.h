#pragma once
// What a device carried out against what a test expects, allowing a step to repeat only where
// the channel itself sent its request again (a reply that came after the window on a busy
// machine, or one that did not parse). A request the program itself sent twice is a fault the
// tests catch, a store or commit as much as any write.
#include "comm/DeviceComm.h"

#include <gtest/gtest.h>

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// A request the channel sent more than once in a row, and how many times more.
template <class T>
struct RepeatedStep
{
    T step;
    int extra;
};

namespace channel_repeats {
inline std::string Describe(const QString& step)
{
    return step.toStdString();
}
template <class T>
std::string Describe(const T& step)
{
    return testing::PrintToString(step);
}
}  // namespace channel_repeats

// actual: the device's log; expected: the test's steps; repeats: the channel's, in order. Right
// after a step the log may hold up to `extra` more copies of it where the next unused repeat of
// the same step stands (fewer: a silenced attempt never reaches the device); nothing else may
// differ. A repeat never attached grants nothing.
template <class T>
testing::AssertionResult SameSteps(const std::vector<T>& actual, const std::vector<T>& expected,
                                   const std::vector<RepeatedStep<T>>& repeats)
{
    const std::size_t ne = expected.size(), ng = repeats.size(), na = actual.size();
    // memo[(e, g, a)]: 0 unknown, 1 fails, 2 matches.
    std::vector<char> memo((ne + 1) * (ng + 1) * (na + 1), 0);
    std::function<bool(std::size_t, std::size_t, std::size_t)> match = [&](std::size_t e, std::size_t g,
                                                                            std::size_t a) -> bool {
        if (e == ne)
            return a == na;
        char& known = memo[(e * (ng + 1) + g) * (na + 1) + a];
        if (known)
            return known == 2;
        bool same = false;
        if (a < na && actual[a] == expected[e]) {
            same = match(e + 1, g, a + 1);
            for (std::size_t r = g; r < ng && !same; ++r) {
                if (!(repeats[r].step == expected[e]))
                    continue;
                for (std::size_t k = 1; k <= std::size_t(repeats[r].extra) && a + k < na && actual[a + k] == expected[e] && !same; ++k)
                    same = match(e + 1, r + 1, a + 1 + k);
            }
        }
        known = same ? 2 : 1;
        return same;
    };
    if (match(0, 0, 0))
        return testing::AssertionSuccess();
    auto text = [](const std::vector<T>& steps) {
        std::string joined;
        for (const T& s : steps)
            joined += (joined.empty() ? "" : " ") + channel_repeats::Describe(s);
        return "[" + joined + "]";
    };
    std::vector<T> repeated;
    for (const RepeatedStep<T>& r : repeats)
        repeated.push_back(r.step);
    return testing::AssertionFailure() << "the device did " << text(actual) << ", expected " << text(expected)
                                       << ", the channel repeated " << text(repeated);
}

// A log with the copies the channel's repeats may have added taken out, each repeat where it
// first fits: what the program itself asked, to compare with a later run. A repeat of a request
// the log never holds (a silenced one, or one another log keeps) is passed over.
template <class T>
std::vector<T> WithoutRepeats(const std::vector<T>& log, const std::vector<RepeatedStep<T>>& repeats)
{
    std::vector<T> asked;
    std::size_t g = 0;
    for (std::size_t a = 0; a < log.size(); ++a) {
        asked.push_back(log[a]);
        std::size_t r = g;
        while (r < repeats.size() && !(repeats[r].step == log[a]))
            ++r;
        // A repeat adds its copies right after the request; where none follows, it is not this one.
        if (r == repeats.size() || a + 1 == log.size() || !(log[a + 1] == log[a]))
            continue;
        for (int k = 0; k < repeats[r].extra && a + 1 < log.size() && log[a + 1] == log[a]; ++k)
            ++a;
        g = r + 1;
    }
    return asked;
}

// Records the repeats of a channel while it lives (the device channel by default).
class ChannelRepeats
{
public:
    explicit ChannelRepeats(CDeviceComm& comm = g_DeviceComm) : m_Comm(comm)
    {
        m_Comm.SetRepeatHook([this](const CDeviceComm::Repeat& r) { m_Reports.push_back(r); });
    }
    ~ChannelRepeats() { m_Comm.SetRepeatHook(nullptr); }
    ChannelRepeats(const ChannelRepeats&) = delete;
    ChannelRepeats& operator=(const ChannelRepeats&) = delete;

    const std::vector<CDeviceComm::Repeat>& Reports() const { return m_Reports; }
    void Clear() { m_Reports.clear(); }
    // Further attempts in all.
    int Count() const { return static_cast<int>(m_Reports.size()); }
    // One entry per request sent again: its frame and how many times more.
    std::vector<RepeatedStep<Bytes>> Frames() const
    {
        std::vector<RepeatedStep<Bytes>> frames;
        for (const CDeviceComm::Repeat& r : m_Reports) {
            if (r.attempt == 2 || frames.empty())
                frames.push_back({r.request, 1});
            else
                ++frames.back().extra;
        }
        return frames;
    }
    // Frames() as a test's steps; describe gives nullopt for a request the steps leave out.
    template <class T, class Describe>
    std::vector<RepeatedStep<T>> Steps(Describe describe) const
    {
        std::vector<RepeatedStep<T>> steps;
        for (const RepeatedStep<Bytes>& f : Frames())
            if (std::optional<T> step = describe(f.step))
                steps.push_back({*step, f.extra});
        return steps;
    }
    // A count of requests at the device against the count the program sends: at most the
    // channel's further attempts more.
    testing::AssertionResult CountIs(int actual, int expected) const
    {
        if (actual >= expected && actual <= expected + Count())
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the device took " << actual << " requests, expected " << expected
                                           << " and the channel's " << Count() << " repeats at most";
    }

private:
    CDeviceComm& m_Comm;
    std::vector<CDeviceComm::Repeat> m_Reports;
};

// The command, address and value bytes of a Regular (7 bytes) or register-framing (20 bytes)
// request, as the simulated devices log them.
struct FrameRequest
{
    std::uint8_t command = 0;
    unsigned address = 0;
    std::array<std::uint8_t, 4> value{};
};
inline std::optional<FrameRequest> RequestOfFrame(const Bytes& frame)
{
    if (frame.size() != kRegularFrameSize && frame.size() != kRegisterFrameSize)
        return std::nullopt;
    FrameRequest r;
    r.command = frame[1];
    r.address = frame[2] * 256u + frame[3];
    const std::size_t bytes = frame.size() == kRegularFrameSize ? 2 : 4;
    for (std::size_t i = 0; i < bytes; ++i)
        r.value[i] = frame[4 + i];
    return r;
}

// The function, register and value (a read's register count) of a Modbus RTU request, as the
// simulated Modbus devices log them.
struct ModbusStep
{
    std::uint8_t function = 0;
    std::uint16_t reg = 0;
    std::uint16_t value = 0;
    bool operator==(const ModbusStep&) const = default;
    friend void PrintTo(const ModbusStep& r, std::ostream* out)
    {
        *out << int(r.function) << " " << r.reg << (r.function == 6 ? "=" : "x") << r.value;
    }
};
inline std::optional<ModbusStep> ModbusStepOfFrame(const Bytes& frame)
{
    constexpr std::size_t kModbusRequestSize = 8;  // slave, function, register, value, CRC
    if (frame.size() != kModbusRequestSize)
        return std::nullopt;
    return ModbusStep{frame[1], std::uint16_t(frame[2] * 256u + frame[3]), std::uint16_t(frame[4] * 256u + frame[5])};
}
// A Modbus write's register (function 6), as the devices list the registers written.
inline std::optional<std::uint16_t> ModbusWrittenRegisterOfFrame(const Bytes& frame)
{
    const std::optional<ModbusStep> r = ModbusStepOfFrame(frame);
    if (!r || r->function != 6)
        return std::nullopt;
    return r->reg;
}
