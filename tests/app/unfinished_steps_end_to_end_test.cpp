// A remote command or flow step that puts a value into an item and does not end done (turned
// away while the device holds what a failed operation left, or failing at its own write and
// put back) leaves the item as it was: its text, tree line, every item's tick and the raw it
// keeps from the device, so the technician's next unchanged download gives the device back what
// it held. With the real main window, real UDP on 127.0.0.1 and the simulated devices; the
// device's memory is the judge.
#include "AutomationFixture.h"

#include "automation/StepCodes.h"
#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "devsim/BrennikDevice.h"
#include "devsim/JaskDevice.h"
#include "devsim/OstraDevice.h"
#include "framework/ConfigPageBase.h"
#include "framework/LangString.h"
#include "lines/jask/ConfigJaskPruvoDlgs.h"
#include "platform/WindowMessages.h"
#include "tabs/ConfigDlg.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace unfinished_steps {

// The simulated device as the rows need it: the value of the item's place, whether a write of
// that place was carried out since the log was cleared, and faults on the writes of a place.
struct Device
{
    std::unique_ptr<devsim::Simulator> sim;
    std::function<std::uint32_t(bool stored)> value;
    std::function<bool()> itemWritten;
    std::function<void()> resetLog;
    std::uint8_t writeCommand = 0;
    unsigned itemPlace = 0;
};

struct Line
{
    const char* name;
    const char* model;  // English name prefix
    const char* key;
    const char* shown;     // what the upload shows of the preset raw
    const char* heldKey;   // an item whose failed download leaves a held value (null: none)
    const char* heldText;  // ... typed there
    std::uint8_t heldCommand;  // that item's write command and place
    unsigned heldPlace;
    std::uint32_t raw;     // the preset raw of the item's place
    int attempts;          // the line's attempts at one write
    std::function<Device(const QString& ports)> make;
};

template <class T>
Device Own(std::unique_ptr<T> device, unsigned place, std::uint8_t command, std::function<std::uint32_t(T&, bool)> value,
           std::function<bool(T&)> written)
{
    Device d;
    T* raw = device.get();
    d.value = [raw, value](bool stored) { return value(*raw, stored); };
    d.itemWritten = [raw, written] { return written(*raw); };
    d.resetLog = [raw] { raw->ResetLog(); };
    d.writeCommand = command;
    d.itemPlace = place;
    d.sim = std::move(device);
    return d;
}

std::uint32_t FloatBits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

const Line kLines[] = {
    {"Ostra", "Ostra-R ", "TemOffset", "0.00", "OutHigh", "19.000", 1, 396, 2561, 3,
     [](const QString& ports) {
         auto device = std::make_unique<devsim::OstraDevice>(ports, kCom);
         device->Memory().SetU16(332, 2561);
         return Own<devsim::OstraDevice>(
             std::move(device), 332, 1,
             [](devsim::OstraDevice& d, bool stored) -> std::uint32_t {
                 return stored ? d.Memory().StoredU16(332) : d.Memory().U16(332);
             },
             [](devsim::OstraDevice& d) { return d.WrittenAddresses(1).count(332) > 0; });
     }},
    {"Brennik", "Brennik-R", "TemOffset", "0.00", "OutHigh", "19.5", 31, devsim::brennik::OutHigh, FloatBits(0.001f), 5,
     [](const QString& ports) {
         auto device = std::make_unique<devsim::BrennikDevice>(ports, kCom);
         device->Memory().SetFloat(devsim::brennik::TemOffset, 0.001f);
         return Own<devsim::BrennikDevice>(
             std::move(device), devsim::brennik::TemOffset, 31,
             [](devsim::BrennikDevice& d, bool stored) {
                 return FloatBits(stored ? d.Memory().StoredFloat(devsim::brennik::TemOffset)
                                         : d.Memory().Float(devsim::brennik::TemOffset));
             },
             [](devsim::BrennikDevice& d) { return d.WrittenAddresses().count(devsim::brennik::TemOffset) > 0; });
     }},
};

enum class Ending { Held, OwnWriteFails };
enum class Path { Remote, FlowStep };

struct Row
{
    const char* name;
    const Line* line;
    Ending ending;
    Path path;
    const char* text;
};

const Row kRows[] = {
    {"Ostra_Held_Remote_Same", &kLines[0], Ending::Held, Path::Remote, "0.00"},
    {"Ostra_Held_Remote_Other", &kLines[0], Ending::Held, Path::Remote, "0.01"},
    {"Ostra_Held_FlowStep", &kLines[0], Ending::Held, Path::FlowStep, "0.00"},
    {"Ostra_OwnWriteFails_FlowStep", &kLines[0], Ending::OwnWriteFails, Path::FlowStep, "0.00"},
    {"Ostra_OwnWriteFails_Remote", &kLines[0], Ending::OwnWriteFails, Path::Remote, "0.01"},
    {"Brennik_Held_Remote", &kLines[1], Ending::Held, Path::Remote, "0.00"},
    {"Brennik_OwnWriteFails_FlowStep", &kLines[1], Ending::OwnWriteFails, Path::FlowStep, "0.00"},
};

// Ticks only these boxes with the tab's own buttons: the select button clears every box (it
// alternates with ticking all), then each is clicked.
void TickOnly(ConfigDlg& tab, std::initializer_list<CConfigObjProcess*> items)
{
    tab.SelectButton()->click();
    if ((*items.begin())->IsChecked())
        tab.SelectButton()->click();
    for (CConfigObjProcess* item : items)
        item->m_pSelectBox->click();
}

std::vector<bool> Ticks(ConfigDlg& tab)
{
    std::vector<bool> ticks;
    for (CMyDlgVP* page : tab.ShownPages())
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            if (item->m_pSelectBox)
                ticks.push_back(item->IsChecked());
    return ticks;
}

int RunStep(AutomationFixture& f, Path path, const char* key, const char* text)
{
    if (path == Path::Remote) {
        const auto reply = f.Command(StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"},
                                              {"targetObject", key}, {"valueRecv", text}}));
        EXPECT_TRUE(reply);
        return reply ? ReplyField(*reply, "statusCode").toInt() : 0;
    }
    g_CurrentFlow.steps = {MakeStep("Config", "DownloadFromData", key, text)};
    f.Dlg().Assistant().m_StepResult = 0;
    SendMessage(&f.Dlg(), WM_RUN_FLOW_STEP, 0, 0);
    return f.Dlg().Assistant().m_StepResult;
}

class UnfinishedStep : public ::testing::TestWithParam<Row>
{
};

TEST_P(UnfinishedStep, LeavesTheItemAsItWasAndTheNextDownloadWritesBackWhatWasRead)
{
    const Row& row = GetParam();
    const Line& line = *row.line;
    SleepShortened fast;
    AutomationFixture f;
    Device device = line.make(f.shell.installation.PortsFolder());
    ASSERT_TRUE(f.shell.Start());
    ASSERT_TRUE(SelectModelByName(f.shell, QString::fromLatin1(line.model)));
    ASSERT_TRUE(f.shell.SelectPort(kCom));
    f.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = f.Dlg().Config();
    tab.UploadButton()->click();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << f.shell.boxes.Last().text.toStdString();
    CConfigObjProcess* item = tab.FindParameter(QString::fromLatin1(line.key));
    ASSERT_TRUE(item && item->m_pEdit && item->m_TreeItem);
    ASSERT_EQ(item->m_pEdit->text(), QString::fromLatin1(line.shown));
    f.EnableRemote();

    if (row.ending == Ending::Held) {
        // A download whose write and put-back both go unanswered leaves a held value.
        CConfigObjProcess* other = tab.FindParameter(QString::fromLatin1(line.heldKey));
        ASSERT_TRUE(other && other->m_pEdit);
        device.sim->InjectFaultAt(line.heldCommand, line.heldPlace, devsim::Fault::ReplyLost, line.attempts);
        device.sim->InjectFaultAt(line.heldCommand, line.heldPlace, devsim::Fault::Silence, -1);
        RetypeLine(other->m_pEdit, QString::fromLatin1(line.heldText));
        TickOnly(tab, {other});
        f.shell.boxes.Clear();
        tab.DownloadButton()->click();
        ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3104));
        ASSERT_TRUE(DeviceHeldValues().Holds());
        TickOnly(tab, {other, item});
    } else {
        device.sim->InjectFaultAt(device.writeCommand, device.itemPlace, devsim::Fault::ReplyLost, line.attempts);
    }

    const std::vector<bool> ticks = Ticks(tab);
    const QString treeLine = item->m_TreeItem->text(0);
    device.resetLog();
    f.shell.boxes.Clear();
    EXPECT_EQ(RunStep(f, row.path, line.key, row.text), STEP_DOWNLOAD_FAILED);
    EXPECT_EQ(item->m_pEdit->text(), QString::fromLatin1(line.shown));
    EXPECT_EQ(item->m_Value, QString::fromLatin1(line.shown));
    EXPECT_EQ(item->m_TreeItem->text(0), treeLine);
    EXPECT_EQ(Ticks(tab), ticks);
    EXPECT_EQ(device.value(false), line.raw);
    if (row.ending == Ending::Held) {
        // None of the value's own writes went out (only the held put-back was tried).
        EXPECT_FALSE(device.itemWritten());
        EXPECT_TRUE(DeviceHeldValues().Holds());
    } else {
        EXPECT_FALSE(DeviceHeldValues().Holds());
    }

    // The technician's download of what the page shows, with the line well again.
    device.sim->ClearFaults();
    device.resetLog();
    TickOnly(tab, {item});
    f.shell.boxes.Clear();
    tab.DownloadButton()->click();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << f.shell.boxes.Last().text.toStdString();
    EXPECT_TRUE(device.itemWritten());
    EXPECT_EQ(device.value(false), line.raw);
    EXPECT_EQ(device.value(true), line.raw);
    EXPECT_EQ(item->m_pEdit->text(), QString::fromLatin1(line.shown));
}

INSTANTIATE_TEST_SUITE_P(Rows, UnfinishedStep, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The Modbus lines write at once and never hold values: a value whose write fails is put back,
// and the item keeps the raw it read.
TEST(UnfinishedStepModbus, AFailedWriteIsPutBackAndTheItemKeepsItsRaw)
{
    SleepShortened fast;
    AutomationFixture f;
    devsim::JaskDevice device(f.shell.installation.PortsFolder(), kCom, devsim::JaskDevice::Model::PruvoVorlant);
    ASSERT_TRUE(f.shell.Start());
    ASSERT_TRUE(SelectModelByName(f.shell, QStringLiteral("Jask-Pruvo-V ")));
    ASSERT_TRUE(f.shell.SelectPort(kCom));
    f.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = f.Dlg().Config();
    auto* input = FindShownPage<CfgJaskPruvoInputInfo>(tab);
    ASSERT_NE(input, nullptr);
    CConfigObjProcess& item = input->m_PowerupDelay;
    const auto reg = static_cast<std::uint16_t>(input->m_PowerupDelay.m_Site.Current().reg);
    ASSERT_TRUE(device.SetHolding(reg, 1234));
    tab.UploadButton()->click();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << f.shell.boxes.Last().text.toStdString();
    ASSERT_EQ(item.m_pEdit->text(), "1.2");
    f.EnableRemote();

    for (Path path : {Path::FlowStep, Path::Remote}) {
        SCOPED_TRACE(path == Path::Remote ? "remote" : "flow step");
        TickOnly(tab, {&item});
        const std::vector<bool> ticks = Ticks(tab);
        const QString treeLine = item.m_TreeItem->text(0);
        device.InjectFaultAt(6, reg, devsim::Fault::ReplyLost, 3);
        device.ResetLog();
        f.shell.boxes.Clear();
        EXPECT_EQ(RunStep(f, path, "PowerupDelay", "1.2"), STEP_DOWNLOAD_FAILED);
        // Taken (1200) and put back.
        const std::vector<std::uint16_t> written = device.WrittenRegisters();
        EXPECT_GE(std::count(written.begin(), written.end(), reg), 2);
        EXPECT_EQ(device.Holding(reg), 1234);
        EXPECT_FALSE(DeviceHeldValues().Holds());
        EXPECT_EQ(item.m_pEdit->text(), "1.2");
        EXPECT_EQ(item.m_TreeItem->text(0), treeLine);
        EXPECT_EQ(Ticks(tab), ticks);

        device.ClearFaults();
        TickOnly(tab, {&item});
        f.shell.boxes.Clear();
        tab.DownloadButton()->click();
        ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << f.shell.boxes.Last().text.toStdString();
        EXPECT_EQ(device.Holding(reg), 1234);
        EXPECT_EQ(device.StoredHolding(reg), 1234);
    }
}

}  // namespace unfinished_steps
