#pragma once
// The Wend read-back page: the input points of one or two channels by sensor type, the
// output points of one or two outputs and the 10 kΩ / 2.2 kΩ points.
#include "framework/DebugPageBase.h"
#include "lines/common/ReadBackItems.h"

class DebugWendGetPara : public CMyDebugGetParaDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 210;
    explicit DebugWendGetPara(QWidget* parent = nullptr);
    ~DebugWendGetPara() override;

    bool OnInitDialog() override;

    CReadBackItem m_RtdCH1, m_RtdCH2, m_MVCH1, m_MVCH2, m_4mACH1, m_22kRtdCH1, m_20mACH1;
    CReadBackItem m_22kRtdCH2, m_4mACH2, m_20mACH2;
};
