/*
 * Builds a calibration page from the selected version's input and output types, then moves each
 * point between its edit and the device. An input point's button samples a raw word into the edit,
 * while an output point's button drives a fixed code and leaves the edit empty for the meter
 * reading. CheckLimits tests a value against limits picked from the feature record, and
 * WriteToDevice stores it at the point's own register. OnSave runs the check, the store and the
 * exit command in that order. Points must be set up by OnInitDialog before any of this can work on
 * them.
 */
#include "lines/hesk/SetHeskCalibrateDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/CalibrationControls.h"
#include "framework/CustomControls.h"
#include "framework/DecimalValues.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "framework/PageOperation.h"
#include "lines/common/RegularItems.h"
#include "platform/MessageBox.h"
#include "platform/Sleep.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Returns a reference into the global selection, so each call sees the version selected at that
// moment.
const HeskFeatureRecord& Feature()
{
    return g_Selection.version.SHesk;
}

// The register form of a value: the decimal typed times factor, toward zero, within 16 bits.
bool RegisterForm(const QString& value, std::int64_t factor, int* raw)
{
    // With factor 2500, 1.2345 V gives 3086.25 and is stored as 3086. *raw is written on success
    // only, so a caller must test the result before using it.
    std::int64_t n = 0;
    if (!TruncatedProductIn(value, factor, 0, 0xFFFF, &n))
        return false;
    *raw = int(n);
    return true;
}

// The range is tested first and the register form second, with the same factor the write uses, so
// a value that passes here also converts in WriteToDevice. Note the parameter order: maximum
// before minimum.
bool CheckedForm(CSetObjProcess& point, double maximum, double minimum, std::int64_t factor)
{
    if (!point.CheckRange(maximum, minimum))
        return false;
    int raw = 0;
    if (RegisterForm(point.m_Value, factor, &raw))
        return true;
    // Even an accepted value must fit the register; it is never sent wrapped.
    if (point.m_pEdit)
        FocusControl(point.m_pEdit);
    MessageBox(nullptr, point.m_Caption + LoadLangString(kMsgRawDoesNotFit), QStringLiteral("Error"));
    return false;
}

}  // namespace

SetHeskCalibrateDlg::SetHeskCalibrateDlg(QWidget* parent) : CMySettingDlgVP(kTemplateId, parent) {}

SetHeskCalibrateDlg::~SetHeskCalibrateDlg() = default;

bool SetHeskCalibrateDlg::CInputPoint::ReadFromDevice(CDeviceComm* comm)
{
    CDeviceComm* c = RegularChannel(comm);
    // The old value goes before the first request, so a failed sample leaves the point empty
    // instead of showing an earlier reading as new.
    ClearValue();
    m_Value.clear();
    const auto command = std::uint8_t(m_Point.sampleCommand);
    // The first word only has to arrive; its value is dropped. With samples of 13100 and then
    // 13142, the edit gets 13142.
    int first = 0, second = 0;
    if (!c->RegularReadU16(m_Point.address, command, &first))
        return false;
    BlockingSleep(hesk::kSamplePauseMs);
    if (!c->RegularReadU16(m_Point.address, command, &second))
        return false;
    m_Value = QString::number(second);
    ShowValue();
    return true;
}

bool SetHeskCalibrateDlg::CInputPoint::WriteToDevice(CDeviceComm* comm)
{
    int raw = 0;
    // The edit already holds the register word, hence factor 1. If the text does not convert, the
    // && stops before anything is sent.
    return RegisterForm(m_Value, 1, &raw) && RegularChannel(comm)->RegularWriteU16(m_Point.address, 1, raw);
}

bool SetHeskCalibrateDlg::CInputPoint::CheckLimits()
{
    const HeskFeatureRecord& f = Feature();
    // The member pointers choose this point's two limits in the record. They are null until
    // OnInitDialog sets them, and a point that the version's types leave out keeps them null, so
    // this must not be called on such a point.
    return CheckedForm(*this, f.*m_Max, f.*m_Min, 1);
}

// Despite its name this sends a write: the drive code goes to the point's register. The focus then
// moves to the emptied edit, ready for the meter reading. The drive is not ended here but by the
// exit command in OnSave.
bool SetHeskCalibrateDlg::COutputPoint::ReadFromDevice(CDeviceComm* comm)
{
    ClearValue();
    m_Value.clear();
    if (!RegularChannel(comm)->RegularWriteU16(m_Point.address, std::uint8_t(m_Point.driveCommand), m_Point.driveCode))
        return false;
    if (m_pEdit)
        FocusControl(m_pEdit);
    return true;
}

bool SetHeskCalibrateDlg::COutputPoint::WriteToDevice(CDeviceComm* comm)
{
    int raw = 0;
    // A reading of 4.01 mA times 1000 is stored as 4010, and 10.02 V times 2500 as 25050.
    return RegisterForm(m_Value, m_Point.factor, &raw) && RegularChannel(comm)->RegularWriteU16(m_Point.address, 1, raw);
}

bool SetHeskCalibrateDlg::COutputPoint::CheckLimits()
{
    const HeskFeatureRecord& f = Feature();
    return CheckedForm(*this, f.*m_Max, f.*m_Min, m_Point.factor);
}

bool SetHeskCalibrateDlg::OnInitDialog()
{
    OnInitDialogDefault();
    const HeskFeatureRecord& f = Feature();
    // "PV" passes the "not V" tests below, so it takes the current branch and is told apart there.
    // "VI" gets both pairs of points, "V" the voltage pair alone and "PV" its own pair alone.
    const bool pvIn = f.inputType == QLatin1String("PV");
    const bool pvOut = f.outputType == QLatin1String("PV");
    const bool currentIn = f.inputType != QLatin1String("V");
    const bool voltageIn = f.inputType == QLatin1String("V") || f.inputType == QLatin1String("VI");
    const bool currentOut = f.outputType != QLatin1String("V");
    const bool voltageOut = f.outputType == QLatin1String("V") || f.outputType == QLatin1String("VI");
    m_SetPoints.m_Name = LoadLangString(4050);
    // Emptied first, because the page can be built again and the points would otherwise be listed
    // twice.
    m_SetPoints.m_Items.clear();

    PageLayout layout(this);
    // The button exists only after AddSetPoint, so the connection comes last. Its handler keeps a
    // reference to the point, which must therefore be a member of the page and not a local.
    auto add = [&](CSetObjProcess& point, const char* key, int caption, const char* button, const char* unit) {
        layout.AddSetPoint(this, point, SetPointDecl(QLatin1String(key), caption, kFilterSignedDecimal,
                                                     unit ? QLatin1String(unit) : QString())
                                            .Button(QLatin1String(button)));
        point.ShowItemControls(true);
        ConnectOperation(qobject_cast<QAbstractButton*>(point.m_pButton),
                         [this, &point] { return point.ReadFromDevice(m_pComm); });
    };
    auto input = [&](CInputPoint& point, hesk::InputPoint where, Limit max, Limit min, const char* key, int caption,
                     const char* button) {
        point.m_Point = where;
        point.m_Max = max;
        point.m_Min = min;
        add(point, key, caption, button, nullptr);
    };
    auto output = [&](COutputPoint& point, hesk::OutputPoint where, Limit max, Limit min, const char* key,
                      int caption, const char* button, const char* unit) {
        point.m_Point = where;
        point.m_Max = max;
        point.m_Min = min;
        add(point, key, caption, button, unit);
    };
    using F = HeskFeatureRecord;

    layout.AddTitle(LoadLangString(4078));
    if (currentIn) {
        // A "PV" side reuses the two mA members for its 1 V and 10 V points. Go by the register,
        // limits and key given here, not by the member's name.
        if (pvIn) {
            input(m_CalibInput4mA, hesk::kCalibInputP1V, &F::CaliLimit1VInMax, &F::CaliLimit1VInMin, "CalibInputP1V",
                  3204, "1V");
            input(m_CalibInput20mA, hesk::kCalibInputP10V, &F::CaliLimit10VInMax, &F::CaliLimit10VInMin,
                  "CalibInputP10V", 4052, "10V");
        } else {
            input(m_CalibInput4mA, hesk::kCalibInput4mA, &F::CaliLimit4mAInMax, &F::CaliLimit4mAInMin, "CalibInput4mA",
                  3204, "4mA");
            input(m_CalibInput20mA, hesk::kCalibInput20mA, &F::CaliLimit20mAInMax, &F::CaliLimit20mAInMin,
                  "CalibInput20mA", 4052, "20mA");
        }
    }
    if (voltageIn) {
        input(m_CalibInput1V, hesk::kCalibInput1V, &F::CaliLimit1VInMax, &F::CaliLimit1VInMin, "CalibInput1V", 3205,
              "1V");
        input(m_CalibInput10V, hesk::kCalibInput10V, &F::CaliLimit10VInMax, &F::CaliLimit10VInMin, "CalibInput10V",
              3206, "10V");
    }

    layout.AddTitle(LoadLangString(4079));
    if (currentOut) {
        // The same reuse as on the input side. The factor comes with the register, so
        // m_CalibOutput4mA then scales by 2500 and 1.002 V is stored as 2505.
        if (pvOut) {
            output(m_CalibOutput4mA, hesk::kCalibOutputP1V, &F::CaliLimit1VOutMax, &F::CaliLimit1VOutMin,
                   "CalibOutputP1V", 3207, "1V", "V");
            output(m_CalibOutput20mA, hesk::kCalibOutputP10V, &F::CaliLimit10VOutMax, &F::CaliLimit10VOutMin,
                   "CalibOutputP10V", 3208, "10V", "V");
        } else {
            output(m_CalibOutput4mA, hesk::kCalibOutput4mA, &F::CaliLimit4mAOutMax, &F::CaliLimit4mAOutMin,
                   "CalibOutput4mA", 3207, "4mA", "mA");
            output(m_CalibOutput20mA, hesk::kCalibOutput20mA, &F::CaliLimit20mAOutMax, &F::CaliLimit20mAOutMin,
                   "CalibOutput20mA", 3208, "20mA", "mA");
        }
    }
    if (voltageOut) {
        output(m_CalibOutput1V, hesk::kCalibOutput1V, &F::CaliLimit1VOutMax, &F::CaliLimit1VOutMin, "CalibOutput1V",
               3209, "1V", "V");
        output(m_CalibOutput10V, hesk::kCalibOutput10V, &F::CaliLimit10VOutMax, &F::CaliLimit10VOutMin,
               "CalibOutput10V", 3210, "10V", "V");
    }

    layout.AddTitle(LoadLangString(4200));
    AddCalibrationButtons(this, layout, {m_pSave, m_pSetPointToggle, m_pValueSelectAll});
    ConnectOperation(m_pSave, [this] { return OnSave(); });
    connect(m_pSetPointToggle, &QPushButton::clicked, this,
            [this] { m_SetPointToggle.ToggleSetPoints(this, m_pSetPointToggle); });
    connect(m_pValueSelectAll, &QPushButton::clicked, this,
            [] { MessageBox(nullptr, LoadLangString(4401), QStringLiteral("error")); });

    SelectSetPoints(m_pSetPoints, true);
    EnableSetPoints(m_pSetPoints, true);
    return true;
}

bool SetHeskCalibrateDlg::OnSave()
{
    const PageGuard guard(this);
    // Each step runs only if the one before it succeeded, so a failed check stores nothing.
    const bool saved = VerifyChecked() && guard.Alive() && SaveChecked();
    // Every Save leaves the device's calibration mode, also one that stopped early.
    const bool ended = RegularChannel(m_pComm)->RegularWriteU16(hesk::kExitAddress, hesk::kExitCommand, 0);
    // Points that were stored still give false when the exit command fails.
    return saved && ended;
}

void SetHeskCalibrateDlg::OnDestroyPage()
{
    CMySettingDlgVP::OnDestroyPage();
    // The buttons belong to the page being torn down; AddCalibrationButtons fills these pointers
    // again on the next build.
    m_pSave = m_pSetPointToggle = m_pValueSelectAll = nullptr;
}
