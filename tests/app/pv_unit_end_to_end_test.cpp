// The device's PV unit on the real main window in every release and both languages: with the
// unit byte at ℉, the configuration tab's input page after an upload and the monitoring tab after
// its first poll label each value with the unit it is in. Cold junctions keep ℃ unless the page
// converts them; Cavel's offsets keep ℃.
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "devsim/BrennikDevice.h"
#include "devsim/CavelDevice.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/WendDevice.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "lines/brennik/CfgBrennikInputInfoDlg.h"
#include "lines/brennik/MonitorBrennikDlg.h"
#include "lines/cavel/ConfigCavelInputDlg.h"
#include "lines/cavel/MonitorCavelDlg.h"
#include "lines/common/MonitorPage.h"
#include "lines/dorsalo/CfgDorsaloInputInfoDlg.h"
#include "lines/dorsalo/MonitorDorsaloDlg.h"
#include "lines/wend/ConfigWendInputInfoDlg.h"
#include "lines/wend/MonitorWendDlg.h"
#include "platform/Sleep.h"
#include "tabs/MonitorDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <tuple>

namespace pv_unit_e2e {

const QString kF = QString(QChar(0x2109));
const QString kC = QString(QChar(0x2103));
constexpr std::uint8_t kFahrenheit = 33;
constexpr std::uint8_t kKelvin = 35;

QString Shown(const CConfigObjProcess& item)
{
    if (item.m_pEdit)
        return item.m_pEdit->text();
    return item.m_pCombo ? item.m_pCombo->currentText() : QString();
}

QString Unit(const CSetObjProcess& point)
{
    const auto* label = qobject_cast<const QLabel*>(point.m_pUnit);
    return label ? label->text() : QString();
}

// A value's label and its row in the page tree both name the unit.
void ExpectLabelled(const CConfigObjProcess& item, const QString& unit)
{
    EXPECT_EQ(item.UnitText(), unit) << item.m_Key.toStdString();
    if (item.m_TreeItem) {
        EXPECT_TRUE(item.m_TreeItem->text(0).endsWith(unit)) << item.m_TreeItem->text(0).toStdString();
    }
}

// The page of this class the window shows; one it does not show fails the row by the exception.
template <class Page>
Page& ShownPage(ConfigDlg& tab)
{
    Page* page = FindShownPage<Page>(tab);
    if (!page)
        throw std::runtime_error("the page is not shown");
    return *page;
}

template <class Page>
Page& As(QWidget* page)
{
    auto* shown = dynamic_cast<Page*>(page);
    if (!shown)
        throw std::runtime_error("another monitoring page is shown");
    return *shown;
}

// One line: its unit bytes and values set on the simulated device, the input page's labels after
// the upload, the value that shows once the monitoring page has polled, and its labels then.
struct UnitLine
{
    const char* name;
    const char* model;
    void (*run)(const UnitLine& line, const char* release, const char* language);
    std::function<void(devsim::RegisterMemory&)> setup;
    std::function<void(ConfigDlg&)> config;
    std::function<const CConfigObjProcess&(QWidget*)> polled;
    const char* polledText;
    std::function<void(QWidget*)> monitor;
};

template <class Device>
void Run(const UnitLine& line, const char* release, const char* language)
{
    struct Pauses
    {
        Pauses() { SetSleepScale(0.05); }
        ~Pauses() { SetSleepScale(1); }
    } shortened;
    ShellFixture shell(QString::fromLatin1(release));
    shell.UseLanguage(language);
    Device device(shell.installation.PortsFolder(), kCom);
    line.setup(device.Memory());
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(SelectModelByName(shell, QString::fromUtf8(line.model)));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.ClickStartButton();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    ASSERT_EQ(LanguageIsEnglish(), std::string(language) == "English");

    ConfigDlg& config = shell.Dlg().Config();
    ASSERT_TRUE(shell.ClickTabOf(&config));
    config.UploadButton()->click();
    ASSERT_EQ(config.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    {
        SCOPED_TRACE("configuration");
        line.config(config);
    }

    MonitorDlg& monitor = shell.Dlg().Monitor();
    ASSERT_TRUE(shell.ClickTabOf(&monitor));
    auto* page = dynamic_cast<CMonitorPage*>(monitor.CurrentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->SelectAllButton(), nullptr);
    page->SelectAllButton()->click();
    const CConfigObjProcess& polled = line.polled(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(polled) == QString::fromUtf8(line.polledText); }, 30000))
        << Shown(polled).toStdString();
    SCOPED_TRACE("monitoring");
    line.monitor(page);
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
}

// Brennik and Dorsalo (thermocouple models, which show a cold junction): the input page's offset
// and range, the monitor's process value and range points in the PV unit; the cold junction in ℃.
template <class InputPage>
void RangeAndOffsetInTheUnit(ConfigDlg& tab)
{
    auto& page = ShownPage<InputPage>(tab);
    EXPECT_EQ(Shown(page.m_PvUnit), kF);
    for (const CConfigObjProcess* item : {static_cast<const CConfigObjProcess*>(&page.m_TemOffset),
                                          static_cast<const CConfigObjProcess*>(&page.m_TemUpper),
                                          static_cast<const CConfigObjProcess*>(&page.m_TemLower)})
        ExpectLabelled(*item, kF);
}

template <class MonitorPage>
void ProcessValueAndRangeInTheUnit(QWidget* shown)
{
    auto& page = As<MonitorPage>(shown);
    EXPECT_EQ(page.m_PV.UnitText(), kF);
    EXPECT_EQ(Unit(page.m_CaliTemUpper), kF);
    EXPECT_EQ(Unit(page.m_CaliTemLower), kF);
    EXPECT_EQ(page.m_CJC.UnitText(), kC);
}

const UnitLine kLines[] = {
    {"Brennik", "Brennik-T ", &Run<devsim::BrennikDevice>,
     [](devsim::RegisterMemory& m) {
         m.SetU8(devsim::brennik::PvUnit, kFahrenheit);
         m.SetFloat(148, 212.0f);
     },
     &RangeAndOffsetInTheUnit<CfgBrennikInputInfoDlg>,
     [](QWidget* page) -> const CConfigObjProcess& { return As<MonitBrennikValueDlg>(page).m_PV; }, "212.000",
     &ProcessValueAndRangeInTheUnit<MonitBrennikValueDlg>},
    {"Dorsalo", "Dorsalo-T ", &Run<devsim::DorsaloDevice>,
     [](devsim::RegisterMemory& m) {
         m.SetU8(devsim::dorsalo::PvUnit, kFahrenheit);
         m.SetFloat(260, 212.0f);
     },
     &RangeAndOffsetInTheUnit<CfgDorsaloInputInfoDlg>,
     [](QWidget* page) -> const CConfigObjProcess& { return As<MonitDorsaloValueDlg>(page).m_PV; }, "212.000",
     &ProcessValueAndRangeInTheUnit<MonitDorsaloValueDlg>},
    // Both process values in the one unit; the offsets and cold junctions in ℃.
    {"Cavel", "Cavel-2 ", &Run<devsim::CavelDevice>,
     [](devsim::RegisterMemory& m) {
         m.SetU8(devsim::cavel::PvUnit, kFahrenheit);
         m.SetFloat(116, 212.0f);
         m.SetFloat(168, 212.0f);
     },
     [](ConfigDlg& tab) {
         auto& page = ShownPage<ConfigCavelInputDlg>(tab);
         EXPECT_EQ(Shown(page.m_PvUnit), kF);
         ExpectLabelled(page.m_TemOffsetCH1, kC);
         ExpectLabelled(page.m_TemOffsetCH2, kC);
     },
     [](QWidget* page) -> const CConfigObjProcess& { return As<MonitCavelValueDlg>(page).m_PVCH2; }, "212.000",
     [](QWidget* shown) {
         auto& page = As<MonitCavelValueDlg>(shown);
         EXPECT_EQ(page.m_PVCH1.UnitText(), kF);
         EXPECT_EQ(page.m_PVCH2.UnitText(), kF);
         EXPECT_EQ(page.m_CJCCH1.UnitText(), kC);
         EXPECT_EQ(page.m_CJCCH2.UnitText(), kC);
     }},
    // Channel 1 in ℉ with a thermocouple, its cold junction converted; channel 2 in K by its own
    // byte, its cold junction as the device holds it.
    {"Wend", "Wend-U ", &Run<devsim::WendDevice>,
     [](devsim::RegisterMemory& m) {
         m.SetU8(devsim::wend::PvUnit1, kFahrenheit);
         m.SetU8(devsim::wend::PvUnit2, kKelvin);
         m.SetU8(devsim::wend::SensorLow1, 1);
         m.SetFloat(636, 0.0f);
     },
     [](ConfigDlg& tab) {
         auto& first = ShownPage<ConfigWendInputInfoDlg>(tab);
         EXPECT_EQ(Shown(first.m_PvUnit), kF);
         ExpectLabelled(first.m_TemUpper, kF);
         ExpectLabelled(first.m_TemLower, kF);
         auto& second = ShownPage<ConfigWendInputInfoDlg2>(tab);
         EXPECT_EQ(Shown(second.m_PvUnit), QStringLiteral("K"));
         ExpectLabelled(second.m_TemUpper, QStringLiteral("K"));
         ExpectLabelled(second.m_TemLower, QStringLiteral("K"));
     },
     [](QWidget* page) -> const CConfigObjProcess& { return As<MonitWendValueDlg>(page).m_CJCCH1; }, "32.000",
     [](QWidget* shown) {
         auto& page = As<MonitWendValueDlg>(shown);
         EXPECT_EQ(page.m_PVCH1.UnitText(), kF);
         EXPECT_EQ(Unit(page.m_UpperCH1), kF);
         EXPECT_EQ(Unit(page.m_LowerCH1), kF);
         EXPECT_EQ(page.m_CJCCH1.UnitText(), kF);
         EXPECT_EQ(page.m_PVCH2.UnitText(), QStringLiteral("K"));
         EXPECT_EQ(Unit(page.m_UpperCH2), QStringLiteral("K"));
         EXPECT_EQ(Unit(page.m_LowerCH2), QStringLiteral("K"));
         EXPECT_EQ(page.m_CJCCH2.UnitText(), kC);
     }},
};

const char* const kReleases[] = {"User", "Factory", "Test"};
const char* const kLanguages[] = {"English", "Chinese"};

using Param = std::tuple<int, const char*, const char*>;

}  // namespace pv_unit_e2e

class PvUnitEndToEnd : public ::testing::TestWithParam<pv_unit_e2e::Param>
{
};

TEST_P(PvUnitEndToEnd, LabelsFollowTheDevicesUnit)
{
    const auto& [index, release, language] = GetParam();
    const pv_unit_e2e::UnitLine& line = pv_unit_e2e::kLines[index];
    line.run(line, release, language);
}

INSTANTIATE_TEST_SUITE_P(LinesReleasesAndLanguages, PvUnitEndToEnd,
                         ::testing::Combine(::testing::Range(0, int(std::size(pv_unit_e2e::kLines))),
                                            ::testing::ValuesIn(pv_unit_e2e::kReleases),
                                            ::testing::ValuesIn(pv_unit_e2e::kLanguages)),
                         [](const ::testing::TestParamInfo<pv_unit_e2e::Param>& info) {
                             return std::string(pv_unit_e2e::kLines[std::get<0>(info.param)].name) + "_" +
                                    std::get<1>(info.param) + "_" + std::get<2>(info.param);
                         });
