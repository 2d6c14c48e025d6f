// Every model of the catalogue, every list and every value box of its configuration pages,
// taken from the pages as they stand: an entry or an edge value brought by every path ends as
// that path's own rule says. A choice (the technician's click, a flow step, a lone remote value)
// ends as the click does; Open, a read, shows the value as it stands and its download ends as
// the click's; an upload shows what the click stored. The judge is what the pages show (values,
// labels, lists in order, tree lines, the line's own state) and the simulated device's images,
// after the path and after the technician's next download of everything; a refusal leaves both
// as they were.
//
// Each path downloads its one item only, as a step does: on Wend a step downloads with its own
// item ticked only, so its rows see refusals only, whatever the path.
//
// The models are read from the catalogue at run time, so a model added to it is in the table.
// By default each model runs once per distinct page set (Test, where the remote link is open,
// then Factory and User where their pages or the items open to the technician differ), each item
// with its first other entry, an entry its list does not show and one edge value, by the click
// and one other path in turn. TESSARIN_FULL_PATH_SWEEP=1 runs every release, every entry, more
// edge values and every path (docs/testing.md).
#include "AutomationFixture.h"

#include "app/ModelSelectDlg.h"
#include "automation/StepCodes.h"
#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "devsim/BrennikDevice.h"
#include "devsim/CavelDevice.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/HeskDevice.h"
#include "devsim/JaskDevice.h"
#include "devsim/LumboDevice.h"
#include "devsim/NimboDevice.h"
#include "devsim/OstraDevice.h"
#include "devsim/PelkoDevice.h"
#include "devsim/SorrelDevice.h"
#include "devsim/WendDevice.h"
#include "devsim/YelvanDevice.h"
#include "framework/ConfigPageBase.h"
#include "framework/LangString.h"
#include "lines/pelko/PelkoState.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/WindowMessages.h"
#include "tabs/ConfigDlg.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace catalogue_paths {

bool EnvOn(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value && std::string(value) != "0";
}

bool FullSweep()
{
    return EnvOn("TESSARIN_FULL_PATH_SWEEP");
}

// ---- The device of a line ----

using Image = std::vector<std::uint8_t>;
constexpr std::size_t kImageBytes = 0x10000;
constexpr std::uint16_t kJaskRegisters = 0x1000;

// The working image holds live readings that change by themselves: the stored one judges.
struct Images
{
    Image working;
    Image stored;
    bool operator==(const Images& other) const { return stored == other.stored; }
};

// Equal stored images, else the first bytes where they differ (offset, then each side's byte).
::testing::AssertionResult SameImages(const Images& a, const Images& b)
{
    if (a == b)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << "the stored images differ at";
    int named = 0;
    for (std::size_t i = 0; i < a.stored.size() && i < b.stored.size() && named < 16; ++i)
        if (a.stored[i] != b.stored[i]) {
            char text[32];
            std::snprintf(text, sizeof text, " %04zX:%02X/%02X", i, a.stored[i], b.stored[i]);
            failure << text;
            ++named;
        }
    if (a.stored.size() != b.stored.size())
        failure << " (sizes " << a.stored.size() << " and " << b.stored.size() << ")";
    return failure;
}

// A simulated unit of a line: its images, and a way back to what it held.
class Unit
{
public:
    virtual ~Unit() = default;
    virtual Images Now() const = 0;
    virtual void Restore(const Images& images) = 0;
};

template <class Device>
class MemoryUnit : public Unit
{
public:
    explicit MemoryUnit(const QString& ports) : device(ports, kCom) {}
    Images Now() const override
    {
        auto& memory = const_cast<Device&>(device).Memory();
        return {memory.Read(0, kImageBytes), memory.ReadStored(0, kImageBytes)};
    }
    void Restore(const Images& images) override { device.Memory().Preset(0, images.stored); }
    Device device;
};

class JaskUnit : public Unit
{
public:
    JaskUnit(const QString& ports, devsim::JaskDevice::Model model) : device(ports, kCom, model) {}
    Images Now() const override
    {
        Images images;
        const auto put = [](Image& image, std::uint16_t value) {
            image.push_back(static_cast<std::uint8_t>(value >> 8));
            image.push_back(static_cast<std::uint8_t>(value & 0xFF));
        };
        for (std::uint16_t reg = 0; reg < kJaskRegisters; ++reg) {
            put(images.working, device.Holding(reg));
            put(images.stored, device.StoredHolding(reg));
        }
        return images;
    }
    void Restore(const Images& images) override
    {
        for (std::uint16_t reg = 0; reg < kJaskRegisters; ++reg)
            device.SetHolding(reg, static_cast<std::uint16_t>(images.stored[2u * reg] << 8 | images.stored[2u * reg + 1]));
    }
    devsim::JaskDevice device;
};

// The simulator of the series' line, or null for a line the table does not know.
std::unique_ptr<Unit> UnitOf(const QString& series, const QString& model, const QString& ports)
{
    const auto line = [&series](const char* name) { return series.startsWith(QString::fromLatin1(name) + QLatin1Char(' ')); };
    if (line("Ostra"))
        return std::make_unique<MemoryUnit<devsim::OstraDevice>>(ports);
    if (line("Rundel"))
        return std::make_unique<MemoryUnit<devsim::RundelDevice>>(ports);
    if (line("Hesk"))
        return std::make_unique<MemoryUnit<devsim::HeskDevice>>(ports);
    if (line("Lumbo"))
        return std::make_unique<MemoryUnit<devsim::LumboDevice>>(ports);
    if (line("Nabbit-Pelko"))
        return std::make_unique<MemoryUnit<devsim::PelkoDevice>>(ports);
    if (line("Brennik"))
        return std::make_unique<MemoryUnit<devsim::BrennikDevice>>(ports);
    if (line("Dorsalo"))
        return std::make_unique<MemoryUnit<devsim::DorsaloDevice>>(ports);
    if (line("Nimbo"))
        return std::make_unique<MemoryUnit<devsim::NimboDevice>>(ports);
    if (line("Cavel"))
        return std::make_unique<MemoryUnit<devsim::CavelDevice>>(ports);
    if (line("Wend"))
        return std::make_unique<MemoryUnit<devsim::WendDevice>>(ports);
    if (line("Sorrel"))
        return std::make_unique<MemoryUnit<devsim::SorrelDevice>>(ports);
    if (line("Yelvan")) {
        auto unit = std::make_unique<MemoryUnit<devsim::YelvanDevice>>(ports);
        // The User release frames its requests with the line's own codes.
        unit->device.SetAuthorisation(195, 60, false);
        return unit;
    }
    if (line("Jask-Zindel"))
        return std::make_unique<JaskUnit>(ports, devsim::JaskDevice::Model::Zindel);
    if (line("Jask-Pruvo"))
        return std::make_unique<JaskUnit>(ports, model.contains(QLatin1String("Ulmetra")) ? devsim::JaskDevice::Model::PruvoUlmetra
                                                                                          : devsim::JaskDevice::Model::PruvoVorlant);
    return nullptr;
}

// ---- What the pages show ----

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

// A state the line's checks read, shown as a value under a name no item has.
ItemShown StateShown(const QString& name, const QString& value)
{
    ItemShown state;
    state.key = name;
    state.value = value;
    return state;
}

ItemShown ShownOf(CConfigObjProcess& item)
{
    ItemShown one{item.m_Key, item.m_Value, {}, {}, item.UnitText(), item.m_TreeItem ? item.m_TreeItem->text(0) : QString()};
    if (QComboBox* combo = item.m_pCombo) {
        for (int i = 0; i < combo->count(); ++i)
            one.list << combo->itemText(i);
        one.text = combo->currentText();
    } else if (item.m_pEdit) {
        one.text = item.m_pEdit->text();
    }
    return one;
}

// Every item of the shown pages, then the line's own state the checks read (the sensors and
// types chosen, Pelko's unit and range).
PagesShown ShownOf(ConfigDlg& tab)
{
    PagesShown shown;
    for (CMyDlgVP* page : tab.ShownPages())
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            shown.push_back(ShownOf(*item));
    const ModelVersionRecord& version = g_Selection.version;
    for (std::size_t slot = 0; slot < version.selectedSensor.size(); ++slot)
        shown.push_back(StateShown(QStringLiteral("#sensor%1").arg(int(slot)), version.selectedSensor[slot].strDisplay));
    const PelkoInputRange& range = version.pelkoInputRange;
    shown.push_back(StateShown(QStringLiteral("#pelko range"), QStringLiteral("%1 %2 %3 %4 %5")
                                                                   .arg(range.unit)
                                                                   .arg(int(range.upperSeen))
                                                                   .arg(int(range.lowerSeen))
                                                                   .arg(range.upperHz)
                                                                   .arg(range.lowerHz)));
    shown.push_back(StateShown(QStringLiteral("#pelko unit"), QStringLiteral("%1 %2 %3")
                                                                  .arg(int(g_PelkoUnitState.valid))
                                                                  .arg(g_PelkoUnitState.previousCode)
                                                                  .arg(g_PelkoUnitState.currentCode)));
    return shown;
}

// ---- The paths ----

enum class Path { Click, FlowStep, Remote, Open };

const char* PathName(Path path)
{
    switch (path) {
    case Path::Click: return "click";
    case Path::FlowStep: return "flow step";
    case Path::Remote: return "remote";
    case Path::Open: return "Open";
    }
    return "";
}

// What a path left, and how the technician's next download of everything then fares: its
// checks (their first message) and, in the full sweep, what it leaves in the device.
struct Outcome
{
    bool done = false;
    bool refusedOnOpen = false;
    Images images;
    PagesShown shown;
    bool nextDone = false;
    QString nextMessage;
    Images nextImages;
};

std::vector<CConfigObjProcess*> ReachableItems(ConfigDlg& tab);

struct ModelRef
{
    int series = 0;
    int model = 0;
    QString seriesName;
    QString name;
};

class ModelSession
{
public:
    ModelSession(const ModelRef& model, const char* release, bool full)
        : m_Model(model), f(QString::fromLatin1(release)), m_Release(release), m_Full(full)
    {
        m_Unit = UnitOf(model.seriesName, model.name, f.shell.installation.PortsFolder());
    }

    bool Known() const { return m_Unit != nullptr; }
    bool RemoteLink() const { return QLatin1String(m_Release) != QLatin1String("User"); }

    bool Start()
    {
        if (!f.shell.Start())
            return false;
        ModelSelectDlg& select = f.Dlg().ModelSelect();
        select.SeriesList()->setCurrentRow(m_Model.series);
        select.ModelList()->setCurrentRow(m_Model.model);
        if (g_Selection.seriesIndex != m_Model.series || g_Selection.modelIndex != m_Model.model || !f.shell.SelectPort(kCom))
            return false;
        // A line may say at the start what it lacks (Sorrel's calibration read-back): the
        // upload below judges the start.
        select.OnBnClickedStart();
        if (RemoteLink())
            f.EnableRemote();
        if (!Upload())
            return false;
        // A list showing no entry of its own (the simulator's default code is not one of this
        // model's) takes its first, so the unit starts as one this model's pages set up.
        bool chosen = false;
        for (CMyDlgVP* page : Tab().ShownPages())
            for (CConfigObjProcess* item : page->m_Group.m_Items) {
                QComboBox* combo = item->m_pCombo;
                if (combo && combo->count() > 0 &&
                    combo->findText(item->m_Value, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
                    combo->setCurrentIndex(0);
                    emit combo->activated(0);
                    chosen = true;
                }
            }
        if (chosen)
            DownloadAll();
        m_Initial = m_Unit->Now();
        if (!Upload())
            return false;
        m_Start = ShownOf(Tab());
        // The technician's unchanged download, as after a refusal.
        Next(&m_StartNext);
        return ResetIfChanged();
    }

    ConfigDlg& Tab() { return f.Dlg().Config(); }
    const Images& Initial() const { return m_Initial; }
    Images Now() const { return m_Unit->Now(); }

    bool Upload()
    {
        for (CMyDlgVP* page : Tab().ShownPages())
            page->SelectAll(true);
        Tab().UploadButton()->click();
        return Tab().StatusLine()->text() == LoadLangString(3102);
    }

    // The unit back to what it held at the start, every box ticked, and read again.
    bool Reset()
    {
        m_Unit->Restore(m_Initial);
        if (!Upload())
            return false;
        const PagesShown now = ShownOf(Tab());
        for (std::size_t i = 0; i < now.size() && i < m_Start.size(); ++i) {
            EXPECT_EQ(now[i], m_Start[i]) << "an upload of the unit as it was does not show the start again";
        }
        return now == m_Start;
    }

    // The same, where anything differs from the start (a refusal leaves nothing to undo).
    bool ResetIfChanged()
    {
        if (Now() == m_Initial && ShownOf(Tab()) == m_Start)
            return true;
        return Reset();
    }

    const PagesShown& StartShown() const { return m_Start; }

    // The technician's download of everything as the pages show it.
    bool DownloadAll()
    {
        for (CMyDlgVP* page : Tab().ShownPages())
            page->SelectAll(true);
        f.shell.boxes.Clear();
        Tab().DownloadButton()->click();
        return Tab().StatusLine()->text().startsWith(LoadLangString(3106));
    }

    // The technician's next download of everything: by default its checks only (they read
    // every state a path may have left; a refused download writes nothing), in the full sweep
    // the download itself.
    void Next(Outcome* outcome)
    {
        f.shell.boxes.Clear();
        if (m_Full) {
            outcome->nextDone = DownloadAll();
            outcome->nextImages = Now();
        } else {
            for (CMyDlgVP* page : Tab().ShownPages())
                page->SelectAll(true);
            outcome->nextDone = Tab().ValidateAllPages();
        }
        outcome->nextMessage = f.shell.boxes.Count() > 0 ? f.shell.boxes.Last().text : QString();
    }

    // The technician downloads the one item, as a step does.
    bool DownloadOne(const QString& key)
    {
        Tab().SelectOnly(Tab().FindParameter(key));
        Tab().DownloadButton()->click();
        return Tab().StatusLine()->text().startsWith(LoadLangString(3106));
    }

    // The path brings the text to the item of key, and the item is downloaded; then the
    // technician's next download of everything.
    Outcome Apply(Path path, const QString& key, const QString& text)
    {
        f.shell.boxes.Clear();
        Outcome outcome;
        CConfigObjProcess* item = Tab().FindParameter(key);
        switch (path) {
        case Path::Click: {
            if (QComboBox* combo = item->m_pCombo) {
                const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
                if (index < 0)
                    break;  // not offered: the technician cannot choose it
                combo->setCurrentIndex(index);
                emit combo->activated(index);
            } else {
                item->m_pEdit->setFocus();
                item->m_pEdit->setText(text);
                emit item->m_pEdit->editingFinished();
            }
            outcome.done = DownloadOne(key);
            break;
        }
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
            for (CMyDlgVP* page : Tab().ShownPages())
                if (CConfigObjProcess* other = page->m_Group.Find(key))
                    record.params.push_back({key, other == item ? text : other->m_Value});
            EXPECT_TRUE(CConfigXml::SaveParamFile(file, record));
            const FileDialogHandler previous = SetFileDialogHandler([&file](QWidget*, const FileDialogRequest&) { return file; });
            QTest::mouseClick(Tab().OpenButton(), Qt::LeftButton);
            SetFileDialogHandler(previous);
            if (f.shell.boxes.Count() > 0) {
                outcome.refusedOnOpen = true;
                break;
            }
            outcome.done = DownloadOne(key);
            break;
        }
        }
        outcome.images = Now();
        outcome.shown = ShownOf(Tab());
        if (path == Path::Click && !outcome.done) {
            // The technician's refused choice or typing stays in its control only: what the
            // other paths are held against is the next download as at the start.
            outcome.nextDone = m_StartNext.nextDone;
            outcome.nextMessage = m_StartNext.nextMessage;
            outcome.nextImages = m_StartNext.nextImages;
            return outcome;
        }
        Next(&outcome);
        return outcome;
    }

private:
    ModelRef m_Model;

public:
    SleepShortened fast;
    AutomationFixture f;

private:
    const char* m_Release;
    std::unique_ptr<Unit> m_Unit;
    Images m_Initial;
    PagesShown m_Start;
    Outcome m_StartNext;
    bool m_Full = false;
};

// ---- The cases a model's pages give ----

struct Case
{
    QString key;
    QString text;
};

// The items a step reaches and the technician can change: on a page the device holds, shown,
// found by their key, their control open to a choice or typing.
std::vector<CConfigObjProcess*> ReachableItems(ConfigDlg& tab)
{
    std::vector<CConfigObjProcess*> items;
    for (CMyDlgVP* page : tab.ShownPages()) {
        if (!page->OffDeviceNote().isEmpty())
            continue;
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            if (!item->IsHidden() && tab.FindParameter(item->m_Key) == item &&
                ((item->m_pCombo && item->m_pCombo->isEnabled()) || TypeableEdit(*item)))
                items.push_back(item);
    }
    return items;
}

std::vector<Case> CasesOf(ConfigDlg& tab, bool full)
{
    std::vector<Case> cases;
    for (CConfigObjProcess* item : ReachableItems(tab)) {
        if (QComboBox* combo = item->m_pCombo) {
            // Entries the list shows other than the value, then entries of the item's whole
            // list it does not show (a unit of another quantity).
            QStringList shown;
            for (int i = 0; i < combo->count(); ++i)
                shown << combo->itemText(i);
            int taken = 0;
            for (const QString& entry : shown)
                if (!entry.isEmpty() && entry != item->m_Value && (full || taken++ == 0))
                    cases.push_back({item->m_Key, entry});
            // A list of one entry: that entry, chosen again.
            if (taken == 0 && !item->m_Value.isEmpty() && shown.contains(item->m_Value))
                cases.push_back({item->m_Key, item->m_Value});
            taken = 0;
            if (auto* list = dynamic_cast<CObjComboProcess*>(item))
                for (const ListEntry& entry : list->Entries())
                    if (const QString text = entry.Text(); !text.isEmpty() && !shown.contains(text) && (full || taken++ == 0))
                        cases.push_back({item->m_Key, text});
            continue;
        }
        // Edge values: far beyond any limit, and in the full sweep below it, zero and the
        // value as it stands.
        cases.push_back({item->m_Key, QStringLiteral("99999")});
        if (full)
            for (const QString& text : {QStringLiteral("-99999"), QStringLiteral("0"), item->m_Value})
                cases.push_back({item->m_Key, text});
    }
    return cases;
}

// What a path gives against what its own rule says, the click's outcome the reference.
void Judge(Path path, const Outcome& outcome, const Outcome& click, const PagesShown& start, const Images& initial,
           bool converts, const QString& key)
{
    if (path == Path::Open && outcome.refusedOnOpen) {
        // Open refuses an entry the page does not offer, with nothing changed.
        EXPECT_FALSE(click.done) << "Open refused what the click stores";
        EXPECT_TRUE(SameImages(outcome.images, initial));
        EXPECT_EQ(outcome.shown, start);
        return;
    }
    EXPECT_EQ(outcome.done, click.done);
    EXPECT_TRUE(SameImages(outcome.images, click.images));
    if (!outcome.done) {
        EXPECT_TRUE(SameImages(outcome.images, initial)) << "refused: nothing written";
    }
    if (path == Path::Open) {
        // A read: the page shows the file's value as the click shows the choice, unless the
        // click converts other values, which a read leaves as they stand.
        if (converts) {
            for (std::size_t i = 0; i < outcome.shown.size() && i < start.size() && i < click.shown.size(); ++i)
                if (start[i].key != key && !start[i].key.startsWith(QLatin1Char('#')) && click.shown[i].value != start[i].value) {
                    EXPECT_EQ(outcome.shown[i].value, start[i].value) << "a read converted " << start[i];
                }
            return;
        }
        // The file's value stays on the page when its download is refused.
        if (!outcome.done)
            return;
        EXPECT_EQ(outcome.shown, click.shown);
    } else if (outcome.done) {
        EXPECT_EQ(outcome.shown, click.shown);
    } else {
        EXPECT_EQ(outcome.shown, start) << "refused: the page as before";
    }
    // The technician's next download fares as after the click: the checks read what the
    // pages show, not what a path left elsewhere.
    EXPECT_EQ(outcome.nextDone, click.nextDone);
    EXPECT_EQ(outcome.nextMessage, click.nextMessage);
    EXPECT_TRUE(SameImages(outcome.nextImages, click.nextImages));
}

// Whether the click changed values of other items (a unit that converts them).
bool Converts(const PagesShown& start, const PagesShown& after, const QString& key)
{
    for (std::size_t i = 0; i < start.size() && i < after.size(); ++i)
        if (start[i].key != key && !start[i].key.startsWith(QLatin1Char('#')) && start[i].value != after[i].value)
            return true;
    return false;
}

// What the technician can reach on the pages: each shown page and, per reachable item, its key
// and the entries its list offers (an edit by its key alone). Releases that give the same set
// differ for the table only in their codes.
QString PageSetOf(ConfigDlg& tab)
{
    QString set;
    for (CMyDlgVP* page : tab.ShownPages())
        set += QString::fromLatin1(typeid(*page).name()) + QLatin1Char('\n');
    for (CConfigObjProcess* item : ReachableItems(tab)) {
        set += item->m_Key;
        if (QComboBox* combo = item->m_pCombo)
            for (int i = 0; i < combo->count(); ++i)
                set += QLatin1Char('|') + combo->itemText(i);
        set += QLatin1Char('\n');
    }
    return set;
}

// Runs the model's cases in the release; with seen given, only when its page set is not in it.
void RunModel(const ModelRef& model, const char* release, bool full, std::set<QString>* seen = nullptr)
{
    SCOPED_TRACE(model.name.toStdString() + " in " + release);
    ModelSession s(model, release, full);
    ASSERT_TRUE(s.Known()) << "a line without a simulator in this table: " << model.seriesName.toStdString();
    ASSERT_TRUE(s.Start()) << s.f.shell.boxes.Last().text.toStdString() << " / " << s.Tab().StatusLine()->text().toStdString();
    // A later release that opens no item to the technician has no case to run.
    if (seen && (!seen->insert(PageSetOf(s.Tab())).second || (seen->size() > 1 && ReachableItems(s.Tab()).empty())))
        return;
    const PagesShown start = s.StartShown();

    std::vector<Path> others{Path::FlowStep, Path::Open};
    if (s.RemoteLink())
        others.insert(others.begin() + 1, Path::Remote);
    const std::vector<Case> cases = CasesOf(s.Tab(), full);
    ASSERT_FALSE(cases.empty());
    std::size_t turn = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString() + " = " + c.text.toStdString());
        const Outcome click = [&] {
            SCOPED_TRACE("click");
            return s.Apply(Path::Click, c.key, c.text);
        }();
        // A refused choice or typing stays on the page as the technician left it (with what
        // the page's hooks showed of it); the device is as before.
        if (!click.done) {
            EXPECT_TRUE(SameImages(click.images, s.Initial())) << "click refused: nothing written";
        }
        const bool converts = click.done && Converts(start, click.shown, c.key);
        // An upload, a read, of what each path stored shows what an upload after the click
        // shows, by the page's own read rule.
        PagesShown clickRead;
        if (click.done) {
            SCOPED_TRACE("upload");
            ASSERT_TRUE(s.Upload());
            clickRead = ShownOf(s.Tab());
        }
        std::vector<Path> paths;
        if (full)
            paths = others;
        else
            paths.push_back(others[turn++ % others.size()]);
        for (Path path : paths) {
            SCOPED_TRACE(PathName(path));
            QElapsedTimer timer;
            timer.start();
            ASSERT_TRUE(s.ResetIfChanged());
            const Outcome outcome = s.Apply(path, c.key, c.text);
            Judge(path, outcome, click, start, s.Initial(), converts, c.key);
            if (outcome.done && click.done && !(path == Path::Open && converts)) {
                SCOPED_TRACE("upload");
                ASSERT_TRUE(s.Upload());
                EXPECT_EQ(ShownOf(s.Tab()), clickRead);
            }
            if (EnvOn("TESSARIN_PATHS_VERBOSE"))
                std::fprintf(stderr, "%s %s = %s by %s (click %s): %lld ms\n", model.name.toUtf8().constData(),
                             c.key.toUtf8().constData(), c.text.toUtf8().constData(), PathName(path),
                             click.done ? "stored" : "refused", static_cast<long long>(timer.elapsed()));
        }
        ASSERT_TRUE(s.ResetIfChanged());
    }
}

// The models of the catalogue, in its order.
std::vector<ModelRef> CatalogueModels()
{
    ShellFixture shell(QStringLiteral("Test"));
    if (!shell.Start())
        return {};
    std::vector<ModelRef> models;
    for (std::size_t s = 0; s < g_SeriesList.size(); ++s)
        for (std::size_t m = 0; m < g_SeriesList[s].models.size(); ++m)
            if (!g_SeriesList[s].models[m].versions.empty())
                models.push_back({int(s), int(m), g_SeriesList[s].SeriesName, g_SeriesList[s].models[m].modelNameEng});
    return models;
}

constexpr int kShards = 36;

class CataloguePaths : public ::testing::TestWithParam<int>
{
};

TEST_P(CataloguePaths, EveryItemEndsByEveryPathAsThatPathsRuleSays)
{
    const std::vector<ModelRef> models = CatalogueModels();
    ASSERT_FALSE(models.empty());
    const bool full = FullSweep();
    for (std::size_t i = static_cast<std::size_t>(GetParam()); i < models.size(); i += kShards) {
        std::set<QString> seen;
        for (const char* release : {"Test", "Factory", "User"})
            RunModel(models[i], release, full, full ? nullptr : &seen);
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, CataloguePaths, ::testing::Range(0, kShards));

}  // namespace catalogue_paths
