/*
 * Plays a multimeter that answers text queries. ExtractRequest cuts the incoming bytes into
 * queries at the "?", and Answer replies to the model's own reading query with a value from the
 * signal, the script or the set reading, in that order, shaped by the reply kind. What the setters
 * change is shared with the answering side under m_valueMutex.
 */
#include "devsim/MeterDevice.h"

#include <QByteArray>

#include <cstdio>
#include <utility>

namespace devsim {

MeterDevice::MeterDevice(const QString& portsFolder, int comNumber, Model model)
    : Simulator(portsFolder, comNumber), m_model(model)
{
    Start();
}

MeterDevice::~MeterDevice()
{
    // Stops here because the overrides and value members used for answering are already gone when
    // the base destructor runs.
    Stop();
}

void MeterDevice::SetReading(double value)
{
    std::lock_guard lock(m_valueMutex);
    m_value = value;
}

void MeterDevice::ScriptReadings(const std::vector<double>& values)
{
    std::lock_guard lock(m_valueMutex);
    // Replaces whatever is left of an earlier script; an empty list ends scripting.
    m_script.assign(values.begin(), values.end());
}

void MeterDevice::MeasureFrom(std::function<std::optional<double>()> signal)
{
    std::lock_guard lock(m_valueMutex);
    m_signal = std::move(signal);
}

void MeterDevice::SetReplyKind(Reply kind)
{
    std::lock_guard lock(m_valueMutex);
    m_kind = kind;
}

void MeterDevice::SetPrompt(bool on)
{
    std::lock_guard lock(m_valueMutex);
    m_prompt = on;
}

void MeterDevice::SetLag(bool on)
{
    std::lock_guard lock(m_valueMutex);
    m_lag = on;
}

std::string MeterDevice::FormatReading(Model model, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, model == Model::Keithley2000 ? "%+.8E\r\n" : "%+.6E\r\n", value);
    return text;
}

std::optional<Bytes> MeterDevice::ExtractRequest(Bytes& buffer, bool lineIdle)
{
    bool lag = false;
    {
        std::lock_guard lock(m_valueMutex);
        lag = m_lag;
    }
    auto take = [](Bytes& from, std::size_t size) {
        Bytes request(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(size));
        from.erase(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(size));
        return request;
    };
    if (lag) {
        // The query waits for its line end however long the line stays quiet, so it is kept
        // here rather than in the engine's buffer, which a quiet line empties.
        m_lagBuffer.insert(m_lagBuffer.end(), buffer.begin(), buffer.end());
        buffer.clear();
        for (std::size_t p = 0; p < m_lagBuffer.size(); ++p) {
            if (m_lagBuffer[p] != '?')
                continue;
            std::size_t end = p + 1;
            if (end < m_lagBuffer.size() && m_lagBuffer[end] == ';')
                ++end;
            // A lone "VAL?" stays held. When a line feed and another "VAL?" follow, the first
            // query is taken and the line feed stays in front of the second, where IsOwnQuery
            // trims it off.
            for (std::size_t q = end; q < m_lagBuffer.size(); ++q)
                if (m_lagBuffer[q] == '\r' || m_lagBuffer[q] == '\n')
                    return take(m_lagBuffer, end);
            return std::nullopt;
        }
        return std::nullopt;
    }
    // A query still held from lag mode is dropped once lag is off.
    m_lagBuffer.clear();
    for (std::size_t p = 0; p < buffer.size(); ++p) {
        if (buffer[p] != '?')
            continue;
        if (p + 1 < buffer.size() && buffer[p + 1] == ';')
            return take(buffer, p + 2);
        // Another byte after the "?", or a quiet line, settles that no ";" belongs to this query.
        if (p + 1 < buffer.size() || lineIdle)
            return take(buffer, p + 1);
        return std::nullopt;  // a ";" may still follow
    }
    return std::nullopt;
}

std::optional<Simulator::RequestName> MeterDevice::NameOf(const Bytes&) const
{
    return std::nullopt;
}

bool MeterDevice::IsOwnQuery(const Bytes& request) const
{
    QByteArray query(reinterpret_cast<const char*>(request.data()), static_cast<qsizetype>(request.size()));
    // Case, outer white space, one closing ";" and one leading ":" do not count, so ":FETCh?;" is
    // compared as "FETCH?".
    query = query.trimmed().toUpper();
    if (query.endsWith(';'))
        query.chop(1);
    if (query.startsWith(':'))
        query.remove(0, 1);
    if (m_model == Model::Keithley2000)
        return query == "FETCH?" || query == "FETC?" || query == "READ?" || query == "DATA?";
    return query == "VAL?";
}

Bytes MeterDevice::Answer(const Bytes& request, Fault fault)
{
    if (!IsOwnQuery(request))
        return {};
    double value;
    Reply kind;
    bool prompt;
    {
        std::lock_guard lock(m_valueMutex);
        value = m_value;
        // The signal runs with m_valueMutex held, so it must not call this meter's setters, which
        // lock the same mutex. A measured value leaves the script unconsumed.
        if (const std::optional<double> measured = m_signal ? m_signal() : std::nullopt) {
            value = *measured;
        } else if (!m_script.empty()) {
            value = m_script.front();
            m_script.pop_front();
        }
        kind = m_kind;
        prompt = m_prompt;
    }
    std::string text;
    switch (kind) {
    case Reply::Reading:
        text = FormatReading(m_model, value);
        break;
    case Reply::Garbage:
        text = "OVERLOAD ERR\r\n";
        break;
    case Reply::HalfNumber:
        // Nine characters hold the sign, one digit, the point and six decimals: "+4.500000E-03" is
        // cut to "+4.500000".
        text = FormatReading(m_model, value).substr(0, 9) + "\r\n";
        break;
    case Reply::LonePrompt:
        text = "=>\r\n";
        break;
    case Reply::ShortForm: {
        char shortText[32];
        std::snprintf(shortText, sizeof shortText, "%+.1E\r\n", value);
        text = shortText;
        break;
    }
    }
    if (prompt && kind != Reply::LonePrompt)
        text += "=>\r\n";
    Bytes reply(text.begin(), text.end());
    // Longer replies are cut to 8 bytes; the lone prompt, 4 bytes with its line end, is padded
    // with zero bytes instead.
    if (fault == Fault::WrongLength)
        reply.resize(8);
    return reply;
}

}  // namespace devsim
