// What a failed download leaves owed is named as the item that wrote it shows it: a list by its
// entry, a pair by what it shows, a number, a float in its unit, an item of two places by the
// text both make; never by address and raw value. Through the real main window and the
// simulated devices; the page's own text after the upload is the judge.
#include "framework/DeviceChannel.h"
#include "AutomationFixture.h"

#include "app/HeldValuesQuestion.h"
#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "devsim/BrennikDevice.h"
#include "devsim/CavelDevice.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/NimboDevice.h"
#include "devsim/OstraDevice.h"
#include "devsim/WendDevice.h"
#include "framework/ConfigPageBase.h"
#include "framework/ItemNames.h"
#include "framework/LangString.h"
#include "lines/common/DeviceNumberPlaces.h"
#include "tabs/ConfigDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace held_names {

CConfigObjProcess* ItemOf(ConfigDlg& tab, const char* key)
{
    for (CMyDlgVP* page : tab.ShownPages())
        if (CConfigObjProcess* item = page->m_Group.Find(QString::fromLatin1(key)))
            return item;
    return nullptr;
}

// The text the item's control shows, with its unit.
QString Shown(CConfigObjProcess& item)
{
    return item.TextWithUnit(item.GetControlText().trimmed());
}

// Another value for the item: the next entry of a list, or the text given.
void Change(CConfigObjProcess& item, const char* text)
{
    if (item.m_pCombo) {
        item.m_pCombo->setCurrentIndex((item.m_pCombo->currentIndex() + 1) % item.m_pCombo->count());
        return;
    }
    RetypeLine(item.m_pEdit, QString::fromUtf8(text));
}

struct Row
{
    const char* release;
    const char* model;
    const char* kind;  // what kind of item it is, for the trace
    std::function<std::unique_ptr<devsim::Simulator>(const QString& ports)> make;
    const char* key;
    const char* newText;  // for an edit
    devsim::Simulator::RequestName write;  // the write taken and never answered again
    int attempts;
};

std::unique_ptr<devsim::Simulator> Ostra(const QString& ports)
{
    return std::make_unique<devsim::OstraDevice>(ports, kCom);
}
std::unique_ptr<devsim::Simulator> Wend(const QString& ports)
{
    return std::make_unique<devsim::WendDevice>(ports, kCom);
}
std::unique_ptr<devsim::Simulator> Nimbo(const QString& ports)
{
    return std::make_unique<devsim::NimboDevice>(ports, kCom);
}

const Row kRows[] = {
    {"Test", "Ostra-R ", "list of a pair", Ostra, "Graduation", "", {1, 272}, 3},
    {"Test", "Ostra-R ", "pair", Ostra, "Damp", "5", {1, 334}, 3},
    {"Test", "Ostra-R ", "number", Ostra, "TemOffset", "1.5", {1, 332}, 3},
    {"Factory", "Wend-R ", "two places", Wend, "Graduation", "", {11, devsim::wend::SensorLow1}, 5},
    {"Factory", "Wend-R ", "list", Wend, "OutputCurse", "", {11, devsim::wend::kOut1.outputCurse}, 5},
    {"Factory", "Wend-R ", "float", Wend, "OutHigh", "19.5", {31, devsim::wend::kOut1.outHigh}, 5},
    {"Test", "Wend-U ", "number", Wend, "Slave Address", "7", {21, devsim::wend::SlaveAddress}, 5},
    {"User", "Nimbo-R ", "two places", Nimbo, "Graduation", "", {11, devsim::nimbo::SensorCodeLow}, 5},
    {"User", "Nimbo-R ", "list", Nimbo, "pvUnit", "", {11, devsim::nimbo::PvUnit}, 5},
    {"User", "Nimbo-R ", "byte number", Nimbo, "RecrsFilterCoef", "7", {11, devsim::nimbo::FilterCoef}, 5},
};

struct Owing
{
    AutomationFixture f;
    std::unique_ptr<devsim::Simulator> device;
    CConfigObjProcess* item = nullptr;
    QString shown;  // what the item showed after the upload

    explicit Owing(const Row& row) : f(QString::fromLatin1(row.release)) { device = row.make(f.shell.installation.PortsFolder()); }

    // Starts, uploads, changes the item and fails the download at its write.
    void Fail(const Row& row)
    {
        ASSERT_TRUE(f.shell.Start());
        ASSERT_TRUE(SelectModelByName(f.shell, QString::fromLatin1(row.model)) && f.shell.SelectPort(kCom));
        f.shell.ClickStartButton();
        ASSERT_TRUE(g_Session.running) << f.shell.boxes.Last().text.toStdString();
        ConfigDlg& tab = f.Dlg().Config();
        ASSERT_TRUE(f.shell.ClickTabOf(&tab));
        tab.UploadButton()->click();
        ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << f.shell.boxes.Last().text.toStdString();
        item = ItemOf(tab, row.key);
        ASSERT_NE(item, nullptr);
        shown = Shown(*item);
        Change(*item, row.newText);
        ASSERT_NE(Shown(*item), shown);
        device->InjectFaultAt(row.write, devsim::Fault::ReplyLost, row.attempts);
        device->InjectFaultAt(row.write, devsim::Fault::Silence, -1);
        f.shell.boxes.Clear();
        tab.DownloadButton()->click();
        ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3104)) << f.shell.boxes.Last().text.toStdString();
        ASSERT_TRUE(DeviceHeldValues().Holds());
    }
};

// Each kind of item names what it owes by the text its control showed for it.
TEST(HeldValueNames, EveryKindOfItemNamesWhatItOwesAsItShowsIt)
{
    const SleepShortened quick;
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.release) + " " + row.model + row.key + " (" + row.kind + ")");
        Owing owing(row);
        owing.Fail(row);
        if (::testing::Test::HasFatalFailure())
            return;
        const QStringList lines = HeldLines(DeviceHeldValues());
        ASSERT_EQ(lines.size(), 1);
        const QString name = LoadLangString(owing.item->m_CaptionId).trimmed() + QLatin1Char(' ') + owing.shown;
        EXPECT_TRUE(lines[0].endsWith(name)) << lines[0].toStdString() << "\nexpected the end: " << name.toStdString();
        EXPECT_FALSE(lines[0].contains(QStringLiteral(" = "))) << lines[0].toStdString();
        // So does the failure's own box.
        EXPECT_FALSE(owing.f.shell.boxes.Last().text.contains(QStringLiteral(" = ")));
        owing.device->ClearFaults();
        DeviceHeldValues().TakeAll();
    }
}

// Shown in the other language after the failure: the model's name and a list's entry in the
// language of now.
TEST(HeldValueNames, TheModelAndAListEntryReadInTheLanguageOfNow)
{
    const SleepShortened quick;
    for (const char* release : {"Factory", "User"}) {
        SCOPED_TRACE(release);
        const Row& row = kRows[4];  // Wend's current reversal
        Owing owing{Row{release, row.model, row.kind, row.make, row.key, row.newText, row.write, row.attempts}};
        owing.Fail(row);
        if (::testing::Test::HasFatalFailure())
            return;
        const bool english = g_LocalEntry.typeOfLanguadge == QLatin1String("English");
        owing.f.Dlg().ModelSelect().OnBnClickedLanguage();
        ASSERT_NE(g_LocalEntry.typeOfLanguadge == QLatin1String("English"), english);
        const ModelRecord* model = nullptr;
        for (const SeriesRecord& series : g_SeriesList)
            for (const ModelRecord& m : series.models)
                if (m.modelNameEng.startsWith(QString::fromLatin1(row.model)))
                    model = &m;
        ASSERT_NE(model, nullptr);
        const QStringList lines = HeldLines(DeviceHeldValues());
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].contains(english ? model->modelName : model->modelNameEng)) << lines[0].toStdString();
        // The device held the first entry (0): "Passive" / "不翻转".
        const QString name = LoadLangString(owing.item->m_CaptionId).trimmed() + QLatin1Char(' ') + LoadLangString(3570);
        EXPECT_TRUE(lines[0].endsWith(name)) << lines[0].toStdString() << "\nexpected the end: " << name.toStdString();
        owing.device->ClearFaults();
        DeviceHeldValues().TakeAll();
    }
}

// The lines that store by an end command, by their device-information key, and the simulator
// of each.
const std::map<QString, std::function<std::unique_ptr<devsim::Simulator>(const QString& ports)>> kStoringLines = {
    {QStringLiteral("DevInfo_Ostra_Qarv"), Ostra},
    {QStringLiteral("DevInfo_Rundel_Qarv"),
     [](const QString& ports) { return std::make_unique<devsim::RundelDevice>(ports, kCom); }},
    {QStringLiteral("DevInfo_Brennik"), [](const QString& ports) { return std::make_unique<devsim::BrennikDevice>(ports, kCom); }},
    {QStringLiteral("DevInfo_Nimbo"), Nimbo},
    {QStringLiteral("DevInfo_Dorsalo"), [](const QString& ports) { return std::make_unique<devsim::DorsaloDevice>(ports, kCom); }},
    {QStringLiteral("DevInfo_Cavel"), [](const QString& ports) { return std::make_unique<devsim::CavelDevice>(ports, kCom); }},
    {QStringLiteral("DevInfo_Wend"), Wend},
};

class EveryItem : public ::testing::TestWithParam<const char*>
{
};

// Every item of every model of the line, as the catalogue lists them, written as a download
// writes it: each value its write records is named by a text of its own, so no item of a line
// that stores falls back to address and raw value. A new item class that gives none fails here.
TEST_P(EveryItem, NamesEveryValueItsWriteRecords)
{
    const QString line = QString::fromLatin1(GetParam());
    const SleepShortened quick;
    QStringList models;
    {
        AutomationFixture f;
        ASSERT_TRUE(f.shell.Start());
        for (const SeriesRecord& series : g_SeriesList)
            for (const ModelRecord& model : series.models)
                if (!model.versions.empty() && model.versions.front().typeDlgDevInfo == line &&
                    StoresByEndCommand(model.versions.front()))
                    models << model.modelNameEng;
    }
    ASSERT_FALSE(models.isEmpty());
    for (const QString& modelName : models) {
        SCOPED_TRACE(modelName.toStdString());
        AutomationFixture f(QStringLiteral("Test"));
        const std::unique_ptr<devsim::Simulator> device = kStoringLines.at(line)(f.shell.installation.PortsFolder());
        ASSERT_TRUE(f.shell.Start());
        ASSERT_TRUE(SelectModelByName(f.shell, modelName) && f.shell.SelectPort(kCom));
        f.shell.ClickStartButton();
        ASSERT_TRUE(g_Session.running) << f.shell.boxes.Last().text.toStdString();
        ConfigDlg& tab = f.Dlg().Config();
        ASSERT_TRUE(f.shell.ClickTabOf(&tab));
        tab.UploadButton()->click();
        int named = 0;
        for (CMyDlgVP* page : tab.ShownPages()) {
            for (CConfigObjProcess* item : page->m_Group.m_Items) {
                if (item->IsHidden() || item->m_CaptionId <= 0)
                    continue;
                std::vector<WriteBack> record;
                {
                    CHeldValues::ChangeRecord change(DeviceHeldValues());
                    {
                        const CHeldValues::ItemNaming naming(
                            DeviceHeldValues(), item->m_CaptionId,
                            [item](WriteBack* value, const std::vector<WriteBack>& r) { NameByShownText(*item, value, r); });
                        item->WriteToDevice(nullptr);
                    }
                    record = DeviceHeldValues().Unstored().record;
                }
                for (const WriteBack& value : record) {
                    EXPECT_TRUE(value.shownId > 0 || !value.shown.isEmpty())
                        << item->m_Key.toStdString() << " leaves " << value.address << " = " << value.value << " unnamed";
                    ++named;
                }
                DeviceHeldValues().TakeAll();
            }
        }
        EXPECT_GT(named, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(HeldValueNames, EveryItem,
                         ::testing::Values("DevInfo_Ostra_Qarv", "DevInfo_Rundel_Qarv", "DevInfo_Brennik", "DevInfo_Nimbo",
                                           "DevInfo_Dorsalo", "DevInfo_Cavel", "DevInfo_Wend"));

}  // namespace held_names

// A Wend's two outputs share the OutHigh caption: owed at one value, each is named with its
// page, in the language of now, and neither is dropped as a repeat of the other.
TEST(HeldValueNames, TwoOutputsOwingOneValueAreToldApartByTheirPages)
{
    const SleepShortened quick;
    const held_names::Row row{"Test", "Wend-U ", "float", held_names::Wend, "OutHigh", "19.5",
                              {31, devsim::wend::kOut1.outHigh}, 5};
    held_names::Owing o(row);
    o.Fail(row);
    ConfigDlg& tab = o.f.Dlg().Config();
    const std::vector<CMyDlgVP*> pages = tab.ShownPages();
    CMyDlgVP* first = nullptr;
    CMyDlgVP* second = nullptr;
    for (CMyDlgVP* page : pages)
        if (page->m_Group.Find(QStringLiteral("OutHigh")))
            (first ? second : first) = page;
    ASSERT_TRUE(first && second);
    UnstoredChanges debt = DeviceHeldValues().Unstored();
    ASSERT_EQ(debt.held.size(), 1u);
    EXPECT_EQ(debt.held[0].page, first->m_Group.m_NameCn);
    EXPECT_EQ(debt.held[0].pageEng, first->m_Group.m_NameEn);
    // The second output's OutHigh owed at the same value, as its page would have named it.
    WriteBack other = debt.held[0];
    other.address = int(devsim::wend::kOut2.outHigh);
    other.page = second->m_Group.m_NameCn;
    other.pageEng = second->m_Group.m_NameEn;
    debt.held.push_back(other);
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "Chinese");
        if (LanguageIsEnglish() != english)
            o.f.Dlg().ModelSelect().OnBnClickedLanguage();
        ASSERT_EQ(LanguageIsEnglish(), english);
        const QString line = DebtLine(debt);
        const QString caption = LoadLangString(o.item->m_CaptionId).trimmed();
        EXPECT_EQ(line.count(caption), 2) << line.toStdString();
        for (const CMyDlgVP* page : {first, second})
            EXPECT_TRUE(line.contains(QStringLiteral("(%1)").arg(english ? page->m_Group.m_NameEn : page->m_Group.m_NameCn)))
                << line.toStdString();
    }
    DeviceHeldValues().TakeAll();
}
