/*
 * Calibrates the transmitter's inputs and output and shows its live values. Pressing a point's
 * button measures: an input point switches the sensor class bytes for a moment, waits, reads the
 * common reading register and puts the bytes back. Writing is a separate step, and for the
 * resistance point its register depends on the input kind chosen in the combo box. That choice is
 * shared state: it also steers the button text, the millivolt point and the answers given to
 * calibration flows. OnInitDialog must run first, as it creates the widgets and links the
 * resistance point to the page.
 */
#include "lines/nimbo/SetNimboCalibrateDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/CalibrationControls.h"
#include "framework/CustomControls.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "framework/UnitConverter.h"
#include "lines/nimbo/NimboRegisters.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/Sleep.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

using namespace nimbo;

namespace {

// A flow's step for one input kind, run while the page shows another.
constexpr int kFlowKindRefusedId = 9756;

const BrennikFeatureRecord& Feature()
{
    return g_Selection.version.SBrennik;
}

CDeviceComm* Channel(CDeviceComm* comm)
{
    // Items may be called without a channel of their own; the global one then takes its place.
    return comm ? comm : &g_DeviceComm;
}

void SetUnit(CConfigObjProcess& item, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(item.m_pUnit))
        label->setText(text);
}

// The measurement after a mode switch: store, settle, read the value, then the switched bytes
// go back and are stored again, on every path.
bool MeasureSwitched(CDeviceComm* comm, ModeSwitch& modes, bool switched, float* value)
{
    // If switching failed, nothing is stored and the wait is skipped, but Restore below still
    // runs, because some bytes may already have been changed.
    bool read = switched && modes.StoreSwitched();
    if (read) {
        // The calling thread is held for 1.5 seconds, so that the reading belongs to the new mode
        // and not to the one before.
        BlockingSleep(1500);
        read = Channel(comm)->ReadFloat(kReading, 32, value);
    }
    // Kept as a statement of its own: written as "read && modes.Restore()", a failed reading would
    // skip the restore and leave the device in the measuring mode.
    const bool restored = modes.Restore();
    // A good reading with a failed restore still counts as a failure, so callers must not use
    // *value on false.
    return read && restored;
}

}  // namespace

SetNimboCalibrateDlg::SetNimboCalibrateDlg(QWidget* parent) : CMySettingDlgVP(kTemplateId, parent) {}

SetNimboCalibrateDlg::~SetNimboCalibrateDlg() = default;

int SetNimboCalibrateDlg::InputKind() const
{
    // Before the combo box exists, and after the page is destroyed, the kind counts as 0, the
    // first entry.
    return m_pInputKind ? m_pInputKind->currentIndex() : 0;
}

QStringList SetNimboCalibrateDlg::KindsNotCalibrated(const std::set<QString>& saved) const
{
    QStringList kinds;
    // One save covers only the kind on show. With three kinds, index 1 chosen and "CaliRtd" among
    // the saved keys, the result is entries 0 and 2; it is empty when that point was not saved.
    if (!m_pInputKind || !saved.contains(QStringLiteral("CaliRtd")))
        return kinds;
    for (int i = 0; i < m_pInputKind->count(); ++i)
        if (i != m_pInputKind->currentIndex())
            kinds << m_pInputKind->itemText(i);
    return kinds;
}

QString SetNimboCalibrateDlg::FlowStepRefusal(const QString& key) const
{
    // An empty result means the step may run. Only the "CaliRtd" step can be refused, and only
    // while a kind other than the first is chosen; the message names the chosen kind, then the
    // first one.
    if (key != QLatin1String("CaliRtd") || !m_pInputKind || m_pInputKind->currentIndex() <= 0)
        return {};
    return LoadLangString(kFlowKindRefusedId).arg(m_pInputKind->currentText(), m_pInputKind->itemText(0));
}

// ---- Set points ----

bool SetNimboCalibrateDlg::CObjCaliRtd::ReadFromDevice(CDeviceComm* comm)
{
    // The old value is blanked before measuring, so a failed attempt can't leave an earlier
    // reading that looks current.
    m_Value = QStringLiteral(" ");
    ShowValue();
    const int kind = m_Page ? m_Page->InputKind() : 0;
    ModeSwitch modes(comm);
    // The sub-range goes back too, also when only the class is switched: the device may reset
    // it with the class.
    bool switched = modes.Read(kSensorCodeHigh) && modes.Read(kSensorCodeLow);
    // Kind 0 measures in class 0. Kinds 1 and 2 both use class 3 and differ in the low byte: kind
    // 1 sets 0 and kind 2 sets 1. The && chain stops at the first failure, so no byte is set
    // unless both originals were read.
    if (kind == 0)
        switched = switched && modes.Set(kSensorCodeHigh, 0);
    else
        switched = switched && modes.Set(kSensorCodeHigh, 3) && modes.Set(kSensorCodeLow, kind == 1 ? 0 : 1);
    float value = 0;
    if (!MeasureSwitched(comm, modes, switched, &value))
        return false;
    m_Value = CFormat("%.3f", double(value));
    ShowValue();
    return true;
}

bool SetNimboCalibrateDlg::CObjCaliRtd::WriteToDevice(CDeviceComm* comm)
{
    // Indexed by input kind, in the order of the combo box entries: 0 gives register 92, 1 gives
    // 88 and 2 gives 132. A new kind needs an entry here, in kButtons and in the class choice of
    // ReadFromDevice.
    static const int kRegisters[] = {kCaliRtd, kCaliPot10k, kCaliPot1k};
    const int kind = m_Page ? m_Page->InputKind() : 0;
    // The register is picked at each write, since the kind may have changed since the last one; an
    // index outside 0 to 2 falls back to the first register.
    m_Register = kRegisters[kind >= 0 && kind <= 2 ? kind : 0];
    return CRegisterFloatPoint::WriteToDevice(comm);
}

bool SetNimboCalibrateDlg::CObjCaliMV::ReadFromDevice(CDeviceComm* comm)
{
    m_Value = QStringLiteral(" ");
    ShowValue();
    ModeSwitch modes(comm);
    // Millivolts are measured in class 1, whatever the input kind; the value comes from the same
    // reading register as the resistance.
    const bool switched = modes.Set(kSensorCodeHigh, 1);
    float value = 0;
    if (!MeasureSwitched(comm, modes, switched, &value))
        return false;
    m_Value = CFormat("%.3f", double(value));
    ShowValue();
    return true;
}

// ---- Read-backs ----

bool SetNimboCalibrateDlg::CObjGetValuePV::ReadFromDevice(CDeviceComm* comm)
{
    std::uint8_t sensorClass = 0, unit = 0;
    float value = 0;
    if (!Channel(comm)->ReadU8(kSensorCodeHigh, 12, &sensorClass) || !Channel(comm)->ReadU8(kPvUnit, 12, &unit))
        return false;
    SetUnit(*this, CUnitConverter().UnitCodeText(unit));
    if (!Channel(comm)->ReadFloat(kPV, 32, &value))
        return false;
    m_Value = CFormat("%.3f", double(value));
    return true;
}

// ---- Page ----

bool SetNimboCalibrateDlg::OnInitDialog()
{
    OnInitDialogDefault();
    // Without this link the resistance point would treat every kind as 0, in measuring and in
    // writing.
    m_CaliRtd.m_Page = this;
    const BrennikFeatureRecord& f = Feature();
    const bool rtdOnly = f.inputType == QLatin1String("RTD");
    const bool english = LanguageIsEnglish();
    m_SetPoints.m_Name = LoadLangString(4050);
    m_SetPoints.m_Items.clear();

    PageLayout layout(this);
    layout.AddTitle(LoadLangString(4078));
    QStringList kinds;
    // The TC variant offers a single kind, so the index stays 0 and the potentiometer branches are
    // not reached there.
    if (f.inputType == QLatin1String("TC"))
        kinds << (english ? QStringLiteral("RTD/TC") : QString::fromUtf8("热电阻、热电偶"));
    else if (english)
        kinds << QStringLiteral("RTC/TC") << QStringLiteral("Potentiometer(0-10k)") << QStringLiteral("Potentiometer(0-1k)");
    else
        kinds << QString::fromUtf8("热电阻、热电偶") << QString::fromUtf8("电位器0-10k") << QString::fromUtf8("电位器0-1k");
    // Both combo boxes are made before the points, because place() hands them over as shared
    // ranges: this one to the resistance point, m_pRange to both output points.
    m_pInputKind = layout.NewRangeCombo(kinds);
    m_pRange = layout.NewRangeCombo({QStringLiteral("0/4-20mA")});

    auto place = [&](CSetObjProcess& p, const char* key, int caption, const char* button, QComboBox* combo) {
        SetPointDecl decl(QLatin1String(key), caption, kFilterSignedDecimal);
        decl.Button(QString::fromUtf8(button));
        if (combo)
            decl.SharedRange(combo);
        layout.AddSetPoint(this, p, decl);
        p.ShowItemControls(true);
        // The button only reads. The handler outlives this function and keeps a reference to the
        // point, so p must be a member of the page and not a local.
        ConnectOperation(qobject_cast<QAbstractButton*>(p.m_pButton), [this, &p] { return p.ReadFromDevice(m_pComm); });
    };
    auto input = [&](CRegisterFloatPoint& p, const char* key, int caption, const char* button, QComboBox* combo,
                     std::function<std::pair<double, double>()> limits) {
        // The limits are passed as functions, so Feature() is looked up when a limit is asked for
        // and not frozen at layout. Each pair holds the maximum first, then the minimum.
        p.m_StoreValue = 0;
        p.m_Limits = std::move(limits);
        place(p, key, caption, button, combo);
    };
    auto output = [&](CRegisterOutputPoint& p, const char* key, int caption, const char* button, std::uint8_t command,
                      int reg, std::function<std::pair<double, double>(bool)> limits) {
        // The two output points share the mode register 128 and its value 0; they differ in
        // prepare command (55 or 56) and target register (36 or 40).
        p.m_PrepareCommand = command;
        p.m_ModeRegister = kOutputCalibrating;
        p.m_ModeCurrent = 0;
        p.m_Register = reg;
        p.m_Limits = std::move(limits);
        place(p, key, caption, button, m_pRange);
    };
    input(m_CaliRtd, "CaliRtd", 4072, "300.1Ω", m_pInputKind,
          [] { return std::pair<double, double>{Feature().CaliLimitRtdMax, Feature().CaliLimitRtdMin}; });
    if (!rtdOnly) {
        // This register is fixed and can be set once here, whereas the resistance point sets its
        // own at each write.
        m_CaliMV.m_Register = kCaliMV;
        input(m_CaliMV, "CaliMV", 4073, "100mV", nullptr,
              [] { return std::pair<double, double>{Feature().CaliLimitMVMax, Feature().CaliLimitMVMin}; });
    }
    layout.AddTitle(LoadLangString(4079));
    output(m_Cali4mA, "Cali4mA", 4074, "4mA", 55, kCaliOut4mA,
           [](bool) { return std::pair<double, double>{Feature().CaliLimit4mAMax, Feature().CaliLimit4mAMin}; });
    output(m_Cali20mA, "Cali20mA", 4075, "20mA", 56, kCaliOut20mA,
           [](bool) { return std::pair<double, double>{Feature().CaliLimit20mAMax, Feature().CaliLimit20mAMin}; });
    // Connected after the input points are laid out, because the handler uses their button and
    // select box.
    connect(m_pInputKind, &QComboBox::currentIndexChanged, this, [this](int index) { OnInputKindChanged(index); });
    connect(m_pRange, &QComboBox::currentIndexChanged, this, [this] {
        m_Cali4mA.SetButtonText(QStringLiteral("4mA"));
        m_Cali20mA.SetButtonText(QStringLiteral("20mA"));
    });
    SelectSetPoints(m_pSetPoints, true);
    EnableSetPoints(m_pSetPoints, true);

    // Read-backs.
    layout.AddTitle(LoadLangString(4200));
    m_Values.m_NameCn = m_Values.m_NameEn = LoadLangString(4200);
    m_Values.m_Items.clear();
    auto value = [&](CObjEditProcess& item, const char* key, int caption, const QString& unit, const QString& box) {
        layout.AddValue(this, item, ItemDecl(QLatin1String(key), caption, ItemControl::Edit, kFilterReadOnly, unit).ReadOnly());
        if (!box.isEmpty())
            item.m_pSelectBox->setText(box);
        // Qt emits clicked for a user's click but not for setChecked, so code that ticks a box
        // must enable the item's controls itself.
        connect(item.m_pSelectBox, &QCheckBox::clicked, this, [&item](bool on) { item.EnableItemControls(on); });
    };
    const QString celsius = QString::fromUtf8("℃");
    // The count and its sign are in separate registers, so both must be set for a channel; a sign
    // byte of 1 means negative.
    m_GetValueCH1AD.m_Register = kCountCH1AD;
    m_GetValueCH1AD.m_SignRegister = kSignCH1AD;
    value(m_GetValueCH1AD, "GetValueCH1AD", 4206, QString(), QStringLiteral("CH1"));
    m_GetValueCH2AD.m_Register = kCountCH2AD;
    m_GetValueCH2AD.m_SignRegister = kSignCH2AD;
    value(m_GetValueCH2AD, "GetValueCH2AD", 4207, QString(), QStringLiteral("CH2"));
    m_GetValueAlarm.SetRegister(kAlarm, AlarmTable::Main);
    value(m_GetValueAlarm, "GetValueAlarm", 3618, QString(), LoadLangString(4086));
    value(m_GetValuePV, "GetValuePV", 3619, celsius, LoadLangString(4089));
    const QString disabled = LoadLangString(3830);
    // Maps the sensor classes 0 to 3 to registers, with -1 for a class without this value, which
    // gets the "disabled" text instead. For the mV item, class 1 reads 188, class 2 reads 180, and
    // classes 0 and 3 show the text.
    auto byClass = [&](CModeReadBack& item, int r0, int r1, int r2, int r3) {
        item.m_ModeByte = kSensorCodeHigh;
        const int regs[4] = {r0, r1, r2, r3};
        for (int i = 0; i < 4; ++i)
            item.m_Entries[i] = {regs[i], regs[i] < 0 ? disabled : QString()};
    };
    byClass(m_GetValueRtd, kRtdClass0, kRtdClass1, -1, kRtdClass3);
    // The unit byte is tied to mode 3, the class that reads kRtdClass3; the label starts as Ω.
    m_GetValueRtd.m_UnitByte = kPvUnit;
    m_GetValueRtd.m_UnitMode = 3;
    value(m_GetValueRtd, "GetValueRtd", 3620, QString::fromUtf8("Ω"), LoadLangString(4087));
    if (!rtdOnly) {
        byClass(m_GetValueMV, -1, kMvClass1, kMvClass2, -1);
        value(m_GetValueMV, "GetValueMV", 3623, QStringLiteral("mV"), LoadLangString(4088));
        byClass(m_GetValueCJC, -1, kCjcClass1, -1, -1);
        value(m_GetValueCJC, "GetValueCJC", 3624, celsius, LoadLangString(3638));
    }
    m_GetValueOut.m_Register = kOut;
    m_GetValueOut.m_Format = "%.3f";
    value(m_GetValueOut, "GetValueOut", 4234, QStringLiteral("mA"), LoadLangString(3314));
    SelectValues(m_pValues, false);
    EnableValues(m_pValues, false);

    AddFixedOutput(this, layout, {m_pSlider, m_pPercent, m_pCurrent, m_pOutput, m_pExit});
    ConnectOperation(m_pOutput, [this] { return OnOutput(); });
    // OnExit gives no result, so the operation reports success whether or not the write went
    // through.
    ConnectOperation(m_pExit, [this] {
        OnExit();
        return true;
    });

    AddCalibrationButtons(this, layout, {m_pSave, m_pSetPointToggle, m_pValueToggle});
    // CheckAndSave is itself a page operation.
    connect(m_pSave, &QPushButton::clicked, this, [this] { CheckAndSave(); });
    connect(m_pSetPointToggle, &QPushButton::clicked, this,
            [this] { m_SetPointToggle.ToggleSetPoints(this, m_pSetPointToggle); });
    connect(m_pValueToggle, &QPushButton::clicked, this, [this] { m_ValueToggle.ToggleValues(this, m_pValueToggle); });

    m_pSlider->InitRange();
    FollowSlider(m_pSlider, m_pPercent, m_pCurrent);
    return true;
}

void SetNimboCalibrateDlg::OnInputKindChanged(int index)
{
    static const char* const kButtons[] = {"300.1Ω", "10k", "1k"};
    // Qt reports index -1 when a combo box loses its selection; this check keeps it out of the
    // array.
    if (index < 0 || index > 2)
        return;
    m_CaliRtd.SetButtonText(QString::fromUtf8(kButtons[index]));
    if (!m_CaliMV.m_pSelectBox)
        return;  // no millivolt point on this variant
    // The millivolt point goes with the first kind only. Choosing "10k" unticks, disables and
    // hides it; returning to index 0 ticks it and shows it again, even if the user had unticked it
    // before.
    const bool rtd = index == 0;
    m_CaliMV.m_pSelectBox->setChecked(rtd);
    m_CaliMV.EnableItemControls(rtd);
    m_CaliMV.ShowItemControls(rtd);
}

bool SetNimboCalibrateDlg::OnOutput()
{
    if (!m_pCurrent)
        return false;
    double x = 0;
    if (!CParseDoubleComplete(m_pCurrent->text(), &x)) {
        MessageBox(nullptr, LoadLangString(3182), QStringLiteral("Error"));
        return false;
    }
    // The limits are tested on the float that is sent, not on the parsed double: 23.0 passes and
    // 23.5 is refused.
    const float current = float(x);
    // Written as a negated range, so a NaN, for which both comparisons are false, is refused as
    // well.
    if (!(current <= 23.0f && current >= 3.0f)) {
        MessageBox(nullptr, LoadLangString(4150) + QStringLiteral("3.0~23.0mA"), QStringLiteral("error"));
        return false;
    }
    return m_pComm->WriteFloat(0, 57, current);
}

void SetNimboCalibrateDlg::OnExit()
{
    m_pComm->WriteU8(0, 0, 0);
}

void SetNimboCalibrateDlg::OnDestroyPage()
{
    // The base is torn down first, then the widget pointers are cleared. Later calls see null:
    // InputKind returns 0, the two flow queries return empty results and OnOutput stops at once.
    CMySettingDlgVP::OnDestroyPage();
    m_pInputKind = m_pRange = nullptr;
    m_pSave = m_pSetPointToggle = m_pValueToggle = m_pOutput = m_pExit = nullptr;
    m_pSlider = nullptr;
    m_pPercent = m_pCurrent = nullptr;
}
