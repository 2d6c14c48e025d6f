// The Dorsalo pages against the simulated two-output transmitter: read-only identity, the
// sensor on registers 20 and 21, the two channel pages with their own registers and literals,
// the commit after CH2, and a parameter file that gives each channel back its own values.
#include "lines/common/RegisterPagesFixture.h"

#include "config/ParamFileRecord.h"
#include "devsim/DorsaloDevice.h"
#include "lines/dorsalo/CfgDorsaloDevInfoDlg.h"
#include "lines/dorsalo/CfgDorsaloInputInfoDlg.h"
#include "lines/dorsalo/CfgDorsaloOutputInfoDlgs.h"
#include "tabs/ConfigDlg.h"

using devsim::DorsaloDevice;
using devsim::RegisterAccess;
namespace dorsaloReg = devsim::dorsalo;

namespace {

// This is one code point, U+2109, not a degree sign followed by an F. The comparison with the
// shown unit would fail on the two-character form.
const QString kFahrenheit = QString(QChar(0x2109));

// One set of the four pages, handled together in the order that All() gives. CH2 has to stay last,
// because the commit or discard is expected at the end of a download, after both channels. The
// pointers refer to the set's own members, so they are valid only while the set lives.
struct DorsaloPageSet
{
    CfgDorsaloDevInfoDlg info;
    CfgDorsaloInputInfoDlg input;
    CfgDorsaloOutputInfoCH1Dlg ch1;
    CfgDorsaloOutputInfoCH2Dlg ch2;
    std::vector<CMyDlgVP*> All() { return {&info, &input, &ch1, &ch2}; }
};

class DorsaloPages : public RegisterPagesTest
{
protected:
    // Sets the release and the model before the device starts. The tests create their pages after
    // this call, so the pages are built for that model. The reference returned is the running
    // device, whose memory a test can fill before the first read.
    SimulatedDevice<DorsaloDevice>& Open(const char* model = "Dorsalo-R ", const char* release = "Factory")
    {
        g_FrameInfo.Release = QString::fromLatin1(release);
        UseModel(QString::fromLatin1(model));
        return Start<DorsaloDevice>();
    }
    // Searches every group and returns the first entry with the code. An unknown code gives an
    // empty entry, which is static so that the returned reference stays valid after the call.
    static const GraduationEntry& Entry(int code)
    {
        for (const GraduationGroup& g : g_GradBrennik)
            for (const GraduationEntry& e : g.entries)
                if (e.inputTypeCode == code)
                    return e;
        static GraduationEntry none;
        return none;
    }
    // Builds the pages in the set's order and, unless told otherwise, reads each one from the
    // device straight after. Pass false to leave the pages without device values, as when a
    // parameter file is to fill them. A failed assertion ends this helper but not the test that
    // called it.
    void BuildAll(DorsaloPageSet& pages, bool read = true)
    {
        for (CMyDlgVP* page : pages.All()) {
            Build(*page);
            if (read) {
                ASSERT_TRUE(page->ReadAll()) << Log();
            }
        }
    }
    // Validates and writes one page before it turns to the next, and stops at the first failure. A
    // refusal on a later page therefore comes after the earlier pages have been written.
    static bool Download(DorsaloPageSet& pages)
    {
        for (CMyDlgVP* page : pages.All())
            if (!page->ValidateAll() || !page->WriteAll())
                return false;
        return true;
    }
};

TEST_F(DorsaloPages, DeviceInformationIsReadOnly)
{
    auto& device = Open();
    device.Memory().SetU8(dorsaloReg::SensorClass, 2);
    CfgDorsaloDevInfoDlg page;
    Build(page);
    EXPECT_EQ(Keys(page), (std::vector<QString>{"DevType", "DevSoftVer", "DevHardVer"}));
    EXPECT_FALSE(page.ValidateAll());  // nothing read yet
    EXPECT_EQ(LastBox().first, Text(3182));
    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(Shown(page.m_DevType), Text(3160));
    EXPECT_EQ(Shown(page.m_DevSoftVer), "1.20");
    EXPECT_EQ(Shown(page.m_DevHardVer), "1.01");
    // The reads above are dropped from the log, so the empty access list below shows that
    // validating and writing this page send nothing at all.
    ResetLog();
    ASSERT_TRUE(page.ValidateAll() && page.WriteAll());
    EXPECT_TRUE(device.Accesses().empty());
}

TEST_F(DorsaloPages, SensorOnTwentyAndTwentyOne)
{
    struct Case
    {
        const char* inputType;
        std::uint8_t cls, code;
        // The sensor code joins both registers as class * 256 + code: 1 and 3 give 259, 0 and 2
        // give 2. For class 2 the code register does not count, so 77 is ignored and the result is
        // 512.
        int expected;
        // The code is written before the class. The mV case writes the class alone and leaves the
        // code register as it was.
        std::vector<unsigned> written;
    };
    const Case cases[] = {
        {"RTD", 0, 2, 2, {dorsaloReg::SensorCode, dorsaloReg::SensorClass}},
        {"TC", 1, 3, 259, {dorsaloReg::SensorCode, dorsaloReg::SensorClass}},
        {"mV", 2, 77, 512, {dorsaloReg::SensorClass}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        auto& device = Open();
        g_Selection.version.SBrennik.inputType = QString::fromLatin1(c.inputType);
        device.Memory().SetU8(dorsaloReg::SensorClass, c.cls);
        device.Memory().SetU8(dorsaloReg::SensorCode, c.code);
        CfgDorsaloInputInfoDlg page;
        Build(page);
        ResetLog();
        ASSERT_TRUE(page.m_Graduation.ReadFromDevice(nullptr));
        // The class is read first and the code register twice, also for mV, where the code has no
        // effect on the result.
        EXPECT_TRUE(ReadsAre(Reads(), {dorsaloReg::SensorClass, dorsaloReg::SensorCode, dorsaloReg::SensorCode})) << Log();
        EXPECT_TRUE(WrittenInOrder().empty());
        EXPECT_EQ(RegisterSensor().inputTypeCode, c.expected);
        ResetLog();
        ASSERT_TRUE(page.m_Graduation.WriteToDevice(nullptr));
        EXPECT_TRUE(WrittenAre(c.written)) << Log();
    }
}

TEST_F(DorsaloPages, RangeLimitsAreNotComparedWithEachOther)
{
    Open();
    CfgDorsaloInputInfoDlg page;
    Build(page);
    ASSERT_TRUE(page.ReadAll());
    // An upper limit of 10 under a lower limit of 50 passes, since each limit is checked only
    // against the range of the sensor.
    Type(page.m_TemUpper, QStringLiteral("10"));
    Type(page.m_TemLower, QStringLiteral("50"));
    EXPECT_TRUE(page.ValidateAll()) << LastBox().first.toStdString();
    // 850.5 is beyond the range of the sensor, and the message names that sensor by its display
    // text.
    Type(page.m_TemUpper, QStringLiteral("850.5"));
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3303) + Text(3422) + "," + Entry(1).strDisplay, QStringLiteral("error")));
}

TEST_F(DorsaloPages, ChannelPagesHaveTheirOwnRegistersAndLiterals)
{
    auto& device = Open();
    // The channels get different values so that a page reading the other channel's register would
    // show the wrong number.
    device.Memory().SetFloat(dorsaloReg::kCh1.outHigh, 19);
    device.Memory().SetFloat(dorsaloReg::kCh2.outHigh, 18);
    device.Memory().SetU8(dorsaloReg::kCh2.outputCurse, 7);
    DorsaloPageSet pages;
    BuildAll(pages);
    EXPECT_EQ(Shown(pages.ch1.m_OutHigh), "19.000");
    EXPECT_EQ(Shown(pages.ch2.m_OutHigh), "18.000");
    EXPECT_EQ(Shown(pages.ch2.m_OutputCurse), Text(3570));
    EXPECT_EQ(pages.ch1.m_Group.m_NameEn, Text(3489));
    EXPECT_EQ(pages.ch2.m_Group.m_NameEn, Text(3490));
    // Both pages use the same keys, so a key alone does not tell which channel a value belongs to.
    // The parameter file test below depends on the two being kept apart all the same.
    EXPECT_EQ(Keys(pages.ch1), Keys(pages.ch2));
    ASSERT_FALSE(Keys(pages.ch1).empty());
    EXPECT_EQ(Keys(pages.ch1).front(), "Damping");

    // Breaks one limit at a time and puts a valid value back before the next, so that each refusal
    // has a single cause. The boxes are cleared at the start of each pass, which leaves the CH2
    // messages for the checks after the loop: OutMax first, OutHigh last.
    for (auto* page : {static_cast<CRegisterOutputPage*>(&pages.ch1), static_cast<CRegisterOutputPage*>(&pages.ch2)}) {
        boxes.Clear();
        Type(page->m_OutMax, QStringLiteral("23.6"));
        EXPECT_FALSE(page->ValidateAll());
        Type(page->m_OutMax, QStringLiteral("21"));
        Type(page->m_OutHigh, QStringLiteral("23.501"));
        EXPECT_FALSE(page->ValidateAll());
        Type(page->m_OutHigh, QStringLiteral("20"));
    }
    ASSERT_FALSE(boxes.Texts().empty());
    EXPECT_EQ(boxes.Texts().front(), Text(3564) + "8.000~23.500mA");  // CH2
    EXPECT_EQ(boxes.Texts().back(), Text(3551) + "8.000~23.500mA");
    // The same limit is worded differently on the two pages: CH1 writes 23.5mA where CH2 writes
    // 23.500mA. The texts are literals of each page, so one expected string cannot serve both.
    Type(pages.ch1.m_OutMax, QStringLiteral("23.6"));
    EXPECT_FALSE(pages.ch1.ValidateAll());
    EXPECT_EQ(LastBox().first, Text(3564) + "8.000~23.5mA");
}

TEST_F(DorsaloPages, DownloadCommitsOnceAfterBothChannels)
{
    // One download per row: the release, the answer given to the boxes, and whether the last
    // access is a commit or a discard.
    struct Case
    {
        const char* release;
        MbAnswer answer;
        RegisterAccess::Kind last;
    };
    const Case cases[] = {{"Factory", MbAnswer::Yes, RegisterAccess::Kind::Commit},
                          {"Test", MbAnswer::Yes, RegisterAccess::Kind::Commit},
                          {"User", MbAnswer::Yes, RegisterAccess::Kind::Commit},
                          {"User", MbAnswer::No, RegisterAccess::Kind::Discard}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        auto& device = Open("Dorsalo-T ", c.release);
        // Set before the pages are read and written, so the download runs against a device that
        // asks for the codes before it commits.
        device.SetCommitNeedsCodes(true);
        device.Memory().SetU8(dorsaloReg::SensorClass, 1);  // K
        device.Memory().SetU8(dorsaloReg::SensorCode, 1);
        DorsaloPageSet pages;
        BuildAll(pages);
        Type(pages.ch1.m_OutLow, QStringLiteral("4.5"));
        Type(pages.ch2.m_OutLow, QStringLiteral("5.5"));
        // Unticks all of CH2 so that its 5.5 must not reach the device. Items without a select box
        // are passed over.
        for (CConfigObjProcess* item : pages.ch2.m_Group.m_Items)
            if (item->m_pSelectBox)
                item->m_pSelectBox->setChecked(false);  // CH2's hidden items run all the same
        ResetLog();
        boxes.Clear();
        // An answer is queued for the User release alone, as the other releases are expected to
        // show no box.
        if (QString::fromLatin1(c.release) == "User")
            boxes.Answer(c.answer);
        ASSERT_TRUE(Download(pages)) << Log() << LastBox().first.toStdString();

        ASSERT_FALSE(device.Accesses().empty());
        EXPECT_EQ(device.Accesses().back().kind, c.last) << Log();
        EXPECT_TRUE(CommitsAndDiscardsAre(1));
        const bool factory = QString::fromLatin1(c.release) != "User";
        // The last write, a repeat of the commit or discard aside.
        ASSERT_FALSE(WrittenOnce().empty()) << Log();
        // Factory and Test end with the second code. User sends no codes, and with CH2 unticked
        // its last write is the gain of CH1.
        EXPECT_EQ(WrittenOnce().back(), unsigned(factory ? dorsaloReg::CodeSecond : dorsaloReg::kCh1.outputGain)) << Log();
        EXPECT_EQ(boxes.Count(), factory ? 0u : 2u);
        EXPECT_TRUE(device.WrittenAddresses().count(dorsaloReg::kCh1.outLow));
        EXPECT_FLOAT_EQ(device.Memory().Float(dorsaloReg::kCh2.outLow), 4.0f);  // CH2 unticked
        EXPECT_FALSE(device.WrittenAddresses().count(dorsaloReg::kCh2.outLow));
        // After a discard the stored value is still 4.0, although 4.5 was written to the working
        // memory before it.
        const bool stored = c.last == RegisterAccess::Kind::Commit;
        EXPECT_EQ(device.Memory().StoredFloat(dorsaloReg::kCh1.outLow), stored ? 4.5f : 4.0f);
    }
}

TEST_F(DorsaloPages, ParameterFileGivesEachChannelItsOwnValues)
{
    auto& first = Open("Dorsalo-R ");
    // Every value that is set for both channels differs between them, so a swap on the way through
    // the file would show up in the comparisons at the end.
    first.Memory().SetU8(dorsaloReg::PvUnit, 33);  // ℉
    first.Memory().SetU8(dorsaloReg::SensorCode, 2);  // Pt1000
    first.Memory().SetFloat(dorsaloReg::TemUpper, 400);
    first.Memory().SetFloat(dorsaloReg::kCh1.outHigh, 19.5f);
    first.Memory().SetFloat(dorsaloReg::kCh2.outHigh, 18.25f);
    first.Memory().SetFloat(dorsaloReg::kCh1.damping, 2.5f);
    first.Memory().SetFloat(dorsaloReg::kCh2.damping, 7);
    first.Memory().SetU8(dorsaloReg::kCh1.outputCurse, 1);
    DorsaloPageSet source;
    BuildAll(source);
    EXPECT_EQ(Shown(source.input.m_PvUnit), kFahrenheit);

    ParamFileRecord record;
    record.modelName = g_Selection.modelName;
    // The items of all four pages go into one flat list in page order. The keys of the two
    // channels therefore occur twice, CH1 before CH2.
    for (CMyDlgVP* page : source.All())
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            record.params.push_back({item->m_Key, item->m_Value});
    const QString path = inst.Path(QStringLiteral("DorsaloConfig.xml"));
    ASSERT_TRUE(CConfigXml::SaveParamFile(path, record));
    const unsigned floats[] = {dorsaloReg::kCh1.outHigh, dorsaloReg::kCh2.outHigh, dorsaloReg::kCh1.damping, dorsaloReg::kCh2.damping,
                               dorsaloReg::TemUpper};
    // The values are copied while the first device is still running. The checks after the second
    // start use these copies and no longer touch the first device.
    std::map<unsigned, float> expected;
    for (unsigned address : floats)
        expected[address] = first.Memory().Float(address);

    // Clears the sensor chosen by the first pages, so that code 2 further down can only come from
    // the file.
    g_Selection.version.selectedSensor[2] = GraduationEntry{};
    auto& second = Start<DorsaloDevice>();
    DorsaloPageSet target;
    // The target pages are not read, so what they later write comes from the file and not from the
    // second device.
    BuildAll(target, false);
    ParamFileRecord opened;
    ASSERT_TRUE(CConfigXml::LoadParamFile(path, opened));
    ApplyParamValues(target.All(), opened);
    EXPECT_EQ(RegisterSensor().inputTypeCode, 2);
    ASSERT_TRUE(Download(target)) << LastBox().first.toStdString() << Log();

    for (unsigned address : {unsigned(dorsaloReg::kCh1.outHigh), unsigned(dorsaloReg::kCh2.outHigh), unsigned(dorsaloReg::kCh1.damping),
                             unsigned(dorsaloReg::kCh2.damping), unsigned(dorsaloReg::TemUpper)})
        EXPECT_FLOAT_EQ(second.Memory().StoredFloat(address), expected[address]) << address;
    EXPECT_EQ(second.Memory().ReadStored(dorsaloReg::PvUnit, 1).front(), 33);
    EXPECT_EQ(second.Memory().ReadStored(dorsaloReg::SensorCode, 1).front(), 2);
    EXPECT_EQ(second.Memory().ReadStored(dorsaloReg::kCh1.outputCurse, 1).front(), 1);
    // CH1 was set to 1 and CH2 was left alone, so a 0 here shows that the CH1 value did not spill
    // over to CH2.
    EXPECT_EQ(second.Memory().ReadStored(dorsaloReg::kCh2.outputCurse, 1).front(), 0);
}

}  // namespace
