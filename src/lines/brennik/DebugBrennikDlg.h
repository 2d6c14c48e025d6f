#pragma once
// The Brennik read-back page: the input and output calibration points, the master supplies,
// both flash checksums and the diagnosis switch.
#include "framework/DebugPageBase.h"
#include "lines/common/ReadBackItems.h"

class DebugBrennikGetParaDlg : public CMyDebugGetParaDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 149;
    explicit DebugBrennikGetParaDlg(QWidget* parent = nullptr);
    ~DebugBrennikGetParaDlg() override;

    bool OnInitDialog() override;

    CReadBackItem m_Rtd, m_MV, m_4mA, m_20mA, m_MasterVcc12V, m_MasterVcc3V, m_MasterFlashCRC,
        m_SlaverFlashCRC, m_DiagnoseSwitch;
};
