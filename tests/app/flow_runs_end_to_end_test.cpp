// Each sample flow on each layout it serves, run end to end in the "Factory" and the "Test"
// release (each reads the meter its own way): the simulated device, a reference meter and a
// calibrator that behave like real ones, and a technician who does what the flow's boxes say.
// The meter is wired to one output and set to one function, the calibrator's measuring input
// and its source likewise; they change only when the technician answers a box whose fixed words
// ask for it. An output that is not driven reads its resting value, a reading in the wrong
// function or at a terminal with nothing on it reads 0.000, and the technician answers No to
// every limit question, so a flow that forgets to move or switch an instrument fails. Each
// channel reads its own value. The run ends complete, every output point holds its own channel's
// reading at the device's scale, and every input point holds what the page stores when its
// measure button is pressed by hand on the same signal. The control system's StartAutoCali then
// runs the same flow once more, with the instruments where the first run left them, and answers 1.
// The Nabbit-Pelko flow reads nothing: it drives and stores raw points the technician has trimmed
// on the page against the same meter, so those points are judged by what that meter showed.
#include "AutomationFixture.h"
#include "FlowWiring.h"

#include "automation/AssistantWindows.h"
#include "automation/AutoSetDlg.h"
#include "config/ConfigGlobals.h"
#include "devsim/BrennikDevice.h"
#include "devsim/CavelDevice.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/HeskDevice.h"
#include "devsim/LumboDevice.h"
#include "devsim/MeterDevice.h"
#include "devsim/NimboDevice.h"
#include "devsim/OstraDevice.h"
#include "devsim/PelkoDevice.h"
#include "devsim/SorrelDevice.h"
#include "devsim/WendDevice.h"
#include "devsim/YelvanDevice.h"
#include "framework/LangString.h"
#include "framework/SetPointObjects.h"
#include "framework/SettingPageBase.h"
#include "lines/nimbo/SetNimboCalibrateDlg.h"
#include "lines/pelko/SettingCalibrateDlg.h"
#include "tabs/SettingDlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr int kLimitQuestionId = 3183;

// A drive of a device on the register framing: its command (55 the low point, 56 the high one)
// and the channel byte it carries, apart from any register address.
constexpr unsigned RegisterDrive(unsigned command, unsigned channel = 0)
{
    return 0x10000u | command << 8 | channel;
}

// Where an instrument is wired: the channel of its terminal and the function it is set to
// ('A' current, 'V' voltage).
struct Wiring
{
    int channel = 1;
    char function = 'A';
    bool operator==(const Wiring&) const = default;
};

// The meter, the calibrator's measuring input and its source, as the technician has wired them:
// on CH1 in current until a box says otherwise. Read on the simulators' threads.
class Bench
{
public:
    enum Instrument { Meter, Measure, Source };

    Wiring Get(Instrument which) const
    {
        std::lock_guard lock(m_Mutex);
        return m_At[which];
    }
    void Set(Instrument which, Wiring wiring)
    {
        std::lock_guard lock(m_Mutex);
        m_At[which] = wiring;
    }
    // The technician reads a box: one that asks, in its fixed words (Chinese, then the same in
    // English), for an instrument at a terminal in a function is done; which tells which.
    bool Follow(const QString& text, Instrument* which)
    {
        static const QRegularExpression chinese(QString::fromUtf8(
            "请将(万用表|校准仪测量端|校准仪输出端)接到CH(\\d)(输出|输入)并切换到(电流|电压)档后确定"));
        static const QRegularExpression english(QStringLiteral(
            "Connect (the meter|the calibrator's measuring input|the calibrator's source) to the CH(\\d) "
            "(output|input) and set it to (current|voltage), then press OK"));
        const QRegularExpressionMatch zh = chinese.match(text);
        if (!zh.hasMatch())
            return false;
        const QRegularExpressionMatch en = english.match(text);
        const int instrument = QStringList{QString::fromUtf8("万用表"), QString::fromUtf8("校准仪测量端"),
                                           QString::fromUtf8("校准仪输出端")}
                                   .indexOf(zh.captured(1));
        const QString terminal = instrument == Source ? QString::fromUtf8("输入") : QString::fromUtf8("输出");
        const Wiring wiring{zh.captured(2).toInt(), zh.captured(4) == QString::fromUtf8("电流") ? 'A' : 'V'};
        const bool same = en.hasMatch() &&
                          en.captured(1) == QStringList{QStringLiteral("the meter"), QStringLiteral("the calibrator's measuring input"),
                                                        QStringLiteral("the calibrator's source")}[instrument] &&
                          en.captured(2) == zh.captured(2) &&
                          en.captured(3) == (instrument == Source ? QStringLiteral("input") : QStringLiteral("output")) &&
                          en.captured(4) == (wiring.function == 'A' ? QStringLiteral("current") : QStringLiteral("voltage"));
        EXPECT_TRUE(same) << "the English words do not say what the Chinese ones do: " << text.toStdString();
        if (zh.captured(3) != terminal)
            return false;  // an instrument cannot go there: the technician leaves it
        *which = Instrument(instrument);
        Set(*which, wiring);
        return true;
    }

private:
    mutable std::mutex m_Mutex;
    Wiring m_At[3];
};

// The simulated device of a row, whichever line it is.
class Rig
{
public:
    virtual ~Rig() = default;
    virtual devsim::RegisterMemory& Memory() = 0;
    // The output drive the device holds: the register driven, or a RegisterDrive.
    virtual std::optional<unsigned> Driven() const = 0;
    // The raw value the device drives its output with, on a line that drives raw values.
    virtual std::optional<int> DrivenValue() const { return std::nullopt; }
    virtual void Prepare() = 0;
    // The reference named in text (a box asking for it, a point's button) is connected.
    virtual void Connect(const QString& text) = 0;
    // The calibrator's source is wired so: the inputs read what reaches them.
    virtual void Source(Wiring wiring) = 0;
};

template <class Device>
class DeviceRig : public Rig
{
public:
    DeviceRig(const QString& ports, std::function<void(Device&)> prepare,
              std::function<void(Device&, const QString&)> connect, std::function<void(Device&, Wiring)> source)
        : m_Device(ports, AutomationFixture::kOstraCom), m_Prepare(std::move(prepare)), m_Connect(std::move(connect)),
          m_Source(std::move(source))
    {
    }
    devsim::RegisterMemory& Memory() override { return m_Device.Memory(); }
    std::optional<unsigned> Driven() const override
    {
        if constexpr (requires { m_Device.OutputDrive(); }) {
            if (const auto drive = m_Device.OutputDrive())
                return drive->address;
        } else if constexpr (std::is_base_of_v<devsim::RegisterMapDevice, Device>) {
            if (const auto drive = m_Device.Output())
                return RegisterDrive(drive->command, drive->value[0]);
        } else if constexpr (std::is_same_v<Device, devsim::YelvanDevice>) {
            if (const auto drive = m_Device.Output())
                return drive->first;
        }
        return std::nullopt;
    }
    std::optional<int> DrivenValue() const override
    {
        if constexpr (std::is_same_v<Device, devsim::PelkoDevice>) {
            if (const auto drive = m_Device.OutputDrive())
                return drive->value;
        }
        return std::nullopt;
    }
    void Prepare() override
    {
        if (m_Prepare)
            m_Prepare(m_Device);
    }
    void Connect(const QString& text) override
    {
        if (m_Connect)
            m_Connect(m_Device, text);
    }
    void Source(Wiring wiring) override
    {
        if (m_Source)
            m_Source(m_Device, wiring);
    }

private:
    Device m_Device;
    std::function<void(Device&)> m_Prepare;
    std::function<void(Device&, const QString&)> m_Connect;
    std::function<void(Device&, Wiring)> m_Source;
};

// An output point read with the meter: the register driven and stored, and per run the meter's
// reading (volts or amperes) and the word the device must hold. A register-framed line stores
// milliamperes as a float (stored / 1000) and names its drive apart (drive). The point is
// read at its channel's output in its quantity ('A' or 'V').
struct MeterPoint
{
    unsigned reg;
    double reading[2];
    int stored[2];
    bool isFloat = false;
    unsigned drive = 0;  // 0: reg is driven
    int channel = 1;
    char quantity = 'A';

    unsigned Drive() const { return drive ? drive : reg; }
};

// An output point the calibrator measures (in mA): the drive that puts it out, its channel, and
// per run what the calibrator reads there.
struct CalibratorPoint
{
    unsigned drive;
    int channel;
    std::string reading[2];
};

// What an output reads while the device drives none of its points: its measured value's current
// or voltage, mid-range.
double Resting(char quantity)
{
    return quantity == 'A' ? 0.012 : 6.0;
}

class Bay;

struct Row
{
    std::string name;
    const char* model = "";  // prefix of the English model name
    const char* flow = "";
    // The release the meter is read in: "Factory" through the meter page's control, "Test"
    // through the meter channel.
    const char* release = "Factory";
    std::function<std::unique_ptr<Rig>(const QString& ports)> make;
    std::vector<MeterPoint> meter;
    // The outputs the calibrator measures, and what its points leave.
    std::vector<CalibratorPoint> calibrator;
    std::function<void(devsim::RegisterMemory&, int run, std::vector<std::string>*)> stored;
    // The page's input kinds a run cannot reach, as its end names them.
    std::vector<const char*> kindsNotCalibrated;
    // Words the flow's first box must hold.
    const char* firstBox = nullptr;
    // An output that follows the raw value driven: what the meter wired so reads at that value.
    std::function<double(Wiring, std::optional<int> raw)> meterFrom;
    // What the technician does on the page before the runs.
    std::function<void(Bay&)> beforeRun;
};

template <class Device>
std::function<std::unique_ptr<Rig>(const QString&)> Make(std::function<void(Device&)> prepare = {},
                                                         std::function<void(Device&, const QString&)> connect = {},
                                                         std::function<void(Device&, Wiring)> source = {})
{
    return [prepare, connect, source](const QString& ports) {
        return std::make_unique<DeviceRig<Device>>(ports, prepare, connect, source);
    };
}

// What the meter wired so reads while the device drives driven.
double MeterReads(const Row& row, int run, Wiring at, std::optional<unsigned> driven)
{
    const MeterPoint* there = nullptr;
    for (const MeterPoint& point : row.meter) {
        if (point.channel != at.channel)
            continue;
        there = &point;
        if (driven && *driven == point.Drive())
            return point.quantity == at.function ? point.reading[run] : 0.0;
    }
    if (!there)
        return 0.0;  // no output there
    return there->quantity == at.function ? Resting(there->quantity) : 0.0;
}

// What the calibrator's measuring input wired so reads (mA) while the device drives driven.
std::string CalibratorReads(const Row& row, int run, Wiring at, std::optional<unsigned> driven)
{
    bool there = false;
    for (const CalibratorPoint& point : row.calibrator) {
        if (point.channel != at.channel)
            continue;
        there = true;
        if (driven && *driven == point.drive)
            return at.function == 'A' ? point.reading[run] : "0.000";
    }
    return there && at.function == 'A' ? "12.000" : "0.000";
}

Row MakeRow(const char* name, const char* model, const char* flow,
            std::function<std::unique_ptr<Rig>(const QString&)> make, std::vector<MeterPoint> meter = {})
{
    Row row;
    row.name = name;
    row.model = model;
    row.flow = flow;
    row.make = std::move(make);
    row.meter = std::move(meter);
    return row;
}

// The second RTD count with which the Ostra page's formula, (524280 - ad1) / (2 ad2 - ad1) x
// 30010 x rtdCoef hundredths, reads about ohms at the model's rtdCoef; a coefficient with which
// no 16-bit count reads near the 300.1 Ω reference fails here.
std::uint16_t RtdCount(int ad1, double ohms)
{
    const double coef = g_Selection.version.SOstraQarv.rtdCoef;
    const double ad2 = ((524280.0 - ad1) * coef * 300.1 / ohms + ad1) / 2;
    if (!(ad2 >= 0 && ad2 <= 65535))
        ADD_FAILURE() << "no 16-bit count reads " << ohms << " Ω with rtdCoef " << coef;
    return std::uint16_t(std::lround(std::clamp(ad2, 0.0, 65535.0)));
}

// The inputs of an Ostra page: a 300.1 Ω point on one channel or two, a 10 kΩ point, or
// millivolts alone; FixedRtd gives the 300.1 Ω point fixed counts worked out by hand.
enum class OstraInputs { Rtd, FixedRtd, TwoRtd, Resistance, Millivolt };

// Counts of the simulated Ostra: RTD counts of the 300.1 Ω reference read a little off (CH1
// 300.3 Ω, CH2 299.9 Ω, so that one channel's value never passes for the other's), 100 mV in
// the sensor's own measuring mode, and for a resistance input the 10 kΩ counts in the
// resistance mode 67.
void OstraCounts(devsim::OstraDevice& d, OstraInputs inputs)
{
    if (inputs == OstraInputs::Resistance) {
        d.Memory().SetU16(272, 67);
        d.SetCount(10, 358, 67, 1000);
        d.SetCount(10, 360, 67, 65535);
        return;
    }
    const std::uint8_t mode = std::uint8_t(d.Memory().U16(272) & 0xFF);
    if (inputs == OstraInputs::FixedRtd) {
        d.SetCount(10, 358, 64, 12000);
        d.SetCount(10, 360, 64, 38018);
    } else if (inputs != OstraInputs::Millivolt) {
        d.SetCount(10, 358, 64, 30000);
        d.SetCount(10, 360, 64, RtdCount(30000, 300.3));
    }
    d.SetCount(11, 360, mode, 52428);
    if (inputs == OstraInputs::TwoRtd) {
        d.SetCount(10, 264, 64, 20000);
        d.SetCount(10, 266, 64, RtdCount(20000, 299.9));
        d.SetCount(11, 266, mode, 52428);
    }
}

// A current output's points at registers low and high: on CH1 the meter reads 4.012 / 19.987
// mA, then 3.996 / 20.011 mA, on CH2 4.006 / 19.994 mA, then 3.993 / 20.007 mA, stored in µA;
// offset20 is the 20 mA point's own offset.
std::vector<MeterPoint> Current(unsigned low, unsigned high, int offset20 = 0, int channel = 1)
{
    if (channel == 2)
        return {{low, {0.004006, 0.003993}, {4006, 3993}, false, 0, 2},
                {high, {0.019994, 0.020007}, {19994 + offset20, 20007 + offset20}, false, 0, 2}};
    return {{low, {0.004012, 0.003996}, {4012, 3996}, false, 0, channel},
            {high, {0.019987, 0.020011}, {19987 + offset20, 20011 + offset20}, false, 0, channel}};
}

// A 2-10 V output on CH1 whose word is V x 2000: 2.006 / 10.002 V, then 1.994 / 9.997 V.
std::vector<MeterPoint> Volts(unsigned low, unsigned high)
{
    return {{low, {2.006, 1.994}, {4012, 3988}, false, 0, 1, 'V'}, {high, {10.002, 9.997}, {20004, 19994}, false, 0, 1, 'V'}};
}

std::vector<MeterPoint> Join(std::vector<MeterPoint> a, const std::vector<MeterPoint>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Row OstraRow(const char* name, const char* model, const char* flow, std::vector<MeterPoint> meter,
             OstraInputs inputs = OstraInputs::Rtd)
{
    Row row = MakeRow(name, model, flow, Make<devsim::OstraDevice>([inputs](devsim::OstraDevice& d) {
                          OstraCounts(d, inputs);
                      }),
                      std::move(meter));
    if (inputs == OstraInputs::Resistance)
        row.firstBox = "0-10kΩ";
    if (inputs == OstraInputs::FixedRtd)
        // (524280 - 12000) / (2 x 38018 - 12000) = 512280 / 64036 = 7.99987; x 300.10 Ω x 0.125
        // = 300.095 Ω, stored in hundredths toward zero at register 298.
        row.stored = [](devsim::RegisterMemory& m, int, std::vector<std::string>* faults) {
            if (m.U16(298) != 30009)
                faults->push_back("register 298 holds " + std::to_string(m.U16(298)) + ", not 30009");
        };
    return row;
}

// The Hesk input samples what the calibrator sources into it: its current points (command 5)
// in current, its voltage points (command 4) in voltage, 0 otherwise.
Row HeskRow(const char* name, const char* model, const char* flow, std::vector<MeterPoint> meter)
{
    return MakeRow(name, model, flow, Make<devsim::HeskDevice>({}, {}, [](devsim::HeskDevice& d, Wiring source) {
                const bool on = source.channel == 1;
                const auto sample = [](bool reaches, std::uint16_t value) {
                    return std::vector<std::uint16_t>{reaches ? value : std::uint16_t(0)};
                };
                d.ScriptSamples(5, 282, sample(on && source.function == 'A', 13000));
                d.ScriptSamples(5, 284, sample(on && source.function == 'A', 63000));
                for (unsigned reg : {286u, 290u})
                    d.ScriptSamples(4, reg, sample(on && source.function == 'V', 6500));
                for (unsigned reg : {288u, 292u})
                    d.ScriptSamples(4, reg, sample(on && source.function == 'V', 63000));
            }),
            std::move(meter));
}

// Hesk voltage words are V x 2500: 1.003 / 10.002 V, then 0.998 / 9.994 V, on its one output.
std::vector<MeterPoint> HeskVolts(unsigned low, unsigned high)
{
    return {{low, {1.003, 0.998}, {2507, 2495}, false, 0, 1, 'V'}, {high, {10.002, 9.994}, {25005, 24985}, false, 0, 1, 'V'}};
}

// What the calibrator reads at output n's low and high point, per run (each channel its own).
const char* const kCalibratorLow[4][2] = {{"4.012", "3.996"}, {"4.006", "3.993"}, {"3.994", "4.009"}, {"4.017", "3.988"}};
const char* const kCalibratorHigh[4][2] = {{"19.987", "20.011"}, {"19.994", "20.007"}, {"20.009", "19.992"}, {"19.982", "20.016"}};

int Micro(const char* text)
{
    return int(std::lround(std::stod(text) * 1000));
}

// The Lumbo input samples the calibrator's current when its source is on the input in current.
Row LumboRow(const char* name, const char* model, const char* flow, int channels)
{
    Row row = MakeRow(name, model, flow, Make<devsim::LumboDevice>({}, {}, [](devsim::LumboDevice& d, Wiring source) {
                          const bool reaches = source == Wiring{1, 'A'};
                          d.ScriptSamples(5, devsim::LumboDevice::kCalibInputCurrent, {std::uint16_t(reaches ? 63210 : 0)});
                      }));
    for (int n = 0; n < channels; ++n) {
        const auto& calib = devsim::LumboDevice::kCalib[n];
        row.calibrator.push_back({calib.low4mA, n + 1, {kCalibratorLow[n][0], kCalibratorLow[n][1]}});
        row.calibrator.push_back({calib.high20mA, n + 1, {kCalibratorHigh[n][0], kCalibratorHigh[n][1]}});
    }
    row.stored = [channels](devsim::RegisterMemory& m, int run, std::vector<std::string>* faults) {
        if (m.U16(devsim::LumboDevice::kCalibInputCurrent) != 63210)
            faults->push_back("input");
        for (int n = 0; n < channels; ++n) {
            const auto& calib = devsim::LumboDevice::kCalib[n];
            const int low = Micro(kCalibratorLow[n][run]), high = Micro(kCalibratorHigh[n][run]);
            if (m.U16(calib.low4mA) != low || m.U16(calib.high20mA) != high)
                faults->push_back("CH" + std::to_string(n + 1) + " holds " + std::to_string(m.U16(calib.low4mA)) +
                                  " / " + std::to_string(m.U16(calib.high20mA)));
        }
    };
    return row;
}

// Each Sorrel input measures the calibrator's 20 mA when the source is on it in current (each
// channel a little off in its own way); one drive puts out all three outputs.
Row SorrelRow()
{
    static const float kInputs[3] = {20.0137f, 20.0212f, 19.9873f};
    Row row = MakeRow("Sorrel_3", "Sorrel-3", "AutoCali_Sorrel",
                      Make<devsim::SorrelDevice>({}, {}, [](devsim::SorrelDevice& d, Wiring source) {
                          const unsigned regs[3] = {232u, 236u, 240u};
                          for (int n = 0; n < 3; ++n)
                              d.Memory().SetFloat(regs[n], source == Wiring{n + 1, 'A'} ? kInputs[n] : 0.0f);
                      }));
    for (int n = 0; n < 3; ++n) {
        row.calibrator.push_back({RegisterDrive(55), n + 1, {kCalibratorLow[n][0], kCalibratorLow[n][1]}});
        row.calibrator.push_back({RegisterDrive(56), n + 1, {kCalibratorHigh[n][0], kCalibratorHigh[n][1]}});
    }
    row.stored = [](devsim::RegisterMemory& m, int run, std::vector<std::string>* faults) {
        const unsigned inputs[3] = {96, 100, 104};
        const float stored[3] = {20.014f, 20.021f, 19.987f};
        const unsigned lows[3] = {36, 108, 116}, highs[3] = {40, 112, 120};
        for (int n = 0; n < 3; ++n) {
            if (m.StoredFloat(inputs[n]) != stored[n])
                faults->push_back("input CH" + std::to_string(n + 1) + " holds " + std::to_string(m.StoredFloat(inputs[n])));
            if (m.StoredFloat(lows[n]) != std::stof(kCalibratorLow[n][run]) ||
                m.StoredFloat(highs[n]) != std::stof(kCalibratorHigh[n][run]))
                faults->push_back("output CH" + std::to_string(n + 1));
        }
    };
    return row;
}

// A current output of the register framing: the drives 55 and 56 with the channel byte, the
// points stored as floats in mA, read at the output meterChannel (CH2 reads its own values).
std::vector<MeterPoint> FloatCurrent(unsigned low, unsigned high, unsigned channelByte = 0, int meterChannel = 1)
{
    std::vector<MeterPoint> points = Current(low, high, 0, meterChannel);
    points[0].drive = RegisterDrive(55, channelByte);
    points[1].drive = RegisterDrive(56, channelByte);
    for (MeterPoint& point : points)
        point.isFloat = true;
    return points;
}

bool NamesReference(const QString& text, const char* reference)
{
    return text.contains(QString::fromUtf8(reference));
}

// Brennik counts: CH1 and CH2 giving 300.000 Ω on an RTD input; on a thermocouple input CH1
// alone gives the cold junction's 299.999 Ω (4195000) and CH2 the 100.031 mV (8386000).
Row BrennikRow(const char* name, const char* model, const char* flow, std::int32_t ch1, std::int32_t ch2)
{
    return MakeRow(name, model, flow, Make<devsim::BrennikDevice>([ch1, ch2](devsim::BrennikDevice& d) {
                       d.Memory().SetI32(devsim::brennik::CountCH1, ch1);
                       d.Memory().SetI32(devsim::brennik::CountCH2, ch2);
                   }),
                   FloatCurrent(devsim::brennik::CaliOut4mA, devsim::brennik::CaliOut20mA));
}

// The Dorsalo input reads what the connected reference gives in one register; one drive puts
// out both outputs, each read at its own terminal.
Row DorsaloRow(const char* name, const char* model, const char* flow)
{
    return MakeRow(name, model, flow,
                   Make<devsim::DorsaloDevice>({},
                                               [](devsim::DorsaloDevice& d, const QString& text) {
                                                   if (NamesReference(text, "300.1Ω"))
                                                       d.Memory().SetFloat(devsim::dorsalo::CaliValue, 300.05f);
                                                   else if (NamesReference(text, "100mV"))
                                                       d.Memory().SetFloat(devsim::dorsalo::CaliValue, 100.02f);
                                               }),
                   Join(FloatCurrent(devsim::dorsalo::Cali4mACH1, devsim::dorsalo::Cali20mACH1),
                        FloatCurrent(devsim::dorsalo::Cali4mACH2, devsim::dorsalo::Cali20mACH2, 0, 2)));
}

// The Nimbo reading by the sensor class the page switches to: RTD (class 0, or 3 for a
// thermocouple's cold junction) or millivolts (class 1).
Row NimboRow(const char* name, const char* model, const char* flow)
{
    return MakeRow(name, model, flow, Make<devsim::NimboDevice>([](devsim::NimboDevice& d) {
                       using namespace devsim::nimbo;
                       d.Memory().SetFloat(Reading, -1.0f);
                       for (std::uint8_t rtd : {0, 3})
                           d.ScriptByMode(Reading, {SensorCodeHigh}, {rtd}, {300.0625f});
                       d.ScriptByMode(Reading, {SensorCodeHigh}, {1}, {100.0125f});
                   }),
                   FloatCurrent(devsim::nimbo::CaliOut4mA, devsim::nimbo::CaliOut20mA));
}

// Each Cavel channel reads whichever reference is connected to it.
Row CavelRow()
{
    return MakeRow("Cavel_2", "Cavel-2", "AutoCali_Cavel",
                   Make<devsim::CavelDevice>({}, [](devsim::CavelDevice& d, const QString& text) {
                       const unsigned reg = text.contains(QLatin1String("CH2")) ? devsim::cavel::ReadingCH2
                                                                                : devsim::cavel::ReadingCH1;
                       if (NamesReference(text, "300.1Ω"))
                           d.Memory().SetFloat(reg, reg == devsim::cavel::ReadingCH1 ? 300.25f : 299.875f);
                       else if (NamesReference(text, "100mV"))
                           d.Memory().SetFloat(reg, reg == devsim::cavel::ReadingCH1 ? 100.125f : 99.875f);
                   }));
}

// The Wend reading by the bytes the page switches (input 1's class and code, input 2's mode):
// the RTD point's two series, the second input of CH1 (millivolts, mA, V by class), the
// resistance and CH2's millivolts; CH2's RTD point reads its own register.
Row WendRow(const char* name, const char* model, const char* flow, bool twoOutputs)
{
    std::vector<MeterPoint> meter = FloatCurrent(devsim::wend::Cali4mACH1, devsim::wend::Cali20mACH1, 0);
    if (twoOutputs)
        meter = Join(meter, FloatCurrent(devsim::wend::Cali4mACH2, devsim::wend::Cali20mACH2, 1, 2));
    return MakeRow(name, model, flow, Make<devsim::WendDevice>([](devsim::WendDevice& d) {
                       using namespace devsim::wend;
                       const std::vector<unsigned> modes{SensorHigh1, SensorLow1, 64};
                       d.Memory().SetFloat(Reading, -1.0f);
                       d.ScriptByMode(Reading, modes, {0, 1, 0}, {300.25f});
                       d.ScriptByMode(Reading, modes, {0, 4, 0}, {150.25f});
                       d.ScriptByMode(Reading, modes, {1, 1, 0}, {100.02f});
                       d.ScriptByMode(Reading, modes, {4, 1, 0}, {15.003f});
                       d.ScriptByMode(Reading, modes, {5, 1, 0}, {5.0012f});
                       d.ScriptByMode(Reading, modes, {0, 0, 0}, {2999.5f});
                       d.ScriptByMode(Reading, modes, {0, 1, 1}, {99.98f});
                       d.Memory().SetFloat(CaliRtdCH2, 300.2f);
                   }),
                   meter);
}

// Yelvan: counts of 300.10 Ω in the RTD mode, a millivolt count of 100, the input-current
// readings of the 4 and 20 mA points while the calibrator sources into the input; the outputs'
// words in µA.
Row YelvanRow(const char* name, const char* model, const char* flow, bool output)
{
    return MakeRow(name, model, flow,
                   Make<devsim::YelvanDevice>(
                       [](devsim::YelvanDevice& d) {
                           const auto count = [&](std::uint8_t command, unsigned low, std::int64_t n, int mode) {
                               d.SetReading(command, low, std::uint16_t(n % 65535), mode);
                               d.SetReading(command, low + 2, std::uint16_t(n / 65535), mode);
                           };
                           count(10, 258, 1000000, 64);
                           count(10, 262, 1048568, 64);
                           count(11, 262, 100, 128);
                       },
                       {},
                       [](devsim::YelvanDevice& d, Wiring source) {
                           const bool reaches = source == Wiring{1, 'A'};
                           d.SetReading(9, 318, reaches ? 6100 : 0);
                           d.SetReading(9, 350, reaches ? 30500 : 0);
                       }),
                   output ? Current(320, 322) : std::vector<MeterPoint>{});
}

// The Nimbo-R page's potentiometer kinds, which no flow step can pick.
Row NimboKinds(Row row)
{
    row.kindsNotCalibrated = {"电位器0-10k", "电位器0-1k"};
    return row;
}

// The Nabbit-Pelko output follows the raw value driven, 0.74 µA a count from 0 mA at 34017.3:
// the technician trims the points on the page until the meter, on the output in current, shows
// 0, 4 and 20 mA, which it does nearest at 34017, 39423 and 61044, and the flow stores them.
double PelkoOutput(int raw)
{
    return (raw - 34017.3) * 0.74e-6;
}

void TrimPelkoPoints(Bay& bay);

Row PelkoRow(const char* name, const char* model)
{
    using D = devsim::PelkoDevice;
    // The device holds points a few counts off, some below and some above.
    Row row = MakeRow(name, model, "AutoCali_Pelko", Make<D>([](D& d) {
                          d.Memory().SetU16(D::kCalib0, 34010);
                          d.Memory().SetU16(D::kCalib4mA, 39431);
                          d.Memory().SetU16(D::kCalib20mA, 61036);
                      }));
    row.meterFrom = [](Wiring at, std::optional<int> raw) {
        if (at != Wiring{1, 'A'})
            return 0.0;
        return raw ? PelkoOutput(*raw) : 0.012;
    };
    row.beforeRun = TrimPelkoPoints;
    row.stored = [](devsim::RegisterMemory& m, int, std::vector<std::string>* faults) {
        const std::pair<unsigned, int> points[3] = {{D::kCalib0, 34017}, {D::kCalib4mA, 39423}, {D::kCalib20mA, 61044}};
        for (const auto& [reg, raw] : points)
            if (m.U16(reg) != raw)
                faults->push_back("register " + std::to_string(reg) + " holds " + std::to_string(m.U16(reg)) + ", not " +
                                  std::to_string(raw));
    };
    return row;
}

// Each model's row as the "Factory" release runs it.
std::vector<Row> FactoryRows()
{
    return {
        OstraRow("Ostra_R", "Ostra-R ", "AutoCali_Ostra", Current(320, 322), OstraInputs::FixedRtd),
        OstraRow("Ostra_T", "Ostra-T ", "AutoCali_Ostra_TC", Current(320, 322)),
        OstraRow("Ostra_JK", "Ostra-JK", "AutoCali_Ostra_TC", Current(320, 322)),
        OstraRow("Ostra_U2", "Ostra-U2", "AutoCali_Ostra_U2", Join(Current(320, 322), Current(288, 290, 0, 2)),
                 OstraInputs::TwoRtd),
        OstraRow("Ostra_U1", "Ostra-U1", "AutoCali_Ostra_U1", Join(Current(320, 322), Current(288, 290, 0, 2))),
        OstraRow("Ostra_P", "Ostra-P ", "AutoCali_Ostra_P", Current(320, 322), OstraInputs::Resistance),
        OstraRow("Ostra_M", "Ostra-M", "AutoCali_Ostra_mV", Current(320, 322), OstraInputs::Millivolt),
        OstraRow("Ostra_RV", "Ostra-RV", "AutoCali_Ostra_V", Volts(320, 322)),
        OstraRow("Ostra_TV", "Ostra-TV", "AutoCali_Ostra_TV", Volts(320, 322)),
        OstraRow("Ostra_PV", "Ostra-PV", "AutoCali_Ostra_PV", Volts(320, 322), OstraInputs::Resistance),
        OstraRow("Qarv_Wispen", "Qarv-Wispen", "AutoCali_Ostra", Current(320, 322, 12)),
        MakeRow("Rundel_1", "Rundel-1", "AutoCali_Rundel", Make<devsim::RundelDevice>(), Volts(36, 38)),
        MakeRow("Rundel_2", "Rundel-2", "AutoCali_Rundel_2", Make<devsim::RundelDevice>(),
                Join(Volts(32, 34), Current(36, 38, 0, 2))),
        HeskRow("Hesk_VI", "Hesk-VI", "AutoCali_Hesk", Join(Current(302, 304), HeskVolts(306, 308))),
        HeskRow("Hesk_V", "Hesk-V ", "AutoCali_Hesk_V", HeskVolts(306, 308)),
        HeskRow("Hesk_PV", "Hesk-PV", "AutoCali_Hesk_PV", HeskVolts(310, 312)),
        LumboRow("Lumbo_2", "Lumbo-2", "AutoCali_Lumbo", 2),
        LumboRow("Lumbo_3", "Lumbo-3", "AutoCali_Lumbo_3", 3),
        LumboRow("Lumbo_4", "Lumbo-4", "AutoCali_Lumbo_4", 4),
        SorrelRow(),
        BrennikRow("Brennik_R", "Brennik-R ", "AutoCali_Brennik_RTD", 4000000, 4195027),
        BrennikRow("Brennik_T", "Brennik-T ", "AutoCali_Brennik_TC", 4000000, 8386000),
        BrennikRow("Brennik_TX", "Brennik-TX", "AutoCali_Brennik_TC_CJC", 4195000, 8386000),
        DorsaloRow("Dorsalo_R", "Dorsalo-R", "AutoCali_Dorsalo_RTD"),
        DorsaloRow("Dorsalo_T", "Dorsalo-T", "AutoCali_Dorsalo_TC"),
        NimboKinds(NimboRow("Nimbo_R", "Nimbo-R", "AutoCali_Nimbo_RTD")),
        NimboRow("Nimbo_T", "Nimbo-T", "AutoCali_Nimbo_TC"),
        CavelRow(),
        WendRow("Wend_R", "Wend-R ", "AutoCali_Wend", false),
        WendRow("Wend_RL", "Wend-RL", "AutoCali_Wend", false),
        WendRow("Wend_T", "Wend-T ", "AutoCali_Wend_TC", false),
        WendRow("Wend_U", "Wend-U", "AutoCali_Wend_U", true),
        WendRow("Wend_A", "Wend-A", "AutoCali_Wend_mA", false),
        WendRow("Wend_V", "Wend-V", "AutoCali_Wend_V", true),
        WendRow("Wend_M", "Wend-M", "AutoCali_Wend_mV", false),
        WendRow("Wend_O", "Wend-O", "AutoCali_Wend_R", false),
        YelvanRow("Yelvan_R", "Yelvan-R", "AutoCali_Yelvan", true),
        YelvanRow("Yelvan_T", "Yelvan-T", "AutoCali_Yelvan_TC", false),
        YelvanRow("Yelvan_A", "Yelvan-A", "AutoCali_Yelvan_mA", true),
        YelvanRow("Yelvan_C", "Yelvan-C", "AutoCali_Yelvan_mA", true),
        PelkoRow("Nabbit_Pelko_EX", "NabbitPelko-EX"),
        PelkoRow("Qarv_Drell", "QarvDrell"),
    };
}

// Every row in each release that reads the meter its own way: "Factory" through the meter
// page's control, "Test" through the meter channel.
std::vector<Row> Rows()
{
    std::vector<Row> rows = FactoryRows();
    const std::size_t factory = rows.size();
    for (std::size_t i = 0; i < factory; ++i) {
        Row row = rows[i];
        row.name += "_Test";
        row.release = "Test";
        rows.push_back(std::move(row));
    }
    return rows;
}

bool IsOutputKey(const QString& key)
{
    return key.startsWith(QLatin1String("Cali4mA")) || key.startsWith(QLatin1String("Cali20mA")) ||
           key.startsWith(QLatin1String("CalibOutput")) ||
           QRegularExpression(QStringLiteral("^Calib\\d+mA$")).match(key).hasMatch();
}

// The waits of a flow are for the signals to settle; the simulators settle at once.
void ShortenWaits()
{
    for (StepRecord& step : g_CurrentFlow.steps)
        if (step.actionCommand == QLatin1String("Wait"))
            step.valueRecv = QStringLiteral("1");
}

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

Row RowNamed(const char* name)
{
    for (Row& row : Rows())
        if (row.name == name)
            return row;
    ADD_FAILURE() << "no row " << name;
    return {};
}

bool IsLimitQuestion(const RecordedBox& box)
{
    return box.buttons == MbButtons::YesNo && box.text.contains(LoadLangString(kLimitQuestionId));
}

const QString kComplete = QStringLiteral("自动标定流程完成！");
const QString kStopped = QStringLiteral("自动标定流程已停止");

// A row's work place: the window started with the row's model in the row's release, its
// device, the meter chosen and tested on the meter page as the technician does, the meter and
// the calibrator wired as the bench says, and the technician, who does what the boxes ask
// (a wiring box, a reference) and answers No to every limit question.
class Bay
{
public:
    explicit Bay(const Row& of)
        : row(of), f(QString::fromLatin1(of.release)), rig(of.make(f.shell.installation.PortsFolder())),
          meter(f.shell.installation.PortsFolder(), kMeterCom, devsim::MeterDevice::Model::Keithley2000)
    {
    }
    ~Bay()
    {
        f.shell.boxes.OnShow({});
        f.gateway.MeasureFrom({});
        meter.MeasureFrom({});
    }
    Bay(const Bay&) = delete;
    Bay& operator=(const Bay&) = delete;

    void Start()
    {
        // A line without a read-back page for its check says so at the start, and starts.
        f.StartWithModel(QString::fromLatin1(row.model));
        ASSERT_EQ(g_CurrentPort, AutomationFixture::kOstraCom) << f.shell.boxes.Last().text.toStdString();
        ASSERT_EQ(g_CurrentFlow.name, QString::fromLatin1(row.flow));
        rig->Prepare();
        rig->Source(bench.Get(Bench::Source));
        ShortenWaits();

        meter.SetReading(1.0);
        ASSERT_EQ(f.TestMeter(QStringLiteral("Keithley2000")), QStringLiteral("1.0000000"));
        meter.MeasureFrom([this]() -> std::optional<double> { return MeterShows(); });
        f.gateway.MeasureFrom([this]() -> std::optional<std::string> {
            return CalibratorReads(row, run, bench.Get(Bench::Measure), rig->Driven());
        });
        f.shell.boxes.OnShow([this](const RecordedBox& box) { Read(box); });
    }

    // What the meter shows, wired as the bench says.
    double MeterShows() const
    {
        if (row.meterFrom)
            return row.meterFrom(bench.Get(Bench::Meter), rig->DrivenValue());
        return MeterReads(row, run, bench.Get(Bench::Meter), rig->Driven());
    }

    // Started, then the row's own preparation; a fatal failure in either shows in the test.
    void StartPrepared()
    {
        Start();
        if (!::testing::Test::HasFatalFailure() && row.beforeRun)
            row.beforeRun(*this);
    }

    void RunFromAssistant()
    {
        SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
        f.Dlg().Assistant().OnBnClickedStart();
    }

    // What the points of the row (and with rowChecks its own checks) hold after run r.
    std::vector<std::string> StoredFaults(int r, bool rowChecks = true)
    {
        std::vector<std::string> faults;
        for (const MeterPoint& point : row.meter) {
            if (point.isFloat) {
                const float expected = float(point.stored[r] / 1000.0);
                if (rig->Memory().StoredFloat(point.reg) != expected)
                    faults.push_back("register " + std::to_string(point.reg) + " stores " +
                                     std::to_string(rig->Memory().StoredFloat(point.reg)) + ", not " +
                                     std::to_string(expected));
            } else if (rig->Memory().U16(point.reg) != point.stored[r]) {
                faults.push_back("register " + std::to_string(point.reg) + " holds " +
                                 std::to_string(rig->Memory().U16(point.reg)) + ", not " + std::to_string(point.stored[r]));
            }
        }
        if (row.stored && rowChecks)
            row.stored(rig->Memory(), r, &faults);
        return faults;
    }

    const Row row;
    AutomationFixture f;
    const ShortWaits quick;
    std::unique_ptr<Rig> rig;
    devsim::MeterDevice meter;
    Bench bench;
    std::atomic<int> run{0};
    std::vector<QString> limitQuestions;
    // The technician leaves the meter where it is whatever a box says.
    bool ignoreMeterBoxes = false;
    // The technician keeps a reading the limit question asks about (a hand save he knows right).
    bool keepAskedReadings = false;
    // Runs after the technician has done what a box asks.
    std::function<void(const RecordedBox&)> onBox;

private:
    void Read(const RecordedBox& box)
    {
        if (IsLimitQuestion(box)) {
            limitQuestions.push_back(box.text);
            f.shell.boxes.Answer(keepAskedReadings ? MbAnswer::Yes : MbAnswer::No);
            return;
        }
        const Wiring meterBefore = bench.Get(Bench::Meter);
        Bench::Instrument which = Bench::Meter;
        if (bench.Follow(box.text, &which)) {
            if (which == Bench::Meter && ignoreMeterBoxes)
                bench.Set(Bench::Meter, meterBefore);
            if (which == Bench::Source)
                rig->Source(bench.Get(Bench::Source));
        } else {
            rig->Connect(box.text);
        }
        if (onBox)
            onBox(box);
    }
};

// The technician reads the points from the device, then trims each with the arrows, its output
// driven, until the meter shows the point as near as a count can.
void TrimPelkoPoints(Bay& bay)
{
    auto* page = dynamic_cast<SettingCalibrateDlg*>(bay.f.Dlg().Setting().CurrentPage());
    ASSERT_NE(page, nullptr);
    page->m_pRead->click();
    SettingCalibrateDlg::CPoint* points[3] = {&page->m_Calib0mA, &page->m_Calib4mA, &page->m_Calib20mA};
    const double targets[3] = {0, 0.004, 0.020};
    const double halfCount = 0.37e-6;
    for (int i = 0; i < 3; ++i) {
        qobject_cast<QAbstractButton*>(points[i]->m_pButton)->click();
        for (int presses = 0; presses < 100; ++presses) {
            const double shown = bay.MeterShows();
            if (shown < targets[i] - halfCount)
                page->m_pUp[i]->click();
            else if (shown > targets[i] + halfCount)
                page->m_pDown[i]->click();
            else
                break;
        }
    }
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string list;
    for (const std::string& line : lines)
        list += line + "\n";
    return list;
}

// What every run of a row ends with: no limit question asked, every point as run r stores it.
void ExpectRunStored(Bay& bay, int r)
{
    EXPECT_TRUE(bay.limitQuestions.empty()) << "a limit question: " << bay.limitQuestions.front().toStdString();
    const std::vector<std::string> faults = bay.StoredFaults(r);
    EXPECT_TRUE(faults.empty()) << "run " << r << ":\n" << Lines(faults);
}

// The closing box's words when the device still drives an output.
QString StillDrivenWords()
{
    return QString::fromUtf8("最后标定的输出点仍在输出");
}

bool SomeBoxSays(const MessageBoxRecorder& boxes, const QString& text)
{
    return std::any_of(boxes.Boxes().begin(), boxes.Boxes().end(),
                       [&](const RecordedBox& box) { return box.text.contains(text); });
}

class FlowRun : public ::testing::TestWithParam<Row>
{
};

}  // namespace

TEST_P(FlowRun, CalibratesEveryPointAtTheDevicesScale)
{
    Bay bay(GetParam());
    bay.StartPrepared();
    if (HasFatalFailure())
        return;
    const Row& row = bay.row;
    AutomationFixture& f = bay.f;

    // The technician's run from the assistant.
    f.shell.boxes.Clear();
    bay.RunFromAssistant();
    const QString status = Status(f.Dlg());
    EXPECT_FALSE(f.Dlg().m_FlowFailed);
    if (row.kindsNotCalibrated.empty()) {
        EXPECT_EQ(status, kComplete) << f.shell.boxes.Last().text.toStdString();
    } else {
        // Complete, and the kinds no flow step can pick are named, in the status and a box.
        EXPECT_TRUE(status.startsWith(kComplete)) << status.toStdString();
        for (const char* kind : row.kindsNotCalibrated) {
            EXPECT_TRUE(status.contains(QString::fromUtf8(kind))) << status.toStdString();
            EXPECT_TRUE(f.shell.boxes.Last().text.contains(QString::fromUtf8(kind))) << f.shell.boxes.Last().text.toStdString();
        }
    }
    if (row.firstBox) {
        ASSERT_GT(f.shell.boxes.Count(), 0u);
        EXPECT_TRUE(f.shell.boxes.Boxes().front().text.contains(QString::fromUtf8(row.firstBox)) &&
                    f.shell.boxes.Boxes().front().text.contains(QStringLiteral("67")))
            << f.shell.boxes.Boxes().front().text.toStdString();
    }
    // The last words say what the device does: the drive note exactly when it still drives.
    EXPECT_EQ(SomeBoxSays(f.shell.boxes, StillDrivenWords()), bay.rig->Driven().has_value())
        << f.shell.boxes.Last().text.toStdString();
    ExpectRunStored(bay, 0);

    // Every input point holds what its measure button and Save give on the same signal, with the
    // reference, or the calibrator's source, where its button says.
    CMySettingDlgVP* page = f.Dlg().Setting().CurrentPage();
    ASSERT_TRUE(page && page->IsCreated());
    for (CSetObjProcess* point : page->m_pSetPoints->m_Items) {
        if (!point->m_IsCalibrationPoint || IsOutputKey(point->m_Key))
            continue;
        SCOPED_TRACE(point->m_Key.toStdString());
        const QString button = qobject_cast<QAbstractButton*>(point->m_pButton)->text();
        bay.rig->Connect(button);
        const QRegularExpressionMatch channel = QRegularExpression(QStringLiteral("CH(\\d)")).match(button);
        bay.bench.Set(Bench::Source, {channel.hasMatch() ? channel.captured(1).toInt() : 1,
                                      button.endsWith(QLatin1String("mA")) ? 'A' : 'V'});
        bay.rig->Source(bay.bench.Get(Bench::Source));
        const std::vector<std::uint8_t> stored = bay.rig->Memory().ReadStored(0, 0x20000);
        const std::vector<std::uint8_t> working = bay.rig->Memory().Read(0, 0x20000);
        qobject_cast<QAbstractButton*>(point->m_pButton)->click();
        page->SelectSetPoints(page->m_pSetPoints, false);
        point->m_pSelectBox->setChecked(true);
        EXPECT_TRUE(page->CheckAndSave()) << f.shell.boxes.Last().text.toStdString();
        EXPECT_TRUE(bay.rig->Memory().ReadStored(0, 0x20000) == stored && bay.rig->Memory().Read(0, 0x20000) == working)
            << "the flow stored another value than the page's own measurement";
    }

    // The control system starts the same flow, the instruments where the first run left them.
    bay.run = 1;
    f.EnableRemote();
    f.shell.boxes.Clear();
    const auto reply = f.Command(StepXml({{"region", "Null"}, {"actionCommand", "StartAutoCali"}}), 60000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "1") << Status(f.Dlg()).toStdString();
    EXPECT_EQ(SomeBoxSays(f.shell.boxes, StillDrivenWords()), bay.rig->Driven().has_value());
    ExpectRunStored(bay, 1);
}

INSTANTIATE_TEST_SUITE_P(SampleFlows, FlowRun, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// The table above has a row for every model of the catalogue whose flow calibrates something,
// with that flow, in every release that has the automatic calibration tab.
TEST(FlowRunTable, HasARowForEveryModelWhoseFlowCalibrates)
{
    ShellFixture shell(QStringLiteral("Factory"));
    ASSERT_TRUE(shell.Start());
    const std::vector<Row> rows = Rows();
    std::vector<QString> releases;
    for (const TabFlagsRecord& tabs : g_FrameInfo.tabFlags)
        if (tabs.AutoSetDlg)
            releases.push_back(tabs.releaseName);
    EXPECT_EQ(releases, (std::vector<QString>{QStringLiteral("Factory"), QStringLiteral("Test")}));
    std::vector<std::string> missing;
    for (const QString& release : releases)
        for (const SeriesRecord& series : g_SeriesList)
            for (const ModelRecord& model : series.models)
                for (const ModelVersionRecord& version : model.versions) {
                    const auto flow = std::find_if(g_FlowList.begin(), g_FlowList.end(), [&](const FlowRecord& candidate) {
                        return candidate.name == version.autoSetFlow;
                    });
                    if (flow == g_FlowList.end() ||
                        std::none_of(flow->steps.begin(), flow->steps.end(), [](const StepRecord& step) {
                            return step.region == QLatin1String("SettingCalibrate");
                        }))
                        continue;
                    const bool covered = std::any_of(rows.begin(), rows.end(), [&](const Row& row) {
                        return QString::fromLatin1(row.release) == release &&
                               model.modelNameEng.startsWith(QString::fromLatin1(row.model)) &&
                               version.autoSetFlow == QString::fromLatin1(row.flow);
                    });
                    if (!covered)
                        missing.push_back(
                            (release + " " + model.modelNameEng + " " + version.version + " " + version.autoSetFlow).toStdString());
                }
    EXPECT_TRUE(missing.empty()) << Lines(missing);
}

// A flow that calibrates none of the page's points is not complete, whatever its steps: the
// status and a box name the points, and the control system's StartAutoCali answers 3.
TEST(FlowEnds, AFlowThatCalibratesNothingOnAPageWithPointsIsNotComplete)
{
    Bay bay(RowNamed("Ostra_R"));
    bay.Start();
    if (::testing::Test::HasFatalFailure())
        return;
    g_CurrentFlow.steps = {MakeStep("Null", "ShowWindow", "ConfigDlg"), MakeStep("Config", "UploadToScreen", "AllObject"),
                           MakeStep("Null", "Wait", "", "1")};
    bay.f.shell.boxes.Clear();
    bay.RunFromAssistant();
    const QString status = Status(bay.f.Dlg());
    EXPECT_TRUE(status.startsWith(LoadLangString(9750).section(QStringLiteral("%1"), 0, 0))) << status.toStdString();
    for (const char* key : {"(CaliRtdCH1)", "(Cali4mACH1)", "(Cali20mACH1)"})
        EXPECT_TRUE(status.contains(QLatin1String(key))) << status.toStdString();
    // Nothing was driven.
    EXPECT_FALSE(status.contains(LoadLangString(9752)));
    EXPECT_EQ(bay.f.shell.boxes.Last().text, status);
    bay.f.EnableRemote();
    const auto reply = bay.f.Command(StepXml({{"region", "Null"}, {"actionCommand", "StartAutoCali"}}), 60000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "3");
}

// A run from a selected row is judged on the points its rows name: the input point before it
// is no concern of it, a point of its own that goes unsaved is.
TEST(FlowEnds, ARunOfSelectedRowsIsJudgedOnThePointsItsRowsName)
{
    Bay bay(RowNamed("Ostra_R"));
    bay.Start();
    if (::testing::Test::HasFatalFailure())
        return;
    std::vector<StepRecord>& steps = g_CurrentFlow.steps;
    const auto first = std::find_if(steps.begin(), steps.end(), [](const StepRecord& step) {
        return step.actionCommand == QLatin1String("CalibrateToScreen") && step.targetObject == QLatin1String("Cali4mACH1");
    });
    ASSERT_NE(first, steps.end());
    const int row = int(first - steps.begin());
    SendMessage(&bay.f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    AutoAssistantDlg& assistant = bay.f.Dlg().Assistant();
    assistant.StepList()->setCurrentRow(row);
    assistant.OnBnClickedRunSelected();
    EXPECT_EQ(Status(bay.f.Dlg()), kComplete);
    EXPECT_TRUE(bay.StoredFaults(0, false).empty()) << Lines(bay.StoredFaults(0, false));

    // Its 20 mA point's save left out: that point, and only it, is named.
    steps.erase(std::remove_if(steps.begin(), steps.end(),
                               [](const StepRecord& step) {
                                   return step.actionCommand == QLatin1String("SaveValueFromScreen") &&
                                          step.targetObject == QLatin1String("Cali20mACH1");
                               }),
                steps.end());
    assistant.ListFlows();
    assistant.StepList()->setCurrentRow(row);
    assistant.OnBnClickedRunSelected();
    const QString status = Status(bay.f.Dlg());
    EXPECT_TRUE(status.contains(QLatin1String("(Cali20mACH1)")) && !status.contains(QLatin1String("(Cali4mACH1)")) &&
                !status.contains(QLatin1String("(CaliRtdCH1)")))
        << status.toStdString();
    // The 20 mA point was driven and left unsaved, but the closing upload's end command ended
    // the drive: the status says nothing of one.
    EXPECT_FALSE(bay.rig->Driven());
    EXPECT_FALSE(status.contains(LoadLangString(9752))) << status.toStdString();
}

// A run that fails or is stopped says the output is still driven exactly when the device drives
// what a step drove: on Ostra every output save ends the drive with the end command. A limit
// question during a flow names the point and its reading.
TEST(FlowEnds, AFailedOrStoppedRunSaysTheOutputIsStillDrivenExactlyWhenTheDeviceDrivesIt)
{
    Bay bay(RowNamed("Ostra_U1"));
    bay.Start();
    if (::testing::Test::HasFatalFailure())
        return;
    AutomationFixture& f = bay.f;
    const QString stillDriven = LoadLangString(9752);

    // The technician leaves the meter on CH1: CH2's 4 mA point reads CH1's resting 12 mA, and
    // its refused save leaves it driven.
    bay.ignoreMeterBoxes = true;
    bay.RunFromAssistant();
    ASSERT_EQ(bay.limitQuestions.size(), 1u);
    const QString& question = bay.limitQuestions.front();
    EXPECT_TRUE(question.startsWith(LoadLangString(9751).section(QStringLiteral("%1"), 0, 0)) &&
                question.contains(QRegularExpression(QString::fromUtf8("CH2[:：]4mA"))) && question.contains(QLatin1String("Cali4mACH2")) &&
                question.contains(QLatin1String("12.000000")))
        << question.toStdString();
    EXPECT_TRUE(f.Dlg().m_FlowFailed);
    EXPECT_EQ(bay.rig->Driven(), std::optional<unsigned>(288));
    QString status = Status(f.Dlg());
    EXPECT_TRUE(status.endsWith(QLatin1Char(' ') + stillDriven) && status != QLatin1Char(' ') + stillDriven)
        << status.toStdString();
    EXPECT_TRUE(bay.StoredFaults(0).size() > 0);

    // Stopped at the box that moves the meter to CH2, after CH1's points were driven and saved:
    // the last save ended the drive.
    bay.ignoreMeterBoxes = false;
    bay.bench.Set(Bench::Meter, {});
    AutoAssistantDlg& assistant = f.Dlg().Assistant();
    bay.onBox = [&](const RecordedBox& box) {
        if (box.text.contains(QString::fromUtf8("万用表接到CH2")))
            assistant.OnBnClickedStop();
    };
    bay.RunFromAssistant();
    EXPECT_FALSE(bay.rig->Driven());
    EXPECT_EQ(Status(f.Dlg()), kStopped);

    // Stopped at the first reference box, before any drive.
    bay.onBox = [&](const RecordedBox& box) {
        if (box.text.contains(QString::fromUtf8("300.1Ω")))
            assistant.OnBnClickedStop();
    };
    bay.RunFromAssistant();
    EXPECT_FALSE(bay.rig->Driven());
    EXPECT_EQ(Status(f.Dlg()), kStopped);
}

// A run of selected rows that names no calibration point (the closing upload and box) is done,
// not complete: a neutral status; the flow's own box among them shows as it is.
TEST(FlowEnds, ARunOfSelectedRowsThatNamesNoPointEndsWithANeutralStatus)
{
    Bay bay(RowNamed("Ostra_U1"));
    bay.Start();
    if (::testing::Test::HasFatalFailure())
        return;
    const std::vector<StepRecord>& steps = g_CurrentFlow.steps;
    const auto closing = std::find_if(steps.begin(), steps.end(), [](const StepRecord& step) {
        return step.actionCommand == QLatin1String("ShowWindow") && step.targetObject == QLatin1String("ConfigDlg");
    });
    ASSERT_NE(closing, steps.end());
    ASSERT_TRUE(std::none_of(closing, steps.end(), [](const StepRecord& step) {
        return step.region == QLatin1String("SettingCalibrate");
    }));
    SendMessage(&bay.f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    AutoAssistantDlg& assistant = bay.f.Dlg().Assistant();
    assistant.StepList()->setCurrentRow(int(closing - steps.begin()));
    bay.f.shell.boxes.Clear();
    assistant.OnBnClickedRunSelected();
    EXPECT_EQ(Status(bay.f.Dlg()), LoadLangString(9757));
    EXPECT_FALSE(bay.f.Dlg().m_FlowFailed);
    ASSERT_GT(bay.f.shell.boxes.Count(), 0u);
    EXPECT_EQ(bay.f.shell.boxes.Last().text, steps.back().valueRecv);
}

namespace {

// The Nimbo-R device reading by the measuring mode (class, sub-range): 300.0625 Ω in the RTD
// class, 10000.5 Ω and 1000.25 Ω in the potentiometer class's two sub-ranges.
Row NimboKindRow()
{
    Row row = MakeRow("Nimbo_R", "Nimbo-R", "AutoCali_Nimbo_RTD", Make<devsim::NimboDevice>([](devsim::NimboDevice& d) {
                          using namespace devsim::nimbo;
                          d.Memory().SetFloat(Reading, -1.0f);
                          const std::vector<unsigned> modes{SensorCodeHigh, SensorCodeLow};
                          for (std::uint8_t low : {0, 1})
                              d.ScriptByMode(Reading, modes, {0, low}, {300.0625f});
                          d.ScriptByMode(Reading, modes, {3, 0}, {10000.5f});
                          d.ScriptByMode(Reading, modes, {3, 1}, {1000.25f});
                      }),
                      FloatCurrent(devsim::nimbo::CaliOut4mA, devsim::nimbo::CaliOut20mA));
    return NimboKinds(row);
}

struct NimboKindCase
{
    int kind;
    unsigned reg;   // where the page stores the kind's point
    float reading;  // its reference's reading
};

class NimboKindLeft : public ::testing::TestWithParam<NimboKindCase>
{
};

}  // namespace

// The page's kind left on a potentiometer kind before a flow: the flow's resistance step, written
// for the 300.1 Ω kind, fails naming the kind shown and the one to pick, stores nothing, and the
// run is not complete (a remote run answers 3); the kind stays. The hand procedure: the kind's
// reference measured and saved by hand asks the limit question (one pair for every kind) and
// stores in the kind's register; with the 300.1 Ω kind picked again the flow completes and
// leaves that point as it was.
TEST_P(NimboKindLeft, TheFlowsResistanceStepRunsOnlyInTheKindItsBoxNames)
{
    const NimboKindCase c = GetParam();
    Bay bay(NimboKindRow());
    bay.Start();
    if (HasFatalFailure())
        return;
    AutomationFixture& f = bay.f;
    auto* page = dynamic_cast<SetNimboCalibrateDlg*>(f.Dlg().Setting().CurrentPage());
    ASSERT_NE(page, nullptr);
    using namespace devsim::nimbo;
    devsim::RegisterMemory& m = bay.rig->Memory();
    const unsigned kindRegs[3] = {CaliRtd, CaliPot10k, CaliPot1k};
    float before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = m.StoredFloat(kindRegs[i]);

    page->m_pInputKind->setCurrentIndex(c.kind);
    const QString shown = page->m_pInputKind->currentText();
    bay.RunFromAssistant();
    EXPECT_TRUE(f.Dlg().m_FlowFailed);
    EXPECT_EQ(Status(f.Dlg()), LoadLangString(9756).arg(shown, page->m_pInputKind->itemText(0)));
    f.EnableRemote();
    const auto reply = f.Command(StepXml({{"region", "Null"}, {"actionCommand", "StartAutoCali"}}), 60000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "3");
    EXPECT_EQ(page->m_pInputKind->currentIndex(), c.kind);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m.StoredFloat(kindRegs[i]), before[i]) << "register " << kindRegs[i];
    EXPECT_TRUE(bay.limitQuestions.empty());

    // By hand: the kind's reference measured and saved; the sample's one pair (295-305 Ω) asks.
    bay.keepAskedReadings = true;
    qobject_cast<QAbstractButton*>(page->m_CaliRtd.m_pButton)->click();
    page->SelectSetPoints(page->m_pSetPoints, false);
    page->m_CaliRtd.m_pSelectBox->setChecked(true);
    EXPECT_TRUE(page->CheckAndSave()) << f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(bay.limitQuestions.size(), 1u);
    EXPECT_EQ(m.StoredFloat(c.reg), float(std::lround(c.reading * 1000) / 1000.0));
    bay.keepAskedReadings = false;
    bay.limitQuestions.clear();

    // The 300.1 Ω kind picked again: the flow completes, and the kind's point stays.
    page->m_pInputKind->setCurrentIndex(0);
    const float kept = m.StoredFloat(c.reg);
    bay.RunFromAssistant();
    EXPECT_TRUE(Status(f.Dlg()).startsWith(kComplete)) << Status(f.Dlg()).toStdString();
    EXPECT_TRUE(bay.limitQuestions.empty());
    EXPECT_EQ(m.StoredFloat(CaliRtd), 300.062f);
    EXPECT_EQ(m.StoredFloat(c.reg), kept);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NimboKindLeft,
                         ::testing::Values(NimboKindCase{1, devsim::nimbo::CaliPot10k, 10000.5f},
                                           NimboKindCase{2, devsim::nimbo::CaliPot1k, 1000.25f}),
                         [](const ::testing::TestParamInfo<NimboKindCase>& info) {
                             return "Kind" + std::to_string(info.param.kind);
                         });

namespace {

class DriveNote : public ::testing::TestWithParam<const char*>
{
};

// The last step of each kind a flow has, the first of each after its first drive: where a run
// is cut to end in a failure or a stop.
std::vector<std::size_t> CutsOfEveryStepKind(const std::vector<StepRecord>& steps)
{
    std::size_t firstDrive = steps.size();
    for (std::size_t i = 0; i < steps.size() && firstDrive == steps.size(); ++i)
        if (steps[i].actionCommand == QLatin1String("CalibrateToScreen") && DrivesOutput(steps[i].targetObject))
            firstDrive = i;
    std::vector<std::size_t> cuts;
    std::vector<QString> seenBefore, seenAfter;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const QString kind = steps[i].region + QLatin1Char('/') + steps[i].actionCommand;
        std::vector<QString>& seen = i < firstDrive ? seenBefore : seenAfter;
        if (std::find(seen.begin(), seen.end(), kind) != seen.end())
            continue;
        seen.push_back(kind);
        cuts.push_back(i);
    }
    return cuts;
}

}  // namespace

// A run cut after each kind of step, ending in a failing step or a Stop: its status carries the
// drive note exactly when the simulated device still drives an output.
TEST_P(DriveNote, AFailedOrStoppedRunSaysStillDrivenExactlyWhenTheDeviceDrives)
{
    Bay bay(RowNamed(GetParam()));
    bay.Start();
    if (HasFatalFailure())
        return;
    AutomationFixture& f = bay.f;
    // The Nabbit-Pelko points as the device holds them, read without driving any.
    if (auto* pelko = dynamic_cast<SettingCalibrateDlg*>(f.Dlg().Setting().CurrentPage()))
        pelko->m_pRead->click();
    const std::vector<StepRecord> flow = g_CurrentFlow.steps;
    const QString stopHere = QStringLiteral("stop here");
    AutoAssistantDlg& assistant = f.Dlg().Assistant();
    bay.onBox = [&](const RecordedBox& box) {
        if (box.text == stopHere)
            assistant.OnBnClickedStop();
    };
    const QString note = QLatin1Char(' ') + LoadLangString(9752);
    for (std::size_t cut : CutsOfEveryStepKind(flow)) {
        for (bool stop : {false, true}) {
            SCOPED_TRACE(flow[cut].CommandStr.toStdString() + (stop ? ", then Stop" : ", then a failing step"));
            g_CurrentFlow.steps.assign(flow.begin(), flow.begin() + std::ptrdiff_t(cut) + 1);
            g_CurrentFlow.steps.push_back(stop ? MakeStep("Null", "PopOutMsgBox", "SettingDlg", "stop here")
                                               : MakeStep("Null", "NoSuchCommand"));
            bay.RunFromAssistant();
            const QString status = Status(f.Dlg());
            EXPECT_TRUE(status.startsWith(stop ? kStopped : QStringLiteral("命令未定义！"))) << status.toStdString();
            EXPECT_EQ(status.endsWith(note), bay.rig->Driven().has_value()) << status.toStdString();
            EXPECT_TRUE(bay.limitQuestions.empty());
        }
    }
}

// One model of each line whose flow drives outputs.
INSTANTIATE_TEST_SUITE_P(Lines, DriveNote,
                         ::testing::Values("Ostra_U1", "Rundel_2", "Yelvan_A", "Hesk_VI", "Lumbo_2", "Sorrel_3",
                                           "Brennik_R", "Dorsalo_T", "Nimbo_T", "Wend_U", "Nabbit_Pelko_EX"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

namespace {

class FlowAtStation : public ::testing::TestWithParam<Row>
{
};

// Where another flow of the file leaves an instrument, run from CH1 in current: a place with
// the other function and another channel than the flow's first point needs, else the other
// function, else another channel; none, where every flow leaves it there.
std::optional<flowwiring::Place> PlaceAnotherFlowLeaves(const QString& flow, int which, flowwiring::Place needed)
{
    std::optional<flowwiring::Place> best;
    int bestScore = 0;
    for (const FlowRecord& other : g_FlowList) {
        if (other.name == flow)
            continue;
        flowwiring::Place at[flowwiring::kInstruments];
        flowwiring::Replay(other, at, nullptr);
        const flowwiring::Place left = at[which];
        const int score = (left.function != needed.function ? 2 : 0) + (left.channel != needed.channel ? 1 : 0);
        if (score > bestScore) {
            best = left;
            bestScore = score;
        }
    }
    return best;
}

}  // namespace

// A station that calibrates one model after another: each model's flow starts with the meter
// and the calibrator where another flow left them (another function, another channel), and
// completes with every point from its own channel and no limit question.
TEST_P(FlowAtStation, CompletesWithTheInstrumentsWhereAnotherFlowLeftThem)
{
    Bay bay(GetParam());
    bay.StartPrepared();
    if (HasFatalFailure())
        return;
    AutomationFixture& f = bay.f;
    const auto flow = std::find_if(g_FlowList.begin(), g_FlowList.end(),
                                   [&](const FlowRecord& candidate) { return candidate.name == g_CurrentFlow.name; });
    ASSERT_NE(flow, g_FlowList.end());
    const std::vector<std::optional<flowwiring::Place>> needs = flowwiring::FirstNeeds(*flow);
    std::string moved;
    for (int which = 0; which < flowwiring::kInstruments; ++which) {
        if (!needs[std::size_t(which)])
            continue;
        const auto left = PlaceAnotherFlowLeaves(flow->name, which, *needs[std::size_t(which)]);
        if (!left)
            continue;
        bay.bench.Set(Bench::Instrument(which), {left->channel, left->function});
        moved += std::string(flowwiring::InstrumentName(which)) + " on " + flowwiring::Describe(*left) + "; ";
    }
    SCOPED_TRACE("starting with " + moved);
    bay.rig->Source(bay.bench.Get(Bench::Source));

    f.shell.boxes.Clear();
    bay.RunFromAssistant();
    EXPECT_FALSE(f.Dlg().m_FlowFailed) << Status(f.Dlg()).toStdString();
    EXPECT_TRUE(Status(f.Dlg()).startsWith(kComplete)) << Status(f.Dlg()).toStdString();
    ExpectRunStored(bay, 0);
}

INSTANTIATE_TEST_SUITE_P(Station, FlowAtStation, ::testing::ValuesIn(FactoryRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });
