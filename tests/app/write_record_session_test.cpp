// The channel's one record of the working registers in the whole window, judged by the simulated
// device's working and stored memory. A download on Ostra-R fails in each of the ways of the
// fault list, started from the configuration tab's button or by the control system's
// DownloadFromData datagram; then the technician goes on: the same download once the device
// answers again, an upload (its commit stores) from the tab, by UploadToData or as a flow's
// step, the calibration page's Exit (Ostra's end command is a store), closing the window, or a
// new start on the same port without switching the device off (the identity check stores): of
// the same model, of another model of the line, of a line without an identity check (Hesk) and
// back, with another unit on the port, or once the lost port is back. Nothing a failed download left is ever stored, what is held goes
// back to the unit that owes it before anything else, and another unit gets none of it.
#include "AutomationFixture.h"

#include "app/HeldValuesQuestion.h"
#include "automation/AssistantWindows.h"
#include "automation/StepCodes.h"
#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "devsim/BrennikDevice.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/HeskDevice.h"
#include "framework/ConfigPageBase.h"
#include "framework/LangString.h"
#include "lines/brennik/CfgBrennikOutputInfoDlg.h"
#include "lines/brennik/SetBrennikCalibrateDlg.h"
#include "lines/hesk/ConfigHeskDlgs.h"
#include "lines/rundel/ConfigRundelDlgs.h"
#include "lines/rundel/SettingRundelCalibrateDlg.h"
#include "lines/ostra/ConfigOstraInputDlg.h"
#include "lines/ostra/ConfigOstraOutputDlg.h"
#include "lines/ostra/OstraRegisters.h"
#include "lines/ostra/SettingOstraCalibrateDlg.h"
#include "support/WriteRecordFaults.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <tuple>

using devsim::Fault;
using write_record::FaultCase;
using write_record::kFaults;
using write_record::Registers;

namespace {

enum class DownloadWay { TabDownload, RemoteDownload };
enum class FollowUp
{
    Retry,
    Upload,
    RemoteUpload,
    CalibrationExit,
    CloseWindow,
    NewStart,
    OtherModelStart,
    HeskThenBack,
    OtherUnitStart,
    LostPortStart,
    FlowUpload
};

// The output's upper end (OutHigh), in 0.001 mA.
constexpr unsigned kOstraOutHigh = 396;

// The value register a download changes (and where the fault sits), and its new value.
struct DownloadChange
{
    unsigned address;
    std::uint16_t value;
};
DownloadChange ChangeByWay(DownloadWay how)
{
    return how == DownloadWay::TabDownload ? DownloadChange{OstraReg::kRangeUpperCH1, 550} : DownloadChange{kOstraOutHigh, 19000};
}

const char* FollowUpName(FollowUp then)
{
    static const char* const names[] = {"retry",      "upload",            "remote upload",
                                        "calibration exit", "close window", "new start",
                                        "start of another model", "Hesk start and back", "start with another unit",
                                        "start after the port was lost", "flow upload"};
    return names[int(then)];
}
void PrintTo(DownloadWay how, std::ostream* os)
{
    *os << (how == DownloadWay::TabDownload ? "tab download" : "remote download");
}
void PrintTo(FollowUp then, std::ostream* os)
{
    *os << FollowUpName(then);
}

// What a failure says of the values it left held, and what the refusal of a store and the
// closing (or a start that does not go on) say of that debt afterwards: one text each, whichever
// way the download came.
struct DebtTexts
{
    int failure, refusal, closing;
};
constexpr DebtTexts kNotStored{9500, 9410, 9503};
constexpr DebtTexts kMayHaveStored{9700, 9701, 9703};

// Whether a failed download leaves a store that may have gone in. The remote download writes
// one value: a line cut after it takes the store that follows unanswered. The tab's download
// fails at its next write and sends no store.
bool StoreMayHaveGoneIn(DownloadWay how, const FaultCase& fault)
{
    return how == DownloadWay::RemoteDownload && std::string(fault.name) == "line cut after a write";
}

// A test name from a text.
std::string TestNameOf(const std::string& text)
{
    std::string name;
    for (const char c : text)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

std::size_t BoxesSaying(const MessageBoxRecorder& boxes, const QString& text)
{
    std::size_t n = 0;
    for (const auto& box : boxes.Boxes())
        n += box.text == text;
    return n;
}

bool AnyWrittenMark(ConfigDlg& tab)
{
    for (CMyDlgVP* page : tab.ShownPages())
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            if (item->m_pWrittenMark && !item->m_pWrittenMark->isHidden())
                return true;
    return false;
}

class OstraSession : public ::testing::TestWithParam<std::tuple<DownloadWay, FollowUp, std::size_t>>
{
protected:
    void SetUp() override { SetSleepScale(0.1); }
    void TearDown() override { SetSleepScale(1); }

    // One row: the fault during the download, healed or not, then the follow-up.
    void Row(DownloadWay how, const FaultCase& fault, bool healed, FollowUp then)
    {
        AutomationFixture f;
        auto device = std::make_unique<devsim::OstraDevice>(f.shell.installation.PortsFolder(), kCom);
        ASSERT_TRUE(f.shell.Start());
        ASSERT_TRUE(SelectModelByName(f.shell, QStringLiteral("Ostra-R")) && f.shell.SelectPort(kCom));
        f.shell.ClickStartButton();
        ASSERT_TRUE(g_Session.running) << f.shell.boxes.Last().text.toStdString();
        f.EnableRemote();
        ConfigDlg& tab = f.Dlg().Config();
        ASSERT_TRUE(f.shell.ClickTabOf(&tab));
        const QString text3102 = LoadLangString(3102), text3104 = LoadLangString(3104),
                      text3106 = LoadLangString(3106);
        const bool mayHaveStored = fault.held && StoreMayHaveGoneIn(how, fault);
        const DebtTexts& debt = mayHaveStored ? kMayHaveStored : kNotStored;
        // Loaded now: closing the window unloads the language.
        const QString refusalText = LoadLangString(debt.refusal), closingText = LoadLangString(debt.closing);
        tab.UploadButton()->click();
        ASSERT_EQ(tab.StatusLine()->text(), text3102) << f.shell.boxes.Last().text.toStdString();
        const QString outHighBefore = FindShownPage<ConfigOstraOutputDlg>(tab)->m_OutHigh.m_pEdit->text();
        auto before = Registers(*device, true);
        ASSERT_EQ(before, Registers(*device, false));
        const DownloadChange change = ChangeByWay(how);
        auto download = [&] {
            if (how == DownloadWay::TabDownload) {
                tab.DownloadButton()->click();
                return tab.StatusLine()->text() == text3106;
            }
            const auto reply = f.Command(StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"},
                                                  {"targetObject", "OutHigh"}, {"valueRecv", "19"}}));
            EXPECT_TRUE(reply) << "no reply";
            const QString code = reply ? ReplyField(*reply, "statusCode") : QString();
            EXPECT_TRUE(code == QString::number(STEP_OK_DATA) || code == QString::number(STEP_DOWNLOAD_FAILED))
                << code.toStdString();
            return code == QString::number(STEP_OK_DATA);
        };
        if (how == DownloadWay::TabDownload) {
            RetypeLine(FindShownPage<ConfigOstraInputDlg>(tab)->m_TemUpper.m_pEdit, QStringLiteral("250"));
            RetypeLine(FindShownPage<ConfigOstraOutputDlg>(tab)->m_OutHigh.m_pEdit, QStringLiteral("19.000"));
        }

        fault.fault(*device, change.address);
        f.shell.boxes.Clear();
        EXPECT_FALSE(download());
        EXPECT_EQ(tab.StatusLine()->text(), text3104);
        EXPECT_EQ(Registers(*device, true), before);
        if (!fault.held) {
            EXPECT_EQ(Registers(*device, false), before);
        }
        EXPECT_EQ(DeviceHeldValues().Holds(), fault.held);
        // A store sent after a cut may have gone in: the failure says so instead, and what it
        // may have kept is not undone by switching off and on. A remote command's boxes go to
        // its one notice and the remote log.
        EXPECT_EQ(DeviceHeldValues().Unstored().MayHaveStored(), mayHaveStored);
        const auto told = [&](int id) {
            const QString text = LoadLangString(id);
            return BoxesSaying(f.shell.boxes, text) + (how == DownloadWay::RemoteDownload && f.LogHas(text));
        };
        EXPECT_EQ(told(debt.failure), fault.held ? 1u : 0u);
        EXPECT_EQ(told(kNotStored.failure) + told(kMayHaveStored.failure), fault.held ? 1u : 0u);
        EXPECT_LE(f.shell.boxes.Count(), 2u);
        EXPECT_FALSE(AnyWrittenMark(tab));
        // A number never puts held values back by itself: the owing unit's own start asks, and
        // it is that unit.
        const auto itIsThatUnit = [&] {
            if (fault.held)
                f.shell.boxes.Answer(kPutBackNow);
        };

        if (healed)
            fault.heal(*device, change.address);
        f.shell.boxes.Clear();
        const bool startsElsewhere = then == FollowUp::NewStart || then == FollowUp::OtherModelStart ||
                                     then == FollowUp::HeskThenBack || then == FollowUp::OtherUnitStart ||
                                     then == FollowUp::LostPortStart;
        auto start = [&](const char* model) {
            EXPECT_TRUE(SelectModelByName(f.shell, QString::fromLatin1(model)) && f.shell.SelectPort(kCom));
            f.shell.ClickStartButton();
        };
        // The closing asks too, on the session's port: it is that unit.
        if (then == FollowUp::NewStart || then == FollowUp::OtherModelStart || then == FollowUp::CloseWindow)
            itIsThatUnit();
        switch (then) {
        case FollowUp::Retry:
            EXPECT_TRUE(download()) << f.shell.boxes.Last().text.toStdString();
            EXPECT_EQ(device->Memory().StoredU16(change.address), change.value);
            EXPECT_EQ(Registers(*device, true), Registers(*device, false));
            break;
        case FollowUp::Upload:
            // Its commit stores: refused before its first read while a put-back remains.
            tab.UploadButton()->click();
            EXPECT_EQ(tab.StatusLine()->text(), healed ? text3102 : LoadLangString(3101));
            if (healed) {
                EXPECT_EQ(FindShownPage<ConfigOstraOutputDlg>(tab)->m_OutHigh.m_pEdit->text(), outHighBefore);
            }
            break;
        case FollowUp::RemoteUpload: {
            const auto reply = f.Command(StepXml({{"region", "Config"}, {"actionCommand", "UploadToData"},
                                                  {"targetObject", "OutHigh"}}));
            ASSERT_TRUE(reply) << "no reply";
            EXPECT_EQ(ReplyField(*reply, "statusCode"), QString::number(healed ? STEP_OK_DATA : STEP_UPLOAD_FAILED));
            if (healed) {
                EXPECT_EQ(ReplyField(*reply, "valueSend"), outHighBefore);
            }
            break;
        }
        case FollowUp::CalibrationExit: {
            ASSERT_TRUE(f.shell.ClickTabOf(&f.Dlg().Setting()));
            auto* page = dynamic_cast<SettingOstraCalibrateDlg*>(f.Dlg().Setting().CurrentPage());
            ASSERT_NE(page, nullptr);
            page->m_pExit->click();
            break;
        }
        case FollowUp::CloseWindow:
            f.Dlg().close();
            EXPECT_TRUE(f.Dlg().Ended());
            break;
        case FollowUp::NewStart:
            f.shell.ClickStartButton();
            EXPECT_EQ(g_Session.running, true);
            break;
        case FollowUp::OtherModelStart:
            start("Ostra-T");
            break;
        case FollowUp::HeskThenBack:
            // Hesk's start checks nothing: the technician is asked before it starts, and says
            // another device; the Ostra unit, started again, gets its values back.
            f.shell.boxes.Answer(kAnotherDevice);
            start("Hesk-VI");
            EXPECT_EQ(f.shell.boxes.Count(), fault.held ? 1u : 0u);
            if (fault.held) {
                EXPECT_EQ(f.shell.boxes.Last().buttons, MbButtons::Labelled);
            }
            EXPECT_EQ(DeviceHeldValues().HoldsAny(), fault.held);
            f.shell.boxes.Clear();
            itIsThatUnit();
            start("Ostra-R");
            break;
        case FollowUp::OtherUnitStart: {
            // Another unit takes the port: it has a number and values of its own, and owes
            // nothing.
            device.reset();
            device = std::make_unique<devsim::OstraDevice>(f.shell.installation.PortsFolder(), kCom);
            device->Memory().SetU16(274, 4321);
            for (const unsigned address : {unsigned(OstraReg::kRangeUpperCH1), kOstraOutHigh})
                device->Memory().SetU16(address, device->Memory().U16(address) - 10);
            before = Registers(*device, true);
            start("Ostra-R");
            EXPECT_TRUE(g_Session.running);
            EXPECT_EQ(Registers(*device, false), before);
            EXPECT_EQ(Registers(*device, true), before);
            EXPECT_FALSE(DeviceHeldValues().Holds());
            // The owing unit's values are kept for it.
            EXPECT_EQ(DeviceHeldValues().HoldsElsewhere(), fault.held);
            EXPECT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
            DeviceHeldValues().TakeAll();
            return;
        }
        case FollowUp::LostPortStart: {
            // The adapter is pulled while the unit keeps what it holds; Start finds no port and
            // locks the session. The same unit comes back on the port.
            const auto working = device->Memory().Read(0, 0x200), stored = device->Memory().ReadStored(0, 0x200);
            device.reset();
            f.shell.ClickStartButton();
            EXPECT_EQ(f.shell.boxes.Last().text, LoadLangString(3029));
            EXPECT_FALSE(g_Session.running);
            EXPECT_TRUE(f.Dlg().TabCtrl().m_TabLock);
            f.shell.boxes.Clear();
            device = std::make_unique<devsim::OstraDevice>(f.shell.installation.PortsFolder(), kCom);
            device->Memory().Preset(0, stored);
            device->Memory().Write(0, working);
            itIsThatUnit();
            f.shell.ClickStartButton();
            EXPECT_TRUE(g_Session.running);
            break;
        }
        case FollowUp::FlowUpload: {
            const FlowRecord flow = g_CurrentFlow;
            g_CurrentFlow.steps = {MakeStep("Config", "UploadToData", "OutHigh")};
            SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
            AutoAssistantDlg& assistant = f.Dlg().Assistant();
            f.Dlg().m_FlowFailed = false;
            assistant.StartButton()->click();
            g_CurrentFlow = flow;
            // Values read while a put-back remains are no answer, as for the remote command.
            EXPECT_EQ(assistant.m_StepResult, healed ? STEP_OK_DATA : STEP_UPLOAD_FAILED);
            // Failed at the upload, or, healed, not complete at its end (it calibrated nothing).
            EXPECT_TRUE(f.Dlg().m_FlowFailed);
            if (healed) {
                // To its end: an upload calibrates nothing, so the run is not complete.
                EXPECT_EQ(Status(f.Dlg()), NothingCalibratedNote(f.Dlg()));
                EXPECT_EQ(FindShownPage<ConfigOstraOutputDlg>(tab)->m_OutHigh.m_pEdit->text(), outHighBefore);
            }
            break;
        }
        }
        if (then != FollowUp::Retry) {
            EXPECT_EQ(Registers(*device, true), before);
        }
        if (healed) {
            if (then != FollowUp::Retry) {
                EXPECT_EQ(Registers(*device, false), before);
            }
            EXPECT_FALSE(DeviceHeldValues().HoldsAny());
            const auto questions = std::count_if(f.shell.boxes.Boxes().begin(), f.shell.boxes.Boxes().end(),
                                                 [](const RecordedBox& box) { return box.buttons == MbButtons::Labelled; });
            // A flow that calibrates nothing ends with the box that names the points it left.
            const auto notes = std::count_if(f.shell.boxes.Boxes().begin(), f.shell.boxes.Boxes().end(),
                                             [&](const RecordedBox& box) {
                                                 return then == FollowUp::FlowUpload && box.text == NothingCalibratedNote(f.Dlg());
                                             });
            EXPECT_EQ(f.shell.boxes.Count(), std::size_t(questions + notes)) << f.shell.boxes.Last().text.toStdString();
        } else {
            // Still held: a store is refused; a new start or the closing window says to switch
            // the device off and on.
            const QString& said = startsElsewhere || then == FollowUp::CloseWindow ? closingText : refusalText;
            // A remote command's box goes to the remote log; closing names the unit after 9503.
            if (then == FollowUp::RemoteUpload) {
                EXPECT_TRUE(f.LogHas(said));
            } else if (then == FollowUp::CloseWindow) {
                // Its box, answered "put them back now", then the list.
                EXPECT_EQ(f.shell.boxes.Count(), 2u);
                const QString where = QStringLiteral("\nCOM%1").arg(kCom);
                const QString& closing = f.shell.boxes.Last().text;
                EXPECT_TRUE(closing.startsWith(said + where)) << closing.toStdString();
            } else {
                EXPECT_EQ(BoxesSaying(f.shell.boxes, said), 1u) << f.shell.boxes.Last().text.toStdString();
            }
            EXPECT_TRUE(DeviceHeldValues().HoldsAny());
        }
        DeviceHeldValues().TakeAll();
    }
};

}  // namespace

TEST_P(OstraSession, AFailedDownloadLeavesNothingALaterStoreKeeps)
{
    const auto [how, then, index] = GetParam();
    const FaultCase& fault = kFaults[index];
    for (const bool healed : {true, false}) {
        // While a held put-back still fails, what follows must refuse or warn; a fault that
        // holds nothing leaves nothing for it to refuse.
        // The unit back on a lost port comes back answering.
        const bool refuses = then != FollowUp::Retry && then != FollowUp::LostPortStart;
        if (!healed && (!fault.held || !refuses))
            continue;
        SCOPED_TRACE(healed ? "healed" : "still failing");
        Row(how, fault, healed, then);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, OstraSession,
                         ::testing::Combine(::testing::Values(DownloadWay::TabDownload, DownloadWay::RemoteDownload),
                                            ::testing::Values(FollowUp::Retry, FollowUp::Upload, FollowUp::RemoteUpload,
                                                              FollowUp::CalibrationExit, FollowUp::CloseWindow,
                                                              FollowUp::NewStart, FollowUp::OtherModelStart,
                                                              FollowUp::HeskThenBack, FollowUp::OtherUnitStart,
                                                              FollowUp::LostPortStart, FollowUp::FlowUpload),
                                            ::testing::Range(std::size_t{0}, std::size(kFaults))),
                         [](const auto& info) {
                             const DownloadWay how = std::get<0>(info.param);
                             return TestNameOf(std::string(how == DownloadWay::TabDownload ? "Tab " : "Remote ") +
                                               kFaults[std::get<2>(info.param)].name + ", then " +
                                               FollowUpName(std::get<1>(info.param)));
                         });

// A line whose writes take effect at once (Hesk-VI): a failed download holds nothing, so closing
// the window and a new start have nothing to put back and nothing to warn of; the device keeps
// what the failure left (the old values, or the mix the technician was told of).
TEST(HeskSession, AFailedDownloadOwesNothingToClosingOrANewStart)
{
    const SleepShortened quick;
    using devsim::HeskDevice;
    for (const bool putBackFails : {false, true}) {
        for (const FollowUp then : {FollowUp::CloseWindow, FollowUp::NewStart}) {
            SCOPED_TRACE(std::string(putBackFails ? "put-back failing" : "reply lost") + ", then " + FollowUpName(then));
            AutomationFixture f;
            HeskDevice device(f.shell.installation.PortsFolder(), kCom);
            ASSERT_TRUE(f.shell.Start());
            ASSERT_TRUE(SelectModelByName(f.shell, QStringLiteral("Hesk-VI")) && f.shell.SelectPort(kCom));
            f.shell.ClickStartButton();
            ASSERT_TRUE(g_Session.running) << f.shell.boxes.Last().text.toStdString();
            ConfigDlg& tab = f.Dlg().Config();
            ASSERT_TRUE(f.shell.ClickTabOf(&tab));
            const QString text9501 = LoadLangString(9501);
            tab.UploadButton()->click();
            ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << f.shell.boxes.Last().text.toStdString();
            const auto before = Registers(device, false);
            RetypeLine(FindShownPage<ConfigHeskOutputDlg>(tab)->m_OutHigh.m_pEdit, QStringLiteral("19.000"));
            device.InjectFaultAt(1, HeskDevice::kOutHighCurrent, Fault::ReplyLost, 3);
            if (putBackFails)
                device.InjectFaultAt(1, HeskDevice::kOutHighCurrent, Fault::Silence, -1);
            f.shell.boxes.Clear();
            tab.DownloadButton()->click();
            EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3104));
            EXPECT_EQ(BoxesSaying(f.shell.boxes, text9501), putBackFails ? 1u : 0u);
            const auto left = Registers(device, false);
            if (!putBackFails) {
                EXPECT_EQ(left, before);
            }
            EXPECT_FALSE(DeviceHeldValues().Holds());

            device.ClearFaults();
            f.shell.boxes.Clear();
            if (then == FollowUp::CloseWindow) {
                f.Dlg().close();
                EXPECT_TRUE(f.Dlg().Ended());
            } else {
                f.shell.ClickStartButton();
                EXPECT_TRUE(g_Session.running);
            }
            EXPECT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
            EXPECT_EQ(Registers(device, false), left);
            EXPECT_FALSE(DeviceHeldValues().Holds());
        }
    }
}

// A check across items takes an unticked partner as the device was last seen to hold it: after a
// failed download the item it wrote is that again when its change went back, and not known when
// the put-back failed too (the device holds one of two values).
TEST(HeskSession, AFailedDownloadKnowsWhatWentBackAndForgetsWhatMayNot)
{
    const SleepShortened quick;
    using devsim::HeskDevice;
    for (const bool putBackFails : {false, true}) {
        SCOPED_TRACE(putBackFails ? "put-back failing" : "put back");
        AutomationFixture f;
        HeskDevice device(f.shell.installation.PortsFolder(), kCom);
        ASSERT_TRUE(f.shell.Start());
        ASSERT_TRUE(SelectModelByName(f.shell, QStringLiteral("Hesk-VI")) && f.shell.SelectPort(kCom));
        f.shell.ClickStartButton();
        ASSERT_TRUE(g_Session.running) << f.shell.boxes.Last().text.toStdString();
        ConfigDlg& tab = f.Dlg().Config();
        ASSERT_TRUE(f.shell.ClickTabOf(&tab));
        tab.UploadButton()->click();
        ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << f.shell.boxes.Last().text.toStdString();
        auto* output = FindShownPage<ConfigHeskOutputDlg>(tab);
        ASSERT_NE(output, nullptr);
        tab.SelectOnly(&output->m_OutHigh);
        RetypeLine(output->m_OutHigh.m_pEdit, QStringLiteral("19.000"));
        device.InjectFaultAt(1, HeskDevice::kOutHighCurrent, Fault::ReplyLost, 3);
        if (putBackFails)
            device.InjectFaultAt(1, HeskDevice::kOutHighCurrent, Fault::Silence, -1);
        tab.DownloadButton()->click();
        ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3104));
        device.ClearFaults();

        // The lower limit alone, 2 below what the upper one held before: the check needs the
        // upper one as the device holds it.
        const auto left = Registers(device, false);
        tab.SelectOnly(&output->m_OutLow);
        RetypeLine(output->m_OutLow.m_pEdit, QStringLiteral("18.000"));
        f.shell.boxes.Clear();
        tab.DownloadButton()->click();
        if (putBackFails) {
            EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3104));
            EXPECT_EQ(f.shell.boxes.Last().text, LoadLangString(9954).arg(output->m_OutHigh.m_Caption.trimmed()));
            EXPECT_EQ(Registers(device, false), left);
        } else {
            EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << f.shell.boxes.Last().text.toStdString();
        }
    }
}

// What a failed download or calibration Save left held on one line's device, then a start of
// another model or another unit on the same port: another line's device or another unit (the
// owing one taken away) gets none of it and the values stay with their unit; the owing unit,
// found by its number, gets them back at the start.
TEST(HeldValuesAcrossLines, BelongToTheUnitThatOwesThem)
{
    using devsim::Fault;
    using MakeDevice = std::function<std::unique_ptr<devsim::Simulator>(const QString& folder)>;
    // The operation's write is taken without its reply, and never again: its put-back fails
    // and is held.
    using Failing = std::function<void(AutomationFixture&, devsim::Simulator&)>;
    const auto takenThenSilent = [](devsim::Simulator& device, devsim::Simulator::RequestName write, int attempts) {
        device.InjectFaultAt(write, Fault::ReplyLost, attempts);
        device.InjectFaultAt(write, Fault::Silence, -1);
    };
    const auto download = [](AutomationFixture& f) {
        ConfigDlg& tab = f.Dlg().Config();
        tab.DownloadButton()->click();
        EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3104));
    };
    const auto calibrationPage = [](AutomationFixture& f) {
        EXPECT_TRUE(f.shell.ClickTabOf(&f.Dlg().Setting()));
        return f.Dlg().Setting().CurrentPage();
    };
    const auto onlyPoint = [](CMySettingDlgVP& page, CSetObjProcess& point, const char* value) {
        point.m_pEdit->setText(QString::fromLatin1(value));
        page.SelectSetPoints(page.m_pSetPoints, false);
        point.m_pSelectBox->setChecked(true);
        point.EnableItemControls(true);
    };
    const auto save = [](auto& page) {
        page.m_pSave->click();
        EXPECT_NE(page.m_pStatus->text(), LoadLangString(4152));
    };
    const Failing brennikDownload = [&](AutomationFixture& f, devsim::Simulator& device) {
        RetypeLine(FindShownPage<CfgBrennikOutputInfoDlg>(f.Dlg().Config())->m_OutHigh.m_pEdit, QStringLiteral("19.5"));
        takenThenSilent(device, {31, devsim::brennik::OutHigh}, 5);
        download(f);
    };
    const Failing brennikSave = [&](AutomationFixture& f, devsim::Simulator& device) {
        auto* page = dynamic_cast<SetBrennikCalibrateDlg*>(calibrationPage(f));
        ASSERT_NE(page, nullptr);
        onlyPoint(*page, page->m_Cali4mA, "4.012");
        takenThenSilent(device, {31, devsim::brennik::CaliOut4mA}, 5);
        save(*page);
    };
    const Failing rundelDownload = [&](AutomationFixture& f, devsim::Simulator& device) {
        RetypeLine(FindShownPage<ConfigRundelOutputDlg>(f.Dlg().Config())->m_OutBreak.m_pEdit, QStringLiteral("9.000"));
        takenThenSilent(device, {1, 6}, 3);
        download(f);
    };
    const Failing rundelSave = [&](AutomationFixture& f, devsim::Simulator& device) {
        auto* page = dynamic_cast<SettingRundelCalibrateDlg*>(calibrationPage(f));
        ASSERT_NE(page, nullptr);
        if (page->m_pRangeCH1)
            page->m_pRangeCH1->setCurrentIndex(0);
        onlyPoint(*page, page->m_Cali4mACH1, "4.010");
        // The first output's low point sits at 32 or 36 by the chip.
        takenThenSilent(device, {1, 32}, 3);
        takenThenSilent(device, {1, 36}, 3);
        save(*page);
    };
    const auto brennik = [](const QString& folder) -> std::unique_ptr<devsim::Simulator> {
        return std::make_unique<devsim::BrennikDevice>(folder, kCom);
    };
    const auto rundel = [](const QString& folder) -> std::unique_ptr<devsim::Simulator> {
        return std::make_unique<devsim::RundelDevice>(folder, kCom);
    };
    const struct
    {
        const char* name;
        const char* owingModel;
        MakeDevice owing;
        Failing failedDownload, failedSave;
        const char* nextModel;
        MakeDevice next;  // the device put on the port instead; none: the owing one stays
        bool asks;
    } rows[] = {
        {"Brennik then Dorsalo", "Brennik-R", brennik, brennikDownload, brennikSave, "Dorsalo-R",
         [](const QString& folder) -> std::unique_ptr<devsim::Simulator> {
             return std::make_unique<devsim::DorsaloDevice>(folder, kCom);
         }, true},
        {"Brennik-R then Brennik-T", "Brennik-R", brennik, brennikDownload, brennikSave, "Brennik-T", nullptr, true},
        {"Rundel then Ostra", "Rundel-1", rundel, rundelDownload, rundelSave, "Ostra-R",
         [](const QString& folder) -> std::unique_ptr<devsim::Simulator> {
             return std::make_unique<devsim::OstraDevice>(folder, kCom);
         }, true},
        {"Rundel then another Rundel unit", "Rundel-1", rundel, rundelDownload, rundelSave, "Rundel-1",
         [](const QString& folder) -> std::unique_ptr<devsim::Simulator> {
             // Its own number, and values of its own where the owing unit's would go back.
             auto other = std::make_unique<devsim::RundelDevice>(folder, kCom);
             other->Memory().SetU16(2, 4321);
             for (const unsigned address : {6u, 32u, 36u})
                 other->Memory().SetU16(address, other->Memory().U16(address) - 10);
             return other;
         }, false},
    };
    const SleepShortened quick;
    for (const auto& row : rows) {
        for (const bool bySave : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (bySave ? ", held from a calibration Save" : ", held from a download"));
            AutomationFixture f;
            std::unique_ptr<devsim::Simulator> device = row.owing(f.shell.installation.PortsFolder());
            auto images = [&device] {
                devsim::RegisterMemory* memory = nullptr;
                if (auto* regular = dynamic_cast<devsim::RegularDevice*>(device.get()))
                    memory = &regular->Memory();
                else if (auto* reg = dynamic_cast<devsim::RegisterDevice*>(device.get()))
                    memory = &reg->Memory();
                return std::make_pair(memory->Read(0, 0x200), memory->ReadStored(0, 0x200));
            };
            ASSERT_TRUE(f.shell.Start());
            ASSERT_TRUE(SelectModelByName(f.shell, QString::fromLatin1(row.owingModel)) && f.shell.SelectPort(kCom));
            f.shell.ClickStartButton();
            ASSERT_TRUE(g_Session.running) << f.shell.boxes.Last().text.toStdString();
            ConfigDlg& tab = f.Dlg().Config();
            ASSERT_TRUE(f.shell.ClickTabOf(&tab));
            tab.UploadButton()->click();
            ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << f.shell.boxes.Last().text.toStdString();
            const auto before = images();
            ASSERT_EQ(before.first, before.second);
            (bySave ? row.failedSave : row.failedDownload)(f, *device);
            ASSERT_TRUE(DeviceHeldValues().Holds());
            ASSERT_NE(images().first, before.first) << "the device took nothing to put back";

            if (row.next) {
                device.reset();
                device = row.next(f.shell.installation.PortsFolder());
            } else {
                // The line answers again.
                device->ClearFaults();
            }
            const auto fresh = images();
            f.shell.boxes.Clear();
            if (row.asks)
                f.shell.boxes.Answer(row.next ? kAnotherDevice : kPutBackNow);
            ASSERT_TRUE(SelectModelByName(f.shell, QString::fromLatin1(row.nextModel)) && f.shell.SelectPort(kCom));
            f.shell.ClickStartButton();
            EXPECT_TRUE(g_Session.running);
            // Another line's device that passes the identity check brings the question (the
            // answer: another device); another unit of the line answers with its own number,
            // which rules the owing unit out; the owing unit is asked about, and answered "put
            // them back" gets its values back at the start.
            EXPECT_EQ(f.shell.boxes.Count(), row.asks ? 1u : 0u) << f.shell.boxes.Last().text.toStdString();
            if (row.next) {
                EXPECT_EQ(images(), fresh);
                EXPECT_FALSE(DeviceHeldValues().Holds());
                EXPECT_TRUE(DeviceHeldValues().HoldsElsewhere());
            } else {
                EXPECT_EQ(images(), before);
                EXPECT_FALSE(DeviceHeldValues().HoldsAny());
            }
            DeviceHeldValues().TakeAll();
        }
    }
}
