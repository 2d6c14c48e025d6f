// A parameter file saved from one Ostra device and opened again downloads the same values into
// another: every register, the stored image after the commit, and the sensor's tables.
#include "lines/common/RegularPagesFixture.h"

#include "config/ParamFileRecord.h"
#include "lines/ostra/ConfigOstraDevInfoDlg.h"
#include "lines/ostra/ConfigOstraInputDlg.h"
#include "lines/ostra/ConfigOstraOutputDlg.h"

using devsim::OstraDevice;

namespace {

// The three Ostra pages in tab order.
struct OstraPages
{
    ConfigOstraDevInfoDlg info;
    ConfigOstraInputDlg input;
    ConfigOstraOutputDlg output;
    std::vector<CMyDlgVP*> All() { return {&info, &input, &output}; }
};

class OstraParamFile : public RegularPagesTest
{
protected:
    ParamFileRecord Save(OstraPages& pages)
    {
        ParamFileRecord record;
        record.modelName = g_Selection.modelName;
        for (CMyDlgVP* page : pages.All())
            for (CConfigObjProcess* item : page->m_Group.m_Items)
                record.params.push_back({item->m_Key, item->m_Value});
        return record;
    }
    // As the tab applies a file: each item takes the value of the last pair with its key.
    static void Apply(const ParamFileRecord& record, OstraPages& pages)
    {
        for (CMyDlgVP* page : pages.All()) {
            for (CConfigObjProcess* item : page->m_Group.m_Items)
                for (const ParamPair& pair : record.params)
                    if (pair.key == item->m_Key)
                        item->m_Value = pair.value;
            page->ShowAllValues();
        }
    }
    static bool Download(OstraPages& pages)
    {
        for (CMyDlgVP* page : pages.All())
            if (!page->ValidateAll() || !page->WriteAll())
                return false;
        return pages.input.DownloadExtra();
    }
};

const unsigned kOstraRegisters[] = {256, 260, 262, 272, 274, 276, 284, 286, 294, 302, 326, 330, 332, 334, 350, 394, 396};

}  // namespace

TEST_F(OstraParamFile, SavedFromADeviceAndOpenedAgainDownloadsTheSameValues)
{
    g_FrameInfo.Release = QStringLiteral("User");  // the device number round-trips as it is
    UseModel(QStringLiteral("Ostra-T "));
    g_Selection.version.SOstraQarv.isLoopPower = QStringLiteral("Independent");  // with OutShort

    // The first device, configured differently from the factory defaults.
    auto& first = Start<OstraDevice>();
    devsim::RegisterMemory& m = first.Memory();
    m.SetU16(272, 17);  // J
    m.SetU16(274, 4242);
    m.SetU16(276, 7);
    m.SetU16(330, 2);
    m.SetU16(332, 2816);  // +1.00
    m.SetU16(286, 700);   // 400
    m.SetU16(284, 250);   // -50
    m.SetU16(334, 0x0C0C);
    m.SetU16(396, 19000);
    m.SetU16(394, 4500);
    m.SetU16(302, 20500);
    m.SetU16(294, 3700);
    m.SetU16(326, 22800);
    m.SetU16(350, 22100);
    OstraPages source;
    for (CMyDlgVP* page : source.All()) {
        Build(*page);
        ASSERT_TRUE(page->ReadAll());
    }
    const QString path = inst.Path(QStringLiteral("OstraConfig.xml"));
    ASSERT_TRUE(CConfigXml::SaveParamFile(path, Save(source)));
    std::map<unsigned, std::uint16_t> expected;
    for (unsigned address : kOstraRegisters)
        expected[address] = m.U16(address);

    // The program starts again: no sensor known, a factory-fresh device.
    g_Selection.version.selectedSensor[0] = GraduationEntry{};
    auto& second = Start<OstraDevice>();
    ASSERT_NE(second.Memory().U16(272), 17);
    OstraPages target;
    for (CMyDlgVP* page : target.All())
        Build(*page);
    ParamFileRecord opened;
    ASSERT_TRUE(CConfigXml::LoadParamFile(path, opened));
    EXPECT_EQ(opened.modelName, g_Selection.modelName);
    Apply(opened, target);
    EXPECT_EQ(g_Selection.version.selectedSensor[0].inputTypeCode, 17);  // the file's sensor
    ASSERT_TRUE(Download(target)) << boxes.Last().text.toStdString();

    for (unsigned address : kOstraRegisters)
        EXPECT_EQ(second.Memory().StoredU16(address), expected[address]) << address;
    const GraduationEntry& j = g_Selection.version.selectedSensor[0];
    EXPECT_EQ(second.Table(OstraDevice::kTable).size(), j.table.size());
    EXPECT_EQ(second.Table(OstraDevice::kInvTable).size(), j.invTable.size());
    EXPECT_EQ(second.Table(OstraDevice::kCjcTable).size(), j.cjcTable.size());
    EXPECT_EQ(second.Refused(), 0);
    EXPECT_EQ(boxes.Count(), 0u);
}
