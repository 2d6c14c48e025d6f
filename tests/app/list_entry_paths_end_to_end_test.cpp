// Every list a flow step or a remote command can reach, on every line: a text names one entry,
// and whichever path brings it (remote command, flow step, Open and then the technician's
// download), with the entry's own spelling or another letter case where the list allows it,
// the outcome is the same: stored, or refused with nothing written; and the page shows the same
// afterwards, labels and list order included. The real main window, real UDP on 127.0.0.1 and
// one simulated device per line; its working and stored images are the judge.
#include "AutomationFixture.h"

#include "automation/StepCodes.h"
#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "devsim/BrennikDevice.h"
#include "devsim/CavelDevice.h"
#include "devsim/HeskDevice.h"
#include "devsim/LumboDevice.h"
#include "devsim/NimboDevice.h"
#include "devsim/WendDevice.h"
#include "framework/ConfigPageBase.h"
#include "framework/LangString.h"
#include "lines/common/RegisterItems.h"
#include "lines/nimbo/CfgNimboInputInfoDlg.h"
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

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace list_entry_paths {

using Image = std::vector<std::uint8_t>;
constexpr std::size_t kImageBytes = 0x10000;

devsim::RegisterMemory& MemoryOf(devsim::Simulator& device)
{
    if (auto* registers = dynamic_cast<devsim::RegisterDevice*>(&device))
        return registers->Memory();
    return dynamic_cast<devsim::RegularDevice&>(device).Memory();
}

struct Images
{
    Image working;
    Image stored;
    bool operator==(const Images&) const = default;
};

Images ImagesOf(devsim::Simulator& device)
{
    devsim::RegisterMemory& memory = MemoryOf(device);
    return {memory.Read(0, kImageBytes), memory.ReadStored(0, kImageBytes)};
}

// What one item shows: value, list in order with the entry shown, unit label, tree line.
struct ItemShown
{
    QString key;
    QString value;
    QStringList list;
    QString text;
    QString unit;
    QString line;
    bool operator==(const ItemShown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ItemShown& item)
{
    return out << item.key.toStdString() << "=" << item.value.toStdString() << " [" << item.list.join('|').toStdString()
               << "] " << item.text.toStdString() << " (" << item.unit.toStdString() << ") " << item.line.toStdString();
}

using PagesShown = std::vector<ItemShown>;

// The same with each list as a set: a unit list's order follows whether the sensor or the unit
// was shown last, which differs between a step (the one item) and Open (every item).
PagesShown AsSets(PagesShown shown)
{
    for (ItemShown& item : shown)
        item.list.sort();
    return shown;
}

PagesShown ShownOf(ConfigDlg& tab)
{
    PagesShown shown;
    for (CMyDlgVP* page : tab.ShownPages()) {
        for (CConfigObjProcess* item : page->m_Group.m_Items) {
            ItemShown one{item->m_Key, item->m_Value, {}, {}, item->UnitText(),
                          item->m_TreeItem ? item->m_TreeItem->text(0) : QString()};
            if (QComboBox* combo = item->m_pCombo) {
                for (int i = 0; i < combo->count(); ++i)
                    one.list << combo->itemText(i);
                one.text = combo->currentText();
            }
            shown.push_back(one);
        }
    }
    return shown;
}

struct LineRow
{
    const char* name;
    const char* model;  // English name prefix
    const char* release;
    const char* language;
    std::function<std::unique_ptr<devsim::Simulator>(const QString& ports)> make;
};

template <class Device>
std::function<std::unique_ptr<devsim::Simulator>(const QString&)> Maker()
{
    return [](const QString& ports) { return std::make_unique<Device>(ports, kCom); };
}

enum class Path { Remote, FlowStep, Open };

const char* PathName(Path path)
{
    switch (path) {
    case Path::Remote: return "remote";
    case Path::FlowStep: return "flow step";
    case Path::Open: return "Open";
    }
    return "";
}

// What a path left: whether it ended done, the device's images and what the pages show.
struct Outcome
{
    bool done = false;
    Images images;
    PagesShown shown;
};

class LineSession
{
public:
    explicit LineSession(const LineRow& row) : m_Row(row), f(QString::fromLatin1(row.release))
    {
        f.shell.UseLanguage(row.language);
        m_Device = row.make(f.shell.installation.PortsFolder());
    }

    // beforeUpload presets the device once the model is known.
    bool Start(const std::function<void()>& beforeUpload = {})
    {
        if (!f.shell.Start() || !SelectModelByName(f.shell, QString::fromLatin1(m_Row.model)) || !f.shell.SelectPort(kCom))
            return false;
        f.Dlg().ModelSelect().OnBnClickedStart();
        if (f.shell.boxes.Count() != 0)
            return false;
        f.EnableRemote();
        if (beforeUpload)
            beforeUpload();
        m_Initial = ImagesOf(*m_Device);
        return Upload();
    }

    ConfigDlg& Tab() { return f.Dlg().Config(); }
    devsim::Simulator& Device() { return *m_Device; }
    const Images& Initial() const { return m_Initial; }

    // The device back to what it held at the start, every box ticked, and read again.
    bool Reset()
    {
        MemoryOf(*m_Device).Preset(0, m_Initial.stored);
        return Upload();
    }

    Outcome Apply(Path path, const QString& key, const QString& text)
    {
        f.shell.boxes.Clear();
        Outcome outcome;
        switch (path) {
        case Path::Remote: {
            const std::string xml = ToAnsi(QString::fromStdString(
                StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"}, {"targetObject", key.toUtf8().constData()},
                         {"valueRecv", text.toUtf8().constData()}})));
            const auto reply = f.Command(xml);
            EXPECT_TRUE(reply);
            const int code = reply ? ReplyField(*reply, "statusCode").toInt() : 0;
            EXPECT_TRUE(code == STEP_OK_DATA || code == STEP_DOWNLOAD_FAILED) << (reply ? *reply : std::string());
            outcome.done = code == STEP_OK_DATA;
            break;
        }
        case Path::FlowStep: {
            const std::string utf8 = text.toUtf8().toStdString();
            const std::string target = key.toUtf8().toStdString();
            g_CurrentFlow.steps = {MakeStep("Config", "DownloadFromData", target.c_str(), utf8.c_str())};
            f.Dlg().Assistant().m_StepResult = 0;
            SendMessage(&f.Dlg(), WM_RUN_FLOW_STEP, 0, 0);
            const int code = f.Dlg().Assistant().m_StepResult;
            EXPECT_TRUE(code == STEP_OK_DATA || code == STEP_DOWNLOAD_FAILED) << code;
            outcome.done = code == STEP_OK_DATA;
            break;
        }
        case Path::Open: {
            const QString file = f.shell.installation.Path(QStringLiteral("entry.xml"));
            ParamFileRecord record;
            record.modelName = g_Selection.modelName;
            record.params = {{key, text}};
            EXPECT_TRUE(CConfigXml::SaveParamFile(file, record));
            const FileDialogHandler previous =
                SetFileDialogHandler([&file](QWidget*, const FileDialogRequest&) { return file; });
            QTest::mouseClick(Tab().OpenButton(), Qt::LeftButton);
            SetFileDialogHandler(previous);
            if (f.shell.boxes.Count() > 0)
                break;
            // The technician downloads the one value, as a step does.
            Tab().SelectOnly(Tab().FindParameter(key));
            Tab().DownloadButton()->click();
            outcome.done = Tab().StatusLine()->text().startsWith(LoadLangString(3106));
            break;
        }
        }
        outcome.images = ImagesOf(*m_Device);
        outcome.shown = ShownOf(Tab());
        return outcome;
    }

    // The technician's next download of everything as the pages show it.
    QString DownloadAll()
    {
        for (CMyDlgVP* page : Tab().ShownPages())
            page->SelectAll(true);
        f.shell.boxes.Clear();
        Tab().DownloadButton()->click();
        return Tab().StatusLine()->text();
    }

    // Every box ticked, and everything read.
    bool Upload()
    {
        for (CMyDlgVP* page : Tab().ShownPages())
            page->SelectAll(true);
        Tab().UploadButton()->click();
        return Tab().StatusLine()->text() == LoadLangString(3102);
    }

private:
    const LineRow& m_Row;

public:
    SleepShortened fast;
    AutomationFixture f;

private:
    std::unique_ptr<devsim::Simulator> m_Device;
    Images m_Initial;
};

// The items a step reaches: a list on a page the device holds, found by its key.
std::vector<CObjComboProcess*> ReachableLists(ConfigDlg& tab)
{
    std::vector<CObjComboProcess*> lists;
    for (CMyDlgVP* page : tab.ShownPages()) {
        if (!page->OffDeviceNote().isEmpty())
            continue;
        for (CConfigObjProcess* item : page->m_Group.m_Items) {
            auto* combo = dynamic_cast<CObjComboProcess*>(item);
            if (combo && !item->IsHidden() && item->m_pCombo && item->m_pCombo->count() >= 2 &&
                tab.FindParameter(item->m_Key) == item)
                lists.push_back(combo);
        }
    }
    return lists;
}

// The same text in another letter case, or empty when it has none.
QString OtherCase(const QString& text)
{
    const QString upper = text.toUpper();
    if (upper != text)
        return upper;
    const QString lower = text.toLower();
    return lower != text ? lower : QString();
}

class ListEntryPaths : public ::testing::TestWithParam<LineRow>
{
};

TEST_P(ListEntryPaths, EveryPathStoresOrRefusesAlikeAndShowsTheSame)
{
    const LineRow& row = GetParam();
    LineSession s(row);
    ASSERT_TRUE(s.Start()) << s.f.shell.boxes.Last().text.toStdString() << " / "
                           << s.Tab().StatusLine()->text().toStdString();
    const PagesShown start = ShownOf(s.Tab());
    // The unchanged download passes at the start: it must still pass after every value.
    const bool downloadable = s.DownloadAll().startsWith(LoadLangString(3106));
    ASSERT_TRUE(s.Reset());
    ASSERT_EQ(ShownOf(s.Tab()), start);

    std::vector<std::pair<QString, QString>> cases;  // key, entry text
    for (CObjComboProcess* item : ReachableLists(s.Tab())) {
        for (int i = 0; i < item->m_pCombo->count(); ++i) {
            const QString entry = item->m_pCombo->itemText(i);
            if (!entry.isEmpty() && entry != item->m_Value) {
                cases.emplace_back(item->m_Key, entry);
                break;
            }
        }
    }
    ASSERT_FALSE(cases.empty());
    for (const auto& [key, entry] : cases) {
        CConfigObjProcess* item = s.Tab().FindParameter(key);
        ASSERT_NE(item, nullptr);
        const bool caseMatters = dynamic_cast<CObjComboProcess*>(item)->LetterCaseMatters();
        const QString other = OtherCase(entry);
        std::vector<QString> texts{entry};
        if (!other.isEmpty())
            texts.push_back(other);
        bool exactDone = false;
        bool exactNext = false;
        Images exactImages;
        PagesShown exactShown;
        for (const QString& text : texts) {
            const bool exact = text == entry;
            for (Path path : {Path::Remote, Path::FlowStep, Path::Open}) {
                SCOPED_TRACE(key.toStdString() + " = " + text.toStdString() + " by " + PathName(path));
                ASSERT_TRUE(s.Reset());
                ASSERT_EQ(ShownOf(s.Tab()), start);
                const Outcome outcome = s.Apply(path, key, text);
                if (!exact && caseMatters) {
                    // Another spelling of a unit is no entry: nothing changes.
                    EXPECT_FALSE(outcome.done);
                    EXPECT_EQ(outcome.images, s.Initial());
                    if (path != Path::Open) {
                        EXPECT_EQ(outcome.shown, start);
                    }
                    continue;
                }
                if (exact && path == Path::Remote) {
                    exactDone = outcome.done;
                    exactImages = outcome.images;
                    exactShown = outcome.shown;
                    if (!exactDone) {
                        EXPECT_EQ(outcome.images, s.Initial()) << "refused: nothing written";
                        EXPECT_EQ(outcome.shown, start) << "refused: the page as before";
                    } else if (downloadable) {
                        exactNext = s.DownloadAll().startsWith(LoadLangString(3106));
                    }
                    continue;
                }
                EXPECT_EQ(outcome.done, exactDone);
                EXPECT_EQ(outcome.images, exactImages);
                if (path != Path::Open) {
                    EXPECT_EQ(outcome.shown, exactShown);
                } else if (exactDone) {
                    EXPECT_EQ(AsSets(outcome.shown), AsSets(exactShown));
                }
                // The technician's next unchanged download fares as after the entry's own text.
                if (!exact && path == Path::Remote && exactDone && downloadable) {
                    EXPECT_EQ(s.DownloadAll().startsWith(LoadLangString(3106)), exactNext);
                }
            }
        }
    }
}

const LineRow kLines[] = {
    {"Brennik_R", "Brennik-R", "Test", "Chinese", Maker<devsim::BrennikDevice>()},
    {"Nimbo_R", "Nimbo-R", "Test", "Chinese", Maker<devsim::NimboDevice>()},
    {"Cavel_2", "Cavel-2", "Test", "Chinese", Maker<devsim::CavelDevice>()},
    {"Wend_R", "Wend-R ", "Test", "Chinese", Maker<devsim::WendDevice>()},
    {"Lumbo_2_English", "Lumbo-2 ", "Test", "English", Maker<devsim::LumboDevice>()},
    {"Hesk_VI", "Hesk-VI", "Test", "Chinese", Maker<devsim::HeskDevice>()},
};

INSTANTIATE_TEST_SUITE_P(Lines, ListEntryPaths, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<LineRow>& info) { return std::string(info.param.name); });

// ---- Nimbo: the PV units offered for the sensor ----

// A unit of another quantity is refused by every path, with nothing written; a unit of the
// sensor's family is stored by every path. An upload of a device that reports a unit outside
// the family still shows it as read.
struct UnitRow
{
    const char* name;
    const char* model;
    const char* sensorType;  // the catalogue type of the preset sensor
    const char* unit;
    bool offered;
};

class NimboUnits : public ::testing::TestWithParam<UnitRow>
{
};

TEST_P(NimboUnits, EveryPathRefusesAUnitOfAnotherQuantity)
{
    const UnitRow& row = GetParam();
    const LineRow line{row.name, row.model, "Test", "Chinese", Maker<devsim::NimboDevice>()};
    LineSession s(line);
    const GraduationEntry* sensor = nullptr;
    ASSERT_TRUE(s.Start([&] {
        const GraduationGroup* group = CSensorItem::MatchingGroup();
        ASSERT_NE(group, nullptr);
        for (const GraduationEntry& entry : group->entries)
            if (!sensor && entry.type == QLatin1String(row.sensorType))
                sensor = &entry;
        ASSERT_NE(sensor, nullptr);
        devsim::RegisterMemory& memory = MemoryOf(s.Device());
        memory.SetU8(devsim::nimbo::SensorCodeHigh, static_cast<std::uint8_t>(sensor->inputTypeCode / 256));
        memory.SetU8(devsim::nimbo::SensorCodeLow, static_cast<std::uint8_t>(sensor->inputTypeCode % 256));
        memory.SetU8(devsim::nimbo::PvUnit, 32);
    }));
    ASSERT_NE(sensor, nullptr);
    const PagesShown start = ShownOf(s.Tab());
    const QString unit = QString::fromUtf8(row.unit);
    std::uint8_t code = 0;
    for (const PvUnitCode& c : NimboPvUnits())
        if (c.text == unit)
            code = c.code;
    ASSERT_NE(code, 0);
    for (Path path : {Path::Remote, Path::FlowStep, Path::Open}) {
        SCOPED_TRACE(PathName(path));
        ASSERT_TRUE(s.Reset());
        const Outcome outcome = s.Apply(path, QStringLiteral("pvUnit"), unit);
        EXPECT_EQ(outcome.done, row.offered);
        if (row.offered) {
            EXPECT_EQ(MemoryOf(s.Device()).ReadStored(devsim::nimbo::PvUnit, 1), std::vector<std::uint8_t>{code});
        } else {
            EXPECT_EQ(outcome.images, s.Initial());
            if (path != Path::Open) {
                EXPECT_EQ(outcome.shown, start);
            }
        }
    }

    // The device reports the unit itself: the upload shows it.
    MemoryOf(s.Device()).Preset(0, s.Initial().stored);
    MemoryOf(s.Device()).SetU8(devsim::nimbo::PvUnit, code);
    ASSERT_TRUE(s.Upload());
    CConfigObjProcess* item = s.Tab().FindParameter(QStringLiteral("pvUnit"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_Value, unit);
    EXPECT_EQ(item->m_pCombo->currentText(), unit);
}

INSTANTIATE_TEST_SUITE_P(
    Units, NimboUnits,
    ::testing::Values(UnitRow{"Pt100_MOhm", "Nimbo-R", "Pt100", "M\xCE\xA9", false},
                      UnitRow{"Pt100_K", "Nimbo-R", "Pt100", "K", true},
                      UnitRow{"Pt100_F", "Nimbo-R", "Pt100", "\xE2\x84\x89", true},
                      UnitRow{"TC_MOhm", "Nimbo-T", "K", "M\xCE\xA9", false},
                      UnitRow{"TC_K", "Nimbo-T", "K", "K", true},
                      UnitRow{"TC_F", "Nimbo-T", "K", "\xE2\x84\x89", true}),
    [](const ::testing::TestParamInfo<UnitRow>& info) { return std::string(info.param.name); });

}  // namespace list_entry_paths
