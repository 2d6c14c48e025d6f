// A debt goes back as it was written, through the real main window: in the frame codes of the
// model it was written in whatever model a start picked, and its owed store with the
// write-authorisation codes that store was sent with, at every later put-back. A confirmed
// discard is no store. The simulated devices' working and stored images judge.
#include "AutomationFixture.h"

#include "app/HeldValuesQuestion.h"
#include "comm/HeldValues.h"
#include "config/ConfigGlobals.h"
#include "devsim/BrennikDevice.h"
#include "devsim/WendDevice.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "lines/brennik/CfgBrennikDevInfoDlg.h"
#include "lines/brennik/CfgBrennikOutputInfoDlg.h"
#include "lines/wend/ConfigWendOutputInfoDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>
#include <utility>

// Unity builds put this file with others: its own names.
namespace held_framing {

using Image = std::vector<std::uint8_t>;
using Images = std::pair<Image, Image>;

Images ImagesOf(devsim::RegisterDevice& device)
{
    return {device.Memory().Read(0, 0x200), device.Memory().ReadStored(0, 0x200)};
}

// Without the write-authorisation code registers, which every download writes.
Images WithoutCodes(Images images)
{
    for (Image* image : {&images.first, &images.second})
        for (const unsigned code : {unsigned(devsim::brennik::CodeFirst), unsigned(devsim::brennik::CodeSecond)})
            (*image)[code] = 0;
    return images;
}

std::size_t Questions(const MessageBoxRecorder& boxes)
{
    std::size_t n = 0;
    for (const RecordedBox& box : boxes.Boxes())
        n += box.buttons == MbButtons::Labelled;
    return n;
}

struct HeldRun
{
    AutomationFixture f;
    explicit HeldRun(const char* release) : f(QString::fromLatin1(release)) {}
    ~HeldRun() { DeviceHeldValues().TakeAll(); }

    bool Start(const char* model)
    {
        EXPECT_TRUE(SelectModelByName(f.shell, QString::fromLatin1(model)) && f.shell.SelectPort(kCom)) << model;
        f.shell.ClickStartButton();
        return g_Session.running && g_Session.port == kCom;
    }
    ConfigDlg& Uploaded()
    {
        ConfigDlg& tab = f.Dlg().Config();
        EXPECT_TRUE(f.shell.ClickTabOf(&tab));
        tab.UploadButton()->click();
        EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << f.shell.boxes.Last().text.toStdString();
        return tab;
    }
    void FailedDownload()
    {
        ConfigDlg& tab = f.Dlg().Config();
        tab.DownloadButton()->click();
        EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3104));
        EXPECT_TRUE(DeviceHeldValues().Holds());
    }
};

// "User": a Wend unit written as Wend-R (frame codes 182/107) owes OutHigh; a start that picks
// Wend-RL, whose first version frames by 170/85 (which the unit refuses), is answered "put them
// back now": they go back framed by the codes they were written with, and the start goes on.
TEST(HeldValuesFraming, ADebtGoesBackInTheFrameCodesItWasWrittenIn)
{
    const SleepShortened quick;
    HeldRun s("User");
    devsim::WendDevice device(s.f.shell.installation.PortsFolder(), kCom);
    device.SetUserLocked(true);
    ASSERT_TRUE(s.f.shell.Start());
    ASSERT_TRUE(s.Start("Wend-R")) << s.f.shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = s.Uploaded();
    const Images before = ImagesOf(device);
    RetypeLine(FindShownPage<ConfigWendOutputInfoDlg>(tab)->m_OutHigh.m_pEdit, QStringLiteral("19.5"));
    device.InjectFaultAt({31, devsim::wend::kOut1.outHigh}, devsim::Fault::ReplyLost, 5);
    device.InjectFaultAt({31, devsim::wend::kOut1.outHigh}, devsim::Fault::Silence, -1);
    s.FailedDownload();
    device.ClearFaults();
    ASSERT_NE(ImagesOf(device), before);
    s.f.shell.boxes.Clear();
    s.f.shell.boxes.Answer(kPutBackNow);
    EXPECT_TRUE(s.Start("Wend-RL")) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
    EXPECT_EQ(ImagesOf(device), before);
    EXPECT_FALSE(DeviceHeldValues().HoldsAny());
}

// "Factory": a Brennik whose commit needs the write-authorisation codes since the last commit.
// A download's commit goes in unanswered; its put-back's codes go unanswered, so the commit it
// owes is not sent again: the debt owes OutHigh and that commit, with its codes. At a later
// put-back (the next operation, the unit's start, the closing) the commit goes again after its
// codes and is taken: the unit ends as before the download.
TEST(HeldValuesFraming, AnOwedStoreGoesAgainWithItsCodesAtEveryLaterPutBack)
{
    enum class Then { Operation, Start, Close };
    const SleepShortened quick;
    for (const Then then : {Then::Operation, Then::Start, Then::Close}) {
        SCOPED_TRACE(then == Then::Operation ? "the next operation" : then == Then::Start ? "a start" : "the closing");
        HeldRun s("Factory");
        devsim::BrennikDevice device(s.f.shell.installation.PortsFolder(), kCom);
        device.SetCommitNeedsCodes(true);
        ASSERT_TRUE(s.f.shell.Start());
        ASSERT_TRUE(s.Start("Brennik-R")) << s.f.shell.boxes.Last().text.toStdString();
        ConfigDlg& tab = s.Uploaded();
        const Images before = ImagesOf(device);
        RetypeLine(FindShownPage<CfgBrennikOutputInfoDlg>(tab)->m_OutHigh.m_pEdit, QStringLiteral("19.5"));
        device.InjectFaultAt({91, 0}, devsim::Fault::ReplyLost, 1);
        device.InjectFaultAt({91, 0}, devsim::Fault::Silence, -1);
        device.InjectFaultAt({11, devsim::brennik::CodeFirst}, devsim::Fault::None, 1);
        device.InjectFaultAt({11, devsim::brennik::CodeFirst}, devsim::Fault::Silence, -1);
        s.FailedDownload();
        ASSERT_TRUE(DeviceHeldValues().Unstored().MayHaveStored());
        EXPECT_EQ(device.Memory().StoredFloat(devsim::brennik::OutHigh), 19.5f);
        device.ClearFaults();
        s.f.shell.boxes.Clear();
        switch (then) {
        case Then::Operation:
            s.Uploaded();
            break;
        case Then::Start:
            s.f.shell.boxes.Answer(kPutBackNow);
            EXPECT_TRUE(s.Start("Brennik-R")) << s.f.shell.boxes.Last().text.toStdString();
            EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
            break;
        case Then::Close:
            // The closing asks too: it is that unit.
            s.f.shell.boxes.Answer(kPutBackNow);
            s.f.Dlg().close();
            break;
        }
        EXPECT_EQ(WithoutCodes(ImagesOf(device)), WithoutCodes(before));
        EXPECT_EQ(device.Memory().StoredFloat(devsim::brennik::OutHigh), device.Memory().Float(devsim::brennik::OutHigh));
        EXPECT_FALSE(DeviceHeldValues().HoldsAny());
    }
}

// "User": a download that writes another device number is discarded (the commit question
// answered No). The device keeps its number, and so does the program: the next failed
// download is filed under it, and the unit's start asks about it and puts it back.
TEST(HeldValuesFraming, AConfirmedDiscardIsNoStore)
{
    const SleepShortened quick;
    HeldRun s("User");
    devsim::BrennikDevice device(s.f.shell.installation.PortsFolder(), kCom);
    device.SetUserLocked(true);
    ASSERT_TRUE(s.f.shell.Start());
    ASSERT_TRUE(s.Start("Brennik-R")) << s.f.shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = s.Uploaded();
    const Images before = ImagesOf(device);
    RetypeLine(FindShownPage<CfgBrennikDevInfoDlg>(tab)->m_DevID.m_pEdit, QStringLiteral("7777777"));
    s.f.shell.boxes.Clear();
    s.f.shell.boxes.Answer(MbAnswer::No);
    device.ResetLog();
    tab.DownloadButton()->click();
    EXPECT_TRUE(device.WrittenAddresses().count(devsim::brennik::DeviceNumber));
    EXPECT_EQ(device.Discards(), 1);
    EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(IDS_DISCARDED_KEPT_STORED));
    EXPECT_EQ(ImagesOf(device), before);
    EXPECT_FALSE(DeviceHeldValues().HoldsAny());

    s.Uploaded();
    RetypeLine(FindShownPage<CfgBrennikOutputInfoDlg>(tab)->m_OutHigh.m_pEdit, QStringLiteral("19.5"));
    device.InjectFaultAt({31, devsim::brennik::OutHigh}, devsim::Fault::ReplyLost, 5);
    device.InjectFaultAt({31, devsim::brennik::OutHigh}, devsim::Fault::Silence, -1);
    s.FailedDownload();
    device.ClearFaults();
    s.f.shell.boxes.Clear();
    s.f.shell.boxes.Answer(kPutBackNow);
    EXPECT_TRUE(s.Start("Brennik-R")) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
    EXPECT_EQ(ImagesOf(device), before);
    EXPECT_FALSE(DeviceHeldValues().HoldsAny());
}

}  // namespace held_framing

