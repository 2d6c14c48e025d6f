// The Hesk calibration page against the simulated isolator: the points each pair of types
// offers, the two samples of an input point, the drives and factors of the output points and
// the exit command that ends every Save.
#include "lines/common/RegularPagesFixture.h"

#include "devsim/HeskDevice.h"
#include "framework/PageOperation.h"
#include "framework/PageLayout.h"
#include "lines/hesk/DebugHeskDlg.h"
#include "lines/hesk/SetHeskCalibrateDlg.h"
#include "platform/Sleep.h"

#include <QPushButton>
#include <tuple>

using devsim::HeskDevice;

namespace {

using LoggedAccess = std::tuple<int, unsigned, int>;  // command, address, value

// Runs one calibration page against a simulated device. The page chooses its points when it is
// created, so the types have to be set before Build, and a test that changes them destroys the
// page and builds it again. The usual sequence is Open, then Only to tick points, then a click on
// Save, then Writes to see what was sent.
class HeskCalibration : public RegularPagesTest
{
protected:
    void SetUp() override
    {
        RegularPagesTest::SetUp();
        // Removes the waits between the device commands. The scale is global, so TearDown sets it
        // back to 1 for the tests that follow.
        SetSleepScale(0);
        UseModel(QStringLiteral("Hesk"));
        HeskFeatureRecord& f = g_Selection.version.SHesk;
        // The input points accept any 16-bit sample, so no limit question interrupts those tests.
        // The output points accept 0.1 to either side of their nominal value: 5 typed for the 4 mA
        // point is outside 3.9 to 4.1 and raises a question.
        f.CaliLimit4mAInMin = f.CaliLimit20mAInMin = f.CaliLimit1VInMin = f.CaliLimit10VInMin = 0;
        f.CaliLimit4mAInMax = f.CaliLimit20mAInMax = f.CaliLimit1VInMax = f.CaliLimit10VInMax = 65535;
        f.CaliLimit4mAOutMin = 3.9;
        f.CaliLimit4mAOutMax = 4.1;
        f.CaliLimit20mAOutMin = 19.9;
        f.CaliLimit20mAOutMax = 20.1;
        f.CaliLimit1VOutMin = 0.9;
        f.CaliLimit1VOutMax = 1.1;
        f.CaliLimit10VOutMin = 9.9;
        f.CaliLimit10VOutMax = 10.1;
    }
    void TearDown() override
    {
        // The page goes before the base class takes down what the page was using.
        page.DestroyPage();
        SetSleepScale(1);
        RegularPagesTest::TearDown();
    }
    void Types(const char* in, const char* out)
    {
        g_Selection.version.SHesk.inputType = QString::fromLatin1(in);
        g_Selection.version.SHesk.outputType = QString::fromLatin1(out);
    }
    // Sets the types, starts the device, builds the page and then clears both logs, so a test
    // counts only what its own clicks send. A test that must script samples before the page exists
    // does these steps by itself.
    SimulatedDevice<HeskDevice>& Open(const char* in, const char* out)
    {
        Types(in, out);
        auto& d = Start<HeskDevice>();
        Build();
        ResetLog();
        d.Live().ClearAccesses();
        return d;
    }
    void Build()
    {
        ASSERT_TRUE(page.Create(nullptr));
        page.show();
    }
    // Looks among the points the current types offer and returns null when the key is not one of
    // them, so callers assert on the result before they use it.
    CSetObjProcess* Find(const char* key)
    {
        for (CSetObjProcess* p : page.m_SetPoints.m_Items)
            if (p->m_Key == QLatin1String(key))
                return p;
        return nullptr;
    }
    // Unticks all points and then ticks the given ones. Their controls are enabled by hand as
    // well, because setting the box from code is not a click. An empty list leaves nothing ticked.
    void Only(std::initializer_list<CSetObjProcess*> points)
    {
        page.SelectSetPoints(page.m_pSetPoints, false);
        for (CSetObjProcess* p : points) {
            p->m_pSelectBox->setChecked(true);
            p->EnableItemControls(true);
        }
    }
    // The writes the program sent (the channel's repeats taken out).
    std::vector<LoggedAccess> Writes(const HeskDevice&) const
    {
        std::vector<LoggedAccess> writes;
        // The high byte comes first: data bytes 10 and 80 make 10 * 256 + 80 = 2640. The device
        // parameter is not used, as the writes come from the fixture's own log.
        for (const devsim::RegularAccess& a : SentWrites())
            writes.emplace_back(a.command, a.address, a.data0 * 256 + a.data1);
        return writes;
    }
    static QString ButtonText(const CSetObjProcess& p) { return qobject_cast<QPushButton*>(p.m_pButton)->text(); }
    static void Click(const CSetObjProcess& p) { qobject_cast<QPushButton*>(p.m_pButton)->click(); }

    SetHeskCalibrateDlg page;
};

std::vector<QString> Names(std::initializer_list<const char*> names)
{
    std::vector<QString> keys;
    for (const char* name : names)
        keys.push_back(QString::fromLatin1(name));
    return keys;
}

}  // namespace

TEST_F(HeskCalibration, TheTypesDecideThePoints)
{
    struct Case
    {
        const char* in;
        const char* out;
        std::vector<QString> keys;
        std::vector<QString> buttons;
    };
    // Input and output get the same type in each row. Empty types give the four current points.
    // The buttons repeat between the two sides, so only the keys tell an input point from an
    // output point.
    const Case cases[] = {
        {"VI", "VI",
         Names({"CalibInput4mA", "CalibInput20mA", "CalibInput1V", "CalibInput10V", "CalibOutput4mA", "CalibOutput20mA",
               "CalibOutput1V", "CalibOutput10V"}),
         Names({"4mA", "20mA", "1V", "10V", "4mA", "20mA", "1V", "10V"})},
        {"V", "V", Names({"CalibInput1V", "CalibInput10V", "CalibOutput1V", "CalibOutput10V"}),
         Names({"1V", "10V", "1V", "10V"})},
        {"PV", "PV", Names({"CalibInputP1V", "CalibInputP10V", "CalibOutputP1V", "CalibOutputP10V"}),
         Names({"1V", "10V", "1V", "10V"})},
        {"", "", Names({"CalibInput4mA", "CalibInput20mA", "CalibOutput4mA", "CalibOutput20mA"}),
         Names({"4mA", "20mA", "4mA", "20mA"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in) + "/" + c.out);
        Types(c.in, c.out);
        Build();
        std::vector<QString> keys, buttons;
        for (const CSetObjProcess* p : page.m_SetPoints.m_Items) {
            keys.push_back(p->m_Key);
            buttons.push_back(ButtonText(*p));
            // Every point starts ticked and ready for typing. Visibility is asked relative to the
            // page, so the answer does not depend on the window being on the screen.
            EXPECT_TRUE(p->IsChecked() && p->m_pEdit->isEnabled() && p->m_pEdit->isVisibleTo(&page));
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(buttons, c.buttons);
        // Without this the next pass would create the page on top of the one built for the
        // previous types.
        page.DestroyPage();
    }
    // The "PV" forms keep their captions; the output's unit label reads "V".
    Types("PV", "PV");
    Build();
    EXPECT_EQ(page.m_CalibInput4mA.m_Caption, Text(3204));
    EXPECT_EQ(page.m_CalibInput20mA.m_Caption, Text(4052));
    EXPECT_EQ(qobject_cast<QLabel*>(page.m_CalibOutput20mA.m_pUnit)->text(), QStringLiteral("V"));
    EXPECT_EQ(page.m_CalibInput4mA.m_pUnit, nullptr);
}

TEST_F(HeskCalibration, AnInputPointShowsTheSecondOfTwoSamplesWithItsCommand)
{
    struct Case
    {
        const char* in;
        const char* key;
        int command;
        unsigned address;
    };
    // Current points are sampled with command 5 and voltage points with command 4, the bipolar
    // ones included. Each point has its own register, two addresses apart.
    const Case cases[] = {
        {"VI", "CalibInput4mA", 5, 282},   {"VI", "CalibInput20mA", 5, 284}, {"VI", "CalibInput1V", 4, 286},
        {"VI", "CalibInput10V", 4, 288},   {"PV", "CalibInputP1V", 4, 290},  {"PV", "CalibInputP10V", 4, 292},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Types(c.in, "VI");
        auto& d = Start<HeskDevice>();
        // Two different samples are scripted, so the text in the edit tells which one was used:
        // 2222 is the second, and 1111 is read and dropped.
        d.ScriptSamples(std::uint8_t(c.command), c.address, {1111, 2222});
        Build();
        d.Live().ClearAccesses();
        CSetObjProcess* p = Find(c.key);
        ASSERT_NE(p, nullptr);
        Click(*p);
        EXPECT_EQ(p->m_pEdit->text(), QStringLiteral("2222"));
        EXPECT_TRUE(AddressesAre(d.Live().ReadAddresses(std::uint8_t(c.command)), {c.address, c.address}, std::uint8_t(c.command)));
        // Stored as typed, at the sampled register.
        p->m_pEdit->setText(QStringLiteral("2222.9"));
        Only({p});
        ResetLog();
        page.m_pSave->click();
        // The value goes to the register that was sampled, with command 1. The write of 0 to 352
        // with command 13 is the exit command.
        EXPECT_EQ(Writes(d), (std::vector<LoggedAccess>{{1, c.address, 2222}, {13, 352, 0}}));
        page.DestroyPage();
    }
    // A second sample that fails leaves the edit empty.
    auto& d = Open("VI", "VI");
    d.ScriptSamples(5, 282, {1111});
    // The old text is there so that an empty edit proves it was cleared, not merely left unfilled.
    page.m_CalibInput4mA.m_pEdit->setText(QStringLiteral("old"));
    d.Live().Silence(282);
    Click(page.m_CalibInput4mA);
    EXPECT_TRUE(page.m_CalibInput4mA.m_pEdit->text().isEmpty());
}

TEST_F(HeskCalibration, OutputPointsDriveTheirCodeAndStoreTheReadingTimesTheirFactor)
{
    struct Case
    {
        const char* out;
        const char* key;
        LoggedAccess drive;
        const char* typed;
        int stored;
    };
    // Current points are stored at 1000 per mA and voltage points at 2500 per V, with the rest cut
    // off: 4.0016 gives 4001.6 and is stored as 4001, 9.9999 gives 24999.75 and is stored as
    // 24999. The bipolar points are driven with command 7, like the current ones, but stored with
    // the voltage factor.
    const Case cases[] = {
        {"VI", "CalibOutput4mA", {7, 302, 2640}, "4.0016", 4001},
        {"VI", "CalibOutput20mA", {7, 304, 13142}, "20.000", 20000},
        {"VI", "CalibOutput1V", {6, 306, 1328}, "1.0004", 2501},
        {"VI", "CalibOutput10V", {6, 308, 13132}, "9.9999", 24999},
        {"PV", "CalibOutputP1V", {7, 310, 8948}, "1.02", 2550},
        {"PV", "CalibOutputP10V", {7, 312, 14850}, "10.0", 25000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto& d = Open("VI", c.out);
        CSetObjProcess* p = Find(c.key);
        ASSERT_NE(p, nullptr);
        Click(*p);
        // The drive stays on after the click so that the output can be measured. It has to be
        // present here before its fields are read.
        ASSERT_TRUE(d.OutputDrive());
        EXPECT_EQ(LoggedAccess(d.OutputDrive()->command, d.OutputDrive()->address, d.OutputDrive()->value), c.drive);
        p->m_pEdit->setText(QString::fromLatin1(c.typed));
        Only({p});
        ResetLog();
        page.m_pSave->click();
        // The reading is stored at the same address that was driven, which is why the address is
        // taken from the drive.
        EXPECT_EQ(Writes(d), (std::vector<LoggedAccess>{{1, std::get<1>(c.drive), c.stored}, {13, 352, 0}}));
        // Save also ends the drive, through the exit command.
        EXPECT_FALSE(d.OutputDrive());
        EXPECT_EQ(page.m_pStatus->text(), Text(4152));
        page.DestroyPage();
    }
}

// The read-back shows a bipolar output's points at the scale and beside the points they were
// stored at: 1/2500 V, +1 V and +10 V; its voltage rows say they are not used on this output.
TEST_F(HeskCalibration, ReadBackShowsTheBipolarOutputPointsAsStored)
{
    auto& d = Open("mA", "PV");
    // Each point is driven, typed and saved by itself. 1.0004 V is stored as 2501 and 10.002 V as
    // 25005.
    for (const auto& [key, typed] : {std::pair{"CalibOutputP1V", "1.0004"}, std::pair{"CalibOutputP10V", "10.002"}}) {
        CSetObjProcess* p = Find(key);
        ASSERT_NE(p, nullptr);
        Click(*p);
        p->m_pEdit->setText(QString::fromLatin1(typed));
        Only({p});
        page.m_pSave->click();
        ASSERT_EQ(page.m_pStatus->text(), Text(4152));
    }
    EXPECT_EQ(d.Memory().U16(310), 2501);
    EXPECT_EQ(d.Memory().U16(312), 25005);

    LanguageModule chinese;
    ASSERT_TRUE(chinese.Load(QStringLiteral("Chinese"), QCoreApplication::applicationDirPath()));
    for (const bool inEnglish : {true, false}) {
        SCOPED_TRACE(inEnglish ? "English" : "Chinese");
        // The language is set before the read-back page is created, so its labels and texts come
        // from that module.
        SetResourceModule(inEnglish ? &english : &chinese);
        DebugHeskGetParaDlg readBack;
        ASSERT_TRUE(readBack.Create(nullptr));
        ASSERT_TRUE(readBack.OnBnClickedUploadPara());
        // Pairs the label of a row with its text, so that a value shown beside the wrong point
        // fails as well.
        const auto row = [&](CReadBackItem& item) {
            return std::pair{PageLayout::RowLabel(item), item.m_pEdit->text()};
        };
        // 2501 / 2500 is 1.0004, which three decimals show as 1.000. 25005 / 2500 is 10.002 and
        // keeps all its digits.
        EXPECT_EQ(row(readBack.m_Output4mA), std::pair(QStringLiteral("1V"), QStringLiteral("1.000")));
        EXPECT_EQ(row(readBack.m_Output20mA), std::pair(QStringLiteral("10V"), QStringLiteral("10.002")));
        EXPECT_EQ(row(readBack.m_Output1V), std::pair(QStringLiteral("1V"), Text(9740)));
        EXPECT_EQ(row(readBack.m_Output10V), std::pair(QStringLiteral("10V"), Text(9740)));
        EXPECT_EQ(Text(9740), inEnglish ? QStringLiteral("Not used on this output") : QString::fromUtf8("此输出不使用"));
        readBack.DestroyPage();
    }
    // The Chinese module is local to this test, so the global pointer has to leave it before the
    // test returns.
    SetResourceModule(&english);
}

TEST_F(HeskCalibration, EverySaveEndsWithTheExitCommand)
{
    auto& d = Open("VI", "VI");
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        std::vector<LoggedAccess> writes;
        int status;
    };
    // The cases share one page and one device and run in this order. Texts, stored values and
    // silenced addresses carry over from one to the next, and the last case relies on what the one
    // before it stored.
    const Case cases[] = {
        {"nothing ticked", [&] { Only({}); }, {{13, 352, 0}}, 4152},
        {"refused with No",
         [&] {
             Only({&page.m_CalibOutput4mA});
             page.m_CalibOutput4mA.m_pEdit->setText(QStringLiteral("5"));
             boxes.Answer(MbAnswer::No);
         },
         {{13, 352, 0}}, 4156},
        {"accepted with Yes but beyond 16 bits",
         [&] {
             // 26.2144 * 2500 is 65536, one more than a 16-bit register holds. Answering Yes
             // accepts a value outside the limits but cannot make this one fit, so only the exit
             // command is sent.
             Only({&page.m_CalibOutput10V});
             page.m_CalibOutput10V.m_pEdit->setText(QStringLiteral("26.2144"));
             boxes.Answer(MbAnswer::Yes);
         },
         {{13, 352, 0}}, 4156},
        {"accepted with Yes",
         [&] {
             // The same value as in the refused case, now accepted: 5 * 1000 is stored, although
             // it is outside 3.9 to 4.1.
             Only({&page.m_CalibOutput4mA});
             page.m_CalibOutput4mA.m_pEdit->setText(QStringLiteral("5"));
             boxes.Answer(MbAnswer::Yes);
         },
         {{1, 302, 5000}, {13, 352, 0}}, 4152},
        {"a write that fails",
         [&] {
             // 4000 goes in at 302, then 304 does not answer. Save puts 302 back to 5000, the
             // value left by the previous case, and still sends the exit command. Since 304 stays
             // silent from here on, a case added later has to allow for that.
             Only({&page.m_CalibOutput4mA, &page.m_CalibOutput20mA});
             page.m_CalibOutput4mA.m_pEdit->setText(QStringLiteral("4"));
             page.m_CalibOutput20mA.m_pEdit->setText(QStringLiteral("20"));
             d.Live().Silence(304);
         },
         // The write that went in goes back.
         {{1, 302, 4000}, {1, 302, 5000}, {13, 352, 0}}, 4153},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        ResetLog();
        page.m_pSave->click();
        EXPECT_EQ(Writes(d), c.writes);
        EXPECT_EQ(page.m_pStatus->text(), Text(c.status));
    }
}

TEST_F(HeskCalibration, ToggleAndClicksInsideAnOperation)
{
    auto& d = Open("VI", "VI");
    page.m_pSetPointToggle->click();
    EXPECT_FALSE(page.m_CalibInput4mA.IsChecked());
    EXPECT_EQ(page.m_pSetPointToggle->text(), Text(3054));
    page.m_pSetPointToggle->click();
    EXPECT_TRUE(page.m_CalibOutput10V.IsChecked());
    EXPECT_EQ(page.m_pSetPointToggle->text(), Text(3053));
    // The select-all button for the values shows an error box here, unlike the toggle above.
    page.m_pValueSelectAll->click();
    EXPECT_EQ(LastBox(), std::make_pair(Text(4401), QStringLiteral("error")));
    {
        // The operation counts as running for as long as this object lives, so the braces set its
        // extent. The clicks made inside are dropped, not queued: the access list is still empty
        // after the block.
        const PageOperation running;
        Click(page.m_CalibInput4mA);
        Click(page.m_CalibOutput4mA);
        page.m_pSave->click();
    }
    EXPECT_TRUE(d.Live().Accesses().empty());
}
