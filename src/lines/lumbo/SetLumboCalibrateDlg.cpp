/*
 * Calibrates a Lumbo device: a point's button makes the device sample its input or drive an
 * output, the value in the edit is checked and stored, and read-backs show the live signals.
 * OnInitDialog ties each point to its channel and end, then connects the buttons and range combos.
 * The unit label holds the range: the Switch methods rewrite it, and reading, writing and limit
 * checks all look it up again through CurrentRange. Input values go to the register unscaled,
 * output values times 1000. OnOutput and OnExit work apart from the points, on the fixed-output
 * register.
 */
#include "lines/lumbo/SetLumboCalibrateDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/CalibrationControls.h"
#include "framework/CustomControls.h"
#include "framework/DecimalValues.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "framework/PageOperation.h"
#include "lines/common/RegularCalibration.h"
#include "lines/common/RegularItems.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kMsgLumboFixedOutputRange = 9260;  // the fixed output leaves 0..65535 µA

// Returns a reference into the global selection, so every call sees the version selected at that
// moment.
const LumboFeatureRecord& Feature()
{
    return g_Selection.version.SLumbo;
}

// The range is what the point's unit label says at the moment: exactly "mA" is the current
// range, anything else the voltage range.
bool CurrentRange(const CSetObjProcess& point)
{
    // A missing unit control, or one that is not a QLabel, makes the cast null, and the point then
    // counts as voltage.
    const auto* label = qobject_cast<const QLabel*>(point.m_pUnit);
    return label && label->text() == QLatin1String("mA");
}

// The text is more than decoration: CurrentRange compares it with "mA", so a different spelling or
// a translated unit would switch the point to the voltage registers.
void SetUnit(CSetObjProcess& point, const char* text)
{
    if (auto* label = qobject_cast<QLabel*>(point.m_pUnit))
        label->setText(QString::fromLatin1(text));
}

// The register form of a value: the decimal typed times factor, toward zero, within 16 bits.
bool RegisterForm(const QString& value, std::int64_t factor, int* raw)
{
    std::int64_t n = 0;
    // With factor 1000, "20.0129" gives 20012 and "65.535" just fits as 65535, while "65.536" is
    // refused. On refusal *raw keeps its old value.
    if (!TruncatedProductIn(value, factor, 0, 0xFFFF, &n))
        return false;
    *raw = int(n);
    return true;
}

// An accepted value that the register cannot hold is refused, never sent wrapped.
bool RefuseUnfit(CSetObjProcess& point)
{
    // Returning false in every case lets CheckLimits use this as the last operand of its
    // condition, so the message appears only when the conversion has failed.
    if (point.m_pEdit)
        FocusControl(point.m_pEdit);
    MessageBox(nullptr, point.m_Caption + LoadLangString(kMsgRawDoesNotFit), QStringLiteral("Error"));
    return false;
}

}  // namespace

SetLumboCalibrateDlg::SetLumboCalibrateDlg(QWidget* parent) : CMySettingDlgVP(kTemplateId, parent) {}

SetLumboCalibrateDlg::~SetLumboCalibrateDlg() = default;

// An unknown or empty layout text falls back to one output. The result never exceeds kMaxOutputs,
// which the loops in OnInitDialog rely on when they index the channel arrays.
int SetLumboCalibrateDlg::OutputChannels()
{
    const QString& layout = Feature().numOfCH;
    if (layout == QLatin1String("1In4Out"))
        return 4;
    if (layout == QLatin1String("1In3Out"))
        return 3;
    if (layout == QLatin1String("1In2Out"))
        return 2;
    return 1;
}

// ---- Input point ----

bool SetLumboCalibrateDlg::CInputPoint::ReadFromDevice(CDeviceComm* comm)
{
    // The old value goes first, so a failed sample leaves the point empty and an earlier reading
    // cannot be mistaken for the new one.
    ClearValue();
    m_Value.clear();
    const int address = CurrentRange(*this) ? lumbo::kCalibInputCurrent : lumbo::kCalibInputVoltage;
    int sample = 0;
    // The sample command travels with the read itself; the reply is the sampled word.
    if (!RegularChannel(comm)->RegularReadU16(address, lumbo::kSampleCommand, &sample))
        return false;
    // The word is shown unscaled, which is why WriteToDevice and CheckLimits convert it with
    // factor 1.
    m_Value = QString::number(sample);
    ShowValue();
    return true;
}

bool SetLumboCalibrateDlg::CInputPoint::WriteToDevice(CDeviceComm* comm)
{
    int raw = 0;
    if (!RegisterForm(m_Value, 1, &raw))
        return false;
    // The register is chosen again at save time, so a range switched after sampling also moves the
    // target, from 284 to 288 for voltage.
    const int address = CurrentRange(*this) ? lumbo::kCalibInputCurrent : lumbo::kCalibInputVoltage;
    return RegularChannel(comm)->RegularWriteU16(address, 1, raw);
}

bool SetLumboCalibrateDlg::CInputPoint::CheckLimits()
{
    const LumboFeatureRecord& f = Feature();
    // CheckRange takes the maximum before the minimum. Its limits come from the selected version's
    // record, separately for current and voltage.
    const bool ok = CurrentRange(*this) ? CheckRange(f.CaliLimitInput20mAMax, f.CaliLimitInput20mAMin)
                                        : CheckRange(f.CaliLimitInput10VMax, f.CaliLimitInput10VMin);
    int raw = 0;
    // The 16-bit check runs only once the range check has passed, so a value outside the limits
    // does not also bring up the message of RefuseUnfit.
    return ok && (RegisterForm(m_Value, 1, &raw) || RefuseUnfit(*this));
}

// ---- Output points ----

int SetLumboCalibrateDlg::COutputPoint::Register() const
{
    // m_Channel indexes the table directly and must stay within 0 to 3. For CH4's low point in the
    // voltage range the result is 336.
    const lumbo::CalibRegisters& r = lumbo::kCalib[m_Channel];
    if (CurrentRange(*this))
        return m_High ? r.high20mA : r.low4mA;
    return m_High ? r.high10V : r.low1V;
}

// Reads nothing back: it writes the point's converter code so that the channel puts out the
// nominal signal, and leaves the value empty for the meter reading. For CH3's 4 mA point that is
// code 3640 to register 318 with command 6 + 2 = 8.
bool SetLumboCalibrateDlg::COutputPoint::ReadFromDevice(CDeviceComm* comm)
{
    ClearValue();
    m_Value.clear();
    const bool current = CurrentRange(*this);
    const int code = m_High ? (current ? lumbo::kDrive20mA : lumbo::kDrive10V)
                            : (current ? lumbo::kDrive4mA : lumbo::kDrive1V);
    const auto command = std::uint8_t(lumbo::kFirstDriveCommand + m_Channel);
    if (!RegularChannel(comm)->RegularWriteU16(Register(), command, code))
        return false;
    // The cursor goes to the edit only after the drive was accepted, ready for the meter reading
    // to be typed.
    if (m_pEdit)
        FocusControl(m_pEdit);
    return true;
}

bool SetLumboCalibrateDlg::COutputPoint::WriteToDevice(CDeviceComm* comm)
{
    int raw = 0;
    if (!RegisterForm(m_Value, 1000, &raw))
        return false;
    // The register is the one used for driving; command 1 instead of the drive command makes this
    // a store. A reading of "4.013" mA goes out as 4013.
    return RegularChannel(comm)->RegularWriteU16(Register(), 1, raw);
}

bool SetLumboCalibrateDlg::COutputPoint::CheckLimits()
{
    const LumboFeatureRecord& f = Feature();
    const bool current = CurrentRange(*this);
    bool ok = false;
    // Four limit pairs are possible, by end of the range and by quantity; the choice must match
    // the one Register makes, as both depend on m_High and the unit label.
    if (m_High)
        ok = current ? CheckRange(f.CaliLimitOutput20mAMax, f.CaliLimitOutput20mAMin)
                     : CheckRange(f.CaliLimitOutput10VMax, f.CaliLimitOutput10VMin);
    else
        ok = current ? CheckRange(f.CaliLimitOutput4mAMax, f.CaliLimitOutput4mAMin)
                     : CheckRange(f.CaliLimitOutput1VMax, f.CaliLimitOutput1VMin);
    int raw = 0;
    return ok && (RegisterForm(m_Value, 1000, &raw) || RefuseUnfit(*this));
}

// ---- Read-backs ----

bool SetLumboCalibrateDlg::CReadBack::ReadFromDevice(CDeviceComm* comm)
{
    CDeviceComm* c = RegularChannel(comm);
    std::uint8_t flags = 0, second = 0;
    // The type bits are read afresh each time, so the read-back follows the device's own setting
    // and not the page's range combos. Only the first byte is used.
    if (!c->RegularReadPair(m_FlagRegister, 2, &flags, &second))
        return false;
    // For CH3 the flag register is 281 and the bit 2: a first byte of 0x04 means voltage, and the
    // value is then read from 366 instead of 364.
    const bool voltage = (flags >> m_Bit) & 1;
    int raw = 0;
    if (!c->RegularReadU16(voltage ? m_Registers.voltage : m_Registers.current, 2, &raw))
        return false;
    // Unit and value change only after both reads succeeded, so a failure leaves the previous pair
    // matching.
    if (m_pUnit)
        m_pUnit->setText(voltage ? QStringLiteral("V") : QStringLiteral("mA"));
    m_Value = CFormat("%.3f", double(float(raw) / 1000.0f));
    return true;
}

// ---- Page ----

std::pair<SetLumboCalibrateDlg::COutputPoint*, SetLumboCalibrateDlg::COutputPoint*> SetLumboCalibrateDlg::ChannelPoints(int n)
{
    // The high point comes first, and callers unpack the pair in that order. Any n other than 0, 1
    // or 2 yields CH4.
    switch (n) {
    case 0: return {&m_CalibOutput20mACH1, &m_CalibOutput4mACH1};
    case 1: return {&m_CalibOutput20mACH2, &m_CalibOutput4mACH2};
    case 2: return {&m_CalibOutput20mACH3, &m_CalibOutput4mACH3};
    default: return {&m_CalibOutput20mACH4, &m_CalibOutput4mACH4};
    }
}

void SetLumboCalibrateDlg::SwitchInputRange(int index)
{
    const bool current = index == 0;
    // Changing the unit is what redirects the input point to the other register and limits; the
    // button text only tells the user.
    SetUnit(m_CalibInput20mA, current ? "mA" : "V");
    m_CalibInput20mA.SetButtonText(QString::fromLatin1(current ? "20mA" : "10V"));
}

void SetLumboCalibrateDlg::SwitchChannelRange(int n, int index)
{
    const bool current = index == 0;
    auto [high, low] = ChannelPoints(n);
    const QString channel = QStringLiteral("CH%1:").arg(n + 1);
    // Both points must change together, since each one judges its range by its own unit label.
    // With n = 1 and index 1 the buttons become "CH2:10V" and "CH2:1V".
    SetUnit(*high, current ? "mA" : "V");
    SetUnit(*low, current ? "mA" : "V");
    high->SetButtonText(channel + QLatin1String(current ? "20mA" : "10V"));
    low->SetButtonText(channel + QLatin1String(current ? "4mA" : "1V"));
}

bool SetLumboCalibrateDlg::OnInitDialog()
{
    OnInitDialogDefault();
    const int channels = OutputChannels();
    m_SetPoints.m_Name = QString::fromUtf8("参数标定");
    m_SetPoints.m_Items.clear();

    PageLayout layout(this);
    const QStringList ranges{LoadLangString(3314), LoadLangString(3315)};
    // Each point starts in mA, in line with index 0 of its range combo. The button handler keeps a
    // reference to the point, which is valid because the points are members of the page.
    auto point = [&](CSetObjProcess& p, const QString& key, int caption, const QString& button, QComboBox* range) {
        layout.AddSetPoint(this, p, SetPointDecl(key, caption, kFilterSignedDecimal, QStringLiteral("mA")).Button(button).SharedRange(range));
        p.ShowItemControls(true);
        ConnectOperation(qobject_cast<QAbstractButton*>(p.m_pButton), [this, &p] { return p.ReadFromDevice(m_pComm); });
    };

    layout.AddTitle(LoadLangString(4078));
    m_pRangeInput = layout.NewRangeCombo(ranges);
    point(m_CalibInput20mA, QStringLiteral("CalibInput20mA"), 4052, QStringLiteral("20mA"), m_pRangeInput);
    connect(m_pRangeInput, &QComboBox::currentIndexChanged, this, [this](int index) { SwitchInputRange(index); });

    layout.AddTitle(LoadLangString(4079));
    for (int n = 0; n < channels; ++n) {
        auto [high, low] = ChannelPoints(n);
        // Channel and end must be set for every point: with the defaults, each one would address
        // CH1's low registers.
        high->m_Channel = low->m_Channel = n;
        high->m_High = true;
        low->m_High = false;
        m_pRange[n] = layout.NewRangeCombo(ranges);
        const QString channel = QStringLiteral("CH%1").arg(n + 1);
        // The captions run in pairs with the low point first, so CH3 uses 4061 for its high point
        // and 4060 for its low one.
        point(*high, QStringLiteral("CalibOutput20mA") + channel, 4057 + 2 * n, channel + QStringLiteral(":20mA"), m_pRange[n]);
        point(*low, QStringLiteral("CalibOutput4mA") + channel, 4056 + 2 * n, channel + QStringLiteral(":4mA"), m_pRange[n]);
        connect(m_pRange[n], &QComboBox::currentIndexChanged, this, [this, n](int index) { SwitchChannelRange(n, index); });
    }
    SelectSetPoints(m_pSetPoints, true);
    EnableSetPoints(m_pSetPoints, true);

    // Read-backs.
    m_Values.m_NameCn = QString::fromUtf8("参数上传");
    m_Values.m_NameEn.clear();
    m_Values.m_Items.clear();
    layout.AddTitle(LoadLangString(4200));
    auto value = [&](CReadBack& item, const char* key, int caption, int flagRegister, int bit,
                     lumbo::ReadBackRegisters registers) {
        item.m_FlagRegister = flagRegister;
        item.m_Bit = bit;
        item.m_Registers = registers;
        layout.AddValue(this, item, ItemDecl(QLatin1String(key), caption, ItemControl::Edit, kFilterReadOnly,
                                             QStringLiteral("mA")).ReadOnly());
        item.ShowItemControls(true);
        // The box switches its row's controls on or off; clicked is emitted for the user's action,
        // not when code calls setChecked.
        connect(item.m_pSelectBox, &QCheckBox::clicked, this, [&item](bool on) { item.EnableItemControls(on); });
    };
    value(m_GetValueInput, "GetValueInput", 4235, lumbo::kTypes, 0, lumbo::kInputReadBack);
    CReadBack* outputs[lumbo::kMaxOutputs] = {&m_GetValueOutputCH1, &m_GetValueOutputCH2, &m_GetValueOutputCH3,
                                              &m_GetValueOutputCH4};
    static const char* const kOutputKeys[lumbo::kMaxOutputs] = {"GetValueOutputCH1", "GetValueOutputCH2",
                                                                "GetValueOutputCH3", "GetValueOutputCH4"};
    // The channel index doubles as the bit number in the type byte, so n = 0 tests bit 0 of
    // register 281.
    for (int n = 0; n < channels; ++n)
        value(*outputs[n], kOutputKeys[n], 4236 + n, lumbo::kOutputTypes, n, lumbo::kOutputReadBack[n]);
    SelectValues(m_pValues, false);
    EnableValues(m_pValues, false);

    // Fixed output and exit.
    layout.AddTitle(LoadLangString(4082));
    m_pSlider = new CMySliderCtrl(this);
    m_pSlider->setOrientation(Qt::Horizontal);
    m_pPercent = new QLineEdit(this);
    m_pCurrent = new QLineEdit(this);
    m_pOutput = new QPushButton(LoadLangString(3450), this);
    m_pExit = new QPushButton(LoadLangString(4085), this);
    layout.AddWidgets({m_pSlider, m_pPercent, new QLabel(QStringLiteral("%"), this)});
    layout.AddWidgets({new QLabel(LoadLangString(4083), this), m_pCurrent, new QLabel(QStringLiteral("mA"), this),
                       m_pOutput, m_pExit});
    ConnectOperation(m_pOutput, [this] { return OnOutput(); });
    ConnectOperation(m_pExit, [this] {
        OnExit();
        return true;
    });

    AddCalibrationButtons(this, layout, {m_pSave, m_pSetPointToggle, m_pValueSelectAll});
    // CheckAndSave is itself a page operation.
    connect(m_pSave, &QPushButton::clicked, this, [this] { CheckAndSave(); });
    connect(m_pSetPointToggle, &QPushButton::clicked, this,
            [this] { m_SetPointToggle.ToggleSetPoints(this, m_pSetPointToggle); });
    connect(m_pValueSelectAll, &QPushButton::clicked, this,
            [] { MessageBox(nullptr, LoadLangString(4401), QStringLiteral("error")); });

    m_pSlider->InitRange();
    FollowSlider(m_pSlider, m_pPercent, m_pCurrent);
    return true;
}

bool SetLumboCalibrateDlg::OnOutput()
{
    if (!m_pCurrent)
        return false;
    const QString text = m_pCurrent->text();
    double typed = 0;
    // Text that is no number and a number that does not fit get separate messages, so the number
    // test has to come first.
    if (!TextAsNumber(text, &typed)) {
        MessageBox(nullptr, LoadLangString(3182), QStringLiteral("Error"));
        return false;
    }
    std::int64_t raw = 0;
    if (!TruncatedProductIn(text, 1000, 0, 0xFFFF, &raw)) {
        MessageBox(nullptr, LoadLangString(kMsgLumboFixedOutputRange), QStringLiteral("Error"));
        return false;
    }
    // The typed mA are sent in µA: "12.5" becomes 12500, and the largest accepted current is
    // 65.535 mA.
    return m_pComm->RegularWriteU16(lumbo::kFixedOutput, lumbo::kFixedOutputCommand, int(raw));
}

// Register 352 serves several purposes: the input's current is read there, and on a write the
// command alone tells starting the fixed output from ending it.
void SetLumboCalibrateDlg::OnExit()
{
    m_pComm->RegularWriteU16(lumbo::kFixedOutput, lumbo::kExitCommand, 0);
}

void SetLumboCalibrateDlg::OnDestroyPage()
{
    CMySettingDlgVP::OnDestroyPage();
    // The controls belong to the page's window. Null pointers mark it as down, which OnOutput
    // tests before it reads the current.
    m_pSave = m_pSetPointToggle = m_pValueSelectAll = m_pOutput = m_pExit = nullptr;
    m_pRangeInput = nullptr;
    for (QComboBox*& combo : m_pRange)
        combo = nullptr;
    m_pSlider = nullptr;
    m_pPercent = m_pCurrent = nullptr;
}
