/*
 * Sets up the calibration page from the tables in SorrelRegisters.h and ties its controls to the
 * device. OnInitDialog gives each point and read-back its registers, adds its row and connects its
 * buttons, so the pointer arrays there must keep the order of the tables. A point's own button
 * runs its ReadFromDevice: an input point fetches the device's measurement, an output point has
 * the outputs driven. CheckAndSave, run by the save button, comes after that.
 */
#include "lines/sorrel/SetSorrelCalibrateDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/CustomControls.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "lines/sorrel/SorrelRegisters.h"
#include "platform/Numbers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

// The start values match the selection made at the end of OnInitDialog: set points ticked, values
// not.
SelectionToggle SetSorrelCalibrateDlg::s_SetPointToggle{true};
SelectionToggle SetSorrelCalibrateDlg::s_ValueToggle{false};

namespace {

CDeviceComm* Channel(CDeviceComm* comm)
{
    // A null channel stands for the global one.
    return comm ? comm : &g_DeviceComm;
}

// The limits live in the version's "SLumbo" record, read at the moment of the check. A version
// without that record still asks: its limits are then all zero.
const LumboFeatureRecord& Limits()
{
    // Returned by reference, so a version selected later counts at the next check.
    return g_Selection.version.SLumbo;
}

}  // namespace

SetSorrelCalibrateDlg::SetSorrelCalibrateDlg(QWidget* parent) : CMySettingDlgVP(kTemplateId, parent) {}

SetSorrelCalibrateDlg::~SetSorrelCalibrateDlg() = default;

bool SetSorrelCalibrateDlg::CInputPoint::ReadFromDevice(CDeviceComm* comm)
{
    // The old value goes before the read, so a failed read leaves no earlier measurement behind to
    // be stored.
    m_Value.clear();
    ClearValue();
    float measured = 0;
    // The measurement has its own address, apart from the store address in m_Register: channel 1
    // is measured at 232 and stored at 96.
    if (!Channel(comm)->ReadFloat(m_Measure, 32, &measured))
        return false;
    // Three decimals are kept, so a measured 19.9876 becomes "19.988".
    m_Value = CFormat("%.3f", double(measured));
    ShowValue();
    return true;
}

bool SetSorrelCalibrateDlg::COutputPoint::ReadFromDevice(CDeviceComm* comm)
{
    return DriveOutputPoint(*this, comm, m_PrepareCommand);
}

bool SetSorrelCalibrateDlg::OnInitDialog()
{
    OnInitDialogDefault();
    m_SetPoints.m_Name = QString::fromUtf8("参数标定");
    // Emptied before the rows are added, so that building the page again does not list a point
    // twice.
    m_SetPoints.m_Items.clear();
    m_Values.m_NameCn = LoadLangString(4200);
    m_Values.m_NameEn.clear();
    m_Values.m_Items.clear();

    PageLayout layout(this);
    // The button's slot keeps a reference to p, so p has to be a member of the page, not a local.
    const auto point = [&](CRegisterFloatPoint& p, const sorrel::CalibPoint& def, const QString& unit) {
        p.m_Register = def.store;
        p.m_StoreValue = 0;
        layout.AddSetPoint(this, p, SetPointDecl(QLatin1String(def.key), def.caption, kFilterSignedDecimal, unit)
                                        .Button(QLatin1String(def.button)));
        ConnectOperation(qobject_cast<QAbstractButton*>(p.m_pButton), [this, &p] { return p.ReadFromDevice(m_pComm); });
    };

    layout.AddTitle(LoadLangString(4078));
    CInputPoint* inputs[3] = {&m_CalibInput20mACH1, &m_CalibInput20mACH2, &m_CalibInput20mACH3};
    for (int i = 0; i < 3; ++i) {
        inputs[i]->m_Measure = sorrel::kCalibInputs[i].measure;
        // Upper limit first, then lower. It is a function, not two numbers, so that the record is
        // read when the check asks.
        inputs[i]->m_Limits = [] {
            return std::make_pair(double(Limits().CaliLimitInput20mAMax), double(Limits().CaliLimitInput20mAMin));
        };
        point(*inputs[i], sorrel::kCalibInputs[i], QString());
    }

    layout.AddTitle(LoadLangString(4079));
    COutputPoint* outputs[6] = {&m_CalibOutput20mACH1, &m_CalibOutput4mACH1, &m_CalibOutput20mACH2,
                                &m_CalibOutput4mACH2,  &m_CalibOutput20mACH3, &m_CalibOutput4mACH3};
    for (int i = 0; i < 6; ++i) {
        // The table alternates high and low: index 2 is channel 2 at 20 mA with command 56, index
        // 3 is channel 2 at 4 mA with 55.
        const bool high = i % 2 == 0;
        outputs[i]->m_PrepareCommand = high ? sorrel::kPrepareHigh : sorrel::kPrepareLow;
        if (high)
            outputs[i]->m_Limits = [] {
                return std::make_pair(Limits().CaliLimitOutput20mAMax, Limits().CaliLimitOutput20mAMin);
            };
        else
            outputs[i]->m_Limits = [] {
                return std::make_pair(Limits().CaliLimitOutput4mAMax, Limits().CaliLimitOutput4mAMin);
            };
        point(*outputs[i], sorrel::kCalibOutputs[i], QStringLiteral("mA"));
    }

    // Read-backs: the converter codes, then the input and the output currents.
    layout.AddTitle(LoadLangString(4200));
    const auto value = [&](CObjEditProcess& item, const sorrel::ReadBack& def, const QString& unit) {
        layout.AddValue(this, item,
                        ItemDecl(QLatin1String(def.key), def.caption, ItemControl::Edit, kFilterReadOnly, unit).ReadOnly());
        // QCheckBox::clicked comes from the user only, not from setChecked, so ticking from code
        // has to set the enabled state itself.
        connect(item.m_pSelectBox, &QCheckBox::clicked, this, [&item](bool on) { item.EnableItemControls(on); });
    };
    CSignedCountReadBack* codes[3] = {&m_GetValueADCH1, &m_GetValueADCH2, &m_GetValueADCH3};
    for (int i = 0; i < 3; ++i) {
        codes[i]->m_Register = sorrel::kCodes[i].reg;
        // The sign is read from a register of its own: channel 1 has its code at 220 and its sign
        // at 217.
        codes[i]->m_SignRegister = sorrel::kCodes[i].sign;
        value(*codes[i], sorrel::kCodes[i], QString());
    }
    CRegisterFloatReadBack* currents[6] = {&m_GetValueInputCH1,  &m_GetValueInputCH2,  &m_GetValueInputCH3,
                                           &m_GetValueOutputCH1, &m_GetValueOutputCH2, &m_GetValueOutputCH3};
    for (int i = 0; i < 6; ++i) {
        currents[i]->m_Register = sorrel::kCurrents[i].reg;
        currents[i]->m_Format = "%.3f";
        value(*currents[i], sorrel::kCurrents[i], QStringLiteral("mA"));
    }

    AddCalibrationButtons(this, layout, {m_pSave, m_pSetPointToggle, m_pValueToggle});
    // Both toggles open with "Deselect all"; the value toggle's first click ticks every value.
    m_pValueToggle->setText(LoadLangString(3053));
    // CheckAndSave is itself a page operation.
    connect(m_pSave, &QPushButton::clicked, this, [this] { CheckAndSave(); });
    connect(m_pSetPointToggle, &QPushButton::clicked, this,
            [this] { s_SetPointToggle.ToggleSetPoints(this, m_pSetPointToggle); });
    connect(m_pValueToggle, &QPushButton::clicked, this, [this] { s_ValueToggle.ToggleValues(this, m_pValueToggle); });

    for (CSetObjProcess* p : m_SetPoints.m_Items)
        p->ShowItemControls(true);
    for (CConfigObjProcess* v : m_Values.m_Items)
        v->ShowItemControls(true);
    SelectSetPoints(m_pSetPoints, true);
    EnableSetPoints(m_pSetPoints, true);
    // Values start unticked, so nothing is polled until the user asks.
    SelectValues(m_pValues, false);
    EnableValues(m_pValues, false);
    return true;
}

void SetSorrelCalibrateDlg::OnDestroyPage()
{
    CMySettingDlgVP::OnDestroyPage();
    // The buttons go with the window while this object stays, so the pointers must not be kept.
    m_pSave = m_pSetPointToggle = m_pValueToggle = nullptr;
}
