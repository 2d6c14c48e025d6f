// Hesk, Lumbo and Nabbit-Pelko parameter files: saved from one simulated device, opened again and downloaded
// into a second one, every register ends equal but the device number, which the second keeps
// (Open leaves it unticked).
#include "lines/common/RegularPagesFixture.h"

#include "config/ParamFileRecord.h"
#include "devsim/HeskDevice.h"
#include "devsim/LumboDevice.h"
#include "devsim/PelkoDevice.h"
#include "lines/hesk/ConfigHeskDlgs.h"
#include "lines/lumbo/ConfigLumboDlgs.h"
#include "lines/pelko/ConfigPelkoDlgs.h"
#include "tabs/ConfigDlg.h"

#include <functional>
#include <map>
#include <tuple>

namespace {

// RoundTrip is the shared body of the tests below. Each test gives it a configure function for the
// first device, the registers that must end equal on both devices and the number registers the
// second must keep.
class RegularParamFile : public RegularPagesTest
{
protected:
    // Flattens the pages into key and value pairs, in page order and then item order. No tick is
    // looked at, so every item of a page's group is saved.
    static ParamFileRecord Save(const std::vector<CMyDlgVP*>& pages)
    {
        ParamFileRecord record;
        record.modelName = g_Selection.modelName;
        for (CMyDlgVP* page : pages)
            for (CConfigObjProcess* item : page->m_Group.m_Items)
                record.params.push_back({item->m_Key, item->m_Value});
        return record;
    }
    // Uploads the pages of the first device, saves, opens the file on fresh pages and downloads
    // into the second device.
    template <class Device, class... Pages>
    void RoundTrip(const std::function<void(Device&)>& configure, const std::vector<unsigned>& registers,
                   const std::vector<unsigned>& number)
    {
        auto& first = Start<Device>();
        configure(first);
        std::map<unsigned, std::uint16_t> expected;
        // Read from device memory rather than from the configured numbers, so registers that
        // configure leaves alone are compared as well, with whatever the first device started
        // with.
        for (unsigned address : registers)
            expected[address] = first.Memory().U16(address);
        {
            std::tuple<Pages...> source;
            std::vector<CMyDlgVP*> pages;
            std::apply([&](auto&... p) { (pages.push_back(&p), ...); }, source);
            for (CMyDlgVP* page : pages) {
                Build(*page);
                // An ASSERT returns from RoundTrip only. The calling test goes on after a failure
                // here, so the Hz checks of the Pelko test would still run.
                ASSERT_TRUE(page->ReadAll());
            }
            ASSERT_TRUE(CConfigXml::SaveParamFile(inst.Path(QStringLiteral("Config.xml")), Save(pages)));
        }
        auto& second = Start<Device>();
        std::map<unsigned, std::uint16_t> own;
        for (unsigned address : number)
            own[address] = second.Memory().U16(address);
        std::tuple<Pages...> target;
        std::vector<CMyDlgVP*> pages;
        std::apply([&](auto&... p) { (pages.push_back(&p), ...); }, target);
        // The target pages are built but get no ReadAll, so what they write comes from the opened
        // file and not from the second device.
        for (CMyDlgVP* page : pages)
            Build(*page);
        ParamFileRecord opened;
        ASSERT_TRUE(CConfigXml::LoadParamFile(inst.Path(QStringLiteral("Config.xml")), opened));
        ApplyParamValues(pages, opened);
        for (CMyDlgVP* page : pages) {
            // Each page is validated just before its own write, so earlier pages are already in
            // the device when a later one is refused. The box text is evaluated only when the
            // assertion fails.
            ASSERT_TRUE(page->ValidateAll()) << boxes.Last().text.toStdString();
            ASSERT_TRUE(page->WriteAll()) << boxes.Last().text.toStdString();
        }
        for (unsigned address : registers)
            EXPECT_EQ(second.Memory().U16(address), expected[address]) << address;
        for (unsigned address : number)
            EXPECT_EQ(second.Memory().U16(address), own[address]) << address;
        EXPECT_EQ(second.Refused(), 0);
        EXPECT_EQ(boxes.Count(), 0u);
    }
};

}  // namespace

TEST_F(RegularParamFile, HeskRoundTripToASecondDevice)
{
    using D = devsim::HeskDevice;
    UseModel(QStringLiteral("Hesk-VI "));
    RoundTrip<D, ConfigHeskDevDlg, ConfigHeskInputInfoDlg, ConfigHeskOutputDlg>(
        [](D& d) {
            d.Memory().SetU16(D::kDevIdLow, 4242);
            d.Memory().SetU16(D::kDevIdHigh, 7);
            d.Memory().SetU16(D::kTypes, 0x0100);  // voltage in, current out
            d.Memory().SetU16(D::kInputUpperVoltage, 20000);
            // A negative limit in two's complement: 65536 - 12500 is 53036, read as -12500. At the
            // 2500 counts per volt of the Hesk voltage display that is -5.000 V, and the upper
            // limit of 20000 is 8.000 V.
            d.Memory().SetU16(D::kInputLowerVoltage, 65536 - 12500);
            d.Memory().SetU16(D::kOutHighCurrent, 19500);
            d.Memory().SetU16(D::kOutLowCurrent, 4500);
        },
        {D::kTypes, D::kInputUpperVoltage, D::kInputLowerVoltage, D::kOutHighCurrent, D::kOutLowCurrent},
        {D::kDevIdLow, D::kDevIdHigh});
}

TEST_F(RegularParamFile, LumboRoundTripToASecondDevice)
{
    using D = devsim::LumboDevice;
    UseModel(QStringLiteral("Lumbo-4 "));
    // Both the current and the voltage limits of each output are compared, also the pair its type
    // does not use, so a download that disturbs the idle pair fails.
    std::vector<unsigned> registers{D::kTypes, D::kInputUpperVoltage, D::kInputLowerVoltage};
    for (const D::OutputRegisters& output : D::kOutput)
        for (unsigned address : {output.highCurrent, output.highVoltage, output.lowCurrent, output.lowVoltage})
            registers.push_back(address);
    RoundTrip<D, CfgLumboDevInfoDlg, CfgLumboInputInfoDlg, CfgLumboOutputInfoDlg>(
        [](D& d) {
            d.Memory().SetU16(D::kDevIdLow, 99);
            // The low byte has one bit per output: 0x05 sets bits 0 and 2, hence outputs 1 and 3.
            // The limits below follow it, voltage for kOutput[0] and [2], current for [1] and [3].
            d.Memory().SetU16(D::kTypes, 0x0105);  // input voltage; outputs 1 and 3 voltage
            d.Memory().SetU16(D::kInputUpperVoltage, 10000);
            d.Memory().SetU16(D::kInputLowerVoltage, 2000);
            d.Memory().SetU16(D::kOutput[0].highVoltage, 10500);
            d.Memory().SetU16(D::kOutput[1].highCurrent, 21000);
            d.Memory().SetU16(D::kOutput[2].lowVoltage, 500);
            d.Memory().SetU16(D::kOutput[3].lowCurrent, 3000);
        },
        registers, {D::kDevIdLow, D::kDevIdHigh});
}

TEST_F(RegularParamFile, PelkoInRevolutionsRoundTripToASecondDevice)
{
    using D = devsim::PelkoDevice;
    UseModel(QStringLiteral("NabbitPelko-EX"));
    std::vector<unsigned> registers{D::kInputErrorTenths, D::kInputErrorLow, D::kInputErrorHigh, D::kStartDelay,
                                    D::kStartDelayCountLow, D::kFilter, D::kFilterLongLow, D::kOutType, D::kRelayMode,
                                    D::kInputSelect, D::kInputFlags};
    for (const D::AlarmOutput& output : {D::kOverRange, D::kUnderRange, D::kInputFault})
        registers.insert(registers.end(), {output.currentSetting, output.currentOutput});
    for (const D::Frequency& words : {D::kRangeLow, D::kRangeHigh, D::kAlarmLow, D::kAlarmHigh, D::kDeadLow, D::kDeadHigh})
        registers.insert(registers.end(), {words.lo, words.mid, words.marker});
    RoundTrip<D, ConfigDevInfoDlg, ConfigInputInfoDlg, ConfigOutputInfoDlg>(
        [](D& d) {
            devsim::RegisterMemory& m = d.Memory();
            m.SetU16(D::kInputSelect, 0x0001);  // In r
            m.SetU16(D::kInputFlags, 0x0100);
            d.SetFrequency(D::kRangeHigh, 60000);
            d.SetFrequency(D::kRangeLow, 600);
            d.SetFrequency(D::kAlarmHigh, 54000);
            d.SetFrequency(D::kAlarmLow, 6000);
            d.SetFrequency(D::kDeadHigh, 300.5);
            d.SetFrequency(D::kDeadLow, 300);
            m.SetU16(D::kDevId, 1234);
            // Some settings are held in two forms that have to agree. At 500 ticks per unit, 2500
            // ticks are 5.0, which matches both the 50 tenths here and the start delay of 5 below.
            m.SetU16(D::kInputErrorTenths, 50);
            m.SetU16(D::kInputErrorLow, 2500);
            m.SetU16(D::kStartDelay, 5);
            m.SetU16(D::kStartDelayCountLow, 2500);
            m.SetU16(D::kFilter, 20);
            m.SetU16(D::kFilterLongLow, 20);
            m.SetU16(D::kOutType, 0x0001);  // 0~20mA
            m.SetU16(D::kRelayMode, 0x1205);
            // In each alarm pair the output word is five times the setting: 2050 and 10250, 380
            // and 1900, 2200 and 11000.
            m.SetU16(D::kOverRange.currentSetting, 2050);
            m.SetU16(D::kOverRange.currentOutput, 10250);
            m.SetU16(D::kUnderRange.currentSetting, 380);
            m.SetU16(D::kUnderRange.currentOutput, 1900);
            m.SetU16(D::kInputFault.currentSetting, 2200);
            m.SetU16(D::kInputFault.currentOutput, 11000);
        },
        registers, {D::kDevId});
    // The Hz copy of the upper range: 60000 r/min is 1000 Hz.
    auto& second = Started<D>();
    // The copy counts ten-thousandths of a hertz over two words: 1000 x 10000 is 10000000, which
    // is 152 x 65536 + 38528. These words are not in the registers list, so they are checked here.
    EXPECT_EQ(second.Memory().U16(D::kRangeHigh.hzLo), 38528);
    EXPECT_EQ(second.Memory().U16(D::kRangeHigh.hzHi), 152);
}
