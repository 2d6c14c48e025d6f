#pragma once
// The Rundel calibration page: the one or two outputs, each driven to its 4 mA and 20 mA raw
// points and stored from the meter readings typed in. No read-backs, no fixed output.
#include "framework/CalibrationControls.h"
#include "framework/SettingPageBase.h"
#include "lines/common/RegularCalibration.h"

class QComboBox;
class QPushButton;

class SettingRundelCalibrateDlg : public CMySettingDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 227;

    explicit SettingRundelCalibrateDlg(QWidget* parent = nullptr);
    ~SettingRundelCalibrateDlg() override;

    bool OnInitDialog() override;

    class CObjCali4mACH1 : public CRegularOutputPoint {};
    class CObjCali20mACH1 : public CRegularOutputPoint {};
    class CObjCali4mACH2 : public CRegularOutputPoint {};
    class CObjCali20mACH2 : public CRegularOutputPoint {};

    CObjCali4mACH1 m_Cali4mACH1;
    CObjCali20mACH1 m_Cali20mACH1;
    CObjCali4mACH2 m_Cali4mACH2;
    CObjCali20mACH2 m_Cali20mACH2;

    // Kept for the whole run, not reset when the page is built again.
    SelectionToggle m_SetPointToggle{true};

    QPushButton* m_pSave = nullptr;
    QPushButton* m_pSetPointToggle = nullptr;
    QComboBox* m_pRangeCH1 = nullptr;
    QComboBox* m_pRangeCH2 = nullptr;

protected:
    void OnDestroyPage() override;
};
