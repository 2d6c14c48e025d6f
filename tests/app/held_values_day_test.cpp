// A technician's day, played at random from a seed: three simulated units of one line (Ostra
// in "Factory", which writes one fixed number into every unit; Rundel in "Test", two of them
// typed the same number) and one Brennik unit, on two ports. Units are plugged, unplugged,
// swapped and switched off and on; starts pick the line's model, Brennik-R or Sorrel-3;
// downloads edit values and numbers, now and then a list and another edit of the shown pages
// too (items of every kind are left owed); writes, put-backs, stores and starts fail in the ways
// lines do; the window is closed and opened again. Every box is answered truthfully by one who
// knows which unit is on the port.
//
// The judge is a model of each physical unit: its expected configuration changes only by a
// download the program reported done. Every value given to a unit is given to no other (nor to an
// item besides the day's fields), so a value names its unit: after every step no unit's image
// holds a value only another unit was given, no list the program shows names two units, and every
// unit whose stored values differ from its expected ones is listed (held values, the start's box,
// the closing) with each value that differs going back to its expected value (a unit the
// believing technician called another device where it was: by its own line and those the
// sessions there left, together). At the end every unit is switched off and on and judged once
// more.
//
// Each recorded seed is its own test; TESSARIN_HELD_SEEDS=N runs N more seeds from
// TESSARIN_HELD_FIRST (default: from the clock), and a failure prints its seed and steps.
#include "AutomationFixture.h"

#include "app/HeldValuesQuestion.h"
#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "devsim/BrennikDevice.h"
#include "devsim/OstraDevice.h"
#include "framework/LangString.h"
#include "lines/brennik/CfgBrennikOutputInfoDlg.h"
#include "lines/common/DeviceNumberPlaces.h"
#include "lines/common/RegisterItems.h"
#include "lines/common/RegularItems.h"
#include "lines/ostra/ConfigOstraDevInfoDlg.h"
#include "lines/ostra/ConfigOstraOutputDlg.h"
#include "lines/rundel/ConfigRundelDlgs.h"
#include "tabs/ConfigDlg.h"
#include "framework/ConfigPageBase.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QComboBox>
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
#include <map>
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

// A case the long run tallies, named with 0 when the days never reached it.
const char* const kRefusedOnTheSessionPort = "put-back refused on the session's port, then an upload there";
const char* const kListedOverTwoLines = "a unit called another device where it was, listed by its line and a session's";

// Who answers the boxes: one who knows which unit is on the port, or one who believes what the
// box says (the values go back only when the box names a number the unit may carry and does not
// say that number identifies no unit).
enum class Technician { Knowing, Believing };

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
// none a small whole number a box's other text could carry. A value that equals one a held line
// may print without the day giving it is skipped (see Day::Unshown).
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

// The kind of item that wrote values at these places: more than one place, a list, a float,
// the Regular pair (the damping code in both bytes of one word), a number shown as a number;
// anything else (a code shown as its text in an edit) is "other".
std::string ItemKind(const CConfigObjProcess& item, const std::vector<WriteBack>& places)
{
    if (places.size() > 1)
        return "two places";
    if (item.m_pCombo)
        return "list";
    if (!places.empty() && places.front().kind == WriteBack::Kind::RegisterFloat)
        return "float";
    if (dynamic_cast<const ConfigOstraOutputDlg::CObjDamp*>(&item))
        return "pair";
    if (dynamic_cast<const CRegularValueItem*>(&item) || dynamic_cast<const CRegularU16Item*>(&item) ||
        dynamic_cast<const CDeviceNumberItem*>(&item) || dynamic_cast<const CRegisterDeviceNumberItem*>(&item) ||
        dynamic_cast<const CRegisterByteNumberItem*>(&item))
        return "number";
    return "other";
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
    // user: the "User" release (its own number on every unit, a question before each store);
    // by default every third pair of seeds.
    explicit Day(std::uint32_t seed, Technician technician = Technician::Knowing, std::optional<bool> user = std::nullopt)
        : m_Seed(seed), m_Technician(technician), m_Random(seed), m_Later(seed ^ 0x5a17u)
    {
        m_Line = seed % 2 ? Line::Ostra : Line::Rundel;
        m_User = user.value_or(seed / 2 % 3 == 2);
        m_Release = m_User                  ? QStringLiteral("User")
                    : m_Line == Line::Ostra ? QStringLiteral("Factory")
                                            : QStringLiteral("Test");
    }

    // A row's download: the fields typed (the shared Rundel number for a number when shared),
    // the field whose write a fault hits, and the fault (the roll's ranges in DownloadStep).
    struct DownloadPlan
    {
        std::vector<std::size_t> typed;
        std::size_t at = 0;
        bool highWord = false;
        int roll = 0;
        bool shared = false;
        // Items of the shown pages changed besides the fields, by key (see ChangeItem).
        std::vector<const char*> others;
    };

    // Plays the day; the first fault the judge finds ends it, with its seed and steps.
    void Play()
    {
        const SleepShortened quick;
        const bool opened = OpenWindow();
        if (!opened)
            Fail("the window did not open");
        ASSERT_TRUE(opened);
        MakeUnits();
        const int steps = 10 + int(Pick(6));
        for (int step = 0; step < steps && m_Failure.empty(); ++step) {
            Step();
            ++m_StepCount;
            Judge(HeldLines(DeviceHeldValues()), "after the step");
        }
        Finish();
    }

    // A fixed row: its steps, each judged as a day's, from every unit off the ports.
    void PlayRow(const std::function<void(Day&)>& row)
    {
        const SleepShortened quick;
        const bool opened = OpenWindow();
        if (!opened)
            Fail("the window did not open");
        ASSERT_TRUE(opened);
        MakeUnits();
        for (Unit& unit : m_Units)
            if (unit.port)
                Unplug(unit);
        m_Row = true;
        row(*this);
        Finish();
    }

    int Steps() const { return m_StepCount; }
    // The recorded seeds play the days as they were recorded: without the draws added since.
    void AsRecorded() { m_AsRecorded = true; }

    // ---- A row's steps ----

    enum class StartFault {
        None,
        NumberUnanswered,
        IdentityUnanswered,
        NumberAndIdentityUnanswered,
        WritesUnanswered,
        NumberAndWritesUnanswered
    };
    // Download rolls (see DownloadStep).
    static constexpr int kNoFault = 0, kPutBackUnanswered = 40, kLineSilentAfterWrite = 46, kStoreNeverAnswered = 75,
                         kStoreAndPutBackUnanswered = 80;

    // Unit u onto port p (0 or 1), whatever was there set aside.
    void Put(int u, int p)
    {
        Row([&] {
            Unit& unit = m_Units[std::size_t(u)];
            if (Unit* there = On(kPorts[p]); there && there != &unit)
                Unplug(*there);
            if (unit.port)
                Unplug(unit);
            Plug(unit, kPorts[p]);
            Log("put " + unit.Name() + " on COM" + std::to_string(kPorts[p]) + " (" + Where() + ")");
        });
    }
    void Start(int p, StartFault fault)
    {
        Row([&] {
            Unit* unit = On(kPorts[p]);
            m_RowStartFault = fault;
            StartStep(std::pair{kPorts[p], unit ? unit->Model() : (m_Line == Line::Ostra ? "Ostra-R" : "Rundel-1")});
        });
    }
    void Download(const DownloadPlan& plan)
    {
        Row([&] { DownloadStep(plan); });
    }
    void Close()
    {
        Row([&] { CloseStep(); });
    }

private:
    void Row(const std::function<void()>& step)
    {
        if (!m_Failure.empty())
            return;
        step();
        ++m_StepCount;
        Judge(HeldLines(DeviceHeldValues()), "after the step");
    }

    void Finish()
    {
        if (m_Failure.empty()) {
            Log("end: every unit switched off and on");
            for (Unit& unit : m_Units)
                SwitchOffAndOn(unit);
            Judge(HeldLines(DeviceHeldValues()), "at the end");
        }
        if (std::getenv("TESSARIN_HELD_VERBOSE"))
            std::cout << m_Steps.str();
        if (!m_Failure.empty())
            ADD_FAILURE() << "seed " << m_Seed << (m_Technician == Technician::Believing ? ", believing technician" : "")
                          << " (replay: TESSARIN_HELD_SEEDS=1 TESSARIN_HELD_FIRST=" << m_Seed
                          << (m_Technician == Technician::Believing ? " TESSARIN_HELD_TECHNICIAN=believing" : "") << ")\n"
                          << m_Steps.str() << "FAULT: " << m_Failure;
        m_Session->f.shell.boxes.OnShow(nullptr);
        DeviceHeldValues().TakeAll();
        for (Unit& unit : m_Units)
            unit.sim.reset();
        m_Session.reset();
    }

public:
    bool Failed() const { return !m_Failure.empty(); }
    // The items whose values the day's downloads left owed, by kind, and by model and item.
    const std::map<std::string, int>& Owed() const { return m_Owed; }
    const std::map<std::string, int>& OwedByItem() const { return m_OwedByItem; }
    // How often the day reached the cases it is drawn to reach.
    const std::map<std::string, int>& Events() const { return m_Events; }

private:
    struct Session
    {
        AutomationFixture f;
        explicit Session(const QString& release) : f(release) {}
    };

    std::uint32_t Pick(std::uint32_t n) { return n ? std::uint32_t(m_Random() % n) : 0; }
    bool Chance(int percent) { return int(Pick(100)) < percent; }
    // Choices the days gained later draw from a stream of their own, so the recorded seeds play
    // their steps as before up to the first of them.
    bool Later(int percent) { return int(m_Later() % 100) < percent; }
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
        return !LoadLangString(IDS_HELD_UNIT).isEmpty();
    }

    // ---- The units ----

    // Every value an item of a fresh unit of the line may print: each word and byte read the
    // ways items keep values. A held line that lists the values before a store prints them.
    std::vector<double> FreshValues(Line line) const
    {
        const auto device = Make(line, 0);
        const Bytes image = MemoryOf(*device).Read(0, kImageBytes);
        std::vector<double> values;
        for (unsigned a = 0; a + 1 < kImageBytes; ++a) {
            const double word = U16At(image, a);
            for (const double scale : {1.0, 10.0, 100.0, 1000.0, 2000.0})
                values.push_back(word / scale);
            values.push_back(image[a]);
            if (a + 3 < kImageBytes) {
                const double asFloat = ValueAt(image, {"", a, Field::Float});
                if (std::isfinite(asFloat))
                    values.push_back(asFloat);
                values.push_back(ValueAt(image, {"", a, Field::Number}));
            }
        }
        return values;
    }

    bool Unshown(Line line, double value) const
    {
        const std::vector<double>& fresh = m_Fresh[std::size_t(line)];
        const auto same = [value](double v) { return Same(v, value); };
        return std::any_of(fresh.begin(), fresh.end(), same) || std::any_of(m_Other.begin(), m_Other.end(), same);
    }

    // Whether any unit was given the value at one of the day's fields.
    bool GivenToAny(double value) const
    {
        for (const Unit& unit : m_Units)
            for (const auto& values : unit.given)
                for (const double given : values)
                    if (Same(given, value))
                        return true;
        return false;
    }

    double NextGiven(Unit& unit, std::size_t f)
    {
        for (;;) {
            const double value = GivenValue(unit.line, f, unit.id, unit.next++);
            if (!Unshown(unit.line, value))
                return value;
        }
    }

    void MakeUnits()
    {
        m_Fresh[std::size_t(m_Line)] = FreshValues(m_Line);
        m_Fresh[std::size_t(Line::Brennik)] = FreshValues(Line::Brennik);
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
                double value = GivenValue(unit.line, f, u, 0);
                for (int k = 1; Unshown(unit.line, value); ++k) {
                    value = GivenValue(unit.line, f, u, k);
                    unit.next = std::max(unit.next, k + 1);
                }
                unit.given[f].push_back(value);
                PutValue(memory, fields[f], value);
            }
            memory.Preset(0, memory.Read(0, kImageBytes));
            unit.kept = {memory.Read(0, kImageBytes), memory.ReadStored(0, kImageBytes)};
            device.reset();
            unit.expected = FieldValues(unit, unit.kept.stored);
        }
        // Every Ostra download in these releases writes the fixed number: given to every unit.
        if (m_Line == Line::Ostra && !m_User)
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
        // A Brennik stores only after the write-authorisation codes, at every store.
        if (unit.line == Line::Brennik && !m_User)
            static_cast<devsim::BrennikDevice&>(*unit.sim).SetCommitNeedsCodes(true);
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
        if (OwingUnitOntoTheSessionPort())
            return;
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
        if (m_Row) {
            if (unit && (m_RowStartFault == StartFault::NumberUnanswered || m_RowStartFault == StartFault::NumberAndIdentityUnanswered ||
                         m_RowStartFault == StartFault::NumberAndWritesUnanswered)) {
                fault = "number read unanswered";
                unit->sim->InjectFaultAt(unit->line == Line::Brennik ? devsim::Simulator::RequestName{32, devsim::brennik::DeviceNumber}
                                                                     : devsim::Simulator::RequestName{2, FieldsOf(m_Line)[0].address},
                                         Fault::Silence, -1);
            }
        } else if (unit && Chance(25)) {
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
        const bool lineModel = std::strcmp(model, "Ostra-R") == 0 || std::strcmp(model, "Rundel-1") == 0;
        // A start that does not go on after its boxes; a unit whose put-backs go unanswered.
        const bool identityFault = m_RowStartFault == StartFault::NumberAndIdentityUnanswered ||
                                   m_RowStartFault == StartFault::IdentityUnanswered;
        if (unit && (m_Row ? identityFault : fault.empty() && lineModel && Later(12))) {
            fault = "identity check unanswered";
            unit->sim->InjectFaultAt(13, 511, Fault::Silence, -1);
        }
        // More often where another owing unit took the session's port: the start that does not
        // go on there is the case most easily got wrong.
        const bool onSessionPort = !m_AsRecorded && m_SessionPort == port && unit && unit->id != m_SessionUnit;
        if (unit && (m_Row ? m_RowStartFault == StartFault::WritesUnanswered || m_RowStartFault == StartFault::NumberAndWritesUnanswered
                           : !unit->cycledSinceFailure && Later(onSessionPort ? 60 : 30))) {
            fault += std::string(fault.empty() ? "" : ", ") + "its writes unanswered";
            for (const Field& field : FieldsOf(unit->line)) {
                unit->sim->InjectFaultAt(unit->WriteOf(field, false), Fault::Silence, -1);
                if (field.kind == Field::Number)
                    unit->sim->InjectFaultAt(unit->WriteOf(field, true), Fault::Silence, -1);
            }
        }
        m_StartPort = port;
        m_StartPlace = std::strcmp(model, "Ostra-R") == 0    ? std::optional<Line>(Line::Ostra)
                       : std::strcmp(model, "Rundel-1") == 0 ? std::optional<Line>(Line::Rundel)
                       : std::strcmp(model, "Brennik-R") == 0 ? std::optional<Line>(Line::Brennik)
                                                             : std::nullopt;
        m_PutBackThisStart = false;
        m_Answered.clear();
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
        if (!started && g_Session.running && m_SessionPort && g_Session.port == m_SessionPort) {
            // The session's unit said to be elsewhere or not on its port, or another unit said
            // to be the device there (its put-back refused or not): an operation there must not
            // put the session unit's values back into the device there.
            bool elsewhere = false;
            for (const Answered& a : m_Answered)
                elsewhere |= a.owner == m_SessionUnit ? (a.answer == kPutBackNow && a.port != m_SessionPort) ||
                                                            (a.answer == kAnotherDevice && a.port == m_SessionPort)
                                                      : a.answer == kPutBackNow && a.port == m_SessionPort;
            if (elsewhere && On(m_SessionPort) && (m_Row || Later(70))) {
                // The start's first box placed another owing unit on the session's port and its
                // put-back did not go in: the case a start that does not go on must not undo.
                if (port == m_SessionPort && !m_Answered.empty() && m_Answered.front().answer == kPutBackNow &&
                    m_Answered.front().port == port && m_Answered.front().owner != m_SessionUnit)
                    ++m_Events[kRefusedOnTheSessionPort];
                Log(line);
                UploadOnSession();
                return;
            }
        }
        if (started) {
            m_SessionPort = port;
            m_SessionStale = false;
            m_PageValid = false;
            m_SessionUnit = unit ? unit->id : -1;
            m_SessionPlace = m_StartPlace;
            ConfigDlg& tab = m_Session->f.Dlg().Config();
            if (m_Session->f.shell.ClickTabOf(&tab)) {
                tab.UploadButton()->click();
                m_PageValid = tab.StatusLine()->text() == LoadLangString(3102) && unit &&
                              g_Session.modelNameEng.startsWith(QString::fromLatin1(unit->Model()));
                if (m_PageValid) {
                    m_Page = FieldValues(*unit, unit->Now().working);
                    // An Ostra page in these releases shows the fixed number, not the device's.
                    if (unit->line == Line::Ostra && !m_User)
                        m_Page[0] = kOstraFixedNumber;
                }
                line += m_PageValid ? ", uploaded" : ", upload failed";
            }
        }
        Log(line);
    }

    // An upload on the session's port with no start before it.
    void UploadOnSession()
    {
        ConfigDlg& tab = m_Session->f.Dlg().Config();
        ShellFixture& shell = m_Session->f.shell;
        if (!shell.ClickTabOf(&tab)) {
            Log("upload on COM" + std::to_string(m_SessionPort) + ": no configuration tab");
            return;
        }
        shell.boxes.Clear();
        tab.UploadButton()->click();
        JudgeBoxes(shell.boxes);
        Log("upload on COM" + std::to_string(m_SessionPort) + " (" + Where() + ") with no start; " +
            (tab.StatusLine()->text() == LoadLangString(3102) ? "done" : "failed"));
        m_PageValid = false;
    }

    void DownloadStep(const std::optional<DownloadPlan>& plan = std::nullopt)
    {
        if (!SessionReady()) {
            if (plan) {
                Fail("a row's download found no session ready");
                return;
            }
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
        if (plan)
            typed = plan->typed;
        else
            for (std::size_t f = 0; f < fields.size(); ++f)
                if (Chance(fields[f].kind == Field::Number ? 65 : 45))
                    typed.push_back(f);
        if (typed.empty())
            typed.push_back(Pick(std::uint32_t(fields.size())));
        // "User" shows the number and never writes another.
        if (m_User)
            typed.erase(std::remove_if(typed.begin(), typed.end(), [&](std::size_t f) { return fields[f].kind == Field::Number; }),
                        typed.end());
        if (typed.empty())
            typed.push_back(fields.size() - 1);
        std::string line = "download to " + unit.Name() + " on COM" + std::to_string(unit.port) + ":";
        for (const std::size_t f : typed) {
            double value = NextGiven(unit, f);
            if (unit.line == Line::Rundel && fields[f].kind == Field::Number && unit.id < 2 && (plan ? plan->shared : Chance(40)))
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
        // Now and then a list of the shown pages too, and an edit that is not one of the
        // day's fields, taken from their item lists: what the download leaves owed then holds
        // items the day's values do not name, of every kind.
        if (!plan && Later(25))
            line += ChangeAList(tab);
        if (!plan && Later(25))
            line += ChangeAnEdit(tab, unit);
        if (plan)
            for (const char* key : plan->others)
                line += ChangeItem(tab, unit, key);
        const std::size_t at = plan ? plan->at : typed[Pick(std::uint32_t(typed.size()))];
        const auto write = unit.WriteOf(fields[at], fields[at].kind == Field::Number && (plan ? plan->highWord : Chance(50)));
        const std::string where = std::string(" at ") + fields[at].name;
        const int roll = plan ? plan->roll : int(Pick(100));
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
        m_Answers.clear();
        m_Discarded = false;
        const std::vector<WriteBack> heldBefore = DeviceHeldValues().Unstored().held;
        tab.DownloadButton()->click();
        CountOwed(tab, unit, heldBefore);
        ClearPassingFaults(unit);
        for (const std::string& answer : m_Answers)
            line += "; " + answer;
        JudgeBoxes(shell.boxes);
        const bool done = tab.StatusLine()->text() == LoadLangString(3106);
        line += done ? "; done" : "; failed (" + tab.StatusLine()->text().toStdString() + ")";
        Log(line);
        // The parameters went in and their store was confirmed; only the sensor table a slow
        // reply left unwritten is asked for again. Nothing is owed.
        const bool storedButTable = tab.StatusLine()->text() == LoadLangString(9502);
        if (done && m_Discarded) {
            // A discard carried out is a download done: the device keeps what it stored, which
            // the judge holds to what it expects or to the held lines.
            m_PageValid = false;
        } else if (done || storedButTable) {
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

    std::string ChangeAList(ConfigDlg& tab)
    {
        std::vector<CConfigObjProcess*> lists;
        for (CMyDlgVP* page : tab.ShownPages())
            for (CConfigObjProcess* item : page->m_Group.m_Items)
                if (item->m_pCombo && item->m_pCombo->isEnabled() && item->m_pCombo->count() > 1)
                    lists.push_back(item);
        if (lists.empty())
            return {};
        CConfigObjProcess& item = *lists[m_Later() % lists.size()];
        QComboBox& combo = *item.m_pCombo;
        combo.setCurrentIndex((combo.currentIndex() + 1) % combo.count());
        return " " + item.m_Key.toStdString() + "=" + combo.currentText().toStdString();
    }

    // Now and then an edit of the shown pages other than the day's fields takes another value:
    // the last place of what it shows, one up or else one down, as long as its page takes it.
    // Such a value is never one the day gives a field (see Unshown), so the values of the
    // day's fields still name their unit in every held line.
    std::string ChangeAnEdit(ConfigDlg& tab, const Unit& unit)
    {
        std::vector<std::pair<CMyDlgVP*, CConfigObjProcess*>> edits;
        for (CMyDlgVP* page : tab.ShownPages())
            for (CConfigObjProcess* item : page->m_Group.m_Items)
                if (Editable(*item) && !IsField(tab, unit, *item))
                    edits.push_back({page, item});
        if (edits.empty())
            return {};
        const std::size_t first = m_Later() % edits.size();
        for (std::size_t i = 0; i < edits.size(); ++i) {
            const auto& [page, item] = edits[(first + i) % edits.size()];
            if (const std::string changed = Nudge(*page, *item); !changed.empty())
                return changed;
        }
        return {};
    }

    static bool Editable(const CConfigObjProcess& item)
    {
        return TypeableEdit(item) && item.IsSelected();
    }

    bool IsField(ConfigDlg& tab, const Unit& unit, const CConfigObjProcess& item)
    {
        for (std::size_t f = 0; f < FieldsOf(unit.line).size(); ++f)
            if (item.m_pEdit && item.m_pEdit == EditOf(tab, unit.line, f))
                return true;
        return false;
    }

    // The item's shown number moved by its last place; "" when neither way is a number its page
    // takes or one the day gives a field.
    std::string Nudge(CMyDlgVP& page, CConfigObjProcess& item)
    {
        const QString was = item.m_pEdit->text();
        bool number = false;
        const double value = was.trimmed().toDouble(&number);
        if (!number)
            return {};
        const qsizetype point = was.trimmed().indexOf(QLatin1Char('.'));
        const int places = point < 0 ? 0 : int(was.trimmed().size() - point - 1);
        for (const int way : {1, -1}) {
            const double other = value + way * std::pow(10.0, -places);
            const QString text = QString::number(other, 'f', places);
            if (GivenToAny(other))
                continue;
            RetypeLine(item.m_pEdit, text);
            // As typed, and the page's own checks (an error box shows and is cleared before the
            // download).
            if (item.m_pEdit->text() == text && page.ValidateAll()) {
                m_Other.push_back(other);
                return " " + item.m_Key.toStdString() + "=" + text.toStdString();
            }
            RetypeLine(item.m_pEdit, was);
        }
        return {};
    }

    // A row's change of an item by key: a list's next entry, an edit's next value.
    std::string ChangeItem(ConfigDlg& tab, const Unit& unit, const char* key)
    {
        for (CMyDlgVP* page : tab.ShownPages())
            if (CConfigObjProcess* item = page->m_Group.Find(QString::fromLatin1(key))) {
                if (item->m_pCombo && item->m_pCombo->count() > 1) {
                    item->m_pCombo->setCurrentIndex((item->m_pCombo->currentIndex() + 1) % item->m_pCombo->count());
                    return " " + item->m_Key.toStdString() + "=" + item->m_pCombo->currentText().toStdString();
                }
                if (Editable(*item) && !IsField(tab, unit, *item))
                    if (const std::string changed = Nudge(*page, *item); !changed.empty())
                        return changed;
            }
        Fail(std::string("a row's download could not change ") + key);
        return {};
    }

    // What the download left owed that was not owed before, one count for each item that
    // wrote it, by the kind of item: the tally of the long run.
    void CountOwed(ConfigDlg& tab, const Unit& unit, const std::vector<WriteBack>& before)
    {
        const UnstoredChanges& owed = DeviceHeldValues().Unstored();
        std::set<int> items;
        for (const WriteBack& value : owed.held)
            if (std::none_of(before.begin(), before.end(), [&](const WriteBack& b) { return b.SamePlace(value); }))
                items.insert(value.captionId);
        for (const int caption : items) {
            const CConfigObjProcess* item = nullptr;
            for (CMyDlgVP* page : tab.ShownPages())
                for (const CConfigObjProcess* i : page->m_Group.m_Items)
                    if (!item && caption && i->m_CaptionId == caption)
                        item = i;
            std::vector<WriteBack> places;
            for (const WriteBack& value : owed.record)
                if (value.captionId == caption)
                    places.push_back(value);
            const std::string kind = !item ? "no item" : ItemKind(*item, places);
            ++m_Owed[kind];
            ++m_OwedByItem[std::string(unit.Model()) + " " + (item ? item->m_Key.toStdString() : "?") + " (" + kind + ")"];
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

    // Now and then, while the session's unit owes, another unit that has owed since before it
    // takes the session's port and a start there follows: it asks about that unit first.
    bool OwingUnitOntoTheSessionPort()
    {
        if (m_AsRecorded || !g_Session.running || !m_SessionPort || g_Session.port != m_SessionPort || m_SessionUnit < 0)
            return false;
        Unit& session = m_Units[std::size_t(m_SessionUnit)];
        if (session.cycledSinceFailure || session.port != m_SessionPort)
            return false;
        std::vector<Unit*> owing;
        for (Unit& unit : m_Units)
            if (&unit != &session && !unit.cycledSinceFailure)
                owing.push_back(&unit);
        if (owing.empty() || !Later(50))
            return false;
        Unit& unit = *owing[m_Later() % owing.size()];
        Unplug(session);
        if (unit.port)
            Unplug(unit);
        Plug(unit, m_SessionPort);
        Log("put " + unit.Name() + ", owing since before " + session.Name() + ", on the session's port (" + Where() + ")");
        StartStep(std::pair{m_SessionPort, unit.Model()});
        return true;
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
        // Now and then the window is closed after another unit was put on the session's port.
        if (m_SessionStale && g_Session.running && !m_Row && !Later(50)) {
            StartWhereNeeded();
            return;
        }
        ShellFixture& shell = m_Session->f.shell;
        shell.boxes.Clear();
        m_Answers.clear();
        m_ClosingPort = g_Session.running ? g_Session.port : 0;
        shell.Dlg().close();
        m_ClosingPort = 0;
        // The closing's list: a header for each kind of debt, then one line per unit of it.
        QStringList listed;
        for (const RecordedBox& box : shell.boxes.Boxes())
            if (box.buttons != MbButtons::Labelled)
                for (const QString& l : box.text.split(QLatin1Char('\n')))
                    if (!l.isEmpty() && DebtPart(l) == l)
                        listed << l;
        for (const std::string& answer : m_Answers)
            Log("  closing box: " + answer);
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
        // The new window owes nothing: no line of a session there any longer.
        m_CalledAnotherWhereItWas.clear();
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
        // Units merged through a number both carry are named as one.
        std::set<int> named;
        for (const int u : units) {
            int first = u;
            for (const int v : units)
                if (Merged(u, v))
                    first = std::min(first, v);
            named.insert(first);
        }
        return named;
    }

    // The unit part of a box: "COM%1, %2, ...: %4" as the held lines write it. Taken while the
    // window's language is loaded (the closing frees it).
    void LearnHeldForm()
    {
        static const QRegularExpression marker(QStringLiteral("%[1-4]"));
        const QString form = LoadLangString(IDS_HELD_UNIT);
        QString pattern;
        qsizetype from = 0;
        for (auto it = marker.globalMatch(form); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            pattern += QRegularExpression::escape(form.mid(from, m.capturedStart() - from));
            pattern += m.captured(0) == QStringLiteral("%1")   ? QStringLiteral("[0-9]+")
                       : m.captured(0) == QStringLiteral("%3") ? QStringLiteral("(?<numbers>.*?)")
                                                               : QStringLiteral(".*");
            from = m.capturedEnd();
        }
        pattern += QRegularExpression::escape(form.mid(from));
        m_HeldForm = QRegularExpression(pattern);
        const QString read = LoadLangString(IDS_WHOSE_NUMBER_READ);
        const qsizetype at = read.indexOf(QStringLiteral("%1"));
        m_ReadForm = QRegularExpression(QRegularExpression::escape(read.left(at)) + QStringLiteral("(?<read>[0-9]+)") +
                                        QRegularExpression::escape(read.mid(at + 2)));
        m_SharedNote = LoadLangString(IDS_WHOSE_NUMBER_SHARED);
    }

    // The numbers a box's unit line says the unit may carry.
    std::set<std::int64_t> NumbersOfUnit(const QString& text) const
    {
        std::set<std::int64_t> numbers;
        const QRegularExpressionMatch match = m_HeldForm.match(text);
        if (match.hasMatch())
            for (const QString& n : match.captured(QStringLiteral("numbers")).split(QStringLiteral(" / ")))
                if (bool ok = false; n.toLongLong(&ok), ok)
                    numbers.insert(n.toLongLong());
        return numbers;
    }

    // The number a box says the device answers with.
    std::optional<std::int64_t> NumberRead(const QString& text) const
    {
        const QRegularExpressionMatch match = m_ReadForm.match(text);
        if (!match.hasMatch())
            return std::nullopt;
        return match.captured(QStringLiteral("read")).toLongLong();
    }

    // The number an image carries at a line's number place (none for another line's place).
    static std::optional<std::int64_t> NumberIn(const Unit& unit, const Bytes& image, std::optional<Line> place)
    {
        if (!place || *place != unit.line)
            return std::nullopt;
        if (unit.line == Line::Brennik) {
            const unsigned at = devsim::brennik::DeviceNumber;
            return std::int32_t(std::uint32_t(image[at]) << 24 | std::uint32_t(image[at + 1]) << 16 |
                                std::uint32_t(image[at + 2]) << 8 | image[at + 3]);
        }
        return std::llround(ValueAt(image, FieldsOf(unit.line)[0]));
    }
    std::optional<std::int64_t> NumberOf(const Unit& unit, std::optional<Line> place) const
    {
        return NumberIn(unit, unit.Now().working, place);
    }

    bool Merged(int a, int b) const { return m_Merged.count({std::min(a, b), std::max(a, b)}) > 0; }
    bool MergedAtAll(int a) const
    {
        return std::any_of(m_Merged.begin(), m_Merged.end(), [a](const auto& m) { return m.first == a || m.second == a; });
    }

    QString DebtPart(const QString& text) const
    {
        const QRegularExpressionMatch match = m_HeldForm.match(text);
        return match.hasMatch() ? match.captured(0) : QString();
    }

    // The boxes of a start (and of the closing, on the session's port). The knowing technician
    // knows which unit is on the port; the believing one goes by what the box says.
    void Answer(const RecordedBox& box)
    {
        // "User": store, or discard what was written.
        if (box.buttons == MbButtons::YesNo && box.text == LoadLangString(3256)) {
            const bool discard = !m_Row && Later(30);
            m_Session->f.shell.boxes.Answer(discard ? MbAnswer::No : MbAnswer::Yes);
            m_Discarded |= discard;
            m_Answers.push_back(discard ? "store? no (discard)" : "store? yes");
            return;
        }
        const bool closing = !m_StartPort && m_ClosingPort;
        const int port = m_StartPort ? m_StartPort : m_ClosingPort;
        if (box.buttons != MbButtons::Labelled || !port)
            return;
        ShellFixture& shell = m_Session->f.shell;
        const QString part = DebtPart(box.text);
        const std::set<int> named = Named(part);
        bool putBackOffered = false, forgetOffered = false;
        for (const MbLabels::Button& button : box.labels.buttons) {
            putBackOffered |= button.answer == kPutBackNow;
            forgetOffered |= button.answer == kForgetThem;
        }
        const MbAnswer keep = closing ? kKeepThem : kAnotherDevice;
        if (named.size() != 1) {
            Fail("a box names " + std::to_string(named.size()) + " units: " + box.text.toStdString());
            shell.boxes.Answer(closing ? kKeepThem : kStartNothing);
            m_Answers.push_back("names no single unit, " + std::string(closing ? "keep them" : "start nothing"));
            return;
        }
        Unit& owner = m_Units[std::size_t(*named.begin())];
        const Unit* here = On(port);
        // A box is built when it opens: the number it states is the one the device carries now.
        const std::optional<Line> place = closing ? m_SessionPlace : m_StartPlace;
        const std::optional<std::int64_t> read = NumberRead(box.text);
        const std::optional<std::int64_t> carried = here ? NumberOf(*here, place) : std::nullopt;
        if (read && carried && *read != *carried)
            Fail("a box on COM" + std::to_string(port) + " states the number " + std::to_string(*read) +
                 ", the device there carries " + std::to_string(*carried) + ": " + box.text.toStdString());
        if (m_PutBackThisStart && !closing)
            Fail("a box after values went back in the same start: " + box.text.toStdString());
        // What the unit may carry: the numbers its line gives and the one it carries now.
        std::set<std::int64_t> mayCarry = NumbersOfUnit(part);
        const Images ownerImages = owner.Now();
        if (const std::optional<std::int64_t> own = NumberIn(owner, ownerImages.working, place))
            mayCarry.insert(*own);
        const bool ruledOut = here && here != &owner && carried && !mayCarry.count(*carried);
        if (ruledOut)
            m_RuledOut.insert({here->id, owner.id});
        MbAnswer answer = keep;
        std::string said;
        if (m_Technician == Technician::Believing) {
            const std::set<std::int64_t> boxSays = NumbersOfUnit(part);
            const bool believed = read && boxSays.count(*read) && !box.text.contains(m_SharedNote);
            answer = believed && putBackOffered ? kPutBackNow : keep;
            said = answer == kPutBackNow ? "put back (believed)" : closing ? "keep them" : "another device";
            // The values go into another unit through a number both may carry: not a fault.
            if (answer == kPutBackNow && here && here != &owner && !ruledOut)
                m_Merged.insert({std::min(here->id, owner.id), std::max(here->id, owner.id)});
            // The unit itself called another device: what the session there leaves owed is
            // owed as another unit's, on a line of its own.
            if (answer == kAnotherDevice && here == &owner)
                m_CalledAnotherWhereItWas.insert(owner.id);
        } else {
            answer = here == &owner ? (putBackOffered ? kPutBackNow : closing ? kKeepThem : kStartNothing) : keep;
            said = here == &owner ? (putBackOffered ? "put back" : closing ? "keep them" : "start nothing (no put-back offered)")
                   : closing    ? "keep them"
                                  : "another device";
            if (m_Row) {
            } else if (forgetOffered && owner.cycledSinceFailure && !owner.mayHaveStored && (closing ? Later(30) : Chance(40))) {
                answer = kForgetThem;
                said = "forget";
            } else if (!closing && Chance(8)) {
                answer = kStartNothing;
                said = "start nothing";
            }
        }
        if (answer == kPutBackNow)
            m_PutBackThisStart = true;
        m_Answered.push_back({owner.id, port, answer});
        shell.boxes.Answer(answer);
        m_Answers.push_back(owner.Name() + "'s values, " + said);
    }

    // ---- The judge ----

    void JudgeBoxes(const MessageBoxRecorder& boxes)
    {
        if (std::getenv("TESSARIN_HELD_VERBOSE"))
            for (const RecordedBox& box : boxes.Boxes())
                m_Steps << "    box: " << box.text.toStdString() << "\n";
        for (const RecordedBox& box : boxes.Boxes()) {
            if (box.text.contains(QRegularExpression(QStringLiteral("COM[0-9]+"))) && Named(DebtPart(box.text)).size() > 1)
                Fail("a box names values of two units: " + box.text.toStdString());
            if (ByAddress(DebtPart(box.text)))
                Fail("a box names a value by its address: " + box.text.toStdString());
        }
    }

    // What each unit holds in its working and stored registers at the day's fields, and the
    // held lines.
    void LogImages(const QStringList& listed)
    {
        for (const Unit& unit : m_Units) {
            const Images images = unit.Now();
            const auto& fields = FieldsOf(unit.line);
            std::string text = "    " + unit.Name() + ":";
            for (const auto& [image, name] : {std::pair{&images.working, "working"}, std::pair{&images.stored, "stored"}}) {
                text += std::string(" ") + name;
                const std::vector<double> values = FieldValues(unit, *image);
                for (std::size_t f = 0; f < fields.size(); ++f)
                    text += std::string(" ") + fields[f].name + "=" + TextOf(fields[f], values[f]).toStdString();
                text += ";";
            }
            m_Steps << text << "\n";
        }
        for (const QString& line : listed)
            m_Steps << "    held: " << line.toStdString() << "\n";
    }

    // Every value the day's units hold was written by a page item: named as the item shows it,
    // never by address and raw value.
    static bool ByAddress(const QString& text)
    {
        static const QRegularExpression raw(QStringLiteral("(^|[ :,(])[0-9]+ = -?[0-9]"));
        return text.contains(raw);
    }

    void Judge(const QStringList& listed, const char* when)
    {
        if (!m_Failure.empty())
            return;
        if (std::getenv("TESSARIN_HELD_VERBOSE"))
            LogImages(listed);
        for (const QString& line : listed) {
            if (Named(line).size() > 1)
                Fail(std::string(when) + ": a held line names values of two units: " + line.toStdString());
            if (ByAddress(line))
                Fail(std::string(when) + ": a held line names a value by its address: " + line.toStdString());
        }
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
                        if (&other != &unit && other.line == unit.line && !Merged(unit.id, other.id))
                            for (const double given : other.given[f])
                                if (Same(given, values[f]))
                                    Fail(std::string(when) + ": " + unit.Name() + (image == &images.working ? "'s working " : "'s stored ") +
                                         fields[f].name + " is " + TextOf(fields[f], values[f]).toStdString() + ", given only to " +
                                         other.Name() +
                                         (m_RuledOut.count({unit.id, other.id}) ? " (its number ruled that unit out when a box opened)" : ""));
                }
            }
            // Stored as expected, or listed with every value that differs going back to it.
            const std::vector<double> stored = FieldValues(unit, images.stored);
            std::vector<std::size_t> differ;
            for (std::size_t f = 0; f < fields.size(); ++f)
                if (!Same(stored[f], unit.expected[f]))
                    differ.push_back(f);
            if (differ.empty() || MergedAtAll(unit.id))
                continue;
            bool found = false;
            std::set<std::size_t> namedBySome;
            for (const QString& line : listed) {
                // A line that names no unit lists none: the unit's own values say whose it is.
                const std::set<int> named = Named(line);
                if (named.size() != 1 || *named.begin() != unit.id)
                    continue;
                bool all = true;
                for (const std::size_t f : differ) {
                    const bool goesBack = line.contains(QRegularExpression(QStringLiteral("(^|[^0-9.])") +
                                                                           QRegularExpression::escape(TextOf(fields[f], unit.expected[f])) +
                                                                           QStringLiteral("0*($|[^0-9])")));
                    all &= goesBack;
                    if (goesBack)
                        namedBySome.insert(f);
                }
                found |= all;
            }
            // Called another device where it was, the unit owes on its own line and on the lines
            // of the sessions there, which go back newest first: together they name its way back.
            if (!found && m_CalledAnotherWhereItWas.count(unit.id)) {
                found = namedBySome.size() == differ.size();
                if (found && !m_SplitCounted)
                    ++m_Events[kListedOverTwoLines];
                m_SplitCounted = m_SplitCounted || found;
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
    Technician m_Technician;
    std::minstd_rand m_Random;
    std::minstd_rand m_Later;
    Line m_Line;
    QString m_Release;
    bool m_User = false;
    std::unique_ptr<Session> m_Session;
    std::vector<Unit> m_Units;
    std::vector<double> m_Fresh[3];  // per line: what a held line may print that no one gave
    std::vector<double> m_Other;     // values given to items other than the day's fields
    std::map<std::string, int> m_Owed;        // items whose values a download left owed, by kind
    std::map<std::string, int> m_OwedByItem;  // and by model and item
    std::map<std::string, int> m_Events;
    int m_SessionPort = 0;      // where the test last started a session
    bool m_SessionStale = false;  // the unit there changed since
    bool m_PageValid = false;
    std::vector<double> m_Page;  // what the configuration page shows now
    int m_StartPort = 0;        // the port being started, while the start's boxes show
    int m_ClosingPort = 0;      // the session's port, while the closing's box shows
    std::vector<std::string> m_Answers;
    QRegularExpression m_HeldForm;
    QRegularExpression m_ReadForm;
    QString m_SharedNote;
    std::optional<Line> m_StartPlace;    // the number place of the line being started
    std::optional<Line> m_SessionPlace;  // and of the session's line
    bool m_Discarded = false;  // the download's store question answered no
    bool m_PutBackThisStart = false;
    struct Answered
    {
        int owner, port;
        MbAnswer answer;
    };
    std::vector<Answered> m_Answered;  // this start's answers
    int m_SessionUnit = -1;             // the unit the test last started a session with
    // Units whose values the believing technician sent into each other through a number both
    // may carry: no longer told apart by their values.
    std::set<std::pair<int, int>> m_Merged;
    // Units the believing technician called another device on the port where they were.
    std::set<int> m_CalledAnotherWhereItWas;
    bool m_SplitCounted = false;  // the day counted in the long run's tally
    // (device, unit): a box opened on the device when its number ruled the unit out.
    std::set<std::pair<int, int>> m_RuledOut;
    std::ostringstream m_Steps;
    std::chrono::steady_clock::time_point m_Last = std::chrono::steady_clock::now();
    std::string m_Failure;
    int m_StepCount = 0;
    bool m_Row = false;  // a fixed row: no choice at random
    bool m_AsRecorded = false;
    StartFault m_RowStartFault = StartFault::None;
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

// ---- Fixed rows: each a short day that goes where the random ones seldom do ----

struct Row
{
    const char* name;
    bool ostra;  // Ostra in "Factory", else Rundel in "Test"
    Technician technician;
    std::function<void(Day&)> steps;
};

// The last field of the line: a value, never the number.
Day::DownloadPlan ValueFails(int roll, bool ostra)
{
    const std::size_t last = ostra ? 2 : 1;
    return {{last}, last, false, roll, false, {}};
}

std::vector<Row> Rows()
{
    using SF = Day::StartFault;
    std::vector<Row> rows;
    for (const bool ostra : {true, false}) {
        // The window closes after another unit was put on the session's port with no start:
        // the session's unit owes a value, or a store that may have gone in.
        for (const int roll : {Day::kPutBackUnanswered, Day::kStoreNeverAnswered})
            rows.push_back({roll == Day::kPutBackUnanswered ? "ClosingAfterAnotherUnitTookTheSessionPort"
                                                            : "ClosingAfterAnotherUnitTookTheSessionPortOfAStore",
                            ostra, Technician::Knowing, [ostra, roll](Day& day) {
                                day.Put(0, 0);
                                day.Start(0, SF::None);
                                day.Download(ValueFails(roll, ostra));
                                day.Put(1, 0);
                                day.Close();
                            }});
        // "Another device" for the session's unit on its own port, then the start does not go
        // on: an upload there puts nothing of that unit into the device there.
        rows.push_back({"AnotherDeviceThenTheStartDoesNotGoOn", ostra, Technician::Knowing, [ostra](Day& day) {
                            day.Put(0, 0);
                            day.Start(0, SF::None);
                            day.Download(ValueFails(Day::kPutBackUnanswered, ostra));
                            day.Put(1, 0);
                            day.Start(0, SF::NumberAndIdentityUnanswered);
                        }});
        // Another unit, owing since before the session's unit, put on the session's port: the
        // start there asks about it first and its values will not go in. The answer placed it
        // there: an upload on that port puts nothing of the session's unit into it. (Without the
        // number read, a Rundel start would rule the session's unit out by its number.)
        rows.push_back({"PutBackRefusedOnTheSessionPortThenAnUpload", ostra, Technician::Knowing, [ostra](Day& day) {
                            day.Put(1, 1);
                            day.Start(1, SF::None);
                            day.Download(ValueFails(Day::kPutBackUnanswered, ostra));
                            day.Put(0, 0);
                            day.Start(0, SF::None);
                            day.Download(ValueFails(Day::kPutBackUnanswered, ostra));
                            day.Put(1, 0);
                            day.Start(0, ostra ? SF::WritesUnanswered : SF::NumberAndWritesUnanswered);
                        }});
        // The session's unit moved to the other port, its values put back there in vain: the
        // start is refused, and an upload on the session's port (another unit there now) puts
        // nothing of it there.
        rows.push_back({"PutBackRefusedOnAnotherPortThenAnUploadOnTheSessionPort", ostra, Technician::Knowing,
                        [ostra](Day& day) {
                            day.Put(0, 0);
                            day.Start(0, SF::None);
                            day.Download(ValueFails(Day::kPutBackUnanswered, ostra));
                            day.Put(0, 1);
                            day.Put(1, 0);
                            day.Start(1, SF::WritesUnanswered);
                        }});
    }
    // The believing technician calls the owing unit on the port another device, as its number went
    // unread, and the start's identity check stores what it owes. Later its values go back into
    // the working registers and the start does not go on: it still owes them to what it stored.
    rows.push_back({"CalledAnotherDeviceThenPutBackAndTheStartDoesNotGoOn", false, Technician::Believing, [](Day& day) {
                        day.Put(1, 1);
                        day.Start(1, SF::None);
                        day.Download(ValueFails(Day::kPutBackUnanswered, false));
                        day.Put(1, 0);
                        day.Start(0, SF::NumberUnanswered);
                        day.Start(0, SF::IdentityUnanswered);
                    }});
    // The believing technician calls the unit on the port another device (in "Factory" every
    // Ostra may carry the fixed number read there), and the session started there fails a
    // download whose store went in: the unit's way back is its own line and the session's.
    rows.push_back({"CalledAnotherDeviceWhereItWasThenAStoreWentIn", true, Technician::Believing, [](Day& day) {
                        day.Put(0, 0);
                        day.Start(0, SF::None);
                        day.Download({{1}, 1, false, Day::kLineSilentAfterWrite, false, {}});
                        day.Put(0, 1);
                        day.Start(1, SF::None);
                        day.Download(ValueFails(Day::kStoreAndPutBackUnanswered, true));
                        day.Close();
                    }});
    // A download whose store may have gone in leaves every item it wrote owed, each named as
    // it shows it (a list, the pair, a number of two words, numbers on an Ostra; floats, the
    // sensor of two places, lists, numbers on a Brennik), with items besides the fields changed.
    rows.push_back({"EveryKindOfItemOwes", true, Technician::Knowing, [](Day& day) {
                        day.Put(0, 0);
                        day.Start(0, SF::None);
                        day.Download({{0, 2}, 2, false, Day::kStoreNeverAnswered, false, {"Damp", "Graduation", "TemOffset"}});
                        day.Put(3, 1);
                        day.Start(1, SF::None);
                        day.Download({{0, 1}, 1, false, Day::kStoreNeverAnswered, false, {"Graduation", "OutputCurse", "TemOffset"}});
                        day.Close();
                    }});
    // The session's unit plugged again into its port before the window closes: the closing's
    // box names it with the number it carries, and the values go back when the technician says so.
    for (const Technician technician : {Technician::Knowing, Technician::Believing})
        rows.push_back({"ClosingWithTheSessionUnitPluggedAgain", true, technician, [](Day& day) {
                            day.Put(0, 0);
                            day.Start(0, SF::None);
                            day.Download(ValueFails(Day::kPutBackUnanswered, true));
                            day.Put(0, 0);
                            day.Close();
                        }});
    // Two Rundel units owe and both may carry the number read (one typed the other's): the first
    // asked is put back, and the device then carries another number.
    for (const Technician technician : {Technician::Knowing, Technician::Believing})
        rows.push_back({"TwoOwingUnitsInOneStartTheFirstPutBack", false, technician, [](Day& day) {
                            day.Put(0, 0);
                            day.Start(0, SF::None);
                            day.Download({{0}, 0, false, Day::kNoFault, true, {}});
                            day.Put(1, 0);
                            day.Start(0, SF::None);
                            day.Download({{0}, 0, false, Day::kPutBackUnanswered, true, {}});
                            // The number unread: the box names none the believing technician
                            // could take for the first unit's.
                            day.Put(0, 1);
                            day.Start(1, SF::NumberUnanswered);
                            day.Download(ValueFails(Day::kPutBackUnanswered, false));
                            day.Put(1, 0);
                            day.Start(0, SF::None);
                        }});
    return rows;
}

}  // namespace held_day

class HeldValuesDayRows : public ::testing::TestWithParam<held_day::Row>
{
};

TEST_P(HeldValuesDayRows, FixedDays)
{
    const held_day::Row& row = GetParam();
    held_day::Day(row.ostra ? 1 : 0, row.technician, false).PlayRow(row.steps);
}

INSTANTIATE_TEST_SUITE_P(Rows, HeldValuesDayRows, ::testing::ValuesIn(held_day::Rows()),
                         [](const ::testing::TestParamInfo<held_day::Row>& info) {
                             return std::string(info.param.name) + (info.param.ostra ? "_Ostra" : "_Rundel") +
                                    (info.param.technician == held_day::Technician::Believing ? "_Believing" : "");
                         });

class HeldValuesDay : public ::testing::TestWithParam<std::uint32_t>
{
};

TEST_P(HeldValuesDay, RandomSequencesOfATechniciansDay)
{
    held_day::Day day(GetParam(), held_day::Technician::Knowing, false);
    day.AsRecorded();
    day.Play();
}

INSTANTIATE_TEST_SUITE_P(Recorded, HeldValuesDay, ::testing::ValuesIn(held_day::kRecordedSeeds),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return "Seed" + std::to_string(info.param);
                         });

// TESSARIN_HELD_SEEDS=N: N more days, from TESSARIN_HELD_FIRST or a seed from the clock, by the
// knowing technician or, with TESSARIN_HELD_TECHNICIAN=believing, the one who believes the box.
TEST(HeldValuesDayMore, SeedsFromTheEnvironment)
{
    const char* count = std::getenv("TESSARIN_HELD_SEEDS");
    if (!count || std::atoi(count) <= 0)
        GTEST_SKIP() << "TESSARIN_HELD_SEEDS not set";
    const char* first = std::getenv("TESSARIN_HELD_FIRST");
    const std::uint32_t from =
        first ? std::uint32_t(std::strtoul(first, nullptr, 10))
              : std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007);
    const char* who = std::getenv("TESSARIN_HELD_TECHNICIAN");
    const bool believing = who && std::strcmp(who, "believing") == 0;
    const int n = std::atoi(count);
    int failed = 0, steps = 0;
    std::map<std::string, int> owed, owedByItem, events;
    for (int i = 0; i < n; ++i) {
        held_day::Day day(from + std::uint32_t(i), believing ? held_day::Technician::Believing : held_day::Technician::Knowing);
        day.Play();
        failed += day.Failed();
        steps += day.Steps();
        for (const auto& [kind, count] : day.Owed())
            owed[kind] += count;
        for (const auto& [item, count] : day.OwedByItem())
            owedByItem[item] += count;
        for (const auto& [event, count] : day.Events())
            events[event] += count;
    }
    // Every kind named, those the days never left owed with 0; then any other.
    std::string kinds;
    for (const std::string kind : {"list", "pair", "two places", "number", "float"}) {
        kinds += (kinds.empty() ? "" : ", ") + kind + " " + std::to_string(owed[kind]);
        owed.erase(kind);
    }
    for (const auto& [kind, count] : owed)
        kinds += ", " + kind + " " + std::to_string(count);
    std::cout << "held-values days (" << (believing ? "believing" : "knowing") << " technician): seeds " << from
              << " to " << from + std::uint32_t(n) - 1 << ", " << steps << " steps, " << failed
              << " failed; owed by item kind: " << kinds << "\n";
    for (const auto& [item, count] : owedByItem)
        std::cout << "  owed by " << item << ": " << count << "\n";
    events[held_day::kRefusedOnTheSessionPort] += 0;
    events[held_day::kListedOverTwoLines] += 0;
    for (const auto& [event, count] : events)
        std::cout << "  " << event << ": " << count << "\n";
}
