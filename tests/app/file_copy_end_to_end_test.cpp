// Copying a unit's set-up by parameter file, as the factory does for a batch: upload a unit that
// holds its values more finely than the pages show, save, open the file in a freshly started
// program connected to another unit, download, and find the source unit's values in the other
// one, for every line in every release. Then the file's texts against its raws: a text edited by
// hand wins, a raw that does not show as its text is ignored, a file without raws reads as
// before, a file whose type was edited by hand converts its limits from their texts.
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "devsim/BrennikDevice.h"
#include "devsim/CavelDevice.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/HeskDevice.h"
#include "devsim/NimboDevice.h"
#include "devsim/SorrelDevice.h"
#include "devsim/WendDevice.h"
#include "devsim/YelvanDevice.h"
#include "framework/LangString.h"
#include "lines/brennik/CfgBrennikInputInfoDlg.h"
#include "lines/common/RegisterItems.h"
#include "lines/hesk/ConfigHeskDlgs.h"
#include "lines/wend/ConfigWendRelayDlg.h"
#include "lines/yelvan/YelvanRegisters.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Sleep.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace file_copy {

constexpr std::size_t kImage = 0x800;

// The file dialogs of Save and Open answer the path as it is when they open.
class FileAnswer
{
public:
    explicit FileAnswer(const QString& path)
        : m_Previous(SetFileDialogHandler([&path](QWidget*, const FileDialogRequest&) { return path; }))
    {
    }
    ~FileAnswer() { SetFileDialogHandler(m_Previous); }
    FileAnswer(const FileAnswer&) = delete;
    FileAnswer& operator=(const FileAnswer&) = delete;

private:
    FileDialogHandler m_Previous;
};

class NoPauses
{
public:
    NoPauses() { SetSleepScale(0); }
    ~NoPauses() { SetSleepScale(1); }
    NoPauses(const NoPauses&) = delete;
    NoPauses& operator=(const NoPauses&) = delete;
};

// noReadBack: the line has no read-back page, which a "Factory" or "Test" start says.
void Start(ShellFixture& shell, const char* model, bool noReadBack = false)
{
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(SelectModelByName(shell, QString::fromUtf8(model)));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    if (noReadBack && g_FrameInfo.Release != QLatin1String("User")) {
        ASSERT_EQ(shell.boxes.Count(), 1u) << shell.boxes.Last().text.toStdString();
        ASSERT_EQ(shell.boxes.Last().text, LoadLangString(3850));
        shell.boxes.Clear();
    }
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    ASSERT_EQ(g_CurrentPort, kCom);
}

void Upload(ShellFixture& shell)
{
    ConfigDlg& tab = shell.Dlg().Config();
    tab.OnBnClickedUpload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
}

void Save(ShellFixture& shell)
{
    ConfigDlg& tab = shell.Dlg().Config();
    tab.OnBnClickedSave();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3108)) << shell.boxes.Last().text.toStdString();
}

void Open(ShellFixture& shell)
{
    const std::size_t before = shell.boxes.Count();
    shell.Dlg().Config().OnBnClickedOpen();
    ASSERT_EQ(shell.boxes.Count(), before) << shell.boxes.Last().text.toStdString();
}

// Every item ticked (the tab's button alternates between all and none).
void TickAll(ConfigDlg& tab)
{
    for (int press = 0; press < 2; ++press) {
        bool all = true;
        for (CMyDlgVP* page : tab.ShownPages())
            for (CConfigObjProcess* item : page->m_Group.m_Items)
                all = all && (!item->m_pSelectBox || item->IsChecked());
        if (all)
            return;
        tab.SelectButton()->click();
    }
}

// The status of success (the Wend adds the note of its second relay page).
void Download(ShellFixture& shell)
{
    ConfigDlg& tab = shell.Dlg().Config();
    tab.OnBnClickedDownload();
    ASSERT_TRUE(tab.StatusLine()->text().startsWith(LoadLangString(3106)))
        << tab.StatusLine()->text().toStdString() << " / " << shell.boxes.Last().text.toStdString();
}

// The byte offsets at which two images differ.
std::vector<std::size_t> Changed(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            offsets.push_back(i);
    return offsets;
}

// A float a little nearer zero: what a device holds after its own arithmetic, which the page
// shows rounded to its places.
float Finer(float value)
{
    return value - value * 0.00006f;
}

// Every float item the pages show, its register holding the value more finely.
void FinerFloats(ConfigDlg& tab, devsim::RegisterMemory& m)
{
    for (CMyDlgVP* page : tab.ShownPages())
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            if (auto* f = dynamic_cast<CRegisterFloatItem*>(item))
                m.SetFloat(unsigned(f->m_Address), Finer(m.Float(unsigned(f->m_Address))));
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// One line's copy: the source unit's presets, the registers a "Factory" or "Test" download writes
// its write-authorisation codes to (the comparison skips them there), whether the line has no
// read-back page, and what both simulated units need beyond their defaults.
struct CopyLine
{
    const char* name;
    const char* model;
    void (*copy)(const CopyLine& line, const char* release);
    std::function<void(devsim::RegisterMemory&)> presets;
    std::vector<std::size_t> codes;
    bool noReadBack = false;
    std::function<void(devsim::RegisterDevice&)> setup = {};
};

template <class Device>
void CopyByFile(const CopyLine& line, const char* release)
{
    NoPauses fast;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("copy.xml"));
    FileAnswer answer(path);
    std::vector<std::uint8_t> source;
    {
        ShellFixture shell(QString::fromLatin1(release));
        Device device(shell.installation.PortsFolder(), kCom);
        if (line.setup)
            line.setup(device);
        ASSERT_NO_FATAL_FAILURE(Start(shell, line.model, line.noReadBack));
        FinerFloats(shell.Dlg().Config(), device.Memory());
        if (line.presets)
            line.presets(device.Memory());
        device.Memory().Commit();
        ASSERT_NO_FATAL_FAILURE(Upload(shell));
        ASSERT_NO_FATAL_FAILURE(Save(shell));
        source = device.Memory().ReadStored(0, kImage);
    }
    ASSERT_TRUE(ReadAll(path).contains(" raw=\""));

    ShellFixture shell(QString::fromLatin1(release));
    Device device(shell.installation.PortsFolder(), kCom);
    if (line.setup)
        line.setup(device);
    ASSERT_NO_FATAL_FAILURE(Start(shell, line.model, line.noReadBack));
    // Open clears the boxes of what the device fills and of the number.
    TickAll(shell.Dlg().Config());
    ASSERT_NO_FATAL_FAILURE(Open(shell));
    ASSERT_NO_FATAL_FAILURE(Download(shell));
    std::vector<std::size_t> changed = Changed(source, device.Memory().ReadStored(0, kImage));
    if (QLatin1String(release) != QLatin1String("User"))
        std::erase_if(changed, [&](std::size_t at) {
            return std::find(line.codes.begin(), line.codes.end(), at) != line.codes.end();
        });
    EXPECT_EQ(changed, std::vector<std::size_t>{});
}

// The values of the table the technicians met, plus every float the pages show.
const CopyLine kLines[] = {
    {"Wend", "Wend-U ", &CopyByFile<devsim::WendDevice>,
     [](devsim::RegisterMemory& m) { m.SetI32(devsim::wend::Relay1Time, 1500); }, {1, 2}},
    {"Brennik", "Brennik-R ", &CopyByFile<devsim::BrennikDevice>, {}, {114, 115}},
    {"Nimbo", "Nimbo-R ", &CopyByFile<devsim::NimboDevice>, {}, {130, 131}},
    {"Dorsalo", "Dorsalo-R ", &CopyByFile<devsim::DorsaloDevice>, {}, {1, 2}},
    // Offsets held finer than their places (the defaults, 0, are exact).
    {"Cavel", "Cavel-2 ", &CopyByFile<devsim::CavelDevice>,
     [](devsim::RegisterMemory& m) {
         m.SetFloat(devsim::cavel::TemOffsetCH1, 1.23456f);
         m.SetFloat(devsim::cavel::TemOffsetCH2, -0.98765f);
     },
     {}},
    {"Sorrel", "Sorrel-3 ", &CopyByFile<devsim::SorrelDevice>, {}, {}, true},
    {"Yelvan", "Yelvan-R ", &CopyByFile<devsim::YelvanDevice>,
     [](devsim::RegisterMemory& m) {
         m.SetU16(yelvan::kAlarmHigh, 3855);
         m.SetU16(yelvan::kDeadHigh, 600);
         m.SetU16(yelvan::kDeadLow, 700);
         m.SetU16(yelvan::kTemOffset, 300);
         m.SetU16(yelvan::kRelayTimeHigh, 55);
         m.SetU16(yelvan::kRelayTimeLow, 0);
     },
     {},
     false,
     // The "User" release frames the requests with the line's own codes.
     [](devsim::RegisterDevice& d) { d.SetAuthorisation(195, 60, false); }},
};

const char* const kReleases[] = {"User", "Factory", "Test"};

}  // namespace file_copy

// Every line in every release: the "User" download asks before it commits and frames its
// requests with the line's codes, "Factory" and "Test" write the codes to their registers.
class FileCopyByRelease : public ::testing::TestWithParam<std::tuple<int, const char*>>
{
};

TEST_P(FileCopyByRelease, EveryLineCopiesAsHeld)
{
    const file_copy::CopyLine& line = file_copy::kLines[std::get<0>(GetParam())];
    line.copy(line, std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(LinesAndReleases, FileCopyByRelease,
                         ::testing::Combine(::testing::Range(0, int(std::size(file_copy::kLines))),
                                            ::testing::ValuesIn(file_copy::kReleases)),
                         [](const ::testing::TestParamInfo<std::tuple<int, const char*>>& info) {
                             return std::string(file_copy::kLines[std::get<0>(info.param)].name) + "_" +
                                    std::get<1>(info.param);
                         });

// The file's texts against its raws, and its empty lists, in every release.
class FileCopyInRelease : public ::testing::TestWithParam<const char*>
{
};

INSTANTIATE_TEST_SUITE_P(Releases, FileCopyInRelease, ::testing::ValuesIn(file_copy::kReleases),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The texts of one file, edited by hand: the relay delay's text wins over its raw, a raw that
// does not give its text is ignored, and a file without raws converts every text as before.
TEST_P(FileCopyInRelease, TheFilesTextWinsOverARawThatDoesNotShowIt)
{
    file_copy::NoPauses fast;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString saved = folder.filePath(QStringLiteral("saved.xml"));
    QString path = saved;
    const file_copy::FileAnswer answer(path);
    ShellFixture shell(QString::fromLatin1(GetParam()));
    devsim::WendDevice device(shell.installation.PortsFolder(), kCom);
    devsim::RegisterMemory& m = device.Memory();
    ASSERT_NO_FATAL_FAILURE(file_copy::Start(shell, "Wend-U "));
    m.SetI32(devsim::wend::Relay1Time, 1500);
    m.SetFloat(devsim::wend::AlarmHigh, 80.0004f);
    ASSERT_NO_FATAL_FAILURE(file_copy::Upload(shell));
    ASSERT_NO_FATAL_FAILURE(file_copy::Save(shell));
    const QByteArray text = file_copy::ReadAll(saved);
    ASSERT_TRUE(text.contains("<Relay1Time raw=\"1500\" conversion=\"\">2</Relay1Time>")) << text.toStdString();

    struct Case
    {
        const char* name;
        std::function<QByteArray(QByteArray)> edit;
        int delay;  // ms stored by the download
        bool alarmAsHeld;
    };
    const auto replace = [](const char* from, const char* to) {
        return [from, to](QByteArray t) { return t.replace(from, to); };
    };
    const Case cases[] = {
        {"unchanged", [](QByteArray t) { return t; }, 1500, true},
        {"text edited", replace(">2</Relay1Time>", ">3</Relay1Time>"), 3000, true},
        {"raw edited", replace("raw=\"1500\"", "raw=\"4200\""), 2000, true},
        {"raw not a number", replace("raw=\"1500\"", "raw=\"15x\""), 2000, true},
        {"conversion edited", replace("conversion=\"\">2<", "conversion=\"s\">2<"), 2000, true},
        {"older file",
         [](QByteArray t) {
             return QString::fromLatin1(t)
                 .remove(QRegularExpression(QStringLiteral(" raw=\"[^\"]*\" conversion=\"[^\"]*\"")))
                 .toLatin1();
         },
         2000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray edited = c.edit(text);
        path = folder.filePath(QStringLiteral("%1.xml").arg(QString::fromLatin1(c.name).replace(' ', '_')));
        ASSERT_TRUE(file_copy::WriteAll(path, edited));
        m.SetI32(devsim::wend::Relay1Time, 0);
        m.SetFloat(devsim::wend::AlarmHigh, 0.0f);
        m.Commit();
        ASSERT_NO_FATAL_FAILURE(file_copy::Open(shell));
        file_copy::TickAll(shell.Dlg().Config());
        ASSERT_NO_FATAL_FAILURE(file_copy::Download(shell));
        EXPECT_EQ(m.I32(devsim::wend::Relay1Time), c.delay);
        EXPECT_EQ(m.Float(devsim::wend::AlarmHigh) == 80.0004f, c.alarmAsHeld) << m.Float(devsim::wend::AlarmHigh);
    }
}

// A Hesk file whose input type was changed by hand keeps the voltage limits' raws: under the
// current type they are other values, so they are converted from their texts.
TEST_P(FileCopyInRelease, AHeskTypeChangedInTheFileConvertsTheLimitsFromTheirTexts)
{
    file_copy::NoPauses fast;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString path = folder.filePath(QStringLiteral("hesk.xml"));
    const file_copy::FileAnswer answer(path);
    using Hesk = devsim::HeskDevice;
    ShellFixture shell(QString::fromLatin1(GetParam()));
    Hesk device(shell.installation.PortsFolder(), kCom);
    devsim::RegisterMemory& m = device.Memory();
    m.SetU16(Hesk::kTypes, 0x0101);             // voltage in, voltage out
    m.SetU16(Hesk::kInputUpperVoltage, 24999);  // 9.9996 V, shown 10.000 (10.0004 V is refused at its own value)
    m.SetU16(Hesk::kInputLowerVoltage, 3);      // 0.0012 V
    ASSERT_NO_FATAL_FAILURE(file_copy::Start(shell, "Hesk-VI "));
    ASSERT_NO_FATAL_FAILURE(file_copy::Upload(shell));
    ASSERT_NO_FATAL_FAILURE(file_copy::Save(shell));
    auto* input = FindShownPage<ConfigHeskInputInfoDlg>(shell.Dlg().Config());
    ASSERT_NE(input, nullptr);

    // As saved: the voltage words come back.
    m.SetU16(Hesk::kInputUpperVoltage, 0);
    m.SetU16(Hesk::kInputLowerVoltage, 0);
    ASSERT_NO_FATAL_FAILURE(file_copy::Open(shell));
    file_copy::TickAll(shell.Dlg().Config());
    ASSERT_NO_FATAL_FAILURE(file_copy::Download(shell));
    EXPECT_EQ(m.U16(Hesk::kInputUpperVoltage), 24999);
    EXPECT_EQ(m.U16(Hesk::kInputLowerVoltage), 3);

    // The input type's text changed to mA by hand: the limits' texts are milliamperes.
    const QString voltage = input->m_InputType.m_pCombo->itemText(0);
    const QString current = input->m_InputType.m_pCombo->itemText(1);
    ASSERT_EQ(current, LoadLangString(3314));
    QByteArray text = file_copy::ReadAll(path);
    const QByteArray from = ">" + QByteArray(ToAnsi(voltage).c_str()) + "</InputType>";
    ASSERT_TRUE(text.contains(from)) << text.toStdString();
    text.replace(from, ">" + QByteArray(ToAnsi(current).c_str()) + "</InputType>");
    path = folder.filePath(QStringLiteral("hesk-mA.xml"));
    ASSERT_TRUE(file_copy::WriteAll(path, text));
    ASSERT_NO_FATAL_FAILURE(file_copy::Open(shell));
    EXPECT_EQ(input->m_InputUpper.UnitText(), QStringLiteral("mA"));
    file_copy::TickAll(shell.Dlg().Config());
    ASSERT_NO_FATAL_FAILURE(file_copy::Download(shell));
    EXPECT_EQ(m.U16(Hesk::kInputUpperCurrent), 10000);
    EXPECT_EQ(m.U16(Hesk::kInputLowerCurrent), 1);
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
}

// The second relay page of a two-input Wend holds nothing the device has: its empty lists stay
// empty through Save, Open and Save again.
TEST_P(FileCopyInRelease, EmptyListsStayEmptyThroughTheFile)
{
    file_copy::NoPauses fast;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString path = folder.filePath(QStringLiteral("first.xml"));
    const file_copy::FileAnswer answer(path);
    ShellFixture shell(QString::fromLatin1(GetParam()));
    devsim::WendDevice device(shell.installation.PortsFolder(), kCom);
    ASSERT_NO_FATAL_FAILURE(file_copy::Start(shell, "Wend-U "));
    ASSERT_NO_FATAL_FAILURE(file_copy::Upload(shell));
    auto* second = FindShownPage<ConfigWendRelayDlg2>(shell.Dlg().Config());
    ASSERT_NE(second, nullptr);
    const std::vector<CConfigObjProcess*> lists = {&second->m_Relay1AlarmState, &second->m_Relay1WorkState,
                                                   &second->m_Relay2AlarmState, &second->m_Relay2WorkState};
    ASSERT_NO_FATAL_FAILURE(file_copy::Save(shell));
    ASSERT_NO_FATAL_FAILURE(file_copy::Open(shell));
    for (CConfigObjProcess* list : lists) {
        EXPECT_EQ(list->m_Value, QString()) << list->m_Key.toStdString();
        EXPECT_EQ(list->m_pCombo->currentText(), QString()) << list->m_Key.toStdString();
    }
    path = folder.filePath(QStringLiteral("second.xml"));
    ASSERT_NO_FATAL_FAILURE(file_copy::Save(shell));
    ParamFileRecord record;
    ASSERT_TRUE(CConfigXml::LoadParamFile(path, record));
    int checked = 0;
    for (const ParamPair& pair : record.params) {
        for (CConfigObjProcess* list : lists) {
            if (pair.key != list->m_Key)
                continue;
            ++checked;
            EXPECT_NE(pair.value, kUnknownValue) << pair.key.toStdString();
        }
    }
    EXPECT_GE(checked, 4);
}
