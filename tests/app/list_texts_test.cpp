// A text outside its list never reaches a device: on every list-only combo of every page of
// every model, a text that is not one of its entries fails validation (3187) before the first
// byte of the download, however it got into the field (pasted, cut, deleted). And a parameter
// file saved in one language gives every list the same entry when opened in the other.
#include "ShellFixture.h"

#include "PageTour.h"
#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "config/ParamFileRecord.h"
#include "devsim/HeskDevice.h"
#include "framework/LangString.h"
#include "lines/common/ComboItems.h"
#include "lines/common/RegisterItems.h"
#include "lines/hesk/ConfigHeskDlgs.h"
#include "platform/Files.h"
#include "support/PseudoTerminal.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace listtexts {

// The lines of the sample catalogue with lists on their configuration pages (Rundel's have
// none): each series name starts with its line's name.
const char* const kListTextLines[] = {
    "Ostra", "Hesk",   "Lumbo",  "Brennik",    "Dorsalo",     "Nimbo",        "Cavel",
    "Wend",  "Yelvan", "Sorrel", "Jask-Pruvo", "Jask-Zindel", "Nabbit-Pelko",
};

int ConfigTabIndex(CTessarinDlg& dlg)
{
    for (std::size_t i = 0; i < g_FrameInfo.tabs.size(); ++i)
        if (g_FrameInfo.tabs[i].page == &dlg.Config())
            return int(i);
    return -1;
}

// Language and line.
using ListTextParam = std::tuple<std::string, std::string>;

class EveryListOnlyCombo : public ::testing::TestWithParam<ListTextParam>
{
};

TEST_P(EveryListOnlyCombo, RefusesATextOutsideItsListBeforeAnyByte)
{
    const auto& [language, line] = GetParam();
    ShellFixture shell(QStringLiteral("Factory"));
    shell.UseLanguage(language);
    PseudoTerminal device;
    ASSERT_TRUE(shell.StartOnBareLine(device));
    CTessarinDlg& dlg = shell.Dlg();

    int combos = 0;
    const QString prefix = QString::fromStdString(line) + QLatin1Char(' ');
    for (std::size_t s = 0; s < g_SeriesList.size(); ++s) {
        const SeriesRecord& series = g_SeriesList[s];
        if (!series.SeriesName.startsWith(prefix))
            continue;
        for (std::size_t m = 0; m < series.models.size(); ++m) {
            if (series.models[m].versions.empty())
                continue;
            pagetour::BuildModelPages(dlg, int(s), int(m));
            dlg.SelectTab(ConfigTabIndex(dlg));
            ConfigDlg& tab = dlg.Config();
            const std::string model = series.models[m].modelNameEng.toStdString();
            for (CMyDlgVP* page : tab.ShownPages()) {
                // A page the device holds nothing of sends nothing and checks nothing.
                if (!page->OffDeviceNote().isEmpty())
                    continue;
                for (CConfigObjProcess* item : page->m_Group.m_Items) {
                    auto* combo = dynamic_cast<CObjComboProcess*>(item);
                    if (!combo || !combo->IsListOnly() || !combo->m_pCombo->isEditable())
                        continue;
                    ++combos;
                    tab.SelectOnly(item);
                    tab.ShowOnlyPage(page);
                    combo->m_pCombo->setEditText(QStringLiteral("xyz"));
                    // The download stops in validation (another page's own checks of its
                    // shown values may come first), before any byte.
                    shell.boxes.Clear();
                    QTest::mouseClick(tab.DownloadButton(), Qt::LeftButton);
                    const std::string where = model + ", " + item->m_Key.toStdString();
                    EXPECT_GT(shell.boxes.Count(), 0u) << where;
                    EXPECT_NE(tab.StatusLine()->text(), LoadLangString(3106)) << where;
                    EXPECT_TRUE(device.ReadSome(0).isEmpty()) << where;
                    device.Drain();
                    // On its own page the combo's text is what is refused, first.
                    shell.boxes.Clear();
                    EXPECT_FALSE(page->ValidateAll()) << where;
                    ASSERT_GT(shell.boxes.Count(), 0u) << where;
                    EXPECT_EQ(shell.boxes.Boxes().front().text, LoadLangString(3187)) << where;
                }
            }
        }
    }
    EXPECT_GT(combos, 0) << "no list-only combo on the line " << line;
    g_DeviceComm.ClosePort();
}

INSTANTIATE_TEST_SUITE_P(Sample, EveryListOnlyCombo,
                         ::testing::Combine(::testing::Values(std::string("Chinese"),
                                                              std::string("English")),
                                            ::testing::ValuesIn(std::vector<std::string>(
                                                std::begin(kListTextLines),
                                                std::end(kListTextLines)))),
                         LanguageLineName);

// The Hesk pages with the real window, the device uploaded, the user at the keyboard.
class HeskListTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell.UseLanguage("English");
        ASSERT_TRUE(shell.Start());
        ASSERT_TRUE(shell.SelectModelByFeature(QStringLiteral("Feature_Hesk")));
        ASSERT_TRUE(shell.SelectPort(kCom));
        shell.Dlg().ModelSelect().OnBnClickedStart();
        ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
        shell.Dlg().show();
        tab().OnBnClickedUpload();
        ASSERT_EQ(tab().StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
        device.ResetLog();
    }
    ConfigDlg& tab() { return shell.Dlg().Config(); }

    // Clicks the Download button; the download must be refused with 3187 before any write.
    void DownloadIsRefused(const QString& shown)
    {
        QTest::mouseClick(tab().DownloadButton(), Qt::LeftButton);
        EXPECT_EQ(shell.boxes.Last().text, LoadLangString(3187)) << shown.toStdString();
        EXPECT_NE(tab().StatusLine()->text(), LoadLangString(3106));
        EXPECT_TRUE(device.Writes().empty());
    }

    ShellFixture shell{QStringLiteral("User")};
    devsim::HeskDevice device{shell.installation.PortsFolder(), kCom};
};

TEST_F(HeskListTexts, PastedTextIsRefusedBeforeTheFirstWrite)
{
    auto* output = FindShownPage<ConfigHeskOutputDlg>(tab());
    ASSERT_NE(output, nullptr);
    tab().ShowOnlyPage(output);
    QComboBox* combo = output->m_OutputType.m_pCombo;
    combo->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("xyz"));
    QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(combo, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(combo->currentText(), QStringLiteral("xyz"));
    DownloadIsRefused(combo->currentText());
}

TEST_F(HeskListTexts, TextShortenedByDeleteIsRefused)
{
    auto* input = FindShownPage<ConfigHeskInputInfoDlg>(tab());
    ASSERT_NE(input, nullptr);
    tab().ShowOnlyPage(input);
    QComboBox* combo = input->m_InputType.m_pCombo;
    ASSERT_EQ(combo->currentText(), QStringLiteral("Current"));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    QTest::keyClick(combo, Qt::Key_Delete);
    ASSERT_EQ(combo->currentText(), QStringLiteral("urrent"));
    DownloadIsRefused(combo->currentText());

    // Typing stays swallowed.
    QTest::keyClicks(combo, QStringLiteral("C"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("urrent"));
}

// A list's entry by its place on its page, in page order.
struct ChosenEntry
{
    std::size_t page;
    std::size_t item;
    int index;
    QString text;
};

std::vector<ChosenEntry> ChosenEntries(ConfigDlg& tab)
{
    std::vector<ChosenEntry> chosen;
    const std::vector<CMyDlgVP*> pages = tab.ShownPages();
    for (std::size_t p = 0; p < pages.size(); ++p)
        for (std::size_t i = 0; i < pages[p]->m_Group.m_Items.size(); ++i)
            if (QComboBox* combo = pages[p]->m_Group.m_Items[i]->m_pCombo)
                chosen.push_back({p, i, combo->currentIndex(), combo->currentText()});
    return chosen;
}

class ListFilesAcrossLanguages : public ::testing::TestWithParam<ListTextParam>
{
};

TEST_P(ListFilesAcrossLanguages, EveryListValueComesBackAsTheSameEntry)
{
    const auto& [language, line] = GetParam();
    ShellFixture shell(QStringLiteral("Factory"));
    shell.UseLanguage(language);
    const QString path = shell.installation.Path(QStringLiteral("lists.xml"));
    const FileDialogHandler previous =
        SetFileDialogHandler([&path](QWidget*, const FileDialogRequest&) { return path; });
    ASSERT_TRUE(shell.Start());
    CTessarinDlg& dlg = shell.Dlg();
    dlg.show();

    int lists = 0;
    const QString prefix = QString::fromStdString(line) + QLatin1Char(' ');
    for (std::size_t s = 0; s < g_SeriesList.size(); ++s) {
        const SeriesRecord& series = g_SeriesList[s];
        if (!series.SeriesName.startsWith(prefix))
            continue;
        for (std::size_t m = 0; m < series.models.size(); ++m) {
            if (series.models[m].versions.empty())
                continue;
            const std::string model = series.models[m].modelNameEng.toStdString();
            pagetour::BuildModelPages(dlg, int(s), int(m));
            dlg.SelectTab(ConfigTabIndex(dlg));
            // Each list's last entry, chosen as the user does, in page order (a choice may
            // change a later list).
            for (CMyDlgVP* page : dlg.Config().ShownPages()) {
                for (CConfigObjProcess* item : page->m_Group.m_Items) {
                    QComboBox* combo = item->m_pCombo;
                    if (!combo || combo->count() == 0)
                        continue;
                    combo->setCurrentIndex(combo->count() - 1);
                    emit combo->activated(combo->count() - 1);
                }
            }
            const std::vector<ChosenEntry> saved = ChosenEntries(dlg.Config());
            // The file as Save writes it: every item's value, the lists' as they show (the
            // Save button would first check the pages' empty edits).
            ParamFileRecord record;
            record.modelName = g_Selection.modelName;
            for (CMyDlgVP* page : dlg.Config().ShownPages()) {
                for (CConfigObjProcess* item : page->m_Group.m_Items) {
                    if (item->m_pCombo)
                        item->FetchValue();
                    record.params.push_back({item->m_Key, item->m_Value});
                }
            }
            ASSERT_TRUE(CConfigXml::SaveParamFile(path, record)) << model;

            dlg.ModelSelect().OnBnClickedLanguage();
            pagetour::BuildModelPages(dlg, int(s), int(m));
            dlg.SelectTab(ConfigTabIndex(dlg));
            shell.boxes.Clear();
            dlg.Config().OnBnClickedOpen();
            EXPECT_EQ(shell.boxes.Count(), 0u) << model << ": " << shell.boxes.Last().text.toStdString();
            const std::vector<ChosenEntry> opened = ChosenEntries(dlg.Config());
            ASSERT_EQ(opened.size(), saved.size()) << model;
            for (std::size_t k = 0; k < saved.size(); ++k) {
                if (saved[k].index < 0)
                    continue;
                ++lists;
                const CConfigObjProcess* item =
                    dlg.Config().ShownPages()[opened[k].page]->m_Group.m_Items[opened[k].item];
                EXPECT_EQ(opened[k].index, saved[k].index)
                    << model << ", " << item->m_Key.toStdString() << ": saved \""
                    << saved[k].text.toStdString() << "\", opened \"" << opened[k].text.toStdString()
                    << "\"";
            }
            dlg.ModelSelect().OnBnClickedLanguage();
        }
    }
    SetFileDialogHandler(previous);
    EXPECT_GT(lists, 0) << "no list on the line " << line;
}

INSTANTIATE_TEST_SUITE_P(Sample, ListFilesAcrossLanguages,
                         ::testing::Combine(::testing::Values(std::string("Chinese"),
                                                              std::string("English")),
                                            ::testing::ValuesIn(std::vector<std::string>(
                                                std::begin(kListTextLines),
                                                std::end(kListTextLines)))),
                         LanguageLineName);

}  // namespace listtexts

namespace listentries {

// Every list-only combo on every page of every model keeps the entries it offers, and offers
// exactly them: the file and download rules see the same list the user does. A unit list shows
// the part of its code table that fits the sensor and keeps the whole table, so a file's unit
// is found before the file's sensor is shown (and refused when that sensor does not offer it);
// it shows only kept entries.
class EveryListKeepsItsEntries : public ::testing::TestWithParam<std::string>
{
};

TEST_P(EveryListKeepsItsEntries, EntriesEqualWhatTheComboShows)
{
    ShellFixture shell(QStringLiteral("Factory"));
    shell.UseLanguage(GetParam());
    ASSERT_TRUE(shell.Start());
    CTessarinDlg& dlg = shell.Dlg();
    int combos = 0;
    for (std::size_t s = 0; s < g_SeriesList.size(); ++s) {
        for (std::size_t m = 0; m < g_SeriesList[s].models.size(); ++m) {
            if (g_SeriesList[s].models[m].versions.empty())
                continue;
            pagetour::BuildModelPages(dlg, int(s), int(m));
            const std::string model = g_SeriesList[s].models[m].modelNameEng.toStdString();
            for (CMyDlgVP* page : dlg.Config().ShownPages()) {
                for (CConfigObjProcess* item : page->m_Group.m_Items) {
                    auto* combo = dynamic_cast<CObjComboProcess*>(item);
                    if (!combo || !combo->IsListOnly())
                        continue;
                    ++combos;
                    const std::string where = model + ", " + item->m_Key.toStdString();
                    QStringList kept, other;
                    EXPECT_TRUE(combo->LanguageLists(&kept, &other)) << where;
                    const QStringList shown = ComboEntries(*item);
                    if (dynamic_cast<CPvUnitItem*>(item) || dynamic_cast<CCodeComboItem*>(item)) {
                        for (const QString& text : shown)
                            EXPECT_TRUE(kept.contains(text)) << where << ": " << text.toStdString();
                    } else {
                        EXPECT_EQ(kept, shown) << where;
                    }
                }
            }
        }
    }
    EXPECT_GT(combos, 0);
}

INSTANTIATE_TEST_SUITE_P(Sample, EveryListKeepsItsEntries,
                         ::testing::Values(std::string("Chinese"), std::string("English")));

// The lines whose sensor or input-type lists come from the catalogue.
const char* const kCatalogueListLines[] = {"Brennik", "Dorsalo", "Nimbo", "Wend", "Jask-Zindel"};

// A parameter file with a text in neither list for one combo, every other value valid and
// different from the shown one: opened through the tab, nothing is applied and 9390 names it.
class CatalogueListFiles : public ::testing::TestWithParam<std::string>
{
};

TEST_P(CatalogueListFiles, TextInNeitherListAppliesNothing)
{
    ShellFixture shell(QStringLiteral("Factory"));
    const QString path = shell.installation.Path(QStringLiteral("outside.xml"));
    const FileDialogHandler previous =
        SetFileDialogHandler([&path](QWidget*, const FileDialogRequest&) { return path; });
    ASSERT_TRUE(shell.Start());
    CTessarinDlg& dlg = shell.Dlg();
    dlg.show();
    const QString outside = QStringLiteral("xyz");
    int refused = 0;
    const QString prefix = QString::fromStdString(GetParam()) + QLatin1Char(' ');
    for (std::size_t s = 0; s < g_SeriesList.size(); ++s) {
        if (!g_SeriesList[s].SeriesName.startsWith(prefix))
            continue;
        for (std::size_t m = 0; m < g_SeriesList[s].models.size(); ++m) {
            if (g_SeriesList[s].models[m].versions.empty())
                continue;
            pagetour::BuildModelPages(dlg, int(s), int(m));
            dlg.SelectTab(listtexts::ConfigTabIndex(dlg));
            ConfigDlg& tab = dlg.Config();
            const std::string model = g_SeriesList[s].models[m].modelNameEng.toStdString();
            std::vector<CConfigObjProcess*> items;
            for (CMyDlgVP* page : tab.ShownPages())
                for (CConfigObjProcess* item : page->m_Group.m_Items)
                    items.push_back(item);
            for (CConfigObjProcess* target : items) {
                auto* combo = dynamic_cast<CObjComboProcess*>(target);
                if (!combo || !combo->IsListOnly())
                    continue;
                ParamFileRecord record;
                record.modelName = g_Selection.modelName;
                std::vector<QString> before;
                // Every other list takes an entry the page offers for the file's values so far
                // (a unit list follows the file's sensor).
                const FileValueOf fileValue = [&record](const QString& key) -> const QString* {
                    for (auto it = record.params.rbegin(); it != record.params.rend(); ++it)
                        if (it->key == key)
                            return &it->value;
                    return nullptr;
                };
                for (CConfigObjProcess* item : items) {
                    before.push_back(item->m_Value);
                    QStringList entries = ComboEntries(*item);
                    if (auto* list = dynamic_cast<CObjComboProcess*>(item); list && !list->OfferedTexts(fileValue).isEmpty())
                        entries = list->OfferedTexts(fileValue);
                    const QString value = item == target ? outside
                                          : item->m_pCombo ? (entries.isEmpty() ? QString() : entries.back())
                                                           : QStringLiteral("7");
                    record.params.push_back({item->m_Key, value});
                }
                ASSERT_TRUE(CConfigXml::SaveParamFile(path, record));
                shell.boxes.Clear();
                QTest::mouseClick(tab.OpenButton(), Qt::LeftButton);
                const std::string where = model + ", " + target->m_Key.toStdString();
                ASSERT_EQ(shell.boxes.Count(), 1u) << where;
                EXPECT_EQ(shell.boxes.Last().text, LoadLangString(9390).arg(outside, target->m_Caption.trimmed()))
                    << where;
                for (std::size_t i = 0; i < items.size(); ++i)
                    EXPECT_EQ(items[i]->m_Value, before[i]) << where << ": " << items[i]->m_Key.toStdString();
                ++refused;
            }
        }
    }
    SetFileDialogHandler(previous);
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Sample, CatalogueListFiles,
                         ::testing::ValuesIn(std::vector<std::string>(std::begin(kCatalogueListLines),
                                                                      std::end(kCatalogueListLines))),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A value of a megabyte in a parameter file, opened with the tab's open button: the refusal
// quotes one short line of it.
TEST(LongFileValue, RefusalQuotesOneShortLine)
{
    ShellFixture shell(QStringLiteral("Factory"));
    const QString path = shell.installation.Path(QStringLiteral("long.xml"));
    const FileDialogHandler previous =
        SetFileDialogHandler([&path](QWidget*, const FileDialogRequest&) { return path; });
    ASSERT_TRUE(shell.Start());
    CTessarinDlg& dlg = shell.Dlg();
    dlg.show();
    ASSERT_TRUE(SelectModelByName(shell, QStringLiteral("Brennik")));
    pagetour::BuildModelPages(dlg, g_Selection.seriesIndex, g_Selection.modelIndex);
    dlg.SelectTab(listtexts::ConfigTabIndex(dlg));
    ConfigDlg& tab = dlg.Config();
    CConfigObjProcess* graduation = nullptr;
    for (CMyDlgVP* page : tab.ShownPages())
        if (CConfigObjProcess* item = page->m_Group.Find(QStringLiteral("Graduation")))
            graduation = item;
    ASSERT_NE(graduation, nullptr);
    ParamFileRecord record;
    record.modelName = g_Selection.modelName;
    record.params.push_back({QStringLiteral("Graduation"), QString(1000 * 1000, QLatin1Char('x'))});
    ASSERT_TRUE(CConfigXml::SaveParamFile(path, record));

    ASSERT_EQ(tab.OpenButton()->text(), QString::fromUtf8("打开参数"));
    QTest::mouseClick(tab.OpenButton(), Qt::LeftButton);
    SetFileDialogHandler(previous);
    ASSERT_EQ(shell.boxes.Count(), 1u);
    const QString quoted = QString(80, QLatin1Char('x')) + QChar(0x2026);
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(9390).arg(quoted, graduation->m_Caption.trimmed()));
}

}  // namespace listentries
