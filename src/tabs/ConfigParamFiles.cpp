// The configuration tab's parameter files: save, open, apply and the default parameters.
#include "tabs/ConfigDlg.h"

#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "config/ParamFileRecord.h"
#include "framework/ConfigPageBase.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "framework/PageOperation.h"
#include "framework/SaveText.h"
#include "tabs/ConfigPages.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/QuotedText.h"

#include <QComboBox>
#include <QDir>
#include <algorithm>
#include <map>

namespace {

const QString kXmlFilter = QStringLiteral("Xml Files (*.xml)");
// Caption and value: Open would read the value back changed.
constexpr int kMsgValueWouldChange = 9588;
// A parameter file its owner write-protected: never replaced.
constexpr int kMsgFileProtected = 9622;
// A parameter file the running user may not write, and one with other hard links: kept.
constexpr int kMsgFileNotWritable = 9660;
constexpr int kMsgFileLinked = 9662;
constexpr int kMsgNotSaved = 3107;
// A key a parameter file holds more often than the model has items for it.
constexpr int kMsgKeyTooOften = 9863;
const QString kDefaultsFolder = QStringLiteral("ConfigFile/ConfigXML/DefalutParameter/");
// The status once a file's values are in the pages: the file, not yet downloaded.
constexpr int kMsgFileShown = 9953;
const QString kDeviceNumberKey = QStringLiteral("DevID");

// The default parameter file of an Ostra input type; empty when there is none.
QString DefaultsFile(const QString& inputType, bool voltageOutput)
{
    struct Row
    {
        const char* inputType;
        const char* currentFile;
        const char* voltageFile;  // null: no voltage-output defaults for this input
    };
    static constexpr Row kRows[] = {
        {"RTD", "RTDConfig.xml", "RTDVOConfig.xml"},
        {"TC", "TCConfig.xml", "TCVOConfig.xml"},
        {"R", "RConfig.xml", "RVOConfig.xml"},
        {"mV", "mVConfig.xml", nullptr},
        {"UniV", "UniversalConfig.xml", nullptr},
    };
    for (const Row& row : kRows) {
        if (inputType != QLatin1String(row.inputType))
            continue;
        const char* file = voltageOutput ? row.voltageFile : row.currentFile;
        return file ? kDefaultsFolder + QLatin1String(file) : QString();
    }
    return QString();
}

bool VoltageDefaultsExist(const QString& inputType)
{
    return !DefaultsFile(inputType, true).isEmpty();
}

// The models whose defaults button asks the device (the Pelko command) instead of a file.
bool RestoresOnDevice(const QString& model)
{
    return model == QLatin1String("NabbitPelko-EX") || model == QLatin1String("QarvDrell");
}

// The value a combo takes from a file (MatchListText); false when no entry of either
// language's list is named, or when the page would not offer the entry once the file's other
// values are in (a unit unfit for the file's sensor).
bool ListValueOf(const CConfigObjProcess& item, const QString& text, const FileValueOf& file, QString* value)
{
    return MatchListText(item, text, ListTextSource::File, file, value) == ListTextMatch::Taken;
}

// Why a parameter file was not read: a file over a bound is named with the bound it broke, a
// file that is no regular file with that, the rest share one text.
QString UnreadText(const QString& path, const FileRefusal& refusal)
{
    const bool notRegular = refusal.what == FileRefusal::What::Text &&
                            refusal.refusal == xmltext::Refusal::NotRegular;
    if (!refusal.IsBound() && !notRegular)
        return LoadLangString(3109);
    const QString reason = FileRefusalReason(refusal, LoadLangString);
    return LoadLangString(9560).arg(QDir::toNativeSeparators(path), reason);
}

// Why a parameter file was not saved: the file and the reason.
QString SaveRefusalText(const QString& path, const SaveRefusal& refusal)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (refusal.kind) {
    case SaveRefusal::Protected:
        return LoadLangString(kMsgFileProtected).arg(shown);
    case SaveRefusal::NotWritable:
        return LoadLangString(kMsgFileNotWritable).arg(shown);
    case SaveRefusal::Linked:
        return LoadLangString(kMsgFileLinked).arg(shown);
    default:
        break;
    }
    return SaveFailureText(LoadLangString(kMsgNotSaved), path, refusal);
}

}  // namespace

bool ApplyParamValues(const std::vector<CMyDlgVP*>& pages, const ParamFileRecord& record,
                      const std::function<void()>& step, RefusedListText* refused, ParamFileKind kind)
{
    std::map<QString, std::vector<const ParamPair*>> values;
    for (const ParamPair& pair : record.params)
        values[pair.key].push_back(&pair);
    std::map<QString, int> sharing;
    for (CMyDlgVP* page : pages)
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            ++sharing[item->m_Key];

    for (const auto& [key, pairs] : values) {
        const auto items = sharing.find(key);
        if (items != sharing.end() && static_cast<int>(pairs.size()) > items->second) {
            if (refused)
                *refused = {nullptr, QString(), key};
            return false;
        }
    }

    // Every value is settled before the first is put in, so a refused file changes nothing.
    struct Taken
    {
        const CMyDlgVP* page;
        CConfigObjProcess* item;
        QString value;
        std::size_t pairs;
        const ParamPair* pair;
        bool untick;
    };
    std::vector<Taken> taken;
    // What the device fills, and a default file's number: not taken, and left out of the next
    // download, so the file's text never reaches the device by a tick left from before.
    std::vector<CConfigObjProcess*> passed;
    std::map<QString, int> seen;
    const FileValueOf fileValue = [&values](const QString& key) -> const QString* {
        auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second.back()->value;
    };
    for (CMyDlgVP* page : pages) {
        for (CConfigObjProcess* item : page->m_Group.m_Items) {
            const int k = seen[item->m_Key]++;
            auto it = values.find(item->m_Key);
            if (it == values.end())
                continue;
            const bool number = item->m_Key == kDeviceNumberKey;
            if (item->m_ReadOnly || (number && kind == ParamFileKind::Defaults)) {
                passed.push_back(item);
                continue;
            }
            const auto& pairs = it->second;
            const bool oneEach = static_cast<int>(pairs.size()) == sharing[item->m_Key];
            const ParamPair& pair = oneEach ? *pairs[static_cast<std::size_t>(k)] : *pairs.back();
            const QString& text = pair.value;
            QString value;
            if (!ListValueOf(*item, text, fileValue, &value)) {
                if (refused)
                    *refused = {item, text, QString()};
                return false;
            }
            taken.push_back({page, item, value, pairs.size(), &pair, number});
        }
    }

    for (CConfigObjProcess* item : passed)
        if (item->m_pSelectBox)
            item->m_pSelectBox->setChecked(false);
    auto next = taken.begin();
    for (CMyDlgVP* page : pages) {
        for (; next != taken.end() && next->page == page; ++next) {
            next->item->m_Value = next->value;
            next->item->ForgetRaw();
            if (next->untick && next->item->m_pSelectBox)
                next->item->m_pSelectBox->setChecked(false);
            if (step)
                for (std::size_t i = 0; i < next->pairs; ++i)
                    step();
        }
        page->ShowAllValues();
    }
    // Once every value is in and shown (units, sensors and types settled), a raw the file kept
    // becomes the item's kept raw again when it shows as exactly the file's text under the
    // same conversion: an unchanged download then writes what the source unit held. A text
    // edited by hand, or a raw that does not give it, is converted from the text as it stands.
    for (const Taken& t : taken) {
        if (!t.pair->hasRaw)
            continue;
        const QString text = t.item->m_Value;
        // Such a raw is checked at the download at its own value, as if typed.
        if (t.item->ShowRaw(t.pair->raw) && t.item->m_Value == text &&
            t.item->KeptState().conversion == t.pair->conversion) {
            t.item->KeptFromFile();
            continue;
        }
        t.item->m_Value = text;
        t.item->ForgetRaw();
    }
    return true;
}

void ConfigDlg::OnBnClickedSave()
{
    RunFromButton([this] { return SaveParamFile(); });
}

void ConfigDlg::OnBnClickedOpen()
{
    RunFromButton([this] { return OpenParamFile(); });
}

void ConfigDlg::OnBnClickedDefaults()
{
    if (RestoresOnDevice(g_Selection.modelName)) {
        LoadPelkoDefaults();
        return;
    }
    LoadDefaultsByInputType();
}

bool ConfigDlg::SaveParamFile()
{
    FileDialogRequest request;
    request.save = true;
    request.directory = QDir::currentPath();
    request.defaultName = g_Selection.modelName + QStringLiteral("Config.xml");
    request.filter = kXmlFilter;
    request.defaultSuffix = QStringLiteral("xml");
    QString path = GetFileName(this, request);
    if (path.isEmpty())
        return false;
    // Only ".xml" files show in the open dialog's filter.
    if (!path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        path += QStringLiteral(".xml");

    const PageGuard guard(this);
    const unsigned generation = m_BuildGeneration;
    const std::vector<CMyDlgVP*> pages = m_ShownPages;
    // The file keeps what every page shows, each value checked on its own before any goes
    // into it; the failing item has shown its message.
    for (CMyDlgVP* page : pages) {
        const bool valid = page->ValidateShownValues();
        if (!StillCurrent(generation, guard) || !valid)
            return false;
    }
    // A value the file would give back changed is never written.
    for (CMyDlgVP* page : pages) {
        for (CConfigObjProcess* item : page->m_Group.m_Items) {
            if (CConfigXml::ParamValueReadsBack(item->m_Value))
                continue;
            if (QWidget* control = item->ValueControl())
                FocusControl(control);
            MessageBox(this, LoadLangString(kMsgValueWouldChange).arg(item->m_Caption.trimmed(), QuotedText(item->m_Value)),
                       QStringLiteral("Error"));
            return false;
        }
    }

    // Every item, ticked or not and hidden ones included, so the file restores the whole set.
    ParamFileRecord record;
    record.modelName = g_Selection.modelName;
    int steps = 0;
    for (CMyDlgVP* page : pages)
        steps += ItemCount(page);
    BeginProgress(steps);
    for (CMyDlgVP* page : pages) {
        for (CConfigObjProcess* item : page->m_Group.m_Items) {
            ParamPair pair{item->m_Key, item->m_Value};
            // The raw the text shows, so a file copies a unit's values as it holds them.
            if (const auto& kept = item->KeptState(); kept.held && kept.text == item->m_Value) {
                pair.hasRaw = true;
                pair.raw = kept.raw;
                pair.conversion = kept.conversion;
            }
            record.params.push_back(std::move(pair));
            if (m_Progress)
                m_Progress->StepIt();
        }
    }
    SaveRefusal refusal;
    if (!CConfigXml::SaveParamFile(path, record, &refusal)) {
        SetStatus(SaveRefusalText(path, refusal));
        return false;
    }
    SetStatus(LoadLangString(3108));
    CompleteProgress();
    return true;
}

bool ConfigDlg::OpenParamFile()
{
    FileDialogRequest request;
    request.save = false;
    request.directory = QDir::currentPath();
    request.defaultName = QStringLiteral("*.xml");
    request.filter = kXmlFilter;
    const QString path = GetFileName(this, request);
    if (path.isEmpty())
        return false;

    ParamFileRecord record;
    FileRefusal refusal;
    if (!CConfigXml::LoadParamFile(path, record, &refusal)) {
        MessageBox(this, UnreadText(path, refusal), QStringLiteral("Error"));
        return false;
    }
    // A file carries the model's name in the language it was saved in.
    const bool running = record.modelName == g_Selection.modelName ||
                         (!record.modelName.isEmpty() &&
                          (record.modelName == g_Session.modelName ||
                           record.modelName == g_Session.modelNameEng));
    if (!running) {
        MessageBox(this, LoadLangString(3110), QStringLiteral("Error"));
        return false;
    }
    return ApplyParamRecord(record, path, ParamFileKind::Opened);
}

bool ConfigDlg::ApplyParamFile(const QString& path)
{
    return Exclusive([this, &path] { return ApplyParamFileNow(path); });
}

bool ConfigDlg::ApplyParamFileNow(const QString& path)
{
    // An unreadable file applies nothing.
    ParamFileRecord record;
    CConfigXml::LoadParamFile(path, record);
    return ApplyParamRecord(record, path, ParamFileKind::Opened);
}

bool ConfigDlg::ApplyParamRecord(const ParamFileRecord& record, const QString& path, ParamFileKind kind)
{
    int matches = 0;
    for (CMyDlgVP* page : m_ShownPages)
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            for (const ParamPair& pair : record.params)
                matches += pair.key == item->m_Key;
    BeginProgress(matches);

    // Values are neither checked nor written here, and the select boxes stay as they are.
    RefusedListText refused;
    const bool applied = ApplyParamValues(m_ShownPages, record, [this] {
        if (m_Progress)
            m_Progress->StepIt();
    }, &refused, kind);
    if (!applied && !refused.item) {
        BeginProgress(0);
        MessageBox(this, LoadLangString(kMsgKeyTooOften).arg(refused.key), QStringLiteral("Error"));
        return false;
    }
    if (!applied) {
        BeginProgress(0);
        const QString caption = refused.item->m_Caption.trimmed();
        MessageBox(this, LoadLangString(9390).arg(QuotedText(refused.value), caption), QStringLiteral("Error"));
        return false;
    }
    CompleteProgress();
    // What the status said of the device (an upload done) is not what the pages show now.
    SetStatus(LoadLangString(kMsgFileShown).arg(QDir::toNativeSeparators(path)));

    RestoreOstraSensor(record);
    return true;
}

void ConfigDlg::RestoreOstraSensor(const ParamFileRecord& record)
{
    // The Ostra input page's range checks and table download use sensor slot 0. Its sensor
    // class is named by the device type and the sensor by its display text; both are found by
    // key, so files of any length and order are read alike.
    CMyDlgVP* input = Page(ConfigPageId::ConfigOstraInputDlg);
    if (!input || std::find(m_ShownPages.begin(), m_ShownPages.end(), input) == m_ShownPages.end())
        return;
    const QString* className = nullptr;
    const QString* sensorText = nullptr;
    for (const ParamPair& pair : record.params) {
        if (pair.key == QLatin1String("DevType"))
            className = &pair.value;
        else if (pair.key == QLatin1String("Graduation"))
            sensorText = &pair.value;
    }
    if (!className || !sensorText)
        return;
    for (const GraduationGroup& group : g_GradOstraQarv) {
        if (group.proType != *className)
            continue;
        for (const GraduationEntry& entry : group.entries) {
            if (SameListText(entry.strDisplay, *sensorText)) {
                g_Selection.version.selectedSensor[0] = entry;
                return;
            }
        }
        return;
    }
}

bool ConfigDlg::LoadDefaultsByInputType()
{
    bool result = false;
    RunFromButton([this, &result] { return result = LoadDefaultsFile(); });
    return result;
}

bool ConfigDlg::LoadDefaultsFile()
{
    const AnalogFeatureRecord& ostra = g_Selection.version.SOstraQarv;
    if (ostra.IsVolOut && !VoltageDefaultsExist(ostra.inputType)) {
        const QString text = English()
                                 ? QStringLiteral("Please manually modify the configuration parameters")
                                 : QString::fromUtf8("请手动修改组态参数！");
        MessageBox(this, text, QStringLiteral("Error"));
        return false;
    }
    // An input type without defaults names no file, and its read fails like a missing file.
    const QString path = DefaultsFile(ostra.inputType, ostra.IsVolOut);
    ParamFileRecord record;
    FileRefusal refusal;
    if (path.isEmpty() || !CConfigXml::LoadParamFile(path, record, &refusal)) {
        MessageBox(this, UnreadText(path, refusal), QStringLiteral("Error"));
        return false;
    }
    // A default file serves every model of its input type: its model name is not compared.
    return ApplyParamRecord(record, path, ParamFileKind::Defaults);
}

bool ConfigDlg::LoadPelkoDefaults()
{
    CMyDlgVP* page = Page(ConfigPageId::ConfigDevInfoDlg);
    auto* restore = dynamic_cast<CRestoreDefaults*>(page);
    if (!restore || !page->IsCreated())
        return false;
    bool result = false;
    RunFromButton([restore, &result] { return result = restore->RestoreDefaults(); });
    return result;
}
