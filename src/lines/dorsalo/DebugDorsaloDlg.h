#pragma once
// The Dorsalo read-back page: the input points, both output channels' points and the diagnosis switch.
#include "framework/DebugPageBase.h"
#include "lines/common/ReadBackItems.h"

class DebugDorsaloGetParaDlg : public CMyDebugGetParaDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 225;
    explicit DebugDorsaloGetParaDlg(QWidget* parent = nullptr);
    ~DebugDorsaloGetParaDlg() override;

    bool OnInitDialog() override;

    CReadBackItem m_Rtd, m_MV, m_4mACH1, m_20mACH1, m_4mACH2, m_20mACH2, m_DiagnoseSwitch;
};
