#pragma once
// The Rundel read-back page: the 2 V and 10 V points of the first output and the 4 mA and
// 20 mA points of the second.
#include "framework/DebugPageBase.h"
#include "lines/common/ReadBackItems.h"

class CDebugRundelGetPara : public CMyDebugGetParaDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 229;
    explicit CDebugRundelGetPara(QWidget* parent = nullptr);
    ~CDebugRundelGetPara() override;

    bool OnInitDialog() override;

    CReadBackItem m_4mACH1, m_20mACH1, m_4mACH2, m_20mACH2;
};
