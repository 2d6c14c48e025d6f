#pragma once
// The Yelvan read-back page: the input's two calibration points (resistance and millivolt, or
// two current points on a current-input model) and the output's 4 mA and 20 mA points.
#include "framework/DebugPageBase.h"
#include "lines/common/ReadBackItems.h"

class CDebugYelvanGetPara : public CMyDebugGetParaDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 211;
    explicit CDebugYelvanGetPara(QWidget* parent = nullptr);
    ~CDebugYelvanGetPara() override;

    bool OnInitDialog() override;

    CReadBackItem m_RtdCH1, m_MVCH1, m_4mACH1, m_20mACH1;
};
