// A unit from a remote command, a flow step or a parameter file names a list entry only in the
// entry's own spelling: one that differs in letter case alone is a value outside the list and
// leaves the item and the device as they were. With the real main window, real UDP on
// 127.0.0.1 and the simulated devices; the device's memory is the judge.
#include "AutomationFixture.h"

#include "automation/StepCodes.h"
#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "devsim/BrennikDevice.h"
#include "devsim/CavelDevice.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/NimboDevice.h"
#include "devsim/WendDevice.h"
#include "framework/ConfigPageBase.h"
#include "framework/LangString.h"
#include "lines/common/RegisterItems.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/WindowMessages.h"
#include "tabs/ConfigDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

namespace unit_spelling {

struct UnitLine
{
    const char* name;
    const char* model;  // English name prefix
    const char* key;
    unsigned unitAddress;
    std::uint8_t presetCode;  // the unit the device holds before
    // A sensor of the model's catalogue group with this unit is preset (null: the device's own).
    const char* sensorUnit;
    const char* exact;  // a listed unit in its own spelling, and its code
    std::uint8_t exactCode;
    const char* upper;  // a listed unit in another letter case
    // A one-parameter step's download that the line's own page rule refuses whatever the
    // value (0: none). Wend's first input page asks for its sensor and unit boxes ticked on
    // every download (3554), and a step ticks its target's box alone.
    int stepRefusal;
    std::function<std::unique_ptr<devsim::RegisterMapDevice>(const QString& ports)> make;
    // The range the device holds (float registers; none: as it is): the unit keeps its range's
    // numbers when its PV unit changes, so they fit the sensor read in the exact unit.
    unsigned upperAddress = 0, lowerAddress = 0;
    float rangeUpper = 0, rangeLower = 0;
};

template <class Device>
std::function<std::unique_ptr<devsim::RegisterMapDevice>(const QString&)> Maker()
{
    return [](const QString& ports) { return std::make_unique<Device>(ports, kCom); };
}

const UnitLine kLines[] = {
    {"Nimbo_Temperature", "Nimbo-R", "pvUnit", devsim::nimbo::PvUnit, 32, nullptr, "K", 35, "MV", 0,
     Maker<devsim::NimboDevice>(), devsim::nimbo::TemUpper, devsim::nimbo::TemLower, 400, 300},
    // 0.1..0.3 kΩ, 100..300 Ω beside the 0～400Ω sensor.
    {"Nimbo_Resistance", "Nimbo-R", "pvUnit", devsim::nimbo::PvUnit, 161, "\xCE\xA9", "k\xCE\xA9", 162,
     "K\xCE\xA9", 0, Maker<devsim::NimboDevice>(), devsim::nimbo::TemUpper, devsim::nimbo::TemLower, 0.3f, 0.1f},
    // 300..400 R, -106..-51 ℃ beside the Pt100.
    {"Brennik", "Brennik-R", "pvUnit", devsim::brennik::PvUnit, 35, nullptr, "R", 34, "MV", 0,
     Maker<devsim::BrennikDevice>(), devsim::brennik::TemUpper, devsim::brennik::TemLower, 400, 300},
    {"Dorsalo", "Dorsalo-R", "pvUnit", devsim::dorsalo::PvUnit, 34, nullptr, "K", 35, "MV", 0,
     Maker<devsim::DorsaloDevice>(), devsim::dorsalo::TemUpper, devsim::dorsalo::TemLower, 400, 300},
    {"Cavel", "Cavel-2", "Unit", devsim::cavel::PvUnit, 32, nullptr, "K", 35, "MV", 0, Maker<devsim::CavelDevice>()},
    {"Wend", "Wend-R ", "pvUnit", devsim::wend::PvUnit2, 32, nullptr, "K", 35, "MV", 3554, Maker<devsim::WendDevice>()},
};

enum class Path { Remote, FlowStep, Open };

const char* PathName(Path path)
{
    switch (path) {
    case Path::Remote: return "Remote";
    case Path::FlowStep: return "FlowStep";
    case Path::Open: return "Open";
    }
    return "";
}

struct Shown
{
    QString value;
    QString text;
    QString line;
    bool operator==(const Shown&) const = default;
};

Shown ShownOf(const CConfigObjProcess& item)
{
    return {item.m_Value, item.m_pCombo->currentText(), item.m_TreeItem->text(0)};
}

std::ostream& operator<<(std::ostream& out, const Shown& shown)
{
    return out << shown.value.toStdString() << " / " << shown.text.toStdString() << " / " << shown.line.toStdString();
}

// Sets the unit text on the path; true when the path took it (answered 2, or opened without
// a box).
bool Apply(AutomationFixture& f, Path path, const UnitLine& line, const QString& text, QString* box)
{
    box->clear();
    f.shell.boxes.Clear();
    switch (path) {
    case Path::Remote: {
        const std::string xml = ToAnsi(QString::fromStdString(StepXml({{"region", "Config"},
                                                                        {"actionCommand", "DownloadFromData"},
                                                                        {"targetObject", line.key},
                                                                        {"valueRecv", text.toUtf8().constData()}})));
        const auto reply = f.Command(xml);
        EXPECT_TRUE(reply);
        if (!reply)
            return false;
        const int code = ReplyField(*reply, "statusCode").toInt();
        EXPECT_TRUE(code == STEP_OK_DATA || code == STEP_DOWNLOAD_FAILED) << *reply;
        return code == STEP_OK_DATA;
    }
    case Path::FlowStep: {
        g_CurrentFlow.steps = {MakeStep("Config", "DownloadFromData", line.key, text.toUtf8().constData())};
        f.Dlg().Assistant().m_StepResult = 0;
        SendMessage(&f.Dlg(), WM_RUN_FLOW_STEP, 0, 0);
        const int code = f.Dlg().Assistant().m_StepResult;
        EXPECT_TRUE(code == STEP_OK_DATA || code == STEP_DOWNLOAD_FAILED) << code;
        return code == STEP_OK_DATA;
    }
    case Path::Open: {
        const QString path = f.shell.installation.Path(QStringLiteral("unit.xml"));
        ParamFileRecord record;
        record.modelName = g_Selection.modelName;
        record.params = {{QString::fromLatin1(line.key), text}};
        EXPECT_TRUE(CConfigXml::SaveParamFile(path, record));
        const FileDialogHandler previous =
            SetFileDialogHandler([&path](QWidget*, const FileDialogRequest&) { return path; });
        QTest::mouseClick(f.Dlg().Config().OpenButton(), Qt::LeftButton);
        SetFileDialogHandler(previous);
        if (f.shell.boxes.Count() > 0)
            *box = f.shell.boxes.Last().text;
        return f.shell.boxes.Count() == 0;
    }
    }
    return false;
}

class UnitSpelling : public ::testing::TestWithParam<std::tuple<UnitLine, Path>>
{
};

TEST_P(UnitSpelling, OnlyTheEntrysOwnSpellingIsTaken)
{
    const auto& [line, path] = GetParam();
    SleepShortened fast;
    AutomationFixture f;
    const std::unique_ptr<devsim::RegisterMapDevice> device = line.make(f.shell.installation.PortsFolder());
    ASSERT_TRUE(f.shell.Start());
    ASSERT_TRUE(SelectModelByName(f.shell, QString::fromLatin1(line.model)));
    ASSERT_TRUE(f.shell.SelectPort(kCom));
    f.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
    devsim::RegisterMemory& memory = device->Memory();
    memory.SetU8(line.unitAddress, line.presetCode);
    if (line.upperAddress) {
        memory.SetFloat(line.upperAddress, line.rangeUpper);
        memory.SetFloat(line.lowerAddress, line.rangeLower);
    }
    if (line.sensorUnit) {
        const GraduationGroup* group = CSensorItem::MatchingGroup();
        ASSERT_NE(group, nullptr);
        const GraduationEntry* sensor = nullptr;
        for (const GraduationEntry& entry : group->entries)
            if (!sensor && entry.unit == QString::fromUtf8(line.sensorUnit))
                sensor = &entry;
        ASSERT_NE(sensor, nullptr);
        memory.SetU8(devsim::nimbo::SensorCodeHigh, static_cast<std::uint8_t>(sensor->inputTypeCode / 256));
        memory.SetU8(devsim::nimbo::SensorCodeLow, static_cast<std::uint8_t>(sensor->inputTypeCode % 256));
    }
    ConfigDlg& tab = f.Dlg().Config();
    tab.UploadButton()->click();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << f.shell.boxes.Last().text.toStdString();
    CConfigObjProcess* item = tab.FindParameter(QString::fromLatin1(line.key));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->m_pCombo && item->m_TreeItem);
    const QString exact = QString::fromUtf8(line.exact);
    if (path != Path::Open)
        f.EnableRemote();

    const Shown before = ShownOf(*item);
    ASSERT_NE(before.value, exact);
    const std::vector<std::uint8_t> working = memory.Read(0, 0x100);
    const std::vector<std::uint8_t> stored = memory.ReadStored(0, 0x100);
    for (const char* spelling : {"k", "r", "m\xCE\xA9", "\xCF\x89", line.upper}) {
        const QString text = QString::fromUtf8(spelling);
        SCOPED_TRACE(spelling);
        QString box;
        EXPECT_FALSE(Apply(f, path, line, text, &box));
        if (path == Path::Open) {
            EXPECT_EQ(box, LoadLangString(9390).arg(text, item->m_Caption.trimmed()));
        }
        EXPECT_EQ(ShownOf(*item), before);
        EXPECT_EQ(memory.Read(0, 0x100), working);
        EXPECT_EQ(memory.ReadStored(0, 0x100), stored);
    }

    QString box;
    if (path != Path::Open && line.stepRefusal) {
        EXPECT_FALSE(Apply(f, path, line, exact, &box));
        const QString refusal = LoadLangString(line.stepRefusal);
        const std::vector<QString> boxes = f.shell.boxes.Texts();
        EXPECT_TRUE(std::find(boxes.begin(), boxes.end(), refusal) != boxes.end() || f.LogHas(refusal))
            << f.shell.boxes.Last().text.toStdString();
        EXPECT_EQ(ShownOf(*item), before);
        EXPECT_EQ(memory.Read(0, 0x100), working);
        EXPECT_EQ(memory.ReadStored(0, 0x100), stored);
        return;
    }
    EXPECT_TRUE(Apply(f, path, line, exact, &box)) << box.toStdString() << " / "
                                                   << f.Dlg().Config().StatusLine()->text().toStdString() << " / "
                                                   << f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(item->m_Value, exact);
    EXPECT_EQ(item->m_pCombo->currentText(), exact);
    if (path == Path::Open) {
        EXPECT_EQ(memory.Read(0, 0x100), working);
    } else {
        EXPECT_EQ(memory.U8(line.unitAddress), line.exactCode);
        EXPECT_EQ(memory.ReadStored(line.unitAddress, 1), std::vector<std::uint8_t>{line.exactCode});
    }
}

INSTANTIATE_TEST_SUITE_P(UnitItems, UnitSpelling,
                         ::testing::Combine(::testing::ValuesIn(kLines),
                                            ::testing::Values(Path::Remote, Path::FlowStep, Path::Open)),
                         [](const ::testing::TestParamInfo<std::tuple<UnitLine, Path>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + PathName(std::get<1>(info.param));
                         });

}  // namespace unit_spelling
