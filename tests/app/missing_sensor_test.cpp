// Range checks against a sensor that was never read: on each line whose range limits come from
// the sensor, the refusal asks for the sensor instead of naming an empty one.
#include "ShellFixture.h"

#include "devsim/BrennikDevice.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/NimboDevice.h"
#include "devsim/OstraDevice.h"
#include "framework/LangString.h"
#include "lines/brennik/CfgBrennikInputInfoDlg.h"
#include "lines/dorsalo/CfgDorsaloInputInfoDlg.h"
#include "lines/nimbo/CfgNimboInputInfoDlg.h"
#include "lines/ostra/ConfigOstraInputDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The model started through the window, the sensor's box unticked, an upload, an upper limit
// typed and Download pressed: the one message asks for the sensor.
template <class Page, class Device>
void ExpectTheSensorAskedFor(const char* model)
{
    SCOPED_TRACE(model);
    ShellFixture shell(QStringLiteral("Factory"));
    Device device(shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(SelectModelByName(shell, QString::fromLatin1(model)));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.ClickStartButton();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = shell.Dlg().Config();
    ASSERT_TRUE(shell.ClickTabOf(&tab));
    Page* page = FindShownPage<Page>(tab);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->m_Graduation.m_pSelectBox->isChecked());
    page->m_Graduation.m_pSelectBox->click();
    ASSERT_FALSE(page->m_Graduation.m_pSelectBox->isChecked());
    tab.UploadButton()->click();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();

    QLineEdit* upper = page->m_TemUpper.m_pEdit;
    ASSERT_TRUE(page->m_TemUpper.m_pSelectBox->isChecked());
    upper->setFocus();
    QTest::keyClick(upper, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(upper, QStringLiteral("100"));
    ASSERT_EQ(upper->text(), QStringLiteral("100"));
    shell.boxes.Clear();
    tab.DownloadButton()->click();
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_EQ(shell.boxes.Last().text.toStdString(), LoadLangString(9420).toStdString());
    EXPECT_NE(tab.StatusLine()->text(), LoadLangString(3106));
}

}  // namespace

TEST(MissingSensor, EachRangeCheckAsksForTheSensor)
{
    ExpectTheSensorAskedFor<ConfigOstraInputDlg, devsim::OstraDevice>("Ostra-R ");
    ExpectTheSensorAskedFor<CfgBrennikInputInfoDlg, devsim::BrennikDevice>("Brennik-R ");
    ExpectTheSensorAskedFor<CfgDorsaloInputInfoDlg, devsim::DorsaloDevice>("Dorsalo-R ");
    ExpectTheSensorAskedFor<CfgNimboInputInfoDlg, devsim::NimboDevice>("Nimbo-R ");
}
