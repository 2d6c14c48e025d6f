#pragma once
// The Nimbo read-back page: the four input and output calibration points.
#include "framework/DebugPageBase.h"
#include "lines/common/ReadBackItems.h"

class DebugNimboGetParaDlg : public CMyDebugGetParaDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 149;
    explicit DebugNimboGetParaDlg(QWidget* parent = nullptr);
    ~DebugNimboGetParaDlg() override;

    bool OnInitDialog() override;

    CReadBackItem m_Rtd, m_MV, m_4mA, m_20mA;
};
