// Hesk and Lumbo parameter files: saved from one simulated device, opened again and downloaded
// into a second one, every register ends equal.
#include "lines/common/RegularPagesFixture.h"

#include "config/ParamFileRecord.h"
#include "devsim/HeskDevice.h"
#include "devsim/LumboDevice.h"
#include "lines/hesk/ConfigHeskDlgs.h"
#include "lines/lumbo/ConfigLumboDlgs.h"

#include <functional>
#include <map>
#include <tuple>

namespace {

class RegularParamFile : public RegularPagesTest
{
protected:
    static ParamFileRecord Save(const std::vector<CMyDlgVP*>& pages)
    {
        ParamFileRecord record;
        record.modelName = g_Selection.modelName;
        for (CMyDlgVP* page : pages)
            for (CConfigObjProcess* item : page->m_Group.m_Items)
                record.params.push_back({item->m_Key, item->m_Value});
        return record;
    }
    // As the tab applies a file: each item takes the value of the last pair with its key.
    static void Apply(const ParamFileRecord& record, const std::vector<CMyDlgVP*>& pages)
    {
        for (CMyDlgVP* page : pages) {
            for (CConfigObjProcess* item : page->m_Group.m_Items)
                for (const ParamPair& pair : record.params)
                    if (pair.key == item->m_Key)
                        item->m_Value = pair.value;
            page->ShowAllValues();
        }
    }
    // Uploads the pages of the first device, saves, opens the file on fresh pages and downloads
    // into the second device.
    template <class Device, class... Pages>
    void RoundTrip(const std::function<void(Device&)>& configure, const std::vector<unsigned>& registers)
    {
        Device& first = Start<Device>();
        configure(first);
        std::map<unsigned, std::uint16_t> expected;
        for (unsigned address : registers)
            expected[address] = first.Memory().U16(address);
        {
            std::tuple<Pages...> source;
            std::vector<CMyDlgVP*> pages;
            std::apply([&](auto&... p) { (pages.push_back(&p), ...); }, source);
            for (CMyDlgVP* page : pages) {
                Build(*page);
                ASSERT_TRUE(page->ReadAll());
            }
            ASSERT_TRUE(CConfigXml::SaveParamFile(inst.Path(QStringLiteral("Config.xml")), Save(pages)));
        }
        Device& second = Start<Device>();
        std::tuple<Pages...> target;
        std::vector<CMyDlgVP*> pages;
        std::apply([&](auto&... p) { (pages.push_back(&p), ...); }, target);
        for (CMyDlgVP* page : pages)
            Build(*page);
        ParamFileRecord opened;
        ASSERT_TRUE(CConfigXml::LoadParamFile(inst.Path(QStringLiteral("Config.xml")), opened));
        Apply(opened, pages);
        for (CMyDlgVP* page : pages) {
            ASSERT_TRUE(page->ValidateAll()) << boxes.Last().text.toStdString();
            ASSERT_TRUE(page->WriteAll()) << boxes.Last().text.toStdString();
        }
        for (unsigned address : registers)
            EXPECT_EQ(second.Memory().U16(address), expected[address]) << address;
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
            d.Memory().SetU16(D::kInputLowerVoltage, 65536 - 12500);
            d.Memory().SetU16(D::kOutHighCurrent, 19500);
            d.Memory().SetU16(D::kOutLowCurrent, 4500);
        },
        {D::kDevIdLow, D::kDevIdHigh, D::kTypes, D::kInputUpperVoltage, D::kInputLowerVoltage, D::kOutHighCurrent,
         D::kOutLowCurrent});
}

TEST_F(RegularParamFile, LumboRoundTripToASecondDevice)
{
    using D = devsim::LumboDevice;
    UseModel(QStringLiteral("Lumbo-4 "));
    std::vector<unsigned> registers{D::kDevIdLow, D::kDevIdHigh, D::kTypes, D::kInputUpperVoltage, D::kInputLowerVoltage};
    for (const D::OutputRegisters& output : D::kOutput)
        for (unsigned address : {output.highCurrent, output.highVoltage, output.lowCurrent, output.lowVoltage})
            registers.push_back(address);
    RoundTrip<D, CfgLumboDevInfoDlg, CfgLumboInputInfoDlg, CfgLumboOutputInfoDlg>(
        [](D& d) {
            d.Memory().SetU16(D::kDevIdLow, 99);
            d.Memory().SetU16(D::kTypes, 0x0105);  // input voltage; outputs 1 and 3 voltage
            d.Memory().SetU16(D::kInputUpperVoltage, 10000);
            d.Memory().SetU16(D::kInputLowerVoltage, 2000);
            d.Memory().SetU16(D::kOutput[0].highVoltage, 10500);
            d.Memory().SetU16(D::kOutput[1].highCurrent, 21000);
            d.Memory().SetU16(D::kOutput[2].lowVoltage, 500);
            d.Memory().SetU16(D::kOutput[3].lowCurrent, 3000);
        },
        registers);
}
