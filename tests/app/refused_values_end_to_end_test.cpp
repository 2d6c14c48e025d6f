// A value from a remote command or a flow step that a page's check refuses leaves the item as
// it was, the raw it keeps from the device included: an unchanged download afterwards gives the
// device back what it held. With the real main window, real UDP on 127.0.0.1 and the simulated
// devices; the device's memory is the judge.
#include "AutomationFixture.h"

#include "automation/AssistantWindows.h"
#include "automation/StepCodes.h"
#include "config/ConfigGlobals.h"
#include "devsim/HeskDevice.h"
#include "devsim/OstraDevice.h"
#include "devsim/YelvanDevice.h"
#include "framework/ConfigPageBase.h"
#include "framework/LangString.h"
#include "platform/WindowMessages.h"
#include "tabs/ConfigDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace refused_values {

struct Line
{
    const char* name;
    const char* model;  // English name prefix
    const char* key;
    const char* shown;  // what the upload shows of the raw
    // Makes the device with the raw preset; its memory is given back.
    std::function<std::unique_ptr<devsim::Simulator>(const QString& ports, devsim::RegisterMemory** memory)> make;
};

template <class Device>
std::unique_ptr<devsim::Simulator> Make(const QString& ports, devsim::RegisterMemory** memory,
                                        const std::function<void(Device&)>& preset)
{
    auto device = std::make_unique<Device>(ports, kCom);
    preset(*device);
    *memory = &device->Memory();
    return device;
}

const Line kLines[] = {
    {"Hesk", "Hesk-VI ", "InputUpper", "10.000",
     [](const QString& ports, devsim::RegisterMemory** memory) {
         return Make<devsim::HeskDevice>(ports, memory, [](devsim::HeskDevice& d) {
             d.Memory().SetU16(devsim::HeskDevice::kTypes, 0x0101);
             d.Memory().SetU16(devsim::HeskDevice::kInputUpperVoltage, 25001);
         });
     }},
    {"Yelvan", "Yelvan-R ", "TemOffset", "1.5",
     [](const QString& ports, devsim::RegisterMemory** memory) {
         return Make<devsim::YelvanDevice>(ports, memory, [](devsim::YelvanDevice& d) {
             d.SetAuthorisation(195, 60, true);
             d.SetU16(286, 450);  // upper 150
             d.SetU16(284, 300);  // lower 0
             d.SetU16(282, 3456);
             d.SetU16(280, 3100);
             d.SetU16(332, 384);  // offset 1.5
         });
     }},
    {"Ostra", "Ostra-R ", "TemOffset", "0.00",
     [](const QString& ports, devsim::RegisterMemory** memory) {
         return Make<devsim::OstraDevice>(ports, memory, [](devsim::OstraDevice& d) { d.Memory().SetU16(332, 2561); });
     }},
};

CConfigObjProcess* FindItem(ConfigDlg& tab, const QString& key)
{
    CConfigObjProcess* found = nullptr;
    for (CMyDlgVP* page : tab.ShownPages())
        if (CConfigObjProcess* item = page->m_Group.Find(key))
            found = found ? found : item;
    return found;
}

bool Download(ConfigDlg& tab)
{
    tab.DownloadButton()->click();
    return tab.StatusLine()->text() == LoadLangString(3106);
}

bool Upload(ConfigDlg& tab)
{
    tab.UploadButton()->click();
    return tab.StatusLine()->text() == LoadLangString(3102);
}

// Ticks every box with the tab's button (it alternates between all and none).
void TickAll(ConfigDlg& tab, const CConfigObjProcess& item)
{
    tab.SelectButton()->click();
    if (!item.IsChecked())
        tab.SelectButton()->click();
}

class RefusedValue : public ::testing::TestWithParam<Line>
{
};

TEST_P(RefusedValue, LeavesTheKeptRawSoAnUnchangedDownloadChangesNothing)
{
    const Line& line = GetParam();
    SleepShortened fast;
    AutomationFixture f;
    devsim::RegisterMemory* memory = nullptr;
    const std::unique_ptr<devsim::Simulator> device = line.make(f.shell.installation.PortsFolder(), &memory);
    ASSERT_TRUE(f.shell.Start());
    ASSERT_TRUE(SelectModelByName(f.shell, QString::fromLatin1(line.model)));
    ASSERT_TRUE(f.shell.SelectPort(kCom));
    f.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = f.Dlg().Config();
    CConfigObjProcess* item = FindItem(tab, QString::fromLatin1(line.key));
    ASSERT_NE(item, nullptr);
    // A first download writes what no upload reads; from the next upload on, the device holds
    // what the page shows.
    ASSERT_TRUE(Upload(tab)) << f.shell.boxes.Last().text.toStdString();
    TickAll(tab, *item);
    ASSERT_TRUE(Download(tab)) << f.shell.boxes.Last().text.toStdString();
    ASSERT_TRUE(Upload(tab)) << f.shell.boxes.Last().text.toStdString();
    ASSERT_EQ(item->m_pEdit->text(), QString::fromLatin1(line.shown));
    const QString treeLine = item->m_TreeItem->text(0);
    const std::vector<std::uint8_t> held = memory->Read(0, 0x800);

    f.EnableRemote();
    for (const char* text : {"abc", "12,5", "1 5"}) {
        SCOPED_TRACE(text);
        const auto reply = f.Command(StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"},
                                              {"targetObject", line.key}, {"valueRecv", text}}));
        ASSERT_TRUE(reply);
        EXPECT_EQ(ReplyField(*reply, "statusCode").toInt(), STEP_DOWNLOAD_FAILED) << *reply;
        EXPECT_EQ(item->m_pEdit->text(), QString::fromLatin1(line.shown));
        EXPECT_EQ(item->m_TreeItem->text(0), treeLine);

        g_CurrentFlow.steps = {MakeStep("Config", "DownloadFromData", line.key, text)};
        f.Dlg().Assistant().m_StepResult = 0;
        SendMessage(&f.Dlg(), WM_RUN_FLOW_STEP, 0, 0);
        EXPECT_EQ(f.Dlg().Assistant().m_StepResult, STEP_DOWNLOAD_FAILED);
        EXPECT_EQ(item->m_pEdit->text(), QString::fromLatin1(line.shown));
        EXPECT_EQ(item->m_TreeItem->text(0), treeLine);
    }
    EXPECT_EQ(memory->Read(0, 0x800), held);

    // The technician's download of what the page shows.
    f.shell.boxes.Clear();
    TickAll(tab, *item);
    ASSERT_TRUE(Download(tab)) << f.shell.boxes.Last().text.toStdString() << " / "
                               << tab.StatusLine()->text().toStdString();
    EXPECT_EQ(memory->Read(0, 0x800), held);
    EXPECT_EQ(item->m_pEdit->text(), QString::fromLatin1(line.shown));
    EXPECT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lines, RefusedValue, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<Line>& info) { return std::string(info.param.name); });

}  // namespace refused_values
