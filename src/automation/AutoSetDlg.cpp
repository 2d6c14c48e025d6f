/*
 * Builds the automatic-calibration tab and its two set-up pages, one for the reference multimeter
 * and one for the UDP remote-control link. The tab itself makes only two frames; CreatePages later
 * puts the pages, which are members of the tab, into them. Both pages fill their fields when
 * shown, and save the last choices only after a meter reading or a new socket has succeeded. The
 * meter path depends on the release: Factory drives g_Multimeter through a control the page owns
 * and waits in a nested loop, while Test reads through g_MeterComm and g_MeterReader.
 */
#include "automation/AutoSetDlg.h"

#include "automation/MyUdp.h"
#include "automation/StepCodes.h"
#include "automation/StepState.h"
#include "comm/DeviceComm.h"
#include "comm/Multimeter.h"
#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "framework/LangString.h"
#include "framework/LastChoices.h"
#include "framework/PageFrame.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"
#include "platform/Numbers.h"
#include "platform/Sleep.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Global rather than a member, so a page made again for the same device port does not scan a
// second time. It starts at 0, as m_DevicePort does, so nothing is scanned until SetDevicePort has
// given a port.
int g_MeterScanDevicePort = 0;

namespace {

// Language-string ids of the refusals in the UDP page: a malformed address or port, a command
// still running, and a peer that is the link itself.
constexpr int kPortsRefusedId = 9155;
constexpr int kApplyRefusedId = 9470;
constexpr int kOwnPeerRefusedId = 9935;
// The meter test asked for while a flow, a remote command or a device operation runs.
constexpr int kBusyRefusedId = 9150;

bool IsRelease(const char* name) { return g_FrameInfo.Release == QLatin1String(name); }


// Null when there is no main window or it is not a MessageTarget, so the buttons test the result
// before they send to it.
MessageTarget* MainTarget() { return dynamic_cast<MessageTarget*>(MainWindow()); }

QLineEdit* ReadOnlyEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

// ---- Multimeter set-up page ------------------------------------------------------------------

AutoSetQarvMultimeterDlg::AutoSetQarvMultimeterDlg(QWidget* parent)
    : CPageDialog(kTemplateId, parent)
{
}

AutoSetQarvMultimeterDlg::~AutoSetQarvMultimeterDlg()
{
    DropMessages();
    // g_Multimeter holds a plain pointer to the control that m_Control owns. It is cleared before
    // the control is freed, and only when it is ours, so a control set by someone else stays.
    if (g_Multimeter.m_Control == m_Control.get())
        g_Multimeter.m_Control = nullptr;
}

// Must run before the page is created, since OnInitDialog reads both values. Only the pointer to
// the record is kept, so the record has to live at least until then.
void AutoSetQarvMultimeterDlg::SetDevicePort(int port, const PortTypeRecord* type)
{
    m_DevicePort = port;
    m_DevicePortType = type;
}

bool AutoSetQarvMultimeterDlg::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(LoadLangString(4455), this);
    outer->addWidget(group);
    auto* grid = new QGridLayout(group);
    m_MeterList = new QComboBox(group);
    m_MeterList->setEditable(true);
    // The order matters: showEvent selects row 0 for Keithley2000 and row 1 for Fluck8845.
    // RefreshPorts compares the same spellings.
    m_MeterList->addItems({QStringLiteral("Keithley2000"), QStringLiteral("Fluck8845")});
    m_PortList = new QComboBox(group);
    m_PortList->setEditable(true);
    m_Reading = ReadOnlyEdit(group);
    m_Baud = ReadOnlyEdit(group);
    m_DataBits = ReadOnlyEdit(group);
    m_Parity = ReadOnlyEdit(group);
    m_StopBits = ReadOnlyEdit(group);
    int row = 0;
    auto addRow = [&](int captionId, QWidget* field) {
        grid->addWidget(new QLabel(LoadLangString(captionId), group), row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    addRow(4450, m_MeterList);
    addRow(4451, m_PortList);
    addRow(4452, m_Reading);
    addRow(3000, m_Baud);
    addRow(3001, m_DataBits);
    addRow(3002, m_Parity);
    addRow(3003, m_StopBits);
    m_Auto = new QPushButton(LoadLangString(4453), group);
    m_Test = new QPushButton(LoadLangString(4454), group);
    grid->addWidget(m_Auto, row, 0);
    grid->addWidget(m_Test, row, 1);
    // Rows and fields keep the size they ask for; the spare room stays right and below.
    grid->setColumnStretch(2, 1);
    outer->addStretch(1);
    connect(m_Test, &QPushButton::clicked, this, [this] { OnBnClickedCommTest(); });
    connect(m_Auto, &QPushButton::clicked, this, [this] { OnBnClickedAutoCalibrate(); });

    // Only Factory gets a control of its own. Its events come back to this page as WM_METER_DATA,
    // which OnMessage passes to OnMeterEvent.
    if (IsRelease("Factory")) {
        m_Control = std::make_unique<CMSComm>();
        m_Control->SetEventTarget(this);
        // The scan runs once for each change of device port. Making the page again with the same
        // port leaves g_MeterComm.m_FoundPorts as it is, and RefreshPorts lists from there.
        if (m_DevicePort != g_MeterScanDevicePort) {
            g_MeterScanDevicePort = m_DevicePort;
            g_Multimeter.OpenPort(m_Control.get(), m_DevicePort);
            if (m_DevicePortType)
                g_MeterComm.ScanPorts(*m_DevicePortType);
            // The meter's control opens the meter's port itself: the channel must not hold it.
            g_MeterComm.ClosePort();
            // The port is left closed after the scan; RunMeterTest opens the one the user selects.
            g_Multimeter.ClosePort();
        }
    }
    return true;
}

void AutoSetQarvMultimeterDlg::OnDestroyPage()
{
    KillTimer(kQuietTimer);
    if (m_Control) {
        // Same order as in the destructor: the shared pointer goes first, then the control it
        // points to.
        if (g_Multimeter.m_Control == m_Control.get())
            g_Multimeter.m_Control = nullptr;
        m_Control.reset();
    }
    // Null marks the page as having no window: showEvent, RefreshPorts, SelectedPort and
    // RunMeterTest test these pointers before they use a field.
    m_MeterList = m_PortList = nullptr;
    m_Reading = m_Baud = m_DataBits = m_Parity = m_StopBits = nullptr;
    m_Auto = m_Test = nullptr;
}

void AutoSetQarvMultimeterDlg::showEvent(QShowEvent* event)
{
    CPageDialog::showEvent(event);
    if (!m_MeterList)
        return;
    // Each show goes back to the last saved meter. An empty or unknown name falls back to
    // Keithley2000 in row 0, so the list and the name given to RefreshPorts agree.
    QString name = g_LocalEntry.nameofMultiMeter;
    int row = 0;
    if (name == QLatin1String("Fluck8845"))
        row = 1;
    else
        name = QStringLiteral("Keithley2000");
    m_MeterList->setCurrentIndex(row);
    RefreshPorts(name);
}

bool AutoSetQarvMultimeterDlg::RefreshPorts(const QString& meterName)
{
    if (!m_Baud)
        return false;
    // Cleared first, so a failed lookup leaves empty fields instead of the settings of the meter
    // shown before.
    for (QLineEdit* edit : {m_Baud, m_DataBits, m_Parity, m_StopBits})
        edit->clear();
    bool found = false;
    if (meterName == QLatin1String("Keithley2000"))
        found = ShowMeterPortType(QStringLiteral("COMforKeithley2000"));
    else if (meterName == QLatin1String("Fluck8845"))
        found = ShowMeterPortType(QStringLiteral("COMforFluck8845"));
    // A name that is neither of the two models ends here without a message; a missing profile has
    // already been reported by ShowMeterPortType.
    if (!found || !m_Baud)
        return false;
    m_Baud->setText(QString::number(m_Profile.BaudRate));
    m_DataBits->setText(QString::number(m_Profile.DataBits));
    m_Parity->setText(m_Profile.Parity);
    m_StopBits->setText(QString::number(m_Profile.StopBits));
    m_PortList->clear();
    if (IsRelease("Test"))
        g_MeterComm.ScanPorts(m_Profile);  // a meter link already open stays open
    // Selects the port used last, or the first row when it was not found. With found ports 3, 5
    // and 8, a saved 5 selects row 1 and a saved 9 selects row 0.
    int selected = 0;
    for (std::size_t i = 0; i < g_MeterComm.m_FoundPorts.size(); ++i) {
        const int port = g_MeterComm.m_FoundPorts[i];
        m_PortList->addItem(g_MeterComm.PortEntry(port));
        if (port == g_LocalEntry.nrComForMultiMeter)
            selected = int(i);
    }
    if (m_PortList->count() > 0)
        m_PortList->setCurrentIndex(selected);
    return true;
}

// Copies the first record whose NameID matches exactly into m_Profile. On failure m_Profile keeps
// its earlier content, so callers must go by the return value.
bool AutoSetQarvMultimeterDlg::ShowMeterPortType(const QString& profileName)
{
    if (g_PortTypeList.empty()) {
        MessageBox(this, QStringLiteral("找不到通讯口协议类型，请检查FramXml文件是否正确！"),
                   QStringLiteral("error"));
        return false;
    }
    for (const PortTypeRecord& record : g_PortTypeList) {
        if (record.NameID == profileName) {
            m_Profile = record;
            return true;
        }
    }
    MessageBox(this,
               QStringLiteral("找不到当前型号对应的通讯口协议类型，请检查ModelXml文件中型号信息是否正确！"),
               QStringLiteral("error"));
    return false;
}

int AutoSetQarvMultimeterDlg::SelectedPort()
{
    // The row that is selected, or the found port whose name was typed.
    if (const int port = m_PortList ? g_MeterComm.FoundPortNamed(m_PortList->currentText()) : 0)
        return port;
    MessageBox(this, QStringLiteral("没有选定可用的串口"), QStringLiteral("error"));
    return 0;
}

// Folds Refused and Failed into false. OnBnClickedAutoCalibrate calls RunMeterTest directly
// because it has to tell the two apart.
bool AutoSetQarvMultimeterDlg::TestMeter()
{
    return RunMeterTest() == MeterTest::Passed;
}

AutoSetQarvMultimeterDlg::MeterTest AutoSetQarvMultimeterDlg::RunMeterTest()
{
    if (!m_MeterList)
        return MeterTest::Failed;
    const QString name = m_MeterList->currentText();
    // Releases other than Factory and Test have no meter test here: it counts as passed without
    // opening a port, and nothing is saved.
    if (!IsRelease("Factory") && !IsRelease("Test"))
        return MeterTest::Passed;
    // It opens and reads the meter's port and writes the last choices: inside a flow, a remote
    // command or another device operation it would cut into them.
    const PageOperation op;
    if (!op) {
        ShowRefusal(this, LoadLangString(kBusyRefusedId), QStringLiteral("info"));
        return MeterTest::Refused;
    }
    const int port = SelectedPort();
    if (port <= 0)
        return MeterTest::Failed;
    m_Reading->clear();
    // The reading below can let events run, and the page may be destroyed meanwhile. After each
    // read the guard is asked before any member or field is touched.
    const PageGuard guard(this);
    double value = 0;
    if (IsRelease("Factory")) {
        if (!m_Control || !g_Multimeter.OpenPort(m_Control.get(), port)) {
            MessageBox(this, QStringLiteral("串口初始化失败!"), QString());
            return MeterTest::Failed;
        }
        g_Multimeter.SetMeterType(name);
        // Cleared before the request, so that success from an earlier reading cannot pass for this
        // one. WaitMeterReading sets it again once a reply has been read.
        g_Multimeter.m_ReadOk = false;
        g_Multimeter.RequestValue();
        if (!guard.Alive())
            return MeterTest::Failed;
        // Without a reading the test has failed: nothing is shown or saved.
        if (!g_Multimeter.m_ReadOk)
            return MeterTest::Failed;
        value = g_Multimeter.m_Value;
    } else {
        if (!g_MeterComm.OpenPort(port, m_Profile)) {
            MessageBox(this, QStringLiteral("串口初始化失败!"), QString());
            return MeterTest::Failed;
        }
        // Half a second between opening the port and the first request to the meter.
        BlockingSleep(500);
        g_MeterReader.SetMeterType(name);
        const bool read = g_MeterReader.ReadValue(&g_MeterComm, &value);
        if (!guard.Alive())
            return MeterTest::Failed;
        if (!read) {
            MessageBox(this, QStringLiteral("万用表读数失败！"), QStringLiteral("MyMultimeter"));
            return MeterTest::Failed;
        }
    }
    // Reached only with a valid reading, so a failed test leaves the field empty and the saved
    // port and meter unchanged. Seven decimals are shown: 1.5 appears as 1.5000000.
    m_Reading->setText(CFormat("%.7f", value));
    g_LocalEntry.nrComForMultiMeter = port;
    g_LocalEntry.nameofMultiMeter = name;
    // The outcome is the meter's reading: a file that could not take the choice says so itself.
    SaveLastChoices(this);
    return MeterTest::Passed;
}

void AutoSetQarvMultimeterDlg::OnBnClickedAutoCalibrate()
{
    // A refusal has already been explained to the user, so it ends here. A failed test only asks
    // whether to go on, and a passed one opens the flow assistant straight away.
    const MeterTest test = RunMeterTest();
    if (test == MeterTest::Refused)
        return;
    if (test == MeterTest::Failed) {
        if (MessageBox(this,
                       QStringLiteral("通讯测试未通过，此时运行自动标定流程可能会失败，是否继续？"),
                       QStringLiteral("info"), MbButtons::YesNo) != MbAnswer::Yes)
            return;
    }
    if (MessageTarget* main = MainTarget())
        SendMessage(main, WM_SHOW_ASSISTANT, 0, 0);
}

void AutoSetQarvMultimeterDlg::OnMeterEvent()
{
    g_Multimeter.m_DataArrived = true;
    g_Multimeter.TakeInput();
    // Every arrival starts the quiet time afresh. With data at 0, 10 and 20 ms, the line counts as
    // quiet at about 50 ms, kQuietMs after the last piece.
    SetTimer(kQuietTimer, kQuietMs);
}

bool AutoSetQarvMultimeterDlg::WaitMeterReading()
{
    // All end conditions left from an earlier wait are reset first, or this one could end at once.
    // g_AutomationAborted is not reset here: an abort already under way still ends the wait.
    m_Quiet = false;
    m_ReadingStopped = false;
    g_StopWaits = false;
    g_Multimeter.m_ReadOk = false;
    // Events keep running during the wait, which is how OnMeterEvent and OnTimer can change what
    // the condition looks at. It ends on a complete line, a quiet line, Stop, an abort, or after
    // kReadingLimitMs.
    RunNestedLoopUntil(
        [this] {
            return g_Multimeter.LineComplete() || m_Quiet || g_StopWaits || g_AutomationAborted;
        },
        kReadingLimitMs);
    // A timer left running could fire during the next wait and end it before its reply is
    // complete.
    KillTimer(kQuietTimer);
    if (g_AutomationAborted)
        return false;
    // Stop and abort both return false without a message box. Only Stop sets m_ReadingStopped,
    // which lets a caller tell it from a failed reading through ReadingStopped.
    if (g_StopWaits) {
        m_ReadingStopped = true;
        return false;
    }
    // A quiet line and the time limit also lead here, so ReadReply decides whether what has
    // arrived is a reading. The value itself is left in g_Multimeter.m_Value.
    if (g_Multimeter.ReadReply(nullptr)) {
        g_Multimeter.m_DataArrived = false;
        g_Multimeter.m_ReadOk = true;
        return true;
    }
    MessageBox(this, QStringLiteral("万用表读数失败！"), QStringLiteral("MyMultimeter"));
    return false;
}

LRESULT AutoSetQarvMultimeterDlg::OnMessage(unsigned id, WPARAM, LPARAM)
{
    if (id == WM_METER_DATA)
        OnMeterEvent();
    return 0;
}

void AutoSetQarvMultimeterDlg::OnTimer(unsigned id)
{
    if (id == kQuietTimer) {
        // Stopped by hand so that it fires once for each quiet period; WaitMeterReading sees the
        // flag at its next check.
        KillTimer(kQuietTimer);
        m_Quiet = true;
    }
}

// ---- UDP set-up page -------------------------------------------------------------------------

AutoSetQarvUdpSetDlg::AutoSetQarvUdpSetDlg(QWidget* parent) : CPageDialog(kTemplateId, parent) {}

// Lays out the link settings above a box for trying the link by hand. The address and port fields
// stay empty until showEvent fills them.
bool AutoSetQarvUdpSetDlg::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    auto* outer = new QVBoxLayout(this);
    auto* settings = new QGroupBox(LoadLangString(4459), this);
    outer->addWidget(settings);
    auto* grid = new QGridLayout(settings);
    m_OwnAddress = ReadOnlyEdit(settings);
    m_LocalPort = new QLineEdit(settings);
    m_PeerAddress = new QLineEdit(settings);
    m_PeerPort = new QLineEdit(settings);
    grid->addWidget(new QLabel(QStringLiteral("MyIP："), settings), 0, 0);
    grid->addWidget(m_OwnAddress, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("My Port："), settings), 1, 0);
    grid->addWidget(m_LocalPort, 1, 1);
    grid->addWidget(new QLabel(LoadLangString(4462), settings), 2, 0);
    grid->addWidget(m_PeerAddress, 2, 1);
    grid->addWidget(new QLabel(LoadLangString(4456), settings), 3, 0);
    grid->addWidget(m_PeerPort, 3, 1);
    m_Apply = new QPushButton(LoadLangString(4458), settings);
    auto* control = new QPushButton(LoadLangString(4457), settings);
    grid->addWidget(m_Apply, 4, 0);
    grid->addWidget(control, 4, 1);
    m_Status = new QLabel(settings);
    m_Status->setWordWrap(true);
    grid->addWidget(m_Status, 5, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    connect(m_Apply, &QPushButton::clicked, this, [this] { OnBnClickedApplySettings(); });
    connect(control, &QPushButton::clicked, this, [this] { OnBnClickedUdpControl(); });

    auto* test = new QGroupBox(LoadLangString(4464), this);
    outer->addWidget(test);
    auto* box = new QVBoxLayout(test);
    box->addWidget(new QLabel(LoadLangString(4463), test));
    m_Send = new QPlainTextEdit(test);
    box->addWidget(m_Send);
    m_SendButton = new QPushButton(LoadLangString(4461), test);
    box->addWidget(m_SendButton);
    connect(m_SendButton, &QPushButton::clicked, this, [this] { OnBnClickedTestSend(); });
    box->addWidget(new QLabel(LoadLangString(4460), test));
    m_Receive = new QPlainTextEdit(test);
    m_Receive->setReadOnly(true);
    box->addWidget(m_Receive);
    return true;
}

void AutoSetQarvUdpSetDlg::OnDestroyPage()
{
    KillTimer(kReceiveTimer);
    // -1 means that nothing has been shown yet, so the first text after the page is made again
    // appears without delay.
    m_ReceiveShownMs = -1;
    m_OwnAddress = m_LocalPort = m_PeerAddress = m_PeerPort = nullptr;
    m_Send = m_Receive = nullptr;
    m_Apply = m_SendButton = nullptr;
    m_Status = nullptr;
}

void AutoSetQarvUdpSetDlg::showEvent(QShowEvent* event)
{
    CPageDialog::showEvent(event);
    if (!m_OwnAddress)
        return;
    // Taken from the live link, not from the saved choices. Edits that were not applied are
    // overwritten at the next show.
    m_OwnAddress->setText(g_RemoteUdp.m_OwnAddress);
    m_LocalPort->setText(QString::number(g_RemoteUdp.m_LocalPort));
    m_PeerAddress->setText(QString::fromStdString(g_RemoteUdp.m_RemoteAddress));
    m_PeerPort->setText(QString::number(g_RemoteUdp.m_RemotePort));
}

void AutoSetQarvUdpSetDlg::OnBnClickedApplySettings()
{
    if (!m_PeerAddress)
        return;
    // A new socket would take the place of the one the running command replies on.
    if (UnattendedCommandRunning()) {
        m_Status->setText(LoadLangString(kApplyRefusedId));
        return;
    }
    m_Status->clear();
    // Checked before the socket is touched: a refused setting leaves the link as it was.
    const QString address = m_PeerAddress->text().trimmed();
    QHostAddress peer;
    // Only a full IPv4 address passes. The count of dots also refuses shortened forms with fewer
    // than four parts, which an address parser may accept.
    const bool addressOk = peer.setAddress(address) &&
                           peer.protocol() == QAbstractSocket::IPv4Protocol &&
                           address.count(QLatin1Char('.')) == 3;
    bool localOk = false;
    bool remoteOk = false;
    const int localPort = m_LocalPort->text().trimmed().toInt(&localOk);
    const int remotePort = m_PeerPort->text().trimmed().toInt(&remoteOk);
    // An empty or non-numeric port fails through its ok flag. The range check then refuses 0 and
    // 65536 but takes 1 and 65535.
    if (!addressOk || !localOk || !remoteOk || localPort < 1 || localPort > 65535 ||
        remotePort < 1 || remotePort > 65535) {
        MessageBox(this, LoadLangString(kPortsRefusedId), QStringLiteral("MyUdp"), MbButtons::Ok,
                   MbIcon::Error);
        return;
    }
    // Replies sent to the link's own endpoint would come back as commands, for ever.
    if (CMyUdp::IsOwnEndpoint(peer.toString(), remotePort, localPort)) {
        MessageBox(this, LoadLangString(kOwnPeerRefusedId).arg(peer.toString()).arg(remotePort),
                   QStringLiteral("MyUdp"), MbButtons::Ok, MbIcon::Error);
        return;
    }
    // CreateSocket has no parameters, so the checked settings go into the link before it is
    // called. The address is stored in the normalised form that QHostAddress gives, not as typed.
    g_RemoteUdp.m_RemoteAddress = ToAnsi(peer.toString());
    g_RemoteUdp.m_LocalPort = localPort;
    g_RemoteUdp.m_RemotePort = remotePort;
    if (!g_RemoteUdp.CreateSocket()) {
        MessageBox(this, QStringLiteral("IP、端口设置失败！"), QStringLiteral("MyUdp"), MbButtons::Ok,
                   MbIcon::Error);
        return;
    }
    // Registered before the box: a command that comes while the box is up is read.
    if (!g_RemoteUdp.m_Socket.NotifyReadable(MainTarget(), WM_REMOTE_SOCKET)) {
        MessageBox(this, QStringLiteral("注册网络读取事件失败"), QStringLiteral("MyUdp"),
                   MbButtons::Ok, MbIcon::Error);
        return;
    }
    MessageBox(this, QStringLiteral("IP、端口设置成功！"), QStringLiteral("MyUdp"));
    // Saved only after both the socket and its read notification have succeeded, so settings that
    // failed are not kept as the last choice.
    g_LocalEntry.extendIP = peer.toString();
    g_LocalEntry.extendPort = remotePort;
    g_LocalEntry.myPort = localPort;
    SaveLastChoices(this);
}

void AutoSetQarvUdpSetDlg::OnBnClickedUdpControl()
{
    if (MessageTarget* main = MainTarget())
        SendMessage(main, WM_SHOW_UDP_ASSISTANT, 0, 0);
}

void AutoSetQarvUdpSetDlg::OnBnClickedTestSend()
{
    if (!m_Send)
        return;
    // Goes out through the link as it stands; addresses and ports typed above but not yet applied
    // have no effect on it.
    g_RemoteUdp.m_SendBuffer = ToAnsi(m_Send->toPlainText());
    g_RemoteUdp.SendData();
}

LRESULT AutoSetQarvUdpSetDlg::OnUdpText()
{
    // Limits how often the box is redrawn without losing the newest text. If text was shown at
    // 1000 ms and more comes at 1050, a timer of 150 ms is set; text at 1120 only replaces
    // m_Received, and at 1200 the timer shows that one. Texts in between are never displayed.
    m_Received = g_RemoteUdp.m_ReceivedText;
    const long long now = SteadyMs();
    if (m_ReceiveShownMs < 0 || now - m_ReceiveShownMs >= kReceiveShowMs)
        ShowReceived();
    else if (!IsTimerRunning(kReceiveTimer))
        SetTimer(kReceiveTimer, unsigned(kReceiveShowMs - (now - m_ReceiveShownMs)));
    return 0;
}

void AutoSetQarvUdpSetDlg::ShowReceived()
{
    // Called directly or by the timer. Stopping the timer in both cases keeps it from repeating,
    // and the new time stamp starts the next interval.
    KillTimer(kReceiveTimer);
    m_ReceiveShownMs = SteadyMs();
    if (m_Receive)
        m_Receive->setPlainText(m_Received);
}

void AutoSetQarvUdpSetDlg::OnTimer(unsigned id)
{
    if (id == kReceiveTimer)
        ShowReceived();
}

LRESULT AutoSetQarvUdpSetDlg::OnMessage(unsigned id, WPARAM, LPARAM)
{
    if (id == WM_UDP_TEXT)
        return OnUdpText();
    return 0;
}

// ---- The tab ---------------------------------------------------------------------------------

CAutoSetDlg::CAutoSetDlg(QWidget* parent) : CPageDialog(kTemplateId, parent) {}

CAutoSetDlg::~CAutoSetDlg() = default;

// Makes the empty frames only. The pages need the ports chosen when communication starts, so
// CreatePages adds them later.
bool CAutoSetDlg::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    // The two set-up pages side by side, each on half of the tab; each scrolls on its own.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 6, 4, 6);
    layout->setSpacing(6);
    m_MultimeterFrame = new CPageFrame(this);
    m_UdpFrame = new CPageFrame(this);
    layout->addWidget(m_MultimeterFrame, 1);
    layout->addWidget(m_UdpFrame, 1);
    return true;
}

void CAutoSetDlg::OnDestroyPage()
{
    // The set-up pages are members: take them out of our window before it goes.
    DestroyPages();
    // A Qt parent deletes its children, and these pages are members that the tab destroys itself.
    // Left as children of a frame, they would be destroyed twice.
    m_MultimeterPage.setParent(nullptr);
    m_UdpPage.setParent(nullptr);
    m_MultimeterFrame = nullptr;
    m_UdpFrame = nullptr;
}

void CAutoSetDlg::CreatePages()
{
    // Without a frame the tab itself becomes the parent, and the page is then not placed in a
    // layout here.
    m_MultimeterPage.Create(m_MultimeterFrame ? m_MultimeterFrame->Holder()
                                              : static_cast<QWidget*>(this));
    m_UdpPage.Create(m_UdpFrame ? m_UdpFrame->Holder() : static_cast<QWidget*>(this));
    if (m_MultimeterFrame)
        m_MultimeterFrame->Place(&m_MultimeterPage);
    if (m_UdpFrame)
        m_UdpFrame->Place(&m_UdpPage);
    // The tab's showEvent is already past when pages are made on a visible tab, so they are shown
    // here. On a hidden tab showEvent does it later.
    if (isVisible()) {
        m_MultimeterPage.show();
        m_UdpPage.show();
    }
}

void CAutoSetDlg::DestroyPages()
{
    // Only the windows go; the page objects stay, and CreatePages can make their windows again.
    m_MultimeterPage.DestroyPage();
    m_UdpPage.DestroyPage();
}

void CAutoSetDlg::showEvent(QShowEvent* event)
{
    CPageDialog::showEvent(event);
    // The test matters because a page not yet created has no parent, and showing it would open an
    // empty window of its own.
    if (m_MultimeterPage.IsCreated())
        m_MultimeterPage.show();
    if (m_UdpPage.IsCreated())
        m_UdpPage.show();
}

void CAutoSetDlg::hideEvent(QHideEvent* event)
{
    CPageDialog::hideEvent(event);
    // Hidden along with the tab, so the next show runs each page's showEvent again and reloads its
    // fields.
    if (m_MultimeterPage.IsCreated())
        m_MultimeterPage.hide();
    if (m_UdpPage.IsCreated())
        m_UdpPage.hide();
}
