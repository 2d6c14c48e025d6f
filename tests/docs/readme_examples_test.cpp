// The README's examples of trying the program without hardware, run through the script the
// README shows (tools/try-without-hardware.sh) against this build's devsim, on free ports, with
// the program clicked through as the README says; its test filter, and its way of connecting a
// device (a pseudo-terminal stands in for the adapter).
#include "app/AutomationFixture.h"

#include "framework/ConfigPageBase.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "automation/AssistantWindows.h"
#include "automation/AutoSetDlg.h"
#include "automation/MyUdp.h"
#include "comm/CommStrings.h"
#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "platform/NestedLoop.h"
#include "platform/SerialDevice.h"
#include "support/PseudoTerminal.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

QString ExamplesScript()
{
    return TempInstallation::SourceDir() + QStringLiteral("/tools/try-without-hardware.sh");
}

QString SourceText(const char* relativePath)
{
    QFile file(TempInstallation::SourceDir() + QLatin1Char('/') + QLatin1String(relativePath));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString DevsimCommand()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/devsim");
}

// The value text of a key on the shown configuration pages (null when no page has it).
QString ShownValue(ShellFixture& shell, const char* key)
{
    for (CMyDlgVP* page : shell.Dlg().Config().ShownPages())
        if (const CConfigObjProcess* item = page->m_Group.Find(QLatin1String(key)))
            return item->m_Value;
    return QString();
}

// The technician's click on the tab that holds this page.
bool ClickTabOf(ShellFixture& shell, QWidget* page)
{
    CMyTabCtrl& tabs = shell.Dlg().TabCtrl();
    const std::vector<QWidget*>& pages = tabs.m_Pages;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i] == page) {
            QTest::mouseClick(&tabs, Qt::LeftButton, Qt::NoModifier, tabs.tabRect(int(i)).center());
            return page->isVisible();
        }
    }
    return false;
}

// One example of the script, run until the object goes (its simulators end with it).
class ExampleRun
{
public:
    ExampleRun(const QString& example, const QString& ports,
               const QList<std::pair<QString, QString>>& settings = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DEVSIM"), DevsimCommand());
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
    // The port a client the example runs with "--listen 0" says it listens on (0: none said).
    unsigned short ClientListenPort()
    {
        QByteArray said;
        m_Process.setReadChannel(QProcess::StandardError);
        while (!said.contains("port ") && m_Process.waitForReadyRead(30000))
            said += m_Process.readAllStandardError();
        m_Process.setReadChannel(QProcess::StandardOutput);
        const qsizetype at = said.lastIndexOf("port ");
        return at < 0 ? 0 : static_cast<unsigned short>(said.mid(at + 5).split('\n').front().trimmed().toUInt());
    }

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
    const QString scriptText = QString::fromUtf8(script.readAll());
    const auto sent = QRegularExpression(QStringLiteral("--send '([^']*)'")).match(scriptText);
    ASSERT_TRUE(sent.hasMatch());
    EXPECT_TRUE(text.contains(sent.captured(1))) << sent.captured(1).toStdString();

    // The simulator a README line says an example starts is the one the script starts.
    const QRegularExpression shown(QStringLiteral("try-without-hardware\\.sh ([a-z]+) &? *# devsim ([^\\n]*)"));
    const QRegularExpression option(QStringLiteral("--(framing|com) (\\S+)"));
    int compared = 0;
    for (auto it = shown.globalMatch(text); it.hasNext();) {
        const auto line = it.next();
        const int start = scriptText.indexOf(QStringLiteral("\n  %1)").arg(line.captured(1)));
        ASSERT_GE(start, 0) << line.captured(1).toStdString();
        const QString block = scriptText.mid(start, scriptText.indexOf(QStringLiteral(";;"), start) - start);
        for (auto o = option.globalMatch(line.captured(2)); o.hasNext();) {
            const QString pair = o.next().captured(0);
            EXPECT_TRUE(block.contains(pair)) << line.captured(1).toStdString() << ": " << pair.toStdString();
            ++compared;
        }
    }
    EXPECT_GE(compared, 6);
}

// A merge once left bullets twice, one with opposite advice, and a fragment of another: the prose
// says each thing once, and no bullet runs on into a stray line.
TEST(ReadmeExamples, TheProseSaysEachThingOnce)
{
    const QStringList lines = SourceText("README.md").split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 100);
    std::vector<QStringList> bullets;  // each bullet's lines, the marker dropped
    bool code = false;
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("```"))) {
            code = !code;
            continue;
        }
        if (code)
            continue;
        if (line.startsWith(QStringLiteral("- ")) || line.startsWith(QStringLiteral("* ")))
            bullets.push_back({line.mid(2)});
        else if (!bullets.empty() && !bullets.back().isEmpty() && line.startsWith(QStringLiteral("  ")) && !line.trimmed().isEmpty())
            bullets.back().push_back(line.trimmed());
        else if (!line.startsWith(QStringLiteral("  ")))
            bullets.emplace_back();  // the bullet list, if any, has ended
    }
    std::map<QString, QString> openings;
    for (const QStringList& bullet : bullets) {
        if (bullet.isEmpty())
            continue;
        const QString words = bullet.join(QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 8).join(QLatin1Char(' '));
        const auto [at, fresh] = openings.emplace(words, bullet.first());
        EXPECT_TRUE(fresh) << "two bullets begin \"" << words.toStdString() << "\"";
        for (qsizetype i = 1; i < bullet.size(); ++i)
            EXPECT_FALSE(bullet[i - 1].endsWith(QLatin1Char('.')) && bullet[i].front().isLower())
                << "a stray line after \"" << bullet[i - 1].toStdString() << "\": " << bullet[i].toStdString();
    }
}

// Every "./test.sh -R ..." the README and the testing notes show selects tests of this build: by
// the tests' full names, as test.sh looks first, else by CTest's entries.
TEST(ReadmeExamples, TheTestFiltersShownNameRealTests)
{
    const QString ctest = QStandardPaths::findExecutable(QStringLiteral("ctest"));
    ASSERT_FALSE(ctest.isEmpty());
    const QString build = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
    ASSERT_TRUE(QFileInfo::exists(build + QStringLiteral("/CTestTestfile.cmake"))) << build.toStdString();
    QStringList names;
    const QDir tests(build + QStringLiteral("/tests"));
    for (const QString& file : tests.entryList({QStringLiteral("*_batches.cmake.names")}, QDir::Files)) {
        QFile list(tests.filePath(file));
        ASSERT_TRUE(list.open(QIODevice::ReadOnly)) << file.toStdString();
        for (const QString& line : QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            names << line.section(QLatin1Char('\t'), 0, 0);
    }
    ASSERT_FALSE(names.isEmpty()) << "no test names in " << tests.path().toStdString();
    int shown = 0;
    for (const char* document : {"README.md", "docs/testing.md"}) {
        const QRegularExpression filter(QStringLiteral("\\./test\\.sh -R ([^`\\s]+)"));
        for (auto it = filter.globalMatch(SourceText(document)); it.hasNext();) {
            const QString pattern = it.next().captured(1);
            ++shown;
            const QRegularExpression named(pattern);
            ASSERT_TRUE(named.isValid()) << document << ": " << pattern.toStdString();
            if (!names.filter(named).isEmpty())
                continue;
            QProcess list;
            list.setWorkingDirectory(build);
            list.start(ctest, {QStringLiteral("-N"), QStringLiteral("-R"), pattern});
            ASSERT_TRUE(list.waitForFinished(60000));
            const QByteArray listed = list.readAllStandardOutput();
            const auto total = QRegularExpression(QStringLiteral("Total Tests: (\\d+)")).match(QString::fromUtf8(listed));
            ASSERT_TRUE(total.hasMatch()) << listed.toStdString();
            EXPECT_GT(total.captured(1).toInt(), 0) << document << ": ./test.sh -R " << pattern.toStdString() << " selects no test";
        }
    }
    EXPECT_GE(shown, 2) << "the README and docs/testing.md each show a filter";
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
    // What the README says the pages show: a device, not zeros and "Unknown".
    EXPECT_TRUE(ShownValue(shell, "Graduation").startsWith(QStringLiteral("Pt100"))) << ShownValue(shell, "Graduation").toStdString();
    EXPECT_EQ(ShownValue(shell, "TemLower").toDouble(), 0.0);
    EXPECT_EQ(ShownValue(shell, "TemUpper").toDouble(), 100.0);
    EXPECT_EQ(ShownValue(shell, "OutLow").toDouble(), 4.0);
    EXPECT_EQ(ShownValue(shell, "OutHigh").toDouble(), 20.0);
    EXPECT_TRUE(StartAndUpload(shell, "Jask-Pruvo-V", 5));
}

// The "Factory" release: the Lumbo flow against the simulated calibrator, then one remote
// command answered to the client.
TEST(ReadmeExamples, AFlowAndARemoteCommandInTheFactoryRelease)
{
    ShellFixture shell(QStringLiteral("Factory"));
    const QString ports = shell.installation.PortsFolder();
    // The gateway takes any free port and says which; the program is then told it.
    ExampleRun flow(QStringLiteral("flow"), ports, {{QStringLiteral("GATEWAY_PORT"), QStringLiteral("0")}});
    ExampleRun regular(QStringLiteral("regular"), ports);
    ASSERT_TRUE(flow.WaitForReady(3)) << flow.Output().constData();
    ASSERT_TRUE(regular.WaitForReady(1)) << regular.Output().constData();
    const QByteArray gatewaySaid = "calibrator gateway on 127.0.0.1 port ";
    const qsizetype gatewayAt = flow.Output().indexOf(gatewaySaid);
    ASSERT_GE(gatewayAt, 0) << flow.Output().constData();
    const QByteArray gatewayPort = flow.Output().mid(gatewayAt + gatewaySaid.size()).split('\n').front().trimmed();
    ASSERT_GT(gatewayPort.toInt(), 0) << flow.Output().constData();
    const QString entry = QStringLiteral("ConfigFile/ConfigXML/LocalEntry.xml");
    QByteArray choices = ReadFileBytes(shell.installation.Path(entry));
    choices.replace("<mc6extendPort>6004</mc6extendPort>", "<mc6extendPort>" + gatewayPort + "</mc6extendPort>");
    ASSERT_TRUE(shell.installation.WriteFile(entry, choices));
    const SleepShortened quick;  // the calibrator keeps its own bound: its answers come from another process
    ASSERT_TRUE(shell.Start());
    shell.Dlg().show();

    ASSERT_TRUE(StartAndUpload(shell, "Lumbo-2", 6));
    ASSERT_EQ(g_CurrentFlow.name, QStringLiteral("AutoCali_Lumbo"));
    AutoSetQarvMultimeterDlg& meterPage = shell.Dlg().AutoSet().MultimeterPage();
    ASSERT_TRUE(ClickTabOf(shell, &shell.Dlg().AutoSet()));
    EXPECT_EQ(meterPage.MeterList()->currentText(), QStringLiteral("Keithley2000"));
    // The simulator, a program of its own, keeps its line open: the entry says the line is in use.
    EXPECT_EQ(meterPage.PortList()->currentText(), LoadLangString(IDS_PORT_IN_USE).arg(QStringLiteral("COM2")));

    // A port the scan did not find: the question, and Yes opens the assistant all the same.
    const QString readme = SourceText("README.md");
    meterPage.PortList()->lineEdit()->clear();
    QTest::keyClicks(meterPage.PortList()->lineEdit(), QStringLiteral("COM31"));
    shell.boxes.Clear();
    shell.boxes.Answer(MbAnswer::Ok);
    shell.boxes.Answer(MbAnswer::Yes);
    QTest::mouseClick(meterPage.AutoButton(), Qt::LeftButton);
    ASSERT_EQ(shell.boxes.Count(), 2u);
    for (const RecordedBox& box : shell.boxes.Boxes())
        EXPECT_TRUE(readme.contains(box.text)) << box.text.toStdString();
    EXPECT_TRUE(shell.Dlg().Assistant().isVisible());
    shell.Dlg().Assistant().hide();

    // The simulated meter passes the test: no box, and the assistant opens.
    meterPage.PortList()->setCurrentIndex(meterPage.PortList()->findText(g_MeterComm.PortEntry(2)));
    shell.boxes.Clear();
    QTest::mouseClick(meterPage.AutoButton(), Qt::LeftButton);
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    EXPECT_FALSE(meterPage.ReadingEdit()->text().isEmpty());
    ASSERT_TRUE(shell.Dlg().Assistant().isVisible());
    QTest::mouseClick(shell.Dlg().Assistant().StartButton(), Qt::LeftButton);
    // The boxes that say where the calibrator's source and measuring input go, the one that
    // moves the measuring input, then the last one, as the README quotes them (their Chinese part).
    ASSERT_EQ(shell.boxes.Count(), 4u);
    const std::vector<QString> texts = shell.boxes.Texts();
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("请将校准仪输出端接到CH1输入并切换到电流档后确定")));
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("请将校准仪测量端接到CH1输出并切换到电流档后确定")));
    EXPECT_TRUE(texts[2].startsWith(QStringLiteral("请将校准仪测量端接到CH2输出")));
    for (int i : {0, 1})
        EXPECT_TRUE(readme.contains(texts[std::size_t(i)].section(QStringLiteral(" / "), 0, 0))) << texts[std::size_t(i)].toStdString();
    EXPECT_TRUE(readme.contains(QLatin1Char('"') + texts[3].section(QStringLiteral(" / "), 0, 0) + QLatin1Char('"')))
        << texts[3].toStdString();
    EXPECT_EQ(Status(shell.Dlg()), QStringLiteral("自动标定流程完成！")) << shell.boxes.Last().text.toStdString();
    EXPECT_TRUE(readme.contains(QStringLiteral("\"自动标定流程完成！\"")));
    shell.Dlg().Assistant().hide();

    ASSERT_TRUE(StartAndUpload(shell, "Ostra-R ", 3));
    SendMessage(&shell.Dlg(), WM_SHOW_UDP_ASSISTANT, 0, 0);
    if (!shell.Dlg().UdpAssistant().m_Enabled)
        shell.Dlg().UdpAssistant().OnBnClickedUdpControl();
    // The fixture's program takes any free port for its remote control, and the client any for
    // its reply; the program is told the client's before it reads the command (it reads only
    // in the loop WaitForEnd runs).
    ExampleRun remote(QStringLiteral("remote"), ports,
                      {{QStringLiteral("PROGRAM_PORT"), QString::number(g_RemoteUdp.m_Socket.LocalPort())},
                       {QStringLiteral("LISTEN_PORT"), QStringLiteral("0")}});
    const unsigned short listenPort = remote.ClientListenPort();
    ASSERT_NE(listenPort, 0);
    g_RemoteUdp.m_RemotePort = listenPort;
    ASSERT_TRUE(remote.WaitForEnd());
    EXPECT_EQ(remote.ExitCode(), 0) << remote.Output().constData();
    const std::string reply = remote.Output().toStdString();
    EXPECT_EQ(ReplyField(reply, "statusCode"), QStringLiteral("2")) << reply;
    EXPECT_FALSE(ReplyField(reply, "valueSend").isEmpty()) << reply;
}

// Without a graphical session (no display, one that does not answer, a platform that cannot
// start) the program says so, naming what it tried, and ends with 2, as the README's table
// says, instead of Qt's abort.
TEST(ReadmeExamples, WithoutAGraphicalSessionTheProgramSaysSoAndEndsWith2)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tessarin");
    ASSERT_TRUE(QFileInfo::exists(program));
    const QString readme = SourceText("README.md");
    const auto row = QRegularExpression(QStringLiteral("\\| `(tessarin: no graphical session[^`]*)` and status 2 \\|")).match(readme);
    ASSERT_TRUE(row.hasMatch());
    QTemporaryDir folder;
    const struct
    {
        const char* variable;
        const char* value;
        const char* named;  // in the message
    } cases[] = {{nullptr, nullptr, "DISPLAY is not set"},
                 {"DISPLAY", ":77", "DISPLAY=:77"},
                 {"QT_QPA_PLATFORM", "xcb", "platform xcb"},
                 {"WAYLAND_DISPLAY", "wayland-77", "WAYLAND_DISPLAY=wayland-77"}};
    for (const auto& c : cases) {
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        if (c.variable)
            env.insert(QString::fromLatin1(c.variable), QString::fromLatin1(c.value));
        run.setProcessEnvironment(env);
        run.setWorkingDirectory(folder.path());
        run.start(program, {});
        ASSERT_TRUE(run.waitForFinished(60000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << c.named;
        EXPECT_EQ(run.exitCode(), 2) << c.named;
        const QString said = QString::fromUtf8(run.readAllStandardError());
        EXPECT_TRUE(said.startsWith(row.captured(1))) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.named))) << said.toStdString();
    }
    // Nothing of the program was started there.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

// Connecting a device as the README says: its table of COM numbers is the program's, a tty
// linked in the ports folder with its "ln -s" line is that COM port, and a start on a line where
// nothing answers shows the boxes the README quotes.
TEST(ReadmeExamples, ConnectingADevice)
{
    const QString readme = SourceText("README.md");
    ShellFixture shell;
    const QString ports = shell.installation.PortsFolder();

    const QRegularExpression row(QStringLiteral("\\| COM(\\d+) - COM(\\d+) \\| (/dev/\\S+) - (/dev/\\S+) "));
    int next = 1;
    for (auto it = row.globalMatch(readme); it.hasNext();) {
        const auto m = it.next();
        EXPECT_EQ(m.captured(1).toInt(), next) << "the table leaves out COM" << next;
        next = m.captured(2).toInt() + 1;
        for (const auto& [com, device] : {std::pair{m.captured(1).toInt(), m.captured(3)},
                                          std::pair{m.captured(2).toInt(), m.captured(4)}}) {
            // Present on this machine or not, the program's mapping is the table's.
            EXPECT_EQ(ComPortDevicePath(com), QFileInfo::exists(device) ? device : QString()) << "COM" << com;
        }
    }
    EXPECT_EQ(next, 33) << "the table ends before COM32";

    // The README's link, to the line of a simulated transmitter instead of an adapter: a by-id
    // name the README's "ls -l /dev/serial/by-id/" shows, into the working folder run.sh uses.
    const auto link = QRegularExpression(QStringLiteral("ln -s /dev/serial/by-id/(\\S+) (\\S+)/ConfigFile/ports/com(\\d+)")).match(readme);
    ASSERT_TRUE(link.hasMatch());
    EXPECT_TRUE(readme.contains(QStringLiteral("ls -l /dev/serial/by-id/")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\s%1 -> \\.\\./\\.\\./tty").arg(QRegularExpression::escape(link.captured(1))))
                    .match(readme).hasMatch()) << "the by-id name listed is the one linked";
    QProcess folder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TESSARIN_WORK"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.insert(QStringLiteral("HOME"), QStringLiteral("/home/technician"));
    folder.setProcessEnvironment(env);
    folder.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral(". \"$0\" && echo \"$work_folder\""),
                                          TempInstallation::SourceDir() + QStringLiteral("/tools/work-folder.sh")});
    ASSERT_TRUE(folder.waitForFinished(30000));
    QString shownFolder = link.captured(2);
    shownFolder.replace(QStringLiteral("~"), QStringLiteral("/home/technician"));
    EXPECT_EQ(QString::fromUtf8(folder.readAllStandardOutput().trimmed()), shownFolder);
    const int com = link.captured(3).toInt();
    QTemporaryDir simulatorFolder;
    QProcess transmitter;
    transmitter.start(DevsimCommand(), {QStringLiteral("--framing"), QStringLiteral("ostra"), QStringLiteral("--com"),
                                        QString::number(com), QStringLiteral("--ports"), simulatorFolder.path()});
    ASSERT_TRUE(transmitter.waitForReadyRead(30000));
    const QString tty = QFileInfo(simulatorFolder.filePath(QStringLiteral("com%1").arg(com))).symLinkTarget();
    ASSERT_TRUE(tty.startsWith(QStringLiteral("/dev/"))) << tty.toStdString();
    QProcess ln;
    ln.start(QStringLiteral("ln"), {QStringLiteral("-s"), tty, QStringLiteral("%1/com%2").arg(ports).arg(com)});
    ASSERT_TRUE(ln.waitForFinished(10000));
    ASSERT_EQ(ln.exitCode(), 0);

    // A line where nothing answers.
    PseudoTerminal silent;
    const int silentCom = com == 3 ? 4 : 3;
    ASSERT_TRUE(silent.LinkAsCom(silentCom, ports));

    ASSERT_TRUE(shell.Start());
    EXPECT_TRUE(StartAndUpload(shell, "Ostra-R ", com));
    for (const char* model : {"Ostra-R ", "Brennik-R "}) {
        ASSERT_TRUE(SelectModelByName(shell, QString::fromLatin1(model)));
        ASSERT_TRUE(shell.SelectPort(silentCom));
        shell.boxes.Clear();
        shell.Dlg().ModelSelect().OnBnClickedStart();
        EXPECT_EQ(shell.boxes.Count(), model[0] == 'O' ? 1u : 3u) << model;
        EXPECT_EQ(shell.boxes.Last().text, LoadLangString(3030)) << model;
        for (const RecordedBox& box : shell.boxes.Boxes())
            EXPECT_TRUE(readme.contains(box.text)) << model << ": " << box.text.toStdString();
    }
    transmitter.terminate();
    transmitter.waitForFinished(10000);
}
