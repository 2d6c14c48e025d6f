/*
 * Fills three configuration pages with items that know their own Modbus registers, code lists and
 * scales. The constructors set these up, and OnInitDialog places the items on the page. On the
 * input page the sensor governs the rest: its text sets the wiring list and the unit labels, and
 * the unit label in turn decides the scale and limits of the hysteresis and alarm values. The
 * sensor therefore has to be handled before those values. The output page ends with a hidden item
 * that has the device save what was written.
 */
#include "lines/jask/ConfigJaskPruvoDlgs.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "lines/jask/JaskRegisters.h"
#include "lines/jask/JaskSave.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/Sleep.h"

#include <QComboBox>
#include <QLabel>

using namespace jask;

namespace {

constexpr int kMsgSmallestSpan = 9944;  // %1 smallest span, %2 unit
// This text is state as well as a label: UnitIsCelsius compares the shown unit with it, so labels
// must be set from this constant.
const QString kCelsius = QString::fromUtf8("℃");
const QString kOhm = QString::fromUtf8("Ω");
const QString kPt100 = QStringLiteral("PT100");
const QString kPtc = QStringLiteral("PTC");

// For the read-only information, fetched with Modbus function 4 (input registers). The first
// address serves the "Vorlant" variant, the second the other devices.
ModbusSite PruvoInfo(int vorlant, int other)
{
    ModbusSite site;
    site.slave = kPruvoSlave;
    site.readFunction = 4;
    site.variant = kVorlant;
    site.matched = {vorlant};
    site.other = {other};
    return site;
}

// For the settings. The "Ulmetra" address is the matched one, so in items built here
// m_Site.Matched() is the test for an "Ulmetra" device.
ModbusSite PruvoHolding(PruvoRegister reg)
{
    ModbusSite site;
    site.slave = kPruvoSlave;
    site.variant = kUlmetra;
    site.matched = {reg.ulmetra};
    site.other = {reg.standard};
    return site;
}

// %g drops needless zeros, so 850.0 becomes "850" and -200.0 becomes "-200".
QString Bound(double value)
{
    return CFormat("%g", value);
}

}  // namespace

// ---- Device information ----

CfgJaskPruvoDevInfo::CObjFirmVer::CObjFirmVer()
{
    m_Site = PruvoInfo(kVorlantVersion, kPruvoVersion);
    m_Composite = Composite::OnOther;
}

CfgJaskPruvoDevInfo::CObjDatePickerFirmDate::CObjDatePickerFirmDate()
{
    m_Site = PruvoInfo(kVorlantDate, kPruvoDate);
}

CfgJaskPruvoDevInfo::CfgJaskPruvoDevInfo(QWidget* parent) : CMyDlgVP(175, parent) {}
CfgJaskPruvoDevInfo::~CfgJaskPruvoDevInfo() = default;

bool CfgJaskPruvoDevInfo::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3152);
    // Cleared so that building the page again does not list its items twice.
    m_Group.m_Items.clear();
    PageLayout layout(this);
    layout.Add(this, m_FirmVer, ItemDecl("FirmVer", 3156, ItemControl::Edit, kFilterReadOnly));
    m_FirmVer.EnableItemControls(false);
    layout.Add(this, m_FirmDate, ItemDecl("InspectionDate", 3222, ItemControl::Date, kFilterReadOnly));
    m_FirmDate.EnableItemControls(false);
    SelectAll(true);
    return true;
}

// ---- Input ----

CfgJaskPruvoInputInfo::CObjSensorType::CObjSensorType()
{
    m_Site = PruvoHolding(kSensorType);
    m_Codes = {{1, kPt100}, {2, kPtc}};
}

bool CfgJaskPruvoInputInfo::CObjSensorType::ReadFromDevice(CDeviceComm* comm)
{
    // The "Ulmetra" devices take a PT100 only and have no register for it.
    if (m_Site.Matched()) {
        m_Value = kPt100;
        return true;
    }
    if (!CModbusCodeItem::ReadFromDevice(comm))
        return false;
    // Before the values in its units are read.
    if (m_pPage)
        m_pPage->FollowSensor(m_Value);
    return true;
}

bool CfgJaskPruvoInputInfo::CObjSensorType::WriteToDevice(CDeviceComm* comm)
{
    // Nothing to send is a success here; false would make writing the page fail on these devices.
    if (m_Site.Matched())
        return true;
    int code = 0;
    // A text outside the code list is reported and nothing is sent.
    if (!CodeOf(m_Value, &code)) {
        MessageBox(nullptr, LoadLangString(3187), QStringLiteral("Error"));
        return false;
    }
    const bool pt100 = code == 1;
    if (!ModbusWriteAt(m_Site, comm, code))
        return false;
    // For a PT100 the choice of wires is left to the wiring item's own write.
    if (pt100 || !m_pPage)
        return true;
    // A PTC is wired with two wires: the device is told so at once, and a failure there fails
    // the sensor.
    CObjWiring& wiring = m_pPage->m_Wiring;
    // The order matters: the list is cut to "2-Wiring" first, then FetchValue takes that entry
    // from the control. Fetched earlier, an old "4-Wiring" could be sent for a PTC.
    m_pPage->SetWiringList(false);
    wiring.FetchValue();
    return wiring.ValidateValue() && wiring.WriteToDevice(comm);
}

bool CfgJaskPruvoInputInfo::CObjSensorType::ShowValue()
{
    // Values that do not come from the device, such as a file's, pass through here too, so the
    // wiring list and units follow them as well.
    if (m_pPage)
        m_pPage->FollowSensor(m_Value);
    return CModbusCodeItem::ShowValue();
}

CfgJaskPruvoInputInfo::CObjWiring::CObjWiring()
{
    m_Site = PruvoHolding(kWiring);
    // The code is the number of wires itself: "3-Wiring" is 3 in the register.
    for (int wires : {2, 3, 4}) {
        const QString text = QStringLiteral("%1-Wiring").arg(wires);
        m_Codes.push_back({wires, text});
    }
}

QStringList CfgJaskPruvoInputInfo::CObjWiring::OfferedTexts(const FileValueOf& file) const
{
    if (!m_pPage)
        return {};
    // A null pointer means the file names no sensor, and the page's control decides. A file naming
    // a PTC gets "2-Wiring" alone even while the page still shows a PT100.
    const QString* named = file(QStringLiteral("SensorType"));
    const QString sensor = named ? *named : m_pPage->m_SensorType.GetControlText();
    if (SameListText(sensor, kPtc))
        return {QStringLiteral("2-Wiring")};
    return {};
}

CfgJaskPruvoInputInfo::CUnitValueItem::CUnitValueItem(double celsiusMin, double celsiusMax,
                                                      double ohmMin, double ohmMax)
    : m_CelsiusMin(celsiusMin), m_CelsiusMax(celsiusMax), m_OhmMin(ohmMin), m_OhmMax(ohmMax)
{
}

int CfgJaskPruvoInputInfo::CUnitValueItem::Scale() const
{
    // Under "℃" 36.5 is held as 365; under "Ω" 1200 stays 1200. An item without a page counts as
    // Celsius, as it does in CheckLimits.
    return !m_pPage || m_pPage->UnitIsCelsius() ? 10 : 1;
}

bool CfgJaskPruvoInputInfo::CUnitValueItem::CheckLimits(double)
{
    // The limits are in the unit shown, before scaling. An upper alarm may be -200 to 850 under
    // "℃" but 0 to 4000 under "Ω", so 900 is accepted only in ohms.
    const bool celsius = !m_pPage || m_pPage->UnitIsCelsius();
    const double minimum = celsius ? m_CelsiusMin : m_OhmMin;
    const double maximum = celsius ? m_CelsiusMax : m_OhmMax;
    return CheckRange(maximum, minimum, Bound(maximum), Bound(minimum));
}

CfgJaskPruvoInputInfo::CObjPowerupDelay::CObjPowerupDelay()
{
    m_Site = PruvoHolding(kPowerupDelay);
    // Typed in seconds and held in thousandths: 2.5 s is 2500.
    m_Scale = 1000;
}

bool CfgJaskPruvoInputInfo::CObjPowerupDelay::CheckLimits(double)
{
    return CheckRange(10, 0, QStringLiteral("10"), QStringLiteral("0"));
}

CfgJaskPruvoInputInfo::CObjHysteresis::CObjHysteresis() : CUnitValueItem(0, 50, 0, 500)
{
    m_Site = PruvoHolding(kHysteresis);
}

CfgJaskPruvoInputInfo::CObjAlarmUpper::CObjAlarmUpper() : CUnitValueItem(-200, 850, 0, 4000)
{
    m_Site = PruvoHolding(kAlarmUpper);
    // Temperatures below zero need the sign: -200 ℃ is held as -2000, which would read as 63536 if
    // the word were taken as unsigned.
    m_Signed = true;
}

CfgJaskPruvoInputInfo::CObjAlarmLower::CObjAlarmLower() : CUnitValueItem(-200, 850, 0, 4000)
{
    m_Site = PruvoHolding(kAlarmLower);
    m_Signed = true;
}

CfgJaskPruvoInputInfo::CfgJaskPruvoInputInfo(QWidget* parent) : CMyDlgVP(172, parent)
{
    // The items that depend on the sensor or its unit get a way back to the page. The power-up
    // delay needs none, as it is always in seconds.
    m_SensorType.m_pPage = this;
    m_Wiring.m_pPage = this;
    m_Hysteresis.m_pPage = this;
    m_AlarmUpper.m_pPage = this;
    m_AlarmLower.m_pPage = this;
}

CfgJaskPruvoInputInfo::~CfgJaskPruvoInputInfo() = default;

bool CfgJaskPruvoInputInfo::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3300);
    m_Group.m_Items.clear();
    // The sensor list of an "Ulmetra" device holds the PT100 alone.
    if (JaskTypeIs(kUlmetra))
        m_SensorType.m_Codes = {{1, kPt100}};
    else
        m_SensorType.m_Codes = {{1, kPt100}, {2, kPtc}};

    PageLayout layout(this);
    layout.Add(this, m_SensorType, ItemDecl("SensorType", 3223, ItemControl::Combo, kFilterReadOnly));
    m_SensorType.FillList();
    // Qt emits activated only for a choice made by the user. Changes made in code do not arrive
    // here and call FollowSensor themselves.
    QObject::connect(m_SensorType.m_pCombo, &QComboBox::activated, this, [this] { OnSensorTypeChosen(); });
    layout.Add(this, m_Wiring, ItemDecl("Wiring", 3224, ItemControl::Combo, kFilterReadOnly));
    m_Wiring.FillList();
    layout.Add(this, m_PowerupDelay,
               ItemDecl("PowerupDelay", 3225, ItemControl::Edit, kFilterSignedDecimal, QStringLiteral("s")));
    // "℃" is only the starting label for this and the two alarm values; FollowSensor changes all
    // three together.
    layout.Add(this, m_Hysteresis, ItemDecl("Hysteresis", 3226, ItemControl::Edit, kFilterSignedDecimal, kCelsius));
    layout.Add(this, m_AlarmUpper, ItemDecl("AlarmUpper", 3454, ItemControl::Edit, kFilterSignedDecimal, kCelsius));
    layout.Add(this, m_AlarmLower, ItemDecl("AlarmLower", 3455, ItemControl::Edit, kFilterSignedDecimal, kCelsius));
    SelectAll(true);
    return true;
}

void CfgJaskPruvoInputInfo::SetUnits(const QString& unit)
{
    for (CConfigObjProcess* item : {static_cast<CConfigObjProcess*>(&m_Hysteresis),
                                    static_cast<CConfigObjProcess*>(&m_AlarmUpper),
                                    static_cast<CConfigObjProcess*>(&m_AlarmLower)})
        item->SetUnitText(unit);
}

bool CfgJaskPruvoInputInfo::UnitIsCelsius() const
{
    // The upper alarm's label stands for all three, since SetUnits sets them together. Without a
    // label the answer is Celsius, matching the labels the page starts with.
    return !m_AlarmUpper.m_pUnit || m_AlarmUpper.m_pUnit->text() == kCelsius;
}

void CfgJaskPruvoInputInfo::SetWiringList(bool pt100)
{
    if (!m_Wiring.m_pCombo)
        return;
    // Refilling loses the user's choice and falls back to entry 0, which is why FollowSensor looks
    // at the list's length before calling this.
    m_Wiring.m_pCombo->clear();
    if (pt100)
        m_Wiring.m_pCombo->addItems(m_Wiring.Texts());
    else
        m_Wiring.m_pCombo->addItem(QStringLiteral("2-Wiring"));
    m_Wiring.m_pCombo->setCurrentIndex(0);
}

// The length tells whose list is loaded: 3 for a PT100, 1 for a PTC. Without a combo it is 0,
// which makes FollowSensor leave the list alone.
int CfgJaskPruvoInputInfo::WiringCount() const
{
    return m_Wiring.m_pCombo ? m_Wiring.m_pCombo->count() : 0;
}

void CfgJaskPruvoInputInfo::FollowSensor(const QString& sensor)
{
    if (sensor == kPt100) {
        // Refilled only if the list is still the PTC's. A PT100 read again while "4-Wiring" is
        // selected keeps that choice; the units are set either way.
        if (WiringCount() == 1)
            SetWiringList(true);
        SetUnits(kCelsius);
    } else if (sensor == kPtc) {
        if (WiringCount() == 3)
            SetWiringList(false);
        SetUnits(kOhm);
    }
}

void CfgJaskPruvoInputInfo::OnSensorTypeChosen()
{
    UpdateTreeItemText(QStringLiteral("SensorType"));
    // As a read or a step naming it: the sensor already shown keeps the wiring shown.
    const bool first = m_SensorType.m_pCombo && m_SensorType.m_pCombo->currentIndex() == 0;
    FollowSensor(first ? kPt100 : kPtc);
}

bool CfgJaskPruvoInputInfo::ValidateAll()
{
    // The single values are checked first, so the comparison below works on values that have
    // already passed their own limits.
    if (!CMyDlgVP::ValidateAll())
        return false;
    // With neither alarm value going to the device there is nothing to compare; otherwise an
    // unticked partner counts as the device holds it.
    QString upperText, lowerText;
    const Partners partners = PartnerValues({{&m_AlarmUpper, &upperText}, {&m_AlarmLower, &lowerText}});
    // Skip lets the page pass without a comparison; any other result but Known refuses it.
    if (partners != Partners::Known)
        return partners == Partners::Skip;
    const float upper = static_cast<float>(CParseDouble(upperText));
    const float lower = static_cast<float>(CParseDouble(lowerText));
    if (lower > upper) {
        RefuseValue(nullptr, LoadLangString(3417), QStringLiteral("error"));
        return false;
    }
    const bool celsius = UnitIsCelsius();
    // Under "℃" 100 and 80 just pass with a span of 20, while 100 and 85 are refused. Equal values
    // get past the test above and are caught here. In ohms the span must be at least 200.
    if (upper - lower < (celsius ? 20.0f : 200.0f)) {
        RefuseValue(nullptr, LoadLangString(kMsgSmallestSpan).arg(celsius ? QStringLiteral("20") : QStringLiteral("200"), celsius ? kCelsius : kOhm),
                   QStringLiteral("error"));
        return false;
    }
    return true;
}

// ---- Output ----

CfgJaskPruvoOutptInfo::CObjRelayMode::CObjRelayMode()
{
    m_Site = PruvoHolding(kRelayMode);
    m_Codes = {{1, 9480}, {2, 9481}};
}

CfgJaskPruvoOutptInfo::CDelayItem::CDelayItem(int standard, int ulmetra)
{
    // The braces fill a PruvoRegister in its field order, standard address before "Ulmetra"
    // address.
    m_Site = PruvoHolding({standard, ulmetra});
    m_Scale = 1000;
}

bool CfgJaskPruvoOutptInfo::CDelayItem::CheckLimits(double)
{
    // The bounds are in seconds as typed; at the scale of 1000 the largest value is held as 10000.
    return CheckRange(10, 0, QStringLiteral("10"), QStringLiteral("0"));
}

CfgJaskPruvoOutptInfo::CObjAlarmDelay::CObjAlarmDelay()
    : CDelayItem(kAlarmDelay.standard, kAlarmDelay.ulmetra)
{
}

CfgJaskPruvoOutptInfo::CObjAlarmCancelDelay::CObjAlarmCancelDelay()
    : CDelayItem(kAlarmCancelDelay.standard, kAlarmCancelDelay.ulmetra)
{
}

CfgJaskPruvoOutptInfo::CObjAlarmMode::CObjAlarmMode()
{
    m_Site = PruvoHolding(kAlarmMode);
    m_Codes = {{0, 9482}, {1, 9483}, {2, 9484}, {3, 9485}, {4, 9486}, {5, 9487}};
}

bool CfgJaskPruvoOutptInfo::CObjAlarmMode::Listed(const Code& code) const
{
    // Codes 0 to 2 are listed for every device, 3 to 5 only off the "Ulmetra" map, so code 4 is
    // unlisted there.
    return code.code <= 2 || !m_Site.Matched();
}

bool CfgJaskPruvoOutptInfo::CObjDownloadConfirm::ReadFromDevice(CDeviceComm*)
{
    // A save command has no value to read back; true keeps it from failing a read of the page.
    return true;
}

bool CfgJaskPruvoOutptInfo::CObjDownloadConfirm::WriteToDevice(CDeviceComm* comm)
{
    if (!JaskTypeIs(kUlmetra)) {
        // Without a channel from the caller the global one is used.
        CDeviceComm* channel = comm ? comm : &g_DeviceComm;
        if (!SaveAndTell(channel, kPruvoSlave, kPruvoSave, kPruvoSaveValue))
            return false;
    }
    // This stands outside the test above, so the pause depends only on the version's input page
    // and also applies where no save is sent. A failed save returns before it.
    if (g_Selection.version.typeDlgInput == QLatin1String("InputInfo_Jask_Zindel"))
        BlockingSleep(kPruvoSaveOnZindelMs);
    return true;
}

CfgJaskPruvoOutptInfo::CfgJaskPruvoOutptInfo(QWidget* parent) : CMyDlgVP(173, parent) {}
CfgJaskPruvoOutptInfo::~CfgJaskPruvoOutptInfo() = default;

bool CfgJaskPruvoOutptInfo::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3450);
    m_Group.m_Items.clear();
    PageLayout layout(this);
    layout.Add(this, m_RelayMode, ItemDecl("RelayMode", 3227, ItemControl::Combo, kFilterReadOnly));
    m_RelayMode.FillList();
    layout.Add(this, m_AlarmDelay,
               ItemDecl("AlarmDelay", 3228, ItemControl::Edit, kFilterSignedDecimal, QStringLiteral("s")));
    layout.Add(this, m_AlarmCancelDelay,
               ItemDecl("AlarmCancelDelay", 3229, ItemControl::Edit, kFilterSignedDecimal, QStringLiteral("s")));
    layout.Add(this, m_AlarmMode, ItemDecl("AlarmMode", 3230, ItemControl::Combo, kFilterReadOnly));
    m_AlarmMode.FillList();
    // Added last so that the save comes after the values it is to keep. It has no visible control.
    layout.Add(this, m_DownloadConfirm, ItemDecl("DownloadConfirm", 0, ItemControl::Hidden, kFilterSignedDecimal));
    SelectAll(true);
    return true;
}

bool CfgJaskPruvoOutptInfo::ValidateAll()
{
    return CMyDlgVP::ValidateAll();
}
