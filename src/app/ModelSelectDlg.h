#pragma once
// The model-selection tab: series and model lists with their pictures, the serial settings of
// the model's framing profile, the ports that could be opened, the start of communication
// (open the port, identify the device, rebuild every tab) and the language switch.
#include "app/FeatureChecks.h"
#include "comm/DeviceComm.h"
#include "framework/PageBase.h"

#include "config/FlowRecords.h"
#include "config/FrameRecords.h"
#include "config/ModelRecords.h"

#include <QImage>
#include <QRect>
#include <QTimer>
#include <vector>

class CAutoSetDlg;
class CMyTabCtrl;
class ConfigDlg;
class DebugDlg;
class MonitorDlg;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class SettingDlg;

class ModelSelectDlg : public CPageDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 123;
    // The template's size: the controls stand where it puts them; a larger page widens the lists.
    static constexpr int kTemplateWidth = 884;
    static constexpr int kTemplateHeight = 402;

    explicit ModelSelectDlg(QWidget* parent = nullptr);
    ~ModelSelectDlg() override;

    bool SetPages(ConfigDlg* config, SettingDlg* setting, DebugDlg* debug, MonitorDlg* monitor,
                  CAutoSetDlg* autoSet, CMyTabCtrl* tab, CTypeFeature* defaultFeature);
    // The check object of a version's typeFeature key; null for a key without a check.
    CTypeFeature* SelectFeature(ModelVersionRecord version);
    bool UpdatePortList(const std::vector<SeriesRecord>& catalogue);
    bool FindPortType(const QString& name);
    bool ApplyLanguage();

    void OnLbnSelchangeSeries();
    void OnLbnSelchangeModel();
    void OnBnClickedStart();
    void OnBnClickedLanguage();

    // For the main window and the tests.
    QListWidget* SeriesList() const { return m_SeriesList; }
    QListWidget* ModelList() const { return m_ModelList; }
    QComboBox* PortList() const { return m_PortList; }
    QPushButton* StartButton() const { return m_StartButton; }
    QPushButton* LanguageButton() const { return m_LanguageButton; }
    QLineEdit* SettingField(int index) const { return m_Settings[index]; }  // baud, data, parity, stop
    const QString& ProfileName() const { return m_ProfileName; }
    const PortTypeRecord& Profile() const { return m_Profile; }
    const QImage& SeriesImage() const { return m_SeriesImage; }
    const QImage& ModelImage() const { return m_ModelImage; }
    QRect SeriesRect() const { return m_SeriesRect; }
    QRect ModelRect() const { return m_ModelRect; }
    // The bytes the two pictures decoded to, and how many files were decoded.
    long long DecodedBytes() const { return m_DecodedBytes; }
    int Decodes() const { return m_Decodes; }
    // Bytes of PNG image data the two pictures of the last choice inflated.
    long long InflatedBytes() const { return m_Inflated; }
    bool PagesBuilt() const { return m_PagesBuilt; }
    bool ScanDeferred() const { return m_DeferredScan.isActive(); }

protected:
    bool OnInitDialog() override;
    void OnDestroyPage() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceControls();
    void ListModels(const SeriesRecord& series);
    void ShowProfile();
    void ClearProfileFields();
    // The series and model pictures of the selection, when it names others than are loaded.
    void LoadPictures();
    const SeriesRecord* SelectedSeries() const;
    const ModelRecord* SelectedModel() const;
    bool Identify(const ModelRecord& model);
    void RebuildContainers();

    // What a start changes before it knows whether the device answers.
    struct SessionState
    {
        SelectionRecord selection;
        FlowRecord flow;
        int port = 0;
        const PortTypeRecord* portType = nullptr;
    };
    SessionState SaveSession() const;
    // Puts the running session back after a failed start and reopens its port with its own
    // profile; false when the port would not open.
    bool ResumeSession(const SessionState& state);
    void LockAfterLostPort(bool showPortMessage);

    QString m_ProfileName;
    PortTypeRecord m_Profile;
    QListWidget* m_SeriesList = nullptr;  // 1004
    QListWidget* m_ModelList = nullptr;   // 1005
    QComboBox* m_PortList = nullptr;      // 1014
    QLineEdit* m_Settings[4] = {};        // 1015 baud, 1017 data bits, 1016 parity, 1018 stop
    QLabel* m_Captions[6] = {};           // 1010, 1011, 1012, 1013, 1019, 1020
    QPushButton* m_StartButton = nullptr;     // 1001
    QPushButton* m_LanguageButton = nullptr;  // 920
    ConfigDlg* m_Config = nullptr;
    SettingDlg* m_Setting = nullptr;
    DebugDlg* m_Debug = nullptr;
    MonitorDlg* m_Monitor = nullptr;
    CAutoSetDlg* m_AutoSet = nullptr;
    CTypeFeature* m_Feature = nullptr;
    CMyTabCtrl* m_Tab = nullptr;
    CFeature_QarvLumbo m_LumboFeature;
    CFeature_Brennik m_BrennikFeature;
    CFeature_RegularOstra m_OstraFeature;
    CFeature_Rundel m_RundelFeature;
    CFeature_Nimbo m_NimboFeature;
    CFeature_QarvHesk m_HeskFeature;
    CFeature_Yelvan m_YelvanFeature;
    CFeature_Wend m_WendFeature;
    CFeature_NabbitPelko m_PelkoFeature;
    QImage m_SeriesImage;
    QImage m_ModelImage;
    QString m_SeriesImagePath;
    QString m_ModelImagePath;
    bool m_PicturesLoaded = false;
    long long m_DecodedBytes = 0;
    int m_Decodes = 0;
    long long m_Inflated = 0;
    QRect m_SeriesRect;
    QRect m_ModelRect;
    bool m_PagesBuilt = false;
    // Runs the port scan a click asked for while a device operation ran, once it has ended.
    QTimer m_DeferredScan;
};

// The shell's record of the port in use: the COM number and framing profile of the last start
// and whether its port opened.
extern int g_CurrentPort;
extern const PortTypeRecord* g_CurrentPortType;
extern bool g_PortOpened;

// Caption of boxes that carry the application's own name.
extern const char* const kApplicationTitle;

