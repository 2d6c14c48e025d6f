/*
 * Calibrates the input and output points of the device and shows live read-backs beside them. An
 * input point's button switches the device to a measuring mode, waits, takes readings, restores
 * the former mode and puts the result in the edit; an output point's button sends a command and
 * leaves the user to type in the reading. OnSave then checks and writes the ticked points. The
 * first CH1 resistance point measures two series at once and parks the second mean in the page, so
 * it must be measured before it can be saved.
 */
#include "lines/wend/SetWendCalibrateDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/CalibrationControls.h"
#include "framework/CustomControls.h"
#include "framework/DecimalValues.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "framework/PageOperation.h"
#include "lines/wend/WendRegisters.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/Sleep.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <initializer_list>

using namespace wend;

namespace {

constexpr int kMsgNoSecondMean = 9220;  // caption + this: no second mean for register 408

const WendFeatureRecord& Feature()
{
    return g_Selection.version.SWend;
}

// A null comm falls back to the global device channel, so the helpers below can use the result
// without a check.
CDeviceComm* Channel(CDeviceComm* comm)
{
    return comm ? comm : &g_DeviceComm;
}

bool OneOf(const QString& text, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (text == QLatin1String(name))
            return true;
    return false;
}

const QStringList kRanges{QStringLiteral("0/4-20mA"), QStringLiteral("0/1-5V"), QStringLiteral("0/2-10V")};

// Reads the measuring register `count` times with a pause after each; the trimmed mean of the readings.
bool MeanOfReadings(CDeviceComm* comm, int count, unsigned pauseMs, float* mean)
{
    std::vector<float> readings;
    for (int i = 0; i < count; ++i) {
        float value = 0;
        // One failed read abandons the series and leaves *mean untouched.
        if (!Channel(comm)->ReadFloat(kReading, 32, &value))
            return false;
        readings.push_back(value);
        // The pause also follows the last reading, so two readings at 100 ms hold the caller for
        // at least 200 ms.
        BlockingSleep(pauseMs);
    }
    *mean = TrimmedMean(readings, 0, 0);
    return true;
}

// Shows " " in the point's edit while it measures.
void Blank(CSetObjProcess& point, bool show)
{
    // m_Value is blanked in either case; with show false the edit is not refreshed until the
    // measurement ends.
    point.m_Value = QStringLiteral(" ");
    if (show)
        point.ShowValue();
}

void Show(CSetObjProcess& point, const char* format, float value)
{
    point.m_Value = CFormat(format, double(value));
    point.ShowValue();
}

}  // namespace

SetWendCalibrateDlg::SetWendCalibrateDlg(QWidget* parent) : CMySettingDlgVP(kTemplateId, parent) {}

SetWendCalibrateDlg::~SetWendCalibrateDlg() = default;

// ---- Input points ----

bool SetWendCalibrateDlg::CObjCaliRtdCH1::ReadFromDevice(CDeviceComm* comm)
{
    Blank(*this, true);
    // The earlier second mean is dropped before measuring starts, so a measurement that fails
    // part-way cannot leave an old mean to be saved with a new value.
    if (m_Page)
        m_Page->m_HeldMeanValid = false;
    ModeSwitch modes(comm);
    std::vector<float> first, second;
    // Both bytes are read before the mode changes: the device may reset the type with it.
    bool ok = modes.Read(kModeCH1) && modes.Read(kTypeCH1) && modes.Set(kModeCH1, 0);
    // Switches the type, stores the switch, waits a second and takes one reading. Since ok is
    // tested at every step, the first failure turns all later calls into no-ops, without further
    // writes or waits.
    auto take = [&](std::uint8_t type, std::vector<float>& series) {
        float value = 0;
        ok = ok && modes.Set(kTypeCH1, type) && modes.StoreSwitched(0);
        if (ok)
            BlockingSleep(1000);
        ok = ok && Channel(comm)->ReadFloat(kReading, 32, &value);
        if (ok)
            series.push_back(value);
    };
    // The types alternate 1, 4, 1, 4, so a slow drift of the signal falls on both series alike.
    // With a one-second wait per reading the whole measurement blocks for at least four seconds.
    for (int round = 0; round < 2; ++round) {
        take(1, first);
        take(4, second);
    }
    // Restore runs whether or not the readings succeeded, since the device would otherwise stay in
    // the measuring mode. A failed restore also discards the result.
    const bool restored = modes.Restore(0);
    if (!ok || !restored)
        return false;
    if (m_Page) {
        // Only the first mean is shown and can be edited; the second waits here until
        // WriteToDevice uses it.
        m_Page->m_HeldSecondMean = TrimmedMean(second, 0, 0);
        m_Page->m_HeldMeanValid = true;
    }
    Show(*this, "%.3f", TrimmedMean(first, 0, 0));
    return true;
}

bool SetWendCalibrateDlg::CObjCaliRtdCH1::CheckLimits()
{
    if (m_Page && m_Page->m_HeldMeanValid)
        return CRegisterFloatPoint::CheckLimits();
    // Register 408 takes the second series' mean: without a measurement there is none.
    if (m_pEdit)
        FocusControl(m_pEdit);
    MessageBox(nullptr, m_Caption + LoadLangString(kMsgNoSecondMean), QStringLiteral("Error"));
    return false;
}

bool SetWendCalibrateDlg::CObjCaliRtdCH1::WriteToDevice(CDeviceComm* comm)
{
    float value = 0;
    // The validity test is repeated here so that the write does not depend on CheckLimits having
    // run first.
    if (!m_Page || !m_Page->m_HeldMeanValid || !StoredValue(&value))
        return false;
    // The two registers go out in one call: the first gets the value from the point, which the
    // user may have edited, the second the held mean.
    return RegisterStoreFloats(comm, {{kDebugRtdCH1, value}, {kDebugResistanceCH1, m_Page->m_HeldSecondMean}}, 1);
}

bool SetWendCalibrateDlg::CObjCaliMVCH1::ReadFromDevice(CDeviceComm* comm)
{
    Blank(*this, true);
    const QString& type = Feature().sensortype;
    const bool signal = type == QLatin1String("mA") || type == QLatin1String("V");
    // The mode byte follows the configured type: 4 for mA, 5 for V and 1 for the rest, which are
    // the mV and thermocouple types this point is laid out for.
    const std::uint8_t mode = type == QLatin1String("mA") ? 4 : type == QLatin1String("V") ? 5 : 1;
    ModeSwitch modes(comm);
    float mean = 0;
    bool ok = modes.Set(kModeCH1, mode) && modes.StoreSwitched(0);
    if (ok) {
        BlockingSleep(1000);
        ok = MeanOfReadings(comm, 2, 100, &mean);
    }
    // Restore stands first in the condition so that it is called even when ok is false; swapping
    // the operands would skip it after a failed measurement.
    if (!modes.Restore(0) || !ok)
        return false;
    Show(*this, signal ? "%.4f" : "%.3f", mean);
    return true;
}

bool SetWendCalibrateDlg::CObjCaliRCH1::ReadFromDevice(CDeviceComm* comm)
{
    Blank(*this, true);
    ModeSwitch modes(comm);
    float mean = 0;
    // This point switches the type byte, not the mode byte as the other single-series points do.
    bool ok = modes.Set(kTypeCH1, 0) && modes.StoreSwitched(0);
    if (ok) {
        BlockingSleep(1000);
        ok = MeanOfReadings(comm, 2, 100, &mean);
    }
    if (!modes.Restore(0) || !ok)
        return false;
    Show(*this, "%.3f", mean);
    return true;
}

namespace {

// CH2: byte 64 switched to mode, one reading of reg after 1500 ms.
bool MeasureCH2(CSetObjProcess& point, CDeviceComm* comm, std::uint8_t mode, int reg)
{
    Blank(point, false);
    ModeSwitch modes(comm);
    float value = 0;
    bool ok = modes.Set(kModeCH2, mode) && modes.StoreSwitched(0);
    if (ok) {
        BlockingSleep(1500);
        ok = Channel(comm)->ReadFloat(reg, 32, &value);
    }
    // Restore has to be evaluated first here too, so that byte 64 is put back after a failed
    // reading.
    if (!modes.Restore(0) || !ok)
        return false;
    Show(point, "%.3f", value);
    return true;
}

}  // namespace

bool SetWendCalibrateDlg::CObjCaliRtdCH2::ReadFromDevice(CDeviceComm* comm)
{
    // Mode 0 is read from the point's own calibration register, whereas the mV point below reads
    // the common measuring register.
    return MeasureCH2(*this, comm, 0, kDebugRtdCH2);
}

bool SetWendCalibrateDlg::CObjCaliMVCH2::ReadFromDevice(CDeviceComm* comm)
{
    return MeasureCH2(*this, comm, 1, kReading);
}

// ---- Output points ----

bool SetWendCalibrateDlg::COutputPoint::ReadFromDevice(CDeviceComm* comm)
{
    ClearValue();
    if (m_Channel == 1)
        m_Value.clear();
    // Nothing is measured here: the command makes the device act on the given output, 55 for the
    // low point and 56 for the high one, with the channel number as the data byte.
    if (!Channel(comm)->WriteU8(0, m_Command, m_Channel))
        return false;
    // The cursor goes to the edit, where the user enters what an external meter shows; that number
    // is what StoredValue later converts.
    if (m_pEdit)
        FocusControl(m_pEdit);
    return true;
}

bool SetWendCalibrateDlg::COutputPoint::StoredValue(float* value) const
{
    // The base class supplies the entered number, and the selected range then scales it. On CH1 a
    // reading of 1 in the 0/1-5V range is stored as 1 * 4 = 4, and a reading of 2 in the 0/2-10V
    // range as 2 * 2 = 4, the same figure as for 4 mA.
    float reading = 0;
    if (!CRegisterFloatPoint::StoredValue(&reading))
        return false;
    const int range = RangeIndex();
    float factor = 1.0f;
    if (m_Channel == 0)
        factor = range == 1 ? 4.0f : range == 2 ? 2.0f : 1.0f;
    else
        factor = range == 1 ? 2.0f : 1.0f;
    *value = reading * factor;
    // An overflow in the multiplication is reported as a failure, so an infinite or NaN value is
    // not passed on for writing.
    return std::isfinite(*value);
}

// Limits apply to the reading itself: CH1 by its range, CH2 the current limits whatever the range.
std::pair<double, double> SetWendCalibrateDlg::COutputPoint::Limits() const
{
    const WendFeatureRecord& f = Feature();
    // Command 55 marks the low point, so the same method serves both ends of the range.
    const bool low = m_Command == 55;
    const int range = m_Channel == 0 ? RangeIndex() : 0;
    // Each pair holds the maximum first and the minimum second, the order the limits lambda in
    // OnInitDialog also uses. The default case covers the current range and any index outside the
    // list, such as -1 for no selection.
    switch (range) {
    case 1:
        return low ? std::pair{f.CaliLimit1VMax, f.CaliLimit1VMin} : std::pair{f.CaliLimit5VMax, f.CaliLimit5VMin};
    case 2:
        return low ? std::pair{f.CaliLimit2VMax, f.CaliLimit2VMin} : std::pair{f.CaliLimit10VMax, f.CaliLimit10VMin};
    default:
        return low ? std::pair{f.CaliLimit4mAMax, f.CaliLimit4mAMin} : std::pair{f.CaliLimit20mAMax, f.CaliLimit20mAMin};
    }
}

// ---- Page ----

bool SetWendCalibrateDlg::OnInitDialog()
{
    OnInitDialogDefault();
    const WendFeatureRecord& f = Feature();
    const QString& type = f.sensortype;
    const bool twoIn = f.inputcount == 2;
    const bool twoOut = f.outputcount == 2;
    const bool tc = OneOf(type, {"TC", "RTDTC"});
    m_HeldMeanValid = false;
    m_SetPoints.m_Name = QString::fromUtf8("参数标定");
    m_SetPoints.m_Items.clear();

    PageLayout layout(this);
    layout.AddTitle(LoadLangString(4078));
    using LimitsFn = std::function<std::pair<double, double>()>;
    // Register, store value and limits are set before the row is added, and the button is
    // connected after it, because m_pButton is taken from the finished row. The click handler
    // keeps a reference to p, so only points that live as long as the page may be passed in.
    auto point = [&](CRegisterFloatPoint& p, const char* key, int caption, const QString& button, QComboBox* range,
                     int reg, int store, LimitsFn limits) {
        p.m_Register = reg;
        p.m_StoreValue = store;
        p.m_Limits = std::move(limits);
        SetPointDecl decl(QLatin1String(key), caption, kFilterSignedDecimal);
        decl.Button(button);
        if (range)
            decl.SharedRange(range);
        layout.AddSetPoint(this, p, decl);
        p.ShowItemControls(true);
        ConnectOperation(qobject_cast<QAbstractButton*>(p.m_pButton), [this, &p] { return p.ReadFromDevice(m_pComm); });
    };
    // The pointers to members are kept, not the numbers, so the limits are looked up in the
    // current feature record at each check.
    auto limits = [](double WendFeatureRecord::*max, double WendFeatureRecord::*min) -> LimitsFn {
        return [max, min] { return std::pair<double, double>{Feature().*max, Feature().*min}; };
    };
    // Every input point gets the page pointer, laid out or not; without it the first CH1
    // resistance point could not hold its second mean and would refuse to save.
    for (CInputPoint* p : {static_cast<CInputPoint*>(&m_CaliRtdCH1), static_cast<CInputPoint*>(&m_CaliMVCH1),
                           static_cast<CInputPoint*>(&m_CaliRCH1), static_cast<CInputPoint*>(&m_CaliRtdCH2),
                           static_cast<CInputPoint*>(&m_CaliMVCH2)})
        p->m_Page = this;
    const auto u = [](const char* text) { return QString::fromUtf8(text); };
    if (OneOf(type, {"RTD", "TC", "RTDTC", "R"}))
        point(m_CaliRtdCH1, "CaliRtdCH1", 4064, u("CH1：300.1Ω"), nullptr, kDebugRtdCH1, 1,
              limits(&WendFeatureRecord::CaliLimitRtdMax, &WendFeatureRecord::CaliLimitRtdMin));
    // Exactly one of three registers, captions and limit pairs applies. The choice of register has
    // to agree with the mode ReadFromDevice switches to, or a voltage reading would land in
    // another type's calibration.
    if (OneOf(type, {"TC", "RTDTC", "mA", "V", "mV"})) {
        const bool mA = type == QLatin1String("mA"), volts = type == QLatin1String("V");
        point(m_CaliMVCH1, "CaliMVCH1", 4066, u(mA ? "CH1：15mA" : volts ? "CH1：5V" : "CH1：100mV"), nullptr,
              mA ? kDebugMilliampCH1 : volts ? kDebugVoltCH1 : kDebugSecondCH1, 1,
              mA      ? limits(&WendFeatureRecord::CaliLimitmAMax, &WendFeatureRecord::CaliLimitmAMin)
              : volts ? limits(&WendFeatureRecord::CaliLimitVMax, &WendFeatureRecord::CaliLimitVMin)
                      : limits(&WendFeatureRecord::CaliLimitMVMax, &WendFeatureRecord::CaliLimitMVMin));
    }
    // An "R" input has this point in addition to the 300.1Ω one above.
    if (type == QLatin1String("R"))
        point(m_CaliRCH1, "CaliRCH1", 4064, u("CH1：2999Ω"), nullptr, kDebug10kCH1, 1,
              limits(&WendFeatureRecord::CaliLimitRMax, &WendFeatureRecord::CaliLimitRMin));
    layout.AddTitle(LoadLangString(4079));
    // The combo is created before the two output points because both share it, so the low and high
    // point cannot be set to different ranges.
    m_pRangeCH1 = layout.NewRangeCombo(kRanges);
    m_Cali4mACH1.m_Command = 55;
    m_Cali4mACH1.m_Channel = 0;
    // The lambda calls Limits at check time, so a range changed after the page was built still
    // counts.
    const auto outputLimits = [](COutputPoint& p) -> LimitsFn { return [&p] { return p.Limits(); }; };
    point(m_Cali4mACH1, "Cali4mACH1", 4068, u("CH1：4mA"), m_pRangeCH1, kDebug4mACH1, 1, outputLimits(m_Cali4mACH1));
    m_Cali20mACH1.m_Command = 56;
    m_Cali20mACH1.m_Channel = 0;
    point(m_Cali20mACH1, "Cali20mACH1", 4069, u("CH1：20mA"), m_pRangeCH1, kDebug20mACH1, 1, outputLimits(m_Cali20mACH1));
    // The CH2 points pass store value 0, where the CH1 points pass 1; OnSave's closing loop covers
    // both values.
    if (twoIn) {
        point(m_CaliRtdCH2, "CaliRtdCH2", 4065, u("CH2：300.1Ω"), nullptr, kDebugRtdCH2, 0,
              limits(&WendFeatureRecord::CaliLimitRtdMax, &WendFeatureRecord::CaliLimitRtdMin));
        if (tc)
            point(m_CaliMVCH2, "CaliMVCH2", 4067, u("CH2：100mV"), nullptr, kDebugSecondCH2, 0,
                  limits(&WendFeatureRecord::CaliLimitMVMax, &WendFeatureRecord::CaliLimitMVMin));
    }
    if (twoOut) {
        m_pRangeCH2 = layout.NewRangeCombo(kRanges);
        m_Cali4mACH2.m_Command = 55;
        m_Cali4mACH2.m_Channel = 1;
        point(m_Cali4mACH2, "Cali4mACH2", 4070, u("CH2：4mA"), m_pRangeCH2, kDebug4mACH2, 0, outputLimits(m_Cali4mACH2));
        m_Cali20mACH2.m_Command = 56;
        m_Cali20mACH2.m_Channel = 1;
        point(m_Cali20mACH2, "Cali20mACH2", 4071, u("CH2：20mA"), m_pRangeCH2, kDebug20mACH2, 0, outputLimits(m_Cali20mACH2));
    }
    // Renames both buttons when the range changes: index 1 on CH1 gives "CH1:1V" and "CH1:5V". The
    // index check matters because Qt reports -1 when a combo has no current entry, which would
    // read before the arrays.
    auto captions = [](CSetObjProcess& low, CSetObjProcess& high, const char* channel, int index) {
        static const char* const kLow[] = {"4mA", "1V", "2V"};
        static const char* const kHigh[] = {"20mA", "5V", "10V"};
        if (index < 0 || index > 2)
            return;
        low.SetButtonText(QLatin1String(channel) + QLatin1String(kLow[index]));
        high.SetButtonText(QLatin1String(channel) + QLatin1String(kHigh[index]));
    };
    connect(m_pRangeCH1, &QComboBox::currentIndexChanged, this,
            [this, captions](int index) { captions(m_Cali4mACH1, m_Cali20mACH1, "CH1:", index); });
    // The second combo exists only with two outputs, so the pointer has to be tested before
    // connecting.
    if (m_pRangeCH2)
        connect(m_pRangeCH2, &QComboBox::currentIndexChanged, this,
                [this, captions](int index) { captions(m_Cali4mACH2, m_Cali20mACH2, "CH2:", index); });
    // The calibration points start ticked and enabled, unlike the read-backs further down, which
    // start cleared and disabled.
    SelectSetPoints(m_pSetPoints, true);
    EnableSetPoints(m_pSetPoints, true);

    // Read-backs.
    layout.AddTitle(LoadLangString(4200));
    m_Values.m_NameCn = m_Values.m_NameEn = QString::fromUtf8("变量上传");
    m_Values.m_Items.clear();
    auto value = [&](CObjEditProcess& item, const char* key, int caption, const QString& unit, const QString& box) {
        layout.AddValue(this, item, ItemDecl(QLatin1String(key), caption, ItemControl::Edit, kFilterReadOnly, unit).ReadOnly());
        // An empty box text leaves in place the caption that AddValue set.
        if (!box.isEmpty())
            item.m_pSelectBox->setText(box);
        connect(item.m_pSelectBox, &QCheckBox::clicked, this, [&item](bool on) { item.EnableItemControls(on); });
    };
    const QString off = QString::fromUtf8("禁用");
    const QString disabled = LoadLangString(3830);
    // Entries are copied by position from index 0, so their order in each list is significant and
    // has to follow the mode byte's values. An entry with register -1 carries a text to show
    // instead of a register to read.
    auto byMode = [](CModeReadBack& item, int modeByte, std::initializer_list<CModeReadBack::Entry> entries) {
        item.m_ModeByte = modeByte;
        int i = 0;
        for (const CModeReadBack::Entry& entry : entries)
            item.m_Entries[i++] = entry;
    };
    // The count rows need a second register for the sign, and they have no unit.
    auto count = [&](CSignedCountReadBack& item, const char* key, int caption, int reg, int sign, const char* box) {
        item.m_Register = reg;
        item.m_SignRegister = sign;
        value(item, key, caption, QString(), QLatin1String(box));
    };
    const QString ohm = u("Ω"), celsius = u("℃");
    byMode(m_GetValueRTDCH1, kModeCH1, {{kLive1.rtd0, {}}, {kLive1.rtd1, {}}, {-1, off}, {kRtdMode3CH1, {}}});
    // The unit byte applies to mode 3, whose entry in the list above reads a register of its own;
    // in the other modes the row keeps the Ω given below.
    m_GetValueRTDCH1.m_UnitByte = kInput1.pvUnit;
    m_GetValueRTDCH1.m_UnitMode = 3;
    value(m_GetValueRTDCH1, "GetValueRTDCH1", 4219, ohm, LoadLangString(4244));
    count(m_GetValueCH1AD1, "GetValueCH1AD1", 4206, kCountCH1AD1, kSignCH1AD1, "AD1CH1");
    count(m_GetValueCH1AD2, "GetValueCH1AD2", 3197, kCountCH1AD2, kSignCH1AD2, "AD2CH1");
    m_GetValueOutCH1.m_Register = kLive1.out;
    value(m_GetValueOutCH1, "GetValueOutCH1", 4213, QStringLiteral("mA"), LoadLangString(4240));
    if (OneOf(type, {"TC", "RTDTC", "mV"})) {
        // Modes 1 and 2 read different registers, while 0 and 3 show the text for a value that is
        // not available.
        byMode(m_GetValueMVCH1, kModeCH1, {{-1, off}, {kLive1.mv, {}}, {kMvMode2CH1, {}}, {-1, off}});
        value(m_GetValueMVCH1, "GetValueMVCH1", 4221, QStringLiteral("mV"), LoadLangString(4242));
    }
    if (tc) {
        byMode(m_GetValueCJCCH1, kModeCH1, {{-1, disabled}, {kLive1.cjc, {}}, {-1, disabled}, {-1, disabled}});
        value(m_GetValueCJCCH1, "GetValueCJCCH1", 4223, celsius, LoadLangString(4246));
    }
    if (twoIn) {
        byMode(m_GetValueRTDCH2, kModeCH2, {{kLive2.rtd0, {}}, {kLive2.rtd1, {}}, {-1, disabled}, {kRtdMode3CH2, {}}});
        m_GetValueRTDCH2.m_UnitByte = kInput2.pvUnit;
        m_GetValueRTDCH2.m_UnitMode = 3;
        value(m_GetValueRTDCH2, "GetValueRTDCH2", 4220, ohm, LoadLangString(4245));
        count(m_GetValueCH2AD1, "AD1CH2", 4207, kCountCH2AD1, kSignCH2AD1, "AD1CH2");
        count(m_GetValueCH2AD2, "GetValueCH2AD2", 3198, kCountCH2AD2, kSignCH2AD2, "AD2CH2");
        m_GetValueOutCH2.m_Register = kLive2.out;
        value(m_GetValueOutCH2, "GetValueOutCH2", 4214, QStringLiteral("mA"), LoadLangString(4241));
        if (tc) {
            byMode(m_GetValueMVCH2, kModeCH2, {{-1, disabled}, {kLive2.mv, {}}, {kMvMode2CH2, {}}, {-1, disabled}});
            value(m_GetValueMVCH2, "GetValueMVCH2", 4222, QStringLiteral("mV"), LoadLangString(4243));
            byMode(m_GetValueCJCCH2, kModeCH2, {{-1, disabled}, {kLive2.cjc, {}}, {-1, disabled}, {-1, disabled}});
            value(m_GetValueCJCCH2, "GetValueCJCCH2", 4224, celsius, LoadLangString(4247));
        }
    }
    SelectValues(m_pValues, false);
    EnableValues(m_pValues, false);

    // Fixed output, toggles, Save.
    layout.AddTitle(LoadLangString(4082));
    m_pCurrent = new QLineEdit(this);
    m_pOutput = new QPushButton(LoadLangString(3450), this);
    m_pExit = new QPushButton(LoadLangString(4085), this);
    layout.AddWidgets({new QLabel(LoadLangString(4083), this), m_pCurrent, new QLabel(QStringLiteral("mA"), this),
                       m_pOutput, m_pExit});
    ConnectOperation(m_pOutput, [this] { return OnOutput(); });
    // OnExit returns nothing, so the lambda supplies the result that ConnectOperation's other
    // callers return.
    ConnectOperation(m_pExit, [this] {
        OnExit();
        return true;
    });
    AddCalibrationButtons(this, layout, {m_pSave, m_pSetPointToggle, m_pValueToggle});
    ConnectOperation(m_pSave, [this] { return OnSave(); });
    // Each toggle keeps its own state object, so switching the calibration points does not affect
    // the read-backs.
    connect(m_pSetPointToggle, &QPushButton::clicked, this,
            [this] { m_SetPointToggle.ToggleSetPoints(this, m_pSetPointToggle); });
    connect(m_pValueToggle, &QPushButton::clicked, this, [this] { m_ValueToggle.ToggleValues(this, m_pValueToggle); });
    return true;
}

bool SetWendCalibrateDlg::OnSave()
{
    const PageGuard guard(this);
    // Nothing is written until the checks pass. The guard is asked after each step because the
    // page may have been closed meanwhile, and m_pComm and the status line belong to it.
    if (!VerifyChecked() || !guard.Alive() || !SaveChecked() || !guard.Alive())
        return false;
    // Other releases are finished once the points are saved; only "Factory" and "Test" go on to
    // the closing sequence.
    const QString& release = g_FrameInfo.Release;
    if (release != QLatin1String("Factory") && release != QLatin1String("Test"))
        return true;
    const WendFeatureRecord& f = Feature();
    // The points stored themselves; a failure of the closing sequence still fails the Save.
    const auto failed = [&](bool box) {
        // If the page is gone there is no status line left to write to, so the failure is returned
        // silently.
        if (!guard.Alive())
            return false;
        SetStatus(LoadLangString(4153));
        if (box)
            DeviceHeldValues().TellAfterPutBack(LoadLangString(3257), QStringLiteral("Info"));
        return false;
    };
    // The two calibration codes go first and the two general ones after them; the first failed
    // write stops the rest. This failure sets the status but shows no message box.
    if (!m_pComm->WriteU8(kCaliCodeFirst, 11, f.PasswordAA) || !m_pComm->WriteU8(kCaliCodeSecond, 11, f.Password55)
        || !m_pComm->WriteU8(kCodeFirst, 11, f.PasswordAA) || !m_pComm->WriteU8(kCodeSecond, 11, f.Password55))
        return failed(false);
    // Value 0 is stored before value 1, and a failure at 0 skips 1. Unlike the code writes, a
    // failure here also queues a message.
    for (int value : {0, 1})
        if (!RegisterStore(m_pComm, value))
            return failed(true);
    return true;
}

bool SetWendCalibrateDlg::OnOutput()
{
    if (!m_pCurrent)
        return false;
    double x = 0;
    // Text that is not a complete number, an empty edit included, is refused before anything is
    // sent.
    if (!CParseDoubleComplete(m_pCurrent->text(), &x)) {
        MessageBox(nullptr, LoadLangString(3182), QStringLiteral("Error"));
        return false;
    }
    const float current = float(x);
    // The range test is written as a negation so that NaN fails it too. Both ends are allowed: 0
    // and 23 pass, 23.5 is refused.
    if (!(current <= 23.0f && current >= 0.0f)) {
        MessageBox(nullptr, LoadLangString(4150) + QStringLiteral("0~23.0mA"), QStringLiteral("error"));
        return false;
    }
    // The current goes out with command 57 at address 0, the same address the output points use
    // for 55 and 56.
    return m_pComm->WriteFloat(0, 57, current);
}

void SetWendCalibrateDlg::OnExit()
{
    // Command 0 with a zero byte is what the exit button sends after a fixed output.
    m_pComm->WriteU8(0, 0, 0);
}

void SetWendCalibrateDlg::OnDestroyPage()
{
    CMySettingDlgVP::OnDestroyPage();
    // The pointers are cleared after the base class has torn the page down, so later code finds
    // null instead of a deleted widget; OnOutput and the second range combo's setup both rely on
    // such a null test.
    m_pRangeCH1 = m_pRangeCH2 = nullptr;
    m_pSave = m_pSetPointToggle = m_pValueToggle = m_pOutput = m_pExit = nullptr;
    m_pCurrent = nullptr;
}
