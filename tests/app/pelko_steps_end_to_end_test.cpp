// Nabbit-Pelko by flow steps and remote commands: a refused input-type step leaves every value of
// the pages as it was, the alarm points the unit change converted and the unit itself included;
// the alarm points are checked against the range the device holds, known from an upload, never
// from an entry the page refused; before any is known the refusal asks for an upload. The real
// main window, real UDP on 127.0.0.1 and the simulated converter.
#include "AutomationFixture.h"

#include "automation/StepCodes.h"
#include "config/ConfigGlobals.h"
#include "devsim/PelkoDevice.h"
#include "framework/LangString.h"
#include "lines/pelko/ConfigPelkoDlgs.h"
#include "platform/WindowMessages.h"
#include "tabs/ConfigDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelko_steps {

using D = devsim::PelkoDevice;

enum class Path { Remote, FlowStep };

struct ItemShown
{
    QString key, value, text, unit, line;
    bool operator==(const ItemShown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ItemShown& item)
{
    return out << item.key.toStdString() << "=" << item.value.toStdString() << " [" << item.text.toStdString() << " "
               << item.unit.toStdString() << "] " << item.line.toStdString();
}

class Session
{
public:
    Session() : f(QStringLiteral("Test")), device(f.shell.installation.PortsFolder(), kCom) {}

    void Start()
    {
        ASSERT_TRUE(f.shell.Start());
        ASSERT_TRUE(f.shell.SelectModelByFeature(QStringLiteral("Feature_Nabbit")));
        ASSERT_TRUE(f.shell.SelectPort(kCom));
        f.Dlg().ModelSelect().OnBnClickedStart();
        ASSERT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
        f.EnableRemote();
    }

    ConfigDlg& Tab() { return f.Dlg().Config(); }

    bool Upload()
    {
        for (CMyDlgVP* page : Tab().ShownPages())
            page->SelectAll(true);
        Tab().UploadButton()->click();
        return Tab().StatusLine()->text() == LoadLangString(3102);
    }

    bool Download()
    {
        for (CMyDlgVP* page : Tab().ShownPages())
            page->SelectAll(true);
        f.shell.boxes.Clear();
        Tab().DownloadButton()->click();
        return Tab().StatusLine()->text().startsWith(LoadLangString(3106));
    }

    bool Step(Path path, const char* key, const char* text)
    {
        f.shell.boxes.Clear();
        if (path == Path::Remote) {
            const auto reply = f.Command(StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"},
                                                  {"targetObject", key}, {"valueRecv", text}}));
            EXPECT_TRUE(reply);
            return reply && ReplyField(*reply, "statusCode").toInt() == STEP_OK_DATA;
        }
        g_CurrentFlow.steps = {MakeStep("Config", "DownloadFromData", key, text)};
        f.Dlg().Assistant().m_StepResult = 0;
        SendMessage(&f.Dlg(), WM_RUN_FLOW_STEP, 0, 0);
        return f.Dlg().Assistant().m_StepResult == STEP_OK_DATA;
    }

    std::vector<ItemShown> Shown()
    {
        std::vector<ItemShown> shown;
        for (CMyDlgVP* page : Tab().ShownPages())
            for (CConfigObjProcess* item : page->m_Group.m_Items)
                shown.push_back({item->m_Key, item->m_Value, item->GetControlText(), item->UnitText(),
                                 item->m_TreeItem ? item->m_TreeItem->text(0) : QString()});
        return shown;
    }

    SleepShortened fast;
    AutomationFixture f;
    D device;
};

class PelkoSteps : public ::testing::TestWithParam<Path>
{
};

// The type step converts the range at once and the alarm points when the output page is
// checked; its write fails: every value, label and the unit go back, and the next download of
// everything writes the alarm points in Hz as read.
TEST_P(PelkoSteps, ARefusedTypeStepLeavesTheConvertedValuesAndTheUnitAsBefore)
{
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.Start());
    ASSERT_TRUE(s.Upload()) << s.f.shell.boxes.Last().text.toStdString();
    const std::vector<ItemShown> before = s.Shown();
    const PelkoUnitState state = g_PelkoUnitState;
    const std::vector<std::uint16_t> alarm{s.device.Memory().U16(D::kAlarmHigh.lo), s.device.Memory().U16(D::kAlarmHigh.mid)};

    s.device.InjectFaultAt(2, D::kInputSelect, devsim::Fault::Silence, -1);
    EXPECT_FALSE(s.Step(GetParam(), "InputType", "In r"));
    s.device.ClearFaults();
    EXPECT_EQ(s.Shown(), before);
    EXPECT_EQ(g_PelkoUnitState.currentCode, state.currentCode);
    EXPECT_EQ(g_PelkoInputTypeCode, 0);

    EXPECT_TRUE(s.Download()) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(s.Shown(), before);
    EXPECT_EQ(s.device.Memory().U16(D::kInputSelect) & 0xFF, 0);
    EXPECT_EQ((std::vector<std::uint16_t>{s.device.Memory().U16(D::kAlarmHigh.lo), s.device.Memory().U16(D::kAlarmHigh.mid)}),
              alarm);
}

// A one-value alarm download needs the range the device holds: after the start none is known
// (the refusal asks for an upload), after an upload it is, and a range entry refused changes
// nothing. A value that moves neither the range nor an alarm leaves the device's own pair as it
// is, so it needs no upload.
TEST_P(PelkoSteps, OneValueDownloadsFitTheRangeTheDeviceHolds)
{
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.Start());
    const std::uint16_t alarm = s.device.Memory().U16(D::kAlarmHigh.lo);
    // A frequency needs the unit the device keeps it in, then the range: both ask for an upload.
    EXPECT_FALSE(s.Step(GetParam(), "AlarmHigh", "900"));
    if (GetParam() == Path::FlowStep) {
        EXPECT_EQ(s.f.shell.boxes.Last().text, LoadLangString(9951));
    }
    EXPECT_EQ(s.device.Memory().U16(D::kAlarmHigh.lo), alarm);
    EXPECT_TRUE(s.Step(GetParam(), "StartDelayTime", "4")) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(s.device.Memory().U16(D::kStartDelay), 4);

    ASSERT_TRUE(s.Upload()) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_TRUE(s.Step(GetParam(), "StartDelayTime", "5")) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(s.device.Memory().U16(D::kStartDelay), 5);

    EXPECT_FALSE(s.Step(GetParam(), "RangeHigh", "0.09"));
    EXPECT_TRUE(s.Step(GetParam(), "StartDelayTime", "6")) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(s.device.Memory().U16(D::kStartDelay), 6);
}

// The device's own defaults come back with its range and unit: nothing the program saw of them
// before the restore is used to check or write a frequency until an upload, on either path.
TEST_P(PelkoSteps, ARestoreOfTheDefaultsForgetsTheRangeAndTheUnit)
{
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.Start());
    ASSERT_TRUE(s.Upload()) << s.f.shell.boxes.Last().text.toStdString();
    ASSERT_TRUE(s.Step(GetParam(), "RangeHigh", "5000")) << s.f.shell.boxes.Last().text.toStdString();
    ASSERT_TRUE(s.Step(GetParam(), "AlarmHigh", "4000")) << s.f.shell.boxes.Last().text.toStdString();

    s.f.shell.boxes.Clear();
    s.Tab().OnBnClickedDefaults();
    ASSERT_EQ(s.device.Restores(), 1);
    const devsim::RegisterMemory& m = s.device.Memory();
    const std::vector<std::uint16_t> restored{m.U16(D::kAlarmHigh.lo), m.U16(D::kAlarmHigh.mid), m.U16(D::kRangeHigh.lo)};

    EXPECT_FALSE(s.Step(GetParam(), "AlarmHigh", "3000"));
    if (GetParam() == Path::FlowStep) {
        EXPECT_EQ(s.f.shell.boxes.Last().text, LoadLangString(9951));
    }
    // The technician's one-item download of the same value.
    for (CMyDlgVP* page : s.Tab().ShownPages())
        page->SelectAll(false);
    auto* output = FindShownPage<ConfigOutputInfoDlg>(s.Tab());
    ASSERT_NE(output, nullptr);
    output->m_AlarmHigh.m_pSelectBox->setChecked(true);
    output->m_AlarmHigh.m_pEdit->setText(QStringLiteral("3000"));
    s.f.shell.boxes.Clear();
    s.Tab().DownloadButton()->click();
    EXPECT_EQ(s.Tab().StatusLine()->text(), LoadLangString(3104));
    EXPECT_EQ(s.f.shell.boxes.Last().text, LoadLangString(9951));
    EXPECT_EQ((std::vector<std::uint16_t>{m.U16(D::kAlarmHigh.lo), m.U16(D::kAlarmHigh.mid), m.U16(D::kRangeHigh.lo)}), restored);

    // Uploaded, the restored range 10..1000 Hz holds the alarm point to it.
    ASSERT_TRUE(s.Upload()) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_FALSE(s.Step(GetParam(), "AlarmHigh", "3000"));
    if (GetParam() == Path::FlowStep) {
        EXPECT_EQ(s.f.shell.boxes.Last().text, LoadLangString(3651));
    }
    EXPECT_TRUE(s.Step(GetParam(), "AlarmHigh", "800")) << s.f.shell.boxes.Last().text.toStdString();
}

// A unit whose defaults are r/min, switched to Hz by a download: restored, it counts in r/min
// again while the page still shows Hz, and neither a range end nor an alarm point goes in Hz.
TEST_P(PelkoSteps, ARestoredUnitIsNotThePagesUntilAnUpload)
{
    Session s;
    devsim::RegisterMemory& m = s.device.Memory();
    m.SetU16(D::kInputSelect, 0x0001);
    m.SetU16(D::kInputFlags, 0x0100);
    s.device.SetFrequency(D::kRangeLow, 600);
    s.device.SetFrequency(D::kRangeHigh, 60000);
    s.device.SetFrequency(D::kAlarmLow, 6000);
    s.device.SetFrequency(D::kAlarmHigh, 54000);
    ASSERT_NO_FATAL_FAILURE(s.Start());
    ASSERT_TRUE(s.Upload()) << s.f.shell.boxes.Last().text.toStdString();
    ASSERT_TRUE(s.Step(GetParam(), "InputType", "In H")) << s.f.shell.boxes.Last().text.toStdString();
    ASSERT_EQ(m.U16(D::kInputFlags) >> 8, 0);

    s.Tab().OnBnClickedDefaults();
    ASSERT_EQ(s.device.Restores(), 1);
    ASSERT_EQ(m.U16(D::kInputFlags) >> 8, 1);
    const std::vector<std::uint16_t> restored{m.U16(D::kAlarmHigh.lo), m.U16(D::kAlarmHigh.mid), m.U16(D::kRangeHigh.lo),
                                              m.U16(D::kRangeHigh.mid)};
    for (const char* key : {"AlarmHigh", "RangeHigh"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(s.Step(GetParam(), key, "500"));
        if (GetParam() == Path::FlowStep) {
            EXPECT_EQ(s.f.shell.boxes.Last().text, LoadLangString(9951));
        }
    }
    EXPECT_EQ((std::vector<std::uint16_t>{m.U16(D::kAlarmHigh.lo), m.U16(D::kAlarmHigh.mid), m.U16(D::kRangeHigh.lo),
                                          m.U16(D::kRangeHigh.mid)}),
              restored);

    // The upload shows r/min again; a value then goes in the unit the device counts in.
    ASSERT_TRUE(s.Upload()) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_TRUE(s.Step(GetParam(), "AlarmHigh", "30000")) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(m.U16(D::kAlarmHigh.hzLo) + 65536 * m.U16(D::kAlarmHigh.hzHi), 5000000);  // 500 Hz x10000
}

INSTANTIATE_TEST_SUITE_P(Paths, PelkoSteps, ::testing::Values(Path::Remote, Path::FlowStep),
                         [](const ::testing::TestParamInfo<Path>& info) {
                             return std::string(info.param == Path::Remote ? "remote" : "flow_step");
                         });

}  // namespace pelko_steps
