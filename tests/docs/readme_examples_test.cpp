// The README's examples of trying the program without hardware, run through the script the
// README shows (tools/try-without-hardware.sh) against this build's devsim, on free ports, with
// the program clicked through as the README says.
#include "app/AutomationFixture.h"

#include "automation/MyUdp.h"
#include "config/ConfigGlobals.h"
#include "platform/NestedLoop.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

QString ExamplesScript()
{
    return TempInstallation::SourceDir() + QStringLiteral("/tools/try-without-hardware.sh");
}

// A UDP port that was free a moment ago.
unsigned short FreeUdpPort()
{
    devsim::ControlClient probe;
    return probe.Port();
}

// One example of the script, run until the object goes (its simulators end with it).
class ExampleRun
{
public:
    ExampleRun(const QString& example, const QString& ports,
               const QList<std::pair<QString, QString>>& settings = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DEVSIM"), QCoreApplication::applicationDirPath() + QStringLiteral("/devsim"));
        env.insert(QStringLiteral("PORTS"), ports);
        for (const auto& [name, value] : settings)
            env.insert(name, value);
        m_Process.setProcessEnvironment(env);
        m_Process.start(QStringLiteral("bash"), {ExamplesScript(), example});
    }
    ~ExampleRun()
    {
        m_Process.terminate();
        if (!m_Process.waitForFinished(10000))
            m_Process.kill();
        m_Process.waitForFinished(5000);
    }

    // Waits (bounded) until this many simulators have said they are ready.
    bool WaitForReady(int simulators)
    {
        while (m_Output.count("\ndevsim: ") + m_Output.startsWith("devsim: ") < simulators) {
            if (!m_Process.waitForReadyRead(30000))
                return false;
            m_Output += m_Process.readAllStandardOutput();
        }
        return true;
    }
    // Runs the event loop (the program answers inside it) until the script has ended.
    bool WaitForEnd()
    {
        RunNestedLoopUntil([&] { return m_Process.state() == QProcess::NotRunning; }, 30000);
        m_Output += m_Process.readAllStandardOutput();
        return m_Process.state() == QProcess::NotRunning;
    }
    const QByteArray& Output() const { return m_Output; }
    int ExitCode() const { return m_Process.exitCode(); }

private:
    QProcess m_Process;
    QByteArray m_Output;
};

// Selects the model on the COM port, starts communication and uploads every page.
::testing::AssertionResult StartAndUpload(ShellFixture& shell, const char* model, int com)
{
    if (!SelectModelByName(shell, QString::fromLatin1(model)))
        return ::testing::AssertionFailure() << "no model " << model;
    if (!shell.SelectPort(com))
        return ::testing::AssertionFailure() << "COM" << com << " is not listed";
    shell.boxes.Clear();
    shell.Dlg().ModelSelect().OnBnClickedStart();
    if (shell.boxes.Count() != 0 || g_CurrentPort != com)
        return ::testing::AssertionFailure() << model << " did not start: " << shell.boxes.Last().text.toStdString();
    if (!shell.Dlg().Config().UploadAllPages() || shell.boxes.Count() != 0)
        return ::testing::AssertionFailure() << model << " did not upload: " << shell.boxes.Last().text.toStdString();
    return ::testing::AssertionSuccess();
}

}  // namespace

// The README names the script's examples, and only those, and shows the command it sends.
TEST(ReadmeExamples, TheReadmeShowsTheScriptsExamples)
{
    QFile readme(TempInstallation::SourceDir() + QStringLiteral("/README.md"));
    QFile script(ExamplesScript());
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    std::set<QString> named;
    const QRegularExpression use(QStringLiteral("try-without-hardware\\.sh ([a-z]+)"));
    for (auto it = use.globalMatch(text); it.hasNext();)
        named.insert(it.next().captured(1));
    EXPECT_EQ(named, (std::set<QString>{"regular", "register", "modbus", "flow", "remote"}));
    const auto sent = QRegularExpression(QStringLiteral("--send '([^']*)'")).match(QString::fromUtf8(script.readAll()));
    ASSERT_TRUE(sent.hasMatch());
    EXPECT_TRUE(text.contains(sent.captured(1))) << sent.captured(1).toStdString();
}

// One device of each framing in the "User" release: started before the program, found in the
// port list, identified and uploaded.
TEST(ReadmeExamples, EachFramingConnectsAndUploads)
{
    ShellFixture shell;
    const QString ports = shell.installation.PortsFolder();
    ExampleRun regular(QStringLiteral("regular"), ports);
    ExampleRun registerFraming(QStringLiteral("register"), ports);
    ExampleRun modbus(QStringLiteral("modbus"), ports);
    ASSERT_TRUE(regular.WaitForReady(1)) << regular.Output().constData();
    ASSERT_TRUE(registerFraming.WaitForReady(1)) << registerFraming.Output().constData();
    ASSERT_TRUE(modbus.WaitForReady(1)) << modbus.Output().constData();
    ASSERT_TRUE(shell.Start());

    EXPECT_TRUE(StartAndUpload(shell, "Ostra-R ", 3));
    EXPECT_TRUE(StartAndUpload(shell, "Brennik-R ", 4));
    EXPECT_TRUE(StartAndUpload(shell, "Jask-Pruvo-V", 5));
}

// The "Factory" release: the Lumbo flow against the simulated calibrator, then one remote
// command answered to the client.
TEST(ReadmeExamples, AFlowAndARemoteCommandInTheFactoryRelease)
{
    ShellFixture shell(QStringLiteral("Factory"));
    const unsigned short gatewayPort = FreeUdpPort(), listenPort = FreeUdpPort();
    const QString entry = QStringLiteral("ConfigFile/ConfigXML/LocalEntry.xml");
    QByteArray choices = ReadFileBytes(shell.installation.Path(entry));
    choices.replace("<extendPort>6002</extendPort>", "<extendPort>" + QByteArray::number(listenPort) + "</extendPort>");
    choices.replace("<mc6extendPort>6004</mc6extendPort>",
                    "<mc6extendPort>" + QByteArray::number(gatewayPort) + "</mc6extendPort>");
    ASSERT_TRUE(shell.installation.WriteFile(entry, choices));
    const QString ports = shell.installation.PortsFolder();
    ExampleRun flow(QStringLiteral("flow"), ports, {{QStringLiteral("GATEWAY_PORT"), QString::number(gatewayPort)}});
    ExampleRun regular(QStringLiteral("regular"), ports);
    ASSERT_TRUE(flow.WaitForReady(2)) << flow.Output().constData();
    ASSERT_TRUE(regular.WaitForReady(1)) << regular.Output().constData();
    const SleepShortened quick;  // the calibrator keeps its own bound: its answers come from another process
    ASSERT_TRUE(shell.Start());

    ASSERT_TRUE(StartAndUpload(shell, "Lumbo-2", 6));
    ASSERT_EQ(g_CurrentFlow.name, QStringLiteral("AutoCali_Lumbo"));
    SendMessage(&shell.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    shell.Dlg().Assistant().OnBnClickedStart();
    EXPECT_EQ(Status(shell.Dlg()), QStringLiteral("自动标定流程完成！")) << shell.boxes.Last().text.toStdString();

    ASSERT_TRUE(StartAndUpload(shell, "Ostra-R ", 3));
    SendMessage(&shell.Dlg(), WM_SHOW_UDP_ASSISTANT, 0, 0);
    if (!shell.Dlg().UdpAssistant().m_Enabled)
        shell.Dlg().UdpAssistant().OnBnClickedUdpControl();
    // The fixture's program takes any free port for its remote control.
    ExampleRun remote(QStringLiteral("remote"), ports,
                      {{QStringLiteral("PROGRAM_PORT"), QString::number(g_RemoteUdp.m_Socket.LocalPort())},
                       {QStringLiteral("LISTEN_PORT"), QString::number(listenPort)}});
    ASSERT_TRUE(remote.WaitForEnd());
    EXPECT_EQ(remote.ExitCode(), 0) << remote.Output().constData();
    const std::string reply = remote.Output().toStdString();
    EXPECT_EQ(ReplyField(reply, "statusCode"), QStringLiteral("2")) << reply;
    EXPECT_FALSE(ReplyField(reply, "valueSend").isEmpty()) << reply;
}
