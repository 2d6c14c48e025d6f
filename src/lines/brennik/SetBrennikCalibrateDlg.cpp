/*
 * Turns raw device counts into calibration values for the Brennik transmitter and builds the page
 * that stores them. For the inputs, supplies and checksums a button runs ReadFromDevice, which
 * fills the field with the measured value; the save button then goes through CheckAndSave.
 * OnInitDialog chooses the points by input type and gives them registers and limits from the
 * selected feature record. Set points defined here fall back to the global channel when handed
 * none, while the page's own commands use m_pComm directly.
 */
#include "lines/brennik/SetBrennikCalibrateDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/CustomControls.h"
#include "framework/DecimalValues.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "framework/PageOperation.h"
#include "lines/brennik/BrennikRegisters.h"
#include "lines/common/RegularItems.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/Sleep.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>

SelectionToggle SetBrennikCalibrateDlg::s_SetPointToggle{true};
SelectionToggle SetBrennikCalibrateDlg::s_ValueToggle{false};

namespace {

// The count of a full-scale input: 0x7FFFF0.
constexpr std::int64_t kFullScale = 8388592;

const BrennikFeatureRecord& Feature()
{
    return g_Selection.version.SBrennik;
}

// The match is exact and case-sensitive. A type that is neither "RTD" nor "TC" fails both tests,
// so the callers must cope with that third case.
bool InputIs(const char* type)
{
    return Feature().inputType == QLatin1String(type);
}

CDeviceComm* Channel(CDeviceComm* comm)
{
    return comm ? comm : &g_DeviceComm;
}

void ErrorBox(const QString& text)
{
    MessageBox(nullptr, text, QStringLiteral("error"));
}

// The value passes through float before it is formatted, so the text shows what a 32-bit float can
// hold: 16777217 would appear as 16777216.000.
void ShowMeasured(CSetObjProcess& point, double value)
{
    point.m_Value = CFormat("%.3f", double(static_cast<float>(value)));
    point.ShowValue();
}

// The flash captions bring their own colon, and the message that follows them begins with one.
QString CaptionWithoutColon(const QString& caption)
{
    // Trimmed first so that trailing blanks cannot hide a colon, and again at the end for blanks
    // that stood before it: "CRC ： " becomes "CRC". ASCII and full-width colons (U+FF1A) are both
    // removed.
    QString text = caption.trimmed();
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))
        text.chop(1);
    return text.trimmed();
}

}  // namespace

SetBrennikCalibrateDlg::SetBrennikCalibrateDlg(QWidget* parent) : CMySettingDlgVP(kTemplateId, parent) {}

SetBrennikCalibrateDlg::~SetBrennikCalibrateDlg() = default;

// ---- Set points ----

bool SetBrennikCalibrateDlg::CObjCaliRtd::ReadFromDevice(CDeviceComm* comm)
{
    int ad1 = 0, ad2 = 0;
    if (!Channel(comm)->ReadInt32(130, 32, &ad1) || !Channel(comm)->ReadInt32(134, 32, &ad2))
        return false;
    // The scale test is needed besides the divisor test: RTD counts of -5 and 10 would give a
    // divisor of 20 + 5 = 25 and pass, although the first count is out of range.
    const auto inScale = [](std::int64_t count) { return count >= 0 && count <= kFullScale; };
    std::int64_t divisor = 0;
    bool counts = inScale(ad1);
    // RTD uses both channels, so both must be in scale: counts of 100 and 55 give 110 - 100 = 10
    // and are refused, while 100 and 56 give 12 and go on. TC divides by the first count alone.
    // Any other type keeps the divisor at 0 and is refused.
    if (InputIs("RTD")) {
        divisor = 2 * std::int64_t{ad2} - ad1;
        counts = counts && inScale(ad2);
    } else if (InputIs("TC")) {
        divisor = ad1;
    }
    // A count outside the converter's scale has no resistance either (the input is wired
    // wrongly); within it the divisor cannot wrap.
    if (divisor <= 10 || !counts) {
        ErrorBox(LanguageIsEnglish() ? QString::fromUtf8("Please check wiring！")
                                     : QString::fromUtf8("标定除数过小，请检查接线！"));
        return false;
    }
    // With both counts at 4194296, half of full scale, the divisor is 4194296 for either input
    // type and the result is 300.100.
    ShowMeasured(*this, double(kFullScale - ad1) * 300.1 / double(divisor));
    return true;
}

bool SetBrennikCalibrateDlg::CObjCaliMV::ReadFromDevice(CDeviceComm* comm)
{
    int raw = 0;
    if (!Channel(comm)->ReadInt32(134, 32, &raw))
        return false;
    const std::uint32_t ad = static_cast<std::uint32_t>(raw);
    // The lower bound also keeps the division below away from zero; 10000 itself is accepted.
    if (ad < 10000) {
        ErrorBox(QString::fromUtf8("标定值溢出，请检查mV输入信号！"));
        return false;
    }
    // 838859200 is 100 x 8388592, the 100 mV source times the full-scale count: a count of 8388592
    // gives 100.000, one of 4194296 gives 200.000.
    ShowMeasured(*this, 838859200.0 / ad);
    return true;
}

bool SetBrennikCalibrateDlg::CSupplyPoint::ReadFromDevice(CDeviceComm* comm)
{
    // The drive command and the wait must come before the raw read, or the supply would be
    // measured without the 12 mA load. A failed write gives up before the two-second wait.
    if (m_Drive12) {
        if (!Channel(comm)->WriteFloat(0, 57, 12.0f))
            return false;
        BlockingSleep(2000);
    }
    std::uint16_t raw = 0;
    if (!Channel(comm)->ReadU16(m_RawRegister, 22, &raw))
        return false;
    // A raw 2048 is half of 4096 and so stands for 1.25 before the divider: 11.875 with the 12 V
    // point's 9.5, 3.750 with the other supply's 3.0.
    ShowMeasured(*this, raw * 2.5 * m_Divider / 4096);
    return true;
}

bool SetBrennikCalibrateDlg::CChecksumPoint::ReadFromDevice(CDeviceComm* comm)
{
    std::uint16_t sum = 0;
    if (!Channel(comm)->ReadU16(m_ReadRegister, 22, &sum))
        return false;
    m_Value = CFormat("%d", int(sum));
    ShowValue();
    return true;
}

bool SetBrennikCalibrateDlg::CChecksumPoint::CheckLimits()
{
    std::int64_t sum = 0;
    if (m_Value.trimmed().isEmpty() || !TruncatedProduct(m_Value, 1, &sum)) {
        MessageBox(nullptr, LoadLangString(3182), QStringLiteral("Error"));
        return false;
    }
    // A checksum is never sent cut to 16 bits.
    if (sum < 0 || sum > 0xFFFF) {
        if (m_pEdit)
            FocusControl(m_pEdit);
        MessageBox(nullptr, CaptionWithoutColon(m_Caption) + LoadLangString(kMsgRawDoesNotFit), QStringLiteral("Error"));
        return false;
    }
    return true;
}

bool SetBrennikCalibrateDlg::CChecksumPoint::WriteToDevice(CDeviceComm* comm)
{
    std::int64_t sum = 0;
    // The range is applied again, so a call that did not pass through CheckLimits cannot send a
    // cut value either: 65535 is written, 65536 returns false without a message.
    if (!TruncatedProductIn(m_Value, 1, 0, 0xFFFF, &sum))
        return false;
    // The store runs only after a successful write, and a failure of either fails the point. The
    // target is not the register the checksum was read from: one read at 190 goes to 104, one read
    // at 188 to 102.
    return Channel(comm)->WriteU16(m_WriteRegister, 21, int(sum)) && RegisterStore(comm);
}

// ---- Read-backs ----

bool SetBrennikCalibrateDlg::CObjGetValueRTD::ReadFromDevice(CDeviceComm* comm)
{
    int address = 0;
    if (InputIs("RTD"))
        address = 140;
    else if (InputIs("TC"))
        address = 144;
    // Address 0 marks an input type without a resistance register. That case shows a fixed text
    // and returns true, so it counts as a successful read although nothing was requested.
    if (address == 0) {
        m_Value = LoadLangString(3830);
        return true;
    }
    float value = 0;
    if (!Channel(comm)->ReadFloat(address, 32, &value))
        return false;
    m_Value = CFormat("%.3f", double(value));
    return true;
}

// ---- Page ----

bool SetBrennikCalibrateDlg::OnInitDialog()
{
    OnInitDialogDefault();
    const BrennikFeatureRecord& f = Feature();
    m_SetPoints.m_Name = QString::fromUtf8("参数标定");
    m_SetPoints.m_Items.clear();
    m_Values.m_NameCn = QString::fromUtf8("变量上传");
    m_Values.m_NameEn.clear();
    m_Values.m_Items.clear();

    PageLayout layout(this);
    // The button is looked up after AddSetPoint because it comes from the declaration passed
    // there. The lambda holds the point by reference, so the point must live as long as the page,
    // and it reads m_pComm at the click, not now.
    const auto measured = [&](CSetObjProcess& point, const char* key, int caption, const QString& button) {
        layout.AddSetPoint(this, point, SetPointDecl(QLatin1String(key), caption, kFilterSignedDecimal).Button(button));
        ConnectOperation(qobject_cast<QAbstractButton*>(point.m_pButton),
                         [this, &point] { return point.ReadFromDevice(m_pComm); });
    };
    using Limit = double BrennikFeatureRecord::*;
    // The limits are passed as pointers to members and looked up when m_Limits is called, so they
    // follow the feature record selected at that moment. The pair is maximum first, then minimum.
    const auto floatPoint = [](CRegisterFloatPoint& point, int reg, Limit max, Limit min) {
        point.m_Register = reg;
        point.m_StoreValue = 0;
        point.m_Limits = [max, min] { return std::make_pair(Feature().*max, Feature().*min); };
    };

    layout.AddTitle(LoadLangString(4078));
    // Resistance is calibrated for RTD inputs and also where CJC is "OUT"; a TC input with that
    // setting gets both this point and the millivolt point.
    if (InputIs("RTD") || f.CJC == QLatin1String("OUT")) {
        floatPoint(m_CaliRtd, 74, &BrennikFeatureRecord::CaliLimitRtdMax, &BrennikFeatureRecord::CaliLimitRtdMin);
        measured(m_CaliRtd, "CaliRtd", 4072, QString::fromUtf8("300.1Ω"));
    }
    if (InputIs("TC")) {
        floatPoint(m_CaliMV, 66, &BrennikFeatureRecord::CaliLimitMVMax, &BrennikFeatureRecord::CaliLimitMVMin);
        measured(m_CaliMV, "CaliMV", 4073, QStringLiteral("100mV"));
    }

    layout.AddTitle(LoadLangString(4081));
    floatPoint(m_CaliMasterVCC12V, 90, &BrennikFeatureRecord::CaliLimitVcc12VMax, &BrennikFeatureRecord::CaliLimitVcc12VMin);
    m_CaliMasterVCC12V.m_RawRegister = 182;
    m_CaliMasterVCC12V.m_Divider = 9.5;
    m_CaliMasterVCC12V.m_Drive12 = true;
    measured(m_CaliMasterVCC12V, "CaliMasterVCC12V", 3832, LoadLangString(3832));
    floatPoint(m_CaliMasterVCC3V, 94, &BrennikFeatureRecord::CaliLimitVcc3VMax, &BrennikFeatureRecord::CaliLimitVcc3VMin);
    m_CaliMasterVCC3V.m_RawRegister = 184;
    m_CaliMasterVCC3V.m_Divider = 3.0;
    m_CaliMasterVCC3V.m_Drive12 = false;
    measured(m_CaliMasterVCC3V, "CaliMasterVCC3V", 3833, LoadLangString(3833));
    m_CaliSlaverFlashCRC.m_ReadRegister = 190;
    m_CaliSlaverFlashCRC.m_WriteRegister = 104;
    measured(m_CaliSlaverFlashCRC, "CaliSlaverFlashCRC", 3835, LoadLangString(3835));
    m_CaliMasterFlashCRC.m_ReadRegister = 188;
    m_CaliMasterFlashCRC.m_WriteRegister = 102;
    measured(m_CaliMasterFlashCRC, "CaliMasterFlashCRC", 3834, LoadLangString(3834));
    m_CaliSlaverFlashCRC.m_IsCalibrationPoint = m_CaliMasterFlashCRC.m_IsCalibrationPoint = false;

    layout.AddTitle(LoadLangString(4079));
    // The order of the entries matters: the handler below takes index 1 as the voltage range. Both
    // output points share this one box.
    m_pRange = layout.NewRangeCombo({QStringLiteral("4-20mA"), QStringLiteral("1-5V")});
    const auto output = [&](CRegisterOutputPoint& point, const char* key, int caption, const char* button,
                            std::uint8_t prepare, int reg, bool high) {
        point.m_PrepareCommand = prepare;
        point.m_ModeRegister = 110;
        point.m_ModeCurrent = 0;
        point.m_ModeVoltage = 1;
        point.m_Register = reg;
        point.m_Store = true;
        // The captured flag chooses the end of the range and the argument chooses current or
        // voltage: with voltage true, the 4 mA point is held to the 1 V limits and the 20 mA point
        // to the 5 V limits.
        point.m_Limits = [high](bool voltage) {
            const BrennikFeatureRecord& r = Feature();
            if (high)
                return voltage ? std::make_pair(r.CaliLimit5VMax, r.CaliLimit5VMin)
                               : std::make_pair(r.CaliLimit20mAMax, r.CaliLimit20mAMin);
            return voltage ? std::make_pair(r.CaliLimit1VMax, r.CaliLimit1VMin)
                           : std::make_pair(r.CaliLimit4mAMax, r.CaliLimit4mAMin);
        };
        layout.AddSetPoint(this, point, SetPointDecl(QLatin1String(key), caption, kFilterSignedDecimal)
                                            .Button(QLatin1String(button))
                                            .SharedRange(m_pRange));
        ConnectOperation(qobject_cast<QAbstractButton*>(point.m_pButton),
                         [this, &point] { return point.ReadFromDevice(m_pComm); });
    };
    output(m_Cali4mA, "Cali4mA", 4074, "4mA", 55, 18, false);
    output(m_Cali20mA, "Cali20mA", 4075, "20mA", 56, 22, true);
    // The same two points serve both ranges, so only their button texts change. Index 1 shows 1V
    // and 5V; any other index, including -1 for no selection, shows 4mA and 20mA.
    connect(m_pRange, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_Cali4mA.SetButtonText(index == 1 ? QStringLiteral("1V") : QStringLiteral("4mA"));
        m_Cali20mA.SetButtonText(index == 1 ? QStringLiteral("5V") : QStringLiteral("20mA"));
    });

    m_DiagnoseSwitch.m_Register = 98;
    m_DiagnoseSwitch.m_Command = 11;
    layout.AddSetPoint(this, m_DiagnoseSwitch, SetPointDecl(QStringLiteral("CaliDiagnoseOpen"), 3836, kFilterSignedDecimal));
    m_DiagnoseSwitch.m_IsCalibrationPoint = false;
    m_pOpenDiagnosis = new QPushButton(LoadLangString(1372), this);
    m_pCloseDiagnosis = new QPushButton(LoadLangString(1156), this);
    layout.AddWidgets({m_pOpenDiagnosis, m_pCloseDiagnosis});
    ConnectOperation(m_pOpenDiagnosis, [this] { return OnOpenDiagnosis(); });
    ConnectOperation(m_pCloseDiagnosis, [this] { return OnCloseDiagnosis(); });

    // Read-back values.
    layout.AddTitle(LoadLangString(4200));
    const auto value = [&](CObjEditProcess& item, const char* key, int caption, const QString& unit, const QString& box) {
        layout.AddValue(this, item, ItemDecl(QLatin1String(key), caption, ItemControl::Edit, kFilterReadOnly, unit).ReadOnly());
        // An item may have no select box. The clicked signal fires for the user's clicks but not
        // for setChecked, so code that ticks the box must enable the item itself.
        if (item.m_pSelectBox) {
            item.m_pSelectBox->setText(box);
            connect(item.m_pSelectBox, &QCheckBox::clicked, this, [&item](bool on) { item.EnableItemControls(on); });
        }
        item.ShowItemControls(true);
    };
    const QString celsius = QString::fromUtf8("℃");
    m_GetValueCH1AD.m_Register = 130;
    m_GetValueCH1AD.m_SignRegister = 138;
    value(m_GetValueCH1AD, "GetValueCH1AD", 4206, QString(), QStringLiteral("CH1"));
    m_GetValueCH2AD.m_Register = 134;
    m_GetValueCH2AD.m_SignRegister = 139;
    value(m_GetValueCH2AD, "GetValueCH2AD", 4207, QString(), QStringLiteral("CH2"));
    m_GetValueDiagnosis.SetRegister(180, DiagnosisTable::Brennik);
    value(m_GetValueDiagnosis, "GetValueDiagnosis", 3632, QString(), LoadLangString(3632));
    m_GetValueAlarm.SetRegister(178, AlarmTable::Main);
    value(m_GetValueAlarm, "GetValueAlarm", 3618, QString(), LoadLangString(4086));
    m_GetValuePV.m_Register = 148;
    m_GetValuePV.m_UnitRegister = brennik::kPvUnit;
    value(m_GetValuePV, "GetValuePV", 3619, celsius, LoadLangString(4089));
    value(m_GetValueRtd, "GetValueRtd", 3620, QString::fromUtf8("Ω"), LoadLangString(4087));
    if (!InputIs("RTD")) {
        m_GetValueMV.m_Register = 164;
        value(m_GetValueMV, "GetValueMV", 3623, QStringLiteral("mV"), LoadLangString(4088));
        m_GetValueCJC.m_Register = 160;
        value(m_GetValueCJC, "GetValueCJC", 3624, celsius, LoadLangString(3638));
    }
    m_GetValueOut.m_Register = 168;
    value(m_GetValueOut, "GetValueOut", 4234, QStringLiteral("mA"), LoadLangString(3314));

    // Fixed output and exit.
    AddFixedOutput(this, layout, {m_pSlider, m_pPercent, m_pCurrent, m_pOutput, m_pExit});
    ConnectOperation(m_pOutput, [this] { return OnOutput(); });
    ConnectOperation(m_pExit, [this] {
        OnExit();
        return true;
    });

    AddCalibrationButtons(this, layout, {m_pSave, m_pSetPointToggle, m_pValueToggle});
    // CheckAndSave is itself a page operation.
    connect(m_pSave, &QPushButton::clicked, this, [this] { CheckAndSave(); });
    connect(m_pSetPointToggle, &QPushButton::clicked, this,
            [this] { s_SetPointToggle.ToggleSetPoints(this, m_pSetPointToggle); });
    connect(m_pValueToggle, &QPushButton::clicked, this, [this] { s_ValueToggle.ToggleValues(this, m_pValueToggle); });

    ShowCalibrationStart(this, m_pSlider, m_pPercent, m_pCurrent);
    return true;
}

bool SetBrennikCalibrateDlg::OnOpenDiagnosis()
{
    return m_DiagnoseSwitch.Open(m_pComm);
}

bool SetBrennikCalibrateDlg::OnCloseDiagnosis()
{
    return m_DiagnoseSwitch.Close(m_pComm);
}

bool SetBrennikCalibrateDlg::OnOutput()
{
    // Without the edit, as after OnDestroyPage, nothing is sent and the operation reports failure.
    return m_pCurrent && RegisterFixedOutput(m_pComm, m_pCurrent->text());
}

void SetBrennikCalibrateDlg::OnExit()
{
    m_pComm->WriteU8(0, 0, 0);
}

void SetBrennikCalibrateDlg::OnDestroyPage()
{
    // The base class goes first, then the pointers are cleared so that none is left pointing at a
    // widget of the closed page. A control pointer added to the header must be cleared here too.
    CMySettingDlgVP::OnDestroyPage();
    m_pSave = m_pSetPointToggle = m_pValueToggle = nullptr;
    m_pOpenDiagnosis = m_pCloseDiagnosis = m_pOutput = m_pExit = nullptr;
    m_pRange = nullptr;
    m_pSlider = nullptr;
    m_pPercent = m_pCurrent = nullptr;
}
