#pragma once
// The automatic-calibration tab: holds the multimeter and UDP set-up pages, which it creates
// on its two frames once communication has started.
#include "comm/MSComm.h"
#include "config/FrameRecords.h"
#include "framework/PageBase.h"

#include <memory>

class CPageFrame;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Set-up of the reference multimeter (port, meter type, communication test).
class AutoSetQarvMultimeterDlg : public CPageDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 143;
    // A Factory reading ends this long after the line went quiet, and at the latest this
    // long after the request's pause.
    static constexpr int kQuietMs = 30;
    static constexpr int kReadingLimitMs = 2000;
    static constexpr unsigned kQuietTimer = 3;

    explicit AutoSetQarvMultimeterDlg(QWidget* parent = nullptr);
    ~AutoSetQarvMultimeterDlg() override;

    // The device port and its profile, as the start of communication chose them.
    void SetDevicePort(int port, const PortTypeRecord* type);

    bool RefreshPorts(const QString& meterName);
    bool ShowMeterPortType(const QString& profileName);
    bool TestMeter();
    void OnBnClickedCommTest() { TestMeter(); }
    void OnBnClickedAutoCalibrate();
    // The control's communication event.
    void OnMeterEvent();
    // Waits for the Factory reading; true when one was read (g_Multimeter.m_Value).
    bool WaitMeterReading();
    // The wait ended by Stop.
    bool ReadingStopped() const { return m_ReadingStopped; }

    LRESULT OnMessage(unsigned id, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(unsigned id) override;

    QComboBox* MeterList() const { return m_MeterList; }
    QComboBox* PortList() const { return m_PortList; }
    QLineEdit* ReadingEdit() const { return m_Reading; }
    QLineEdit* BaudEdit() const { return m_Baud; }
    QPushButton* TestButton() const { return m_Test; }
    QPushButton* AutoButton() const { return m_Auto; }
    CMSComm* Control() const { return m_Control.get(); }
    const PortTypeRecord& MeterProfile() const { return m_Profile; }

protected:
    bool OnInitDialog() override;
    void OnDestroyPage() override;
    void showEvent(QShowEvent* event) override;

private:
    enum class MeterTest { Passed, Failed, Refused };
    // The test is a device operation: refused (9150) while another one or the automation runs.
    MeterTest RunMeterTest();
    // The port of the selected (or typed) row; 0 (after the message) when there is none.
    int SelectedPort();

    PortTypeRecord m_Profile;
    std::unique_ptr<CMSComm> m_Control;
    int m_DevicePort = 0;
    const PortTypeRecord* m_DevicePortType = nullptr;
    bool m_Quiet = false;
    bool m_ReadingStopped = false;

    QComboBox* m_MeterList = nullptr;
    QComboBox* m_PortList = nullptr;
    QLineEdit* m_Reading = nullptr;
    QLineEdit* m_Baud = nullptr;
    QLineEdit* m_DataBits = nullptr;
    QLineEdit* m_Parity = nullptr;
    QLineEdit* m_StopBits = nullptr;
    QPushButton* m_Auto = nullptr;
    QPushButton* m_Test = nullptr;
};

// The device port the Factory port list was last built for.
extern int g_MeterScanDevicePort;

// Set-up of the remote-control link (control system's address and ports).
class AutoSetQarvUdpSetDlg : public CPageDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 158;
    explicit AutoSetQarvUdpSetDlg(QWidget* parent = nullptr);

    void OnBnClickedApplySettings();
    void OnBnClickedUdpControl();
    void OnBnClickedTestSend();
    // The receive box shows the latest text, at most every kReceiveShowMs.
    LRESULT OnUdpText();
    LRESULT OnMessage(unsigned id, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(unsigned id) override;

    static constexpr long long kReceiveShowMs = 200;
    static constexpr unsigned kReceiveTimer = 1;

    QLineEdit* OwnAddressEdit() const { return m_OwnAddress; }
    QLineEdit* LocalPortEdit() const { return m_LocalPort; }
    QLineEdit* PeerAddressEdit() const { return m_PeerAddress; }
    QLineEdit* PeerPortEdit() const { return m_PeerPort; }
    QPlainTextEdit* SendBox() const { return m_Send; }
    QPlainTextEdit* ReceiveBox() const { return m_Receive; }
    QPushButton* ApplyButton() const { return m_Apply; }
    QPushButton* SendButton() const { return m_SendButton; }
    QLabel* StatusLine() const { return m_Status; }

protected:
    bool OnInitDialog() override;
    void OnDestroyPage() override;
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_OwnAddress = nullptr;
    QLineEdit* m_LocalPort = nullptr;
    QLineEdit* m_PeerAddress = nullptr;
    QLineEdit* m_PeerPort = nullptr;
    QPlainTextEdit* m_Send = nullptr;
    QPlainTextEdit* m_Receive = nullptr;
    QPushButton* m_Apply = nullptr;
    QPushButton* m_SendButton = nullptr;
    QLabel* m_Status = nullptr;
    void ShowReceived();
    QString m_Received;
    long long m_ReceiveShownMs = -1;
};

class CAutoSetDlg : public CPageDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 153;

    explicit CAutoSetDlg(QWidget* parent = nullptr);
    ~CAutoSetDlg() override;

    // Creates both set-up pages on their frames (1404 and 1405).
    virtual void CreatePages();
    // Takes down the windows of both set-up pages when they exist.
    virtual void DestroyPages();

    AutoSetQarvMultimeterDlg& MultimeterPage() { return m_MultimeterPage; }
    AutoSetQarvUdpSetDlg& UdpPage() { return m_UdpPage; }

protected:
    bool OnInitDialog() override;
    void OnDestroyPage() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    AutoSetQarvMultimeterDlg m_MultimeterPage;
    AutoSetQarvUdpSetDlg m_UdpPage;
    CPageFrame* m_MultimeterFrame = nullptr;
    CPageFrame* m_UdpFrame = nullptr;
};
