// Each sample flow on each layout it serves, run end to end in the "Factory" release (and in
// "Test" where the meter is read another way): the simulated device, the reference meter
// reading what the device drives in the channel's own quantity with a small known error, and
// the calibrator gateway. The run ends complete without a limit question, every output point
// holds the meter's or the calibrator's reading at the device's scale, and every input point
// holds what the page stores when its measure button is pressed by hand on the same signal.
// The control system's StartAutoCali then runs the same flow once more and answers 1.
#include "AutomationFixture.h"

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
#include "devsim/SorrelDevice.h"
#include "devsim/WendDevice.h"
#include "devsim/YelvanDevice.h"
#include "framework/LangString.h"
#include "framework/SetPointObjects.h"
#include "framework/SettingPageBase.h"
#include "tabs/SettingDlg.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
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

// The simulated device of a row, whichever line it is.
class Rig
{
public:
    virtual ~Rig() = default;
    virtual devsim::RegisterMemory& Memory() = 0;
    // The output drive the device holds: the register driven, or a RegisterDrive.
    virtual std::optional<unsigned> Driven() const = 0;
    virtual void Prepare() = 0;
    // The reference named in text (a box asking for it, a point's button) is connected.
    virtual void Connect(const QString& text) = 0;
};

template <class Device>
class DeviceRig : public Rig
{
public:
    DeviceRig(const QString& ports, std::function<void(Device&)> prepare,
              std::function<void(Device&, const QString&)> connect)
        : m_Device(ports, AutomationFixture::kOstraCom), m_Prepare(std::move(prepare)), m_Connect(std::move(connect))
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

private:
    Device m_Device;
    std::function<void(Device&)> m_Prepare;
    std::function<void(Device&, const QString&)> m_Connect;
};

// An output point read with the meter: the register driven and stored, and per run the meter's
// reading (volts or amperes) and the word the device must hold. A register-framed line stores
// milliamperes as a float (stored / 1000) and names its drive apart (drive).
struct MeterPoint
{
    unsigned reg;
    double reading[2];
    int stored[2];
    bool isFloat = false;
    unsigned drive = 0;  // 0: reg is driven

    unsigned Drive() const { return drive ? drive : reg; }
};

struct Row
{
    const char* name = "";
    const char* model = "";  // prefix of the English model name
    const char* flow = "";
    // The release the meter is read in: "Factory" through the meter page's control, "Test"
    // through the meter channel.
    const char* release = "Factory";
    std::function<std::unique_ptr<Rig>(const QString& ports)> make;
    std::vector<MeterPoint> meter;
    // The calibrator's answers to the output measurements, per run, and what they leave.
    std::vector<std::string> calibrator[2];
    std::function<void(devsim::RegisterMemory&, int run, std::vector<std::string>*)> stored;
};

template <class Device>
std::function<std::unique_ptr<Rig>(const QString&)> Make(std::function<void(Device&)> prepare = {},
                                                         std::function<void(Device&, const QString&)> connect = {})
{
    return [prepare, connect](const QString& ports) {
        return std::make_unique<DeviceRig<Device>>(ports, prepare, connect);
    };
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
// millivolts alone.
enum class OstraInputs { Rtd, TwoRtd, Resistance, Millivolt };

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
    if (inputs != OstraInputs::Millivolt) {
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

// A current output's points at registers low and high: the meter reads 4.012 / 19.987 mA, then
// 3.996 / 20.011 mA, stored in µA; offset20 is the 20 mA point's own offset.
std::vector<MeterPoint> Current(unsigned low, unsigned high, int offset20 = 0)
{
    return {{low, {0.004012, 0.003996}, {4012, 3996}},
            {high, {0.019987, 0.020011}, {19987 + offset20, 20011 + offset20}}};
}

// A 2-10 V output whose word is V x 2000: 2.006 / 10.002 V, then 1.994 / 9.997 V.
std::vector<MeterPoint> Volts(unsigned low, unsigned high)
{
    return {{low, {2.006, 1.994}, {4012, 3988}}, {high, {10.002, 9.997}, {20004, 19994}}};
}

std::vector<MeterPoint> Join(std::vector<MeterPoint> a, const std::vector<MeterPoint>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Row OstraRow(const char* name, const char* model, const char* flow, std::vector<MeterPoint> meter,
             OstraInputs inputs = OstraInputs::Rtd)
{
    return MakeRow(name, model, flow, Make<devsim::OstraDevice>([inputs](devsim::OstraDevice& d) {
                       OstraCounts(d, inputs);
                   }),
                   std::move(meter));
}

Row HeskRow(const char* name, const char* model, const char* flow, std::vector<MeterPoint> meter)
{
    return MakeRow(name, model, flow, Make<devsim::HeskDevice>([](devsim::HeskDevice& d) {
                d.ScriptSamples(5, 282, {13000});
                d.ScriptSamples(5, 284, {63000});
                for (unsigned reg : {286u, 290u})
                    d.ScriptSamples(4, reg, {6500});
                for (unsigned reg : {288u, 292u})
                    d.ScriptSamples(4, reg, {63000});
            }),
            std::move(meter));
}

// Hesk voltage words are V x 2500: 1.003 / 10.002 V, then 0.998 / 9.994 V.
std::vector<MeterPoint> HeskVolts(unsigned low, unsigned high)
{
    return {{low, {1.003, 0.998}, {2507, 2495}}, {high, {10.002, 9.994}, {25005, 24985}}};
}

Row LumboRow(const char* name, const char* model, const char* flow, int channels)
{
    Row row = MakeRow(name, model, flow, Make<devsim::LumboDevice>([](devsim::LumboDevice& d) {
                          d.ScriptSamples(5, devsim::LumboDevice::kCalibInputCurrent, {63210});
                      }));
    for (int n = 0; n < channels; ++n)
        for (int run = 0; run < 2; ++run) {
            row.calibrator[run].push_back(run == 0 ? "4.012" : "3.996");
            row.calibrator[run].push_back(run == 0 ? "19.987" : "20.011");
        }
    row.stored = [channels](devsim::RegisterMemory& m, int run, std::vector<std::string>* faults) {
        if (m.U16(devsim::LumboDevice::kCalibInputCurrent) != 63210)
            faults->push_back("input");
        for (int n = 0; n < channels; ++n) {
            const auto& calib = devsim::LumboDevice::kCalib[n];
            const int low = run == 0 ? 4012 : 3996, high = run == 0 ? 19987 : 20011;
            if (m.U16(calib.low4mA) != low || m.U16(calib.high20mA) != high)
                faults->push_back("CH" + std::to_string(n + 1) + " holds " + std::to_string(m.U16(calib.low4mA)) +
                                  " / " + std::to_string(m.U16(calib.high20mA)));
        }
    };
    return row;
}

Row SorrelRow()
{
    Row row = MakeRow("Sorrel_3", "Sorrel-3", "AutoCali_Sorrel", Make<devsim::SorrelDevice>([](devsim::SorrelDevice& d) {
                          for (unsigned reg : {232u, 236u, 240u})
                              d.Memory().SetFloat(reg, 20.0137f);
                      }));
    for (int n = 0; n < 3; ++n)
        for (int run = 0; run < 2; ++run) {
            row.calibrator[run].push_back(run == 0 ? "4.012" : "3.996");
            row.calibrator[run].push_back(run == 0 ? "19.987" : "20.011");
        }
    row.stored = [](devsim::RegisterMemory& m, int run, std::vector<std::string>* faults) {
        const unsigned inputs[3] = {96, 100, 104};
        const unsigned lows[3] = {36, 108, 116}, highs[3] = {40, 112, 120};
        for (int n = 0; n < 3; ++n) {
            if (m.StoredFloat(inputs[n]) != 20.014f)
                faults->push_back("input CH" + std::to_string(n + 1));
            if (m.StoredFloat(lows[n]) != (run == 0 ? 4.012f : 3.996f) ||
                m.StoredFloat(highs[n]) != (run == 0 ? 19.987f : 20.011f))
                faults->push_back("output CH" + std::to_string(n + 1));
        }
    };
    return row;
}

// A current output of the register framing: the drives 55 and 56 with the channel byte, the
// points stored as floats in mA. A second channel the device drives apart reads 4.006 / 19.994
// mA, then 3.993 / 20.007 mA, so that one channel's reading never passes for the other's.
std::vector<MeterPoint> FloatCurrent(unsigned low, unsigned high, unsigned channel = 0)
{
    std::vector<MeterPoint> points = channel == 0 ? Current(low, high)
                                                  : std::vector<MeterPoint>{{low, {0.004006, 0.003993}, {4006, 3993}},
                                                                            {high, {0.019994, 0.020007}, {19994, 20007}}};
    points[0].drive = RegisterDrive(55, channel);
    points[1].drive = RegisterDrive(56, channel);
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

// The Dorsalo input reads what the connected reference gives in one register.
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
                        FloatCurrent(devsim::dorsalo::Cali4mACH2, devsim::dorsalo::Cali20mACH2)));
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
        meter = Join(meter, FloatCurrent(devsim::wend::Cali4mACH2, devsim::wend::Cali20mACH2, 1));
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
// readings of the 4 and 20 mA points; the outputs' words in µA.
Row YelvanRow(const char* name, const char* model, const char* flow, bool output)
{
    return MakeRow(name, model, flow, Make<devsim::YelvanDevice>([](devsim::YelvanDevice& d) {
                       const auto count = [&](std::uint8_t command, unsigned low, std::int64_t n, int mode) {
                           d.SetReading(command, low, std::uint16_t(n % 65535), mode);
                           d.SetReading(command, low + 2, std::uint16_t(n / 65535), mode);
                       };
                       count(10, 258, 1000000, 64);
                       count(10, 262, 1048568, 64);
                       count(11, 262, 100, 128);
                       d.SetReading(9, 318, 6100);
                       d.SetReading(9, 350, 30500);
                   }),
                   output ? Current(320, 322) : std::vector<MeterPoint>{});
}

Row TestRelease(Row row)
{
    row.release = "Test";
    return row;
}

std::vector<Row> Rows()
{
    return {
        OstraRow("Ostra_R", "Ostra-R ", "AutoCali_Ostra", Current(320, 322)),
        OstraRow("Ostra_T", "Ostra-T ", "AutoCali_Ostra_TC", Current(320, 322)),
        OstraRow("Ostra_JK", "Ostra-JK", "AutoCali_Ostra_TC", Current(320, 322)),
        OstraRow("Ostra_U2", "Ostra-U2", "AutoCali_Ostra_U2", Join(Current(320, 322), Current(288, 290)),
                 OstraInputs::TwoRtd),
        OstraRow("Ostra_U1", "Ostra-U1", "AutoCali_Ostra_U1", Join(Current(320, 322), Current(288, 290))),
        OstraRow("Ostra_P", "Ostra-P ", "AutoCali_Ostra_P", Current(320, 322), OstraInputs::Resistance),
        OstraRow("Ostra_M", "Ostra-M", "AutoCali_Ostra_mV", Current(320, 322), OstraInputs::Millivolt),
        OstraRow("Ostra_RV", "Ostra-RV", "AutoCali_Ostra_V", Volts(320, 322)),
        OstraRow("Ostra_TV", "Ostra-TV", "AutoCali_Ostra_TV", Volts(320, 322)),
        OstraRow("Ostra_PV", "Ostra-PV", "AutoCali_Ostra_PV", Volts(320, 322), OstraInputs::Resistance),
        OstraRow("Qarv_Wispen", "Qarv-Wispen", "AutoCali_Ostra", Current(320, 322, 12)),
        MakeRow("Rundel_1", "Rundel-1", "AutoCali_Rundel", Make<devsim::RundelDevice>(), Volts(36, 38)),
        MakeRow("Rundel_2", "Rundel-2", "AutoCali_Rundel_2", Make<devsim::RundelDevice>(),
                Join(Volts(32, 34), Current(36, 38))),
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
        NimboRow("Nimbo_R", "Nimbo-R", "AutoCali_Nimbo_RTD"),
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
        TestRelease(MakeRow("Rundel_2_Test", "Rundel-2", "AutoCali_Rundel_2", Make<devsim::RundelDevice>(),
                            Join(Volts(32, 34), Current(36, 38)))),
        TestRelease(OstraRow("Ostra_RV_Test", "Ostra-RV", "AutoCali_Ostra_V", Volts(320, 322))),
    };
}

bool IsOutputKey(const QString& key)
{
    return key.startsWith(QLatin1String("Cali4mA")) || key.startsWith(QLatin1String("Cali20mA")) ||
           key.startsWith(QLatin1String("CalibOutput"));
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

class FlowRun : public ::testing::TestWithParam<Row>
{
};

}  // namespace

TEST_P(FlowRun, CalibratesEveryPointAtTheDevicesScale)
{
    const Row& row = GetParam();
    AutomationFixture f(QString::fromLatin1(row.release));
    const ShortWaits quick;
    std::unique_ptr<Rig> rig = row.make(f.shell.installation.PortsFolder());
    devsim::MeterDevice meter(f.shell.installation.PortsFolder(), kMeterCom, devsim::MeterDevice::Model::Keithley2000);
    // A line without a read-back page for its check says so at the start, and starts.
    f.StartWithModel(QString::fromLatin1(row.model));
    ASSERT_EQ(g_CurrentPort, AutomationFixture::kOstraCom) << f.shell.boxes.Last().text.toStdString();
    ASSERT_EQ(g_CurrentFlow.name, QString::fromLatin1(row.flow));
    rig->Prepare();
    ShortenWaits();

    // The meter is chosen and tested as the technician does, then reads what the device drives.
    AutoSetQarvMultimeterDlg& meterPage = f.Dlg().AutoSet().MultimeterPage();
    ASSERT_TRUE(f.shell.ClickTabOf(&f.Dlg().AutoSet()));
    RetypeCombo(meterPage.MeterList(), QStringLiteral("Keithley2000"));
    RetypeCombo(meterPage.PortList(), QStringLiteral("COM%1").arg(kMeterCom));
    meter.SetReading(1.0);
    meterPage.TestButton()->click();
    ASSERT_EQ(meterPage.ReadingEdit()->text(), QStringLiteral("1.0000000"));
    int run = 0;
    Rig* device = rig.get();
    meter.MeasureFrom([&row, &run, device]() -> std::optional<double> {
        const std::optional<unsigned> driven = device->Driven();
        for (const MeterPoint& point : row.meter)
            if (driven && *driven == point.Drive())
                return point.reading[run];
        return std::nullopt;
    });

    const auto checkStored = [&](int r) {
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
        if (row.stored)
            row.stored(rig->Memory(), r, &faults);
        std::string list;
        for (const std::string& fault : faults)
            list += fault + "\n";
        EXPECT_TRUE(faults.empty()) << "run " << r << ":\n" << list;
    };

    // The technician connects each reference a box asks for.
    f.shell.boxes.OnShow([device](const RecordedBox& box) { device->Connect(box.text); });

    // The technician's run from the assistant.
    f.gateway.ScriptValues(row.calibrator[0]);
    f.shell.boxes.Clear();
    SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    f.Dlg().Assistant().OnBnClickedStart();
    EXPECT_EQ(Status(f.Dlg()), QStringLiteral("自动标定流程完成！")) << f.shell.boxes.Last().text.toStdString();
    EXPECT_FALSE(f.Dlg().m_FlowFailed);
    for (const RecordedBox& box : f.shell.boxes.Boxes())
        EXPECT_FALSE(box.text.startsWith(LoadLangString(kLimitQuestionId))) << "a limit question: " << box.text.toStdString();
    checkStored(0);

    // Every input point holds what its measure button and Save give on the same signal.
    CMySettingDlgVP* page = f.Dlg().Setting().CurrentPage();
    ASSERT_TRUE(page && page->IsCreated());
    for (CSetObjProcess* point : page->m_pSetPoints->m_Items) {
        if (!point->m_IsCalibrationPoint || IsOutputKey(point->m_Key))
            continue;
        SCOPED_TRACE(point->m_Key.toStdString());
        rig->Connect(qobject_cast<QAbstractButton*>(point->m_pButton)->text());
        const std::vector<std::uint8_t> stored = rig->Memory().ReadStored(0, 0x20000);
        const std::vector<std::uint8_t> working = rig->Memory().Read(0, 0x20000);
        qobject_cast<QAbstractButton*>(point->m_pButton)->click();
        page->SelectSetPoints(page->m_pSetPoints, false);
        point->m_pSelectBox->setChecked(true);
        EXPECT_TRUE(page->CheckAndSave()) << f.shell.boxes.Last().text.toStdString();
        EXPECT_TRUE(rig->Memory().ReadStored(0, 0x20000) == stored && rig->Memory().Read(0, 0x20000) == working)
            << "the flow stored another value than the page's own measurement";
    }

    // The control system starts the same flow.
    run = 1;
    f.EnableRemote();
    f.gateway.ScriptValues(row.calibrator[1]);
    const auto reply = f.Command(StepXml({{"region", "Null"}, {"actionCommand", "StartAutoCali"}}), 60000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "1") << Status(f.Dlg()).toStdString();
    checkStored(1);
}

INSTANTIATE_TEST_SUITE_P(SampleFlows, FlowRun, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });
