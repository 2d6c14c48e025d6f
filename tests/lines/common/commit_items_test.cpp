// The hidden write-authorisation and commit items on a stand-in page against a simulated
// Brennik device: every variant pair in every release, the question's answers, and the failures
// that stop the download before the commit.
#include "lines/common/RegisterPagesFixture.h"

#include "devsim/BrennikDevice.h"
#include "framework/PageLayout.h"
#include "lines/common/CommitItems.h"
#include "lines/common/RegisterItems.h"

using devsim::BrennikDevice;
using devsim::RegisterAccess;

namespace {

// A page with one visible register value and the two hidden items under test. The value gives the
// device something uncommitted, so a commit or a discard that follows has an effect that can be
// read back from the device's memory.
class StandInPage : public CMyDlgVP
{
public:
    StandInPage(AuthorisationVariant a, CommitVariant c)
    {
        m_Value.SetRegister(devsim::brennik::TemOffset, "%.2f");
        m_Password.SetVariant(a, devsim::brennik::CodeFirst, devsim::brennik::CodeSecond);
        m_Confirm.SetVariant(c);
    }
    bool OnInitDialog() override
    {
        CMyDlgVP::OnInitDialog();
        PageLayout layout(this);
        // The items are added in the order the tests expect their requests: value, codes, commit.
        // The commit has to come last, since it stores what the writes before it left in the
        // device's working image.
        layout.Add(this, m_Value, ItemDecl("TemOffset", 3317, ItemControl::Edit, kFilterSignedDecimal));
        layout.Add(this, m_Password, ItemDecl("DownloadPassword", 0, ItemControl::Hidden, kFilterSignedDecimal));
        layout.Add(this, m_Confirm, ItemDecl("DownloadConfirm", 0, ItemControl::Hidden, kFilterSignedDecimal));
        SelectAll(true);
        return true;
    }
    CRegisterFloatItem m_Value;
    CAuthorisationItem m_Password;
    CCommitItem m_Confirm;
};

// Turns the device's log into a list of words and compares it with the words a test expects. The
// device's own log is the evidence, so a request it never logged, such as a silenced one, is
// absent from the list.
class CommitItems : public RegisterPagesTest
{
protected:
    // A logged request as a word: "value", "code1", "code2", "commit", "discard"; nothing for
    // the others.
    static std::optional<std::string> Event(const RegisterAccess& a)
    {
        if (a.kind == RegisterAccess::Kind::Commit)
            return "commit";
        if (a.kind == RegisterAccess::Kind::Discard)
            return "discard";
        // A wrong value at a code register gets a word of its own, so it fails the comparison
        // instead of passing as a plain write. Both code registers have to be tested before the
        // general write below, which would otherwise take them as "value".
        if (a.kind == RegisterAccess::Kind::Write && a.address == devsim::brennik::CodeFirst)
            return a.U8() == 165 ? "code1" : "bad code1";
        if (a.kind == RegisterAccess::Kind::Write && a.address == devsim::brennik::CodeSecond)
            return a.U8() == 90 ? "code2" : "bad code2";
        if (a.kind == RegisterAccess::Kind::Write)
            return "value";
        // Reads, link checks and output requests drop out, so how often the page reads does not
        // change the list.
        return std::nullopt;
    }
    // What the device carried out, in order.
    std::vector<std::string> Events() const
    {
        std::vector<std::string> events;
        for (const RegisterAccess& a : m_Device->Accesses())
            if (const std::optional<std::string> event = Event(a))
                events.push_back(*event);
        return events;
    }
    // Events() as a test expects them; a step repeats only where the channel repeated it.
    testing::AssertionResult EventsAre(const std::vector<std::string>& expected) const
    {
        return SameSteps(Events(), expected, RepeatedSteps<std::string>(Event));
    }
    bool Download(StandInPage& page)
    {
        // Build comes first because Type needs the item's edit, which it asserts is there. A
        // failed validation ends the download before WriteAll is called.
        Build(page);
        Type(page.m_Value, QStringLiteral("1.5"));
        return page.ValidateAll() && page.WriteAll();
    }
};

using E = std::vector<std::string>;

TEST_F(CommitItems, EveryVariantInEveryRelease)
{
    struct Case
    {
        const char* release;
        AuthorisationVariant a;
        CommitVariant c;
        bool asked;
        E events;  // with the question answered Yes
    };
    using A = AuthorisationVariant;
    using C = CommitVariant;
    // The codes go out in Factory with A1 or A2 and in Test with A2; A0 sends none, nor do User
    // and Demo with the variants tried here. The question is expected in all User rows, and
    // elsewhere with C2 in Factory and C1 in Demo. A2 with C3 in Factory is the one row with two
    // commits after the codes; the same pair in User and Demo ends with one.
    const Case cases[] = {
        {"User", A::A0, C::C1, true, {"value", "commit"}},
        {"User", A::A1, C::C2, true, {"value", "commit"}},
        {"User", A::A2, C::C3, true, {"value", "commit"}},
        {"User", A::A2, C::AfterCodes, true, {"value", "commit"}},
        {"Factory", A::A0, C::C1, false, {"value", "commit"}},
        {"Factory", A::A1, C::C1, false, {"value", "code1", "code2", "commit"}},
        {"Factory", A::A1, C::C2, true, {"value", "code1", "code2", "commit"}},
        {"Factory", A::A2, C::C3, false, {"value", "code1", "code2", "commit", "commit"}},
        {"Factory", A::A2, C::AfterCodes, false, {"value", "code1", "code2", "commit"}},
        {"Test", A::A0, C::C3, false, {"value", "commit"}},
        {"Test", A::A2, C::AfterCodes, false, {"value", "code1", "code2", "commit"}},
        {"Demo", A::A1, C::C1, true, {"value", "commit"}},
        {"Demo", A::A2, C::C3, false, {"value", "commit"}},
    };
    UseModel(QStringLiteral("Brennik-R "));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.release) + " " + std::to_string(int(c.a)) + " " + std::to_string(int(c.c)));
        g_FrameInfo.Release = QString::fromLatin1(c.release);
        // Each case gets a new device, so the stored 1.5 checked at the end cannot be left from
        // the case before. The box recorder outlives the loop and is cleared for the same reason.
        Start<BrennikDevice>();
        boxes.Clear();
        StandInPage page(c.a, c.c);
        EXPECT_TRUE(Download(page));
        EXPECT_TRUE(EventsAre(c.events)) << Log();
        const bool asked = boxes.Count() > 0 && boxes.Boxes().front().text == Text(3256);
        EXPECT_EQ(asked, c.asked);
        if (asked) {
            EXPECT_EQ(boxes.Boxes().front().caption, "Info");
            EXPECT_EQ(boxes.Boxes().front().buttons, MbButtons::YesNo);
            EXPECT_EQ(LastBox(), std::make_pair(Text(3258), QStringLiteral("Info")));
        } else {
            EXPECT_EQ(boxes.Count(), 0u);
        }
        // The working image is stored once committed.
        EXPECT_FLOAT_EQ(Started<BrennikDevice>().Memory().StoredFloat(devsim::brennik::TemOffset), 1.5f);
    }
}

TEST_F(CommitItems, NoDiscardsAndADiscardIsASuccess)
{
    UseModel(QStringLiteral("Brennik-R "));
    g_FrameInfo.Release = QStringLiteral("User");
    auto& device = Start<BrennikDevice>();
    StandInPage page(AuthorisationVariant::A2, CommitVariant::AfterCodes);
    // The answer must be set before the download, as the question comes up while the hidden commit
    // item is written.
    boxes.Answer(MbAnswer::No);
    EXPECT_TRUE(Download(page));
    EXPECT_TRUE(EventsAre(E{"value", "discard"})) << Log();
    EXPECT_EQ(LastBox(), std::make_pair(Text(3260), QStringLiteral("Info")));
    // Float() reads the working image, which took 1.5 from the write, where the commit test reads
    // StoredFloat(). After the discard it holds 0 again.
    EXPECT_FLOAT_EQ(device.Memory().Float(devsim::brennik::TemOffset), 0.0f);  // restored
}

TEST_F(CommitItems, NobodyToAnswerDiscardsAsANo)
{
    // A remote command's download: the question is not shown and the device discards, as on a
    // No; the download that holds the item ends discarded from the confirmed discard (the
    // configuration tab's test), not from the item's write.
    UseModel(QStringLiteral("Brennik-R "));
    g_FrameInfo.Release = QStringLiteral("User");
    auto& device = Start<BrennikDevice>();
    StandInPage page(AuthorisationVariant::A2, CommitVariant::AfterCodes);
    std::vector<QString> notices;
    // The sink holds a reference to notices, so it is taken out again before that goes out of
    // scope.
    SetUnattendedNoticeSink([&](QWidget*, const QString& text, const QString&) { notices.push_back(text); });
    {
        const UnattendedBoxes unattended;
        EXPECT_TRUE(Download(page));
    }
    SetUnattendedNoticeSink(nullptr);
    EXPECT_TRUE(EventsAre(E{"value", "discard"})) << Log();
    // The outcome goes to the sink, with the same text as after a No, and the box recorder sees
    // nothing.
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(notices, std::vector<QString>{Text(3260)});
    EXPECT_FLOAT_EQ(device.Memory().Float(devsim::brennik::TemOffset), 0.0f);
}

TEST_F(CommitItems, FailuresStopTheDownloadWithTheirMessages)
{
    struct Case
    {
        const char* release;
        CommitVariant c;
        // As in RegisterAccessOfFrame, 91 is the commit and 92 the discard, both at address 0
        // here; 11 is a write, for which the address picks the code register that stays silent.
        std::uint8_t silentCommand;
        unsigned silentAddress;
        MbAnswer answer;
        E events;
        int message;  // the item's own last message; 0: none of its own
    };
    using C = CommitVariant;
    // The events end just before the silenced request: with CodeSecond silent the device logs the
    // value and the first code, and nothing more. The Factory rows use C1 and AfterCodes, which
    // put no question in that release, so their answer is not used.
    const Case cases[] = {
        // A failed code write: no second code, no commit, no message of the item's own.
        {"Factory", C::AfterCodes, 11, devsim::brennik::CodeFirst, MbAnswer::Yes, {"value"}, 0},
        {"Factory", C::C1, 11, devsim::brennik::CodeSecond, MbAnswer::Yes, {"value", "code1"}, 0},
        // The commit after the codes fails: nothing follows.
        {"Factory", C::C1, 91, 0, MbAnswer::Yes, {"value", "code1", "code2"}, 0},
        // Yes, and the commit fails: 3261 on the output pages, 3257 on the others.
        {"User", C::AfterCodes, 91, 0, MbAnswer::Yes, {"value"}, 3261},
        {"User", C::C1, 91, 0, MbAnswer::Yes, {"value"}, 3257},
        {"User", C::C2, 92, 0, MbAnswer::No, {"value"}, 3259},
    };
    UseModel(QStringLiteral("Brennik-R "));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.release) + " silent " + std::to_string(c.silentCommand) + "@"
                     + std::to_string(c.silentAddress));
        g_FrameInfo.Release = QString::fromLatin1(c.release);
        auto& device = Start<BrennikDevice>();
        device.SilenceAt(c.silentCommand, c.silentAddress);
        boxes.Clear();
        boxes.Answer(c.answer);
        StandInPage page(AuthorisationVariant::A2, c.c);
        EXPECT_FALSE(Download(page));
        EXPECT_TRUE(EventsAre(c.events)) << Log();
        EXPECT_EQ(device.Memory().CommitCount(), 0);
        if (c.message) {
            EXPECT_EQ(LastBox(), std::make_pair(Text(c.message), QStringLiteral("Info")));
        }
        // Whatever boxes came up, none may show the first code's value, and none may be 3258, the
        // text of a successful commit.
        for (const RecordedBox& box : boxes.Boxes()) {
            EXPECT_FALSE(box.text.contains(QStringLiteral("165")));
            EXPECT_NE(box.text, Text(3258));
        }
    }
}

TEST_F(CommitItems, UploadAndValidationPassThemBy)
{
    UseModel(QStringLiteral("Brennik-R "));
    g_FrameInfo.Release = QStringLiteral("User");
    Start<BrennikDevice>();
    StandInPage page(AuthorisationVariant::A2, CommitVariant::C2);
    Build(page);
    // Text that is no number: validation has to pass the hidden item by without objecting to its
    // value.
    page.m_Password.m_Value = QStringLiteral("garbage");
    EXPECT_TRUE(page.ReadAll());
    EXPECT_TRUE(page.ValidateAll());
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(m_Device->Commits(), 0);
    EXPECT_TRUE(m_Device->Writes().empty());
}


TEST(ChannelRepeatsSteps, AStepRepeatsOnlyWhereTheChannelRepeatedIt)
{
    using R = std::vector<RepeatedStep<std::string>>;
    struct Case
    {
        const char* what;
        E actual;
        E expected;
        R repeats;
        bool same;
    };
    // A repeat record allows up to its number of extra copies of one step: {"value", 3} accepts a
    // single extra one, while {"commit", 1} refuses two. It serves one step, so two doubled values
    // need two records. Records are used in order: for value, value, commit, commit the doubled
    // value can take its record only by passing over the commit's, which is then behind and cannot
    // cover the second commit.
    const Case cases[] = {
        {"as expected", {"value", "commit"}, {"value", "commit"}, {}, true},
        {"a repeat the channel made", {"value", "value", "commit"}, {"value", "commit"}, {{"value", 1}}, true},
        {"the same repeat, not the channel's", {"value", "value", "commit"}, {"value", "commit"}, {}, false},
        {"another request repeated", {"value", "value", "commit"}, {"value", "commit"}, {{"code1", 1}}, false},
        {"fewer copies at the device than sent", {"value", "value", "commit"}, {"value", "commit"}, {{"value", 3}}, true},
        {"none at the device of those sent", {"value", "commit"}, {"value", "commit"}, {{"value", 4}}, true},
        {"a store repeated once by the channel", {"value", "commit", "commit"}, {"value", "commit"}, {{"commit", 1}}, true},
        {"a store twice more, one channel repeat", {"value", "commit", "commit", "commit"}, {"value", "commit"},
         {{"commit", 1}}, false},
        {"one repeat taken by two steps", {"value", "value", "commit", "value", "value"},
         {"value", "commit", "value"}, {{"value", 1}}, false},
        {"each step its own repeat", {"value", "value", "commit", "value", "value"}, {"value", "commit", "value"},
         {{"value", 1}, {"value", 1}}, true},
        {"repeats taken in their order", {"value", "commit", "commit", "value", "value"},
         {"value", "commit", "value"}, {{"commit", 1}, {"value", 1}}, true},
        {"a repeat used before an earlier one", {"value", "value", "commit", "commit"}, {"value", "commit"},
         {{"commit", 1}, {"value", 1}}, false},
        {"a step missing", {"value"}, {"value", "commit"}, {{"commit", 1}}, false},
        {"a step added", {"value", "commit", "discard"}, {"value", "commit"}, {}, false},
        {"steps reordered", {"commit", "value"}, {"value", "commit"}, {{"value", 1}, {"commit", 1}}, false},
        {"nothing done", {}, {"value"}, {}, false},
        {"nothing expected", {}, {}, {{"value", 1}}, true},
        {"something done, nothing expected", {"value"}, {}, {{"value", 1}}, false},
    };
    for (const Case& c : cases) {
        const testing::AssertionResult same = SameSteps(c.actual, c.expected, c.repeats);
        EXPECT_EQ(bool(same), c.same) << c.what << ": " << same.message();
    }
}

// A log read by position drops the channel's copies first; a copy the program sent stays.
TEST(ChannelRepeatsSteps, TakingOutTheRepeatsLeavesWhatTheProgramSent)
{
    using E = std::vector<std::string>;
    using R = std::vector<RepeatedStep<std::string>>;
    struct Case
    {
        const char* what;
        E log;
        R repeats;
        E sent;
    };
    // Without an expected list, a copy goes only if a record covers it: three commits with
    // {"commit", 1} leave two. A record that matches nothing is passed over and does not block the
    // next: in code1, code1, commit the {"value", 2} finds no step, and {"code1", 1} still removes
    // one copy.
    const Case cases[] = {
        {"a repeat the channel made", {"value", "value", "commit"}, {{"value", 1}}, {"value", "commit"}},
        {"the same copy, not the channel's", {"value", "value", "commit"}, {}, {"value", "value", "commit"}},
        {"more copies than the channel sent", {"commit", "commit", "commit"}, {{"commit", 1}}, {"commit", "commit"}},
        // The device never logged the silenced request, so its repeats attach to nothing there.
        {"after a repeat of a silenced request", {"code1", "code1", "commit"}, {{"value", 2}, {"code1", 1}},
         {"code1", "commit"}},
        {"a repeat of a request another log keeps", {"value", "commit", "commit"}, {{"read", 1}, {"commit", 1}},
         {"value", "commit"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithoutRepeats(c.log, c.repeats), c.sent) << c.what;
}

}  // namespace
