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
#include "devsim/DorsaloDevice.h"
#include "devsim/HeskDevice.h"
#include "devsim/LumboDevice.h"
#include "devsim/NimboDevice.h"
#include "devsim/OstraDevice.h"
#include "devsim/WendDevice.h"
#include "framework/ConfigPageBase.h"
#include "framework/LangString.h"
#include "framework/UnitTables.h"
#include "lines/common/LineStrings.h"
#include "lines/common/RegisterInputPage.h"
#include "lines/common/RegisterItems.h"
#include "lines/nimbo/CfgNimboInputInfoDlg.h"
#include "lines/ostra/ConfigOstraInputDlg.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/QuotedText.h"
#include "platform/WindowMessages.h"
#include "tabs/ConfigDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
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

using Preset = std::function<void(devsim::Simulator&)>;

struct LineRow
{
    const char* name;
    const char* model;  // English name prefix
    const char* release;
    const char* language;
    std::function<std::unique_ptr<devsim::Simulator>(const QString& ports)> make;
    // Only the lists of the last page: the page whose download differs by release.
    bool lastPageOnly = false;
    // Open besides the steps: a line whose pages the release does not change opens alike in
    // User and Test, and is opened in User only.
    bool open = true;
    Preset preset = {};  // the device before the first upload, once the model is known
    // Entries tried beside each list's first other entry (key, entry's own text).
    std::vector<std::pair<const char*, const char*>> extra = {};
};

void PrintTo(const LineRow& row, std::ostream* out)
{
    *out << row.name;
}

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

    // beforeUpload presets the device once the model is known, after the row's own preset;
    // without upload nothing of the unit is read.
    bool Start(const std::function<void()>& beforeUpload = {}, bool upload = true)
    {
        if (!f.shell.Start() || !SelectModelByName(f.shell, QString::fromLatin1(m_Row.model)) || !f.shell.SelectPort(kCom))
            return false;
        f.Dlg().ModelSelect().OnBnClickedStart();
        if (f.shell.boxes.Count() != 0)
            return false;
        if (RemoteLink())
            f.EnableRemote();
        if (m_Row.preset)
            m_Row.preset(*m_Device);
        if (beforeUpload)
            beforeUpload();
        m_Initial = ImagesOf(*m_Device);
        return !upload || Upload();
    }

    // The control system's link is open in the Factory and Test releases only.
    bool RemoteLink() const { return QLatin1String(m_Row.release) != QLatin1String("User"); }

    ConfigDlg& Tab() { return f.Dlg().Config(); }
    devsim::Simulator& Device() { return *m_Device; }
    const Images& Initial() const { return m_Initial; }

    // The device back to what it held at the start, every box ticked, and read again.
    bool Reset()
    {
        MemoryOf(*m_Device).Preset(0, m_Initial.stored);
        return Upload();
    }

    // with: on the Open path, items the file carries beside the key and the technician
    // downloads with it.
    Outcome Apply(Path path, const QString& key, const QString& text,
                  const std::vector<std::pair<QString, QString>>& with = {})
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
            // A key two pages share stands once for each, in page order: the item a step
            // reaches takes the text, the other keeps what it shows.
            CConfigObjProcess* target = Tab().FindParameter(key);
            for (CMyDlgVP* page : Tab().ShownPages())
                if (CConfigObjProcess* item = page->m_Group.Find(key))
                    record.params.push_back({key, item == target ? text : item->m_Value});
            for (const auto& [withKey, withText] : with)
                record.params.push_back({withKey, withText});
            EXPECT_TRUE(CConfigXml::SaveParamFile(file, record));
            const FileDialogHandler previous =
                SetFileDialogHandler([&file](QWidget*, const FileDialogRequest&) { return file; });
            QTest::mouseClick(Tab().OpenButton(), Qt::LeftButton);
            SetFileDialogHandler(previous);
            if (f.shell.boxes.Count() > 0)
                break;
            // The technician downloads the one value, as a step does, and what goes with it.
            Tab().SelectOnly(Tab().FindParameter(key));
            for (const auto& [withKey, withText] : with)
                Tab().FindParameter(withKey)->m_pSelectBox->setChecked(true);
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
std::vector<CObjComboProcess*> ReachableLists(ConfigDlg& tab, bool lastPageOnly)
{
    std::vector<CObjComboProcess*> lists;
    for (CMyDlgVP* page : tab.ShownPages()) {
        if (!page->OffDeviceNote().isEmpty() || (lastPageOnly && page != tab.ShownPages().back()))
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
    for (CObjComboProcess* item : ReachableLists(s.Tab(), row.lastPageOnly)) {
        for (int i = 0; i < item->m_pCombo->count(); ++i) {
            const QString entry = item->m_pCombo->itemText(i);
            if (!entry.isEmpty() && entry != item->m_Value) {
                cases.emplace_back(item->m_Key, entry);
                break;
            }
        }
    }
    for (const auto& [key, entry] : row.extra) {
        CConfigObjProcess* item = s.Tab().FindParameter(QString::fromUtf8(key));
        ASSERT_TRUE(item && item->m_pCombo) << key;
        ASSERT_GE(item->m_pCombo->findText(QString::fromUtf8(entry), Qt::MatchExactly | Qt::MatchCaseSensitive), 0)
            << entry;
        cases.emplace_back(QString::fromUtf8(key), QString::fromUtf8(entry));
    }
    ASSERT_FALSE(cases.empty());

    // The first path is the one the others are held against.
    std::vector<Path> paths{Path::FlowStep};
    if (row.open)
        paths.push_back(Path::Open);
    if (s.RemoteLink())
        paths.insert(paths.begin(), Path::Remote);
    const Path reference = paths.front();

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
            for (Path path : paths) {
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
                if (exact && path == reference) {
                    exactDone = outcome.done;
                    exactImages = outcome.images;
                    exactShown = outcome.shown;
                    if (!exactDone) {
                        EXPECT_EQ(outcome.images, s.Initial()) << "refused: nothing written";
                        EXPECT_EQ(outcome.shown, start) << "refused: the page as before";
                    }
                    // The technician's next unchanged download: after a refusal as at the start.
                    if (downloadable) {
                        const QString status = s.DownloadAll();
                        exactNext = status.startsWith(LoadLangString(3106));
                        if (!exactDone) {
                            EXPECT_TRUE(exactNext) << status.toStdString();
                        }
                    }
                    continue;
                }
                EXPECT_EQ(outcome.done, exactDone);
                EXPECT_EQ(outcome.images, exactImages);
                if (path != Path::Open || exactDone) {
                    EXPECT_EQ(outcome.shown, exactShown);
                }
                // The technician's next unchanged download fares as after the entry's own text:
                // the checks use what the page shows, not what was received.
                if (!exact && path == reference && downloadable) {
                    EXPECT_EQ(s.DownloadAll().startsWith(LoadLangString(3106)), exactNext);
                }
            }
        }
    }
}

// A thermocouple model's device holds K from 0 to 100 ℃.
Preset BrennikK()
{
    return [](devsim::Simulator& device) {
        const GraduationGroup* group = CSensorItem::MatchingGroup();
        ASSERT_NE(group, nullptr);
        for (const GraduationEntry& entry : group->entries) {
            if (entry.type != QLatin1String("K"))
                continue;
            const int code = entry.inputTypeCode;
            devsim::RegisterMemory& memory = MemoryOf(device);
            memory.SetU8(code / 256 == 0 ? devsim::brennik::SensorCodeA : devsim::brennik::SensorCodeB,
                         static_cast<std::uint8_t>(code % 256));
            memory.SetU8(devsim::brennik::SensorClass, static_cast<std::uint8_t>(code / 256));
            return;
        }
        FAIL() << "no K";
    };
}

Preset OstraK()
{
    return [](devsim::Simulator& device) {
        const GraduationGroup* group = ConfigOstraInputDlg::SensorClass();
        ASSERT_NE(group, nullptr);
        for (const GraduationEntry& entry : group->entries) {
            if (entry.type == QLatin1String("K")) {
                MemoryOf(device).SetU16(272, static_cast<std::uint16_t>(entry.inputTypeCode));
                return;
            }
        }
        FAIL() << "no K";
    };
}

// R needs a span of 500 ℃: refused over 0 to 100 ℃, in its own spelling and in another case.
constexpr const char* kThermocoupleR = "R(0\xEF\xBD\x9E" "1768\xE2\x84\x83)";
// A sensor of the same family, stored: the PV unit list keeps one order on every path.
constexpr const char* kNimboPt1000 = "Pt1000(-200\xEF\xBD\x9E" "850\xE2\x84\x83)";

// Every line in User (flow step and Open: the control system's link is closed there) and in
// Test (the remote command besides; Open again only where the download differs from User's: the
// codes and the commit in place of the question); in Factory, which stores as Test does, those
// lines over the page that carries it, the last.
#define ROW(name, model, language, device, openInTest, ...)                                              \
    LineRow{name, model, "User", language, Maker<device>(), false, true, __VA_ARGS__},                 \
        LineRow{name "_Test", model, "Test", language, Maker<device>(), false, openInTest, __VA_ARGS__}
const LineRow kLines[] = {
    ROW("Brennik_R", "Brennik-R", "Chinese", devsim::BrennikDevice, true, {}, {}),
    ROW("Brennik_T", "Brennik-T", "Chinese", devsim::BrennikDevice, true, BrennikK(), {{"Graduation", kThermocoupleR}}),
    ROW("Dorsalo_R", "Dorsalo-R", "Chinese", devsim::DorsaloDevice, true, {}, {}),
    ROW("Ostra_T", "Ostra-T", "Chinese", devsim::OstraDevice, false, OstraK(), {{"Graduation", kThermocoupleR}}),
    ROW("Nimbo_R", "Nimbo-R", "Chinese", devsim::NimboDevice, true, {}, {{"Graduation", kNimboPt1000}}),
    ROW("Cavel_2", "Cavel-2", "Chinese", devsim::CavelDevice, false, {}, {}),
    ROW("Wend_R", "Wend-R ", "Chinese", devsim::WendDevice, true, {}, {}),
    ROW("Lumbo_2_English", "Lumbo-2 ", "English", devsim::LumboDevice, false, {}, {}),
    ROW("Hesk_VI", "Hesk-VI", "Chinese", devsim::HeskDevice, false, {}, {}),
    {"Brennik_R_Factory", "Brennik-R", "Factory", "Chinese", Maker<devsim::BrennikDevice>(), true},
    {"Dorsalo_R_Factory", "Dorsalo-R", "Factory", "Chinese", Maker<devsim::DorsaloDevice>(), true},
    {"Nimbo_R_Factory", "Nimbo-R", "Factory", "Chinese", Maker<devsim::NimboDevice>(), true},
    {"Wend_R_Factory", "Wend-R ", "Factory", "Chinese", Maker<devsim::WendDevice>(), true},
};
#undef ROW

INSTANTIATE_TEST_SUITE_P(Lines, ListEntryPaths, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<LineRow>& info) { return std::string(info.param.name); });

// ---- The PV units offered for the sensor (Nimbo, Brennik, Dorsalo) ----

// A unit of another quantity is refused by every path, with nothing written; a unit of the
// sensor's quantity is offered by the list and stored by every path. An upload of a device that
// reports a unit outside the quantity still shows it as read; on Brennik and Dorsalo the
// technician's download then refuses it, naming it.
enum class UnitLine { Nimbo, Brennik, Dorsalo };

// The PV unit codes of the line's input page.
const UnitCodeTable& PvCodesOf(UnitLine line)
{
    return line == UnitLine::Nimbo ? ConverterUnitCodesWithoutCurrent() : RegisterPvUnitCodes();
}

struct UnitRow
{
    const char* name;
    UnitLine line;
    const char* model;
    const char* sensorUnit;  // the preset sensor: the first of the model's group in this unit
    const char* unit;
    bool offered;
};

void PrintTo(const UnitRow& row, std::ostream* out)
{
    *out << row.name;
}

std::function<std::unique_ptr<devsim::Simulator>(const QString&)> MakerOf(UnitLine line)
{
    switch (line) {
    case UnitLine::Nimbo: return Maker<devsim::NimboDevice>();
    case UnitLine::Brennik: return Maker<devsim::BrennikDevice>();
    case UnitLine::Dorsalo: return Maker<devsim::DorsaloDevice>();
    }
    return {};
}

unsigned UnitAddress(UnitLine line)
{
    switch (line) {
    case UnitLine::Nimbo: return devsim::nimbo::PvUnit;
    case UnitLine::Brennik: return devsim::brennik::PvUnit;
    case UnitLine::Dorsalo: return devsim::dorsalo::PvUnit;
    }
    return 0;
}

// The range limits' float registers.
std::pair<unsigned, unsigned> RangeAddresses(UnitLine line)
{
    switch (line) {
    case UnitLine::Nimbo: return {devsim::nimbo::TemUpper, devsim::nimbo::TemLower};
    case UnitLine::Brennik: return {devsim::brennik::TemUpper, devsim::brennik::TemLower};
    case UnitLine::Dorsalo: return {devsim::dorsalo::TemUpper, devsim::dorsalo::TemLower};
    }
    return {};
}

// The middle half of a sensor's range read in unit, as the page shows it (two decimals).
std::pair<float, float> MiddleHalfIn(const GraduationEntry& sensor, const QString& unit)
{
    const double low = ToBaseUnit(sensor.min, sensor.unit), high = ToBaseUnit(sensor.max, sensor.unit);
    const auto shown = [&unit](double base) { return std::round(FromBaseUnit(base, unit) * 100) / 100; };
    return {float(shown(low + (high - low) * 0.75)), float(shown(low + (high - low) * 0.25))};
}

// The sensor's code where the line's input page reads it.
void PresetSensor(UnitLine line, devsim::RegisterMemory& memory, int code)
{
    const auto high = static_cast<std::uint8_t>(code / 256), low = static_cast<std::uint8_t>(code % 256);
    switch (line) {
    case UnitLine::Nimbo:
        memory.SetU8(devsim::nimbo::SensorCodeHigh, high);
        memory.SetU8(devsim::nimbo::SensorCodeLow, low);
        return;
    case UnitLine::Brennik:
        memory.SetU8(devsim::brennik::SensorClass, high);
        memory.SetU8(high == 0 ? devsim::brennik::SensorCodeA : devsim::brennik::SensorCodeB, low);
        return;
    case UnitLine::Dorsalo:
        memory.SetU8(devsim::dorsalo::SensorClass, high);
        memory.SetU8(devsim::dorsalo::SensorCode, low);
        return;
    }
}

class SensorUnits : public ::testing::TestWithParam<UnitRow>
{
};

TEST_P(SensorUnits, EveryPathRefusesAUnitOfAnotherQuantity)
{
    const UnitRow& row = GetParam();
    const LineRow line{row.name, row.model, "Test", "Chinese", MakerOf(row.line)};
    const unsigned address = UnitAddress(row.line);
    LineSession s(line);
    const GraduationEntry* sensor = nullptr;
    ASSERT_TRUE(s.Start([&] {
        const GraduationGroup* group = CSensorItem::MatchingGroup();
        ASSERT_NE(group, nullptr);
        for (const GraduationEntry& entry : group->entries)
            if (!sensor && entry.unit == QString::fromUtf8(row.sensorUnit))
                sensor = &entry;
        ASSERT_NE(sensor, nullptr);
        devsim::RegisterMemory& memory = MemoryOf(s.Device());
        PresetSensor(row.line, memory, sensor->inputTypeCode);
        // The sensor's own unit: ℃, Ω or mV.
        int sensorCode = 0;
        if (UnitCodeOf(PvCodesOf(row.line), sensor->unit, &sensorCode))
            memory.SetU8(address, std::uint8_t(sensorCode));
    }));
    ASSERT_NE(sensor, nullptr);
    CConfigObjProcess* item = s.Tab().FindParameter(QStringLiteral("pvUnit"));
    ASSERT_TRUE(item && item->m_pCombo);
    ASSERT_EQ(item->m_Value, sensor->unit);
    const PagesShown start = ShownOf(s.Tab());
    const QString unit = QString::fromUtf8(row.unit);
    int code = 0;
    ASSERT_TRUE(UnitCodeOf(PvCodesOf(row.line), unit, &code));
    // The technician's click: the list offers exactly the units of the quantity.
    EXPECT_EQ(item->m_pCombo->findText(unit, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0, row.offered);
    // The unit keeps its range's numbers when its PV unit changes: a unit of the quantity is
    // stored with a range that fits the sensor in it. A step sends one item, so the unit holds
    // that range already; a file carries it beside the unit.
    const auto [upperAddress, lowerAddress] = RangeAddresses(row.line);
    const auto [upper, lower] = MiddleHalfIn(*sensor, unit);
    for (Path path : {Path::Remote, Path::FlowStep, Path::Open}) {
        SCOPED_TRACE(PathName(path));
        ASSERT_TRUE(s.Reset());
        std::vector<std::pair<QString, QString>> with;
        if (row.offered && path != Path::Open) {
            MemoryOf(s.Device()).SetFloat(upperAddress, upper);
            MemoryOf(s.Device()).SetFloat(lowerAddress, lower);
            ASSERT_TRUE(s.Upload());
        } else if (row.offered) {
            with = {{QStringLiteral("TemUpper"), QString::number(upper, 'f', 2)},
                    {QStringLiteral("TemLower"), QString::number(lower, 'f', 2)}};
        }
        const Outcome outcome = s.Apply(path, QStringLiteral("pvUnit"), unit, with);
        EXPECT_EQ(outcome.done, row.offered) << s.f.shell.boxes.Last().text.toStdString();
        if (row.offered) {
            devsim::RegisterMemory& memory = MemoryOf(s.Device());
            EXPECT_EQ(memory.ReadStored(address, 1), std::vector<std::uint8_t>{std::uint8_t(code)});
            EXPECT_EQ(memory.StoredFloat(upperAddress), upper);
            EXPECT_EQ(memory.StoredFloat(lowerAddress), lower);
            continue;
        }
        EXPECT_EQ(outcome.images, s.Initial());
        if (path == Path::Open) {
            EXPECT_EQ(s.f.shell.boxes.Last().text, LoadLangString(9390).arg(unit, item->m_Caption.trimmed()));
        } else {
            EXPECT_EQ(outcome.shown, start);
        }
    }

    // The device reports the unit itself: the upload shows it.
    MemoryOf(s.Device()).Preset(0, s.Initial().stored);
    MemoryOf(s.Device()).SetU8(address, std::uint8_t(code));
    ASSERT_TRUE(s.Upload());
    item = s.Tab().FindParameter(QStringLiteral("pvUnit"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_Value, unit);
    EXPECT_EQ(item->m_pCombo->currentText(), unit);
    if (row.line == UnitLine::Nimbo || row.offered)
        return;
    // The download of it is refused, naming it and the units that fit, and writes nothing.
    const Images before = ImagesOf(s.Device());
    s.f.shell.boxes.Clear();
    s.Tab().SelectOnly(item);
    s.Tab().DownloadButton()->click();
    EXPECT_FALSE(s.Tab().StatusLine()->text().startsWith(LoadLangString(3106)));
    const QStringList units = CSensorUnitItem::QuantityUnits(sensor->unit);
    EXPECT_EQ(s.f.shell.boxes.Last().text, LoadLangString(kMsgUnitOfAnotherQuantity)
                                               .arg(item->m_Caption.trimmed(), unit, sensor->strDisplay,
                                                    units.join(QStringLiteral(", "))));
    EXPECT_EQ(ImagesOf(s.Device()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Units, SensorUnits,
    ::testing::Values(UnitRow{"Nimbo_Pt100_MOhm", UnitLine::Nimbo, "Nimbo-R", "\xE2\x84\x83", "M\xCE\xA9", false},
                      UnitRow{"Nimbo_Pt100_K", UnitLine::Nimbo, "Nimbo-R", "\xE2\x84\x83", "K", true},
                      UnitRow{"Nimbo_Pt100_F", UnitLine::Nimbo, "Nimbo-R", "\xE2\x84\x83", "\xE2\x84\x89", true},
                      UnitRow{"Nimbo_TC_MOhm", UnitLine::Nimbo, "Nimbo-T", "\xE2\x84\x83", "M\xCE\xA9", false},
                      UnitRow{"Nimbo_TC_K", UnitLine::Nimbo, "Nimbo-T", "\xE2\x84\x83", "K", true},
                      UnitRow{"Nimbo_TC_F", UnitLine::Nimbo, "Nimbo-T", "\xE2\x84\x83", "\xE2\x84\x89", true},
                      UnitRow{"Brennik_Pt100_Hz", UnitLine::Brennik, "Brennik-R", "\xE2\x84\x83", "Hz", false},
                      UnitRow{"Brennik_Pt100_MOhm", UnitLine::Brennik, "Brennik-R", "\xE2\x84\x83", "M\xCE\xA9", false},
                      UnitRow{"Brennik_Pt100_R", UnitLine::Brennik, "Brennik-R", "\xE2\x84\x83", "R", true},
                      UnitRow{"Brennik_Ohm_kOhm", UnitLine::Brennik, "Brennik-R", "\xCE\xA9", "k\xCE\xA9", true},
                      UnitRow{"Brennik_Ohm_F", UnitLine::Brennik, "Brennik-R", "\xCE\xA9", "\xE2\x84\x89", false},
                      UnitRow{"Brennik_mV_V", UnitLine::Brennik, "Brennik-TX", "mV", "V", true},
                      UnitRow{"Dorsalo_Pt100_Percent", UnitLine::Dorsalo, "Dorsalo-R", "\xE2\x84\x83", "%", false},
                      UnitRow{"Dorsalo_Pt100_K", UnitLine::Dorsalo, "Dorsalo-R", "\xE2\x84\x83", "K", true},
                      UnitRow{"Dorsalo_TC_mV", UnitLine::Dorsalo, "Dorsalo-T", "\xE2\x84\x83", "mV", false},
                      UnitRow{"Dorsalo_TC_F", UnitLine::Dorsalo, "Dorsalo-T", "\xE2\x84\x83", "\xE2\x84\x89", true}),
    [](const ::testing::TestParamInfo<UnitRow>& info) { return std::string(info.param.name); });

// ---- A sensor written without its PV unit ----

// A step downloads its own item only: a sensor so written leaves beside it the PV unit the
// device keeps. A sensor of another quantity than that unit is refused by every path, the
// technician's click and download of the sensor alone included, naming both, with nothing
// written; downloaded with the PV unit that the choice brought, it is stored.
struct QuantityRow
{
    const char* name;
    UnitLine line;
    const char* model;
};

void PrintTo(const QuantityRow& row, std::ostream* out)
{
    *out << row.name;
}

class SensorBesideHeldUnit : public ::testing::TestWithParam<QuantityRow>
{
};

TEST_P(SensorBesideHeldUnit, ASensorOfAnotherQuantityThanTheHeldUnitIsRefusedAlone)
{
    const QuantityRow& row = GetParam();
    const LineRow line{row.name, row.model, "Test", "Chinese", MakerOf(row.line)};
    LineSession s(line);
    ASSERT_TRUE(s.Start()) << s.f.shell.boxes.Last().text.toStdString();
    auto* unit = dynamic_cast<CPvUnitItem*>(s.Tab().FindParameter(QStringLiteral("pvUnit")));
    CConfigObjProcess* sensor = s.Tab().FindParameter(QStringLiteral("Graduation"));
    ASSERT_TRUE(unit && sensor && sensor->m_pCombo);
    const QString held = unit->m_Value;
    QString seen;
    ASSERT_TRUE(unit->DeviceValue(&seen));
    ASSERT_EQ(seen, held);
    const QStringList heldQuantity = CSensorUnitItem::QuantityUnits(held);
    ASSERT_FALSE(heldQuantity.isEmpty()) << held.toStdString();
    // The first sensor the list offers whose unit is of another quantity.
    const GraduationGroup* group = CSensorItem::MatchingGroup();
    ASSERT_NE(group, nullptr);
    const GraduationEntry* other = nullptr;
    for (const GraduationEntry& entry : group->entries)
        if (!other && !heldQuantity.contains(entry.unit) &&
            sensor->m_pCombo->findText(entry.strDisplay, Qt::MatchExactly) >= 0)
            other = &entry;
    ASSERT_NE(other, nullptr) << "the model offers no sensor of another quantity";
    const PagesShown start = ShownOf(s.Tab());
    const auto expectRefusal = [&](const char* path) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ImagesOf(s.Device()), s.Initial());
        // The control system reads the refusal from its status code; the others see the box.
        if (std::string(path) == PathName(Path::Remote))
            return;
        const QString text = s.f.shell.boxes.Last().text;
        EXPECT_TRUE(text.startsWith(sensor->m_Caption.trimmed())) << text.toStdString();
        EXPECT_TRUE(text.contains(QuotedText(other->strDisplay)) && text.contains(held)) << text.toStdString();
    };

    for (Path path : {Path::Remote, Path::FlowStep, Path::Open}) {
        SCOPED_TRACE(PathName(path));
        ASSERT_TRUE(s.Reset());
        const Outcome outcome = s.Apply(path, QStringLiteral("Graduation"), other->strDisplay);
        EXPECT_FALSE(outcome.done);
        expectRefusal(PathName(path));
        if (path != Path::Open) {
            EXPECT_EQ(outcome.shown, start);
        }
    }

    // The technician's choice, the sensor downloaded alone: refused alike.
    ASSERT_TRUE(s.Reset());
    sensor = s.Tab().FindParameter(QStringLiteral("Graduation"));
    unit = dynamic_cast<CPvUnitItem*>(s.Tab().FindParameter(QStringLiteral("pvUnit")));
    const int index = sensor->m_pCombo->findText(other->strDisplay, Qt::MatchExactly);
    sensor->m_pCombo->setCurrentIndex(index);
    emit sensor->m_pCombo->activated(index);
    s.f.shell.boxes.Clear();
    s.Tab().SelectOnly(sensor);
    s.Tab().DownloadButton()->click();
    EXPECT_FALSE(s.Tab().StatusLine()->text().startsWith(LoadLangString(3106)));
    expectRefusal("click");

    // With the PV unit the choice brought and the range, which the unit held in the old quantity:
    // stored, the unit of the sensor's quantity.
    ASSERT_TRUE(CSensorUnitItem::QuantityUnits(other->unit).contains(unit->m_Value)) << unit->m_Value.toStdString();
    unit->m_pSelectBox->setChecked(true);
    for (const char* key : {"TemUpper", "TemLower"}) {
        CConfigObjProcess* limit = s.Tab().FindParameter(QString::fromLatin1(key));
        ASSERT_NE(limit, nullptr) << key;
        limit->m_pSelectBox->setChecked(true);
    }
    s.f.shell.boxes.Clear();
    s.Tab().DownloadButton()->click();
    EXPECT_TRUE(s.Tab().StatusLine()->text().startsWith(LoadLangString(3106))) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_NE(ImagesOf(s.Device()).stored, s.Initial().stored);
    ASSERT_TRUE(unit->DeviceValue(&seen));
    EXPECT_EQ(seen, unit->m_Value);
}

// The unit keeps its range's numbers when its PV unit changes: a unit downloaded alone leaves
// the range it holds reading in the new unit, and is judged so on every path (0..100 ℃ would
// read 0..100 K, below the Pt100's -200 ℃). With the range written in the new unit, both go.
TEST_P(SensorBesideHeldUnit, APvUnitAloneLeavesTheHeldRangeReadInIt)
{
    const QuantityRow& row = GetParam();
    const LineRow line{row.name, row.model, "Test", "Chinese", MakerOf(row.line)};
    LineSession s(line);
    ASSERT_TRUE(s.Start()) << s.f.shell.boxes.Last().text.toStdString();
    const QString kelvin = QStringLiteral("K");
    CConfigObjProcess* lower = s.Tab().FindParameter(QStringLiteral("TemLower"));
    ASSERT_NE(lower, nullptr);
    ASSERT_EQ(s.Tab().FindParameter(QStringLiteral("pvUnit"))->m_Value, QString(QChar(0x2103)));
    ASSERT_LT(lower->m_Value.toDouble(), 73.15) << "the held lower limit must lie below the Pt100 in K";
    const QString heldLower = lower->m_Value;
    const PagesShown start = ShownOf(s.Tab());

    for (Path path : {Path::Remote, Path::FlowStep}) {
        SCOPED_TRACE(PathName(path));
        const Outcome outcome = s.Apply(path, QStringLiteral("pvUnit"), kelvin);
        EXPECT_FALSE(outcome.done);
        EXPECT_EQ(outcome.images, s.Initial());
        EXPECT_EQ(outcome.shown, start);
        ASSERT_TRUE(s.Reset());
    }

    CConfigObjProcess* unit = s.Tab().FindParameter(QStringLiteral("pvUnit"));
    const int index = unit->m_pCombo->findText(kelvin, Qt::MatchExactly);
    ASSERT_GE(index, 0);
    unit->m_pCombo->setCurrentIndex(index);
    emit unit->m_pCombo->activated(index);
    s.f.shell.boxes.Clear();
    s.Tab().SelectOnly(unit);
    s.Tab().DownloadButton()->click();
    EXPECT_FALSE(s.Tab().StatusLine()->text().startsWith(LoadLangString(3106)));
    EXPECT_EQ(ImagesOf(s.Device()), s.Initial());
    EXPECT_EQ(s.f.shell.boxes.Last().text,
              LoadLangString(kMsgLimitOutsideSensorAsLeft)
                  .arg(lower->m_Caption.trimmed(), heldLower, kelvin, QuotedText(RegisterSensor().strDisplay)));

    // The range in K ticked with it: stored, and read back as written.
    for (const auto& [key, text] : {std::pair{"TemUpper", "373.15"}, std::pair{"TemLower", "273.15"}}) {
        CConfigObjProcess* limit = s.Tab().FindParameter(QString::fromLatin1(key));
        limit->m_pEdit->setText(QString::fromLatin1(text));
        emit limit->m_pEdit->editingFinished();
        limit->m_pSelectBox->setChecked(true);
    }
    s.f.shell.boxes.Clear();
    s.Tab().DownloadButton()->click();
    EXPECT_TRUE(s.Tab().StatusLine()->text().startsWith(LoadLangString(3106))) << s.f.shell.boxes.Last().text.toStdString();
    ASSERT_TRUE(s.Upload());
    EXPECT_EQ(s.Tab().FindParameter(QStringLiteral("pvUnit"))->m_Value, kelvin);
    EXPECT_NEAR(s.Tab().FindParameter(QStringLiteral("TemLower"))->m_Value.toDouble(), 273.15, 0.01);
}

// Right after a start nothing of the unit is known: a sensor downloaded alone, whose check needs
// the PV unit the unit keeps, and a PV unit alone, whose check needs the sensor, ask for an
// upload and write nothing.
TEST_P(SensorBesideHeldUnit, RightAfterAStartAPartnerNeverReadAsksForAnUpload)
{
    const QuantityRow& row = GetParam();
    const LineRow line{row.name, row.model, "Test", "Chinese", MakerOf(row.line)};
    LineSession s(line);
    ASSERT_TRUE(s.Start({}, false)) << s.f.shell.boxes.Last().text.toStdString();
    CConfigObjProcess* sensor = s.Tab().FindParameter(QStringLiteral("Graduation"));
    CConfigObjProcess* unit = s.Tab().FindParameter(QStringLiteral("pvUnit"));
    ASSERT_TRUE(sensor && unit && sensor->m_pCombo && unit->m_pCombo);
    const QStringList celsius = CSensorUnitItem::QuantityUnits(QString(QChar(0x2103)));
    const GraduationGroup* group = CSensorItem::MatchingGroup();
    ASSERT_NE(group, nullptr);
    const GraduationEntry* other = nullptr;
    for (const GraduationEntry& entry : group->entries)
        if (!other && !celsius.contains(entry.unit) && sensor->m_pCombo->findText(entry.strDisplay, Qt::MatchExactly) >= 0)
            other = &entry;
    ASSERT_NE(other, nullptr) << "the model offers no sensor of another quantity";

    const Outcome remote = s.Apply(Path::Remote, QStringLiteral("Graduation"), other->strDisplay);
    EXPECT_FALSE(remote.done);
    EXPECT_EQ(remote.images, s.Initial());

    // The sensor chosen, then a unit of its quantity (the list follows the sensor).
    for (const auto& [chosen, unknown] : {std::pair{sensor, unit}, std::pair{unit, sensor}}) {
        SCOPED_TRACE(chosen->m_Key.toStdString());
        const int index = chosen == sensor ? sensor->m_pCombo->findText(other->strDisplay, Qt::MatchExactly)
                                           : unit->m_pCombo->count() - 1;
        ASSERT_GE(index, 0);
        chosen->m_pCombo->setCurrentIndex(index);
        emit chosen->m_pCombo->activated(index);
        s.f.shell.boxes.Clear();
        s.Tab().SelectOnly(chosen);
        s.Tab().DownloadButton()->click();
        EXPECT_FALSE(s.Tab().StatusLine()->text().startsWith(LoadLangString(3106)));
        EXPECT_EQ(ImagesOf(s.Device()), s.Initial());
        EXPECT_EQ(s.f.shell.boxes.Last().text.toStdString(), LoadLangString(9954).arg(unknown->m_Caption.trimmed()).toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, SensorBesideHeldUnit,
                         ::testing::Values(QuantityRow{"Brennik_R", UnitLine::Brennik, "Brennik-R"},
                                           QuantityRow{"Dorsalo_R", UnitLine::Dorsalo, "Dorsalo-R"},
                                           QuantityRow{"Nimbo_R", UnitLine::Nimbo, "Nimbo-R"}),
                         [](const ::testing::TestParamInfo<QuantityRow>& info) { return std::string(info.param.name); });

}  // namespace list_entry_paths
