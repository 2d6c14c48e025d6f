// The Ostra output page against a simulated Ostra transmitter: damping, output values in current
// and voltage units, limits by output kind, cross-field checks, and the commit item with the
// channel-type word of the Aducm361 chip.
#include "lines/common/RegularPagesFixture.h"

#include "lines/ostra/ConfigOstraOutputDlg.h"
#include "support/ShownDecimals.h"

using devsim::OstraDevice;

namespace {

// The fixture's page and device stay unusable until Open has run. Tests that go through several
// models build local pages instead, because the set of items follows the model selected when a
// page is built.
class OstraOutput : public RegularPagesTest
{
protected:
    // The model must be selected before Build, since the page takes its items from the global
    // selection: a loop-powered model gets no OutShort edit. The release can also be changed later
    // through g_FrameInfo, and the page follows it on its next upload or download.
    void Open(const char* model, const char* release = "Factory")
    {
        g_FrameInfo.Release = QString::fromLatin1(release);
        UseModel(QString::fromLatin1(model));
        device = &Start<OstraDevice>();
        Build(page);
    }
    // Every visible value, in page order.
    void Fill(const char* damp, const char* high, const char* low, const char* max, const char* min,
              const char* brk, const char* shrt = "21")
    {
        Type(page.m_Damp, QString::fromLatin1(damp));
        Type(page.m_OutHigh, QString::fromLatin1(high));
        Type(page.m_OutLow, QString::fromLatin1(low));
        Type(page.m_OutMax, QString::fromLatin1(max));
        Type(page.m_OutMin, QString::fromLatin1(min));
        Type(page.m_OutBreak, QString::fromLatin1(brk));
        // On a loop-powered page the short-circuit item has no edit control, so shrt is ignored
        // there instead of being typed into a null pointer.
        if (page.m_OutShort.m_pEdit)
            Type(page.m_OutShort, QString::fromLatin1(shrt));
    }
    ConfigOstraOutputDlg page;
    // Null until Open. Tests that start a further device work through the reference Start returns
    // for it.
    SimulatedDevice<OstraDevice>* device = nullptr;
};

}  // namespace

TEST_F(OstraOutput, LoopPowerDropsTheShortCircuitLevel)
{
    Open("Ostra-R ");  // loop-powered
    EXPECT_EQ(Keys(page), (std::vector<QString>{"Damp", "OutHigh", "OutLow", "OutMax", "OutMin", "OutBreak",
                                                "DownloadConfirm"}));
    EXPECT_EQ(page.m_OutShort.m_pEdit, nullptr);
    // The commit item belongs to the page's items, so the page's read and write runs reach it, yet
    // it has nothing on screen: it is hidden and has no select box.
    EXPECT_TRUE(page.m_DownloadConfirm.IsHidden());
    EXPECT_EQ(page.m_DownloadConfirm.m_pSelectBox, nullptr);
    EXPECT_EQ(page.m_OutHigh.UnitText(), "mA");
    EXPECT_EQ(page.m_Damp.UnitText(), "s");
    EXPECT_EQ(page.m_OutHigh.m_Caption, Text(3452));

    ConfigOstraOutputDlg independent;
    UseModel(QStringLiteral("Ostra-RV "));  // voltage output, independent power
    Build(independent);
    // The seven keys of the loop-powered page plus OutShort.
    EXPECT_EQ(independent.m_Group.m_Items.size(), 8u);
    EXPECT_EQ(independent.m_OutShort.m_Caption, Text(3457));
    EXPECT_EQ(independent.m_OutShort.UnitText(), "V");
    EXPECT_EQ(independent.m_Damp.UnitText(), "s");
}

TEST_F(OstraOutput, UploadShowsEachVariantsValuesAndEndsWithTheCommit)
{
    struct Case
    {
        const char* model;
        const char* high;  // register 396 holds 20000
    };
    // The same raw 20000 is shown by output kind: 20000 / 1000 = 20.000 mA for a current, and half
    // of that, 10.000 V, for the voltage model Ostra-TV.
    const Case cases[] = {{"Ostra-R ", "20.000"}, {"Ostra-U1 ", "20.000"}, {"Ostra-TV ", "10.000"},
                          {"Qarv-Wispen ", "20.000"}, {"Ostra-M ", "20.000"}};
    for (const Case& c : cases) {
        ConfigOstraOutputDlg p;
        UseModel(QString::fromLatin1(c.model));
        auto& d = Start<OstraDevice>();
        Build(p);
        // Both bytes carry the code, so the expected step is the same whichever byte the model's
        // chip keeps it in. Code 10 is entry 7 of the table in DampingCodes.
        d.Memory().SetU16(334, 0x0A0A);  // damping code 10: step 7
        ASSERT_TRUE(p.ReadAll()) << c.model;
        EXPECT_EQ(Shown(p.m_Damp), "7");
        EXPECT_EQ(Shown(p.m_OutHigh), c.high) << c.model;
        // An upload changes no output register. The single write it sends is the closing commit,
        // command 13 at address 511.
        const std::vector<devsim::RegularAccess> writes = SentWrites();
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes.back().command, 13);
        EXPECT_EQ(writes.back().address, 511u);
        EXPECT_TRUE(repeats.CountIs(d.Memory().CommitCount(), 1));
        EXPECT_EQ(boxes.Count(), 0u) << c.model;
    }
}

TEST_F(OstraOutput, DownloadWritesCurrentAndVoltageValuesThenCommits)
{
    Open("Ostra-U1 ");  // current output, independent power
    ASSERT_TRUE(page.ReadAll());
    Fill("7", "20", "4", "20.5", "3.9", "22.5", "23.5");
    ASSERT_TRUE(page.ValidateAll()) << boxes.Last().text.toStdString();
    // The upload above has already sent a commit of its own. Clearing the log makes the address
    // and last-write checks below speak of the download alone.
    ResetLog();
    ASSERT_TRUE(page.WriteAll());
    // Step 7 becomes code 10, written to both bytes of the word.
    EXPECT_EQ(device->Memory().ReadStored(334, 2), (devsim::Bytes{10, 10}));
    // A current is stored in thousandths of a mA: 20 gives 20000, 3.9 gives 3900.
    EXPECT_EQ(device->Memory().StoredU16(396), 20000);
    EXPECT_EQ(device->Memory().StoredU16(394), 4000);
    EXPECT_EQ(device->Memory().StoredU16(302), 20500);
    EXPECT_EQ(device->Memory().StoredU16(294), 3900);
    EXPECT_EQ(device->Memory().StoredU16(326), 22500);
    EXPECT_EQ(device->Memory().StoredU16(350), 23500);
    // The exact set also shows that register 256 stays untouched: the release is Factory here, but
    // this model's chip has no channel-type word to write. Address 511 is missing because it goes
    // out under command 13, which is asked for separately below.
    EXPECT_EQ(device->WrittenAddresses(), (std::set<unsigned>{294, 302, 326, 334, 350, 394, 396}));
    ASSERT_FALSE(device->Writes().empty());
    EXPECT_EQ(device->Writes().back().command, 13);  // the commit comes last
    EXPECT_EQ(device->WrittenAddresses(13), (std::set<unsigned>{511}));

    // A voltage output counts in 0.0005 V.
    ConfigOstraOutputDlg voltage;
    UseModel(QStringLiteral("Ostra-RV "));
    auto& d = Start<OstraDevice>();
    Build(voltage);
    ASSERT_TRUE(voltage.ReadAll());
    EXPECT_EQ(Shown(voltage.m_OutHigh), "10.000");
    Type(voltage.m_OutHigh, QStringLiteral("10"));
    Type(voltage.m_OutLow, QStringLiteral("0.0015"));
    Type(voltage.m_OutMax, QStringLiteral("10.5"));
    Type(voltage.m_OutMin, QStringLiteral("1.9"));
    Type(voltage.m_OutBreak, QStringLiteral("11.75"));
    Type(voltage.m_OutShort, QStringLiteral("0"));
    ASSERT_TRUE(voltage.ValidateAll()) << boxes.Last().text.toStdString();
    ASSERT_TRUE(voltage.WriteAll());
    EXPECT_EQ(d.Memory().StoredU16(396), 20000);
    EXPECT_EQ(d.Memory().StoredU16(394), 2);  // 1.5 truncated to 1, doubled
    // 11.75 V is 11750 thousandths, doubled to 23500.
    EXPECT_EQ(d.Memory().StoredU16(326), 23500);
    ASSERT_TRUE(voltage.ReadAll());
    // The truncation on writing shows up here: 0.0015 was stored as 2, which halves to 1
    // thousandth, so the page shows 0.001 and not the typed value.
    EXPECT_EQ(Shown(voltage.m_OutLow), "0.001");
    EXPECT_EQ(Shown(voltage.m_OutBreak), "11.750");
}

TEST_F(OstraOutput, EveryShownOutputValueIsWrittenAsItsExactDecimal)
{
    // Thousandths of a mA, or of 2 x 0.0005 V: the text truncated to its thousandths, doubled
    // for a voltage, whatever a halved read showed.
    Open("Ostra-U1 ");
    // Counts every mismatch, while the condition ++wrong <= 5 prints the first five. A systematic
    // error therefore gives a short log and its full extent in the final check.
    int wrong = 0;
    for (const bool voltage : {false, true}) {
        // The output kind is switched under a page that is already built, so this relies on ToRaw
        // looking it up at each conversion and not keeping what Build saw.
        g_Selection.version.SOstraQarv.IsVolOut = voltage;
        // Walks the texts from 0.000 up to the top of the output range, 11.750 V or 23.500 mA, in
        // steps of one thousandth.
        ForEachShownDecimal(0, voltage ? 11750 : 23500, 3, 1, [&](const QString& text, std::int64_t units) {
            // Starts at a value that no expected result can take, as those run from 0 upwards.
            long long raw = -1;
            // For 11.750 V, units is 11750 and the expected raw value 23500; for 11.750 mA it
            // stays 11750. The sum is done in integers, so the expectation has no binary rounding
            // of its own.
            const std::int64_t expected = ExactScaled(units, 3, 1000) * (voltage ? 2 : 1);
            const CRegularValueItem* items[] = {&page.m_OutHigh, &page.m_OutBreak};
            for (const CRegularValueItem* item : items)
                if ((!item->ToRaw(text, &raw) || raw != expected) && ++wrong <= 5)
                    ADD_FAILURE() << text.toStdString() << " gives " << raw << ", not " << expected;
        });
    }
    EXPECT_EQ(wrong, 0);

    // Typed texts a binary product writes one short (20.001 x 1000 = 20000.99...).
    g_Selection.version.SOstraQarv.IsVolOut = false;
    ASSERT_TRUE(page.ReadAll());
    Fill("7", "20.001", "4.001", "20.5", "3.9", "22.5", "23.5");
    ASSERT_TRUE(page.ValidateAll()) << boxes.Last().text.toStdString();
    ASSERT_TRUE(page.WriteAll());
    EXPECT_EQ(device->Memory().StoredU16(396), 20001);
    EXPECT_EQ(device->Memory().StoredU16(394), 4001);
}

TEST_F(OstraOutput, DampingCodes)
{
    Open("Ostra-U1 ");
    ASSERT_TRUE(page.ReadAll());
    // Indexed by step. The codes are consecutive up to 8 and then go up by two, so 9, 11, 13 and
    // 15 belong to no step.
    const int codes[] = {2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16};
    for (int step = 0; step <= 10; ++step) {
        Type(page.m_Damp, QString::number(step));
        ASSERT_TRUE(page.ValidateAll());
        ASSERT_TRUE(page.WriteAll());
        EXPECT_EQ(device->Memory().U8(334), codes[step]) << step;
        EXPECT_EQ(device->Memory().U8(335), codes[step]) << step;
    }
    // Codes the table does not have read back as 10; the C8051F350 keeps its code in the second
    // byte, the Aducm361 in the first.
    for (std::uint16_t pair : {0x0909, 0x0B0B, 0x0002}) {
        // 0x0002 tells the two bytes apart: the second holds code 2, step 0, while the first holds
        // 0, which is not in the table and would show 10.
        device->Memory().SetU16(334, pair);
        ASSERT_TRUE(page.ReadAll());
        EXPECT_EQ(Shown(page.m_Damp), pair == 0x0002 ? "0" : "10") << pair;
    }
    g_Selection.version.SOstraQarv.solutionMCU = QStringLiteral("Aducm361");
    // A User upload on this chip also depends on the word in register 256, which this test never
    // sets.
    g_FrameInfo.Release = QStringLiteral("Test");
    // The first byte, code 6, is step 4; reading the second byte would show 0.
    device->Memory().SetU16(334, 0x0602);
    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(Shown(page.m_Damp), "4");
}

TEST_F(OstraOutput, RangeMessagesByOutputKind)
{
    struct Case
    {
        const char* model;
        // A function from page to item, because the table is built before the pages: each case
        // gets a fresh page and picks its item from that one.
        CConfigObjProcess& (*item)(ConfigOstraOutputDlg&);
        const char* value;
        int message;
        const char* range;
    };
    using P = ConfigOstraOutputDlg;
    const Case cases[] = {
        // Loop power: its own column for OutLow, OutMin, OutBreak; the current column otherwise.
        {"Ostra-R ", [](P& p) -> CConfigObjProcess& { return p.m_OutLow; }, "3.5", 3552, "3.600~15.000mA"},
        {"Ostra-R ", [](P& p) -> CConfigObjProcess& { return p.m_OutLow; }, "15.01", 3552, "3.600~15.000mA"},
        {"Ostra-R ", [](P& p) -> CConfigObjProcess& { return p.m_OutHigh; }, "23.6", 3551, "5.000~23.500mA"},
        {"Ostra-R ", [](P& p) -> CConfigObjProcess& { return p.m_OutMin; }, "16.5", 3565, "3.600~16.000mA"},
        {"Ostra-R ", [](P& p) -> CConfigObjProcess& { return p.m_OutBreak; }, "3", 3566, "3.600~23.500mA"},
        {"Ostra-R ", [](P& p) -> CConfigObjProcess& { return p.m_OutMax; }, "7.9", 3564, "8.000~23.500mA"},
        // Voltage output.
        {"Ostra-RV ", [](P& p) -> CConfigObjProcess& { return p.m_OutHigh; }, "2.4", 3551, "2.500~11.750V"},
        {"Ostra-RV ", [](P& p) -> CConfigObjProcess& { return p.m_OutLow; }, "7.6", 3552, "0.000~7.500V"},
        {"Ostra-RV ", [](P& p) -> CConfigObjProcess& { return p.m_OutMax; }, "3.9", 3564, "4.000~11.750V"},
        {"Ostra-RV ", [](P& p) -> CConfigObjProcess& { return p.m_OutMin; }, "8.1", 3565, "0.000~8.000V"},
        {"Ostra-RV ", [](P& p) -> CConfigObjProcess& { return p.m_OutShort; }, "11.8", 3567, "0.000~11.750V"},
        // Current output, independent power.
        {"Ostra-U1 ", [](P& p) -> CConfigObjProcess& { return p.m_OutLow; }, "-0.1", 3552, "0.000~15.000mA"},
        {"Ostra-U1 ", [](P& p) -> CConfigObjProcess& { return p.m_OutShort; }, "24", 3567, "0.000~23.500mA"},
        {"Ostra-U1 ", [](P& p) -> CConfigObjProcess& { return p.m_OutBreak; }, "x", 3182, ""},  // not a number: named as such
    };
    for (const Case& c : cases) {
        ConfigOstraOutputDlg p;
        UseModel(QString::fromLatin1(c.model));
        // No device is started in this test; validation works on the typed texts alone.
        Build(p);
        Type(p.m_Damp, QStringLiteral("0"));
        const bool voltage = g_Selection.version.SOstraQarv.IsVolOut;
        Type(p.m_OutHigh, voltage ? QStringLiteral("10") : QStringLiteral("20"));
        Type(p.m_OutLow, voltage ? QStringLiteral("0") : QStringLiteral("4"));
        Type(p.m_OutMax, voltage ? QStringLiteral("10.5") : QStringLiteral("21"));
        Type(p.m_OutMin, voltage ? QStringLiteral("0") : QStringLiteral("3.8"));
        Type(p.m_OutBreak, voltage ? QStringLiteral("10.5") : QStringLiteral("22"));
        if (p.m_OutShort.m_pEdit)
            Type(p.m_OutShort, voltage ? QStringLiteral("11") : QStringLiteral("21"));
        // The page must pass before one field is spoiled, or the refusal below could come from
        // another field. The spoiled values also keep high above low and max above min, so the
        // cross-field checks do not get in the way of the range message.
        ASSERT_TRUE(p.ValidateAll()) << c.model << " " << boxes.Last().text.toStdString();
        CConfigObjProcess& item = c.item(p);
        Type(item, QString::fromLatin1(c.value));
        boxes.Clear();
        EXPECT_FALSE(p.ValidateAll()) << c.model << " " << c.value;
        EXPECT_EQ(LastBox(), std::make_pair(Text(c.message) + c.range, QString("Error"))) << c.model << " " << c.value;
    }
}

TEST_F(OstraOutput, CrossFieldChecksAndTheDampingRange)
{
    Open("Ostra-U1 ");
    // Both values are within their own ranges, but high is just 0.005 mA above low, which is
    // refused. The next case, 0.020 mA apart, passes, so the smallest allowed gap lies between the
    // two.
    Fill("0", "10.000", "9.995", "21", "3.8", "22");
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3571), QString("Error")));
    Fill("0", "10.000", "9.980", "21", "3.8", "22");
    EXPECT_TRUE(page.ValidateAll()) << boxes.Last().text.toStdString();
    // The same closeness, 0.005 mA, between max and min has a message of its own.
    Fill("0", "20", "4", "10", "9.995", "22");
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3573), QString("Error")));
    // 2.5 lies inside 0~10 and is refused for not being a whole step. This box is titled "error"
    // in lower case, unlike the others, and the comparison is exact.
    for (const char* damp : {"11", "-1", "2.5"}) {
        Fill(damp, "20", "4", "21", "3.8", "22");
        EXPECT_FALSE(page.ValidateAll()) << damp;
        EXPECT_EQ(LastBox(), std::make_pair(Text(3572) + "0~10", QString("error"))) << damp;
    }
    // An empty field gets the not-a-number message, not the damping range.
    Fill("", "20", "4", "21", "3.8", "22");
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3182), QString("Error")));
}

TEST_F(OstraOutput, ChannelTypeWordOfTheAducm361)
{
    // Factory: after the commit, the layout's code goes to register 256.
    Open("Ostra-U2 ", "Factory");
    ASSERT_TRUE(page.ReadAll());
    ResetLog();
    ASSERT_TRUE(page.WriteAll());
    const auto writes = SentWrites();
    ASSERT_GE(writes.size(), 2u);
    // The order matters: the commit is the last write but one, and the channel-type word follows
    // it.
    EXPECT_EQ(writes[writes.size() - 2].command, 13);
    EXPECT_EQ(writes.back().address, 256u);
    EXPECT_EQ(device->Memory().U16(256), 22);

    // User: an upload checks it instead and refuses a device of another layout.
    g_FrameInfo.Release = QStringLiteral("User");
    // 12 stands for a device of another layout, as this model's own code is 22.
    device->Memory().SetU16(256, 12);
    boxes.Clear();
    EXPECT_FALSE(page.ReadAll());
    EXPECT_EQ(LastBox(), std::make_pair(QString("CH Type Error!"), QString("Error")));
    device->Memory().SetU16(256, 22);
    ResetLog();
    EXPECT_TRUE(page.ReadAll());
    EXPECT_TRUE(page.WriteAll());
    EXPECT_EQ(device->WrittenAddresses().count(256), 0u);  // the User release never writes it

    // Other chips never touch it, in any release.
    for (const char* release : {"User", "Factory"}) {
        ConfigOstraOutputDlg p;
        g_FrameInfo.Release = QString::fromLatin1(release);
        UseModel(QStringLiteral("Ostra-U1 "));
        auto& d = Start<OstraDevice>();
        // A value that a check against a layout code of 12 or 22 would refuse, and that a write
        // would replace. The upload passing and the 99 surviving show that neither happens.
        d.Memory().SetU16(256, 99);
        Build(p);
        ASSERT_TRUE(p.ReadAll()) << release;
        ASSERT_TRUE(p.WriteAll()) << release;
        EXPECT_EQ(d.Memory().U16(256), 99);
        EXPECT_EQ(d.WrittenAddresses().count(256), 0u);
    }
}

TEST_F(OstraOutput, AFailedCommitFailsThePage)
{
    Open("Ostra-R ");
    ASSERT_TRUE(page.ReadAll());
    // Installed after the upload, so that one still gets its commit. Just command 13 is replaced,
    // which leaves the failure to the commit and not to the value writes before it.
    device->SetHandler(13, [](const RegularFrame&, devsim::RegisterMemory&)
                           -> std::optional<std::pair<std::uint8_t, std::uint8_t>> { return std::nullopt; });
    boxes.Clear();
    EXPECT_FALSE(page.WriteAll());
    EXPECT_GE(boxes.Count(), 1u);
    EXPECT_TRUE(repeats.CountIs(device->Memory().CommitCount(), 1));  // only the upload's
}
