// The configuration tab's parameter files: save, open, apply and the default parameters.
#include "tabs/ConfigDlg.h"

#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "config/ParamFileRecord.h"
#include "framework/ConfigPageBase.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "tabs/ConfigPages.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <algorithm>
#include <map>

namespace {

const QString kXmlFilter = QStringLiteral("Xml Files (*.xml)");
const QString kDefaultsFolder = QStringLiteral("ConfigFile/ConfigXML/DefalutParameter/");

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

}  // namespace

void ApplyParamValues(const std::vector<CMyDlgVP*>& pages, const ParamFileRecord& record,
                      const std::function<void()>& step)
{
    std::map<QString, std::vector<const QString*>> values;
    for (const ParamPair& pair : record.params)
        values[pair.key].push_back(&pair.value);
    std::map<QString, int> sharing;
    for (CMyDlgVP* page : pages)
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            ++sharing[item->m_Key];

    std::map<QString, int> seen;
    for (CMyDlgVP* page : pages) {
        for (CConfigObjProcess* item : page->m_Group.m_Items) {
            const int k = seen[item->m_Key]++;
            auto it = values.find(item->m_Key);
            if (it == values.end())
                continue;
            const auto& pairs = it->second;
            const bool oneEach = static_cast<int>(pairs.size()) == sharing[item->m_Key];
            item->m_Value = oneEach ? *pairs[static_cast<std::size_t>(k)] : *pairs.back();
            if (step)
                for (std::size_t i = 0; i < pairs.size(); ++i)
                    step();
        }
        page->ShowAllValues();
    }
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
    // Every page must hold valid values before any of them goes into a file. The failing
    // page has shown its message.
    for (CMyDlgVP* page : pages) {
        const bool valid = page->ValidateAll();
        if (!StillCurrent(generation, guard) || !valid)
            return false;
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
            record.params.push_back({item->m_Key, item->m_Value});
            if (m_Progress)
                m_Progress->StepIt();
        }
    }
    if (!CConfigXml::SaveParamFile(path, record)) {
        SetStatus(LoadLangString(3107));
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
    if (!CConfigXml::LoadParamFile(path, record)) {
        MessageBox(this, LoadLangString(3109), QStringLiteral("Error"));
        return false;
    }
    // Names differ by language too: a file saved under the Chinese name is another model's
    // after switching to English.
    if (record.modelName != g_Selection.modelName) {
        MessageBox(this, LoadLangString(3110), QStringLiteral("Error"));
        return false;
    }
    return ApplyParamFileNow(path);
}

bool ConfigDlg::ApplyParamFile(const QString& path)
{
    return Exclusive([this, &path] { return ApplyParamFileNow(path); });
}

bool ConfigDlg::ApplyParamFileNow(const QString& path)
{
    // An unreadable file applies nothing; the callers have read it once already.
    ParamFileRecord record;
    CConfigXml::LoadParamFile(path, record);

    int matches = 0;
    for (CMyDlgVP* page : m_ShownPages)
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            for (const ParamPair& pair : record.params)
                matches += pair.key == item->m_Key;
    BeginProgress(matches);

    // Values are neither checked nor written here, and the select boxes stay as they are.
    ApplyParamValues(m_ShownPages, record, [this] {
        if (m_Progress)
            m_Progress->StepIt();
    });
    CompleteProgress();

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
            if (entry.strDisplay == *sensorText) {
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
    if (path.isEmpty() || !CConfigXml::LoadParamFile(path, record)) {
        MessageBox(this, LoadLangString(3109), QStringLiteral("Error"));
        return false;
    }
    // A default file serves every model of its input type: its model name is not compared.
    return ApplyParamFileNow(path);
}

bool ConfigDlg::LoadPelkoDefaults()
{
    CMyDlgVP* page = Page(ConfigPageId::ConfigDevInfoDlg);
    auto* restore = dynamic_cast<CRestoreDefaults*>(page);
    if (!restore || !page->IsCreated())
        return false;
    bool result = false;
    Exclusive([restore, &result] { return result = restore->RestoreDefaults(); });
    return result;
}
