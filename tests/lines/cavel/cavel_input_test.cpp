// The Cavel input page against the simulated Cavel: sensors listed by catalogue position, the
// type byte that follows the sensor, a commit after every item, and the commit at the end of
// the page that also stores the device number of the device-information page.
#include "support/TestTexts.h"
#include "lines/common/RegisterPagesFixture.h"

#include "devsim/CavelDevice.h"
#include "lines/cavel/CfgCavelDevInfoDlg.h"
#include "lines/cavel/ConfigCavelInputDlg.h"

#include <optional>
#include <string>
#include <vector>

using devsim::CavelDevice;
using devsim::RegisterAccess;
namespace cavelReg = devsim::cavel;

namespace {


class CavelInput : public RegisterPagesTest
{
protected:
    SimulatedDevice<CavelDevice>& Open()
    {
        UseModel(QStringLiteral("Cavel-2 "));
        return Start<CavelDevice>();
    }
    static QString Display(int code)
    {
        for (const GraduationEntry& e : g_GradBrennik[3].entries)
            if (e.inputTypeCode == code)
                return e.strDisplay;
        return QString();
    }
    // A logged request as a step of a download: "w52", "c" (commit); nothing for the others.
    static std::optional<std::string> Step(const RegisterAccess& a)
    {
        if (a.kind == RegisterAccess::Kind::Commit)
            return "c";
        if (a.kind == RegisterAccess::Kind::Write)
            return "w" + std::to_string(a.address);
        return std::nullopt;
    }
    // The log as steps, for the order of a download.
    std::vector<std::string> Steps() const
    {
        std::vector<std::string> steps;
        for (const RegisterAccess& a : m_Device->Accesses())
            if (const std::optional<std::string> step = Step(a))
                steps.push_back(*step);
        return steps;
    }
    // Steps() as a test expects them; a step repeats only where the channel repeated it.
    testing::AssertionResult StepsAre(const std::vector<std::string>& expected) const
    {
        return SameSteps(Steps(), expected, RepeatedSteps<std::string>(Step));
    }
};

TEST_F(CavelInput, ListsByPositionAndReadsBothChannels)
{
    auto& device = Open();
    device.Memory().SetU16(cavelReg::SensorCodeCH2, 258);  // J
    device.Memory().SetFloat(cavelReg::TemOffsetCH1, -1.25f);
    device.Memory().SetU8(cavelReg::PvUnit, 35);
    ConfigCavelInputDlg page;
    Build(page);
    EXPECT_EQ(Keys(page), (std::vector<QString>{"Unit", "CH1Graduation", "TemOffsetCH1", "CH2Graduation",
                                                "TemOffsetCH2", "DownloadConfirm"}));
    ASSERT_EQ(ComboTexts(page.m_CH1Graduation).size(), 11);
    EXPECT_EQ(ComboTexts(page.m_CH1Graduation).front(), Display(1));
    EXPECT_EQ(ComboTexts(page.m_PvUnit), (QStringList{kCelsius, QString(QChar(0x2109)), "R", "K"}));
    ASSERT_TRUE(page.ReadAll()) << Log();
    EXPECT_EQ(Shown(page.m_PvUnit), "K");
    EXPECT_EQ(Shown(page.m_CH1Graduation), Display(1));
    EXPECT_EQ(Shown(page.m_CH2Graduation), Display(258));
    EXPECT_EQ(Shown(page.m_TemOffsetCH1), "-1.25");
    EXPECT_EQ(RegisterSensor().inputTypeCode, 258);  // the last read wins the slot
    EXPECT_EQ(device.Commits(), 0);

    // A unit outside the list, and a sensor code outside the eleven: "Unknown", refused.
    device.Memory().SetU8(cavelReg::PvUnit, 49);
    device.Memory().SetU16(cavelReg::SensorCodeCH1, 4);  // Cu100 is not among them
    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(page.m_PvUnit.m_Value, "mV");
    EXPECT_EQ(page.m_CH1Graduation.m_Value, kUnknownValue);
    ResetLog();
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox().first, Text(3187));
    Choose(page.m_PvUnit, "K");
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_TRUE(device.Accesses().empty());
}

TEST_F(CavelInput, EveryItemCommitsAfterItsWrites)
{
    auto& device = Open();
    ConfigCavelInputDlg page;
    Build(page);
    ASSERT_TRUE(page.ReadAll());
    Choose(page.m_PvUnit, "K");
    Choose(page.m_CH1Graduation, Display(2));    // Pt1000: type 1
    Choose(page.m_CH2Graduation, Display(264));  // B: type 2
    Type(page.m_TemOffsetCH1, "10");
    Type(page.m_TemOffsetCH2, "-0.5");
    EXPECT_EQ(RegisterSensor().inputTypeCode, 264);
    ResetLog();
    ASSERT_TRUE(page.ValidateAll() && page.WriteAll()) << LastBox().first.toStdString() << Log();
    EXPECT_TRUE(StepsAre({"w60", "c", "w52", "w1", "c", "w36", "c", "w54", "w2", "c", "w40", "c"}));
    EXPECT_EQ(device.Memory().ReadStored(cavelReg::PvUnit, 1).front(), 35);
    EXPECT_EQ(device.Memory().StoredU16(cavelReg::SensorCodeCH1), 2);
    EXPECT_EQ(device.Memory().ReadStored(cavelReg::TypeCH1, 1).front(), 1);
    EXPECT_EQ(device.Memory().StoredU16(cavelReg::SensorCodeCH2), 264);
    EXPECT_EQ(device.Memory().ReadStored(cavelReg::TypeCH2, 1).front(), 2);
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(cavelReg::TemOffsetCH2), -0.5f);

    // Cu50 is among the first three RTDs (type 1); a K sensor among the first eight thermocouples.
    page.SelectAll(false);
    page.m_CH1Graduation.m_pSelectBox->setChecked(true);
    for (const auto& [code, type] : {std::pair{3, 1}, {257, 2}}) {
        Choose(page.m_CH1Graduation, Display(code));
        ResetLog();
        ASSERT_TRUE(page.ValidateAll() && page.WriteAll());
        EXPECT_TRUE(StepsAre({"w52", "w1", "c"}));
        EXPECT_EQ(device.Memory().U8(cavelReg::TypeCH1), type);
    }
}

TEST_F(CavelInput, OffsetBoundsNameTheSensorUnit)
{
    Open();
    ConfigCavelInputDlg page;
    Build(page);
    Choose(page.m_PvUnit, kCelsius);
    Choose(page.m_CH1Graduation, Display(1));
    Choose(page.m_CH2Graduation, Display(1));
    // Before any sensor: the slot's unit is a single blank.
    RegisterSensor() = GraduationEntry{};
    Type(page.m_TemOffsetCH1, "10.01");
    Type(page.m_TemOffsetCH2, "0");
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3403) + "-10~10 ", QStringLiteral("Error")));
    Choose(page.m_CH2Graduation, Display(257));
    Type(page.m_TemOffsetCH1, "-10");
    Type(page.m_TemOffsetCH2, "-10.5");
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox().first, Text(3403) + "-10~10" + kCelsius);
    Type(page.m_TemOffsetCH2, "x");
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox().first, Text(3182));
    EXPECT_TRUE(m_Device->Writes().empty());
}

TEST_F(CavelInput, DeviceNumberIsStoredByTheClosingCommit)
{
    auto& device = Open();
    CfgCavelDevInfoDlg info;
    ConfigCavelInputDlg input;
    Build(info);
    Build(input);
    ASSERT_TRUE(info.ReadAll() && input.ReadAll());
    Type(info.m_DevID, "97531");
    input.SelectAll(false);
    ResetLog();
    ASSERT_TRUE(info.ValidateAll() && info.WriteAll() && input.ValidateAll() && input.WriteAll()) << Log();
    EXPECT_TRUE(StepsAre({"w16", "c"}));
    EXPECT_EQ(device.Memory().ReadStored(cavelReg::DeviceNumber, 4).back(), 97531 & 0xFF);

    // With an item written, its own commit stores the number; the closing one is not sent again.
    input.m_TemOffsetCH1.m_pSelectBox->setChecked(true);
    Type(input.m_TemOffsetCH1, "1");
    ResetLog();
    ASSERT_TRUE(info.WriteAll() && input.ValidateAll() && input.WriteAll());
    EXPECT_TRUE(StepsAre({"w16", "w36", "c"}));

    // A failed write leaves its commit unsent; a failed closing commit says so (3261).
    device.SilenceAt(31, cavelReg::TemOffsetCH1);
    ResetLog();
    EXPECT_FALSE(input.WriteAll());
    EXPECT_EQ(device.Commits(), 0);
    device.ClearSilence();
    device.SilenceAt(91, 0);
    input.SelectAll(false);
    boxes.Clear();
    EXPECT_FALSE(input.WriteAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3261), QStringLiteral("Info")));
}

}  // namespace
