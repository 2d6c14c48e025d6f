#pragma once
// The Hesk read-back page: the input and output calibration points, current and voltage; a
// bipolar ("PV") side has its own two points and no voltage points.
#include "framework/DebugPageBase.h"
#include "lines/common/ReadBackItems.h"

class DebugHeskGetParaDlg : public CMyDebugGetParaDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 186;
    explicit DebugHeskGetParaDlg(QWidget* parent = nullptr);
    ~DebugHeskGetParaDlg() override;

    bool OnInitDialog() override;

    CReadBackItem m_Input4mA, m_Input20mA, m_Input1V, m_Input10V;
    CReadBackItem m_Output4mA, m_Output20mA, m_Output1V, m_Output10V;
};
