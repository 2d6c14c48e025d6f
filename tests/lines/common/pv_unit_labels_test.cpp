// A unit label says the unit of the value beside it: with the device's PV unit byte at ℉, the
// Brennik and Dorsalo input pages, their monitoring pages, the Wend monitor's two channels (each
// by its own byte) and the Cavel monitor's process values are labelled ℉, in both languages;
// cold junctions keep ℃ unless the page converts them. The range checks compare in ℃.
#include "lines/common/RegisterMonitorFixture.h"
#include "lines/common/RegisterPagesFixture.h"

#include "devsim/BrennikDevice.h"
#include "devsim/CavelDevice.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/WendDevice.h"
#include "lines/brennik/CfgBrennikInputInfoDlg.h"
#include "lines/brennik/MonitorBrennikDlg.h"
#include "lines/cavel/MonitorCavelDlg.h"
#include "lines/dorsalo/CfgDorsaloInputInfoDlg.h"
#include "lines/dorsalo/MonitorDorsaloDlg.h"
#include "lines/wend/MonitorWendDlg.h"
#include "platform/QuotedText.h"

namespace {

// One code point each, U+2109 and U+2103, not a degree sign followed by a letter, so equality and
// endsWith compare a single character.
const QString kF = QString(QChar(0x2109));
const QString kC = QString(QChar(0x2103));
// The code the tests write into a device's PV unit byte to make the pages show ℉. The Wend test
// also uses 35, which its page shows as K.
constexpr std::uint8_t kFahrenheitCode = 33;
// The releases differ in how requests are framed and committed, not in the checks.
const char* const kReleases[] = {"User", "Factory", "Test"};

// ---- Input pages ----

class PvUnitInputPages : public RegisterPagesTest
{
protected:
    void SetUp() override
    {
        RegisterPagesTest::SetUp();
        // The Chinese module is loaded from the directory of the test program, so its file has to
        // lie there. A failed assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(chinese.Load(QStringLiteral("Chinese"), QCoreApplication::applicationDirPath()));
    }
    // The page built and read in each language: its three value labels after the read.
    template <class Page, class Device>
    void LabelsFollowTheUnit(const char* model, unsigned pvUnit)
    {
        for (const bool inEnglish : {true, false}) {
            SCOPED_TRACE(inEnglish ? "English" : "Chinese");
            // The module is switched before the page is constructed and built, so that its texts
            // come from the language under test. Each pass also starts its own device and page,
            // and no label carries over.
            SetResourceModule(inEnglish ? &english : &chinese);
            UseModel(QString::fromLatin1(model));
            auto& device = Start<Device>();
            // The byte is set in the device only. The page learns of it through ReadAll, which is
            // why the label is still ℃ just before that call.
            device.Memory().SetU8(pvUnit, kFahrenheitCode);
            Page page;
            Build(page);
            EXPECT_EQ(page.m_TemUpper.UnitText(), kC);  // before the read: nothing known
            ASSERT_TRUE(page.ReadAll());
            EXPECT_EQ(Shown(page.m_PvUnit), kF);
            // The casts give the braced list one element type, which the range-for needs to deduce
            // it.
            for (CConfigObjProcess* item : {static_cast<CConfigObjProcess*>(&page.m_TemOffset),
                                            static_cast<CConfigObjProcess*>(&page.m_TemUpper),
                                            static_cast<CConfigObjProcess*>(&page.m_TemLower)}) {
                EXPECT_EQ(item->UnitText(), kF) << item->m_Key.toStdString();
                // The unit has to appear at the end of the tree row's text as well, not just in
                // what UnitText returns.
                EXPECT_TRUE(item->m_TreeItem->text(0).endsWith(kF)) << item->m_TreeItem->text(0).toStdString();
            }
            // Back to ℃ as the unit changes.
            page.m_PvUnit.m_Value = kC;
            // No read takes place here: showing another unit in the unit item is enough to relabel
            // the values.
            page.m_PvUnit.ShowValue();
            EXPECT_EQ(page.m_TemUpper.UnitText(), kC);
        }
        // The loop ends on Chinese, so English is put back; the Chinese module is a member and
        // ends with the fixture.
        SetResourceModule(&english);
    }

    LanguageModule chinese;
};

}  // namespace

// A failed ASSERT in the helper leaves only the helper, so Dorsalo is still tried when Brennik
// fails.
TEST_F(PvUnitInputPages, BrennikAndDorsaloLabelTheRangeAndOffsetInThePvUnit)
{
    LabelsFollowTheUnit<CfgBrennikInputInfoDlg, devsim::BrennikDevice>("Brennik-R ", devsim::brennik::PvUnit);
    LabelsFollowTheUnit<CfgDorsaloInputInfoDlg, devsim::DorsaloDevice>("Dorsalo-R ", devsim::dorsalo::PvUnit);
}

// A Pt100 (-200 to 850 ℃, minimum span 10 ℃) in ℉: -328 to 1562 ℉, span 18 ℉; in every release.
TEST_F(PvUnitInputPages, BrennikChecksTheRangeInDegreesCelsius)
{
    for (const char* release : kReleases) {
        SCOPED_TRACE(release);
        // The release is set before the device starts and the page is built, so the whole pass
        // runs under it.
        g_FrameInfo.Release = QString::fromLatin1(release);
        UseModel(QStringLiteral("Brennik-R "));
        auto& device = Start<devsim::BrennikDevice>();
        device.Memory().SetU8(devsim::brennik::PvUnit, kFahrenheitCode);
        CfgBrennikInputInfoDlg page;
        Build(page);
        ASSERT_TRUE(page.ReadAll());
        // The cases below are worked out for exactly this sensor. Pinning its unit, limits and
        // minimum span first makes another entry stop the test here instead of failing case by
        // case.
        const GraduationEntry& sensor = RegisterSensor();
        ASSERT_EQ(sensor.unit, kC);
        ASSERT_FLOAT_EQ(sensor.min, -200.0f);
        ASSERT_FLOAT_EQ(sensor.max, 850.0f);
        ASSERT_FLOAT_EQ(sensor.rangeMin, 10.0f);
        // The message is compared only for a refused range, so accepted cases leave it empty.
        struct Case
        {
            const char *upper, *lower;
            bool taken;
            QString message;
        };
        // The message names the minimum span in the sensor's own unit, 10.000 ℃, although the
        // limits were typed in ℉.
        const QString span = QuotedText(sensor.strDisplay) + Text(3420) + QStringLiteral("10.000") + QuotedText(sensor.unit);
        const QString upperOut = page.m_TemUpper.m_Caption + Text(3422) + QStringLiteral(",") + QuotedText(sensor.strDisplay);
        // 1500 and -300 ℉ are about 815.6 and -184.4 ℃, inside the sensor. 1562 and -328 ℉ are its
        // limits themselves, which are still accepted. A span converts by the factor 1.8 alone,
        // without the offset of 32: 17 ℉ is about 9.4 ℃ and too small. A reversed range gets its
        // own text 3553, not the span message.
        const Case cases[] = {
            {"1500", "-300", true, {}},
            {"1562", "-328", true, {}},
            {"118", "100", true, {}},       // 18 ℉: 10 ℃
            {"117", "100", false, span},    // 17 ℉
            {"1600", "0", false, upperOut}, // 871 ℃
            {"100", "200", false, Text(3553)},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.upper) + " " + c.lower);
            Type(page.m_TemUpper, QString::fromLatin1(c.upper));
            Type(page.m_TemLower, QString::fromLatin1(c.lower));
            // Boxes add up over the cases, so a refusal must raise the count; otherwise Last could
            // return the box of an earlier case.
            const std::size_t before = boxes.Count();
            EXPECT_EQ(page.ValidateAll(), c.taken);
            if (c.taken) {
                EXPECT_EQ(boxes.Count(), before);
            } else {
                ASSERT_GT(boxes.Count(), before);
                EXPECT_EQ(boxes.Last().text, c.message);
            }
        }
        // In ℃ the same 1500 is beyond the sensor.
        page.m_PvUnit.m_Value = kC;
        page.m_PvUnit.ShowValue();
        Type(page.m_TemUpper, QStringLiteral("1500"));
        // -100 lies above the sensor's -200 and leaves a wide span, so only the upper limit can
        // cause the refusal.
        Type(page.m_TemLower, QStringLiteral("-100"));
        EXPECT_FALSE(page.ValidateAll());
    }
}

// ---- Monitoring pages ----

using BrennikUnits = RegisterMonitorTest<MonitBrennikValueDlg, devsim::BrennikDevice>;
using DorsaloUnits = RegisterMonitorTest<MonitDorsaloValueDlg, devsim::DorsaloDevice>;
using WendUnits = RegisterMonitorTest<MonitWendValueDlg, devsim::WendDevice>;
using CavelUnits = RegisterMonitorTest<MonitCavelValueDlg, devsim::CavelDevice>;

TEST_F(BrennikUnits, ProcessValueAndRangeLimitsInThePvUnitColdJunctionInCelsius)
{
    for (const bool inEnglish : {true, false}) {
        SCOPED_TRACE(inEnglish ? "English" : "Chinese");
        UseLanguage(inEnglish);
        Open("Brennik-T ");
        device->Memory().SetU8(devsim::brennik::PvUnit, kFahrenheitCode);
        // The device's value is already in its PV unit: 212 is shown as 212.000 with the new
        // label. Converting it as well would change the number.
        device->Memory().SetFloat(148, 212.0f);
        EXPECT_EQ(page.m_PV.UnitText(), kC);
        Tick(page.m_PV, true);
        Poll();
        EXPECT_EQ(Shown(page.m_PV), "212.000");
        EXPECT_EQ(page.m_PV.UnitText(), kF);
        EXPECT_EQ(Unit(page.m_CaliTemUpper), kF);
        EXPECT_EQ(Unit(page.m_CaliTemLower), kF);
        // The same poll that moves the PV to ℉ leaves the cold junction in ℃ and the millivolts in
        // mV.
        EXPECT_EQ(page.m_CJC.UnitText(), kC);
        EXPECT_EQ(page.m_MV.UnitText(), "mV");
    }
}

// In every release.
TEST_F(BrennikUnits, RangeRecalibrationChecksInDegreesCelsius)
{
    for (const char* release : kReleases) {
        SCOPED_TRACE(release);
        g_FrameInfo.Release = QString::fromLatin1(release);
        Open("Brennik-R ");
        device->Memory().SetU8(devsim::brennik::PvUnit, kFahrenheitCode);
        Poll();
        ASSERT_EQ(Unit(page.m_CaliTemUpper), kF);
        GraduationEntry& sensor = ChooseSensor();
        struct Case
        {
            const char *upper, *lower;
            bool saved;
        };
        // The same limits as on the input page: 18 ℉ is just the 10 ℃ minimum span, 17 ℉ is below
        // it.
        const Case cases[] = {{"1500", "-300", true}, {"118", "100", true}, {"117", "100", false}};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.upper) + " " + c.lower);
            Type(page.m_CaliTemUpper, QString::fromLatin1(c.upper));
            Type(page.m_CaliTemLower, QString::fromLatin1(c.lower));
            const std::size_t before = boxes.Count();
            EXPECT_EQ(page.OnSave(), c.saved);
            if (c.saved) {
                EXPECT_EQ(boxes.Count(), before);
                // The conversion serves the check only. Register 58 receives the upper limit as
                // typed, 1500, not the 815.6 it amounts to in ℃.
                EXPECT_FLOAT_EQ(device->Memory().StoredFloat(58), QString::fromLatin1(c.upper).toFloat());
            } else {
                EXPECT_EQ(LastBox(), std::make_pair(MinRangeText(sensor, "10.000"), QStringLiteral("error")));
            }
        }
        // 1600 ℉ (871 ℃) is beyond the sensor: the question names the limits in ℉.
        boxes.Answer(MbAnswer::No);
        // Beyond the sensor's limits OnSave asks instead of refusing outright, and the answer No
        // makes it return false. The limits in the question are converted and have two decimals:
        // -200 x 1.8 + 32 = -328.00 and 850 x 1.8 + 32 = 1562.00.
        Type(page.m_CaliTemUpper, QStringLiteral("1600"));
        Type(page.m_CaliTemLower, QStringLiteral("0"));
        EXPECT_FALSE(page.OnSave());
        EXPECT_EQ(LastBox(), std::make_pair(Text(3183) + "-328.00-1562.00" + Text(3184), QStringLiteral("Info")));
    }
}

// Unlike the Brennik test this one ticks no value: the poll brings the unit all the same.
TEST_F(DorsaloUnits, ProcessValueAndRangeLimitsInThePvUnitColdJunctionInCelsius)
{
    for (const bool inEnglish : {true, false}) {
        SCOPED_TRACE(inEnglish ? "English" : "Chinese");
        UseLanguage(inEnglish);
        Open("Dorsalo-T ");
        device->Memory().SetU8(devsim::dorsalo::PvUnit, kFahrenheitCode);
        Poll();
        EXPECT_EQ(page.m_PV.UnitText(), kF);
        EXPECT_EQ(Unit(page.m_CaliTemUpper), kF);
        EXPECT_EQ(Unit(page.m_CaliTemLower), kF);
        EXPECT_EQ(page.m_CJC.UnitText(), kC);
    }
}

TEST_F(CavelUnits, ProcessValuesInThePvUnitColdJunctionsInCelsius)
{
    for (const bool inEnglish : {true, false}) {
        SCOPED_TRACE(inEnglish ? "English" : "Chinese");
        UseLanguage(inEnglish);
        Open("Cavel-2 ");
        // Cavel has one unit byte for both channels, so a single write relabels both process
        // values.
        device->Memory().SetU8(devsim::cavel::PvUnit, kFahrenheitCode);
        Poll();
        EXPECT_EQ(page.m_PVCH1.UnitText(), kF);
        EXPECT_EQ(page.m_PVCH2.UnitText(), kF);
        EXPECT_EQ(page.m_CJCCH1.UnitText(), kC);
        EXPECT_EQ(page.m_CJCCH2.UnitText(), kC);
    }
}

// Channel 1 in ℉, channel 2 in K: each channel by its own byte; channel 1's cold junction is
// converted, and labelled with the unit it was converted to.
TEST_F(WendUnits, EachChannelInItsOwnUnit)
{
    for (const bool inEnglish : {true, false}) {
        SCOPED_TRACE(inEnglish ? "English" : "Chinese");
        UseLanguage(inEnglish);
        Open("Wend-U ");
        devsim::RegisterMemory& m = device->Memory();
        // The two channels get different codes, so a page that used one byte for both would fail.
        m.SetU8(devsim::wend::PvUnit1, kFahrenheitCode);
        m.SetU8(devsim::wend::PvUnit2, 35);
        m.SetU8(devsim::wend::SensorLow1, 1);
        m.SetFloat(636, 0.0f);  // channel 1's cold junction, ℃
        Tick(page.m_CJCCH1, true);
        Poll();
        EXPECT_EQ(page.m_PVCH1.UnitText(), kF);
        EXPECT_EQ(Unit(page.m_UpperCH1), kF);
        EXPECT_EQ(Unit(page.m_LowerCH1), kF);
        // 0 ℃ becomes 0 x 1.8 + 32 = 32 ℉. Number and label are checked together, since a changed
        // label over an unconverted 0.000 would be wrong.
        EXPECT_EQ(Shown(page.m_CJCCH1), "32.000");
        EXPECT_EQ(page.m_CJCCH1.UnitText(), kF);
        EXPECT_EQ(page.m_PVCH2.UnitText(), "K");
        EXPECT_EQ(Unit(page.m_UpperCH2), "K");
        EXPECT_EQ(Unit(page.m_LowerCH2), "K");
        // Channel 2's cold junction stays in ℃ although its process value and limits are in K.
        EXPECT_EQ(page.m_CJCCH2.UnitText(), kC);
    }
}
