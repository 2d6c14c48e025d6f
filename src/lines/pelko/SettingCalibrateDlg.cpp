/*
 * Calibrates the converter's output by raw register words. A point's button or arrows send its raw
 * value with command 12 to drive the output, and Save stores values with command 1. Save first
 * writes a fixed range, alarm points and dead bands, then checks the ticked rows and saves them,
 * all under one change record that undoes the parameters on failure. Read, backup and restore of
 * defaults are separate operations. Save and Read hold a PageGuard, because the page can go away
 * during an exchange, and they test it before touching members again.
 */
#include "lines/pelko/SettingCalibrateDlg.h"

#include "comm/DeviceComm.h"
#include "framework/CustomControls.h"
#include "framework/DecimalValues.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "framework/PageOperation.h"
#include "lines/common/RegularItems.h"
#include "lines/pelko/PelkoState.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// The converter parameters Save writes before the points, in thousandths of their unit: range
// 0.1 to 100000, alarms 10000 and 90000, dead bands 4000.
struct FixedParameter
{
    pelko::FrequencyWords words;
    std::int64_t thousandths;
};
constexpr FixedParameter kFixedParameters[] = {
    {pelko::kRangeHigh, 100000000}, {pelko::kRangeLow, 100},     {pelko::kAlarmHigh, 90000000},
    {pelko::kAlarmLow, 10000000},   {pelko::kDeadHigh, 4000000}, {pelko::kDeadLow, 4000000},
};

// Lo, Mid and the marker's low byte (mark 0xF0 and bits 32 on), the marker's first byte kept.
// The marker's read is the record's: the word goes back as read when the Save fails.
bool WriteFixedParameter(CDeviceComm* comm, CHeldValues::ChangeRecord& record, const FixedParameter& p)
{
    // For 100000000 the split gives Lo 57600 and Mid 1525, since 1525 x 65536 + 57600 is the
    // whole, and 0 for the low nibble of the marker. The value 100 gives Lo 100 and Mid 0.
    const std::int64_t n = p.thousandths;
    WriteBack marker{WriteBack::Kind::RegularU16, int(p.words.marker), 1};
    // The chain stops at the first failure, so the marker is written after Lo and Mid went through
    // and its old word was read. A marker read as 0x12AB is written as 0x12 and 0xF0.
    return comm->RegularWriteU16(p.words.lo, 1, int(n % 65536))
           && comm->RegularWriteU16(p.words.mid, 1, int((n / 65536) % 65536)) && record.ReadFirst(&marker)
           && comm->RegularWritePair(p.words.marker, 1, std::uint8_t(marker.value >> 8),
                                     std::uint8_t((n / 65536 / 65536) | pelko::kFrequencyMark));
}

// The whole number a value text stands for (a decimal is cut toward zero); false, with 3182,
// for a text that is no number.
bool Number(CSetObjProcess& point, std::int64_t* n)
{
    if (TruncatedProduct(point.m_Value, 1, n))
        return true;
    if (point.m_pEdit)
        FocusControl(point.m_pEdit);
    MessageBox(nullptr, LoadLangString(3182), QStringLiteral("Error"));
    return false;
}

// A raw value the 16-bit word cannot hold is refused, never sent wrapped.
bool RawValue(CSetObjProcess& point, int* raw)
{
    std::int64_t n = 0;
    if (!Number(point, &n))
        return false;
    // 65535 passes; 65536 would wrap to 0 and -1 to 65535. This is the register's range, wider
    // than the one CheckLimits asks of a value to be stored.
    if (n < 0 || n > 0xFFFF) {
        if (point.m_pEdit)
            FocusControl(point.m_pEdit);
        MessageBox(nullptr, point.m_Caption + LoadLangString(kMsgRawDoesNotFit), QStringLiteral("Error"));
        return false;
    }
    *raw = int(n);
    return true;
}

}  // namespace

SettingCalibrateDlg::SettingCalibrateDlg(QWidget* parent) : CMySettingDlgVP(kTemplateId, parent) {}

SettingCalibrateDlg::~SettingCalibrateDlg() = default;

// ---- Points ----

bool SettingCalibrateDlg::CPoint::ReadFromDevice(CDeviceComm* comm)
{
    // This sends rather than reads: the point's value is fetched, checked and written with command
    // 12 to its calibration register, so the output follows it. The button and both arrows end
    // here.
    FetchValue();
    int raw = 0;
    return RawValue(*this, &raw) && RegularChannel(comm)->RegularWriteU16(m_Register, pelko::kDriveCommand, raw);
}

bool SettingCalibrateDlg::CPoint::WriteToDevice(CDeviceComm* comm)
{
    // Stores the value with command 1. Unlike the drive, it does not fetch the value first, so
    // m_Value must already be current.
    int raw = 0;
    return RawValue(*this, &raw) && RegularChannel(comm)->RegularWriteU16(m_Register, 1, raw);
}

bool SettingCalibrateDlg::CPoint::CheckLimits()
{
    std::int64_t n = 0;
    if (!Number(*this, &n))
        return false;
    // Both ends are allowed: 33535 passes, 33534 is refused with the range in the message.
    if (n >= pelko::kCalibRawMin && n <= pelko::kCalibRawMax)
        return true;
    MessageBox(nullptr, LoadLangString(4151) + QStringLiteral("%1~%2").arg(pelko::kCalibRawMin).arg(pelko::kCalibRawMax),
               QStringLiteral("Error"));
    return false;
}

bool SettingCalibrateDlg::CObjCalibOutType::WriteToDevice(CDeviceComm* comm)
{
    CDeviceComm* c = RegularChannel(comm);
    // Index 1 is voltage and becomes code 2; any other index, even an empty selection, becomes
    // code 1 for current.
    const std::uint8_t code = RangeIndex() == 1 ? pelko::kVoltageOutputKind : pelko::kCurrentOutputKind;
    std::uint8_t high = 0, low = 0;
    // The register's first byte is read and written back unchanged beside the new code; if that
    // read fails, nothing is written.
    return c->RegularReadPair(pelko::kOutputKind, 2, &high, &low) && c->RegularWritePair(pelko::kOutputKind, 1, high, code);
}

bool SettingCalibrateDlg::CObjDevID::WriteToDevice(CDeviceComm* comm)
{
    std::int64_t n = 0;
    // A value outside 0 to 60000 fails here without a message; CheckLimits is the check that tells
    // the user.
    if (!TruncatedProductIn(m_Value, 1, 0, pelko::kDevIdMax, &n))
        return false;
    return RegularChannel(comm)->RegularWriteU16(pelko::kDevId, 1, int(n));
}

bool SettingCalibrateDlg::CObjDevID::CheckLimits()
{
    std::int64_t n = 0;
    if (!Number(*this, &n))
        return false;
    // 60000 passes and 60001 is refused.
    if (n >= 0 && n <= pelko::kDevIdMax)
        return true;
    MessageBox(nullptr, LoadLangString(3263) + QStringLiteral("0~%1").arg(pelko::kDevIdMax), QStringLiteral("error"));
    return false;
}

// ---- Page ----

void SettingCalibrateDlg::CaptionPointButtons(bool voltage)
{
    // Just the button texts change with the kind: 0, 1 and 5 V stand for the same three registers
    // as 0, 4 and 20 mA.
    m_Calib0mA.SetButtonText(QString::fromLatin1(voltage ? "0V" : "0mA"));
    m_Calib4mA.SetButtonText(QString::fromLatin1(voltage ? "1V" : "4mA"));
    m_Calib20mA.SetButtonText(QString::fromLatin1(voltage ? "5V" : "20mA"));
}

bool SettingCalibrateDlg::OnInitDialog()
{
    OnInitDialogDefault();
    m_SetPoints.m_Name = LoadLangString(4050);
    m_SetPoints.m_Items.clear();

    PageLayout layout(this);
    layout.AddTitle(LoadLangString(4050));
    // The arrays below run in parallel: one index ties a point to its register, key, captions and
    // arrow buttons, so a change of order must be made in each.
    CPoint* points[3] = {&m_Calib0mA, &m_Calib4mA, &m_Calib20mA};
    const int registers[3] = {pelko::kCalib0, pelko::kCalib4mA, pelko::kCalib20mA};
    const char* const keys[3] = {"Calib0mA", "Calib4mA", "Calib20mA"};
    const int captions[3] = {4076, 4074, 4075};
    const char* const buttons[3] = {"0 mA", "4 mA", "20mA"};
    for (int i = 0; i < 3; ++i) {
        CPoint& p = *points[i];
        p.m_Register = registers[i];
        layout.AddSetPoint(this, p, SetPointDecl(QLatin1String(keys[i]), captions[i], kFilterSignedInteger)
                                        .Button(QLatin1String(buttons[i])));
        // The captured reference names the member point, not the loop's local, so it stays valid
        // after the loop ends.
        ConnectOperation(qobject_cast<QAbstractButton*>(p.m_pButton), [this, &p] { return p.ReadFromDevice(m_pComm); });
        // The arrows sit in the row's unit column.
        auto* arrows = new QWidget(this);
        auto* box = new QHBoxLayout(arrows);
        box->setContentsMargins(0, 0, 0, 0);
        m_pUp[i] = new QToolButton(arrows);
        m_pUp[i]->setArrowType(Qt::UpArrow);
        m_pDown[i] = new QToolButton(arrows);
        m_pDown[i]->setArrowType(Qt::DownArrow);
        box->addWidget(m_pUp[i]);
        box->addWidget(m_pDown[i]);
        // Rows() - 1 is the row AddSetPoint has just added, so the arrows must be placed before
        // another row follows.
        layout.Grid()->addWidget(arrows, layout.Rows() - 1, 2);
        p.m_pUnit = arrows;
        ConnectOperation(m_pUp[i], [this, &p] { return OnSpin(p, +1); });
        ConnectOperation(m_pDown[i], [this, &p] { return OnSpin(p, -1); });
    }

    m_pOutKind = layout.NewRangeCombo({LoadLangString(3167), LoadLangString(3168)});
    layout.AddSetPoint(this, m_OutType, SetPointDecl(QStringLiteral("OutType"), 4077, kFilterNone).SharedRange(m_pOutKind));
    // The kind is chosen in its combo; the row has no edit.
    delete m_OutType.m_pEdit;
    // Code that tests m_pEdit must find null here, not a pointer to the deleted edit.
    m_OutType.m_pEdit = nullptr;
    connect(m_pOutKind, &QComboBox::currentIndexChanged, this, [this](int index) { CaptionPointButtons(index == 1); });
    layout.AddSetPoint(this, m_DevID, SetPointDecl(QStringLiteral("DevID"), 3154, kFilterSignedInteger));
    // These two rows are settings and not output words, so they are taken out of the calibration
    // points.
    m_OutType.m_IsCalibrationPoint = m_DevID.m_IsCalibrationPoint = false;

    m_pProgress = new CMyProgressCtrl(this);
    m_pStatus = new QLabel(this);
    m_pStatus->setTextFormat(Qt::PlainText);
    m_pSetPointToggle = new QPushButton(LoadLangString(3053), this);
    m_pLoadDefaults = new QPushButton(LoadLangString(4159), this);
    m_pRead = new QPushButton(LoadLangString(4160), this);
    m_pSave = new QPushButton(LoadLangString(4080), this);
    m_pBackup = new QPushButton(LoadLangString(4161), this);
    layout.AddWidgets({m_pSetPointToggle, m_pLoadDefaults, m_pRead, m_pSave, m_pBackup});
    layout.AddWidgets({m_pProgress, m_pStatus});
    connect(m_pSetPointToggle, &QPushButton::clicked, this,
            [this] { m_SetPointToggle.ToggleSetPoints(this, m_pSetPointToggle); });
    ConnectOperation(m_pLoadDefaults, [this] { return OnLoadDefaults(); });
    ConnectOperation(m_pRead, [this] { return OnRead(); });
    ConnectOperation(m_pSave, [this] { return OnSave(); });
    ConnectOperation(m_pBackup, [this] { return OnBackup(); });

    for (CSetObjProcess* p : m_SetPoints.m_Items)
        p->ShowItemControls(true);
    // The rows start ticked, so Read covers the three points, the device number and the output
    // kind until the user unticks some.
    SelectSetPoints(m_pSetPoints, true);
    EnableValues(m_pValues, false);
    return true;
}

bool SettingCalibrateDlg::OnSave()
{
    const PageGuard guard(this);
    CDeviceComm* c = RegularChannel(m_pComm);
    // One operation: a refused point or a failed write puts the parameters back too.
    CHeldValues::ChangeRecord record(DeviceHeldValues());
    // The fixed range replaces the device's, stored or put back: neither is the one last seen.
    ForgetPelkoRange();
    for (const FixedParameter& p : kFixedParameters) {
        const bool written = WriteFixedParameter(c, record, p);
        // Whether the page still exists is tested before the result, since SetStatus would
        // otherwise run on a destroyed page.
        if (!guard.Alive())
            return false;
        if (!written) {
            record.PutBack();
            SetStatus(LoadLangString(4153));
            return false;
        }
    }
    // The check comes after the parameters have been written, so a refused row has to end the
    // record as failed instead of just returning.
    const bool checked = VerifyChecked();
    if (!guard.Alive())
        return false;
    return checked ? SavePoints(record) : record.Finish(false);
}

bool SettingCalibrateDlg::OnRead()
{
    const PageGuard guard(this);
    CDeviceComm* c = RegularChannel(m_pComm);
    for (CPoint* p : {static_cast<CPoint*>(&m_Calib0mA), static_cast<CPoint*>(&m_Calib4mA),
                      static_cast<CPoint*>(&m_Calib20mA)}) {
        if (!p->IsChecked())
            continue;
        int raw = 0;
        // A failed read ends the whole operation: rows read before it keep their new values and no
        // success message appears. The guard is asked before the point is touched.
        if (!c->RegularReadU16(p->m_Register, 2, &raw) || !guard.Alive())
            return false;
        p->m_Value = QString::number(raw);
        p->ShowValue();
    }
    if (m_DevID.IsChecked()) {
        int number = 0;
        if (!c->RegularReadU16(pelko::kDevId, 2, &number) || !guard.Alive())
            return false;
        // The number is padded to five digits, so 42 shows as 00042; the raw words above are shown
        // unpadded.
        m_DevID.m_Value = CFormat("%.5u", unsigned(number));
        m_DevID.ShowValue();
    }
    if (m_OutType.IsChecked()) {
        std::uint8_t high = 0, kind = 0;
        if (!c->RegularReadPair(pelko::kOutputKind, 2, &high, &kind) || !guard.Alive())
            return false;
        // Code 2 alone counts as voltage; any other code is shown as current.
        const bool voltage = kind == pelko::kVoltageOutputKind;
        if (m_pOutKind)
            m_pOutKind->setCurrentIndex(voltage ? 1 : 0);
        // Called directly as well, because currentIndexChanged does not fire when the combo
        // already stands at this index.
        CaptionPointButtons(voltage);
    }
    MessageBox(nullptr, LoadLangString(4165), QStringLiteral("Success"));
    return true;
}

bool SettingCalibrateDlg::OnBackup()
{
    // A backup leaves the present range and unit as they are, so nothing the pages have seen is
    // forgotten here.
    const bool ok = RegularChannel(m_pComm)->RegularWriteU16(pelko::kCommandAddress, pelko::kBackupCommand,
                                                             pelko::kConfirmCode);
    MessageBox(nullptr, LoadLangString(ok ? 4162 : 4163), QString::fromLatin1(ok ? "Success" : "Fail"));
    return ok;
}

bool SettingCalibrateDlg::OnLoadDefaults()
{
    // The rows of this page are not refreshed by the restore; Read fetches what the device then
    // holds.
    const bool ok = RegularChannel(m_pComm)->RegularWriteU16(pelko::kCommandAddress, pelko::kRestoreDefaultsCommand,
                                                             pelko::kConfirmCode);
    // Confirmed or not, the device may hold its own range and unit again.
    ForgetPelkoDeviceFacts();
    MessageBox(nullptr, LoadLangString(ok ? 4158 : 4157), QString::fromLatin1(ok ? "Success" : "Error"));
    return ok;
}

bool SettingCalibrateDlg::OnSpin(CPoint& point, int step)
{
    point.FetchValue();
    std::int64_t n = 0;
    if (!Number(point, &n))
        return false;
    // From 40000 the up arrow gives 40001. At 65535 the step up is refused, the shown value stays
    // and nothing is sent.
    n += step;
    if (n < 0 || n > 0xFFFF) {
        MessageBox(nullptr, point.m_Caption + LoadLangString(kMsgRawDoesNotFit), QStringLiteral("Error"));
        return false;
    }
    point.m_Value = QString::number(n);
    // The new number is shown before the drive, because ReadFromDevice fetches the point's value
    // again.
    point.ShowValue();
    return point.ReadFromDevice(m_pComm);
}

void SettingCalibrateDlg::OnDestroyPage()
{
    CMySettingDlgVP::OnDestroyPage();
    // The widgets belong to their Qt parents, so the pointers are dropped without a delete. OnRead
    // tests m_pOutKind for null before using it.
    m_pOutKind = nullptr;
    m_pSetPointToggle = m_pLoadDefaults = m_pRead = m_pSave = m_pBackup = nullptr;
    for (int i = 0; i < 3; ++i)
        m_pUp[i] = m_pDown[i] = nullptr;
}
