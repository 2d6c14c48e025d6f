/*
 * Measures, checks and stores the input and output calibration points, and shows live values
 * beside them. OnInitDialog assigns registers and limits by input type and connects the buttons.
 * An input point's button runs Measure, which fills the point from the device; an output point's
 * button drives the output and leaves the field empty for a reading to be typed in. CheckLimits
 * and WriteToDevice of a point derive the raw number by the same conversion, so both refuse the
 * same texts. A switched mode or driven output lasts until Resume is sent.
 */
#include "lines/yelvan/YelvanCalibrateDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/CustomControls.h"
#include "framework/DecimalValues.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "framework/PageOperation.h"
#include "lines/common/LineStrings.h"
#include "lines/common/RegularCalibration.h"
#include "lines/common/RegularItems.h"
#include "lines/yelvan/YelvanInputDlg.h"
#include "lines/yelvan/YelvanRegisters.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/Sleep.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

// Static, so both toggles keep their state when the page is closed and built again.
SelectionToggle YelvanCalibrateDlg::s_SetPointToggle{true};
SelectionToggle YelvanCalibrateDlg::s_ValueToggle{false};

namespace {

constexpr int kModeWord = 272;     // high byte kept, low byte the measuring mode
constexpr std::uint8_t kRtdMode = 64;
constexpr std::uint8_t kMvMode = 128;
constexpr std::uint8_t kDrive = 12;
constexpr int kFullScale = 2097136;

const YelvanFeatureRecord& Feature()
{
    return g_Selection.version.SYelvan;
}

bool CurrentInput()
{
    return Feature().inputType == QLatin1String("mA");
}

CDeviceComm* Channel(CDeviceComm* comm)
{
    // The points use this result without a null check, so a missing channel becomes the global one
    // here.
    return comm ? comm : &g_DeviceComm;
}

// A measuring code (64, 128) in the mode word's low byte is left by a measurement cut off after
// its switch, unless it is the code of a sensor of the line's own class (64 on "R" inputs).
bool MeasuringModeHeld(std::uint8_t code)
{
    if (code != kRtdMode && code != kMvMode)
        return false;
    // With no sensor group found, 64 and 128 both count as held.
    if (const GraduationGroup* group = YelvanInputDlg::SensorGroup())
        for (const GraduationEntry& entry : group->entries)
            if (entry.inputTypeCode == code)
                return false;
    return true;
}

// Ends a measurement or a driven output by writing 0 with the probe command.
bool Resume(CDeviceComm* comm)
{
    return comm->WriteU16(yelvan::kProbeAddress, yelvan::kProbeCommand, 0);
}

void ErrorBox(const QString& text)
{
    MessageBox(nullptr, text, QStringLiteral("error"));
}

// The result is false in each case, so that callers can write "fits || RefuseUnfit(*this)" as
// their return value. The focus moves to the field before the message appears.
bool RefuseUnfit(CSetObjProcess& point)
{
    if (point.m_pEdit)
        FocusControl(point.m_pEdit);
    MessageBox(nullptr, point.m_Caption + LoadLangString(kMsgRawDoesNotFit), QStringLiteral("Error"));
    return false;
}

// A count over two registers, low + high x 65535.
bool ReadCount(CDeviceComm* comm, int low, int high, std::uint8_t command, std::int64_t* count)
{
    // Low 100 and high 2 give 100 + 2 × 65535 = 131170. The factor is 65535, not 65536, and must
    // match the split in CModePoint::WriteToDevice. The count is set only when both reads succeed.
    std::uint16_t l = 0, h = 0;
    if (!comm->ReadU16(low, command, &l) || !comm->ReadU16(high, command, &h))
        return false;
    *count = l + std::int64_t{h} * 65535;
    return true;
}

}  // namespace

YelvanCalibrateDlg::YelvanCalibrateDlg(QWidget* parent) : CMySettingDlgVP(kTemplateId, parent) {}

YelvanCalibrateDlg::~YelvanCalibrateDlg() = default;

// ---- Input points ----

bool YelvanCalibrateDlg::CModePoint::ReadFromDevice(CDeviceComm* comm)
{
    // The order is: note the mode word, switch, wait, read the counts, put the device back, and
    // only then judge the counts. An early return between the switch and the restore would leave
    // the device in the measuring mode.
    CDeviceComm* c = Channel(comm);
    // What goes back is the word read here, whatever the record held for it before.
    CHeldValues::ChangeRecord record(DeviceHeldValues());
    WriteBack mode{WriteBack::Kind::RegisterU16, kModeWord, yelvan::kWrite};
    // Nothing has been switched yet, so a failure here needs no restore.
    if (!record.ReadFirst(&mode))
        return false;
    const auto word = static_cast<std::uint16_t>(mode.value);
    // Only the low byte changes on the switch: 0x1203 becomes 0x1240 for the resistance point and
    // 0x1280 for the millivolt point.
    const int high = word >> 8;
    if (MeasuringModeHeld(static_cast<std::uint8_t>(word & 0xFF))) {
        // Left by a measurement cut off after its switch: this line keeps every write at once,
        // so writing the word back would keep the measuring mode as the sensor code.
        ErrorBox(LoadLangString(kMsgMeasuringModeHeld));
        return false;
    }
    // From the switch on, every path writes the mode word back and resumes, so the device
    // never stays in a calibration mode.
    bool counted = c->WriteU16(kModeWord, yelvan::kWrite, high * 256 + (m_Rtd ? kRtdMode : kMvMode));
    // The device gets time in the new mode before its counts are read; after a failed switch there
    // is nothing to wait for.
    if (counted)
        BlockingSleep(1500);
    // A failed switch or read skips the remaining reads through the && chain, but control still
    // goes on to the restore below.
    std::int64_t ad1 = 0, ad2 = 0;
    if (m_Rtd)
        counted = counted && ReadCount(c, 258, 260, 10, &ad1) && ReadCount(c, 262, 264, 10, &ad2);
    else
        counted = counted && ReadCount(c, 262, 264, 11, &ad1);
    // The resistance point restores the mode word before resuming, the millivolt point resumes
    // first. Both steps run whatever the other returned, and also after failed counts.
    bool restored = false, resumed = false;
    if (m_Rtd) {
        restored = record.Restore();
        resumed = Resume(c);
    } else {
        resumed = Resume(c);
        restored = record.Restore();
    }
    // A measurement counts only when the device has also confirmed its return to the former state.
    if (!counted || !restored || !resumed)
        return false;

    if (!m_Rtd) {
        // A count below 10, negative ones included, is refused with a message to check the mV
        // input, and m_Value is not changed.
        if (ad1 < 10) {
            ErrorBox(QString::fromUtf8("标定值溢出，请检查mV输入信号！"));
            return false;
        }
        m_Value = CFormat("%.0f", double(ad1));
        ShowValue();
        return true;
    }
    // The divisor can be zero with plausible counts, such as ad1 = 2000 and ad2 = 1000, and has to
    // be caught before the division.
    const std::int64_t divisor = 2 * ad2 - ad1;
    if (divisor == 0) {
        ErrorBox(LoadLangString(4156));
        return false;
    }
    // Example: ad1 = ad2 = 1048568 gives 1048568 / 1048568 × 30010 / 100, shown as 300.10. The
    // leading double keeps the whole expression in floating point.
    m_Value = CFormat("%.2f", double(kFullScale - ad1) / double(divisor) * 30010 / 100);
    ShowValue();
    return true;
}

// Gives the whole number to store: resistance text is taken times 100, so 300.10 becomes 30010,
// and millivolt text times 1. The upper bound is the largest number whose quotient is 65535, with
// remainder 65534.
bool YelvanCalibrateDlg::CModePoint::Number(std::int64_t* n) const
{
    // The two halves must each fit a register: n / 65535 at most 65535.
    return TruncatedProductIn(m_Value, m_Rtd ? 100 : 1, 0, std::int64_t{65535} * 65535 + 65534, n);
}

bool YelvanCalibrateDlg::CModePoint::CheckLimits()
{
    const YelvanFeatureRecord& f = Feature();
    if (!(m_Rtd ? CheckRange(f.CaliLimitRtdMax, f.CaliLimitRtdMin) : CheckRange(f.CaliLimitMVMax, f.CaliLimitMVMin)))
        return false;
    std::int64_t n = 0;
    // A value within the model's limits must also fit the two registers; otherwise the user is
    // told and the check fails.
    return Number(&n) || RefuseUnfit(*this);
}

bool YelvanCalibrateDlg::CModePoint::WriteToDevice(CDeviceComm* comm)
{
    std::int64_t n = 0;
    if (!Number(&n))
        return false;
    CDeviceComm* c = Channel(comm);
    // 30010 is stored as low 30010 and high 0, 70000 as low 4465 and high 1. The high word is
    // written only after the low one succeeded.
    return c->WriteU16(m_Low, yelvan::kWrite, int(n % 65535)) && c->WriteU16(m_High, yelvan::kWrite, int(n / 65535));
}

bool YelvanCalibrateDlg::CInputCurrentPoint::ReadFromDevice(CDeviceComm* comm)
{
    CDeviceComm* c = Channel(comm);
    std::uint16_t reading = 0;
    // The reading is taken from the register the point is later stored in, and it counts only when
    // the resume succeeded too.
    if (!c->ReadU16(m_Register, 9, &reading) || !Resume(c))
        return false;
    m_Value = CFormat("%d", int(reading));
    ShowValue();
    return true;
}

bool YelvanCalibrateDlg::CInputCurrentPoint::CheckLimits()
{
    if (!CheckRange(m_Max, m_Min))
        return false;
    std::int64_t n = 0;
    // The number goes into a single register, hence the bound 0xFFFF; WriteToDevice repeats this
    // conversion.
    return TruncatedProductIn(m_Value, 1, 0, 0xFFFF, &n) || RefuseUnfit(*this);
}

bool YelvanCalibrateDlg::CInputCurrentPoint::WriteToDevice(CDeviceComm* comm)
{
    std::int64_t n = 0;
    return TruncatedProductIn(m_Value, 1, 0, 0xFFFF, &n) && Channel(comm)->WriteU16(m_Register, yelvan::kWrite, int(n));
}

// ---- Output points ----

bool YelvanCalibrateDlg::COutputPoint::ReadFromDevice(CDeviceComm* comm)
{
    // Nothing is read here: the button drives the output. The old reading is cleared first, so
    // that it cannot be taken for one made at the new drive, and the focus then goes to the field
    // where the reading is typed.
    m_Value.clear();
    ClearValue();
    if (!Channel(comm)->WriteU16(m_Register, kDrive, m_Drive))
        return false;
    if (m_pEdit)
        FocusControl(m_pEdit);
    return true;
}

bool YelvanCalibrateDlg::COutputPoint::RegisterValue(std::int64_t* raw) const
{
    // The text is taken times 1000 and then scaled by range: 20 at index 0, 5 at index 1 and 10 at
    // index 2 all give 20000.
    std::int64_t m = 0;
    if (!TruncatedProduct(m_Value, 1000, &m))
        return false;
    const int range = RangeIndex();
    if (range == 1)
        m *= 4;
    else if (range == 2)
        m *= 2;
    *raw = m;
    // The raw number is set even when it does not fit a register, so callers must go by the
    // result.
    return m >= 0 && m <= 0xFFFF;
}

bool YelvanCalibrateDlg::COutputPoint::CheckLimits()
{
    const YelvanFeatureRecord& f = Feature();
    // An index of 0 or below selects the milliamp limits, just as RegisterValue applies no factor
    // to it; higher ones select the volt limits.
    const bool current = RangeIndex() <= 0;
    bool ok = false;
    if (m_High)
        ok = current ? CheckRange(f.CaliLimit20mAMax, f.CaliLimit20mAMin) : CheckRange(f.CaliLimit10VMax, f.CaliLimit10VMin);
    else
        ok = current ? CheckRange(f.CaliLimit4mAMax, f.CaliLimit4mAMin) : CheckRange(f.CaliLimit2VMax, f.CaliLimit2VMin);
    if (!ok)
        return false;
    std::int64_t raw = 0;
    return RegisterValue(&raw) || RefuseUnfit(*this);
}

bool YelvanCalibrateDlg::COutputPoint::WriteToDevice(CDeviceComm* comm)
{
    std::int64_t raw = 0;
    if (!RegisterValue(&raw))
        return false;
    CDeviceComm* c = Channel(comm);
    // The resume ends the drive that the point's button started, and is sent only once the point
    // is stored.
    return c->WriteU16(m_Register, yelvan::kWrite, int(raw)) && Resume(c);
}

// ---- Read-backs ----

bool YelvanCalibrateDlg::CLiveValue::ReadFromDevice(CDeviceComm* comm)
{
    const QString& type = Feature().inputType;
    // On mV and TC inputs such an item is emptied and reported as read, without device traffic, so
    // it does not count as a failure.
    if (m_SkipMvAndTc && (type == QLatin1String("mV") || type == QLatin1String("TC"))) {
        m_Value.clear();
        return true;
    }
    std::uint16_t raw = 0;
    if (!Channel(comm)->ReadU16(m_Register, 3, &raw))
        return false;
    // With divisor 100 and format "%.2f", a raw 30010 is shown as 300.10.
    m_Value = CFormat(m_Format, raw / m_Divisor);
    return true;
}

bool YelvanCalibrateDlg::CCountValue::ReadFromDevice(CDeviceComm* comm)
{
    std::int64_t count = 0;
    // Uses the plain read command and leaves the mode word alone, unlike a measurement.
    if (!ReadCount(Channel(comm), m_Low, m_High, yelvan::kRead, &count))
        return false;
    m_Value = QString::number(count);
    return true;
}

// ---- Page ----

bool YelvanCalibrateDlg::Measure(CSetObjProcess& point)
{
    // The field is emptied before measuring, so a failed measurement does not leave the former
    // number on show.
    point.ClearValue();
    BlockingSleep(500);
    return point.ReadFromDevice(m_pComm);
}

bool YelvanCalibrateDlg::OnInitDialog()
{
    OnInitDialogDefault();
    m_SetPoints.m_Name = LoadLangString(3800);
    m_SetPoints.m_Items.clear();
    m_Values.m_NameCn = m_Values.m_NameEn = LoadLangString(4200);
    m_Values.m_Items.clear();

    PageLayout layout(this);
    // The point is captured by reference, so it must outlive this method; the ones passed below
    // are members.
    const auto input = [&](CSetObjProcess& point, const char* key, int caption, const QString& button) {
        layout.AddSetPoint(this, point, SetPointDecl(QLatin1String(key), caption, kFilterSignedDecimal).Button(button));
        ConnectOperation(qobject_cast<QAbstractButton*>(point.m_pButton), [this, &point] { return Measure(point); });
    };
    layout.AddTitle(LoadLangString(3300));
    // A model has either the resistance and millivolt points or the two current points. These
    // registers are also the ones the read-back page reads, so both pages must change together.
    if (!CurrentInput()) {
        m_CaliRtdCH1.m_Rtd = true;
        m_CaliRtdCH1.m_Low = 296;
        m_CaliRtdCH1.m_High = 298;
        input(m_CaliRtdCH1, "CaliRtdCH1", 4064, QString::fromUtf8("300.1Ω"));
        m_CaliMVCH1.m_Rtd = false;
        m_CaliMVCH1.m_Low = 312;
        m_CaliMVCH1.m_High = 314;
        input(m_CaliMVCH1, "CaliMVCH1", 4066, QStringLiteral("100mV"));
    } else {
        m_Cali4mAInput.m_Register = 318;
        // The limits apply to the raw register reading, not to milliamps.
        m_Cali4mAInput.m_Max = 6200;
        m_Cali4mAInput.m_Min = 6000;
        input(m_Cali4mAInput, "CaliYelvan4mAInput", 3204, QStringLiteral("4mA"));
        m_Cali20mAInput.m_Register = 350;
        m_Cali20mAInput.m_Max = 31000;
        m_Cali20mAInput.m_Min = 30000;
        input(m_Cali20mAInput, "CaliYelvan20mAInput", 4052, QStringLiteral("20mA"));
    }

    layout.AddTitle(LoadLangString(3450));
    m_pRange = layout.NewRangeCombo(RegularOutputRanges());
    const auto output = [&](COutputPoint& point, const char* key, int caption, const char* button, int reg, int drive,
                            bool high) {
        point.m_Register = reg;
        point.m_Drive = drive;
        point.m_High = high;
        // Both output points use the one range box, so a change of range affects the limits and
        // the factor of both.
        layout.AddSetPoint(this, point, SetPointDecl(QLatin1String(key), caption, kFilterSignedDecimal)
                                            .Button(QLatin1String(button))
                                            .SharedRange(m_pRange));
        ConnectOperation(qobject_cast<QAbstractButton*>(point.m_pButton),
                         [this, &point] { return point.ReadFromDevice(m_pComm); });
    };
    // The drive codes 5120 and 25600 lie 20480 apart; OnOutput passes the same 5120 and 20480 to
    // FixedOutputCode, so they must stay in step.
    output(m_Cali4mACH1, "Cali4mACH1", 4068, "4mA", 320, 5120, false);
    output(m_Cali20mACH1, "Cali20mACH1", 4069, "20mA", 322, 25600, true);
    // On a model without an output the two points are still laid out but do not count as
    // calibration points.
    m_Cali4mACH1.m_IsCalibrationPoint = m_Cali20mACH1.m_IsCalibrationPoint = Feature().IsHaveOut;

    // Read-back values.
    layout.AddTitle(LoadLangString(4200));
    const auto value = [&](CObjEditProcess& item, const char* key, int caption, const QString& unit, const QString& box) {
        layout.AddValue(this, item, ItemDecl(QLatin1String(key), caption, ItemControl::Edit, kFilterReadOnly, unit).ReadOnly());
        // The click handler is connected only when the layout made a select box; it enables or
        // disables the item's controls with the tick.
        if (item.m_pSelectBox) {
            item.m_pSelectBox->setText(box);
            connect(item.m_pSelectBox, &QCheckBox::clicked, this, [&item](bool on) { item.EnableItemControls(on); });
        }
        item.ShowItemControls(true);
    };
    const auto live = [](CLiveValue& item, int reg, double divisor, const char* format, bool skip) {
        item.m_Register = reg;
        item.m_Divisor = divisor;
        item.m_Format = format;
        item.m_SkipMvAndTc = skip;
    };
    if (CurrentInput()) {
        live(m_GetValueInCH1, 374, 1000, "%.3f", false);
        value(m_GetValueInCH1, "GetValueInCH1", 4201, QStringLiteral("mA"), LoadLangString(3639));
    } else {
        // The last argument makes this item stay empty on mV and TC inputs.
        live(m_GetValueRtdCH1, 378, 100, "%.2f", true);
        value(m_GetValueRtdCH1, "GetValueRtdCH1", 3604, QString::fromUtf8("Ω"), LoadLangString(3645));
        live(m_GetValueMVCH1, 382, 100, "%.2f", false);
        value(m_GetValueMVCH1, "GetValueMVCH1", 3623, QStringLiteral("mV"), LoadLangString(3646));
        // These are the same count registers that the resistance measurement reads.
        m_GetAD1CH1.m_Low = 258;
        m_GetAD1CH1.m_High = 260;
        value(m_GetAD1CH1, "GetAD1CH1", 4206, QString(), QStringLiteral("AD1"));
        m_GetAD2CH1.m_Low = 262;
        m_GetAD2CH1.m_High = 264;
        value(m_GetAD2CH1, "GetAD2CH1", 3197, QString(), QStringLiteral("AD2"));
    }
    live(m_GetValueOutCH1, 386, 1000, "%.3f", false);
    value(m_GetValueOutCH1, "GetValueOutCH1", 4234, QStringLiteral("mA"), LoadLangString(3636));

    // Fixed output and exit.
    AddFixedOutput(this, layout, {m_pSlider, m_pPercent, m_pCurrent, m_pOutput, m_pExit});
    ConnectOperation(m_pOutput, [this] { return OnOutput(); });
    // OnExit has no result of its own, so the lambda reports success.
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

    // Comes after AddFixedOutput, which deals with the slider and the two fields used here.
    ShowCalibrationStart(this, m_pSlider, m_pPercent, m_pCurrent);
    return true;
}

bool YelvanCalibrateDlg::OnOutput()
{
    if (!m_pCurrent)
        return false;
    double x = 0;
    // Text that is not a number is refused before any device traffic.
    if (!TextAsNumber(m_pCurrent->text(), &x)) {
        MessageBox(nullptr, LoadLangString(3182), QStringLiteral("Error"));
        return false;
    }
    const QString& power = Feature().isLoopPower;
    // The bounds themselves are allowed: exactly 3.8 and exactly 23 pass.
    if (power == QLatin1String("Looppower") && (x > 23 || x < 3.8)) {
        ErrorBox(LoadLangString(4150) + QStringLiteral("3.8~23.0mA"));
        return false;
    }
    if (power == QLatin1String("Independent") && (x > 23 || x < 0)) {
        ErrorBox(LoadLangString(4150) + QStringLiteral("0~23mA"));
        return false;
    }
    const PageGuard guard(this);
    std::uint16_t c4 = 0, c20 = 0;
    // The two stored output points are read afresh on each call, so the code follows the
    // calibration the device has now.
    if (!m_pComm->ReadU16(320, yelvan::kRead, &c4) || !m_pComm->ReadU16(322, yelvan::kRead, &c20))
        return false;
    // The page may have gone during the reads, and its current field is used next.
    if (!guard.Alive())
        return false;
    int code = 0;
    if (!FixedOutputCode(m_pCurrent->text(), c4, c20, 20480, 5120, &code)) {
        ErrorBox(LoadLangString(kMsgFixedOutputUndefined));
        return false;
    }
    m_pComm->WriteU16(yelvan::kProbeAddress, kDrive, code);
    return guard.Alive();
}

void YelvanCalibrateDlg::OnExit()
{
    // Ends the output set by OnOutput or by a point's button.
    Resume(m_pComm);
}

void YelvanCalibrateDlg::OnDestroyPage()
{
    // The controls go with the page, so the pointers are cleared; OnOutput relies on this when it
    // tests m_pCurrent.
    CMySettingDlgVP::OnDestroyPage();
    m_pSave = m_pSetPointToggle = m_pValueToggle = m_pOutput = m_pExit = nullptr;
    m_pRange = nullptr;
    m_pSlider = nullptr;
    m_pPercent = m_pCurrent = nullptr;
}
