// A technician's day, played at random from a seed: three simulated units of one line (Ostra
// in "Factory", which writes one fixed number into every unit; Rundel in "Test", two of them
// typed the same number) and one Brennik unit, on two ports. Units are plugged, unplugged,
// swapped and switched off and on; starts pick the line's model, Brennik-R or Sorrel-3;
// downloads edit values and numbers; writes, put-backs, stores and starts fail in the ways
// lines do; the window is closed and opened again. Every box is answered truthfully by one who
// knows which unit is on the port.
//
// The judge is a model of each physical unit: its expected configuration changes only by a
// download the program reported done. Every value given to a unit is given to no other, so a
// value names its unit: after every step no unit's image holds a value only another unit was
// given, no list the program shows names two units, and every unit whose stored values differ
// from its expected ones is listed (held values, the start's box, the closing) with each value
// that differs going back to its expected value. At the end every unit is switched off and on
// and judged once more.
//
// Each recorded seed is its own test; TESSARIN_HELD_SEEDS=N runs N more seeds from
// TESSARIN_HELD_FIRST (default: from the clock), and a failure prints its seed and steps.
#include "AutomationFixture.h"

#include "app/HeldValuesQuestion.h"
#include "comm/CommStrings.h"
#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "devsim/BrennikDevice.h"
#include "devsim/OstraDevice.h"
#include "framework/LangString.h"
#include "lines/brennik/CfgBrennikOutputInfoDlg.h"
#include "lines/common/DeviceNumberPlaces.h"
#include "lines/common/RegularItems.h"
#include "lines/ostra/ConfigOstraDevInfoDlg.h"
#include "lines/ostra/ConfigOstraOutputDlg.h"
#include "lines/rundel/ConfigRundelDlgs.h"
#include "tabs/ConfigDlg.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace held_day {

using devsim::Fault;
using Bytes = std::vector<std::uint8_t>;

struct Images
{
    Bytes working, stored;
};

enum class Line { Ostra, Rundel, Brennik };

constexpr int kPorts[2] = {kCom, kCom + 1};
constexpr std::size_t kImageBytes = 0x200;
constexpr int kRegularAttempts = 3;
constexpr int kRegisterAttempts = 5;
constexpr std::int32_t kSharedRundelNumber = 654321;

// A configuration value the day gives: where it lives and how the device keeps it.
struct Field
{
    const char* name;
    unsigned address;
    enum Kind { Number, Thousandths, Volts, Float } kind;
};

const std::vector<Field>& FieldsOf(Line line)
{
    static const std::vector<Field> ostra = {
        {"number", 274, Field::Number}, {"OutHigh", 396, Field::Thousandths}, {"OutLow", 394, Field::Thousandths}};
    static const std::vector<Field> rundel = {{"number", 2, Field::Number}, {"OutBreak", 6, Field::Volts}};
    static const std::vector<Field> brennik = {{"OutHigh", devsim::brennik::OutHigh, Field::Float},
                                               {"OutLow", devsim::brennik::OutLow, Field::Float}};
    return line == Line::Ostra ? ostra : line == Line::Rundel ? rundel : brennik;
}

// The k-th value given to unit u at field f: each unit's values lie in a range of their own,
// none a small whole number a box's other text could carry.
double GivenValue(Line line, std::size_t f, int u, int k)
{
    switch (line) {
    case Line::Ostra:
        return f == 0 ? 4100000 + u * 100000 + k * 37 : f == 1 ? 12.123 + u * 3.0 + k * 0.013 : 3.723 + u * 0.6 + k * 0.007;
    case Line::Rundel:
        return f == 0 ? 610000 + u * 10000 + k * 37 : 1.123 + u * 3.0 + k * 0.011;
    case Line::Brennik:
        return f == 0 ? 20.123 + k * 0.013 : 10.123 + k * 0.011;
    }
    return 0;
}

std::uint16_t U16At(const Bytes& image, unsigned address)
{
    return std::uint16_t(image[address] << 8 | image[address + 1]);
}

double ValueAt(const Bytes& image, const Field& field)
{
    switch (field.kind) {
    case Field::Number:
        return CDeviceNumberItem::Combine(U16At(image, field.address), U16At(image, field.address + 2));
    case Field::Thousandths:
        return U16At(image, field.address) / 1000.0;
    case Field::Volts:
        return U16At(image, field.address) / 2000.0;
    case Field::Float: {
        const std::uint32_t bits = std::uint32_t(image[field.address]) << 24 | std::uint32_t(image[field.address + 1]) << 16 |
                                   std::uint32_t(image[field.address + 2]) << 8 | image[field.address + 3];
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    }
    return 0;
}

void PutValue(devsim::RegisterMemory& memory, const Field& field, double value)
{
    switch (field.kind) {
    case Field::Number: {
        int low = 0, high = 0;
        CDeviceNumberItem::Split(std::int32_t(std::lround(value)), &low, &high);
        memory.SetU16(field.address, std::uint16_t(low));
        memory.SetU16(field.address + 2, std::uint16_t(high));
        break;
    }
    case Field::Thousandths:
        memory.SetU16(field.address, std::uint16_t(std::lround(value * 1000)));
        break;
    case Field::Volts:
        memory.SetU16(field.address, std::uint16_t(std::lround(value * 2000)));
        break;
    case Field::Float:
        memory.SetFloat(field.address, float(value));
        break;
    }
}

bool Same(double a, double b)
{
    return std::fabs(a - b) < 0.0005;
}

QString TextOf(const Field& field, double value)
{
    return field.kind == Field::Number ? QString::number(std::lround(value)) : QString::number(value, 'f', 3);
}

devsim::RegisterMemory& MemoryOf(devsim::Simulator& device)
{
    if (auto* regular = dynamic_cast<devsim::RegularDevice*>(&device))
        return regular->Memory();
    return dynamic_cast<devsim::RegisterDevice&>(device).Memory();
}

// A physical unit: where it is, what it carries, what the day gave it and what it should keep.
struct Unit
{
    Line line = Line::Ostra;
    int id = 0;
    std::unique_ptr<devsim::Simulator> sim;
    int port = 0;  // 0: unplugged
    Images kept;   // while unplugged
    std::vector<double> expected;
    std::vector<std::vector<double>> given;
    int next = 1;
    // Standing faults (until switched off and on or plugged again), put again after the
    // passing ones are cleared.
    std::vector<std::pair<devsim::Simulator::RequestName, Fault>> standing;
    bool cycledSinceFailure = true;
    bool mayHaveStored = false;

    std::string Name() const
    {
        static const char* const kNames[] = {"Ostra", "Rundel", "Brennik"};
        return std::string(kNames[int(line)]) + "#" + std::to_string(id);
    }
    const char* Model() const
    {
        return line == Line::Ostra ? "Ostra-R" : line == Line::Rundel ? "Rundel-1" : "Brennik-R";
    }
    int Attempts() const { return line == Line::Brennik ? kRegisterAttempts : kRegularAttempts; }
    devsim::Simulator::RequestName Store() const
    {
        return line == Line::Brennik ? devsim::Simulator::RequestName{91, 0} : devsim::Simulator::RequestName{13, 511};
    }
    devsim::Simulator::RequestName WriteOf(const Field& field, bool highWord) const
    {
        if (line == Line::Brennik)
            return {31, field.address};
        return {1, field.address + (highWord ? 2 : 0)};
    }
    Images Now() const
    {
        if (!sim)
            return kept;
        devsim::RegisterMemory& memory = MemoryOf(*sim);
        return {memory.Read(0, kImageBytes), memory.ReadStored(0, kImageBytes)};
    }
};

class Day
{
public:
    explicit Day(std::uint32_t seed) : m_Seed(seed), m_Random(seed)
    {
        m_Line = seed % 2 ? Line::Ostra : Line::Rundel;
        m_Release = m_Line == Line::Ostra ? QStringLiteral("Factory") : QStringLiteral("Test");
    }

    // Plays the day; the first fault the judge finds ends it, with its seed and steps.
    void Play()
    {
        const SleepShortened quick;
        ASSERT_TRUE(OpenWindow());
        MakeUnits();
        const int steps = 10 + int(Pick(6));
        for (int step = 0; step < steps && m_Failure.empty(); ++step) {
            Step();
            Judge(HeldLines(DeviceHeldValues()), "after the step");
        }
        if (m_Failure.empty()) {
            Log("end: every unit switched off and on");
            for (Unit& unit : m_Units)
                SwitchOffAndOn(unit);
            Judge(HeldLines(DeviceHeldValues()), "at the end");
        }
        if (std::getenv("TESSARIN_HELD_VERBOSE"))
            std::cout << m_Steps.str();
        if (!m_Failure.empty())
            ADD_FAILURE() << "seed " << m_Seed << " (replay: TESSARIN_HELD_SEEDS=1 TESSARIN_HELD_FIRST=" << m_Seed
                          << ")\n"
                          << m_Steps.str() << "FAULT: " << m_Failure;
        m_Session->f.shell.boxes.OnShow(nullptr);
        DeviceHeldValues().TakeAll();
        for (Unit& unit : m_Units)
            unit.sim.reset();
        m_Session.reset();
    }

    bool Failed() const { return !m_Failure.empty(); }

private:
    struct Session
    {
        AutomationFixture f;
        explicit Session(const QString& release) : f(release) {}
    };

    std::uint32_t Pick(std::uint32_t n) { return n ? std::uint32_t(m_Random() % n) : 0; }
    bool Chance(int percent) { return int(Pick(100)) < percent; }
    void Log(const std::string& text)
    {
        const auto now = std::chrono::steady_clock::now();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_Last).count();
        m_Last = now;
        m_Steps << "  " << text << (std::getenv("TESSARIN_HELD_VERBOSE") ? " [" + std::to_string(ms) + " ms]" : "") << "\n";
    }
    void Fail(const std::string& text)
    {
        if (m_Failure.empty())
            m_Failure = text;
    }
    QString Folder() const { return m_Session->f.shell.installation.PortsFolder(); }

    // A new installation and window; both ports are there when it looks for them.
    bool OpenWindow()
    {
        m_Session = std::make_unique<Session>(m_Release);
        {
            devsim::OstraDevice first(Folder(), kPorts[0]), second(Folder(), kPorts[1]);
            if (!m_Session->f.shell.Start())
                return false;
        }
        m_Session->f.shell.boxes.OnShow([this](const RecordedBox& box) { Answer(box); });
        LearnHeldForm();
        return !CommString(IDS_HELD_UNIT).isEmpty();
    }

    // ---- The units ----

    void MakeUnits()
    {
        m_Units.resize(4);
        for (int u = 0; u < 4; ++u) {
            Unit& unit = m_Units[std::size_t(u)];
            unit.id = u;
            unit.line = u < 3 ? m_Line : Line::Brennik;
            const auto& fields = FieldsOf(unit.line);
            unit.given.resize(fields.size());
            auto device = Make(unit.line, 0);
            devsim::RegisterMemory& memory = MemoryOf(*device);
            if (unit.line == Line::Brennik)
                memory.SetI32(devsim::brennik::DeviceNumber, 8800001);
            for (std::size_t f = 0; f < fields.size(); ++f) {
                const double value = GivenValue(unit.line, f, u, 0);
                unit.given[f].push_back(value);
                PutValue(memory, fields[f], value);
            }
            memory.Preset(0, memory.Read(0, kImageBytes));
            unit.kept = {memory.Read(0, kImageBytes), memory.ReadStored(0, kImageBytes)};
            device.reset();
            unit.expected = FieldValues(unit, unit.kept.stored);
        }
        // Every Ostra download in these releases writes the fixed number: given to every unit.
        if (m_Line == Line::Ostra)
            for (int u = 0; u < 3; ++u)
                m_Units[std::size_t(u)].given[0].push_back(kOstraFixedNumber);
        // Two units on the ports to begin with.
        const int first = int(Pick(3));
        Plug(m_Units[std::size_t(first)], kPorts[0]);
        Plug(m_Units[std::size_t(Chance(50) ? 3 : (first + 1) % 3)], kPorts[1]);
        Log("seed " + std::to_string(m_Seed) + ", " + m_Release.toStdString() + ": " + Where());
    }

    std::unique_ptr<devsim::Simulator> Make(Line line, int port) const
    {
        const QString folder = Folder();
        // Unplugged units are built on a port no test uses, only to shape their images.
        const int com = port ? port : kCom + 23;
        switch (line) {
        case Line::Ostra:
            return std::make_unique<devsim::OstraDevice>(folder, com);
        case Line::Rundel:
            return std::make_unique<devsim::RundelDevice>(folder, com);
        case Line::Brennik:
            break;
        }
        return std::make_unique<devsim::BrennikDevice>(folder, com);
    }

    std::vector<double> FieldValues(const Unit& unit, const Bytes& image) const
    {
        std::vector<double> values;
        for (const Field& field : FieldsOf(unit.line))
            values.push_back(ValueAt(image, field));
        return values;
    }

    Unit* On(int port)
    {
        for (Unit& unit : m_Units)
            if (unit.port == port)
                return &unit;
        return nullptr;
    }

    std::string Where()
    {
        std::string text;
        for (const int port : kPorts) {
            const Unit* unit = On(port);
            text += "COM" + std::to_string(port) + "=" + (unit ? unit->Name() : "-") + " ";
        }
        return text;
    }

    void Plug(Unit& unit, int port)
    {
        unit.sim = Make(unit.line, port);
        devsim::RegisterMemory& memory = MemoryOf(*unit.sim);
        memory.Preset(0, unit.kept.stored);
        memory.Write(0, unit.kept.working);
        unit.port = port;
        unit.standing.clear();
        if (m_SessionPort == port)
            m_SessionStale = true;
    }

    void Unplug(Unit& unit)
    {
        unit.kept = unit.Now();
        unit.sim.reset();
        if (m_SessionPort == unit.port)
            m_SessionStale = true;
        unit.port = 0;
    }

    // Working registers back to the stored ones; a silenced line answers again.
    void SwitchOffAndOn(Unit& unit)
    {
        const Images now = unit.Now();
        unit.kept = {now.stored, now.stored};
        unit.cycledSinceFailure = true;
        if (unit.port) {
            const int port = unit.port;
            const bool stale = m_SessionStale;
            unit.sim.reset();
            Plug(unit, port);
            m_SessionStale = stale;
        }
        unit.standing.clear();
    }

    // The passing faults go; the standing ones stay.
    void ClearPassingFaults(Unit& unit)
    {
        if (!unit.sim)
            return;
        unit.sim->ClearFaults();
        for (const auto& [request, fault] : unit.standing)
            unit.sim->InjectFaultAt(request, fault, -1);
    }

    void Stand(Unit& unit, devsim::Simulator::RequestName request, Fault fault)
    {
        unit.standing.push_back({request, fault});
        unit.sim->InjectFaultAt(request, fault, -1);
    }

    // ---- The steps ----

    void Step()
    {
        const int roll = int(Pick(100));
        if (roll < 40)
            DownloadStep();
        else if (roll < 62)
            StartStep(std::nullopt);
        else if (roll < 78)
            MoveStep();
        else if (roll < 93)
            SwitchStep();
        else
            CloseStep();
    }

    bool SessionReady()
    {
        Unit* unit = g_Session.running ? On(g_Session.port) : nullptr;
        return unit && !m_SessionStale && m_SessionPort == g_Session.port &&
               g_Session.modelNameEng.startsWith(QString::fromLatin1(unit->Model())) && m_PageValid;
    }

    // A start on the session's port when a unit there is not the one started, else on a port
    // with a unit, with the line's own model.
    void StartWhereNeeded()
    {
        if (m_SessionPort && On(m_SessionPort)) {
            StartStep(std::pair{m_SessionPort, On(m_SessionPort)->Model()});
            return;
        }
        for (const int port : kPorts)
            if (Unit* unit = On(port)) {
                StartStep(std::pair{port, unit->Model()});
                return;
            }
        MoveStep();
    }

    void StartStep(std::optional<std::pair<int, const char*>> forced)
    {
        int port = kPorts[Pick(2)];
        if (!On(port))
            port = port == kPorts[0] ? kPorts[1] : kPorts[0];
        if (!On(port) && !forced) {
            MoveStep();
            return;
        }
        const int which = int(Pick(100));
        const char* model = which < 60 ? (m_Line == Line::Ostra ? "Ostra-R" : "Rundel-1") : which < 85 ? "Brennik-R" : "Sorrel-3";
        if (forced) {
            port = forced->first;
            model = forced->second;
        }
        Unit* unit = On(port);
        std::string fault;
        if (unit && Chance(25)) {
            const bool regularModel = std::strcmp(model, "Brennik-R") != 0 && std::strcmp(model, "Sorrel-3") != 0;
            if (std::strcmp(model, "Sorrel-3") != 0 && (Chance(50) || !regularModel)) {
                fault = "number read unanswered";
                unit->sim->InjectFaultAt(regularModel ? devsim::Simulator::RequestName{2, FieldsOf(m_Line)[0].address}
                                                      : devsim::Simulator::RequestName{32, devsim::brennik::DeviceNumber},
                                         Fault::Silence, -1);
            } else if (regularModel) {
                fault = "identity-check store lost once";
                unit->sim->InjectFaultAt(13, 511, Fault::Silence, 1);
            }
        }
        m_StartPort = port;
        m_Answers.clear();
        ShellFixture& shell = m_Session->f.shell;
        shell.boxes.Clear();
        // The port list is scanned when the picked model's serial profile changes: a port
        // empty then is listed again after a model of another profile was picked.
        bool selected = SelectModelByName(shell, QString::fromLatin1(model)) && shell.SelectPort(port);
        for (const char* other : {"Brennik-R", "Sorrel-3", "Ostra-R"}) {
            if (selected)
                break;
            selected = SelectModelByName(shell, QString::fromLatin1(other)) &&
                       SelectModelByName(shell, QString::fromLatin1(model)) && shell.SelectPort(port);
        }
        if (!selected) {
            Fail(std::string("cannot pick ") + model + " on COM" + std::to_string(port));
            return;
        }
        shell.ClickStartButton();
        m_StartPort = 0;
        if (unit)
            ClearPassingFaults(*unit);
        // A start that went on leaves the model page for the configuration; one that did not
        // may leave the session before it running on the same port with the same model.
        CTessarinDlg& dlg = m_Session->f.Dlg();
        const std::vector<QWidget*>& pages = dlg.TabCtrl().m_Pages;
        const int shown = dlg.TabCtrl().currentIndex();
        const bool leftModelPage = shown < 0 || shown >= int(pages.size()) || pages[std::size_t(shown)] != &dlg.ModelSelect();
        bool cancelled = false;
        for (const std::string& answer : m_Answers)
            cancelled |= answer.find("start nothing") != std::string::npos;
        const bool started = g_Session.running && g_Session.port == port && leftModelPage && !cancelled &&
                             g_Session.modelNameEng.startsWith(QString::fromLatin1(model));
        std::string line = "start " + std::string(model) + " on COM" + std::to_string(port) + " (" + Where() + ")";
        if (!fault.empty())
            line += ", " + fault;
        for (const std::string& answer : m_Answers)
            line += "; box: " + answer;
        line += started ? "; started" : "; not started";
        JudgeBoxes(shell.boxes);
        if (started) {
            m_SessionPort = port;
            m_SessionStale = false;
            m_PageValid = false;
            ConfigDlg& tab = m_Session->f.Dlg().Config();
            if (m_Session->f.shell.ClickTabOf(&tab)) {
                tab.UploadButton()->click();
                m_PageValid = tab.StatusLine()->text() == LoadLangString(3102) && unit &&
                              g_Session.modelNameEng.startsWith(QString::fromLatin1(unit->Model()));
                if (m_PageValid) {
                    m_Page = FieldValues(*unit, unit->Now().working);
                    // An Ostra page in these releases shows the fixed number, not the device's.
                    if (unit->line == Line::Ostra)
                        m_Page[0] = kOstraFixedNumber;
                }
                line += m_PageValid ? ", uploaded" : ", upload failed";
            }
        }
        Log(line);
    }

    void DownloadStep()
    {
        if (!SessionReady()) {
            StartWhereNeeded();
            return;
        }
        Unit& unit = *On(g_Session.port);
        const auto& fields = FieldsOf(unit.line);
        ConfigDlg& tab = m_Session->f.Dlg().Config();
        if (!m_Session->f.shell.ClickTabOf(&tab)) {
            Fail("the configuration tab did not come up");
            return;
        }
        // What is typed: numbers more often than not.
        std::vector<std::size_t> typed;
        for (std::size_t f = 0; f < fields.size(); ++f)
            if (Chance(fields[f].kind == Field::Number ? 65 : 45))
                typed.push_back(f);
        if (typed.empty())
            typed.push_back(Pick(std::uint32_t(fields.size())));
        std::string line = "download to " + unit.Name() + " on COM" + std::to_string(unit.port) + ":";
        for (const std::size_t f : typed) {
            double value = GivenValue(unit.line, f, unit.id, unit.next++);
            if (unit.line == Line::Rundel && fields[f].kind == Field::Number && unit.id < 2 && Chance(40))
                value = kSharedRundelNumber;
            unit.given[f].push_back(value);
            if (value == kSharedRundelNumber)
                m_Units[std::size_t(1 - unit.id)].given[f].push_back(value);
            m_Page[f] = value;
            QLineEdit* edit = EditOf(tab, unit.line, f);
            if (!edit) {
                Fail(std::string("no edit for ") + fields[f].name);
                return;
            }
            RetypeLine(edit, TextOf(fields[f], value));
            line += std::string(" ") + fields[f].name + "=" + TextOf(fields[f], value).toStdString();
        }
        const std::size_t at = typed[Pick(std::uint32_t(typed.size()))];
        const auto write = unit.WriteOf(fields[at], fields[at].kind == Field::Number && Chance(50));
        const std::string where = std::string(" at ") + fields[at].name;
        const int roll = int(Pick(100));
        bool storeFault = false;
        if (roll < 15) {
            line += ", no fault";
        } else if (roll < 29) {
            line += ", write reply lost" + where;
            unit.sim->InjectFaultAt(write, Fault::ReplyLost, unit.Attempts());
        } else if (roll < 46) {
            line += ", write taken, put-back unanswered" + where;
            unit.sim->InjectFaultAt(write, Fault::ReplyLost, unit.Attempts());
            Stand(unit, write, Fault::Silence);
        } else if (roll < 52) {
            line += ", line silent after the write" + where;
            unit.sim->InjectFaultAt(write, Fault::CutAfter);
        } else if (roll < 70) {
            storeFault = true;
            line += ", store taken unanswered once";
            unit.sim->InjectFaultAt(unit.Store(), Fault::ReplyLost, unit.Attempts());
        } else if (roll < 80) {
            storeFault = true;
            line += ", store taken, never answered";
            Stand(unit, unit.Store(), Fault::ReplyLost);
        } else {
            storeFault = true;
            line += ", store taken unanswered, put-back unanswered" + where;
            unit.sim->InjectFaultAt(unit.Store(), Fault::ReplyLost, unit.Attempts());
            unit.sim->InjectFaultAt(write, Fault::None, 1);
            Stand(unit, write, Fault::Silence);
        }
        ShellFixture& shell = m_Session->f.shell;
        shell.boxes.Clear();
        tab.DownloadButton()->click();
        ClearPassingFaults(unit);
        JudgeBoxes(shell.boxes);
        const bool done = tab.StatusLine()->text() == LoadLangString(3106);
        line += done ? "; done" : "; failed (" + tab.StatusLine()->text().toStdString() + ")";
        Log(line);
        if (done) {
            const std::vector<double> stored = FieldValues(unit, unit.Now().stored);
            for (std::size_t f = 0; f < fields.size(); ++f)
                if (!Same(stored[f], m_Page[f]))
                    Fail(unit.Name() + ": a download reported done left " + fields[f].name + " " +
                         TextOf(fields[f], stored[f]).toStdString() + " stored, not " +
                         TextOf(fields[f], m_Page[f]).toStdString());
            unit.expected = m_Page;
        } else {
            unit.cycledSinceFailure = false;
            unit.mayHaveStored = unit.mayHaveStored || storeFault;
        }
    }

    QLineEdit* EditOf(ConfigDlg& tab, Line line, std::size_t f)
    {
        QLineEdit* edit = nullptr;
        if (line == Line::Ostra) {
            if (f == 0) {
                if (auto* page = FindShownPage<ConfigOstraDevInfoDlg>(tab))
                    edit = page->m_DevID.m_pEdit;
            } else if (auto* page = FindShownPage<ConfigOstraOutputDlg>(tab)) {
                edit = f == 1 ? page->m_OutHigh.m_pEdit : page->m_OutLow.m_pEdit;
            }
        } else if (line == Line::Rundel) {
            if (f == 0) {
                if (auto* page = FindShownPage<ConfigRundelDevInfoDlg>(tab))
                    edit = page->m_DevID.m_pEdit;
            } else if (auto* page = FindShownPage<ConfigRundelOutputDlg>(tab)) {
                edit = page->m_OutBreak.m_pEdit;
            }
        } else if (auto* page = FindShownPage<CfgBrennikOutputInfoDlg>(tab)) {
            edit = f == 0 ? page->m_OutHigh.m_pEdit : page->m_OutLow.m_pEdit;
        }
        return edit;
    }

    void MoveStep()
    {
        std::vector<Unit*> plugged, unplugged;
        for (Unit& unit : m_Units)
            (unit.port ? plugged : unplugged).push_back(&unit);
        const int roll = int(Pick(3));
        if (roll == 0 && plugged.size() == 2) {
            Unit& a = *plugged[0];
            Unit& b = *plugged[1];
            const int pa = a.port, pb = b.port;
            Unplug(a);
            Unplug(b);
            Plug(a, pb);
            Plug(b, pa);
            Log("swap " + a.Name() + " and " + b.Name() + " (" + Where() + ")");
        } else if (roll == 1 && !plugged.empty()) {
            Unit& unit = *plugged[Pick(std::uint32_t(plugged.size()))];
            const std::string name = unit.Name();
            const int port = unit.port;
            Unplug(unit);
            std::string also;
            // The port left empty or another unit put on it.
            if (Chance(60)) {
                Unit& other = *unplugged[Pick(std::uint32_t(unplugged.size()))];
                Plug(other, port);
                also = ", plug " + other.Name() + " there";
            }
            Log("unplug " + name + also + " (" + Where() + ")");
        } else {
            int empty = 0;
            for (const int port : kPorts)
                if (!On(port))
                    empty = port;
            if (!empty) {
                // Both ports taken: one unit is replaced by one off the bench.
                Unit& off = *plugged[Pick(2)];
                empty = off.port;
                Unplug(off);
                unplugged.push_back(&off);
            }
            Unit& unit = *unplugged[Pick(std::uint32_t(unplugged.size()))];
            Plug(unit, empty);
            Log("plug " + unit.Name() + " into COM" + std::to_string(empty) + " (" + Where() + ")");
        }
    }

    void SwitchStep()
    {
        // Mostly a unit that owes something, as the technician was told.
        Unit* unit = &m_Units[Pick(4)];
        for (Unit& u : m_Units)
            if (!u.cycledSinceFailure && Chance(60))
                unit = &u;
        SwitchOffAndOn(*unit);
        Log("switch " + unit->Name() + " off and on");
    }

    void CloseStep()
    {
        if (m_SessionStale && g_Session.running) {
            StartWhereNeeded();
            return;
        }
        ShellFixture& shell = m_Session->f.shell;
        shell.boxes.Clear();
        m_ClosingPort = g_Session.port;
        shell.Dlg().close();
        m_ClosingPort = 0;
        // The closing's list: each kind's header, then one line per unit of that kind.
        QStringList listed;
        for (const RecordedBox& box : shell.boxes.Boxes()) {
            const QStringList lines = box.text.split(QLatin1Char('\n'));
            if (box.buttons == MbButtons::Labelled || lines.size() < 2 || DebtPart(lines.front()) == lines.front())
                continue;
            for (const QString& l : lines)
                if (DebtPart(l) == l)
                    listed << l;
        }
        Log("close the window" + (listed.isEmpty() ? std::string() : ": listed " + listed.join(QStringLiteral(" | ")).toStdString()));
        JudgeBoxes(shell.boxes);
        Judge(listed, "at closing");
        if (!m_Failure.empty())
            return;
        // A new run knows nothing held; the technician switched off and on what was listed,
        // and what it stores now is what it keeps.
        for (Unit& unit : m_Units) {
            unit.kept = unit.Now();
            unit.sim.reset();
        }
        m_Session->f.shell.boxes.OnShow(nullptr);
        m_Session.reset();
        if (!OpenWindow()) {
            Fail("the new window did not start");
            return;
        }
        for (Unit& unit : m_Units) {
            const int port = unit.port;
            unit.port = 0;
            if (port)
                Plug(unit, port);
            SwitchOffAndOn(unit);
            unit.expected = FieldValues(unit, unit.Now().stored);
            unit.mayHaveStored = false;
        }
        m_SessionPort = 0;
        m_SessionStale = false;
        m_PageValid = false;
    }

    // ---- Naming and answering ----

    // The units a text's numbers name: a value given to one unit only names it.
    std::set<int> Named(const QString& text) const
    {
        static const QRegularExpression number(QStringLiteral("[0-9]+(\\.[0-9]+)?"));
        std::set<int> units;
        for (auto it = number.globalMatch(text); it.hasNext();) {
            const double value = it.next().captured(0).toDouble();
            std::set<int> owners;
            for (const Unit& unit : m_Units)
                for (const auto& values : unit.given)
                    for (const double given : values)
                        if (Same(given, value))
                            owners.insert(unit.id);
            if (owners.size() == 1)
                units.insert(*owners.begin());
        }
        return units;
    }

    // The unit part of a box: "COM%1, %2, ...: %4" as the held lines write it. Taken while the
    // window's language is loaded (the closing frees it).
    void LearnHeldForm()
    {
        static const QRegularExpression marker(QStringLiteral("%[1-4]"));
        const QString form = CommString(IDS_HELD_UNIT);
        QString pattern;
        qsizetype from = 0;
        for (auto it = marker.globalMatch(form); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            pattern += QRegularExpression::escape(form.mid(from, m.capturedStart() - from));
            pattern += m.captured(0) == QStringLiteral("%1") ? QStringLiteral("[0-9]+") : QStringLiteral(".*");
            from = m.capturedEnd();
        }
        pattern += QRegularExpression::escape(form.mid(from));
        m_HeldForm = QRegularExpression(pattern);
    }

    QString DebtPart(const QString& text) const
    {
        const QRegularExpressionMatch match = m_HeldForm.match(text);
        return match.hasMatch() ? match.captured(0) : QString();
    }

    // The technician knows which unit is on the port being started.
    void Answer(const RecordedBox& box)
    {
        ShellFixture& shell = m_Session->f.shell;
        if (box.buttons == MbButtons::Labelled && m_ClosingPort) {
            // The closing's box: put back only into the unit that owes them.
            const std::set<int> named = Named(DebtPart(box.text));
            const bool owner = named.size() == 1 && On(m_ClosingPort) == &m_Units[std::size_t(*named.begin())];
            shell.boxes.Answer(owner ? kPutBackNow : kKeepThem);
            m_Answers.push_back(owner ? "closing: put back" : "closing: keep");
            return;
        }
        if (box.buttons != MbButtons::Labelled || !m_StartPort)
            return;
        const QString part = DebtPart(box.text);
        const std::set<int> named = Named(part);
        bool putBackOffered = false;
        for (const MbLabels::Button& button : box.labels.buttons)
            putBackOffered |= button.answer == kPutBackNow;
        if (named.size() != 1) {
            Fail("a start's box names " + std::to_string(named.size()) + " units: " + box.text.toStdString());
            shell.boxes.Answer(kStartNothing);
            m_Answers.push_back("names no single unit, start nothing");
            return;
        }
        Unit& owner = m_Units[std::size_t(*named.begin())];
        const Unit* here = On(m_StartPort);
        MbAnswer answer = here == &owner ? (putBackOffered ? kPutBackNow : kStartNothing) : kAnotherDevice;
        std::string said = here == &owner ? (putBackOffered ? "put back" : "start nothing (no put-back offered)") : "another device";
        if (owner.cycledSinceFailure && !owner.mayHaveStored && Chance(40)) {
            answer = kForgetThem;
            said = "forget";
        } else if (Chance(8)) {
            answer = kStartNothing;
            said = "start nothing";
        }
        shell.boxes.Answer(answer);
        m_Answers.push_back(owner.Name() + "'s values, " + said);
    }

    // ---- The judge ----

    void JudgeBoxes(const MessageBoxRecorder& boxes)
    {
        if (std::getenv("TESSARIN_HELD_VERBOSE"))
            for (const RecordedBox& box : boxes.Boxes())
                m_Steps << "    box: " << box.text.toStdString() << "\n";
        for (const RecordedBox& box : boxes.Boxes())
            if (box.text.contains(QRegularExpression(QStringLiteral("COM[0-9]+"))) && Named(DebtPart(box.text)).size() > 1)
                Fail("a box names values of two units: " + box.text.toStdString());
    }

    void Judge(const QStringList& listed, const char* when)
    {
        if (!m_Failure.empty())
            return;
        for (const QString& line : listed)
            if (Named(line).size() > 1)
                Fail(std::string(when) + ": a held line names values of two units: " + line.toStdString());
        for (const Unit& unit : m_Units) {
            const Images images = unit.Now();
            const auto& fields = FieldsOf(unit.line);
            // No value only another unit was given.
            for (const Bytes* image : {&images.working, &images.stored}) {
                const std::vector<double> values = FieldValues(unit, *image);
                for (std::size_t f = 0; f < fields.size(); ++f) {
                    bool own = false;
                    for (const double given : unit.given[f])
                        own |= Same(given, values[f]);
                    if (own)
                        continue;
                    for (const Unit& other : m_Units)
                        if (&other != &unit && other.line == unit.line)
                            for (const double given : other.given[f])
                                if (Same(given, values[f]))
                                    Fail(std::string(when) + ": " + unit.Name() + (image == &images.working ? "'s working " : "'s stored ") +
                                         fields[f].name + " is " + TextOf(fields[f], values[f]).toStdString() + ", given only to " +
                                         other.Name());
                }
            }
            // Stored as expected, or listed with every value that differs going back to it.
            const std::vector<double> stored = FieldValues(unit, images.stored);
            std::vector<std::size_t> differ;
            for (std::size_t f = 0; f < fields.size(); ++f)
                if (!Same(stored[f], unit.expected[f]))
                    differ.push_back(f);
            if (differ.empty())
                continue;
            bool found = false;
            for (const QString& line : listed) {
                const std::set<int> named = Named(line);
                if (!named.empty() && *named.begin() != unit.id)
                    continue;
                bool all = true;
                for (const std::size_t f : differ)
                    all &= line.contains(QRegularExpression(QStringLiteral("(^|[^0-9.])") +
                                                            QRegularExpression::escape(TextOf(fields[f], unit.expected[f])) +
                                                            QStringLiteral("0*($|[^0-9])")));
                found |= all;
            }
            if (!found) {
                std::string text = std::string(when) + ": " + unit.Name() + " stores";
                for (const std::size_t f : differ)
                    text += std::string(" ") + fields[f].name + " " + TextOf(fields[f], stored[f]).toStdString() + " (expected " +
                            TextOf(fields[f], unit.expected[f]).toStdString() + ")";
                text += " and no list names it so; listed: " + listed.join(QStringLiteral(" | ")).toStdString();
                Fail(text);
            }
        }
        if (!m_Failure.empty())
            Log(std::string("units: ") + Where());
    }

    std::uint32_t m_Seed;
    std::minstd_rand m_Random;
    Line m_Line;
    QString m_Release;
    std::unique_ptr<Session> m_Session;
    std::vector<Unit> m_Units;
    int m_SessionPort = 0;      // where the test last started a session
    bool m_SessionStale = false;  // the unit there changed since
    bool m_PageValid = false;
    std::vector<double> m_Page;  // what the configuration page shows now
    int m_StartPort = 0;        // the port being started, while the start's boxes show
    int m_ClosingPort = 0;      // the session's port, while the closing's box shows
    std::vector<std::string> m_Answers;
    QRegularExpression m_HeldForm;
    std::ostringstream m_Steps;
    std::chrono::steady_clock::time_point m_Last = std::chrono::steady_clock::now();
    std::string m_Failure;
};

// Seeds chosen by long runs against the held-value rules and their mutations; each finds:
// 3005, 3037  a start that did not go on making a unit the session's again on a port where its
//             number was ruled out (the other unit on the port gets its values);
// 3027, 3033, 3056, 3077, 3110, 3124, 3126, 3131, 3138
//             only the values whose put-back failed kept owed after a store that may have gone
//             in (Ostra, Rundel and Brennik);
// 3099        that, and a put-back that does not send the store again;
// 4113        a number read putting values back without a box (another unit carrying the
//             fixed number gets them);
// 3018, 4141  a number word held alone, the unit's number unknown (a start of another line
//             before, Rundel; the number read unanswered, Ostra), named by its address and raw
//             word in place of the number it makes with the other word: the box names no unit;
// 3000, 3001  nothing yet: days without a store fault at their heart.
const std::uint32_t kRecordedSeeds[] = {3000, 3001, 3005, 3018, 3027, 3033, 3037, 3056, 3077,
                                        3099, 3110, 3124, 3126, 3131, 3138, 4113, 4141};

}  // namespace held_day

class HeldValuesDay : public ::testing::TestWithParam<std::uint32_t>
{
};

TEST_P(HeldValuesDay, RandomSequencesOfATechniciansDay)
{
    held_day::Day(GetParam()).Play();
}

INSTANTIATE_TEST_SUITE_P(Recorded, HeldValuesDay, ::testing::ValuesIn(held_day::kRecordedSeeds),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return "Seed" + std::to_string(info.param);
                         });

// TESSARIN_HELD_SEEDS=N: N more days, from TESSARIN_HELD_FIRST or a seed from the clock.
TEST(HeldValuesDayMore, SeedsFromTheEnvironment)
{
    const char* count = std::getenv("TESSARIN_HELD_SEEDS");
    if (!count || std::atoi(count) <= 0)
        GTEST_SKIP() << "TESSARIN_HELD_SEEDS not set";
    const char* first = std::getenv("TESSARIN_HELD_FIRST");
    const std::uint32_t from =
        first ? std::uint32_t(std::strtoul(first, nullptr, 10))
              : std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007);
    const int n = std::atoi(count);
    int failed = 0;
    for (int i = 0; i < n; ++i) {
        held_day::Day day(from + std::uint32_t(i));
        day.Play();
        failed += day.Failed();
    }
    std::cout << "held-values days: seeds " << from << " to " << from + std::uint32_t(n) - 1 << ", " << failed
              << " failed\n";
}
