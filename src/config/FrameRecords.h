#pragma once
// The frame configuration (FrameXml.xml): release, title, tabs per release, serial framing
// profiles and button skins.
#include <QString>
#include <vector>

class QWidget;

// One serial framing profile ("COMforRegular", "COMforBrennik", ...).
struct PortTypeRecord
{
    QString NameID;
    int BaudRate = 0;
    QString Parity;  // parity letter: N, E, O, M or S
    int DataBits = 0;
    int StopBits = 0;
};

// The tabs one release shows.
struct TabFlagsRecord
{
    QString releaseName;
    bool ModelSelectDlg = false;
    bool AutoSetDlg = false;
    bool ConfigDlg = false;
    bool SettingDlg = false;
    bool MonitorDlg = false;
    bool DebugDlg = false;
    bool AboutDlg = false;
};

// One tab of the main window, built from the tab flags by the shell.
struct TabRecord
{
    int dialogId = 0;
    QWidget* page = nullptr;  // a member of the main window
    QString caption;
    QString name;  // fixed name, such as "ConfigDlg"
};

// One button skin; read and kept, nothing draws with it.
struct FrameButtonRecord
{
    QString Normal;
    QString Hot;
    QString BtnText;
};

struct FrameInfoRecord
{
    QString Release;  // "User", "Factory" or "Test": the running release
    QString Title;
    QString Language;  // kept; the interface language comes from LocalEntry
    std::vector<TabFlagsRecord> tabFlags;
    std::vector<TabRecord> tabs;
    std::vector<FrameButtonRecord> buttons;
};
