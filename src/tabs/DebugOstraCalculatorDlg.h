#pragma once
// The accuracy calculator of the debug tab: fills the sensor's accuracy figures and the
// configured ranges from the device, then judges a measured output against the reference.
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

protected:
    void OnDestroyPage() override;

private:
    // Fills the four accuracy fields from the first entry of code in the group named type;
    // false when there is none.
    bool FillFigures(const std::vector<GraduationGroup>& groups, const QString& type, int code);
};
