#pragma once
// The accuracy calculator of the debug tab: fills the sensor's accuracy figures and the
// configured ranges from the device, then judges a measured output against the reference.
// Every figure, both input limits and the error are in one unit, the one the sensor's accuracy
// figures are given in (℃ for a temperature sensor, the input's own unit otherwise): an upload
// converts the device's range into it, and each of them is labelled with it.
#include "config/SensorRecords.h"
#include "framework/DebugPageBase.h"

#include <vector>

class CMyProgressCtrl;
class QLabel;
class QLineEdit;
class QPushButton;

// Program-own message: two limits of a range are equal, nothing can be computed.
constexpr int kMsgEqualLimits = 9140;
// Program-own status: the line's values cannot be read by this upload; they are typed.
constexpr int kMsgValuesAreTyped = 9871;
// Program-own message: the device's range is in a unit the accuracy figures cannot be compared in.
constexpr int kMsgRangeUnitDiffers = 9141;

class CDebugOstraCalculatorDlg : public CMyCalculatorVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 136;
    explicit CDebugOstraCalculatorDlg(QWidget* parent = nullptr);
    ~CDebugOstraCalculatorDlg() override;

    bool OnInitDialog() override;

    // Upload button: refused while any device operation runs. The Lumbo key sends nothing and
    // says that its line has no range to read.
    bool OnBnClickedUploadInfo();
    bool UploadRegularInfo();
    bool UploadBrennikInfo();
    // Compute button: the result text, or a message and nothing written.
    bool ComputeAccuracy();

    // Built by OnInitDialog.
    QLineEdit* m_Model = nullptr;
    QLineEdit* m_Absolute = nullptr;
    QLineEdit* m_Relative = nullptr;
    QLineEdit* m_Cjc = nullptr;
    QLineEdit* m_Coefficient = nullptr;
    QLineEdit* m_InputHigh = nullptr;
    QLineEdit* m_InputLow = nullptr;
    QLineEdit* m_OutputHigh = nullptr;
    QLineEdit* m_OutputLow = nullptr;
    QLineEdit* m_Standard = nullptr;
    QLineEdit* m_Actual = nullptr;
    QLineEdit* m_Result = nullptr;
    QPushButton* m_Upload = nullptr;
    QPushButton* m_Compute = nullptr;
    CMyProgressCtrl* m_Progress = nullptr;
    QLabel* m_Status = nullptr;
    // The unit labels beside the absolute accuracy, the cold-junction error and the two limits.
    QLabel* m_AbsoluteUnit = nullptr;
    QLabel* m_CjcUnit = nullptr;
    QLabel* m_InputHighUnit = nullptr;
    QLabel* m_InputLowUnit = nullptr;

    // The unit the figures, the input limits and the error are in; empty while unknown.
    const QString& Unit() const { return m_Unit; }

protected:
    void OnDestroyPage() override;

private:
    // Fills the four accuracy fields and the unit from the first entry of code in the group
    // named type; false when there is none.
    bool FillFigures(const std::vector<GraduationGroup>& groups, const QString& type, int code);
    void SetUnit(const QString& unit);

    QString m_Unit;
};
