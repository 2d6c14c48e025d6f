// The Brennik pages in the real configuration tab against the simulated transmitter: a download
// that fails on its last page leaves the working registers as they were, and the
// write-authorisation codes are never part of what goes back.
#include "lines/common/RegisterPagesFixture.h"

#include "devsim/BrennikDevice.h"
#include "lines/brennik/CfgBrennikInputInfoDlg.h"
#include "lines/brennik/CfgBrennikOutputInfoDlg.h"
#include "platform/Sleep.h"
#include "tabs/ConfigDlg.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QPushButton>

namespace brennikReg = devsim::brennik;
using devsim::RegisterAccess;

namespace {

class BrennikConfigTab : public RegisterPagesTest
{
protected:
    void TearDown() override
    {
        tab.reset();
        RegisterPagesTest::TearDown();
    }
    std::size_t BoxesWith(int id) const
    {
        std::size_t n = 0;
        for (const auto& box : boxes.Boxes())
            n += box.text == Text(id);
        return n;
    }
    std::unique_ptr<ConfigDlg> tab;
};

}  // namespace

TEST_F(BrennikConfigTab, ADownloadFailingOnTheOutputPagePutsBackEveryPage)
{
    g_FrameInfo.Release = QStringLiteral("Factory");
    UseModel(QStringLiteral("Brennik-R "));
    auto& device = Start<devsim::BrennikDevice>();
    device.SetCommitNeedsCodes(true);
    tab = std::make_unique<ConfigDlg>();
    ASSERT_TRUE(tab->Create(nullptr));
    tab->show();
    ASSERT_TRUE(tab->BuildPages());
    tab->UploadButton()->click();
    ASSERT_EQ(tab->StatusLine()->text(), Text(3102)) << boxes.Last().text.toStdString();
    CfgBrennikInputInfoDlg* input = nullptr;
    CfgBrennikOutputInfoDlg* output = nullptr;
    for (CMyDlgVP* page : tab->ShownPages()) {
        if (auto* p = dynamic_cast<CfgBrennikInputInfoDlg*>(page))
            input = p;
        if (auto* p = dynamic_cast<CfgBrennikOutputInfoDlg*>(page))
            output = p;
    }
    ASSERT_TRUE(input && output);

    // Every page is committed once, at the end of the output page; its break current fails.
    Type(input->m_TemUpper, QStringLiteral("300"));
    Type(output->m_OutHigh, QStringLiteral("19.5"));
    device.SilenceAt(31, brennikReg::OutBreak);
    const float temUpper = device.Memory().Float(brennikReg::TemUpper);
    const float outHigh = device.Memory().Float(brennikReg::OutHigh);
    ResetLog();
    SetSleepScale(0.1);
    tab->DownloadButton()->click();
    SetSleepScale(1);
    EXPECT_EQ(tab->StatusLine()->text(), Text(3104));

    // Both values went in and came back; no code was written, none read.
    const auto log = device.Accesses();
    const auto last = [&](unsigned address) {
        const RegisterAccess* found = nullptr;
        for (const RegisterAccess& a : log)
            if (a.kind == RegisterAccess::Kind::Write && a.address == address)
                found = &a;
        return found;
    };
    ASSERT_NE(last(brennikReg::OutHigh), nullptr) << Log();
    EXPECT_EQ(last(brennikReg::OutHigh)->Float(), outHigh);
    ASSERT_NE(last(brennikReg::TemUpper), nullptr) << Log();
    EXPECT_EQ(last(brennikReg::TemUpper)->Float(), temUpper);
    for (const RegisterAccess& a : log)
        EXPECT_TRUE(a.address != unsigned(brennikReg::CodeFirst) && a.address != unsigned(brennikReg::CodeSecond))
            << Log();
    EXPECT_EQ(device.Memory().Float(brennikReg::OutHigh), outHigh);
    EXPECT_EQ(device.Memory().Float(brennikReg::TemUpper), temUpper);
    EXPECT_EQ(device.Commits(), 0);
    EXPECT_FALSE(DeviceHeldValues().Holds());

    // The next download, with the break register answering again, stores the new values.
    device.ClearSilence();
    tab->DownloadButton()->click();
    EXPECT_EQ(tab->StatusLine()->text(), Text(3106)) << boxes.Last().text.toStdString();
    EXPECT_EQ(device.Memory().StoredFloat(brennikReg::OutHigh), 19.5f);
    EXPECT_EQ(device.Memory().StoredFloat(brennikReg::TemUpper), 300.0f);
}

// A write the transmitter carried out without its reply arriving, or a commit whose reply is
// lost: the download fails, and the working and stored registers end as before it. A
// transmitter that commits only after its codes ("Factory" release): the commit sent again after
// the put-back goes with them, in the same order. When that one is lost too, the device may have
// stored the new values: one box says so, and what the store may have kept stays held, with the
// store, for the next operation.
TEST_F(BrennikConfigTab, WritesAndACommitWhoseRepliesAreLostGoBack)
{
    const struct
    {
        const char* name;
        devsim::Simulator::RequestName request;
        int lost;  // replies lost
        bool codesNeeded;  // the transmitter commits only after the codes
        bool putBackFails;
        int box;  // after the primitive's own: 0 none
    } cases[] = {{"value write", {31, unsigned(brennikReg::OutHigh)}, 5, false, false, 0},
                 {"value write, put-back failing", {31, unsigned(brennikReg::OutHigh)}, 5, false, true, 9500},
                 {"commit", {91, 0}, 5, false, false, 0},
                 {"commit needing the codes, sent again with them", {91, 0}, 5, true, false, 0},
                 {"commit needing the codes, sent again unanswered", {91, 0}, 6, true, false, 9700}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseModel(QStringLiteral("Brennik-R "));
        auto& device = Start<devsim::BrennikDevice>();
        device.SetCommitNeedsCodes(c.codesNeeded);
        tab = std::make_unique<ConfigDlg>();
        ASSERT_TRUE(tab->Create(nullptr));
        tab->show();
        ASSERT_TRUE(tab->BuildPages());
        tab->UploadButton()->click();
        ASSERT_EQ(tab->StatusLine()->text(), Text(3102)) << boxes.Last().text.toStdString();
        CfgBrennikOutputInfoDlg* output = nullptr;
        for (CMyDlgVP* page : tab->ShownPages())
            if (auto* p = dynamic_cast<CfgBrennikOutputInfoDlg*>(page))
                output = p;
        ASSERT_NE(output, nullptr);
        Type(output->m_OutHigh, QStringLiteral("19.5"));
        const float outHigh = device.Memory().Float(brennikReg::OutHigh);
        device.InjectFaultAt(c.request, devsim::Fault::ReplyLost, c.lost);
        if (c.putBackFails)
            device.InjectFaultAt(c.request, devsim::Fault::Silence, -1);
        ResetLog();
        boxes.Clear();
        SetSleepScale(0.1);
        tab->DownloadButton()->click();
        SetSleepScale(1);
        EXPECT_EQ(tab->StatusLine()->text(), Text(3104));
        if (!c.putBackFails) {
            EXPECT_EQ(device.Memory().Float(brennikReg::OutHigh), outHigh);
        }
        EXPECT_EQ(device.Memory().StoredFloat(brennikReg::OutHigh), outHigh);
        EXPECT_EQ(DeviceHeldValues().Holds(), c.box != 0);
        // One box after the primitive's own, or none.
        EXPECT_EQ(boxes.Count() - BoxesWith(3177), c.box ? 1u : 0u) << boxes.Last().text.toStdString();
        for (const int id : {9500, 9510, 9700})
            EXPECT_EQ(BoxesWith(id), c.box == id ? 1u : 0u) << id;
        if (c.codesNeeded) {
            // The last commit follows both codes, as the first one did.
            // Writes by address and commits as 0, the channel's repeats taken out.
            const auto step = [](const RegisterAccess& a) -> std::optional<unsigned> {
                if (a.kind == RegisterAccess::Kind::Write)
                    return a.address;
                if (a.kind == RegisterAccess::Kind::Commit)
                    return 0u;
                return std::nullopt;
            };
            std::vector<unsigned> logged;
            for (const RegisterAccess& a : device.Accesses())
                if (const std::optional<unsigned> s = step(a))
                    logged.push_back(*s);
            const std::vector<unsigned> lastWrites = WithoutRepeats(logged, RepeatedSteps<unsigned>(step));
            ASSERT_GE(lastWrites.size(), 3u) << Log();
            EXPECT_EQ(std::vector<unsigned>(lastWrites.end() - 3, lastWrites.end()),
                      (std::vector<unsigned>{brennikReg::CodeFirst, brennikReg::CodeSecond, 0}))
                << Log();
        }

        // While the put-back still fails, an upload reads on and says what it shows.
        if (c.putBackFails) {
            tab->UploadButton()->click();
            EXPECT_EQ(tab->StatusLine()->text(), Text(9511)) << boxes.Last().text.toStdString();
            EXPECT_EQ(output->m_OutHigh.m_pEdit->text().toDouble(), 19.5);
            device.ClearFaults();
        }
        boxes.Clear();
        tab->DownloadButton()->click();
        EXPECT_EQ(tab->StatusLine()->text(), Text(3106)) << boxes.Last().text.toStdString();
        EXPECT_EQ(device.Memory().StoredFloat(brennikReg::OutHigh), 19.5f);
        EXPECT_FALSE(DeviceHeldValues().Holds());
        tab.reset();
    }
}
