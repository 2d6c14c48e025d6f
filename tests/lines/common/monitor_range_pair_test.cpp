// The monitoring pages' range recalibration of the register lines (Brennik, Dorsalo, Nimbo, Wend)
// meets the input page's rule on the range the device holds after the save: a point saved
// alone is judged with the limit the device keeps, read from it, never with the partner's
// edit; a refusal writes nothing. Judged by the simulator's stored image.
#include "lines/common/RegisterMonitorFixture.h"

#include "devsim/BrennikDevice.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/NimboDevice.h"
#include "devsim/WendDevice.h"
#include "lines/brennik/MonitorBrennikDlg.h"
#include "lines/common/LineStrings.h"
#include "lines/dorsalo/MonitorDorsaloDlg.h"
#include "lines/nimbo/MonitorNimboDlg.h"
#include "lines/wend/MonitorWendDlg.h"

#include <functional>

namespace {

// The device holds 50..150 ℃ when each row starts; the sensor is a Pt100 (minimum span 10).
constexpr float kHeldUpper = 150.0f;
// Together with the 150 above this fixes the turning points of the rows: a lone upper limit passes
// from 50 + 10 = 60 upwards, a lone lower limit up to 150 - 10 = 140.
constexpr float kHeldLower = 50.0f;

// A refusal is told apart by its last message box. An inverted pair misses the span too, yet its
// row expects the order text, so the two refusals are not interchangeable.
enum class PairOutcome { Saved, Inverted, BelowSpan };

struct PairRow
{
    const char* name;
    bool upperTicked, lowerTicked;
    // Typed into both edits whatever the ticks are; the text of an unticked point is the bait that
    // must not influence the verdict.
    const char *upperText, *lowerText;
    PairOutcome outcome;
    // The stored limits after the save. A refused row repeats the held 150 and 50, and a lone
    // saved point changes only its own side.
    float upperAfter, lowerAfter;
};

// The partner's edit holds a text that would pass (or an empty one, once read as 0) where the
// device's own limit does not: only the device's limit may decide.
const PairRow kPairRows[] = {
    {"upper alone under the held lower", true, false, "45", "-100", PairOutcome::Inverted, kHeldUpper, kHeldLower},
    {"upper alone, the partner's edit empty", true, false, "45", "", PairOutcome::Inverted, kHeldUpper, kHeldLower},
    {"upper alone short of the span", true, false, "55", "-100", PairOutcome::BelowSpan, kHeldUpper, kHeldLower},
    {"upper alone just short of the span", true, false, "59.99", "", PairOutcome::BelowSpan, kHeldUpper, kHeldLower},
    {"upper alone at the span", true, false, "60", "", PairOutcome::Saved, 60.0f, kHeldLower},
    {"lower alone over the held upper", false, true, "1000", "155", PairOutcome::Inverted, kHeldUpper, kHeldLower},
    {"lower alone short of the span", false, true, "", "145", PairOutcome::BelowSpan, kHeldUpper, kHeldLower},
    {"lower alone at the span", false, true, "0", "140", PairOutcome::Saved, kHeldUpper, 140.0f},
    {"both below the held lower", true, true, "45", "20", PairOutcome::Saved, 45.0f, 20.0f},
    {"both inverted", true, true, "20", "45", PairOutcome::Inverted, kHeldUpper, kHeldLower},
    {"both short of the span", true, true, "29.5", "20", PairOutcome::BelowSpan, kHeldUpper, kHeldLower},
    {"both at the span", true, true, "-30", "-40", PairOutcome::Saved, -30.0f, -40.0f},
};

// What differs between the pages while the rows stay the same.
struct PairFamily
{
    const char* model;
    std::size_t sensorSlot;
    // Used to preset the limits, to read them back and to recognise the page's writes, so a wrong
    // address fails even the rows that expect a refusal.
    unsigned upperRegister, lowerRegister;
    // A finished text rather than a message number, because the Dorsalo page's wording is passed
    // as a literal.
    QString orderText;
    int noSensorText;
};

// Plays the same table on any page and device pair; the accessors handed to PlayRows pick the two
// points, so a page with two channels can be run once for each.
template <class Page, class Device>
class MonitorRangePair : public RegisterMonitorTest<Page, Device>
{
protected:
    using Base = RegisterMonitorTest<Page, Device>;

    // Needed before each save: a saved row leaves its own limits behind, and with 60 still held as
    // upper the next row would be judged against the wrong partner. Clearing the log last leaves
    // only the traffic of the save to be checked.
    void HoldRange(const PairFamily& family)
    {
        this->device->Memory().SetFloat(family.upperRegister, kHeldUpper);
        this->device->Memory().SetFloat(family.lowerRegister, kHeldLower);
        this->ClearLive(this->device->Live());
    }
    void ExpectHeld(const PairFamily& family, float upper, float lower)
    {
        EXPECT_EQ(this->device->Memory().StoredFloat(family.upperRegister), upper);
        EXPECT_EQ(this->device->Memory().StoredFloat(family.lowerRegister), lower);
    }
    void Fill(CRangeLimitPoint& upper, CRangeLimitPoint& lower, bool upperTicked, bool lowerTicked,
              const char* upperText, const char* lowerText)
    {
        Base::Tick(upper, upperTicked);
        Base::Tick(lower, lowerTicked);
        Base::Type(upper, QString::fromUtf8(upperText));
        Base::Type(lower, QString::fromUtf8(lowerText));
        // What an unticked point last held, as the old check took it.
        upper.m_Value = QString::fromUtf8(upperText);
        lower.m_Value = QString::fromUtf8(lowerText);
    }

    // Every row, the start before any upload and a failing read of the partner, on one pair.
    void PlayRows(const PairFamily& family, const std::function<CRangeLimitPoint&(Page&)>& upperOf,
                  const std::function<CRangeLimitPoint&(Page&)>& lowerOf)
    {
        // The accessors run once, after the page is opened, so what they untick on the way stays
        // unticked for all the rows.
        this->Open(family.model);
        CRangeLimitPoint& upper = upperOf(this->page);
        CRangeLimitPoint& lower = lowerOf(this->page);

        // Right after a start, no sensor known: refused, nothing sent.
        HoldRange(family);
        // 60 over the held 50 meets the span and is saved once a sensor is chosen, so only the
        // missing sensor can cause this refusal.
        Fill(upper, lower, true, false, "60", "");
        EXPECT_FALSE(this->page.OnSave());
        EXPECT_EQ(this->LastBox(), std::make_pair(Base::Text(family.noSensorText), QStringLiteral("Info")));
        EXPECT_TRUE(this->device->Live().Accesses().empty());

        // A reference into the global selection: the assignment below gives the page its sensor
        // without opening it again.
        GraduationEntry& sensor = g_Selection.version.selectedSensor[family.sensorSlot];
        sensor = Base::ChooseSensor();
        // Captions are compared exactly: "error" for a bad range here, "Error" for an unread
        // partner further down.
        const std::pair<QString, QString> inverted{family.orderText, QStringLiteral("error")};
        const std::pair<QString, QString> span{this->MinRangeText(sensor, "10.000"), QStringLiteral("error")};
        for (const PairRow& row : kPairRows) {
            SCOPED_TRACE(row.name);
            HoldRange(family);
            Fill(upper, lower, row.upperTicked, row.lowerTicked, row.upperText, row.lowerText);
            this->boxes.Clear();
            const bool saved = this->page.OnSave();
            EXPECT_EQ(saved, row.outcome == PairOutcome::Saved);
            ExpectHeld(family, row.upperAfter, row.lowerAfter);
            const std::vector<unsigned> writes = this->device->Live().WriteAddresses(31);
            if (row.outcome == PairOutcome::Saved) {
                EXPECT_TRUE(this->boxes.Boxes().empty());
                // An unticked partner is read for the check but must not be written back. With
                // Brennik's registers a lone upper expects 58 alone, and both ticked expect 58 and
                // 62.
                std::vector<unsigned> expected;
                if (row.upperTicked)
                    expected.push_back(family.upperRegister);
                if (row.lowerTicked)
                    expected.push_back(family.lowerRegister);
                EXPECT_TRUE(this->WritesAre(writes, expected, 31)) << "only the ticked points are written";
            } else {
                // Matters most with both points ticked: for 20 over 45 the upper limit must not be
                // sent before the pair is refused.
                EXPECT_TRUE(this->device->Live().WriteAddresses().empty());
                // Asserted, not expected, since the last box is looked at next; a failure here
                // ends the remaining rows as well.
                ASSERT_FALSE(this->boxes.Boxes().empty());
                // Against the held 50, an upper of 45 gives -5 and counts as inverted, while 59.99
                // gives 9.99 and falls short of the span.
                EXPECT_EQ(this->LastBox(), row.outcome == PairOutcome::Inverted ? inverted : span);
            }
        }

        // The partner cannot be read: refused with the reason, in both languages; nothing written.
        for (const bool inEnglish : {true, false}) {
            SCOPED_TRACE(inEnglish ? "English" : "Chinese");
            this->UseLanguage(inEnglish);
            HoldRange(family);
            // The input of a row that is saved, so the failed read alone decides. A page falling
            // back on the empty edit as 0 would see a span of 60 and save.
            Fill(upper, lower, true, false, "60", "");
            // Only the upper point is ticked, so the lower register is the partner the page has to
            // read.
            this->device->SilenceAt(32, family.lowerRegister);
            this->boxes.Clear();
            EXPECT_FALSE(this->page.OnSave());
            // Lifted before the next pass, which needs a device that answers.
            this->device->ClearSilence();
            EXPECT_EQ(this->LastBox(), std::make_pair(Base::Text(kMsgRangePartnerUnread), QStringLiteral("Error")));
            EXPECT_TRUE(this->device->Live().WriteAddresses().empty());
            ExpectHeld(family, kHeldUpper, kHeldLower);
        }
        // The Wend test looks up its order text again before its second run, and that text has to
        // match the language the rows are played in.
        this->UseLanguage(true);
    }
};

using BrennikRangePair = MonitorRangePair<MonitBrennikValueDlg, devsim::BrennikDevice>;
using DorsaloRangePair = MonitorRangePair<MonitDorsaloValueDlg, devsim::DorsaloDevice>;
using NimboRangePair = MonitorRangePair<MonitNimboValueDlg, devsim::NimboDevice>;
using WendRangePair = MonitorRangePair<MonitWendValueDlg, devsim::WendDevice>;

}  // namespace

TEST_F(BrennikRangePair, ALonePointMeetsTheLimitTheDeviceHolds)
{
    PlayRows({"Brennik-R ", 2, 58, 62, Text(3553), 3702},
             [](MonitBrennikValueDlg& p) -> CRangeLimitPoint& { return p.m_CaliTemUpper; },
             [](MonitBrennikValueDlg& p) -> CRangeLimitPoint& { return p.m_CaliTemLower; });
}

TEST_F(DorsaloRangePair, ALonePointMeetsTheLimitTheDeviceHolds)
{
    PlayRows({"Dorsalo-R ", 2, 28, 32,
              QStringLiteral("Input upper limit of range shall not be less than input lower limit of range!"), 3702},
             [](MonitDorsaloValueDlg& p) -> CRangeLimitPoint& { return p.m_CaliTemUpper; },
             [](MonitDorsaloValueDlg& p) -> CRangeLimitPoint& { return p.m_CaliTemLower; });
}

TEST_F(NimboRangePair, ALonePointMeetsTheLimitTheDeviceHolds)
{
    // Sensor slot and messages are the same as Brennik's; the registers, the model and the page
    // differ.
    PlayRows({"Nimbo-R ", 2, 76, 80, Text(3553), 3702},
             [](MonitNimboValueDlg& p) -> CRangeLimitPoint& { return p.m_CaliTemUpper; },
             [](MonitNimboValueDlg& p) -> CRangeLimitPoint& { return p.m_CaliTemLower; });
}

TEST_F(WendRangePair, ALonePointMeetsTheLimitTheDeviceHoldsOnEachChannel)
{
    // Channel 1 with channel 2 left alone, then channel 2 with channel 1 left alone.
    PlayRows({"Wend-U ", 4, 48, 52, Text(3553), 3414},
             [](MonitWendValueDlg& p) -> CRangeLimitPoint& {
                 // One save covers the whole page, so a tick left on the other channel could add
                 // its own writes or box to a row's result.
                 Tick(p.m_UpperCH2, false);
                 Tick(p.m_LowerCH2, false);
                 return p.m_UpperCH1;
             },
             [](MonitWendValueDlg& p) -> CRangeLimitPoint& { return p.m_LowerCH1; });
    // The same sensor slot and messages serve both channels; only the registers move, from 48 and
    // 52 to 72 and 76.
    PlayRows({"Wend-U ", 4, 72, 76, Text(3553), 3414},
             [](MonitWendValueDlg& p) -> CRangeLimitPoint& {
                 // The first run's last fill ticked channel 1's upper point, so it is unticked
                 // here without relying on the page being opened again.
                 Tick(p.m_UpperCH1, false);
                 Tick(p.m_LowerCH1, false);
                 return p.m_UpperCH2;
             },
             [](MonitWendValueDlg& p) -> CRangeLimitPoint& { return p.m_LowerCH2; });
}
