// The Nimbo output page against the simulated Nimbo: its registers, bounds and page rules, and
// the end of a download: the codes to 130 and 131 with a commit and a second commit in
// "Factory"/"Test", the question in "User".
#include "lines/common/RegisterPagesFixture.h"

#include "devsim/NimboDevice.h"
#include "lines/nimbo/CfgNimboOutputInfoDlg.h"

using devsim::NimboDevice;
using devsim::RegisterAccess;
namespace nimboReg = devsim::nimbo;

namespace {

// Open sets the global release and the model before it starts the device, and the pages are built
// after it. The release stays in g_FrameInfo until the next Open, so a test that depends on it
// must name it.
class NimboOutput : public RegisterPagesTest
{
protected:
    SimulatedDevice<NimboDevice>& Open(const char* release = "Factory", const char* model = "Nimbo-T ")
    {
        g_FrameInfo.Release = QString::fromLatin1(release);
        UseModel(QString::fromLatin1(model));
        return Start<NimboDevice>();
    }
};

TEST_F(NimboOutput, ReadsItsRegistersAndChecksItsBounds)
{
    auto& device = Open();
    // These three are planted, while the gain of 1.00 checked below is what the simulated device
    // starts with.
    device.Memory().SetFloat(nimboReg::Damp, 2.5f);
    device.Memory().SetFloat(nimboReg::OutShort, 3.25f);
    device.Memory().SetU8(nimboReg::OutputCurse, 2);
    CfgNimboOutputInfoDlg page;
    Build(page);
    ASSERT_TRUE(page.ReadAll()) << Log();
    EXPECT_EQ(Shown(page.m_Damp), "2.5");
    EXPECT_EQ(Shown(page.m_OutShort), "3.250");
    EXPECT_EQ(Shown(page.m_OutputCurse), Text(3570));
    EXPECT_EQ(Shown(page.m_OutputGain), "1.00");
    struct Case
    {
        const char* damp;
        const char* high;
        const char* low;
        const char* max;
        const char* min;
        const char* gain;
        QString message;
    };
    // The first row sits on the bounds themselves and passes: damp 10, low end 3.5, minimum 3 and
    // gain 0.1. A damp of 10.9 is refused, so the fraction counts. The last three rows break the
    // order of the outputs: high above maximum, high below low, minimum above low.
    const Case cases[] = {
        {"10", "20", "3.5", "20", "3", "0.1", {}},
        {"11", "20", "4", "21", "3.8", "1", Text(3572) + "0~10"},
        {"10.9", "20", "4", "21", "3.8", "1", Text(3572) + "0~10"},
        {"1", "20", "3.499", "21", "3.2", "1", Text(3552) + "3.500~16.000mA"},
        {"1", "20", "4", "21", "2.9", "1", Text(3565) + "3.000~16.000mA"},
        {"1", "20", "4", "21", "3.8", "0.09", Text(3568) + "0.1~4"},
        {"1", "20.001", "4", "20", "3.8", "1", Text(3421)},
        {"1", "10", "12", "21", "3.8", "1", Text(3416)},
        {"1", "20", "4", "21", "4.5", "1", Text(3417)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.damp) + " " + c.high + " " + c.low + " " + c.max + " " + c.min + " " + c.gain);
        // Without this, LastBox could still return the message of the row before.
        boxes.Clear();
        Type(page.m_Damp, QString::fromLatin1(c.damp));
        Type(page.m_OutHigh, QString::fromLatin1(c.high));
        Type(page.m_OutLow, QString::fromLatin1(c.low));
        Type(page.m_OutMax, QString::fromLatin1(c.max));
        Type(page.m_OutMin, QString::fromLatin1(c.min));
        Type(page.m_OutputGain, QString::fromLatin1(c.gain));
        EXPECT_EQ(page.ValidateAll(), c.message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(LastBox(), std::make_pair(c.message, QStringLiteral("error")));
        }
    }
    for (auto* item : {&page.m_OutBreak, &page.m_OutShort}) {
        Type(page.m_Damp, "1");
        // The last row left 4.5 here, which is above the low end of 4 and would be refused
        // whatever the break or short value is.
        Type(page.m_OutMin, "3.8");
        Type(*item, "2.99");
        EXPECT_FALSE(page.ValidateAll());
        Type(*item, "3");
        EXPECT_TRUE(page.ValidateAll()) << LastBox().first.toStdString();
    }
    // ValidateAll works on the typed values alone; refused or accepted, it sends no write.
    EXPECT_TRUE(device.Writes().empty());
}

TEST_F(NimboOutput, DownloadEndsAsEachReleaseAsks)
{
    struct Case
    {
        const char* release;
        MbAnswer answer;
        int commits;
        int discards;
        bool codes;
    };
    // The number of commits tells the endings apart: Factory and Test commit twice and ask
    // nothing, User commits once after Yes, and after No discards instead.
    const Case cases[] = {
        {"Factory", MbAnswer::Yes, 2, 0, true},
        {"Test", MbAnswer::Yes, 2, 0, true},
        {"User", MbAnswer::Yes, 1, 0, false},
        {"User", MbAnswer::No, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.release) + (c.answer == MbAnswer::Yes ? " yes" : " no"));
        // A new start for each case: the No case expects the stored low end at 4.0 although the
        // Yes case before it stored 3.5.
        auto& device = Open(c.release, "Nimbo-R ");
        const bool user = QString::fromLatin1(c.release) == "User";
        device.SetUserLocked(user);
        CfgNimboOutputInfoDlg page;
        Build(page);
        ASSERT_TRUE(page.ReadAll());
        Type(page.m_Damp, "5");
        Type(page.m_OutLow, "3.5");
        // The minimum may not lie above the low end, so it goes to 3.2 along with the low end of
        // 3.5.
        Type(page.m_OutMin, "3.2");
        Choose(page.m_OutputCurse, Text(3569));
        ResetLog();
        boxes.Clear();
        // The answer must be waiting before WriteAll, because the question comes up inside that
        // call.
        if (user)
            boxes.Answer(c.answer);
        ASSERT_TRUE(page.ValidateAll() && page.WriteAll()) << LastBox().first.toStdString() << Log();
        EXPECT_TRUE(CommitsAre(c.commits)) << Log();
        EXPECT_TRUE(DiscardsAre(c.discards));
        const auto writes = device.Writes();
        ASSERT_FALSE(writes.empty()) << Log();
        EXPECT_EQ(writes.front().address, unsigned(nimboReg::Damp));
        EXPECT_FLOAT_EQ(writes.front().Float(), 5.0f);
        EXPECT_EQ(device.WrittenAddresses().count(nimboReg::CodeFirst) == 1, c.codes);
        if (c.codes) {
            const std::vector<unsigned> written = WrittenOnce();
            ASSERT_GE(written.size(), 2u) << Log();
            // The two codes are the last registers written, after the page's own, with CodeSecond
            // at the very end.
            EXPECT_EQ(written[written.size() - 2], unsigned(nimboReg::CodeFirst));
            EXPECT_EQ(writes.back().address, unsigned(nimboReg::CodeSecond));
            EXPECT_EQ(writes.back().U8(), 90);
            EXPECT_EQ(boxes.Count(), 0u);
        } else {
            // With no codes to send, the download's last write is the page's last register.
            EXPECT_EQ(writes.back().address, unsigned(nimboReg::OutputGain));
            ASSERT_FALSE(boxes.Boxes().empty());
            EXPECT_EQ(boxes.Boxes().front().text, Text(3256));
        }
        // A stored value changes only through a commit. After No the low end is still 4.0 and the
        // curve code 0, although both registers were written.
        const bool stored = c.commits > 0;
        EXPECT_FLOAT_EQ(device.Memory().StoredFloat(nimboReg::OutLow), stored ? 3.5f : 4.0f);
        EXPECT_EQ(device.Memory().ReadStored(nimboReg::OutputCurse, 1).front(), stored ? 1 : 0);
    }
}

TEST_F(NimboOutput, FailuresStopBeforeTheCommit)
{
    auto& device = Open("Factory");
    // CodeSecond is the last register of a Factory download, so the page's registers and CodeFirst
    // have gone out by the time this one gets no answer.
    device.SilenceAt(11, nimboReg::CodeSecond);
    CfgNimboOutputInfoDlg page;
    Build(page);
    ASSERT_TRUE(page.ReadAll());
    Type(page.m_OutHigh, "19");
    EXPECT_FALSE(page.ValidateAll() && page.WriteAll());
    // Both Factory commits wait for the second code. With none sent, the new high end of 19 stays
    // out of the stored image, which keeps 20.
    EXPECT_EQ(device.Commits(), 0);
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(nimboReg::OutHigh), 20.0f);

    auto& user = Open("User");
    user.SilenceAt(91, 0);
    CfgNimboOutputInfoDlg second;
    Build(second);
    ASSERT_TRUE(second.ReadAll());
    boxes.Clear();
    boxes.Answer(MbAnswer::Yes);
    EXPECT_FALSE(second.ValidateAll() && second.WriteAll());
    // A User download that fails after Yes ends with an "Info" box, not with the "error" box of a
    // refused value.
    EXPECT_EQ(LastBox(), std::make_pair(Text(3257), QStringLiteral("Info")));
}

}  // namespace
