#pragma once
// Calibration set points and calculator values.
#include <QString>
#include <vector>

class CDeviceComm;
class CColorButton;
class QLabel;
class QLineEdit;
class QWidget;

// One reference point of a calibration or monitoring page (the 4 mA point of an output, a
// range end of an input) with its edit, select box and written mark. Pages override the
// device operations (slot 0 measures or prepares the point, slot 1 stores it) and CheckLimits.
class CSetObjProcess
{
public:
    CSetObjProcess() = default;
    virtual ~CSetObjProcess();
    CSetObjProcess(const CSetObjProcess&) = delete;
    CSetObjProcess& operator=(const CSetObjProcess&) = delete;

    // The virtual table, in slot order.
    virtual bool ReadFromDevice(CDeviceComm* comm);
    virtual bool WriteToDevice(CDeviceComm* comm);
    virtual bool ShowValue();
    virtual bool FetchValue();
    // Out of range asks the user (Yes accepts the point); a value that is not one complete
    // number is refused outright.
    virtual bool CheckRange(double maximum, double minimum);
    virtual bool CheckLimits();
    // How a flow's limit question names the point.
    virtual QString QuestionName() const { return m_Caption; }
    virtual bool ShowWrittenMark(bool on);
    virtual bool EnableItemControls(bool on);
    virtual bool ShowItemControls(bool on);
    virtual bool ClearValue();

    bool IsChecked() const;
    // The selected index of the point's range combo; -1 without one.
    int RangeIndex() const;
    // A literal caption on the point's button (no button: nothing).
    void SetButtonText(const QString& text);

    QString m_Caption;
    QString m_Key;
    QString m_Value;
    QLabel* m_pWrittenMark = nullptr;
    // Companion controls of the point: the unit label (enabled and shown with the item), the
    // range combo (only shown with it) and the action button (enabled and shown with it).
    QWidget* m_pUnit = nullptr;
    QLineEdit* m_pEdit = nullptr;
    CColorButton* m_pSelectBox = nullptr;
    QWidget* m_pRangeCombo = nullptr;
    QWidget* m_pButton = nullptr;
    unsigned char m_FilterKind = 0;
    // False for a set point that stores no calibration of the device (a check sum, a switch,
    // an identity, an output the model lacks): a flow need not save it.
    bool m_IsCalibrationPoint = true;
};

// The point's measure button drives an output of the device (its 4 or 20 mA, 2 or 10 V, or a
// raw output value), which the device keeps driving until the page's Exit ends it.
bool DrivesOutput(const QString& key);

// The points of a calibration or monitoring page, in the order of checking and saving.
struct SetPointGroup
{
    QString m_Name;
    std::vector<CSetObjProcess*> m_Items;
};

// One input or result field of a calculator page.
class CObjCalculator
{
public:
    CObjCalculator() = default;
    virtual ~CObjCalculator();
    CObjCalculator(const CObjCalculator&) = delete;
    CObjCalculator& operator=(const CObjCalculator&) = delete;

    virtual bool FetchInput();
    virtual bool ComputeValue();

    QString m_Value;
    QLabel* m_pLabel = nullptr;
    QLineEdit* m_pEdit = nullptr;
};
