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
// then Factory and User where their pages or the items open to the technician differ), each list
// with the shown entry whose choice changes most elsewhere and an entry it does not show, each
// edit with one edge value its page's checks give, by the click and one other path, each kind of
// case taking the paths in turn; one case also right after a start, before any upload.
// TESSARIN_FULL_PATH_SWEEP=1 runs every release, every entry, every edge value and every path
// (docs/testing.md).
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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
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

    // The model started as the technician starts it, nothing read yet.
    bool StartOnly()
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
        return true;
    }

    // The state right after a start, as the cases see it: what the pages show, the unit, and
    // how the technician's download of everything would fare.
    void TakeStart()
    {
        m_Initial = m_Unit->Now();
        m_Start = ShownOf(Tab());
        Next(&m_StartNext);
    }

    bool Start()
    {
        if (!StartOnly() || !Upload())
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

    // Whether the page's checks take the text in the item as the click's download of it would
    // check it (the item alone ticked). Nothing is written; the page may show the text after.
    bool Accepts(CConfigObjProcess* item, const QString& text)
    {
        f.shell.boxes.Clear();
        Tab().SelectOnly(item);
        item->m_pEdit->setText(text);
        emit item->m_pEdit->editingFinished();
        const bool taken = Tab().ValidateAllPages();
        f.shell.boxes.Clear();
        return taken;
    }

    // What choosing the entry does before any download: whether the page's checks take it (the
    // item alone ticked), whether another item's list follows it, and how many other items
    // change what they show. The choice is taken back after.
    struct Effect
    {
        bool taken = false;
        bool listFollows = false;
        int changed = 0;
        bool operator<(const Effect& other) const
        {
            return std::tie(taken, listFollows, changed) < std::tie(other.taken, other.listFollows, other.changed);
        }
        bool operator==(const Effect&) const = default;
    };

    Effect EffectOf(CConfigObjProcess* item, int index)
    {
        QComboBox* combo = item->m_pCombo;
        const int was = combo->currentIndex();
        const QString value = item->m_Value;
        const PagesShown before = ShownOf(Tab());
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        const PagesShown after = ShownOf(Tab());
        Effect effect;
        f.shell.boxes.Clear();
        Tab().SelectOnly(item);
        effect.taken = Tab().ValidateAllPages();
        f.shell.boxes.Clear();
        if (was >= 0) {
            combo->setCurrentIndex(was);
            emit combo->activated(was);
        }
        item->m_Value = value;
        for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
            if (before[i].key != item->m_Key && !(before[i] == after[i])) {
                ++effect.changed;
                effect.listFollows = effect.listFollows || before[i].list != after[i].list;
            }
        return effect;
    }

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

// What a case tries. Each kind reaches every path in turn, so that no path sees only one
// kind of item or value.
enum class Kind { ListLeading, ListShown, ListUnshown, ListSame, InsideLow, OutsideLow, InsideHigh, OutsideHigh, Negative, Far, AsShown, Text };

constexpr Kind kEdgeKinds[] = {Kind::InsideLow, Kind::OutsideLow, Kind::InsideHigh, Kind::OutsideHigh, Kind::Negative};

const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::ListLeading: return "an entry another list follows";
    case Kind::ListShown: return "an entry shown";
    case Kind::ListUnshown: return "an entry not shown";
    case Kind::ListSame: return "the only entry";
    case Kind::InsideLow: return "just inside the lower limit";
    case Kind::OutsideLow: return "just below the lower limit";
    case Kind::InsideHigh: return "just inside the upper limit";
    case Kind::OutsideHigh: return "just above the upper limit";
    case Kind::Negative: return "a negative value";
    case Kind::Far: return "far out";
    case Kind::AsShown: return "the value as it stands";
    case Kind::Text: return "a text";
    }
    return "";
}

struct Case
{
    QString key;
    QString text;
    Kind kind = Kind::Text;
};

// A value as the item shows it: a number in units of its last digit.
struct Digits
{
    qint64 units = 0;
    int decimals = 0;
    qint64 scale = 1;

    QString Text(qint64 n) const { return QString::number(double(n) / double(scale), 'f', decimals); }
};

bool DigitsOf(const QString& value, Digits* digits)
{
    bool number = false;
    const double read = value.trimmed().toDouble(&number);
    if (!number || value.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return false;
    const qsizetype point = value.indexOf(QLatin1Char('.'));
    digits->decimals = point < 0 ? 0 : int(value.trimmed().size() - point - 1);
    if (digits->decimals > 6)
        return false;
    digits->scale = 1;
    for (int i = 0; i < digits->decimals; ++i)
        digits->scale *= 10;
    digits->units = std::llround(read * double(digits->scale));
    return true;
}

// The last value the page's checks take going from the item's own value one way, and the first
// they refuse (empty where none is refused up to far beyond the value): found by halving, in
// steps of the value's last digit.
std::pair<QString, QString> EdgeOf(ModelSession& s, CConfigObjProcess* item, const Digits& d, int direction)
{
    const qint64 far = std::max<qint64>(99999, 10 * std::llabs(d.units) / d.scale) * d.scale;
    qint64 good = d.units;
    qint64 bad = 0;
    bool refused = false;
    for (qint64 step = 1;; step *= 2) {
        qint64 next = d.units + direction * step;
        const bool last = std::llabs(next) >= far;
        if (last)
            next = direction * far;
        if (!s.Accepts(item, d.Text(next))) {
            bad = next;
            refused = true;
            break;
        }
        good = next;
        if (last)
            break;
    }
    while (refused && std::llabs(bad - good) > 1) {
        const qint64 middle = good + (bad - good) / 2;
        (s.Accepts(item, d.Text(middle)) ? good : bad) = middle;
    }
    return {d.Text(good), refused ? d.Text(bad) : QString()};
}

// The edge values of an edit, of the kinds asked, found by the page's own checks from the value
// it shows: a change of a rule moves them with it.
std::vector<Case> EdgesOf(ModelSession& s, CConfigObjProcess* item, const std::vector<Kind>& kinds)
{
    std::vector<Case> cases;
    const QString key = item->m_Key;
    const QString shown = item->m_pEdit->text();
    // The next item's edges are found against this one as it stood.
    const auto putBack = [item, shown, value = item->m_Value] {
        item->m_pEdit->setText(shown);
        emit item->m_pEdit->editingFinished();
        item->m_Value = value;
    };
    Digits d;
    // A text, or a value the checks refuse as it stands, has no edge to find from it.
    if (!DigitsOf(shown, &d) || !s.Accepts(item, shown)) {
        putBack();
        cases.push_back({key, QStringLiteral("99999"), Kind::Text});
        if (std::find(kinds.begin(), kinds.end(), Kind::AsShown) != kinds.end() && shown != cases.back().text)
            cases.push_back({key, shown, Kind::AsShown});
        return cases;
    }
    std::pair<QString, QString> low, high;
    const auto want = [&kinds](Kind a, Kind b) {
        return std::find(kinds.begin(), kinds.end(), a) != kinds.end() || std::find(kinds.begin(), kinds.end(), b) != kinds.end();
    };
    if (want(Kind::InsideLow, Kind::OutsideLow))
        low = EdgeOf(s, item, d, -1);
    if (want(Kind::InsideHigh, Kind::OutsideHigh))
        high = EdgeOf(s, item, d, +1);
    putBack();
    for (Kind kind : kinds) {
        QString text;
        switch (kind) {
        case Kind::InsideLow: text = low.first; break;
        case Kind::OutsideLow: text = low.second.isEmpty() ? low.first : low.second; break;
        case Kind::InsideHigh: text = high.first; break;
        case Kind::OutsideHigh: text = high.second.isEmpty() ? high.first : high.second; break;
        case Kind::Negative: text = d.Text(-d.scale); break;
        case Kind::Far: text = QStringLiteral("99999"); break;
        default: text = kind == Kind::AsShown ? shown : QString(); break;
        }
        if (!text.isEmpty() && std::none_of(cases.begin(), cases.end(), [&text](const Case& c) { return c.text == text; }))
            cases.push_back({key, text, kind});
    }
    return cases;
}

// The cases of the pages as they stand. By default each list gives one shown entry (one the
// checks take before one they refuse, one another list follows first, then the one that changes
// most elsewhere; the rotation picks among equals) and one entry it does not show, each edit one
// edge value, its kind turning from item to item; the full sweep gives every entry and every
// edge value. The probes leave the pages as the technician's typing would: the caller reads the
// unit again.
std::vector<Case> CasesOf(ModelSession& s, bool full, int rotation)
{
    std::vector<Case> cases;
    int ordinal = rotation;
    for (CConfigObjProcess* item : ReachableItems(s.Tab())) {
        ++ordinal;
        if (QComboBox* combo = item->m_pCombo) {
            // Entries the list shows other than the value, then entries of the item's whole
            // list it does not show (a unit of another quantity).
            QStringList shown;
            for (int i = 0; i < combo->count(); ++i)
                shown << combo->itemText(i);
            std::vector<int> others;
            for (int i = 0; i < int(shown.size()); ++i)
                if (!shown[i].isEmpty() && shown[i] != item->m_Value)
                    others.push_back(i);
            if (full) {
                for (int i : others)
                    cases.push_back({item->m_Key, shown[i], Kind::ListShown});
            } else if (!others.empty()) {
                // A choice the checks take, one another list follows first: a hook a path
                // skips shows only in what it stores.
                std::vector<int> strongest;
                ModelSession::Effect most;
                for (int i : others) {
                    const ModelSession::Effect effect = s.EffectOf(item, i);
                    if (most < effect || strongest.empty()) {
                        strongest.clear();
                        most = effect;
                    }
                    if (effect == most)
                        strongest.push_back(i);
                }
                cases.push_back({item->m_Key, shown[strongest[std::size_t(ordinal) % strongest.size()]],
                                 most.taken && most.listFollows ? Kind::ListLeading : Kind::ListShown});
            }
            // A list of one entry: that entry, chosen again.
            if (others.empty() && !item->m_Value.isEmpty() && shown.contains(item->m_Value))
                cases.push_back({item->m_Key, item->m_Value, Kind::ListSame});
            int taken = 0;
            if (auto* list = dynamic_cast<CObjComboProcess*>(item))
                for (const ListEntry& entry : list->Entries())
                    if (const QString text = entry.Text(); !text.isEmpty() && !shown.contains(text) && (full || taken++ == 0))
                        cases.push_back({item->m_Key, text, Kind::ListUnshown});
            continue;
        }
        std::vector<Kind> kinds{kEdgeKinds[std::size_t(ordinal) % std::size(kEdgeKinds)]};
        if (full) {
            kinds.assign(std::begin(kEdgeKinds), std::end(kEdgeKinds));
            kinds.push_back(Kind::Far);
            kinds.push_back(Kind::AsShown);
        }
        for (Case& c : EdgesOf(s, item, kinds))
            cases.push_back(std::move(c));
        if (full)
            for (const QString& text : {QStringLiteral("-99999"), QStringLiteral("0")})
                cases.push_back({item->m_Key, text, Kind::Far});
    }
    return cases;
}

// What a path gives against what its own rule says, the click's outcome the reference.
void Judge(Path path, const Outcome& outcome, const Outcome& click, const PagesShown& start, const Images& initial,
           bool converts, const QString& key, bool fresh = false)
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
        if (fresh) {
            // Nothing read yet: Open shows the items the file does not name as empty as they
            // are, where the click leaves each list at its first entry; the item and the line's
            // state are judged.
            ASSERT_EQ(outcome.shown.size(), click.shown.size());
            for (std::size_t i = 0; i < click.shown.size(); ++i)
                if (click.shown[i].key == key || click.shown[i].key.startsWith(QLatin1Char('#'))) {
                    EXPECT_EQ(outcome.shown[i], click.shown[i]);
                }
        } else {
            EXPECT_EQ(outcome.shown, click.shown);
        }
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

// Whether the click changed values of other items (a unit that converts them). A list that
// follows the choice (a wiring list a sensor allows) is no conversion: every path, Open too,
// leaves it as the choice does.
bool Converts(const PagesShown& start, const PagesShown& after, const QString& key)
{
    for (std::size_t i = 0; i < start.size() && i < after.size(); ++i)
        if (start[i].key != key && !start[i].key.startsWith(QLatin1Char('#')) && start[i].value != after[i].value &&
            start[i].list == after[i].list)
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

// The paths besides the click that reach an item in the release.
std::vector<Path> OtherPaths(bool remoteLink)
{
    std::vector<Path> others{Path::FlowStep, Path::Open};
    if (remoteLink)
        others.insert(others.begin() + 1, Path::Remote);
    return others;
}

// Brings the unit and the pages back to the start after a case. One that cannot be brought back
// leaves nothing to judge the model's other cases against: it is named, and the run goes on
// with the next release and model.
bool BackToStart(ModelSession& s, const Case& c, const char* after)
{
    if (s.ResetIfChanged())
        return true;
    ADD_FAILURE() << "the unit could not be brought back to the start after " << c.key.toStdString() << " = "
                  << c.text.toStdString() << " (" << KindName(c.kind) << ") by " << after
                  << ": the model's other cases in this release are not run";
    return false;
}

// Runs the model's cases in the release; with seen given, only when its page set is not in it.
// The rotation turns which entries, edge values and paths the cases get from model to model;
// the first case run is given back for the state right after a start.
void RunModel(const ModelRef& model, const char* release, int rotation, bool full, std::set<QString>* seen, std::optional<Case>* first)
{
    SCOPED_TRACE(model.name.toStdString() + " in " + release);
    ModelSession s(model, release, full);
    ASSERT_TRUE(s.Known()) << "a line without a simulator in this table: " << model.seriesName.toStdString();
    ASSERT_TRUE(s.Start()) << s.f.shell.boxes.Last().text.toStdString() << " / " << s.Tab().StatusLine()->text().toStdString();
    // A later release that opens no item to the technician has no case to run.
    if (seen && (!seen->insert(PageSetOf(s.Tab())).second || (seen->size() > 1 && ReachableItems(s.Tab()).empty())))
        return;
    const PagesShown start = s.StartShown();

    const std::vector<Path> others = OtherPaths(s.RemoteLink());
    QElapsedTimer probes;
    probes.start();
    const std::vector<Case> cases = CasesOf(s, full, rotation);
    ASSERT_FALSE(cases.empty());
    if (EnvOn("TESSARIN_PATHS_VERBOSE"))
        std::fprintf(stderr, "%s in %s: %zu cases, found in %lld ms\n", model.name.toUtf8().constData(), release, cases.size(),
                     static_cast<long long>(probes.elapsed()));
    // The probes typed into the pages: the unit is read again.
    for (CMyDlgVP* page : s.Tab().ShownPages())
        page->SelectAll(true);
    ASSERT_TRUE(s.ResetIfChanged()) << "the pages did not show the start again after the search for edge values";
    if (first && !*first)
        *first = cases[std::size_t(rotation) % cases.size()];
    // Each kind of case takes the paths in turn, from a start that moves with the model.
    std::map<Kind, std::size_t> turns;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString() + " = " + c.text.toStdString() + " (" + KindName(c.kind) + ")");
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
            ASSERT_TRUE(s.Upload()) << s.Tab().StatusLine()->text().toStdString() << " " << s.f.shell.boxes.Last().text.toStdString();
            clickRead = ShownOf(s.Tab());
        }
        // A list another follows takes every path: its hooks are where paths part.
        std::vector<Path> paths;
        if (full || c.kind == Kind::ListLeading)
            paths = others;
        else
            paths.push_back(others[(std::size_t(rotation) + std::size_t(c.kind) + turns[c.kind]++) % others.size()]);
        for (Path path : paths) {
            SCOPED_TRACE(PathName(path));
            QElapsedTimer timer;
            timer.start();
            if (!BackToStart(s, c, "the click"))
                return;
            const Outcome outcome = s.Apply(path, c.key, c.text);
            Judge(path, outcome, click, start, s.Initial(), converts, c.key);
            if (outcome.done && click.done && !(path == Path::Open && converts)) {
                SCOPED_TRACE("upload");
                ASSERT_TRUE(s.Upload()) << s.Tab().StatusLine()->text().toStdString() << " " << s.f.shell.boxes.Last().text.toStdString();
                EXPECT_EQ(ShownOf(s.Tab()), clickRead);
            }
            if (EnvOn("TESSARIN_PATHS_VERBOSE"))
                std::fprintf(stderr, "%s %s = %s (%s) by %s (click %s): %lld ms\n", model.name.toUtf8().constData(),
                             c.key.toUtf8().constData(), c.text.toUtf8().constData(), KindName(c.kind), PathName(path),
                             click.done ? "stored" : "refused", static_cast<long long>(timer.elapsed()));
            if (!BackToStart(s, c, PathName(path)))
                return;
        }
    }
}

// A case right after a start, before any upload: the pages show what the start left, and the
// path ends as the click does from the same state. Each runs in a session of its own.
void RunRightAfterStart(const ModelRef& model, const char* release, int rotation, bool full, const Case& c)
{
    SCOPED_TRACE(model.name.toStdString() + " in " + release + ", right after a start: " + c.key.toStdString() + " = " +
                 c.text.toStdString() + " (" + KindName(c.kind) + ")");
    Outcome click;
    PagesShown start;
    Images initial;
    bool remoteLink = false;
    {
        SCOPED_TRACE("click");
        ModelSession s(model, release, false);
        ASSERT_TRUE(s.StartOnly());
        s.TakeStart();
        start = s.StartShown();
        initial = s.Initial();
        remoteLink = s.RemoteLink();
        if (!s.Tab().FindParameter(c.key))
            return;  // the item comes with an upload only
        click = s.Apply(Path::Click, c.key, c.text);
        if (!click.done) {
            EXPECT_TRUE(SameImages(click.images, initial)) << "click refused: nothing written";
        }
    }
    const bool converts = click.done && Converts(start, click.shown, c.key);
    const std::vector<Path> others = OtherPaths(remoteLink);
    std::vector<Path> paths;
    if (full)
        paths = others;
    else
        paths.push_back(others[std::size_t(rotation) % others.size()]);
    for (Path path : paths) {
        SCOPED_TRACE(PathName(path));
        ModelSession s(model, release, false);
        ASSERT_TRUE(s.StartOnly());
        s.TakeStart();
        EXPECT_EQ(s.StartShown(), start) << "two starts show different pages";
        EXPECT_TRUE(SameImages(s.Initial(), initial));
        const Outcome outcome = s.Apply(path, c.key, c.text);
        Judge(path, outcome, click, start, initial, converts, c.key, true);
        if (EnvOn("TESSARIN_PATHS_VERBOSE"))
            std::fprintf(stderr, "%s right after a start: %s = %s (%s) by %s (click %s)\n", model.name.toUtf8().constData(),
                         c.key.toUtf8().constData(), c.text.toUtf8().constData(), KindName(c.kind), PathName(path),
                         click.done ? "stored" : "refused");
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
        std::optional<Case> first;
        int rotation = int(i);
        for (const char* release : {"Test", "Factory", "User"})
            RunModel(models[i], release, rotation++, full, full ? nullptr : &seen, &first);
        if (first)
            RunRightAfterStart(models[i], "Test", int(i), full, *first);
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, CataloguePaths, ::testing::Range(0, kShards));

}  // namespace catalogue_paths
