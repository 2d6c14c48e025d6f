// The Lumbo calibration page against the simulated splitter: the points each layout offers,
// the range each point works in, what is driven and stored, the read-backs and the fixed output.
#include "lines/common/RegularPagesFixture.h"

#include "devsim/LumboDevice.h"
#include "framework/PageOperation.h"
#include "lines/lumbo/SetLumboCalibrateDlg.h"

#include <QComboBox>
#include <QPushButton>
#include <tuple>

using devsim::LumboDevice;

namespace {

// Open starts a device, builds the page and empties the log. A test that has to script the device
// before the page exists calls Start and Build itself.
class LumboCalibration : public RegularPagesTest
{
protected:
    // The limits go in before any page is built. The output limits lie 0.5 either side of the
    // nominal 20 mA, 4 mA, 10 V and 1 V; both input ranges share 60000 to 65535. The cases below
    // depend on these edges: 21 mA must ask, while 0.5 V and an input of 65535 lie exactly on a
    // limit.
    void SetUp() override
    {
        RegularPagesTest::SetUp();
        UseModel(QStringLiteral("Lumbo-4 "));
        LumboFeatureRecord& f = g_Selection.version.SLumbo;
        f.CaliLimitInput20mAMin = f.CaliLimitInput10VMin = 60000;
        f.CaliLimitInput20mAMax = f.CaliLimitInput10VMax = 65535;
        f.CaliLimitOutput20mAMin = 19.5;
        f.CaliLimitOutput20mAMax = 20.5;
        f.CaliLimitOutput4mAMin = 3.5;
        f.CaliLimitOutput4mAMax = 4.5;
        f.CaliLimitOutput10VMin = 9.5;
        f.CaliLimitOutput10VMax = 10.5;
        f.CaliLimitOutput1VMin = 0.5;
        f.CaliLimitOutput1VMax = 1.5;
    }
    void TearDown() override
    {
        // The page is a member and outlives TearDown, so its window is taken down here, before the
        // base fixture ends.
        page.DestroyPage();
        RegularPagesTest::TearDown();
    }
    SimulatedDevice<LumboDevice>& Open()
    {
        auto& d = Start<LumboDevice>();
        Build();
        // Traffic caused by starting and building is dropped, so a test sees what its own clicks
        // send.
        ResetLog();
        return d;
    }
    void Build()
    {
        // A failed ASSERT returns from Build alone; the calling test runs on with a page that was
        // not created.
        ASSERT_TRUE(page.Create(nullptr));
        page.show();
    }
    static QString ButtonText(const CSetObjProcess& p) { return qobject_cast<QPushButton*>(p.m_pButton)->text(); }
    static QString Unit(const CSetObjProcess& p) { return qobject_cast<QLabel*>(p.m_pUnit)->text(); }
    static void Click(const CSetObjProcess& p) { qobject_cast<QPushButton*>(p.m_pButton)->click(); }
    // Save works on the ticked points, and a new page has them all ticked with nothing typed.
    // Unticking everything first keeps the other points out of the Save under test.
    void Only(std::initializer_list<CSetObjProcess*> points)
    {
        page.SelectSetPoints(page.m_pSetPoints, false);
        for (CSetObjProcess* p : points) {
            p->m_pSelectBox->setChecked(true);
            p->EnableItemControls(true);
        }
    }
    // Writes with command 1, as (address, value).
    std::vector<std::pair<unsigned, int>> Stores(const LumboDevice&) const
    {
        std::vector<std::pair<unsigned, int>> stores;
        // Drives go out with other commands, such as 6 to 9 for the channels, and are skipped, so
        // a click on a point does not count as a store. The high byte comes first: 78 and 32 give
        // 78 * 256 + 32 = 20000.
        for (const devsim::RegularAccess& a : SentWrites())
            if (a.command == 1)
                stores.emplace_back(a.address, a.data0 * 256 + a.data1);
        return stores;
    }

    // One object serves repeated Build and DestroyPage calls, so state held outside the widgets
    // lasts from one window to the next; the toggle test relies on this.
    SetLumboCalibrateDlg page;
};

}  // namespace

TEST_F(LumboCalibration, EachLayoutOffersItsChannels)
{
    struct Case
    {
        const char* layout;
        std::size_t points, values;
    };
    // There is one input point plus two per output, and one input value plus one per output: four
    // outputs give 1 + 8 = 9 points and 1 + 4 = 5 values. The layout text is matched by case, so
    // "1in4out" gets a single output.
    for (const Case& c : {Case{"1In2Out", 5, 3}, Case{"1In3Out", 7, 4}, Case{"1In4Out", 9, 5}, Case{"", 3, 2},
                          Case{"1in4out", 3, 2}}) {
        SCOPED_TRACE(c.layout);
        g_Selection.version.SLumbo.numOfCH = QString::fromLatin1(c.layout);
        Build();
        ASSERT_EQ(page.m_SetPoints.m_Items.size(), c.points);
        ASSERT_EQ(page.m_Values.m_Items.size(), c.values);
        // The 4 mA point of the highest channel ends the list: with 9 points, (9 - 1) / 2 = 4.
        EXPECT_EQ(page.m_SetPoints.m_Items.back()->m_Key,
                  QStringLiteral("CalibOutput4mACH%1").arg((c.points - 1) / 2));
        for (const CSetObjProcess* p : page.m_SetPoints.m_Items) {
            EXPECT_TRUE(p->IsChecked() && p->m_pEdit->isEnabled()) << p->m_Key.toStdString();
            EXPECT_EQ(Unit(*p), QStringLiteral("mA"));
        }
        // Read-backs start the other way round from the points: unticked, with their edits
        // disabled.
        for (const CConfigObjProcess* v : page.m_Values.m_Items)
            EXPECT_FALSE(v->IsChecked() || v->m_pEdit->isEnabled()) << v->m_Key.toStdString();
        // Range boxes beyond the layout's outputs stay null, so code going through m_pRange has to
        // check each pointer. With "1In2Out", entries 2 and 3 are null.
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(page.m_pRange[n] != nullptr, std::size_t(n) < (c.points - 1) / 2) << n;
        EXPECT_EQ(page.m_pPercent->text(), QStringLiteral("100"));
        EXPECT_EQ(page.m_pCurrent->text(), QStringLiteral("20.000"));
        // The layout takes effect when the page is created, so the window has to go before the
        // next case sets another one.
        page.DestroyPage();
    }
}

// A click drives the channel and a later Save stores the typed reading at the same address, so
// each case checks one address twice.
TEST_F(LumboCalibration, OutputPointsDriveTheirChannelAndStoreTheReadingInThousandths)
{
    struct Case
    {
        int channel;  // 0 to 3
        bool high;
        int range;
        const char* button;
        int command;
        unsigned address;
        int code;
        const char* typed;
        int stored;
    };
    // Readings are cut to thousandths, not rounded: 9.9999 is stored as 9999 and 20.0009 as 20000.
    // The command is 6 plus the channel, but addresses do not step evenly: 1 V is 322 on CH3 and
    // 336 on CH4, 14 apart, while 10 V goes from 308 on CH1 to 338 on CH4, 30 over three channels.
    const Case cases[] = {
        {0, true, 0, "CH1:20mA", 6, 304, 11142, "20.0009", 20000},
        {1, false, 0, "CH2:4mA", 7, 310, 3640, "4.020", 4020},  // a double would give 4019
        {2, false, 1, "CH3:1V", 8, 322, 2028, "1.001", 1001},
        {3, true, 1, "CH4:10V", 9, 338, 11132, "9.9999", 9999},
        {3, false, 1, "CH4:1V", 9, 336, 2028, "0.5", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto& d = Open();
        CSetObjProcess* points[4][2] = {{&page.m_CalibOutput4mACH1, &page.m_CalibOutput20mACH1},
                                        {&page.m_CalibOutput4mACH2, &page.m_CalibOutput20mACH2},
                                        {&page.m_CalibOutput4mACH3, &page.m_CalibOutput20mACH3},
                                        {&page.m_CalibOutput4mACH4, &page.m_CalibOutput20mACH4}};
        // The same object serves both ranges: the point named 4mA becomes the 1 V point, and the
        // one named 20mA the 10 V point, once the range box is on index 1.
        CSetObjProcess& p = *points[c.channel][c.high ? 1 : 0];
        page.m_pRange[c.channel]->setCurrentIndex(c.range);
        EXPECT_EQ(ButtonText(p), QString::fromLatin1(c.button));
        EXPECT_EQ(Unit(p), QString::fromLatin1(c.range == 0 ? "mA" : "V"));
        // The click has to clear this text; otherwise a reading taken before the new drive could
        // be saved for it.
        p.m_pEdit->setText(QStringLiteral("old"));
        Click(p);
        ASSERT_TRUE(d.OutputDrive());
        EXPECT_EQ(std::make_tuple(int(d.OutputDrive()->command), d.OutputDrive()->address, d.OutputDrive()->value),
                  std::make_tuple(c.command, c.address, c.code));
        EXPECT_TRUE(p.m_pEdit->text().isEmpty());
        // Before Save the address holds the nominal value in thousandths: 20000 for 20 mA, 1000
        // for 1 V.
        EXPECT_EQ(d.Memory().U16(c.address), c.high ? (c.range == 0 ? 20000 : 10000) : (c.range == 0 ? 4000 : 1000));
        p.m_pEdit->setText(QString::fromLatin1(c.typed));
        Only({&p});
        page.m_pSave->click();
        EXPECT_EQ(Stores(d), (std::vector<std::pair<unsigned, int>>{{c.address, c.stored}}));
        EXPECT_EQ(page.m_pStatus->text(), Text(4152));
        EXPECT_TRUE(boxes.Count() == 0);
        page.DestroyPage();
    }
}

TEST_F(LumboCalibration, TheUnitLabelDecidesTheRange)
{
    auto& d = Open();
    // Only the exact text "mA" is the current range.
    qobject_cast<QLabel*>(page.m_CalibOutput20mACH1.m_pUnit)->setText(QStringLiteral("ma"));
    // The range box still stands on current, yet the click drives the 10 V point, 308 with code
    // 11132, instead of 304 with 11142. Changing how the label is written therefore changes what
    // is driven.
    Click(page.m_CalibOutput20mACH1);
    ASSERT_TRUE(d.OutputDrive());
    EXPECT_EQ(d.OutputDrive()->address, 308u);
    EXPECT_EQ(d.OutputDrive()->value, 11132);
    // A range switch sends nothing and keeps the edits.
    page.m_CalibOutput4mACH2.m_pEdit->setText(QStringLiteral("4.1"));
    d.Live().ClearAccesses();
    page.m_pRange[1]->setCurrentIndex(1);
    EXPECT_TRUE(d.Live().Accesses().empty());
    EXPECT_EQ(page.m_CalibOutput4mACH2.m_pEdit->text(), QStringLiteral("4.1"));
}

// The input range picks the register, 284 for current and 288 for voltage, for both sampling and
// storing.
TEST_F(LumboCalibration, TheInputSampleComesFromTheRangesRegisterAndIsStoredAsTyped)
{
    auto& d = Start<LumboDevice>();
    d.ScriptSamples(5, 284, {63123});
    d.ScriptSamples(5, 288, {64001});
    Build();
    Click(page.m_CalibInput20mA);
    EXPECT_EQ(page.m_CalibInput20mA.m_pEdit->text(), QStringLiteral("63123"));
    page.m_pRangeInput->setCurrentIndex(1);
    EXPECT_EQ(ButtonText(page.m_CalibInput20mA), QStringLiteral("10V"));
    EXPECT_EQ(Unit(page.m_CalibInput20mA), QStringLiteral("V"));
    Click(page.m_CalibInput20mA);
    EXPECT_EQ(page.m_CalibInput20mA.m_pEdit->text(), QStringLiteral("64001"));
    EXPECT_EQ(d.Memory().U16(288), 64000);  // sampling is not storing

    Only({&page.m_CalibInput20mA});
    // Input values are stored unscaled, with the fraction cut off: 62345.9 becomes 62345. Output
    // readings are multiplied by 1000 instead.
    page.m_CalibInput20mA.m_pEdit->setText(QStringLiteral("62345.9"));
    ResetLog();
    page.m_pSave->click();
    EXPECT_EQ(Stores(d), (std::vector<std::pair<unsigned, int>>{{288, 62345}}));

    // A silent device leaves the edit empty.
    d.Live().Silence(288);
    // The edit still holds 62345.9 at this point, so the empty text afterwards shows that a failed
    // sample also removes the old value.
    Click(page.m_CalibInput20mA);
    EXPECT_TRUE(page.m_CalibInput20mA.m_pEdit->text().isEmpty());
    EXPECT_FALSE(boxes.Count() == 0);
}

TEST_F(LumboCalibration, LimitsAskAndUnfitValuesAreNeverSent)
{
    auto& d = Open();
    struct Case
    {
        CSetObjProcess* point;
        const char* typed;
        MbAnswer answer;
        std::vector<std::pair<unsigned, int>> stored;
    };
    // A Yes overrides the limits but not the format: empty text and "abc" are refused anyway.
    // 65.536 would become 65536, one above the 16-bit maximum, and -0.001 would become -1.
    const Case cases[] = {
        {&page.m_CalibOutput20mACH1, "", MbAnswer::Yes, {}},
        {&page.m_CalibOutput20mACH1, "abc", MbAnswer::Yes, {}},
        {&page.m_CalibOutput20mACH1, "21", MbAnswer::No, {}},
        {&page.m_CalibOutput20mACH1, "21", MbAnswer::Yes, {{304, 21000}}},
        // Out of limits, accepted, but its register form leaves 16 bits: refused.
        {&page.m_CalibOutput20mACH1, "65.536", MbAnswer::Yes, {}},
        {&page.m_CalibOutput4mACH1, "-0.001", MbAnswer::Yes, {}},
        {&page.m_CalibInput20mA, "65536", MbAnswer::Yes, {}},
        {&page.m_CalibInput20mA, "65535", MbAnswer::Yes, {{284, 65535}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.point->m_Key.toStdString()) + " " + c.typed);
        Only({c.point});
        c.point->m_pEdit->setText(QString::fromLatin1(c.typed));
        // Device and page are shared by the cases, so the log is emptied each time to keep an
        // earlier store out of the comparison.
        ResetLog();
        boxes.Clear();
        boxes.Answer(c.answer);
        page.m_pSave->click();
        EXPECT_EQ(Stores(d), c.stored);
        // The status line tells the outcomes apart: 4152 after a store, 4156 when nothing was
        // stored, whether the user said No or the value did not fit.
        EXPECT_EQ(page.m_pStatus->text(), Text(c.stored.empty() ? 4156 : 4152));
        if (c.stored.empty()) {
            EXPECT_FALSE(boxes.Count() == 0);
        }
    }
}

TEST_F(LumboCalibration, ReadBacksFollowTheTypeBits)
{
    auto& d = Open();
    // The high byte is stored first, so 0x0102 puts 1 in byte 280 and 2 in byte 281. That 2 marks
    // output 2 and leaves output 1 in mA.
    d.Memory().SetU16(280, 0x0102);  // input voltage; byte 281: output 2 voltage
    d.Memory().SetU16(354, 4321);
    d.Memory().SetU16(356, 12345);
    d.Memory().SetU16(362, 9999);
    page.SelectValues(page.m_pValues, true);
    // Labelled by unit, in either language, read or not.
    EXPECT_EQ(page.m_GetValueOutputCH2.m_pUnit->text(), QStringLiteral("mA"));
    page.PollTick();
    EXPECT_EQ(page.m_GetValueInput.m_pEdit->text(), QStringLiteral("4.321"));
    EXPECT_EQ(page.m_GetValueInput.m_pUnit->text(), QStringLiteral("V"));
    EXPECT_EQ(page.m_GetValueOutputCH1.m_pEdit->text(), QStringLiteral("12.345"));
    EXPECT_EQ(page.m_GetValueOutputCH1.m_pUnit->text(), QStringLiteral("mA"));
    EXPECT_EQ(page.m_GetValueOutputCH2.m_pEdit->text(), QStringLiteral("9.999"));
    EXPECT_EQ(page.m_GetValueOutputCH2.m_pUnit->text(), QStringLiteral("V"));
    EXPECT_TRUE(page.m_GetValueOutputCH4.IsChecked());

    // A tick inside an operation is skipped and keeps the boxes.
    d.Live().ClearAccesses();
    {
        // The operation lasts as long as this object, so the block's end lets the later PollTick
        // calls work again.
        const PageOperation running;
        page.OnTimer(TIMER_PAGE_POLL);
    }
    EXPECT_TRUE(d.Live().Accesses().empty());
    EXPECT_TRUE(page.m_GetValueInput.IsChecked());

    // A failed read unticks every value and polling stops.
    d.Live().Silence(281);
    // Silence on the type byte alone is enough to untick every value, since without it the units
    // cannot be told. With nothing ticked, the next tick sends nothing.
    page.PollTick();
    for (const CConfigObjProcess* v : page.m_Values.m_Items)
        EXPECT_FALSE(v->IsChecked()) << v->m_Key.toStdString();
    d.Live().ClearAccesses();
    page.PollTick();
    EXPECT_TRUE(d.Live().Accesses().empty());
}

TEST_F(LumboCalibration, FixedOutputFollowsTheSliderAndSendsWhatWasTyped)
{
    auto& d = Open();
    // The slider counts thousandths of a mA, and 4 to 20 mA is 0 to 100 percent. Position 22000
    // gives (22000 - 4000) / 160 = 112.5, shown as 112; 3000 gives -6.25, shown as -6.
    for (const auto& [position, percent, current] : {std::make_tuple(3000, "-6", "3.000"),
                                                      std::make_tuple(22000, "112", "22.000"),
                                                      std::make_tuple(4000, "0", "4.000")}) {
        page.m_pSlider->setValue(position);
        EXPECT_EQ(page.m_pPercent->text(), QString::fromLatin1(percent));
        EXPECT_EQ(page.m_pCurrent->text(), QString::fromLatin1(current));
    }
    // The slider still stands at 4000 here. Sending 21500 shows that the edit's text is what
    // counts, and that a repaint does not put the slider's value back over it.
    page.m_pCurrent->setText(QStringLiteral("21.5"));
    page.repaint();
    page.m_pOutput->click();
    ASSERT_TRUE(d.OutputDrive());
    EXPECT_EQ(std::make_tuple(int(d.OutputDrive()->command), d.OutputDrive()->address, d.OutputDrive()->value),
              std::make_tuple(14, 352u, 21500));
    page.m_pExit->click();
    EXPECT_FALSE(d.OutputDrive());

    // Numbers that do not fit 16 bits after scaling, 65536 and -1000, get message 9260; text that
    // is no number gets 3182. Either way nothing is written.
    for (const auto& [typed, message] : {std::make_pair("65.536", 9260), std::make_pair("-1", 9260),
                                         std::make_pair("abc", 3182), std::make_pair("", 3182)}) {
        SCOPED_TRACE(typed);
        boxes.Clear();
        ResetLog();
        page.m_pCurrent->setText(QString::fromLatin1(typed));
        page.m_pOutput->click();
        EXPECT_TRUE(d.Writes().empty());
        EXPECT_EQ(boxes.Last().text, Text(message));
    }
}

TEST_F(LumboCalibration, TogglesAndButtonsInsideAnOperation)
{
    auto& d = Open();
    page.m_pSetPointToggle->click();
    EXPECT_FALSE(page.m_CalibInput20mA.IsChecked());
    EXPECT_FALSE(page.m_CalibInput20mA.m_pEdit->isEnabled());
    EXPECT_EQ(page.m_pSetPointToggle->text(), Text(3054));
    // A rebuilt page shows its points ticked again, but the toggle's flag belongs to the page
    // object and survives.
    page.DestroyPage();
    Build();
    EXPECT_TRUE(page.m_CalibInput20mA.IsChecked());
    EXPECT_EQ(page.m_pSetPointToggle->text(), Text(3053));
    page.m_pSetPointToggle->click();  // the flag stayed "none selected": ticks all again
    EXPECT_TRUE(page.m_CalibInput20mA.IsChecked());
    EXPECT_EQ(page.m_pSetPointToggle->text(), Text(3053));

    // The button refuses with a box here, although calling SelectValues directly, as the read-back
    // test does, ticks the values while the points are ticked too. The check lies in the button's
    // path, not in SelectValues.
    page.m_pValueSelectAll->click();
    EXPECT_EQ(LastBox(), std::make_pair(Text(4401), QStringLiteral("error")));
    EXPECT_FALSE(page.m_GetValueInput.IsChecked());

    d.Live().ClearAccesses();
    {
        // Each of the five clicks has to do nothing while an operation runs, Exit included, so
        // that no request gets in among those of the running one.
        const PageOperation running;
        Click(page.m_CalibOutput20mACH1);
        Click(page.m_CalibInput20mA);
        page.m_pSave->click();
        page.m_pOutput->click();
        page.m_pExit->click();
    }
    EXPECT_TRUE(d.Live().Accesses().empty());
}
