/*
 * Calibrates the input and both current outputs, switches the diagnosis, drives a fixed output and
 * reads live values back. OnInitDialog gives each point its registers, commands and limits and
 * connects the buttons. Saving runs through CheckAndWritePoints, which verifies and writes the
 * ticked points; StoreAfterPoints then decides whether the device stores them. m_StoreAlways and
 * m_StoreSent carry that decision between the steps, so they are set before the checks begin.
 * OnSave also closes with the store and exit commands, which CheckAndSave leaves out.
 */
#include "lines/dorsalo/SetDorsaloCalibrateDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "framework/PageOperation.h"
#include "lines/dorsalo/DorsaloRegisters.h"
#include "platform/Numbers.h"
#include "platform/Sleep.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <cstdint>

// Static, so the toggle states are shared by the page's instances and outlive each of them.
SelectionToggle SetDorsaloCalibrateDlg::s_SetPointToggle{true};
SelectionToggle SetDorsaloCalibrateDlg::s_ValueToggle{false};

namespace {

// The line uses the Brennik feature record and its limits.
const BrennikFeatureRecord& Feature()
{
    return g_Selection.version.SBrennik;
}

bool InputIs(const char* type)
{
    return Feature().inputType == QLatin1String(type);
}

CDeviceComm* Channel(CDeviceComm* comm)
{
    // A null channel means the program's global device channel.
    return comm ? comm : &g_DeviceComm;
}

}  // namespace

SetDorsaloCalibrateDlg::SetDorsaloCalibrateDlg(QWidget* parent) : CMySettingDlgVP(kTemplateId, parent) {}

SetDorsaloCalibrateDlg::~SetDorsaloCalibrateDlg() = default;

bool SetDorsaloCalibrateDlg::CInputPoint::ReadFromDevice(CDeviceComm* comm)
{
    float value = 0;
    // Reads the live value at 256, not the point's own m_Register, so both input points get their
    // reading from the same place.
    if (!Channel(comm)->ReadFloat(256, 32, &value))
        return false;
    m_Value = CFormat("%.3f", double(value));
    ShowValue();
    return true;
}

bool SetDorsaloCalibrateDlg::CCountReadBack::ReadFromDevice(CDeviceComm* comm)
{
    int raw = 0;
    if (!Channel(comm)->ReadInt32(m_Register, 32, &raw))
        return false;
    // Drops the top bit, which keeps the count between 0 and 2147483647: a raw 0x80000005 is
    // negative as an int but shows as 5.
    const std::uint32_t count = static_cast<std::uint32_t>(raw) & 0x7FFFFFFFu;
    m_Value = CFormat("%.0f", double(count));
    return true;
}

bool SetDorsaloCalibrateDlg::CObjGetValueRTD::ReadFromDevice(CDeviceComm* comm)
{
    int address = 0;
    if (InputIs("RTD"))
        address = 264;
    else if (InputIs("TC"))
        address = 272;
    // Zero stands for an input type without a resistance register: the text is shown and the read
    // succeeds without touching the device.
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

bool SetDorsaloCalibrateDlg::OnInitDialog()
{
    OnInitDialogDefault();
    m_SetPoints.m_Name = QString::fromUtf8("参数标定");
    m_SetPoints.m_Items.clear();
    m_Values.m_NameCn = QString::fromUtf8("变量上传");
    m_Values.m_NameEn.clear();
    m_Values.m_Items.clear();

    PageLayout layout(this);
    using Limit = double BrennikFeatureRecord::*;
    const auto input = [&](CInputPoint& point, const char* key, int caption, const QString& button, int reg, Limit max,
                           Limit min) {
        point.m_Register = reg;
        point.m_StoreValue = 1;
        // The limits are looked up when the check runs, not when the page is built, so they follow
        // the current feature record. The pair is maximum first, then minimum.
        point.m_Limits = [max, min] { return std::make_pair(Feature().*max, Feature().*min); };
        layout.AddSetPoint(this, point, SetPointDecl(QLatin1String(key), caption, kFilterSignedDecimal).Button(button));
        ConnectOperation(qobject_cast<QAbstractButton*>(point.m_pButton),
                         [this, &point] { return point.ReadFromDevice(m_pComm); });
    };
    layout.AddTitle(LoadLangString(4078));
    input(m_CaliRtd, "CaliRtd", 4072, QString::fromUtf8("300.1Ω"), 136, &BrennikFeatureRecord::CaliLimitRtdMax,
          &BrennikFeatureRecord::CaliLimitRtdMin);
    // The millivolt point is set up for a thermocouple only; with other inputs it has no register
    // or limits and no place on the page.
    if (InputIs("TC"))
        input(m_CaliMV, "CaliMV", 4073, QStringLiteral("100mV"), 140, &BrennikFeatureRecord::CaliLimitMVMax,
              &BrennikFeatureRecord::CaliLimitMVMin);

    const QStringList ranges{QStringLiteral("4-20mA"), QStringLiteral("1-5V")};
    const auto output = [&](CRegisterOutputPoint& point, const char* key, int caption, const char* button,
                            QComboBox* range, std::uint8_t prepare, int modeRegister, int reg) {
        // The prepare command also tells the two ends apart: 56 selects the 20 mA or 5 V limits,
        // and the other value in use, 55, the 4 mA or 1 V limits.
        const bool high = prepare == 56;
        point.m_PrepareCommand = prepare;
        point.m_ModeRegister = modeRegister;
        point.m_ModeCurrent = 1;
        point.m_ModeVoltage = 2;
        point.m_Register = reg;
        point.m_Store = false;  // Save's closing sequence stores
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
                                            .SharedRange(range));
        ConnectOperation(qobject_cast<QAbstractButton*>(point.m_pButton),
                         [this, &point] { return point.ReadFromDevice(m_pComm); });
    };
    const auto captionOnRange = [this](QComboBox* range, CSetObjProcess& low, CSetObjProcess& high) {
        // Index 1 is "1-5V" in the ranges list, so the order of that list must not change. Any
        // other index, including -1 for no selection, gives the current captions.
        connect(range, &QComboBox::currentIndexChanged, this, [&low, &high](int index) {
            low.SetButtonText(index == 1 ? QStringLiteral("1V") : QStringLiteral("4mA"));
            high.SetButtonText(index == 1 ? QStringLiteral("5V") : QStringLiteral("20mA"));
        });
    };
    layout.AddTitle(LoadLangString(3235));
    m_pRangeCH1 = layout.NewRangeCombo(ranges);
    // The two ends of a channel share the range box and the mode register (113 here, 69 for CH2)
    // and differ in prepare command and point register.
    output(m_Cali4mACH1, "Cali4mA", 4074, "CH1: 4mA", m_pRangeCH1, 55, 113, 212);
    output(m_Cali20mACH1, "Cali20mA", 4075, "CH1: 20mA", m_pRangeCH1, 56, 113, 216);
    captionOnRange(m_pRangeCH1, m_Cali4mACH1, m_Cali20mACH1);
    layout.AddTitle(LoadLangString(3236));
    m_pRangeCH2 = layout.NewRangeCombo(ranges);
    // CH2 has keys of its own, so that a flow reaches it as it reaches CH1.
    output(m_Cali4mACH2, "Cali4mACH2", 4074, "CH2: 4mA", m_pRangeCH2, 55, 69, 180);
    output(m_Cali20mACH2, "Cali20mACH2", 4075, "CH2: 20mA", m_pRangeCH2, 56, 69, 184);
    captionOnRange(m_pRangeCH2, m_Cali4mACH2, m_Cali20mACH2);

    layout.AddTitle(LoadLangString(4081));
    m_DiagnoseSwitch.m_Register = 310;
    m_DiagnoseSwitch.m_Command = 58;
    layout.AddSetPoint(this, m_DiagnoseSwitch, SetPointDecl(QString(), 3836, kFilterSignedDecimal));
    // The switch is worked by its own two buttons, not by saving, so it is marked as no
    // calibration point and its box cannot be ticked by hand.
    m_DiagnoseSwitch.m_IsCalibrationPoint = false;
    m_DiagnoseSwitch.m_pSelectBox->setEnabled(false);
    m_pOpenDiagnosis = new QPushButton(LoadLangString(1372), this);
    m_pCloseDiagnosis = new QPushButton(LoadLangString(1156), this);
    layout.AddWidgets({m_pOpenDiagnosis, m_pCloseDiagnosis});
    ConnectOperation(m_pOpenDiagnosis, [this] { return m_DiagnoseSwitch.Open(m_pComm); });
    ConnectOperation(m_pCloseDiagnosis, [this] { return m_DiagnoseSwitch.Close(m_pComm); });

    // Read-back values.
    layout.AddTitle(LoadLangString(4200));
    const auto value = [&](CObjEditProcess& item, const char* key, int caption, const QString& unit, const QString& box) {
        layout.AddValue(this, item, ItemDecl(QLatin1String(key), caption, ItemControl::Edit, kFilterReadOnly, unit).ReadOnly());
        if (item.m_pSelectBox) {
            item.m_pSelectBox->setText(box);
            // The clicked signal comes from the user's click and not from setChecked, so code that
            // changes the tick has to enable or disable the controls itself.
            connect(item.m_pSelectBox, &QCheckBox::clicked, this, [&item](bool on) { item.EnableItemControls(on); });
        }
        item.ShowItemControls(true);
    };
    const QString celsius = QString::fromUtf8(" ℃");
    m_GetValueCH1AD.m_Register = 248;
    value(m_GetValueCH1AD, "GetValueCH1AD", 4206, QString(), QStringLiteral("ADCH1"));
    m_GetValueCH2AD.m_Register = 252;
    value(m_GetValueCH2AD, "GetValueCH2AD", 4207, QString(), QStringLiteral("ADCH2"));
    m_GetValueOutCH1.m_Register = 300;
    value(m_GetValueOutCH1, "GetValueOut", 4234, QStringLiteral(" mA"), LoadLangString(4240));
    m_GetValueOutCH2.m_Register = 304;
    value(m_GetValueOutCH2, "GetValueOut", 4234, QStringLiteral(" mA"), LoadLangString(4241));
    if (!InputIs("RTD")) {
        m_GetValueMV.m_Register = 268;
        value(m_GetValueMV, "GetValueMV", 3623, QStringLiteral(" mV"), LoadLangString(3163));
    }
    m_GetValueAlarm.SetRegister(308, AlarmTable::TwoChannel);
    value(m_GetValueAlarm, "GetValueAlarm", 3618, QString(), LoadLangString(4086));
    value(m_GetValueRtd, "GetValueRtd", 3620, QString::fromUtf8(" Ω"), LoadLangString(4087));
    m_GetValuePV.m_Register = 260;
    // The process value is read together with its unit register; the prefix gives the unit text
    // the same leading space as the fixed units here.
    m_GetValuePV.m_UnitRegister = dorsalo::kPvUnit;
    m_GetValuePV.m_UnitPrefix = QStringLiteral(" ");
    value(m_GetValuePV, "GetValuePV", 3619, celsius, LoadLangString(4089));
    if (!InputIs("RTD")) {
        m_GetValueCJC.m_Register = 276;
        value(m_GetValueCJC, "GetValueCJC", 3624, celsius, LoadLangString(3904));
    }

    // Fixed output and exit.
    AddFixedOutput(this, layout, {m_pSlider, m_pPercent, m_pCurrent, m_pOutput, m_pExit});
    ConnectOperation(m_pOutput, [this] { return OnOutput(); });
    // OnExit returns nothing, so the operation is reported as successful whatever the write did.
    ConnectOperation(m_pExit, [this] {
        OnExit();
        return true;
    });

    AddCalibrationButtons(this, layout, {m_pSave, m_pSetPointToggle, m_pValueToggle});
    ConnectOperation(m_pSave, [this] { return OnSave(); });
    connect(m_pSetPointToggle, &QPushButton::clicked, this, [this] {
        s_SetPointToggle.ToggleSetPoints(this, m_pSetPointToggle);
        // The toggle works on the whole page, so the switch's box is cleared again afterwards.
        UntickSwitch();
    });
    connect(m_pValueToggle, &QPushButton::clicked, this, [this] {
        s_ValueToggle.ToggleValues(this, m_pValueToggle);
        UntickSwitch();
    });

    ShowCalibrationStart(this, m_pSlider, m_pPercent, m_pCurrent);
    // Comes last, so the box starts clear whatever the steps before did to it.
    UntickSwitch();
    return true;
}

void SetDorsaloCalibrateDlg::UntickSwitch()
{
    if (m_DiagnoseSwitch.m_pSelectBox)
        m_DiagnoseSwitch.m_pSelectBox->setChecked(false);
}

// Verifies, then writes. Earlier outcomes are cleared first, otherwise a point written in a
// previous run would make OutputPointWritten ask for a store now.
bool SetDorsaloCalibrateDlg::CheckAndWritePoints(bool storeAlways)
{
    for (CRegisterOutputPoint* point : OutputPoints())
        point->ClearOutcome();
    m_StoreAlways = storeAlways;
    m_StoreSent = false;
    const PageGuard guard(this);
    // The order matters: the page may be gone when the checks return, so the guard is asked before
    // SaveChecked uses it.
    return VerifyChecked() && guard.Alive() && SaveChecked();
}

bool SetDorsaloCalibrateDlg::StoreAfterPoints(CHeldValues::ChangeRecord& record)
{
    // Without storeAlways, a run that wrote no output point succeeds here and sends no store;
    // input points alone do not ask for one.
    if (!m_StoreAlways && !OutputPointWritten())
        return true;
    // Set before the attempt, so OnSave does not send the stores again even when this one fails.
    m_StoreSent = true;
    return Store(record);
}

// Both the clearing and the written test go through this list; an output point left out of it
// would not cause a store.
std::array<CRegisterOutputPoint*, 4> SetDorsaloCalibrateDlg::OutputPoints()
{
    return {&m_Cali4mACH1, &m_Cali20mACH1, &m_Cali4mACH2, &m_Cali20mACH2};
}

bool SetDorsaloCalibrateDlg::Store(CHeldValues::ChangeRecord& record)
{
    // The first store does not release the points: when the second fails they go back.
    record.KeepAcrossStores();
    bool stored = RegisterStore(m_pComm, 0);
    // Keeping ends before the second store, so that one settles the record in the normal way.
    record.StopKeeping();
    // The second store is sent after a 10 ms pause, and only if the first succeeded; the record is
    // finished with the combined result.
    if (stored) {
        BlockingSleep(10);
        stored = RegisterStore(m_pComm, 1);
    }
    return record.Finish(stored);
}

bool SetDorsaloCalibrateDlg::OutputPointWritten()
{
    for (const CRegisterOutputPoint* point : OutputPoints())
        if (point->Written())
            return true;
    return false;
}

// Saves without the closing exit command, and stores only if an output point was written. The
// operation object must live until the writing is done; if it does not start, nothing is sent and
// the result is false.
bool SetDorsaloCalibrateDlg::CheckAndSave()
{
    const PageOperation op;
    return op && CheckAndWritePoints(false);
}

bool SetDorsaloCalibrateDlg::OnSave()
{
    const PageGuard guard(this);
    CHeldValues::ChangeRecord record(DeviceHeldValues());
    // A failed save does not return here, because the stores and the exit below still have to go
    // out.
    const bool saved = CheckAndWritePoints(true);
    // What follows uses members of the page, so nothing more may run once the page is gone.
    if (!guard.Alive())
        return false;
    // The closing stores go out on every path: here when the save did not reach them.
    const bool stored = m_StoreSent || Store(record);
    BlockingSleep(10);
    // The exit goes out on every path, so the device never stays in a calibration mode.
    m_pComm->WriteU8(0, 0, 0);
    // Success needs both the points and the stores; the result of the exit command is not counted.
    return saved && stored;
}

bool SetDorsaloCalibrateDlg::OnOutput()
{
    // The pointer is null once OnDestroyPage has run; the result is then false and nothing is
    // sent.
    return m_pCurrent && RegisterFixedOutput(m_pComm, m_pCurrent->text());
}

void SetDorsaloCalibrateDlg::OnExit()
{
    // The same command that ends OnSave, here on its own and without storing.
    m_pComm->WriteU8(0, 0, 0);
}

// Clears the widget pointers after the base class has taken the page down, so that later null
// checks, such as the one in OnOutput, do not meet a stale pointer. A new widget member needs the
// same treatment.
void SetDorsaloCalibrateDlg::OnDestroyPage()
{
    CMySettingDlgVP::OnDestroyPage();
    m_pSave = m_pSetPointToggle = m_pValueToggle = nullptr;
    m_pOpenDiagnosis = m_pCloseDiagnosis = m_pOutput = m_pExit = nullptr;
    m_pRangeCH1 = m_pRangeCH2 = nullptr;
    m_pSlider = nullptr;
    m_pPercent = m_pCurrent = nullptr;
}
