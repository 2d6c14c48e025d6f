// An upload shows the device whole, whichever path starts it (the Upload button, a flow step, a
// remote command): a list that follows another item (the Brennik-R PV unit's list following the
// sensor) is set once the page's reads are over, so a unit the page showed before the upload is
// not offered beside the sensor read. The real main window, real UDP on 127.0.0.1 and a
// simulated Brennik.
#include "AutomationFixture.h"

#include "automation/StepCodes.h"
#include "config/ConfigGlobals.h"
#include "devsim/BrennikDevice.h"
#include "framework/LangString.h"
#include "lines/brennik/CfgBrennikInputInfoDlg.h"
#include "platform/WindowMessages.h"
#include "tabs/ConfigDlg.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>

namespace upload_follow_ups {

enum class UploadPath { Button, FlowStep, Remote };

const char* UploadPathName(UploadPath path)
{
    switch (path) {
    case UploadPath::Button: return "button";
    case UploadPath::FlowStep: return "flow step";
    case UploadPath::Remote: return "remote";
    }
    return "";
}

// The list in order, as "℃|℉|K|R".
std::string ListOf(const CConfigObjProcess& item)
{
    QStringList list;
    for (int i = 0; item.m_pCombo && i < item.m_pCombo->count(); ++i)
        list << item.m_pCombo->itemText(i);
    return list.join(QLatin1Char('|')).toStdString();
}

QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// Every box ticked, then everything read by the path; true when it says it is done.
bool UploadBy(UploadPath path, AutomationFixture& f)
{
    ConfigDlg& tab = f.Dlg().Config();
    for (CMyDlgVP* page : tab.ShownPages())
        page->SelectAll(true);
    switch (path) {
    case UploadPath::Button:
        tab.UploadButton()->click();
        return tab.StatusLine()->text() == LoadLangString(3102);
    case UploadPath::FlowStep:
        g_CurrentFlow.steps = {MakeStep("Config", "UploadToData", "AllObject")};
        f.Dlg().Assistant().m_StepResult = 0;
        SendMessage(&f.Dlg(), WM_RUN_FLOW_STEP, 0, 0);
        return f.Dlg().Assistant().m_StepResult == STEP_OK;
    case UploadPath::Remote: {
        const auto reply = f.Command(
            StepXml({{"region", "Config"}, {"actionCommand", "UploadToData"}, {"targetObject", "AllObject"}}));
        return reply && ReplyField(*reply, "statusCode").toInt() == STEP_OK;
    }
    }
    return false;
}

}  // namespace upload_follow_ups

TEST(UploadFollowUps, ThePvUnitListFollowsTheSensorAsRead)
{
    using namespace upload_follow_ups;
    const std::string temperature = "℃|℉|K|R";
    for (const UploadPath path : {UploadPath::Button, UploadPath::FlowStep, UploadPath::Remote}) {
        SCOPED_TRACE(UploadPathName(path));
        SleepShortened fast;
        AutomationFixture f(QStringLiteral("Factory"));
        devsim::BrennikDevice device(f.shell.installation.PortsFolder(), AutomationFixture::kOstraCom);
        ASSERT_TRUE(f.StartWithModel(QStringLiteral("Brennik-R")));
        f.EnableRemote();
        ConfigDlg& tab = f.Dlg().Config();
        ASSERT_TRUE(UploadBy(UploadPath::Button, f));
        auto* page = FindShownPage<CfgBrennikInputInfoDlg>(tab);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(ListOf(page->m_PvUnit), temperature);

        // The technician picks the resistance sensor: the PV unit follows it to Ω.
        QComboBox* sensors = page->m_Graduation.m_pCombo;
        const int index = sensors->findText(U("0～400Ω"));
        ASSERT_GE(index, 0);
        sensors->setCurrentIndex(index);
        emit sensors->activated(index);
        ASSERT_EQ(ListOf(page->m_PvUnit), "Ω|kΩ|MΩ");
        ASSERT_EQ(page->m_PvUnit.m_pCombo->currentText(), U("Ω"));

        // The device still holds its Pt100 in ℃: the page shows that and offers only its units.
        ASSERT_TRUE(UploadBy(path, f)) << f.shell.boxes.Last().text.toStdString();
        page = FindShownPage<CfgBrennikInputInfoDlg>(tab);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->m_Graduation.m_pCombo->currentText(), U("Pt100(-200～850℃)"));
        EXPECT_EQ(page->m_PvUnit.m_pCombo->currentText(), U("℃"));
        EXPECT_EQ(ListOf(page->m_PvUnit), temperature);
        EXPECT_EQ(page->m_TemUpper.UnitText(), U("℃"));
        EXPECT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
    }
}
