#pragma once
// The reference multimeters on their serial line: Keithley 2000 ("+d.ddddddddE+dd" CR LF) and
// Fluke 8845 ("+d.ddddddE+dd" CR LF, optionally followed by its "=>" prompt). Every command
// ending in "?" or "?;" is a query; each meter answers only its own reading query (Keithley
// ":FETCh?", "READ?" or "DATA?", Fluke "VAL?"), as the real ones do, so a meter chosen wrongly
// fails.
#include "devsim/Simulator.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace devsim {

class MeterDevice : public Simulator
{
public:
    enum class Model { Keithley2000, Fluke8845 };
    // What a query is answered with.
    enum class Reply {
        Reading,     // what the measured signal reads, else the next scripted reading, else the set one
        Garbage,     // text that is no number
        HalfNumber,  // the reading cut off before its exponent
        LonePrompt,  // only the prompt and a line end
        ShortForm,   // the reading with two significant digits ("+4.5E-03")
    };

    MeterDevice(const QString& portsFolder, int comNumber, Model model);
    ~MeterDevice() override;

    void SetReading(double value);
    // Readings for the next queries, in order; afterwards the set reading again.
    void ScriptReadings(const std::vector<double>& values);
    // The signal at the meter's terminals, asked at each query: a meter on a device's output
    // reads what the device drives then, however often it is asked. nullopt: nothing measured
    // (the script or the set reading answers). Called on the simulator's thread.
    void MeasureFrom(std::function<std::optional<double>()> signal);
    void SetReplyKind(Reply kind);
    // Fluke: the "=>" prompt after each answer.
    void SetPrompt(bool on);
    // A query runs only once a line end follows it. The program's requests end without one,
    // so the first query after opening gets nothing and each later request lets the one
    // before it run.
    void SetLag(bool on);

    static std::string FormatReading(Model model, double value);

protected:
    std::optional<Bytes> ExtractRequest(Bytes& buffer, bool lineIdle) override;
    Bytes Answer(const Bytes& request, Fault fault) override;
    std::optional<RequestName> NameOf(const Bytes& request) const override;

private:
    bool IsOwnQuery(const Bytes& request) const;

    Model m_model;
    std::mutex m_valueMutex;
    double m_value = 0.0;
    std::deque<double> m_script;
    std::function<std::optional<double>()> m_signal;
    Reply m_kind = Reply::Reading;
    bool m_prompt = false;
    bool m_lag = false;
    Bytes m_lagBuffer;  // simulator thread only
};

}  // namespace devsim
