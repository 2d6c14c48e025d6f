#pragma once
// The frequency converter's read-back page: the three output calibration words, raw.
#include "framework/DebugPageBase.h"
#include "lines/common/ReadBackItems.h"

class CDebugNabbitGetPara : public CMyDebugGetParaDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 218;
    explicit CDebugNabbitGetPara(QWidget* parent = nullptr);
    ~CDebugNabbitGetPara() override;

    bool OnInitDialog() override;

    CReadBackItem m_0mA, m_4mA, m_20mA;
};
