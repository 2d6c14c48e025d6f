#pragma once
// The Ostra read-back page: the stored calibration points of up to two channels (resistance
// reference, 100 mV, 4 mA and 20 mA), rows by input type, layout and chip.
#include "framework/DebugPageBase.h"
#include "lines/common/ReadBackItems.h"

class CDebugOstraGetPara : public CMyDebugGetParaDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 141;
    explicit CDebugOstraGetPara(QWidget* parent = nullptr);
    ~CDebugOstraGetPara() override;

    bool OnInitDialog() override;

    CReadBackItem m_RtdCH1, m_RtdCH2, m_MVCH1, m_MVCH2;
    CReadBackItem m_4mACH1, m_20mACH1, m_4mACH2, m_20mACH2;
};
