/*
 * Runs the program's main window from a test, with simulated UDP peers and serial devices in place
 * of the instruments around it. The constructor writes the simulators' ports into the temporary
 * installation, so it has to run before the window starts. One of the two start methods then
 * selects a model and port and begins communication. From there, remote commands go out through
 * the client, and replies and log lines are awaited in a nested loop that keeps the program's own
 * events running.
 */
#include "AutomationFixture.h"

#include "automation/AutoSetDlg.h"
#include "automation/MyUdp.h"
#include "automation/StepState.h"
#include "framework/CustomControls.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "framework/SettingPageBase.h"
#include "tabs/SettingDlg.h"
#include "platform/NestedLoop.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

AutomationFixture::AutomationFixture(const QString& release) : shell(release)
{
    const QString entry = QStringLiteral("ConfigFile/ConfigXML/LocalEntry.xml");
    QByteArray choices = ReadFileBytes(shell.installation.Path(entry));
    // The replacement looks for the sample's exact text and changes nothing when it is not there.
    // The shell member has already edited this file, and these changes go on top of that.
    choices.replace("<extendPort>6002</extendPort>",
                    "<extendPort>" + QByteArray::number(client.Port()) + "</extendPort>");
    choices.replace("<mc6extendPort>6004</mc6extendPort>",
                    "<mc6extendPort>" + QByteArray::number(gateway.Port()) + "</mc6extendPort>");
    shell.installation.WriteFile(entry, choices);
}

AutomationFixture::~AutomationFixture()
{
    // The flag is global and outlives the fixture, so it is cleared for the next test in the
    // process.
    g_StopWaits = false;
}

QString NothingCalibratedNote(CTessarinDlg& dlg)
{
    QStringList names;
    // Without a current page the list stays empty, which gives the same text as a page without
    // calibration points.
    if (CMySettingDlgVP* page = dlg.Setting().CurrentPage())
        for (const CSetObjProcess* point : page->m_pSetPoints->m_Items)
            if (point->m_IsCalibrationPoint)
                names << QStringLiteral("%1 (%2)").arg(point->m_Caption, point->m_Key);
    if (names.isEmpty())
        return QStringLiteral("自动标定流程完成！");
    return LoadLangString(9750).arg(names.join(LanguageIsEnglish() ? QStringLiteral(", ") : QString::fromUtf8("、")));
}

bool AutomationFixture::StartWithOstra()
{
    // The simulated device is up before the window starts and is held by the member, so it stays
    // there after this method returns.
    ostra = std::make_unique<devsim::OstraDevice>(shell.installation.PortsFolder(), kOstraCom);
    if (!shell.Start())
        return false;
    if (!shell.SelectModelByFeature(QStringLiteral("Feature_Ostra_Qarv"), QStringLiteral("C8051F350")) ||
        !shell.SelectPort(kOstraCom))
        return false;
    Dlg().ModelSelect().OnBnClickedStart();
    // A recorded message box makes the start count as failed.
    return shell.boxes.Count() == 0;
}

QString AutomationFixture::TestMeter(const QString& model)
{
    AutoSetQarvMultimeterDlg& page = Dlg().AutoSet().MultimeterPage();
    // The page must be on screen first, because the combos are filled by simulated key presses.
    if (!shell.ClickTabOf(&Dlg().AutoSet()))
        return {};
    RetypeCombo(page.MeterList(), model);
    RetypeCombo(page.PortList(), QStringLiteral("COM%1").arg(kMeterCom));
    page.TestButton()->click();
    return page.ReadingEdit()->text();
}

bool AutomationFixture::StartWithModel(const QString& prefix)
{
    if (!shell.Start() || !SelectModelByName(shell, prefix) || !shell.SelectPort(kOstraCom))
        return false;
    Dlg().ModelSelect().OnBnClickedStart();
    return shell.boxes.Count() == 0;
}

void AutomationFixture::EnableRemote()
{
    SendMessage(&Dlg(), WM_SHOW_UDP_ASSISTANT, 0, 0);
    // Pressed only while remote control is off, so a second call leaves it on.
    if (!Dlg().UdpAssistant().m_Enabled)
        Dlg().UdpAssistant().OnBnClickedUdpControl();
}

unsigned short AutomationFixture::RemotePort() const { return g_RemoteUdp.m_Socket.LocalPort(); }

std::optional<std::string> AutomationFixture::Command(const std::string& xml, int timeoutMs)
{
    if (!client.Send(xml, RemotePort()))
        return std::nullopt;
    std::optional<std::string> reply;
    // Each pass stores what TryReceive gave, so after a timeout the reply is still empty. A failed
    // send gives the same nullopt.
    RunNestedLoopUntil([&] { return (reply = client.TryReceive()).has_value(); }, timeoutMs);
    return reply;
}

bool AutomationFixture::LogHas(const QString& text) const
{
    CMyListBox* log = const_cast<AutomationFixture*>(this)->Dlg().UdpAssistant().LogList();
    if (!log)
        return false;
    for (int i = 0; i < log->count(); ++i)
        if (log->item(i)->text().contains(text))
            return true;
    return false;
}

bool AutomationFixture::WaitForLog(const QString& text, int timeoutMs)
{
    return RunNestedLoopUntil([&] { return LogHas(text); }, timeoutMs);
}

std::string StepXml(std::initializer_list<std::pair<const char*, const char*>> fields)
{
    std::string xml = "<Step>";
    // Names and texts go in unescaped, so a text with XML's special characters must come already
    // escaped.
    for (const auto& [name, text] : fields)
        xml += std::string("<") + name + ">" + text + "</" + name + ">";
    return xml + "</Step>";
}

QString ReplyField(const std::string& reply, const char* name)
{
    const QString text = QString::fromStdString(reply);
    // The match is greedy and runs to the last closing tag of that name on the same line.
    const QRegularExpression re(QStringLiteral("<%1>(.*)</%1>").arg(QLatin1String(name)));
    const auto match = re.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

StepRecord MakeStep(const char* region, const char* action, const char* target, const char* valueRecv,
                    const char* valueSend)
{
    StepRecord step;
    // The action fills both CommandStr and actionCommand.
    step.CommandStr = QString::fromUtf8(action);
    step.region = QString::fromUtf8(region);
    step.actionCommand = QString::fromUtf8(action);
    step.targetObject = QString::fromUtf8(target);
    step.valueRecv = QString::fromUtf8(valueRecv);
    step.valueSend = QString::fromUtf8(valueSend);
    return step;
}
