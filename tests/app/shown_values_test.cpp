// What a page shows is what the device, the tree and a parameter file get: a number takes its
// whole text or is refused before the first byte, the tree follows every unit label, Save keeps
// every item as it shows and Open gives it back, a list entry comes back in its own spelling,
// and a unit the file's sensor does not offer applies nothing.
#include "ShellFixture.h"

#include "AutomationFixture.h"
#include "PageTour.h"
#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "config/ParamFileRecord.h"
#include "devsim/BrennikDevice.h"
#include "devsim/HeskDevice.h"
#include "framework/LangString.h"
#include "lines/common/RegularItems.h"
#include "lines/hesk/ConfigHeskDlgs.h"
#include "lines/pelko/ConfigPelkoDlgs.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "support/PseudoTerminal.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace shownvalues {

const char* const kLines[] = {"Ostra",  "Rundel", "Hesk",   "Lumbo",      "Brennik",     "Dorsalo",     "Nimbo",
                              "Cavel",  "Wend",   "Yelvan", "Sorrel",     "Jask-Pruvo",  "Jask-Zindel", "Nabbit-Pelko"};

int ConfigTab(CTessarinDlg& dlg)
{
    for (std::size_t i = 0; i < g_FrameInfo.tabs.size(); ++i)
        if (g_FrameInfo.tabs[i].page == &dlg.Config())
            return int(i);
    return -1;
}

// Builds the pages of every model of the line in turn and shows the configuration tab.
void ForEachModel(CTessarinDlg& dlg, const std::string& line, const std::function<void(const std::string&)>& visit)
{
    const QString prefix = QString::fromStdString(line) + QLatin1Char(' ');
    for (std::size_t s = 0; s < g_SeriesList.size(); ++s) {
        if (!g_SeriesList[s].SeriesName.startsWith(prefix))
            continue;
        for (std::size_t m = 0; m < g_SeriesList[s].models.size(); ++m) {
            if (g_SeriesList[s].models[m].versions.empty())
                continue;
            pagetour::BuildModelPages(dlg, int(s), int(m));
            dlg.SelectTab(ConfigTab(dlg));
            visit(g_SeriesList[s].models[m].modelNameEng.toStdString());
        }
    }
}

CConfigObjProcess* FindItem(ConfigDlg& tab, const QString& key)
{
    for (CMyDlgVP* page : tab.ShownPages())
        if (CConfigObjProcess* item = page->m_Group.Find(key))
            return item;
    return nullptr;
}

void PasteInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

void Choose(CConfigObjProcess& item, int index)
{
    item.m_pCombo->setCurrentIndex(index);
    emit item.m_pCombo->activated(index);
}

// What the item's control shows.
QString Shown(const CConfigObjProcess& item)
{
    if (item.m_pEdit)
        return item.m_pEdit->text();
    if (item.m_pCombo)
        return item.m_pCombo->currentText();
    if (item.m_pDatePicker)
        return item.m_pDatePicker->text();
    return item.m_Value;
}

bool IsNumericEdit(const CConfigObjProcess& item, const CMyDlgVP& page)
{
    return item.m_pEdit && !item.m_pEdit->isReadOnly() && item.m_pEdit->isEnabled() && item.m_pEdit->isVisibleTo(&page)
           && (item.m_FilterKind == kFilterSignedInteger || item.m_FilterKind == kFilterSignedDecimal
               || item.m_FilterKind == kFilterDigits);
}

// Writes the parameter file and opens it with the tab's Open button.
void OpenFile(ShellFixture& shell, const QString& path, const std::vector<ParamPair>& params)
{
    ParamFileRecord record;
    record.modelName = g_Selection.modelName;
    record.params = params;
    ASSERT_TRUE(CConfigXml::SaveParamFile(path, record));
    const FileDialogHandler previous = SetFileDialogHandler([&path](QWidget*, const FileDialogRequest&) { return path; });
    shell.boxes.Clear();
    QTest::mouseClick(shell.Dlg().Config().OpenButton(), Qt::LeftButton);
    SetFileDialogHandler(previous);
}

// ---- A numeric item takes its whole text ----

const char* const kMoreAfterTheNumber[] = {"12,5", "12-5", "1 2", "5V", "0x10"};

class EveryNumericEdit : public ::testing::TestWithParam<std::string>
{
};

// Pasted into each numeric edit of every page of every model, the texts take turns; the edit
// does not take them. Put there as a file puts its text, each is refused with 3182 before any
// byte, and the edit keeps it.
TEST_P(EveryNumericEdit, RefusesATextWithMoreAfterItsNumberBeforeAnyByte)
{
    ShellFixture shell(QStringLiteral("Factory"));
    PseudoTerminal device;
    ASSERT_TRUE(shell.StartOnBareLine(device));
    CTessarinDlg& dlg = shell.Dlg();

    std::size_t next = 0;
    int edits = 0;
    ForEachModel(dlg, GetParam(), [&](const std::string& model) {
        ConfigDlg& tab = dlg.Config();
        for (CMyDlgVP* page : tab.ShownPages()) {
            if (!page->OffDeviceNote().isEmpty())
                continue;
            for (CConfigObjProcess* item : page->m_Group.m_Items) {
                if (!IsNumericEdit(*item, *page))
                    continue;
                QString text = QString::fromLatin1(kMoreAfterTheNumber[next++ % std::size(kMoreAfterTheNumber)]);
                // The frequency items alone drop thousands commas.
                if (dynamic_cast<CPelkoFrequencyItem*>(item) && text.contains(QLatin1Char(',')))
                    text = QString::fromLatin1(kMoreAfterTheNumber[next++ % std::size(kMoreAfterTheNumber)]);
                const std::string where = model + ", " + item->m_Key.toStdString() + ", " + text.toStdString();
                tab.SelectOnly(item);
                tab.ShowOnlyPage(page);
                item->m_pEdit->setText(QString());
                PasteInto(item->m_pEdit, text);
                ASSERT_EQ(item->m_pEdit->text(), QString()) << where;
                item->m_pEdit->setText(text);
                shell.boxes.Clear();
                QTest::mouseClick(tab.DownloadButton(), Qt::LeftButton);
                EXPECT_GT(shell.boxes.Count(), 0u) << where;
                EXPECT_NE(tab.StatusLine()->text(), LoadLangString(3106)) << where;
                EXPECT_TRUE(device.ReadSome(0).isEmpty()) << where;
                device.Drain();
                // The item's own check refuses it: 3182, or a range check that names the item
                // (a text that is no number is outside), or the damping's whole-number rule.
                shell.boxes.Clear();
                item->m_Value = text;
                EXPECT_FALSE(item->ValidateValue()) << where;
                ASSERT_EQ(shell.boxes.Count(), 1u) << where;
                const QString refusal = shell.boxes.Last().text;
                EXPECT_TRUE(refusal == LoadLangString(3182) || refusal.startsWith(item->m_Caption)
                            || refusal.startsWith(LoadLangString(3572)))
                    << where << ": " << refusal.toStdString();
                ++edits;
            }
        }
    });
    EXPECT_GT(edits, 0) << "no numeric edit on the line " << GetParam();
    g_DeviceComm.ClosePort();
}

INSTANTIATE_TEST_SUITE_P(Sample, EveryNumericEdit, ::testing::ValuesIn(std::vector<std::string>(std::begin(kLines), std::end(kLines))),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A Hesk isolator uploaded in the window, the technician at the keyboard.
class HeskWholeNumbers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shell.Start());
        ASSERT_TRUE(shell.SelectModelByFeature(QStringLiteral("Feature_Hesk")));
        ASSERT_TRUE(shell.SelectPort(kCom));
        shell.Dlg().ModelSelect().OnBnClickedStart();
        ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
        shell.Dlg().show();
        tab().OnBnClickedUpload();
        ASSERT_EQ(tab().StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
        input = FindShownPage<ConfigHeskInputInfoDlg>(tab());
        ASSERT_NE(input, nullptr);
        tab().ShowOnlyPage(input);
        device.ResetLog();
    }
    ConfigDlg& tab() { return shell.Dlg().Config(); }

    void DownloadIsRefused(const QString& shown)
    {
        shell.boxes.Clear();
        QTest::mouseClick(tab().DownloadButton(), Qt::LeftButton);
        ASSERT_GT(shell.boxes.Count(), 0u) << shown.toStdString();
        EXPECT_EQ(shell.boxes.Boxes().front().text, LoadLangString(3182)) << shown.toStdString();
        EXPECT_NE(tab().StatusLine()->text(), LoadLangString(3106));
        EXPECT_TRUE(device.Writes().empty()) << shown.toStdString();
        EXPECT_EQ(input->m_InputUpper.m_pEdit->text(), shown);
    }

    ShellFixture shell{QStringLiteral("User")};
    devsim::HeskDevice device{shell.installation.PortsFolder(), kCom};
    ConfigHeskInputInfoDlg* input = nullptr;
};

TEST_F(HeskWholeNumbers, TypedAndPastedTextsThatAreNoNumberAreNotTaken)
{
    // A sign only at the start: typed after a digit it is not taken, nor is a pasted comma.
    RetypeLine(input->m_InputUpper.m_pEdit, QStringLiteral("12-5"));
    ASSERT_EQ(input->m_InputUpper.m_pEdit->text(), QStringLiteral("125"));
    PasteInto(input->m_InputUpper.m_pEdit, QStringLiteral("12,5"));
    ASSERT_EQ(input->m_InputUpper.m_pEdit->text(), QStringLiteral("125"));
    EXPECT_TRUE(device.Writes().empty());
}

TEST_F(HeskWholeNumbers, ATextFromAFileIsRefusedBeforeTheFirstWrite)
{
    OpenFile(shell, shell.installation.Path(QStringLiteral("comma.xml")), {{QStringLiteral("InputUpper"), QStringLiteral("12,5")}});
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    DownloadIsRefused(QStringLiteral("12,5"));
}

TEST(HeskRemoteValue, IsRefusedBeforeTheFirstWrite)
{
    AutomationFixture f;
    devsim::HeskDevice device(f.shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(f.shell.Start());
    ASSERT_TRUE(f.shell.SelectModelByFeature(QStringLiteral("Feature_Hesk")));
    ASSERT_TRUE(f.shell.SelectPort(kCom));
    f.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
    f.EnableRemote();
    device.ResetLog();
    const auto reply = f.Command(StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"},
                                          {"targetObject", "InputUpper"}, {"valueRecv", "12,5"}}));
    ASSERT_TRUE(reply);
    EXPECT_NE(ReplyField(*reply, "statusCode"), "2") << *reply;
    EXPECT_TRUE(device.Writes().empty());
}

// ---- The tree follows every unit label ----

struct UnitCase
{
    const char* line;
    const char* typeKey;
    const char* valueKey;
};

class TreeFollowsUnits : public ::testing::TestWithParam<UnitCase>
{
};

// On every model whose type (or sensor) list changes the unit: a choice, and a file that names
// the other entry with the same value text, leave the tree line with the unit the label shows.
TEST_P(TreeFollowsUnits, AfterAChoiceAndAnOpen)
{
    const UnitCase& c = GetParam();
    ShellFixture shell(QStringLiteral("Factory"));
    ASSERT_TRUE(shell.Start());
    shell.Dlg().show();
    const QString path = shell.installation.Path(QStringLiteral("unit.xml"));
    int checked = 0;
    ForEachModel(shell.Dlg(), c.line, [&](const std::string& model) {
        ConfigDlg& tab = shell.Dlg().Config();
        CConfigObjProcess* type = FindItem(tab, QString::fromLatin1(c.typeKey));
        CConfigObjProcess* value = FindItem(tab, QString::fromLatin1(c.valueKey));
        ASSERT_TRUE(type && value && value->m_TreeItem) << model;
        if (type->m_pCombo->count() < 2)
            return;
        value->m_pEdit->setText(QStringLiteral("10"));
        Choose(*type, 1);
        const QString second = value->UnitText();
        Choose(*type, 0);
        const QString first = value->UnitText();
        if (first == second)
            return;
        EXPECT_EQ(value->m_TreeItem->text(0), TreeLineText(value->m_Caption, QStringLiteral("10") + first)) << model;
        OpenFile(shell, path, {{QString::fromLatin1(c.typeKey), type->m_pCombo->itemText(1)},
                               {QString::fromLatin1(c.valueKey), QStringLiteral("10")}});
        EXPECT_EQ(shell.boxes.Count(), 0u) << model << ": " << shell.boxes.Last().text.toStdString();
        EXPECT_EQ(value->UnitText(), second) << model;
        EXPECT_EQ(value->m_TreeItem->text(0), TreeLineText(value->m_Caption, QStringLiteral("10") + second)) << model;
        ++checked;
    });
    EXPECT_GT(checked, 0) << "no model of " << c.line << " whose list changes the unit";
}

INSTANTIATE_TEST_SUITE_P(Sample, TreeFollowsUnits,
                         ::testing::Values(UnitCase{"Hesk", "InputType", "InputUpper"},
                                           UnitCase{"Lumbo", "InputType", "InputUpper"},
                                           UnitCase{"Jask-Pruvo", "SensorType", "AlarmUpper"}),
                         [](const ::testing::TestParamInfo<UnitCase>& info) {
                             std::string name = info.param.line;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// An upload that changes only the unit: the value text stays, the tree line takes the unit.
TEST_F(HeskWholeNumbers, AnUploadThatChangesOnlyTheUnitRelabelsTheTreeLine)
{
    using devsim::HeskDevice;
    CConfigObjProcess& upper = input->m_InputUpper;
    ASSERT_GE(input->m_InputType.m_pCombo->count(), 2);
    // 10.000 in either unit.
    device.Memory().SetU16(HeskDevice::kInputUpperCurrent, 10000);
    device.Memory().SetU16(HeskDevice::kInputUpperVoltage, 25000);
    const std::uint16_t types = device.Memory().U16(HeskDevice::kTypes);
    device.Memory().SetU16(HeskDevice::kTypes, static_cast<std::uint16_t>((types & 0x00FF) | 0x0100));
    tab().OnBnClickedUpload();
    ASSERT_EQ(upper.m_pEdit->text(), QStringLiteral("10.000"));
    ASSERT_EQ(upper.UnitText(), QStringLiteral("V"));
    device.Memory().SetU16(HeskDevice::kTypes, static_cast<std::uint16_t>(types & 0x00FF));
    tab().OnBnClickedUpload();
    ASSERT_EQ(upper.m_pEdit->text(), QStringLiteral("10.000"));
    EXPECT_EQ(upper.UnitText(), QStringLiteral("mA"));
    EXPECT_EQ(upper.m_TreeItem->text(0), TreeLineText(upper.m_Caption, QStringLiteral("10.000mA")));
}

// ---- Save keeps what each page shows; Open gives it back ----

// Builds the pages of the first model whose English name starts with the prefix and shows the
// configuration tab.
bool ShowModel(ShellFixture& shell, const char* prefix)
{
    if (!SelectModelByName(shell, QString::fromUtf8(prefix)))
        return false;
    pagetour::BuildModelPages(shell.Dlg(), g_Selection.seriesIndex, g_Selection.modelIndex);
    shell.Dlg().SelectTab(ConfigTab(shell.Dlg()));
    return true;
}

std::vector<CConfigObjProcess*> AllItems(ConfigDlg& tab)
{
    std::vector<CConfigObjProcess*> items;
    for (CMyDlgVP* page : tab.ShownPages())
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            items.push_back(item);
    return items;
}

class SaveAndOpen : public ::testing::TestWithParam<std::string>
{
};

// Each list at its last entry, each numeric edit at a value its own check takes (else empty),
// nothing ticked: the Save button keeps what shows, and after other texts the Open button
// gives every item back as it showed.
TEST_P(SaveAndOpen, EveryItemComesBackAsShownTickedOrNot)
{
    ShellFixture shell(QStringLiteral("Factory"));
    ASSERT_TRUE(shell.Start());
    CTessarinDlg& dlg = shell.Dlg();
    dlg.show();
    const QString path = shell.installation.Path(QStringLiteral("round.xml"));
    const FileDialogHandler previous = SetFileDialogHandler([&path](QWidget*, const FileDialogRequest&) { return path; });
    int items = 0;
    ForEachModel(dlg, GetParam(), [&](const std::string& model) {
        ConfigDlg& tab = dlg.Config();
        for (CConfigObjProcess* item : AllItems(tab))
            if (item->m_pCombo && item->m_pCombo->count() > 0)
                Choose(*item, item->m_pCombo->count() - 1);
        for (CMyDlgVP* page : tab.ShownPages()) {
            for (CConfigObjProcess* item : page->m_Group.m_Items) {
                if (!IsNumericEdit(*item, *page))
                    continue;
                for (const char* candidate : {"1", "0", "10", "4", "20", "100", "0.5", "-1"}) {
                    item->m_pEdit->setText(QString::fromLatin1(candidate));
                    item->FetchValue();
                    if (item->ValidateValue())
                        break;
                    item->m_pEdit->clear();
                }
            }
        }
        tab.SelectOnly(nullptr);
        std::vector<QString> shown;
        for (CConfigObjProcess* item : AllItems(tab))
            shown.push_back(Shown(*item));
        QFile::remove(path);
        shell.boxes.Clear();
        QTest::mouseClick(tab.SaveButton(), Qt::LeftButton);
        ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3108)) << model << ": " << shell.boxes.Last().text.toStdString();

        for (CConfigObjProcess* item : AllItems(tab)) {
            if (item->m_pEdit && !item->m_pEdit->isReadOnly())
                item->m_pEdit->setText(QStringLiteral("9"));
            else if (item->m_pCombo && item->m_pCombo->count() > 1)
                item->m_pCombo->setCurrentIndex(0);
        }
        QTest::mouseClick(tab.OpenButton(), Qt::LeftButton);
        EXPECT_EQ(shell.boxes.Count(), 0u) << model << ": " << shell.boxes.Last().text.toStdString();
        const std::vector<CConfigObjProcess*> after = AllItems(tab);
        ASSERT_EQ(after.size(), shown.size()) << model;
        for (std::size_t i = 0; i < after.size(); ++i) {
            // A page may show a number in its own format ("10" as "10.0").
            double was = 0, is = 0;
            const bool sameNumber = CParseDoubleComplete(shown[i], &was) && CParseDoubleComplete(Shown(*after[i]), &is)
                                    && was == is;
            if (!sameNumber) {
                EXPECT_EQ(Shown(*after[i]), shown[i]) << model << ", " << after[i]->m_Key.toStdString();
            }
            EXPECT_FALSE(after[i]->IsChecked()) << model << ", " << after[i]->m_Key.toStdString();
            ++items;
        }
    });
    SetFileDialogHandler(previous);
    EXPECT_GT(items, 0);
}

INSTANTIATE_TEST_SUITE_P(Sample, SaveAndOpen, ::testing::ValuesIn(std::vector<std::string>(std::begin(kLines), std::end(kLines))),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The defaults button still applies the shipped files: every value of the file is taken but
// what the device fills (type, firmware) and the unit's number, whose boxes it clears.
TEST(OstraDefaults, TheShippedFilesApplyOnEachInputType)
{
    ShellFixture shell(QStringLiteral("Factory"));
    for (const char* file : {"RTDConfig.xml", "TCConfig.xml", "mVConfig.xml", "UniversalConfig.xml"})
        ASSERT_TRUE(shell.installation.CopySample(QStringLiteral("ConfigFile/ConfigXML/DefalutParameter/")
                                                  + QString::fromLatin1(file)));
    ASSERT_TRUE(shell.Start());
    shell.Dlg().show();
    for (const char* model : {"Ostra-R ", "Ostra-T ", "Ostra-M ", "Ostra-U1"}) {
        ASSERT_TRUE(ShowModel(shell, model)) << model;
        ConfigDlg& tab = shell.Dlg().Config();
        ParamFileRecord shipped;
        const QString file = QStringLiteral("ConfigFile/ConfigXML/DefalutParameter/")
                             + (g_Selection.version.SOstraQarv.inputType == QLatin1String("UniV")
                                    ? QStringLiteral("UniversalConfig.xml")
                                    : g_Selection.version.SOstraQarv.inputType + QStringLiteral("Config.xml"));
        ASSERT_TRUE(CConfigXml::LoadParamFile(shell.installation.Path(file), shipped)) << model;
        shell.boxes.Clear();
        QTest::mouseClick(tab.DefaultsButton(), Qt::LeftButton);
        EXPECT_EQ(shell.boxes.Count(), 0u) << model << ": " << shell.boxes.Last().text.toStdString();
        int taken = 0;
        for (const ParamPair& pair : shipped.params) {
            if (CConfigObjProcess* item = FindItem(tab, pair.key)) {
                if (item->m_ReadOnly || pair.key == QLatin1String("DevID")) {
                    EXPECT_NE(item->m_Value, pair.value) << model << ", " << pair.key.toStdString();
                    EXPECT_FALSE(item->IsChecked()) << model << ", " << pair.key.toStdString();
                    continue;
                }
                EXPECT_EQ(item->m_Value, pair.value) << model << ", " << pair.key.toStdString();
                ++taken;
            }
        }
        EXPECT_GT(taken, 0) << model;
        EXPECT_EQ(OstraSensor().strDisplay, FindItem(tab, QStringLiteral("Graduation"))->m_Value) << model;
    }
}

// ---- List texts from a file ----

// A unit the page would not offer for the file's sensor (else the page's) applies nothing, and
// so does one that names an entry only in another letter case (mΩ is not MΩ).
struct UnfitUnit
{
    const char* model;
    const char* key;
    const char* unit;
    bool namesSensor;  // the file names the model's first listed sensor
    const char* sensorUnit = nullptr;  // ...the first whose list text holds this, when given
};

class UnfitUnits : public ::testing::TestWithParam<UnfitUnit>
{
};

TEST_P(UnfitUnits, AreRefusedAtOpenAndNothingIsApplied)
{
    const UnfitUnit& c = GetParam();
    ShellFixture shell(QStringLiteral("Factory"));
    ASSERT_TRUE(shell.Start());
    shell.Dlg().show();
    ASSERT_TRUE(ShowModel(shell, c.model));
    ConfigDlg& tab = shell.Dlg().Config();
    CConfigObjProcess* unit = FindItem(tab, QString::fromLatin1(c.key));
    ASSERT_NE(unit, nullptr);
    std::vector<ParamPair> params = {{QStringLiteral("TemUpper"), QStringLiteral("99")},
                                     {QString::fromLatin1(c.key), QString::fromUtf8(c.unit)}};
    if (c.namesSensor) {
        CConfigObjProcess* sensor = FindItem(tab, QStringLiteral("Graduation"));
        ASSERT_TRUE(sensor && sensor->m_pCombo->count() > 0);
        int at = 0;
        if (c.sensorUnit)
            while (at < sensor->m_pCombo->count() && !sensor->m_pCombo->itemText(at).contains(QString::fromUtf8(c.sensorUnit)))
                ++at;
        ASSERT_LT(at, sensor->m_pCombo->count());
        params.push_back({QStringLiteral("Graduation"), sensor->m_pCombo->itemText(at)});
    }
    std::vector<QString> before;
    for (CConfigObjProcess* item : AllItems(tab))
        before.push_back(item->m_Value);
    OpenFile(shell, shell.installation.Path(QStringLiteral("unfit.xml")), params);
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(9390).arg(QString::fromUtf8(c.unit), unit->m_Caption.trimmed()));
    const std::vector<CConfigObjProcess*> after = AllItems(tab);
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i]->m_Value, before[i]) << after[i]->m_Key.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sample, UnfitUnits,
                         ::testing::Values(UnfitUnit{"Wend-R ", "pvUnit", "mV", false},
                                           UnfitUnit{"Wend-A ", "pvUnit", "℃", false},
                                           UnfitUnit{"Cavel-2", "Unit", "mV", false},
                                           UnfitUnit{"Nimbo-R", "pvUnit", "mV", true},
                                           UnfitUnit{"Nimbo-R", "pvUnit", "mΩ", true, "Ω"},
                                           UnfitUnit{"Nimbo-R", "pvUnit", "ω", true, "Ω"},
                                           UnfitUnit{"Nimbo-R", "pvUnit", "KΩ", true, "Ω"},
                                           UnfitUnit{"Wend-M ", "pvUnit", "MV", false},
                                           UnfitUnit{"Brennik-R", "pvUnit", "k", false},
                                           UnfitUnit{"Dorsalo-R", "pvUnit", "r", false}),
                         [](const ::testing::TestParamInfo<UnfitUnit>& info) {
                             std::string name = QString::fromLatin1(info.param.model).trimmed().toStdString();
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name + "_" + std::to_string(info.index);
                         });

// A file text that differs from an entry in letter case takes the entry's spelling: in the
// combo, in the tree and in the Ostra sensor slot.
TEST(ListEntryFromAFile, TakesTheEntrysOwnSpelling)
{
    ShellFixture shell(QStringLiteral("Factory"));
    ASSERT_TRUE(shell.Start());
    shell.Dlg().show();
    ASSERT_TRUE(ShowModel(shell, "Ostra-R "));
    ConfigDlg& tab = shell.Dlg().Config();
    CConfigObjProcess* sensor = FindItem(tab, QStringLiteral("Graduation"));
    ASSERT_TRUE(sensor && sensor->m_pCombo->count() > 1);
    const QString entry = sensor->m_pCombo->itemText(1);
    ASSERT_NE(entry.toUpper(), entry);
    OstraSensor() = GraduationEntry{};
    OpenFile(shell, shell.installation.Path(QStringLiteral("upper.xml")),
             {{QStringLiteral("DevType"), QStringLiteral("RTD")}, {QStringLiteral("Graduation"), entry.toUpper()}});
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(sensor->m_Value, entry);
    EXPECT_EQ(sensor->m_pCombo->currentText(), entry);
    EXPECT_EQ(sensor->m_TreeItem->text(0), TreeLineText(sensor->m_Caption, entry));
    EXPECT_EQ(OstraSensor().strDisplay, entry);
}

// A unit in its own letter case is taken (runs of spaces aside), beside a sensor named in
// another case, which still names its entry.
TEST(ListEntryFromAFile, AUnitInItsOwnCaseIsTakenBesideASensorInAnotherCase)
{
    ShellFixture shell(QStringLiteral("Factory"));
    ASSERT_TRUE(shell.Start());
    shell.Dlg().show();
    ASSERT_TRUE(ShowModel(shell, "Nimbo-R"));
    ConfigDlg& tab = shell.Dlg().Config();
    CConfigObjProcess* sensor = FindItem(tab, QStringLiteral("Graduation"));
    CConfigObjProcess* unit = FindItem(tab, QStringLiteral("pvUnit"));
    ASSERT_TRUE(sensor && unit);
    int at = 0;
    while (at < sensor->m_pCombo->count() && !sensor->m_pCombo->itemText(at).contains(QString::fromUtf8("Ω")))
        ++at;
    ASSERT_LT(at, sensor->m_pCombo->count());
    const QString entry = sensor->m_pCombo->itemText(at);
    for (const char* text : {"kΩ", " MΩ ", "Ω"}) {
        SCOPED_TRACE(text);
        const QString spelled = QString::fromUtf8(text).trimmed();
        OpenFile(shell, shell.installation.Path(QStringLiteral("unit.xml")),
                 {{QStringLiteral("Graduation"), entry.toLower()}, {QStringLiteral("pvUnit"), QString::fromUtf8(text)}});
        EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
        EXPECT_EQ(sensor->m_Value, entry);
        EXPECT_EQ(unit->m_Value, spelled);
        EXPECT_EQ(unit->m_pCombo->currentText(), spelled);
    }
}

// A sensor name with two spaces in a row in the installation: Save refuses it, naming the
// item, and a file that holds it as the XML reader gives it back opens to the entry.
TEST(ListEntryFromAFile, ASensorNameWithTwoSpacesIsRefusedAtSaveAndFoundAtOpen)
{
    ShellFixture shell(QStringLiteral("Factory"));
    const QString graduations = QStringLiteral("ConfigFile/ConfigXML/GraduationXml.xml");
    QByteArray xml = ReadFileBytes(shell.installation.Path(graduations));
    xml.replace("strDisplay=\"Pt100(-200@To@850@degree@)\"", "strDisplay=\"Pt100  (-200@To@850@degree@)\"");
    ASSERT_TRUE(shell.installation.WriteFile(graduations, xml));
    ASSERT_TRUE(shell.Start());
    shell.Dlg().show();
    ASSERT_TRUE(ShowModel(shell, "Ostra-R "));
    ConfigDlg& tab = shell.Dlg().Config();
    CConfigObjProcess* sensor = FindItem(tab, QStringLiteral("Graduation"));
    ASSERT_NE(sensor, nullptr);
    const QString spaced = QString::fromUtf8("Pt100  (-200～850℃)");
    const int index = sensor->m_pCombo->findText(spaced, Qt::MatchExactly);
    ASSERT_GE(index, 0);
    Choose(*sensor, index);

    const QString path = shell.installation.Path(QStringLiteral("spaced.xml"));
    const FileDialogHandler previous = SetFileDialogHandler([&path](QWidget*, const FileDialogRequest&) { return path; });
    shell.boxes.Clear();
    QTest::mouseClick(tab.SaveButton(), Qt::LeftButton);
    SetFileDialogHandler(previous);
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(9588).arg(sensor->m_Caption.trimmed(), spaced));

    Choose(*sensor, index == 0 ? 1 : 0);
    OpenFile(shell, path, {{QStringLiteral("DevType"), QStringLiteral("RTD")},
                           {QStringLiteral("Graduation"), QString::fromUtf8("Pt100 (-200～850℃)")}});
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(sensor->m_Value, spaced);
    EXPECT_EQ(sensor->m_pCombo->currentIndex(), index);
    EXPECT_EQ(OstraSensor().strDisplay, spaced);
}

}  // namespace shownvalues

// ---- Damping in tenths ----

// The register output pages keep the damping as a float and show it in tenths ("1.0"): the
// point is typed as any other digit, so "0.5" typed over the shown value is stored as 0.5 s,
// never as 5; a value past 10 is refused whatever its tenths.
TEST(TypedDamping, TenthsAreStoredAsTyped)
{
    ShellFixture shell(QStringLiteral("User"));
    devsim::BrennikDevice device(shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(SelectModelByName(shell, QStringLiteral("Brennik-R ")));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ConfigDlg& tab = shell.Dlg().Config();
    tab.OnBnClickedUpload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    CConfigObjProcess* damp = tab.FindParameter(QStringLiteral("Damp"));
    ASSERT_TRUE(damp && damp->m_pEdit);
    struct Row
    {
        const char* typed;
        float stored;  // 0: refused
    };
    for (const Row& row : {Row{"0.5", 0.5f}, Row{"2.5", 2.5f}, Row{"10.5", 0}}) {
        SCOPED_TRACE(row.typed);
        device.Memory().SetFloat(devsim::brennik::Damp, 1.0f);
        shell.boxes.Clear();
        tab.OnBnClickedUpload();
        ASSERT_EQ(damp->m_pEdit->text(), "1.0");
        RetypeLine(damp->m_pEdit, QString::fromLatin1(row.typed));
        EXPECT_EQ(damp->m_pEdit->text(), QString::fromLatin1(row.typed));
        tab.OnBnClickedDownload();
        if (row.stored != 0) {
            EXPECT_TRUE(tab.StatusLine()->text().startsWith(LoadLangString(3106))) << shell.boxes.Last().text.toStdString();
            EXPECT_EQ(device.Memory().Float(devsim::brennik::Damp), row.stored);
        } else {
            ASSERT_EQ(shell.boxes.Count(), 1u);
            EXPECT_EQ(shell.boxes.Last().text, LoadLangString(3402) + QStringLiteral("0~10"));
            EXPECT_EQ(device.Memory().Float(devsim::brennik::Damp), 1.0f);
        }
    }
}
