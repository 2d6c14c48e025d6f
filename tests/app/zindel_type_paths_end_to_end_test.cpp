// Jask-Zindel: the input type reaches the limit checks the same way from every path (an upload, a
// click, Open, a flow step, a remote command), a step that does not end done puts it back, and
// a parameter file copies a unit's set-up onto a unit nobody uploaded. The real main window, real
// UDP on 127.0.0.1 and the simulated device; its stored registers are the judge.
#include "AutomationFixture.h"

#include "automation/StepCodes.h"
#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "devsim/JaskDevice.h"
#include "framework/LangString.h"
#include "lines/jask/ConfigJaskZindelDlgs.h"
#include "lines/jask/JaskRegisters.h"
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
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zindel_type_paths {

using devsim::JaskDevice;

enum class Path { Remote, FlowStep, Open, Click };

const char* PathName(Path path)
{
    switch (path) {
    case Path::Remote: return "remote";
    case Path::FlowStep: return "flow_step";
    case Path::Open: return "Open";
    case Path::Click: return "click";
    }
    return "";
}

// Tenths as the device holds them (two's complement).
std::uint16_t Tenths(int tenths)
{
    return static_cast<std::uint16_t>(tenths);
}

int TypeCode(const char* text)
{
    if (const GraduationGroup* types = CfgJaskZindelInputInfoDlg::InputTypes())
        for (const GraduationEntry& entry : types->entries)
            if (entry.strDisplay == QLatin1String(text))
                return entry.inputTypeCode;
    ADD_FAILURE() << "no type " << text;
    return -1;
}

class Session
{
public:
    explicit Session(const char* release) : f(QString::fromLatin1(release)), m_Release(release)
    {
        device = std::make_unique<JaskDevice>(f.shell.installation.PortsFolder(), kCom, JaskDevice::Model::Zindel);
    }

    // The device at type, upper and lower (tenths), then started, without an upload.
    bool Start(const char* type, int upper, int lower)
    {
        if (!f.shell.Start() || !SelectModelByName(f.shell, QStringLiteral("Jask-Zindel ")) || !f.shell.SelectPort(kCom))
            return false;
        Preset(type, upper, lower);
        f.Dlg().ModelSelect().OnBnClickedStart();
        if (f.shell.boxes.Count() != 0)
            return false;
        if (QLatin1String(m_Release) != QLatin1String("User"))
            f.EnableRemote();
        return true;
    }

    void Preset(const char* type, int upper, int lower)
    {
        device->SetHolding(jask::kInputType, static_cast<std::uint16_t>(TypeCode(type)));
        device->SetHolding(jask::kInputUpper, Tenths(upper));
        device->SetHolding(jask::kInputLower, Tenths(lower));
    }

    ConfigDlg& Tab() { return f.Dlg().Config(); }
    CfgJaskZindelInputInfoDlg* Page() { return FindShownPage<CfgJaskZindelInputInfoDlg>(Tab()); }

    bool Upload()
    {
        for (CMyDlgVP* page : Tab().ShownPages())
            page->SelectAll(true);
        Tab().UploadButton()->click();
        return Tab().StatusLine()->text() == LoadLangString(3102);
    }

    // Everything as the pages show it.
    bool Download()
    {
        for (CMyDlgVP* page : Tab().ShownPages())
            page->SelectAll(true);
        f.shell.boxes.Clear();
        Tab().DownloadButton()->click();
        return Tab().StatusLine()->text().startsWith(LoadLangString(3106));
    }

    // One value by a remote command, a flow step or the technician's download of that item
    // alone: true when it ended done.
    bool Step(Path path, const char* key, const char* text)
    {
        f.shell.boxes.Clear();
        if (path == Path::Click) {
            CConfigObjProcess* item = Tab().FindParameter(QString::fromLatin1(key));
            EXPECT_TRUE(item && item->m_pEdit);
            if (!item || !item->m_pEdit)
                return false;
            Tab().SelectOnly(item);
            item->m_pEdit->setText(QString::fromLatin1(text));
            QTest::mouseClick(Tab().DownloadButton(), Qt::LeftButton);
            return Tab().StatusLine()->text().startsWith(LoadLangString(3106));
        }
        if (path == Path::Remote) {
            const auto reply = f.Command(StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"},
                                                  {"targetObject", key}, {"valueRecv", text}}));
            EXPECT_TRUE(reply);
            const int code = reply ? ReplyField(*reply, "statusCode").toInt() : 0;
            EXPECT_TRUE(code == STEP_OK_DATA || code == STEP_DOWNLOAD_FAILED) << code;
            return code == STEP_OK_DATA;
        }
        g_CurrentFlow.steps = {MakeStep("Config", "DownloadFromData", key, text)};
        f.Dlg().Assistant().m_StepResult = 0;
        SendMessage(&f.Dlg(), WM_RUN_FLOW_STEP, 0, 0);
        const int code = f.Dlg().Assistant().m_StepResult;
        EXPECT_TRUE(code == STEP_OK_DATA || code == STEP_DOWNLOAD_FAILED) << code;
        return code == STEP_OK_DATA;
    }

    // Opens a parameter file of this model with these values.
    bool Open(const std::vector<std::pair<const char*, const char*>>& values, const QString& name = QStringLiteral("zindel.xml"))
    {
        const QString file = f.shell.installation.Path(name);
        ParamFileRecord record;
        record.modelName = g_Selection.modelName;
        for (const auto& [key, value] : values)
            record.params.push_back({QString::fromLatin1(key), QString::fromUtf8(value)});
        EXPECT_TRUE(CConfigXml::SaveParamFile(file, record));
        return OpenFile(file);
    }

    bool OpenFile(const QString& file)
    {
        f.shell.boxes.Clear();
        const FileDialogHandler previous = SetFileDialogHandler([&file](QWidget*, const FileDialogRequest&) { return file; });
        QTest::mouseClick(Tab().OpenButton(), Qt::LeftButton);
        SetFileDialogHandler(previous);
        return f.shell.boxes.Count() == 0;
    }

    // The refusal of a limit outside a type, as the click path shows it.
    QString OutsideText(CConfigObjProcess& item, const char* type) const
    {
        return item.m_Caption + QString::fromUtf8("超限，期望范围：") + QuotedText(QString::fromLatin1(type)) + QString::fromUtf8("。");
    }

    SleepShortened fast;
    AutomationFixture f;
    std::unique_ptr<JaskDevice> device;

private:
    const char* m_Release;
};

class ZindelTypeBySteps : public ::testing::TestWithParam<Path>
{
};

// A unit at -10-10 V: the type a step stores is the one the next steps' limits are checked
// against, as after the technician's choice; a limit outside it is refused with the click's
// message and nothing is written.
TEST_P(ZindelTypeBySteps, TheTypeAStepStoresIsTheOneTheLimitsMeet)
{
    const Path path = GetParam();
    Session s("Test");
    ASSERT_TRUE(s.Start("-10-10 V", 100, -100)) << s.f.shell.boxes.Last().text.toStdString();
    ASSERT_TRUE(s.Upload());

    EXPECT_TRUE(s.Step(path, "InputType", "0-5 V"));
    EXPECT_EQ(s.device->StoredHolding(jask::kInputType), TypeCode("0-5 V"));
    EXPECT_EQ(CfgJaskZindelInputInfoDlg::SelectedType().strDisplay, "0-5 V");
    for (const auto& [key, text, reg, held] : {std::tuple{"InputUpper", "8.0", jask::kInputUpper, 100},
                                               std::tuple{"InputLower", "-3.0", jask::kInputLower, -100}}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(s.Step(path, key, text));
        EXPECT_EQ(s.device->StoredHolding(static_cast<std::uint16_t>(reg)), Tenths(held));
        if (path == Path::FlowStep) {
            CConfigObjProcess* item = s.Tab().FindParameter(QString::fromLatin1(key));
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(s.f.shell.boxes.Last().text, s.OutsideText(*item, "0-5 V"));
        }
    }
    // Within it, stored.
    EXPECT_TRUE(s.Step(path, "InputUpper", "4.5"));
    EXPECT_EQ(s.device->StoredHolding(jask::kInputUpper), Tenths(45));
}

// A type step that does not end done (the device refuses the save) leaves the type the checks
// read as it was: the technician's next limits are checked against the type shown.
TEST_P(ZindelTypeBySteps, ARefusedTypeStepPutsTheTypeBack)
{
    const Path path = GetParam();
    Session s("Test");
    ASSERT_TRUE(s.Start("-10-10 V", 100, -100)) << s.f.shell.boxes.Last().text.toStdString();
    ASSERT_TRUE(s.Upload());
    CfgJaskZindelInputInfoDlg* page = s.Page();
    ASSERT_NE(page, nullptr);

    s.device->InjectFaultAt(6, static_cast<unsigned>(jask::kZindelSave), devsim::Fault::ModbusException);
    EXPECT_FALSE(s.Step(path, "InputType", "0-5 V"));
    s.device->ClearFaults();
    EXPECT_EQ(s.device->StoredHolding(jask::kInputType), TypeCode("-10-10 V"));
    EXPECT_EQ(page->m_InputType.m_pCombo->currentText(), "-10-10 V");
    EXPECT_EQ(CfgJaskZindelInputInfoDlg::SelectedType().strDisplay, "-10-10 V");

    page->m_InputUpper.m_pEdit->setText(QStringLiteral("8.0"));
    page->m_InputLower.m_pEdit->setText(QStringLiteral("-3.0"));
    EXPECT_TRUE(s.Download()) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(s.device->StoredHolding(jask::kInputType), TypeCode("-10-10 V"));
    EXPECT_EQ(s.device->StoredHolding(jask::kInputUpper), Tenths(80));
    EXPECT_EQ(s.device->StoredHolding(jask::kInputLower), Tenths(-30));
}

// Right after a start nobody has read the unit's type: a lone limit is refused whatever its
// value, naming the upload, and nothing is written; after an upload the same steps meet the
// unit's type.
TEST_P(ZindelTypeBySteps, RightAfterAStartALoneLimitAsksForAnUpload)
{
    const Path path = GetParam();
    Session s("Test");
    ASSERT_TRUE(s.Start("0-10 V", 100, 0)) << s.f.shell.boxes.Last().text.toStdString();
    for (const char* text : {"5.0", "0"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(s.Step(path, "InputUpper", text));
        EXPECT_EQ(s.device->StoredHolding(jask::kInputUpper), Tenths(100));
        EXPECT_TRUE(s.device->WrittenRegisters().empty());
        if (path == Path::FlowStep) {
            EXPECT_EQ(s.f.shell.boxes.Last().text, LoadLangString(9941));
        }
    }
    ASSERT_TRUE(s.Upload());
    EXPECT_TRUE(s.Step(path, "InputUpper", "5.0"));
    EXPECT_EQ(s.device->StoredHolding(jask::kInputUpper), Tenths(50));
    // No span above a lower limit of 0.
    EXPECT_FALSE(s.Step(path, "InputUpper", "0"));
    EXPECT_EQ(s.device->StoredHolding(jask::kInputUpper), Tenths(50));
}

// The technician's click, and a file opened, right after a start: a limit downloaded without
// the type is refused, naming the upload; ticked, the type shown goes down with it.
TEST(ZindelTypeByClick, ALimitWithoutTheTypeAsksForAnUploadUntilOneIsKnown)
{
    Session s("User");
    ASSERT_TRUE(s.Start("4-20 mA", 200, 40)) << s.f.shell.boxes.Last().text.toStdString();
    CfgJaskZindelInputInfoDlg* page = s.Page();
    ASSERT_NE(page, nullptr);
    const auto downloadOnly = [&](std::initializer_list<CConfigObjProcess*> items) {
        s.Tab().SelectOnly(*items.begin());
        for (CConfigObjProcess* item : items)
            item->m_pSelectBox->setChecked(true);
        s.f.shell.boxes.Clear();
        QTest::mouseClick(s.Tab().DownloadButton(), Qt::LeftButton);
        return s.Tab().StatusLine()->text().startsWith(LoadLangString(3106));
    };
    for (const char* text : {"5.0", "0"}) {
        SCOPED_TRACE(text);
        page->m_InputUpper.m_pEdit->setText(QString::fromLatin1(text));
        EXPECT_FALSE(downloadOnly({&page->m_InputUpper}));
        EXPECT_EQ(s.f.shell.boxes.Last().text, LoadLangString(9941));
    }
    ASSERT_TRUE(s.Open({{"InputUpper", "8.0"}, {"InputLower", "2.0"}})) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_FALSE(downloadOnly({&page->m_InputUpper, &page->m_InputLower}));
    EXPECT_EQ(s.f.shell.boxes.Last().text, LoadLangString(9941));
    EXPECT_TRUE(s.device->WrittenRegisters().empty());

    // A type chosen and ticked goes down with the limits.
    QComboBox* type = page->m_InputType.m_pCombo;
    type->setCurrentIndex(type->findText(QStringLiteral("0-10 V")));
    emit type->activated(type->currentIndex());
    EXPECT_TRUE(downloadOnly({&page->m_InputType, &page->m_InputUpper, &page->m_InputLower}))
        << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(s.device->StoredHolding(jask::kInputType), TypeCode("0-10 V"));
    EXPECT_EQ(s.device->StoredHolding(jask::kInputUpper), Tenths(80));
    // Now the unit's type is known: a lone limit meets it.
    page->m_InputUpper.m_pEdit->setText(QStringLiteral("10.5"));
    EXPECT_FALSE(downloadOnly({&page->m_InputUpper}));
    EXPECT_EQ(s.f.shell.boxes.Last().text, s.OutsideText(page->m_InputUpper, "0-10 V"));
    page->m_InputUpper.m_pEdit->setText(QStringLiteral("9.5"));
    EXPECT_TRUE(downloadOnly({&page->m_InputUpper})) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(s.device->StoredHolding(jask::kInputUpper), Tenths(95));
}

// Right after a start the combo shows the catalogue's first type, which nobody read from the
// unit: a lone limit typed and downloaded meets the same refusal as the remote command, whatever
// its value (nothing written, the upload asked for), and after an upload both store what fits
// the unit's type and refuse what does not.
TEST(ZindelTypeByClick, RightAfterAStartALoneLimitHasTheRemoteCommandsOutcome)
{
    Session s("Test");
    ASSERT_TRUE(s.Start("4-20 mA", 200, 40)) << s.f.shell.boxes.Last().text.toStdString();
    CfgJaskZindelInputInfoDlg* page = s.Page();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->m_InputType.m_pCombo->currentText(), "0-10 V");
    // Each value by both paths in turn; a refusal's box is the click's.
    struct Row
    {
        const char* text;
        bool stored;
        int held;
        QString box;
    };
    const auto play = [&](std::initializer_list<Row> rows) {
        for (const Row& row : rows) {
            for (const Path path : {Path::Remote, Path::Click}) {
                SCOPED_TRACE(std::string(row.text) + " by " + PathName(path));
                const std::uint16_t before = s.device->StoredHolding(jask::kInputUpper);
                EXPECT_EQ(s.Step(path, "InputUpper", row.text), row.stored) << s.f.shell.boxes.Last().text.toStdString();
                EXPECT_EQ(s.device->StoredHolding(jask::kInputUpper), row.stored ? Tenths(row.held) : before);
                EXPECT_EQ(s.device->StoredHolding(jask::kInputType), TypeCode("4-20 mA"));
                if (path == Path::Click && !row.stored) {
                    EXPECT_EQ(s.f.shell.boxes.Last().text, row.box);
                }
            }
        }
    };
    const QString upload = LoadLangString(9941);
    play({{"5.0", false, 0, upload}, {"0", false, 0, upload}, {"15.0", false, 0, upload}});
    EXPECT_TRUE(s.device->WrittenRegisters().empty());
    ASSERT_TRUE(s.Upload());
    const QString outside = s.OutsideText(page->m_InputUpper, "4-20 mA");
    play({{"15.0", true, 150, {}}, {"7.0", true, 70, {}}, {"3.0", false, 0, outside}, {"21.0", false, 0, outside}});
}

INSTANTIATE_TEST_SUITE_P(Paths, ZindelTypeBySteps, ::testing::Values(Path::Remote, Path::FlowStep),
                         [](const ::testing::TestParamInfo<Path>& info) { return std::string(PathName(info.param)); });

// Open: a file's type is the one its limits are checked against, not the type uploaded before.
TEST(ZindelTypeByOpen, AFilesLimitsMeetTheFilesType)
{
    Session s("User");
    ASSERT_TRUE(s.Start("0-10 V", 100, 0)) << s.f.shell.boxes.Last().text.toStdString();
    ASSERT_TRUE(s.Upload());
    CfgJaskZindelInputInfoDlg* page = s.Page();
    ASSERT_NE(page, nullptr);

    struct Row
    {
        const char* type;
        const char* upper;
        const char* lower;
        bool stored;
    };
    for (const Row& row : {Row{"0-5 V", "10.0", "0.0", false}, Row{"-10-10 V", "10.0", "-10.0", true},
                           Row{"4-20 mA", "20.0", "4.0", true}}) {
        SCOPED_TRACE(row.type);
        const std::uint16_t type = s.device->StoredHolding(jask::kInputType);
        const std::uint16_t upper = s.device->StoredHolding(jask::kInputUpper);
        ASSERT_TRUE(s.Open({{"InputType", row.type}, {"InputUpper", row.upper}, {"InputLower", row.lower}}))
            << s.f.shell.boxes.Last().text.toStdString();
        EXPECT_EQ(s.Download(), row.stored) << s.f.shell.boxes.Last().text.toStdString();
        if (row.stored) {
            EXPECT_EQ(s.device->StoredHolding(jask::kInputType), TypeCode(row.type));
            EXPECT_EQ(s.device->StoredHolding(jask::kInputUpper), Tenths(static_cast<int>(QString::fromLatin1(row.upper).toDouble() * 10)));
        } else {
            EXPECT_EQ(s.f.shell.boxes.Last().text, s.OutsideText(page->m_InputUpper, row.type));
            EXPECT_EQ(s.device->StoredHolding(jask::kInputType), type);
            EXPECT_EQ(s.device->StoredHolding(jask::kInputUpper), upper);
        }
    }
}

class ZindelBatchCopy : public ::testing::TestWithParam<const char*>
{
};

// The README's batch copy: a unit set up as wanted is uploaded and saved; the next unit is
// started, the file opened and downloaded, with no upload between.
TEST_P(ZindelBatchCopy, StartOpenDownloadWithoutAnUpload)
{
    Session s(GetParam());
    ASSERT_TRUE(s.Start("4-20 mA", 200, 40)) << s.f.shell.boxes.Last().text.toStdString();
    ASSERT_TRUE(s.Upload());
    const QString file = s.f.shell.installation.Path(QStringLiteral("copy.xml"));
    {
        const FileDialogHandler previous = SetFileDialogHandler([&file](QWidget*, const FileDialogRequest&) { return file; });
        s.Tab().SaveButton()->click();
        SetFileDialogHandler(previous);
    }
    ASSERT_EQ(s.Tab().StatusLine()->text(), LoadLangString(3108)) << s.f.shell.boxes.Last().text.toStdString();

    // The next unit, as it comes.
    s.Preset("0-10 V", 100, 0);
    s.f.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(s.f.shell.boxes.Count(), 0u) << s.f.shell.boxes.Last().text.toStdString();
    ASSERT_TRUE(s.OpenFile(file)) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_TRUE(s.Download()) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(s.device->StoredHolding(jask::kInputType), TypeCode("4-20 mA"));
    EXPECT_EQ(s.device->StoredHolding(jask::kInputUpper), 200);
    EXPECT_EQ(s.device->StoredHolding(jask::kInputLower), 40);
}

INSTANTIATE_TEST_SUITE_P(Releases, ZindelBatchCopy, ::testing::Values("User", "Factory", "Test"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace zindel_type_paths
