#pragma once
// The frequency calculator of the debug tab, an offline aid for the frequency converter: the
// range points, alarm points and dead bands of an input range, and a converter between percent,
// input value and output value. It never talks to the device.
#include "framework/DebugPageBase.h"
#include "framework/SetPointObjects.h"

#include <QString>
#include <array>
#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;

// The calculator's units and the converter field used last; they outlive the window.
struct SpareTextRecord
{
    int activeField = 0;  // 0 percentage, 1 input value, 2 output value
    QString inputUnit = QStringLiteral("Hz");
    QString lastInputUnit = QStringLiteral("Hz");
    QString outputUnit = QStringLiteral("mA");
    QString lastOutputUnit = QStringLiteral("mA");
};
extern SpareTextRecord g_SpareTextRecord;
// The range limits of the last compute or conversion, as typed.
extern QString g_CalcInputHigh;
extern QString g_CalcInputLow;
extern QString g_CalcOutputHigh;
extern QString g_CalcOutputLow;

class Debug_Calculator_Freq : public CMyCalculatorVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 226;
    explicit Debug_Calculator_Freq(QWidget* parent = nullptr);
    ~Debug_Calculator_Freq() override;

    bool OnInitDialog() override;

    // One number row: its edit and the rule that fills it.
    class CFreqItem : public CObjCalculator
    {
    public:
        std::function<bool(CFreqItem&)> m_Compute;
        bool ComputeValue() override { return m_Compute ? m_Compute(*this) : true; }
        void Show(const QString& text);
    };

    bool OnBnClickedStartCalc();
    void OnBnClickedClearValues();
    void OnCbnSelchangeInputUnit();
    void OnCbnSelchangeOutputUnit();
    bool OnBnClickedConvert();
    void OnBnClickedClearConverter();

    CFreqItem m_InputHigh, m_InputLow, m_OutputHigh, m_OutputLow;
    CFreqItem m_Perc0, m_Perc50, m_Perc100, m_OutPerc0, m_OutPerc50, m_OutPerc100;
    CFreqItem m_AlarmH, m_AlarmL, m_DeadH, m_DeadL;
    std::vector<CFreqItem*> computeList, inputUnitList, outputUnitList;

    // Built by OnInitDialog.
    QComboBox* m_InputUnit = nullptr;
    QComboBox* m_OutputUnit = nullptr;
    std::array<QLineEdit*, 3> m_Converter{};  // percentage, input value, output value

protected:
    void OnDestroyPage() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QString Placeholder(int field);
    bool IsPlaceholder(const QString& text) const;
    void Recolour(QLineEdit* field);
    void ScaleList(const std::vector<CFreqItem*>& list, float factor, bool divide);
};
