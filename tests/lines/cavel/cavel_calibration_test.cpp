// The Cavel calibration page against the simulated Cavel: both references of a channel read the
// channel's present value, Save stores each ticked point with its own store, the limits come
// from the Brennik feature record, and the read-backs show the stored values and signed counts.
#include "lines/common/RegisterCalibrationFixture.h"

#include "devsim/CavelDevice.h"
#include "lines/cavel/SetCavelCalibrateDlg.h"

#include <QCheckBox>

using devsim::CavelDevice;
namespace cavelReg = devsim::cavel;

namespace {

// Gives the tests one way to start the simulated device with known limits. Each test calls Open(),
// presets registers where it needs to, then calls Build() before it touches the page.
class CavelCalibration : public RegisterCalibrationTest<SetCavelCalibrateDlg>
{
protected:
    SimulatedDevice<CavelDevice>& Open()
    {
        UseModel(QStringLiteral("Cavel-2 "));
        // The limits go into the global selection before the page is built. The RTD range of 295
        // to 305 and the mV range of 95 to 105 decide which typed values below raise a question.
        BrennikFeatureRecord& limits = g_Selection.version.SBrennik;
        limits.CaliLimitRtdMax = 305;
        limits.CaliLimitRtdMin = 295;
        limits.CaliLimitMVMax = 105;
        limits.CaliLimitMVMin = 95;
        return Start<CavelDevice>();
    }
};

}  // namespace

TEST_F(CavelCalibration, PointsReadTheirChannelAndEachSaveIsStored)
{
    auto& device = Open();
    // The two readings differ, so a point that read the other channel would show the wrong number.
    device.Memory().SetFloat(cavelReg::ReadingCH1, 300.125f);
    device.Memory().SetFloat(cavelReg::ReadingCH2, 100.0625f);
    Build();
    EXPECT_EQ(SetPointKeys(), L({"CaliRtdCH1", "CaliMVCH1", "CaliRtdCH2", "CaliMVCH2"}));
    // Both references of a channel carry the same key, so keys alone can't tell them apart; the
    // read-back test does so by their values.
    EXPECT_EQ(ValueKeys(), L({"GetValueCalCH1RTD", "GetValueCalCH1RTD", "GetValueCalCH2RTD", "GetValueCalCH2RTD",
                              "GetValueCH1AD1", "GetValueCH1AD2", "GetValueCH2AD1", "GetValueCH2AD2"}));
    EXPECT_EQ(ButtonText(page.m_CaliMVCH2), QString::fromUtf8("CH2 TC：100mV"));
    EXPECT_EQ(page.m_RefmVCH1.m_pSelectBox->text(), QStringLiteral("CH1 100mV"));
    for (const CSetObjProcess* point : page.m_SetPoints.m_Items)
        EXPECT_TRUE(point->IsChecked() && point->m_pEdit->isEnabled()) << point->m_Key.toStdString();

    // Both points of a channel read the same register, whichever reference is connected.
    Click(page.m_CaliRtdCH1);
    Click(page.m_CaliMVCH1);
    Click(page.m_CaliMVCH2);
    EXPECT_EQ(page.m_CaliRtdCH1.m_pEdit->text(), QStringLiteral("300.125"));
    EXPECT_EQ(page.m_CaliMVCH1.m_pEdit->text(), QStringLiteral("300.125"));
    // The edit shows six significant digits: 100.0625 lies exactly halfway and becomes 100.062.
    EXPECT_EQ(page.m_CaliMVCH2.m_pEdit->text(), QStringLiteral("100.062"));

    ResetLog();
    Only({&page.m_CaliMVCH2});
    page.m_pSave->click();
    // Each entry is function code, register and value: 31 writes the float, 91 stores it. Save
    // sends the text of the edit, so 100.062 is stored and not the 100.0625 that was measured.
    EXPECT_TRUE(WritesAre(L({"31 32=100.062", "91 0=0"}))) << Log();
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(cavelReg::CaliMVCH2), 100.062f);
    EXPECT_EQ(page.m_pStatus->text(), Text(4152));

    page.m_CaliRtdCH1.m_pEdit->setText(QStringLiteral("300.1"));
    page.m_CaliRtdCH2.m_pEdit->setText(QStringLiteral("299.9"));
    Only({&page.m_CaliRtdCH1, &page.m_CaliRtdCH2});
    ResetLog();
    page.m_pSave->click();
    // Every point is written and then stored before the next one starts, so a later failure can't
    // undo an earlier point.
    EXPECT_TRUE(WritesAre(L({"31 20=300.1", "91 0=0", "31 24=299.9", "91 0=0"})));
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(cavelReg::CaliRtdCH2), 299.9f);
    // All values saved here lie inside the limits, so no question may appear.
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(CavelCalibration, OutOfLimitsAsksAndUnfitValuesAreRefused)
{
    Open();
    Build();
    Only({&page.m_CaliRtdCH1});
    struct Case
    {
        const char* text;
        MbAnswer answer;
        std::vector<QString> writes;
        // 3183 asks about a value outside the limits, 3182 refuses text that is no number, and
        // 9103 refuses a number too large for a float, whose maximum is about 3.4e38.
        int box;  // the box shown (0: none)
    };
    const Case cases[] = {
        {"310", MbAnswer::No, {}, 3183},
        {"", MbAnswer::Yes, {}, 3182},
        {"abc", MbAnswer::Yes, {}, 3182},
        {"1e39", MbAnswer::Yes, {}, 9103},  // accepted out of limits, but no float holds it
        {"310", MbAnswer::Yes, L({"31 20=310", "91 0=0"}), 3183},
        {"300", MbAnswer::Yes, L({"31 20=300", "91 0=0"}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        page.m_CaliRtdCH1.m_pEdit->setText(QString::fromUtf8(c.text));
        // Boxes and log are emptied for each case, so the checks see only what this click caused.
        boxes.Clear();
        boxes.Answer(c.answer);
        ResetLog();
        page.m_pSave->click();
        EXPECT_TRUE(WritesAre(c.writes));
        if (c.box == 0) {
            EXPECT_EQ(boxes.Count(), 0u);
        } else {
            EXPECT_TRUE(BoxShown(Text(c.box))) << boxes.Last().text.toStdString();
        }
        // A case without writes must end with status 4156, whether the user declined or the value
        // was refused.
        EXPECT_EQ(page.m_pStatus->text(), Text(c.writes.empty() ? 4156 : 4152));
    }
}

TEST_F(CavelCalibration, ASilentDeviceEndsTheSaveAndKeepsEarlierPoints)
{
    auto& device = Open();
    Build();
    page.m_CaliRtdCH1.m_pEdit->setText(QStringLiteral("300.2"));
    page.m_CaliMVCH1.m_pEdit->setText(QStringLiteral("100.1"));
    page.m_CaliRtdCH2.m_pEdit->setText(QStringLiteral("300.3"));
    Only({&page.m_CaliRtdCH1, &page.m_CaliMVCH1, &page.m_CaliRtdCH2});
    device.SilenceAt(31, cavelReg::CaliMVCH1);
    page.m_pSave->click();
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(cavelReg::CaliRtdCH1), 300.2f);
    // The silenced write leaves the device's initial 100.0 in place, not the typed 100.1.
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(cavelReg::CaliMVCH1), 100.0f);
    // Save stops at the failed second point, so the third keeps its initial 300.1 although 300.3
    // was typed and ticked.
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(cavelReg::CaliRtdCH2), 300.1f);
    // The points stored before the failure are named after it.
    EXPECT_TRUE(page.m_pStatus->text().startsWith(Text(4153)));
    // Only the text before the placeholder is compared, because the point names are filled in at
    // %1.
    EXPECT_TRUE(page.m_pStatus->text().contains(Text(9586).section(QStringLiteral("%1"), 0, 0)));
    EXPECT_GT(boxes.Count(), 0u);  // the channel's own message

    // A measurement that gets no reply leaves the edit empty.
    device.SilenceAt(32, cavelReg::ReadingCH2);
    // The old text makes the check meaningful: an edit that was empty beforehand would prove
    // nothing.
    page.m_CaliRtdCH2.m_pEdit->setText(QStringLiteral("1"));
    Click(page.m_CaliRtdCH2);
    EXPECT_TRUE(page.m_CaliRtdCH2.m_pEdit->text().isEmpty());
}

TEST_F(CavelCalibration, ReadBacksShowStoredValuesAndSignedCounts)
{
    auto& device = Open();
    device.Memory().SetFloat(cavelReg::CaliMVCH1, 100.016f);
    device.Memory().SetI32(cavelReg::CountCH1AD1, 1234);
    // The count register holds the magnitude and a separate byte the sign: 1 makes 1234 read as
    // -1234, while 2 and 0 leave the count positive.
    device.Memory().SetU8(cavelReg::SignCH1AD1, 1);
    device.Memory().SetI32(cavelReg::CountCH1AD2, 1234);
    device.Memory().SetU8(cavelReg::SignCH1AD2, 2);
    device.Memory().SetI32(cavelReg::CountCH2AD1, 77);
    device.Memory().SetU8(cavelReg::SignCH2AD1, 0);
    Build();
    for (const CConfigObjProcess* value : page.m_Values.m_Items)
        EXPECT_FALSE(value->IsChecked()) << value->m_Key.toStdString();
    page.m_pValueToggle->click();
    page.PollTick();
    EXPECT_EQ(page.m_RefRtdCH1.m_pEdit->text(), QStringLiteral("300.10"));
    // Read-backs are rounded to two decimals, so 100.016 shows as 100.02.
    EXPECT_EQ(page.m_RefmVCH1.m_pEdit->text(), QStringLiteral("100.02"));
    EXPECT_EQ(page.m_CH1AD1.m_pEdit->text(), QStringLiteral("-1234"));
    EXPECT_EQ(page.m_CH1AD2.m_pEdit->text(), QStringLiteral("1234"));
    EXPECT_EQ(page.m_CH2AD1.m_pEdit->text(), QStringLiteral("77"));
    EXPECT_TRUE(page.m_CH1AD1.IsChecked());
    EXPECT_EQ(page.m_pValueToggle->text(), Text(3053));

    // A failed read unticks every value.
    device.SilenceAt(12, cavelReg::SignCH2AD2);
    // The silenced sign byte belongs to the last listed value, yet the values that were read
    // successfully before must lose their ticks too.
    page.PollTick();
    for (const CConfigObjProcess* value : page.m_Values.m_Items)
        EXPECT_FALSE(value->IsChecked()) << value->m_Key.toStdString();
}
