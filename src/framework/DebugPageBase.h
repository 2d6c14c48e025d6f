#pragma once
// Bases of the debug tab's pages: the read-back page that uploads the calibration data stored
// in the device, and the calculators.
#include "framework/PageBase.h"
#include "framework/ParamObjects.h"

class CDeviceComm;
class CMyProgressCtrl;
class QLabel;

class CMyDebugGetParaDlgVP : public CPageDialog
{
    Q_OBJECT
public:
    explicit CMyDebugGetParaDlgVP(int templateId = 0, QWidget* parent = nullptr);
    ~CMyDebugGetParaDlgVP() override;

    // Reads every item in order; stops at the first failure with the item's caption and the
    // failure text in the status line.
    virtual bool UploadAll();
    // The upload button: UploadAll as one device operation. Pressed while any device
    // operation runs (this page's own upload included), it is refused: nothing is sent and
    // nothing shown, and the running one ends normally.
    bool OnBnClickedUploadPara();

    ParamGroup m_Group;
    ParamGroup* m_pGroup = &m_Group;
    CDeviceComm* m_pComm = nullptr;
    CMyProgressCtrl* m_pProgress = nullptr;
    QLabel* m_pStatus = nullptr;

protected:
    void OnDestroyPage() override;
};

class CMyCalculatorVP : public CPageDialog
{
    Q_OBJECT
public:
    explicit CMyCalculatorVP(int templateId = 0, QWidget* parent = nullptr);
    ~CMyCalculatorVP() override;

    virtual bool CalculatorHook() { return true; }

    CDeviceComm* m_pComm = nullptr;
};
