#pragma once
// The Lumbo read-back page: the input's 20 mA (or 10 V) point and the lower and upper points of
// each output channel; a type combo per row picks the current or the voltage points.
#include "framework/DebugPageBase.h"
#include "lines/common/ReadBackItems.h"

#include <array>

class QComboBox;

class DebugLumboGetParaDlg : public CMyDebugGetParaDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 163;
    explicit DebugLumboGetParaDlg(QWidget* parent = nullptr);
    ~DebugLumboGetParaDlg() override;

    bool OnInitDialog() override;

    // Type combos: selection 0 current points, any other the voltage points.
    void OnCbnSelchangeInputType();
    void OnCbnSelchangeTypeCH(int channel);  // 1 to 4

    CReadBackItem m_Input20mA;
    std::array<CReadBackItem, 4> m_Low;   // 4 mA (1 V) point of CH1 to CH4
    std::array<CReadBackItem, 4> m_High;  // 20 mA (10 V) point
    QComboBox* m_InputType = nullptr;
    std::array<QComboBox*, 4> m_ChannelType{};

protected:
    void OnDestroyPage() override;
};
