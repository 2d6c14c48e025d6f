/*
 * Builds the Ostra calibration page from the device's feature record and carries out its
 * measurements, stores and fixed output. A point's button runs Measure, which leaves a computed
 * value in the point; CheckLimits then tests that value, and WriteToDevice splits it by 65535 into
 * two register words and sends them with the end command. OnInitDialog alone decides which points
 * and read-backs exist and gives each its registers, so the point classes work from member values.
 * The end command stores the registers, so the RTD measurement, which changes register 272 for a
 * while, must put it back before that command goes out.
 */
#include "lines/ostra/SettingOstraCalibrateDlg.h"

#include "comm/DeviceComm.h"
#include "config/FeatureRecords.h"
#include "framework/CustomControls.h"
#include "framework/DecimalValues.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "framework/PageOperation.h"
#include "lines/common/LineStrings.h"
#include "lines/common/RegularItems.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/Sleep.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <climits>
#include <cmath>
#include <initializer_list>

namespace {

constexpr std::uint8_t kRtdMode = 64;  // low byte of 272 while the device measures an RTD count

// The output points receive this function as m_Feature, not the address of a record.
const AnalogFeatureRecord* Feature()
{
    return &OstraFeature();
}

// The match is exact and case-sensitive: "tc" is not "TC". An empty list gives false.
bool OneOf(const QString& text, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (text == QLatin1String(name))
            return true;
    return false;
}

// The chip decides the word order of two-register values, the bias used by the RTD formula and,
// with other conditions, which output registers apply. A new use of a high/low register pair has
// to ask this too.
bool Aducm361()
{
    return OstraFeature().solutionMCU == QLatin1String("Aducm361");
}

void ErrorBox(const QString& text)
{
    MessageBox(nullptr, text, QStringLiteral("error"));
}

// A count of a conversion register: the two bytes of the reply, high first.
bool ReadCount(CDeviceComm* comm, int address, std::uint8_t command, int* count)
{
    // The bytes 0x12 and 0x34 give 0x12 * 256 + 0x34 = 4660. On a failed read *count keeps the
    // caller's value.
    std::uint8_t high = 0, low = 0;
    if (!comm->RegularReadPair(address, command, &high, &low))
        return false;
    *count = high * 256 + low;
    return true;
}

// A computed input value the 32-bit calibration registers can hold.
bool FitsInt32(double value)
{
    // The RTD point casts its result to a 32-bit integer, and in C++ that cast is undefined for a
    // value out of range, so this test has to come before the cast.
    return std::isfinite(value) && std::fabs(value) <= double(INT_MAX);
}

// The two halves of an input value: N / 65535 and N % 65535. pairForm: the high half goes
// out as the pair (0, high), so it must fit one byte.
bool SplitInput(const QString& value, std::int64_t factor, bool pairForm, int* high, int* low)
{
    // The base is 65535, not 65536, so the halves recombine as high * 65535 + low. "300.10" with
    // factor 100 is 30010, giving 0 and 30010; 1000000 gives 15 and 16975, as 15 * 65535 = 983025.
    std::int64_t n = 0;
    if (!TruncatedProductIn(value, factor, 0, INT_MAX, &n))
        return false;
    *high = int(n / 65535);
    *low = int(n % 65535);
    // One byte for the high half limits n to 255 * 65535 + 65534 = 16776959. Without pairForm the
    // test cannot fail, since INT_MAX / 65535 is only 32768.
    return *high <= (pairForm ? 0xFF : 0xFFFF);
}

// The result is always false, so a check can end with "SplitInput(...) || RefuseUnfit(*this)" and
// both report and refuse in one expression.
bool RefuseUnfit(CSetObjProcess& point)
{
    if (point.m_pEdit)
        FocusControl(point.m_pEdit);
    MessageBox(nullptr, point.m_Caption + LoadLangString(kMsgRawDoesNotFit), QStringLiteral("Error"));
    return false;
}

}  // namespace

SettingOstraCalibrateDlg::SettingOstraCalibrateDlg(QWidget* parent) : CMySettingDlgVP(kTemplateId, parent) {}

SettingOstraCalibrateDlg::~SettingOstraCalibrateDlg() = default;

// ---- Input points ----

bool SettingOstraCalibrateDlg::CRtdPoint::ReadFromDevice(CDeviceComm* comm)
{
    CDeviceComm* c = RegularChannel(comm);
    const AnalogFeatureRecord& f = OstraFeature();
    // Emptied before the first read, so every failure below leaves the point without a value
    // instead of with the previous measurement.
    m_Value.clear();
    // The low byte is the sensor code. It is read before the switch because it tells whether the
    // device is already in RTD mode, and because it selects the constants of the formula after 272
    // has been put back.
    std::uint8_t first = 0, code = 0;
    if (!c->RegularReadPair(272, 2, &first, &code))
        return false;
    // Once 272 may hold the RTD code, every path writes the kept code back, and the end
    // command stores the registers only when that succeeded: the RTD code is never stored.
    const bool switches = f.inputType != QLatin1String("R");
    // Left by a measurement cut off after its switch. The channel may still owe its put-back:
    // that goes in first, and the word is read again.
    if (switches && code == kRtdMode && DeviceHeldValues().Holds() && DeviceHeldValues().Retry()
        && !c->RegularReadPair(272, 2, &first, &code))
        return false;
    if (switches && code == kRtdMode) {
        // Keeping it would store it.
        ErrorBox(LoadLangString(kMsgMeasuringModeHeld));
        return false;
    }
    // A failed count read is only noted here. Returning at once would skip the put-back of 272
    // further down, so the results are tested together after Restore and the end command.
    bool counted = false;
    int ad1 = 0, ad2 = 0;
    CHeldValues::ChangeRecord record(DeviceHeldValues());
    // What goes back is what the device holds now: an earlier operation since the last store
    // may have recorded an older code there.
    WriteBack word{WriteBack::Kind::RegularU16, 272, 1};
    // ReadFirst has to precede the write, as it fetches the word that Restore puts back. The high
    // byte goes out unchanged: a word 0x0143 (code 67) becomes the pair (1, 64) for the
    // measurement. For an "R" input neither call runs and 272 stays untouched.
    if (!switches || (record.ReadFirst(&word) && c->RegularWritePair(272, 1, std::uint8_t(word.value >> 8), kRtdMode))) {
        // A switched input waits 3 s in all before its counts are read, a plain resistance 1.5 s.
        if (switches)
            BlockingSleep(1500);
        BlockingSleep(1500);
        counted = ReadCount(c, m_Count1, 10, &ad1) && ReadCount(c, m_Count2, 10, &ad2);
    }
    // A put-back that fails is held by the session: no store runs until it went in.
    const bool restored = record.Restore();
    const bool ended = restored && RegularEndCommand(c);
    if (!counted || !restored || !ended)
        return false;

    // Both counts are whole numbers up to 65535, so this arithmetic is exact in double and the
    // comparison with 0 is reliable. It catches two zero counts as well as a first count that is
    // exactly twice the second.
    const double divisor = 2.0 * ad2 - ad1;
    if (divisor == 0) {
        ErrorBox(QString::fromUtf8("标定除数为0，请检查接线！"));
        return false;
    }
    // k is the nominal value in hundredths: 30010 is the 300.1 Ω of the button text, 1000000 its
    // 10 kΩ. b is a multiple of 65535: eight times by default (524280), and with code 67 once on
    // an Aducm361 or CaliRtdGain times on other chips.
    double k = 30010, b = 524280;
    if (code == 67) {
        k = 1000000;
        b = Aducm361() ? 65535.0 : 65535.0 * f.CaliRtdGain;
    }
    // With b = 524280, ad1 = 24280 and ad2 = 62140 the quotient is 500000 / 100000 = 5; times
    // 30010 and a coefficient of 1 that is 150050, shown as 1500.50.
    const double n = (b - ad1) / divisor * k * f.rtdCoef;
    if (!FitsInt32(n)) {
        ErrorBox(LoadLangString(kMsgMeasurementOutOfRange));
        return false;
    }
    // The cast cuts the fraction off before the division, so 30010.9 is shown as 300.10 and not as
    // 300.11.
    m_Value = CFormat("%.2f", static_cast<std::int32_t>(n) / 100.0);
    ShowValue();
    return true;
}

bool SettingOstraCalibrateDlg::CRtdPoint::CheckLimits()
{
    const AnalogFeatureRecord& f = OstraFeature();
    if (!CheckRange(f.CaliLimitRtdMax, f.CaliLimitRtdMin))
        return false;
    int high = 0, low = 0;
    // The split is made for its verdict only and the halves are dropped. Its arguments must stay
    // those of WriteToDevice, so that a value accepted here also splits there.
    return SplitInput(m_Value, 100, true, &high, &low) || RefuseUnfit(*this);
}

bool SettingOstraCalibrateDlg::CRtdPoint::WriteToDevice(CDeviceComm* comm)
{
    CDeviceComm* c = RegularChannel(comm);
    int high = 0, low = 0;
    // Factor 100 turns the shown value back into the hundredths ReadFromDevice computed: "300.10"
    // becomes 30010.
    if (!SplitInput(m_Value, 100, true, &high, &low))
        return false;
    // Stored only whole: the end command follows both halves, never a half-written point.
    // The high half (0, high) is the word high.
    return RegularStoreWords(c, {{m_High, high}, {m_Low, low}});
}

bool SettingOstraCalibrateDlg::CMvPoint::ReadFromDevice(CDeviceComm* comm)
{
    CDeviceComm* c = RegularChannel(comm);
    m_Value.clear();
    int ad = 0;
    // Nothing was switched for this measurement, so a failed count read can return at once,
    // without the end command.
    if (!ReadCount(c, m_Count, 11, &ad) || !RegularEndCommand(c))
        return false;
    // Keeps a zero count out of the division below and bounds its result: at the smallest accepted
    // count, 10, the quotient is 6553.5, or 655350000 before the coefficient.
    if (ad < 10) {
        ErrorBox(QString::fromUtf8("标定值溢出，请检查mV输入信号！"));
        return false;
    }
    // A count of 13107 gives 65535 / 13107 = 5, so 500000 times the coefficient.
    double value = 65535.0 / ad * 100000.0 * OstraFeature().mVCoef;
    // The text has one decimal and is rounded, so the channels can store different numbers for one
    // quotient: 123456.97 is shown as 123457.0 on channel 1 but as 123456.0 on channel 2.
    if (m_Channel2)
        value = std::trunc(value);
    if (!FitsInt32(value)) {
        ErrorBox(LoadLangString(kMsgMeasurementOutOfRange));
        return false;
    }
    m_Value = CFormat("%0.1f", value);
    ShowValue();
    return true;
}

bool SettingOstraCalibrateDlg::CMvPoint::CheckLimits()
{
    const AnalogFeatureRecord& f = OstraFeature();
    if (!CheckRange(f.CaliLimitMVMax, f.CaliLimitMVMin))
        return false;
    int high = 0, low = 0;
    // Only channel 1 is held to a one-byte high half, so its largest value is 16776959, while
    // channel 2 may go up to INT_MAX. WriteToDevice has to split with the same arguments.
    return SplitInput(m_Value, 1, !m_Channel2, &high, &low) || RefuseUnfit(*this);
}

bool SettingOstraCalibrateDlg::CMvPoint::WriteToDevice(CDeviceComm* comm)
{
    CDeviceComm* c = RegularChannel(comm);
    int high = 0, low = 0;
    if (!SplitInput(m_Value, 1, !m_Channel2, &high, &low))
        return false;
    // Channel 1's high half goes out as the pair (0, high): the same word.
    return RegularStoreWords(c, {{m_High, high}, {m_Low, low}});
}

// ---- Read-backs ----

bool SettingOstraCalibrateDlg::CColdJunction::ReadFromDevice(CDeviceComm* comm)
{
    // A value this device does not have is no read error: the item shows a text, reports success
    // and sends nothing to the device.
    if (m_NotAvailable) {
        m_Value = LoadLangString(4225);
        return true;
    }
    CDeviceComm* c = RegularChannel(comm);
    int a = 0, b = 0;
    if (!c->RegularReadU16(366, 2, &a) || !c->RegularReadU16(368, 2, &b))
        return false;
    // On an Aducm361 register 366 holds the low word, on other chips the high one. 25.5 ℃ is (25.5
    // + 300) * 256 = 83328, so the words are 1 (high) and 17792 (low).
    const double words = Aducm361() ? b * 65536.0 + a : a * 65536.0 + b;
    m_Value = CFormat("%.2f", words / 256.0 - 300.0);
    return true;
}

// ---- Page ----

bool SettingOstraCalibrateDlg::Measure(CSetObjProcess& point)
{
    point.ClearValue();
    // This wait comes on top of the point's own: a click on a switched RTD input takes at least
    // 3.5 s.
    BlockingSleep(500);
    return point.ReadFromDevice(m_pComm);
}

bool SettingOstraCalibrateDlg::OnInitDialog()
{
    OnInitDialogDefault();
    const AnalogFeatureRecord& f = OstraFeature();
    const QString& type = f.inputType;
    // A numOfCH that is neither of these two texts gives one input with two outputs: channel 2
    // then gets its own output points, but its input read-backs use channel 1's registers.
    const bool oneOut = f.numOfCH == QLatin1String("1In1Out");
    const bool twoIn = f.numOfCH == QLatin1String("2In2Out");
    const bool aducm = Aducm361();
    // The two groups overlap. "TC", "UniV" and "JK" get both RTD and millivolt points, "mV" only
    // the millivolt ones, "RTD" and "R" only the RTD ones.
    const bool rtd = type != QLatin1String("mV");
    const bool mv = OneOf(type, {"mV", "TC", "UniV", "JK"});
    const bool resistance = type == QLatin1String("R");

    m_SetPoints.m_Name = LoadLangString(4050);
    // The page can be built again on the same object, so the lists are emptied first or their
    // items would pile up.
    m_SetPoints.m_Items.clear();
    m_Values.m_NameCn = m_Values.m_NameEn = QString::fromUtf8("变量上传");
    m_Values.m_Items.clear();

    PageLayout layout(this);
    layout.AddTitle(LoadLangString(4078));
    // The click handler keeps a reference to the point, so what is passed here must be a member of
    // the page, never a local.
    auto input = [&](CSetObjProcess& point, const char* key, int caption, const char* button) {
        layout.AddSetPoint(this, point, SetPointDecl(QLatin1String(key), caption, kFilterNone).Button(QString::fromUtf8(button)));
        ConnectOperation(qobject_cast<QAbstractButton*>(point.m_pButton), [this, &point] { return Measure(point); });
    };
    // The registers are given in the order high, low; on an Aducm361 they change places. For
    // channel 1 (296, 298) the high half then goes to 298 and the low half to 296.
    auto rtdPoint = [&](CRtdPoint& point, int count1, int count2, int high, int low) {
        point.m_Count1 = count1;
        point.m_Count2 = count2;
        point.m_High = aducm ? low : high;
        point.m_Low = aducm ? high : low;
    };
    auto mvPoint = [&](CMvPoint& point, int count, int high, int low, bool channel2) {
        point.m_Count = count;
        point.m_High = aducm ? low : high;
        point.m_Low = aducm ? high : low;
        point.m_Channel2 = channel2;
    };
    if (rtd) {
        rtdPoint(m_CaliRtdCH1, 358, 360, 296, 298);
        input(m_CaliRtdCH1, "CaliRtdCH1", 4064, resistance ? "CH1:10kΩ" : "CH1：300.1Ω");
        if (twoIn) {
            rtdPoint(m_CaliRtdCH2, 264, 266, 304, 306);
            input(m_CaliRtdCH2, "CaliRtdCH2", 4065, resistance ? "CH2:10kΩ" : "CH2：300.1Ω");
        }
    }
    if (mv) {
        // Register 360 is also the second count of channel 1's RTD point. The command tells the
        // two readings apart, 10 for RTD and 11 for millivolts; 266 is shared the same way on
        // channel 2.
        mvPoint(m_CaliMVCH1, 360, 312, 314, false);
        input(m_CaliMVCH1, "CaliMVCH1", 4066, "CH1：100mV");
        if (twoIn) {
            mvPoint(m_CaliMVCH2, 266, 316, 318, true);
            input(m_CaliMVCH2, "CaliMVCH2", 4067, "CH2：100mV");
        }
    }

    layout.AddTitle(LoadLangString(4079));
    auto output = [&](CRegularOutputPoint& point, const char* key, int caption, const char* button, QComboBox* range,
                      int reg, bool is20, bool offset) {
        point.m_Register = reg;
        point.m_Is20mA = is20;
        point.m_AddOffset = offset;
        point.m_Feature = &Feature;
        layout.AddSetPoint(this, point,
                           SetPointDecl(QLatin1String(key), caption, kFilterNone).Button(QString::fromUtf8(button)).SharedRange(range));
        ConnectOperation(qobject_cast<QAbstractButton*>(point.m_pButton),
                         [this, &point] { return point.ReadFromDevice(m_pComm); });
    };
    // On a one-output Aducm361 without IsQarvWispen the only output uses 288 and 290, the
    // registers that belong to channel 2 on a page with two outputs. OnOutput makes the same
    // choice and has to change along with this one.
    const bool singleRegisters = oneOut && aducm && !f.IsQarvWispen;
    m_pRangeCH1 = layout.NewRangeCombo(RegularOutputRanges());
    output(m_Cali4mACH1, "Cali4mACH1", 4068, "CH1：4mA", m_pRangeCH1, singleRegisters ? 288 : 320, false, false);
    output(m_Cali20mACH1, "Cali20mACH1", 4069, "CH1：20mA", m_pRangeCH1, singleRegisters ? 290 : 322, true, true);
    connect(m_pRangeCH1, &QComboBox::currentIndexChanged, this, [this](int index) {
        CaptionRegularOutputButtons(m_Cali4mACH1, m_Cali20mACH1, QStringLiteral("CH1:"), index);
    });
    if (!oneOut) {
        m_pRangeCH2 = layout.NewRangeCombo(RegularOutputRanges());
        output(m_Cali4mACH2, "Cali4mACH2", 4070, "CH2：4mA", m_pRangeCH2, 288, false, false);
        output(m_Cali20mACH2, "Cali20mACH2", 4071, "CH2：20mA", m_pRangeCH2, 290, true, false);
        connect(m_pRangeCH2, &QComboBox::currentIndexChanged, this, [this](int index) {
            CaptionRegularOutputButtons(m_Cali4mACH2, m_Cali20mACH2, QStringLiteral("CH2:"), index);
        });
    }

    // Read-back values.
    layout.AddTitle(LoadLangString(4200));
    auto value = [&](CObjEditProcess& item, const char* key, int caption, const QString& unit, int boxCaption) {
        layout.AddValue(this, item, ItemDecl(QLatin1String(key), caption, ItemControl::Edit, kFilterReadOnly, unit).ReadOnly());
        if (boxCaption > 0 && item.m_pSelectBox) {
            item.m_pSelectBox->setText(LoadLangString(boxCaption));
            // Qt emits clicked for a user's click but not when code sets the box, so only the
            // user's choice runs this handler.
            connect(item.m_pSelectBox, &QCheckBox::clicked, this, [&item](bool on) { item.EnableItemControls(on); });
        }
    };
    auto regular = [](CRegularReadBack& item, int reg, bool notAvailable, std::function<QString(int)> format) {
        item.m_Register = reg;
        item.m_NotAvailable = notAvailable;
        item.m_Format = std::move(format);
    };
    const auto hundredths = [](int v) { return CFormat("%.2f", v / 100.0); };
    // The inverse of (mV + 150) * 100: a register value of 25000 is shown as 100.00.
    const auto millivolts = [](int v) { return CFormat("%.2f", (v - 15000) / 100.0); };
    const auto thousandths = [](int v) { return CFormat("%.3f", v / 1000.0); };
    const auto count = [](int v) { return CFormat("%.2f", double(v)); };
    const QString ohm = resistance ? QString::fromUtf8("kΩ") : QString::fromUtf8("Ω");
    const QString celsius = QString::fromUtf8("℃");
    const bool tc = OneOf(type, {"TC", "UniV", "JK"});
    if (rtd) {
        regular(m_GetValueRtdCH1, 378, OneOf(type, {"mV", "TC", "JK"}), hundredths);
        value(m_GetValueRtdCH1, "GetValueRtdCH1", 4219, ohm, 4244);
        if (!oneOut) {
            regular(m_GetValueRtdCH2, twoIn ? 376 : 378, OneOf(type, {"mV", "TC", "JK"}), hundredths);
            value(m_GetValueRtdCH2, "GetValueRtdCH2", 4220, ohm, 4245);
        }
    }
    if (mv) {
        regular(m_GetValueMVCH1, 382, OneOf(type, {"RTD", "R"}), millivolts);
        value(m_GetValueMVCH1, "GetValueMVCH1", 4221, QStringLiteral("mV"), 4242);
        if (!oneOut) {
            // A two-input "TC" device keeps the channel 2 row but marks it as not available.
            regular(m_GetValueMVCH2, twoIn ? 380 : 382,
                    OneOf(type, {"RTD", "R"}) || (type == QLatin1String("TC") && twoIn), millivolts);
            value(m_GetValueMVCH2, "GetValueMVCH2", 4222, QStringLiteral("mV"), 4243);
        }
    }
    if (tc) {
        m_GetValueCJCCH1.m_NotAvailable = false;
        value(m_GetValueCJCCH1, "GetValueCJCCH1", 4223, celsius, 4246);
        if (!oneOut) {
            // Both cold-junction items read registers 366 and 368. With one input channel 2
            // therefore shows channel 1's value, with two inputs it is marked as not available.
            m_GetValueCJCCH2.m_NotAvailable = twoIn;
            value(m_GetValueCJCCH2, "GetValueCJCCH2", 4224, celsius, 4247);
        }
    }
    regular(m_GetValueOutCH1, 386, false, thousandths);
    value(m_GetValueOutCH1, "GetValueOutCH1", 4236, QStringLiteral("mA"), 4240);
    if (!oneOut) {
        regular(m_GetValueOutCH2, 258, false, thousandths);
        value(m_GetValueOutCH2, "GetValueOutCH2", 4237, QStringLiteral("mA"), 4241);
    }
    regular(m_GetAD1CH1, 358, false, count);
    value(m_GetAD1CH1, "GetAD1CH1", 4206, QString(), 0);
    regular(m_GetAD2CH1, 360, false, count);
    value(m_GetAD2CH1, "GetAD2CH1", 3197, QString(), 0);
    if (!oneOut) {
        regular(m_GetAD1CH2, twoIn ? 264 : 358, false, count);
        value(m_GetAD1CH2, "GetAD1CH2", 4207, QString(), 0);
        regular(m_GetAD2CH2, twoIn ? 266 : 360, false, count);
        value(m_GetAD2CH2, "GetAD2CH2", 3198, QString(), 0);
    }

    // Fixed output and exit.
    m_pChannel = new QComboBox(this);
    // The hidden combo stays empty, and OnOutput relies on that: a count of 0 gives channel -1
    // there.
    if (oneOut) {
        m_pChannel->hide();
    } else {
        m_pChannel->addItems({QStringLiteral("CH1"), QStringLiteral("CH2")});
        m_pChannel->setCurrentIndex(0);
    }
    AddFixedOutput(this, layout, {m_pSlider, m_pPercent, m_pCurrent, m_pOutput, m_pExit}, m_pChannel);
    ConnectOperation(m_pOutput, [this] { return OnOutput(); });
    ConnectOperation(m_pExit, [this] {
        OnExit();
        return true;
    });

    AddCalibrationButtons(this, layout, {m_pSave, m_pSetPointToggle, m_pValueToggle});
    m_pStatus->hide();
    // CheckAndSave is itself a page operation.
    connect(m_pSave, &QPushButton::clicked, this, [this] { CheckAndSave(); });
    connect(m_pSetPointToggle, &QPushButton::clicked, this,
            [this] { m_SetPointToggle.ToggleSetPoints(this, m_pSetPointToggle); });
    connect(m_pValueToggle, &QPushButton::clicked, this, [this] { m_ValueToggle.ToggleValues(this, m_pValueToggle); });

    ShowCalibrationStart(this, m_pSlider, m_pPercent, m_pCurrent);
    return true;
}

bool SettingOstraCalibrateDlg::OnOutput()
{
    if (!m_pCurrent)
        return false;
    const AnalogFeatureRecord& f = OstraFeature();
    double x = 0;
    if (!TextAsNumber(m_pCurrent->text(), &x)) {
        MessageBox(nullptr, LoadLangString(3182), QStringLiteral("Error"));
        return false;
    }
    // The lower limit depends on the supply: 3.5 mA is refused for "Looppower" and accepted for
    // "Independent".
    const bool loopPower = f.isLoopPower == QLatin1String("Looppower");
    if (loopPower && (x > 23 || x < 3.8)) {
        ErrorBox(QString::fromUtf8("固定输出超出范围：3.8~23mA"));
        return false;
    }
    if (f.isLoopPower == QLatin1String("Independent") && (x > 23 || x < 0)) {
        ErrorBox(QString::fromUtf8("固定输出超出范围：0~23mA"));
        return false;
    }
    // The output's stored 4 and 20 mA values: the registers of the chosen channel's points.
    int low = 320, high = 322;
    if (Aducm361()) {
        // An empty combo, as on a one-output page, gives -1. That counts as not channel 1, so such
        // a device gets 288 and 290, the registers its points were given.
        const int channel = m_pChannel && m_pChannel->count() > 0 ? m_pChannel->currentIndex() : -1;
        if (channel != 0 && !f.IsQarvWispen) {
            low = 288;
            high = 290;
        }
    }
    // Made before the first device call, so that the result at the end can tell whether the page
    // still exists after them.
    const PageGuard guard(this);
    int v4 = 0, v20 = 0;
    if (!m_pComm->RegularReadU16(low, 2, &v4) || !m_pComm->RegularReadU16(high, 2, &v20))
        return false;
    int code = 0;
    // The text itself is handed over; the parsed x served only the range tests above.
    if (!FixedOutputCode(m_pCurrent->text(), v4, v20, loopPower ? 10030 : 8420, loopPower ? 2530 : 2080, &code)) {
        ErrorBox(LoadLangString(kMsgFixedOutputUndefined));
        return false;
    }
    m_pComm->RegularWriteU16(511, 12, code);
    return guard.Alive();
}

void SettingOstraCalibrateDlg::OnExit()
{
    m_pComm->RegularWriteU16(511, 13, 0);
}

void SettingOstraCalibrateDlg::OnDestroyPage()
{
    CMySettingDlgVP::OnDestroyPage();
    // The base class goes first, then the pointers are cleared. OnOutput tests m_pCurrent and
    // m_pChannel for null, so a control added to this page needs its pointer cleared here as well.
    m_pSave = m_pSetPointToggle = m_pValueToggle = m_pOutput = m_pExit = nullptr;
    m_pRangeCH1 = m_pRangeCH2 = m_pChannel = nullptr;
    m_pSlider = nullptr;
    m_pPercent = m_pCurrent = nullptr;
}
